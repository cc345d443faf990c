// MemC_c: owned and borrowed bytes, bounded word access, the checksum.
#include "shell/MemC_c.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

TEST(MemC_c, BorrowedBytesAreUsedInPlaceAndWordsAreBounded)
{
    uint8_t bytes[10] = {1, 0, 0, 0, 0x78, 0x56, 0x34, 0x12, 9, 9};
    MemC_c mem(10, bytes);
    EXPECT_EQ(mem.getData(), bytes);
    EXPECT_EQ(mem.getSize(), 10);
    uint32_t word = 99;
    // Word 1 is bytes 4 to 7, lowest byte first: 78 56 34 12 reads as 0x12345678. Indexes 0 and 1
    // are valid, and a refused read sets the word to 0.
    EXPECT_TRUE(mem.getWord(1, &word));
    EXPECT_EQ(word, 0x12345678u);
    EXPECT_FALSE(mem.getWord(2, &word)); // only 8 of the 10 bytes make whole words
    EXPECT_EQ(word, 0u);
    EXPECT_FALSE(mem.getWord(-1, &word));
    uint8_t* address = nullptr;
    ASSERT_TRUE(mem.getWordAddress(0, &address));
    EXPECT_EQ(address, bytes);
}

TEST(MemC_c, SetDataClampsAndClearsTheRestOnAShortCopy)
{
    MemC_c mem(6);
    ASSERT_NE(mem.getData(), nullptr);
    // Filled with 0xEE so that the zeros after the two copied bytes must come from setData itself.
    std::memset(mem.getData(), 0xEE, 6);
    const uint8_t source[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    EXPECT_TRUE(mem.setData(source, 2));
    EXPECT_EQ(std::memcmp(mem.getData(), "\x01\x02\0\0\0\0", 6), 0);
    // The size is clamped to the buffer's 6 bytes, so the copy also stays inside the 8-byte
    // source.
    EXPECT_TRUE(mem.setData(source, 100));
    EXPECT_EQ(std::memcmp(mem.getData(), source, 6), 0);
    EXPECT_FALSE(mem.setData(nullptr, 2));
}

TEST(MemC_c, Checksum16WeightsOddBytesBy256)
{
    uint8_t three[3] = {1, 2, 3};
    // 1 + 2 x 256 + 3 = 516: the odd last byte counts as a low byte. In the next case 0xFFFF + 2 =
    // 0x10001, of which the lower 16 bits, 1, remain.
    EXPECT_EQ(MemC_c(3, three).checksum16(), 516);
    uint8_t words[4] = {0xFF, 0xFF, 0x02, 0x00}; // 0xFFFF + 0x0002 wraps
    EXPECT_EQ(MemC_c(4, words).checksum16(), 1);
    MemC_c empty(0);
    EXPECT_EQ(empty.checksum16(), 0);
}
