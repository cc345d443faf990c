// A host's program change through the built plug-in: effSetProgram leaves
// the load to the idle side, but effGetProgram and effGetProgramName answer
// the requested program from the call on, and the load then brings that
// program's sound.
#include "platform/os/FileSystem.h"
#include "product/Veltrana_c.h"
#include "services/FilePath_c.h"
#include "services/RegistryValues.h"
#include "support/FakeHost.h"
#include "support/PluginLibrary.h"
#include "support/ScopedEnv.h"
#include "support/TempDir.h"
#include "support/UiLockHeld.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

namespace
{

namespace fs = std::filesystem;
using testsupport::FakeHost;

constexpr int kPrograms = 10;

std::string stemOf(int program)
{
    char name[8];
    std::snprintf(name, sizeof name, "P%02d", program);
    return name;
}

// "Main Volume" of program p: each program sounds at its own level.
float volumeOf(int program)
{
    return 0.05f + 0.09f * static_cast<float>(program);
}

class HostProgramChange : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const fs::path bank = home.path() / "Lib" / "Bank";
        fs::create_directories(bank);
        {
            Veltrana_c source(FakeHost::callback());
            testsupport::UiLockHeld held{source}; // as the editor's file page holds it
            source.resume();
            for (int p = 0; p < kPrograms; ++p)
            {
                source.globalSet().setNormalized(0, VeltranaGlo_c::kMainVolume, volumeOf(p));
                const fs::path file = bank / (stemOf(p) + ".fxp");
                source.saveProgramFile(0, FilePath_c(*os::programPath(file.string())));
            }
        }
        ASSERT_TRUE(writeRegistryString("Veltrana_VPP",
                                        *os::programPath((bank / (stemOf(0) + ".fxp")).string())));
        plugin = testsupport::startInstance(library);
        ASSERT_TRUE(plugin);
        for (int i = 0; i < 1229 && mainVolume < 0; ++i)
            if (plugin->text(effGetParamName, i) == "Main Volume") mainVolume = i;
        ASSERT_GE(mainVolume, 0);
    }
    float volume() const { return plugin->get()->getParameter(plugin->get(), mainVolume); }

    testsupport::TempDir home;
    testsupport::ScopedEnv config{"XDG_CONFIG_HOME", (home.path() / "config").string()};
    testsupport::ScopedEnv machine{"XDG_CONFIG_DIRS", (home.path() / "etc").string()};
    testsupport::PluginLibrary library;
    FakeHost host;
    std::unique_ptr<testsupport::PluginInstance> plugin;
    int mainVolume = -1;
};

} // namespace

TEST_F(HostProgramChange, IsAnsweredAtOnceAndLoadedAtTheNextIdle)
{
    ASSERT_EQ(plugin->dispatch(effGetProgram), 0);
    ASSERT_EQ(plugin->text(effGetProgramName), stemOf(0));
    EXPECT_NEAR(volume(), volumeOf(0), 0.02f);

    plugin->dispatch(effSetProgram, 0, 7);
    EXPECT_EQ(plugin->dispatch(effGetProgram), 7) << "answered before any idle time";
    EXPECT_EQ(plugin->text(effGetProgramName), stemOf(7));

    plugin->dispatch(effIdle);
    EXPECT_EQ(plugin->dispatch(effGetProgram), 7);
    EXPECT_EQ(plugin->text(effGetProgramName), stemOf(7));
    EXPECT_NEAR(volume(), volumeOf(7), 0.02f) << "program 7 was loaded";

    // Two requests before one idle: the later one is answered and kept.
    plugin->dispatch(effSetProgram, 0, 2);
    plugin->dispatch(effSetProgram, 0, 5);
    EXPECT_EQ(plugin->dispatch(effGetProgram), 5);
    EXPECT_EQ(plugin->text(effGetProgramName), stemOf(5));
    plugin->dispatch(effIdle);
    EXPECT_EQ(plugin->dispatch(effGetProgram), 5);
    EXPECT_NEAR(volume(), volumeOf(5), 0.02f);
}
