// The sound-identity database file beside the built plug-in, as a host
// opens and closes instances: the plug-in is copied into a fresh folder and
// loaded from there, so "Veltrana/SoundIdDb.txt" below it is its own.
#include "support/FakeHost.h"
#include "support/PluginLibrary.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

namespace
{

namespace fs = std::filesystem;

std::string fileText(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(SoundIdDbPlugin, ClosingAnInstanceRewritesTheFileWithLineFeeds)
{
    testsupport::TempDir temp;
    const fs::path plugin = temp.path() / "Veltrana.so";
    fs::copy_file(VELTRANA_PLUGIN_PATH, plugin);
    const fs::path file = temp.path() / "Veltrana" / "SoundIdDb.txt";
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << "A1,Bank Lead,0,3\r\n\r\nB2,Pad,A1,0\r\n";

    testsupport::PluginLibrary library(plugin.string());
    ASSERT_TRUE(library.loaded()) << library.error();
    testsupport::FakeHost host;
    for (int instance = 0; instance < 2; ++instance)
    {
        const auto running = testsupport::newInstance(library);
        ASSERT_NE(running, nullptr);
        running->dispatch(effOpen);
        running->dispatch(effMainsChanged, 0, 1);
        running->render(256);
        running->dispatch(effMainsChanged, 0, 0);
    }
    EXPECT_EQ(fileText(file), "A1,Bank Lead,0,3\nB2,Pad,A1,0\n");
}

} // namespace
