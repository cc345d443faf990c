/*
 * Checks how a path becomes the commands that show it in the desktop's file manager, and what
 * happens when they are run. The first test looks only at the argument lists. The others point
 * PATH at a temporary folder, so that the programs found are logging scripts or none at all, and
 * wait for the logs to appear before comparing them.
 */
#include "platform/os/ShowInFolder.h"

#include "support/ScopedEnv.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <thread>

namespace
{

namespace fs = std::filesystem;

// A stand-in program that writes its arguments, one per line, to a file and
// exits with the given status.
void fakeProgram(const fs::path& folder, const std::string& name, const fs::path& log, int status)
{
    const fs::path file = folder / name;
    // The arguments go to a .part file that is then renamed, so the log is complete as soon as it
    // exists. mv is named by its full path because the tests replace PATH.
    std::ofstream(file) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '"
                        << log.string() << ".part'\n/bin/mv '" << log.string() << ".part' '"
                        << log.string() << "'\nexit " << status << "\n";
    ::chmod(file.c_str(), 0755);
}

std::string awaitFile(const fs::path& file)
{
    // Waits at most 500 * 10 ms, about five seconds. If the file never appears the result is
    // empty, so the caller's comparison fails instead of hanging.
    for (int i = 0; i < 500 && !fs::exists(file); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::ifstream in(file);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
}

TEST(ShowInFolder, PathsTravelAsSingleArguments)
{
    const std::string path = "/data/My Sounds, \"new\"/$(touch x);b'c/Bank 1";
    const auto commands = os::showInFolderCommands(path + "/");
    ASSERT_EQ(commands.size(), 2u);
    EXPECT_EQ(commands[0].front(), "dbus-send");
    // The comma has to be encoded as well, since dbus-send separates array items with commas. The
    // trailing slash passed in above is gone.
    EXPECT_EQ(commands[0][7], "array:string:file:///data/My%20Sounds%2C%20%22new%22/"
                              "%24%28touch%20x%29%3Bb%27c/Bank%201");
    EXPECT_EQ(commands[1],
              (os::ArgumentVector{"xdg-open", "/data/My Sounds, \"new\"/$(touch x);b'c"}));
    EXPECT_EQ(os::showInFolderCommands("/top")[1][1], "/");
}

TEST(ShowInFolder, FallsBackToOpeningTheFolder)
{
    testsupport::TempDir temp;
    const fs::path bin = temp.path() / "bin";
    fs::create_directories(bin);
    // Status 1 makes the first command fail, so the second has to be tried.
    fakeProgram(bin, "dbus-send", temp.path() / "dbus.log", 1);
    fakeProgram(bin, "xdg-open", temp.path() / "open.log", 0);
    const testsupport::ScopedEnv path("PATH", bin.string());

    // Run through a shell, this name would be split at the semicolon; the log must show it in one
    // piece.
    const fs::path item = temp.path() / "Lib; rm -rf ~" / "Bank 1";
    ASSERT_TRUE(os::showInFolder(item.string()));
    const std::string dbus = awaitFile(temp.path() / "dbus.log");
    EXPECT_NE(dbus.find("org.freedesktop.FileManager1.ShowItems\n"), std::string::npos);
    EXPECT_NE(dbus.find("\narray:string:" + os::fileUri(item.string()) + "\n"), std::string::npos);
    EXPECT_EQ(awaitFile(temp.path() / "open.log"), item.parent_path().string() + "\n");
}

TEST(ShowInFolder, NothingToRunIsReported)
{
    testsupport::TempDir temp;
    const testsupport::ScopedEnv path("PATH", temp.str());
    EXPECT_FALSE(os::showInFolder("/tmp"));
}

} // namespace
