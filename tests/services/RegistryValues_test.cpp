/*
 * Checks registry values kept as one file per name below two redirected configuration directories.
 * Writes go to the user's store, and reads prefer it, falling back to the machine's store. Values
 * carry their kind, so a read of the wrong kind fails like a read of a missing value: it returns
 * false and clears the output.
 */
#include "services/RegistryValues.h"

#include "support/ScopedEnv.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <fstream>

namespace
{

namespace fs = std::filesystem;

class RegistryValues : public ::testing::Test
{
protected:
    fs::path userStore() const { return temp.path() / "cfg" / "Korbeth" / "registry"; }
    fs::path machineStore() const { return temp.path() / "etc" / "Korbeth" / "registry"; }

    // Must stay ahead of the two variables, whose values are built from its path during
    // construction.
    testsupport::TempDir temp;
    testsupport::ScopedEnv home{"XDG_CONFIG_HOME", (temp.path() / "cfg").string()};
    testsupport::ScopedEnv dirs{"XDG_CONFIG_DIRS", (temp.path() / "etc").string()};
};

TEST_F(RegistryValues, BlocksAreStoredAsUpperCaseHexText)
{
    const std::vector<uint8_t> block = {0x00, 0xAB, 0x7F};
    ASSERT_TRUE(writeRegistryBlob("Block", block));
    std::string text;
    ASSERT_TRUE(readRegistryString("Block", text));
    EXPECT_EQ(text, "00AB7F");
    std::vector<uint8_t> out = {1, 2, 3, 4};
    ASSERT_TRUE(readRegistryBlob("Block", out));
    EXPECT_EQ(out, block);

    ASSERT_TRUE(writeRegistryString("Lower", "00ab7f"));
    ASSERT_TRUE(readRegistryBlob("Lower", out)); // lower-case letters count as 0
    // The low digit f of the last byte reads as 0, hence 0x70; a and b both do, hence the 0x00
    // before it.
    EXPECT_EQ(out, (std::vector<uint8_t>{0x00, 0x00, 0x70}));
    ASSERT_TRUE(writeRegistryString("Odd", "ABC"));
    ASSERT_TRUE(readRegistryBlob("Odd", out));
    EXPECT_EQ(out, (std::vector<uint8_t>{0xAB}));

    EXPECT_FALSE(readRegistryBlob("Missing", out));
    EXPECT_TRUE(out.empty());
}

TEST_F(RegistryValues, LongValuesAreRead)
{
    // Far beyond the 8,191-byte block the system registry's buffer allowed.
    std::vector<uint8_t> block(20000);
    // The factor 7 is odd, so the low byte runs through all 256 values before it repeats.
    for (size_t i = 0; i < block.size(); ++i)
        block[i] = static_cast<uint8_t>(i * 7);
    ASSERT_TRUE(writeRegistryBlob("Big", block));
    std::vector<uint8_t> out;
    ASSERT_TRUE(readRegistryBlob("Big", out));
    EXPECT_EQ(out, block);

    const std::string longText(20000, 'p');
    ASSERT_TRUE(writeRegistryString("LongText", longText));
    std::string text;
    ASSERT_TRUE(readRegistryString("LongText", text));
    EXPECT_EQ(text, longText);
}

TEST_F(RegistryValues, MachineValueUntilTheFirstWrite)
{
    fs::create_directories(machineStore());
    // The stored format is the kind on the first line and the value after it, with no line end
    // added.
    std::ofstream(machineStore() / "Setting") << "REG_SZ\nmachine";
    std::string text = "stale";
    ASSERT_TRUE(readRegistryString("Setting", text));
    EXPECT_EQ(text, "machine");
    ASSERT_TRUE(writeRegistryString("Setting", "user"));
    EXPECT_TRUE(fs::exists(userStore() / "Setting"));
    ASSERT_TRUE(readRegistryString("Setting", text));
    EXPECT_EQ(text, "user");

    EXPECT_FALSE(readRegistryString("Missing", text));
    EXPECT_EQ(text, "");
}

TEST_F(RegistryValues, NumbersAndWrongKinds)
{
    // Larger than INT32_MAX (2147483647), so a signed conversion on the way would show.
    ASSERT_TRUE(writeRegistryDword("Count", 4000000000u));
    uint32_t number = 1;
    ASSERT_TRUE(readRegistryDword("Count", number));
    EXPECT_EQ(number, 4000000000u);

    std::string text = "stale";
    std::vector<uint8_t> block = {9};
    EXPECT_FALSE(readRegistryString("Count", text));
    EXPECT_EQ(text, "");
    EXPECT_FALSE(readRegistryBlob("Count", block));
    EXPECT_TRUE(block.empty());
    // Text that looks like a number is still text and is not converted.
    ASSERT_TRUE(writeRegistryString("Text", "12"));
    EXPECT_FALSE(readRegistryDword("Text", number));
    EXPECT_EQ(number, 0u);
}

} // namespace
