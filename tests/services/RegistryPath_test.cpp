/*
 * Checks that a path stored as a registry value reads back, that reading cleans the text as the
 * path class's own constructor does, and that a missing value empties the caller's path.
 */
#include "services/FilePath_c.h"
#include "services/RegistryValues.h"

#include "support/ScopedEnv.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

namespace
{

class RegistryPath : public ::testing::Test
{
protected:
    // Declared first because the two variables below take their values from it; it is also
    // destroyed last, after both of them.
    testsupport::TempDir temp;
    testsupport::ScopedEnv home{"XDG_CONFIG_HOME", (temp.path() / "cfg").string()};
    testsupport::ScopedEnv dirs{"XDG_CONFIG_DIRS", (temp.path() / "etc").string()};
};

TEST_F(RegistryPath, RoundTripsAndSanitisesWhatItReads)
{
    ASSERT_TRUE(writeRegistryPath("Last Folder", FilePath_c("D:\\Sounds\\Pads")));
    FilePath_c path("C:\\old");
    ASSERT_TRUE(readRegistryPath("Last Folder", path));
    EXPECT_EQ(path.text(), "D:\\Sounds\\Pads");
    EXPECT_TRUE(path.isAbsolute());

    // A value written by hand holds characters no file name may have.
    ASSERT_TRUE(writeRegistryString("Hand Made", "Sounds\\a|b"));
    ASSERT_TRUE(readRegistryPath("Hand Made", path));
    EXPECT_EQ(path.text(), FilePath_c("Sounds\\a|b").text());
    EXPECT_FALSE(path.isAbsolute());
}

TEST_F(RegistryPath, MissingValueGivesAnEmptyPath)
{
    FilePath_c path("D:\\keep");
    EXPECT_FALSE(readRegistryPath("Nothing Here", path));
    EXPECT_TRUE(path.isEmpty());
}

} // namespace
