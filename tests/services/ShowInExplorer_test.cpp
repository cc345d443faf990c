/*
 * Checks that a program-form path reaches the desktop's file manager as a native one. Two shell
 * scripts stand in for dbus-send and xdg-open: the first fails, which forces the fallback, and the
 * second logs its argument for comparison.
 */
#include "services/ShowInExplorer.h"

#include "platform/os/FileSystem.h"
#include "support/ScopedEnv.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <thread>

TEST(ShowInExplorer, ProgramPathReachesTheFileManagerAsANativePath)
{
    testsupport::TempDir temp;
    const auto bin = temp.path() / "bin";
    const auto log = temp.path() / "open.log";
    std::filesystem::create_directories(bin);
    // No file manager on the bus: the folder is opened instead.
    for (const char* name : {"dbus-send", "xdg-open"})
    {
        const bool opener = std::string(name) == "xdg-open";
        // The log is written under another name and then renamed, so the wait below cannot see it
        // half written. mv needs its full path because PATH holds only the scripts' directory.
        std::ofstream(bin / name) << "#!/bin/sh\n"
                                  << (opener ? "printf '%s\\n' \"$1\" > '" + log.string() +
                                                   ".part'\n/bin/mv '" + log.string() + ".part' '" +
                                                   log.string() + "'\n"
                                             : std::string())
                                  << "exit " << (opener ? 0 : 1) << "\n";
        ::chmod((bin / name).c_str(), 0755);
    }
    const testsupport::ScopedEnv path("PATH", bin.string());

    const auto library = temp.path() / "My Library";
    std::filesystem::create_directories(library);
    const auto programPath = os::programPath(library.string());
    ASSERT_TRUE(programPath);
    ASSERT_NE(programPath->find('\\'), std::string::npos);
    ASSERT_TRUE(showInExplorer(programPath->c_str()));
    // The opener may still be running when the call returns, so wait up to 500 x 10 ms, five
    // seconds.
    for (int i = 0; i < 500 && !std::filesystem::exists(log); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::ifstream in(log);
    std::stringstream text;
    text << in.rdbuf();
    // The fallback opens the folder that contains the library, not the library itself.
    EXPECT_EQ(text.str(), temp.path().string() + "\n");

    EXPECT_FALSE(showInExplorer(nullptr));
    EXPECT_FALSE(showInExplorer(""));
}
