// The product's module presets: the folders its module dialogs start in,
// and saves that leave the host's state bytes alone.
#include "engine/EnvAHDSFR_c.h"
#include "platform/os/FileSystem.h"
#include "product/Veltrana_c.h"
#include "services/RegistryValues.h"
#include "shell/ModuleManager_c.h"
#include "support/FakeHost.h"
#include "support/ScopedEnv.h"
#include "support/ScriptedPresenter.h"
#include "support/TempDir.h"
#include "support/UiLockHeld.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

using testsupport::FakeHost;

// A cancelled dialog makes moduleCommand() return false, yet the first call must already have
// stored the start folder. The second part replaces that value and runs another command, which
// must not seed it again.
TEST(VeltranaModulePresets, TheFirstUseSeedsTheFolderBelowTheProductNameAndKeepsAChangedOne)
{
    testsupport::TempDir home;
    // Set before the plug-in is built and restored after it is gone, so the settings this test
    // reads and writes stay in the temporary folder.
    testsupport::ScopedEnv config("XDG_CONFIG_HOME", home.str() + "/config");
    testsupport::ScriptedPresenter presenter; // every dialog is cancelled
    FakeHost host;
    Veltrana_c plugin(FakeHost::callback());
    testsupport::UiLockHeld held{plugin}; // as the host's dispatcher and the editor hold it
    plugin.resume();
    EnvAHDSFR_c& envelope = plugin.voice(0).envelope(2);

    EXPECT_FALSE(plugin.moduleCommand(&envelope, 0, ModuleManager_c::kLoad, "Envelope"));
    std::string value;
    ASSERT_TRUE(readRegistryString("Veltrana_MOD_Envelope", value));
    // The expected text is built from the same path helpers. If the folder has no program path,
    // the "?" makes the comparison fail instead of passing on an empty prefix.
    const std::string plugInFolder = os::programPath(os::pluginFolder()).value_or("?");
    EXPECT_EQ(value, plugInFolder + "\\Veltrana\\Modules\\Envelope");

    ASSERT_TRUE(writeRegistryString("Veltrana_MOD_Envelope", "D:\\Mine"));
    EXPECT_FALSE(plugin.moduleCommand(&envelope, 0, ModuleManager_c::kSave, "Envelope"));
    readRegistryString("Veltrana_MOD_Envelope", value);
    EXPECT_EQ(value, "D:\\Mine");
}

// The host may still be reading the bank after getChunk() returns, so a module save must not build
// its data in the same memory.
TEST(VeltranaModulePresets, AModuleSaveLeavesTheBankBytesTheHostHoldsAlone)
{
    testsupport::TempDir home;
    testsupport::ScopedEnv config("XDG_CONFIG_HOME", home.str() + "/config");
    testsupport::ScriptedPresenter presenter;
    FakeHost host;
    Veltrana_c plugin(FakeHost::callback());
    testsupport::UiLockHeld held{plugin}; // as the host's dispatcher and the editor hold it
    plugin.resume();

    void* data = nullptr;
    const VstInt32 size = plugin.getChunk(&data, false);
    ASSERT_GT(size, 0);
    ASSERT_NE(data, nullptr);
    const auto* bytes = static_cast<const uint8_t*>(data);
    // A copy is needed because bytes points into memory the plug-in owns; comparing that memory
    // with itself would always succeed.
    const std::vector<uint8_t> handedOut(bytes, bytes + size);

    presenter.choose((home.path() / "env.mod").string());
    ASSERT_TRUE(
        plugin.moduleCommand(&plugin.voice(0).envelope(0), 0, ModuleManager_c::kSave, "Envelope"));
    EXPECT_GT(std::filesystem::file_size(home.path() / "env.mod"), 12u);
    // Reads through the old pointer again, so the buffer must be neither rewritten nor released by
    // the save.
    EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + size), handedOut);
}
