/*
 * Checks the digest against known results, at the lengths where padding changes, and through its
 * life cycle. The helper feeds a text in pieces of a chosen size, so the same digest must come out
 * however the input is divided.
 */
#include "services/Md5.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

std::string digestOf(const std::string& text, size_t pieceBytes)
{
    Md5 digest;
    // The last piece may be shorter than the rest. An empty text makes no update call at all, so
    // that case covers a digest finished straight after construction.
    for (size_t i = 0; i < text.size(); i += pieceBytes)
        digest.update(reinterpret_cast<const uint8_t*>(text.data()) + i,
                      std::min(pieceBytes, text.size() - i));
    return digest.hexDigest();
}

} // namespace

// The RFC's own test suite, fed whole and in awkward pieces so the block
// buffer's carry-over is exercised.
TEST(Md5, MatchesTheReferenceSuiteWholeAndInPieces)
{
    const struct
    {
        std::string text;
        const char* digest;
    } cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
         "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const auto& c : cases)
        for (const size_t piece : {size_t(1000), size_t(1), size_t(7), size_t(63)})
            EXPECT_EQ(digestOf(c.text, piece), c.digest) << '"' << c.text << "\" piece " << piece;
}

// Padding edges: 55, 56 and 64 bytes need one or two closing blocks.
TEST(Md5, PaddingBoundariesDifferFromEachOther)
{
    // MD5 adds one marker byte and an eight-byte length: 55 + 9 fills one 64-byte block exactly,
    // while 56 + 9 spills into a second.
    const std::string d55 = digestOf(std::string(55, 'x'), 100);
    const std::string d56 = digestOf(std::string(56, 'x'), 100);
    const std::string d64 = digestOf(std::string(64, 'x'), 100);
    EXPECT_NE(d55, d56);
    EXPECT_NE(d56, d64);
    EXPECT_EQ(d56, digestOf(std::string(56, 'x'), 5));
    EXPECT_EQ(d64, digestOf(std::string(64, 'x'), 3));
}

TEST(Md5, FinishRunsOnceAndInitStartsOver)
{
    Md5 digest;
    digest.update(reinterpret_cast<const uint8_t*>("abc"), 3);
    const std::string first = digest.hexDigest();
    // hexDigest() has finished the digest, so these bytes are ignored; init() is needed before new
    // input counts.
    digest.update(reinterpret_cast<const uint8_t*>("more"), 4);
    EXPECT_EQ(digest.hexDigest(), first);
    digest.init();
    EXPECT_EQ(digest.hexDigest(), "d41d8cd98f00b204e9800998ecf8427e");
}
