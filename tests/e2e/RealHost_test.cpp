// A real host's plug-in scanner, where one is installed: Ardour's headless
// VST scanner loads the plug-in, reads its identity and caches it.
#include "ArdourHost.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

// Runs Ardour's scanner as a separate process on a copy of the built plug-in, then checks the
// fields in the cache file it leaves. The temporary folder holds the copy and serves as HOME, so
// the search afterwards needs to cover only that folder.
TEST(RealHost, ArdoursScannerFindsTheInstrument)
{
    if (!ardourhost::pluginLoadable() || !std::filesystem::exists(ardourhost::kScanner))
        GTEST_SKIP() << "needs Ardour's 64-bit scanner and an uninstrumented plug-in";

    testsupport::TempDir home;
    const std::filesystem::path plugin = home.path() / "Veltrana.so";
    std::filesystem::copy_file(VELTRANA_PLUGIN_PATH, plugin);
    // The quotes keep paths with spaces whole for the shell, and the scanner's error output joins
    // the pipe so that failure messages can show it.
    const std::string command = "HOME='" + home.str() +
                                "' LD_LIBRARY_PATH=" + ardourhost::kLibraries + " " +
                                ardourhost::kScanner + " -f '" + plugin.string() + "' 2>&1";
    std::FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string output;
    char buffer[512];
    while (std::fgets(buffer, sizeof(buffer), pipe))
        output += buffer;
    // The pipe has been read to its end, so the scanner could not stall on a full one; 0 means it
    // exited normally with status 0.
    ASSERT_EQ(pclose(pipe), 0) << output;

    std::string cache;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(home.path()))
        if (entry.path().extension() == ".v2i")
        {
            std::ifstream file(entry.path());
            cache.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
        }
    ASSERT_FALSE(cache.empty()) << output;
    for (const char* field : {"id=\"1263948857\"", "name=\"Veltrana\"", "creator=\"Korbeth\"",
                              "n_inputs=\"0\"", "n_outputs=\"2\"", "is_instrument=\"1\"",
                              "can_process_replace=\"1\"", "has_editor=\"1\""})
        EXPECT_NE(cache.find(field), std::string::npos) << field << " in\n" << cache;
}
