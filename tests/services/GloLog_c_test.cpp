/*
 * Checks that the log object derives its path from a product name and that logging leaves no file
 * behind, even after repeated calls and through the process-wide object.
 */
#include "services/GloLog_c.h"
#include "services/StartupGlobals.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace
{

std::filesystem::path systemTemp()
{
    return std::filesystem::temp_directory_path();
}

} // namespace

TEST(GloLog, PathFollowsTheProductName)
{
    GloLog_c log;
    EXPECT_STREQ(log.getPath().c_str(), "C:\\temp\\unknown_ErrLog.txt");
    EXPECT_TRUE(log.getPath().isAbsolute());
    EXPECT_EQ(log.getProductName(), "unknown");
    // The folder passed here does not enter the path; only the name replaces the default.
    log.setProductName(FilePath_c("D:\\Plugins"), "Veltrana");
    EXPECT_STREQ(log.getPath().c_str(), "C:\\temp\\Veltrana_ErrLog.txt");

    // The process-wide object exists from load on.
    EXPECT_FALSE(gloLog().getPath().isEmpty());
    EXPECT_TRUE(emptyPath().isEmpty());
    EXPECT_FALSE(emptyPath().isAbsolute());
    EXPECT_EQ(kOneOver512 * 512.0f, 1.0f);
}

TEST(GloLog, NothingIsEverWritten)
{
    GloLog_c log;
    log.setProductName(FilePath_c(), "VeltranaLogProbe");
    for (int k = 0; k < 10; ++k)
        log.log("Synth::~Synth()", "S");
    gloLog().log("SynthEditor::loadBitmap()", "sSharedLock missing");
    EXPECT_FALSE(std::filesystem::exists(systemTemp() / "VeltranaLogProbe_ErrLog.txt"));
    EXPECT_FALSE(std::filesystem::exists(systemTemp() / "unknown_ErrLog.txt"));
    // On a POSIX host this literal names an entry in the working directory, so a path used without
    // mapping would show up here.
    EXPECT_FALSE(std::filesystem::exists("C:\\temp"));
}
