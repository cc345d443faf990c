// The program compressor: exact bytes for known inputs, round trips of
// random and structured data, and refusal of broken token streams.
#include "shell/ChunkPacker.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace
{

using Bytes = std::vector<uint8_t>;

// compress() replaces pointer and length with its result, which lives in the packer until a later
// call. The copy lets tests use the same packer again.
Bytes packed(ChunkPacker& packer, const Bytes& input)
{
    const uint8_t* data = input.data();
    int32_t length = static_cast<int32_t>(input.size());
    packer.compress(data, length);
    if (!data) return {};
    return Bytes(data, data + length);
}

// Fills out only on success. On failure it also checks that pointer and length still describe the
// input, so a caller can go on using the data as it came.
bool expanded(ChunkPacker& packer, const Bytes& input, Bytes& out)
{
    const uint8_t* data = input.data();
    int32_t length = static_cast<int32_t>(input.size());
    if (!packer.expand(data, length))
    {
        EXPECT_EQ(data, input.data());
        EXPECT_EQ(length, static_cast<int32_t>(input.size()));
        return false;
    }
    out.assign(data, data + length);
    return true;
}

Bytes text(const std::string& s)
{
    return Bytes(s.begin(), s.end());
}

Bytes repeated(const Bytes& unit, int times)
{
    Bytes out;
    for (int i = 0; i < times; ++i)
        out.insert(out.end(), unit.begin(), unit.end());
    return out;
}

} // namespace

TEST(ChunkPacker, KnownInputsGiveTheirExactBytes)
{
    struct Case
    {
        const char* name;
        Bytes input;
        Bytes output;
    };
    // The first two bytes give the unpacked length, low byte first. A literal token holds its
    // count less one, so 0x02 announces the three bytes of abc; run tokens count from two, so ten
    // zeros become 0x88.
    const std::vector<Case> cases = {
        {"ten zeros", Bytes(10, 0), {0x0A, 0x00, 0x88}},
        {"abc", text("abc"), {0x03, 0x00, 0x02, 0x61, 0x62, 0x63}},
        {"64 zeros prefer period 2", Bytes(64, 0), {0x40, 0x00, 0xFE, 0x02, 0x00, 0x00}},
        {"ab six times", text("abababababab"), {0x0C, 0x00, 0xE4, 0x02, 0x61, 0x62}},
        {"words 5 5 5", {5, 0, 0, 0, 5, 0, 0, 0, 5, 0, 0, 0}, {0x0C, 0x00, 0xE1, 0x04, 5, 0, 0, 0}},
        {"ones", Bytes(5, 1), {0x05, 0x00, 0xA3}},
        {"byte run", Bytes(3, 7), {0x03, 0x00, 0xC1, 0x07}},
        // Score 2.0 both: one byte plus two copies beats period 4 plus one copy.
        {"tie goes to the smaller period",
         {9, 9, 9, 4, 9, 9, 9, 4},
         {0x08, 0x00, 0xC1, 0x09, 0x00, 0x04, 0xC1, 0x09, 0x00, 0x04}},
        {"two equal bytes stay literal", {7, 7}, {0x02, 0x00, 0x01, 7, 7}},
        {"empty", {}, {0x00, 0x00}},
    };
    ChunkPacker packer;
    for (const Case& c : cases)
        EXPECT_EQ(packed(packer, c.input), c.output) << c.name;
}

TEST(ChunkPacker, LiteralsStopAtTheNextRunAndAt128Bytes)
{
    ChunkPacker packer;
    Bytes input = text("xyz");
    input.insert(input.end(), 4, 0);
    EXPECT_EQ(packed(packer, input), (Bytes{0x07, 0x00, 0x02, 'x', 'y', 'z', 0x82}));

    // Rising values hold no run or pattern, so only the literal limit splits them, into 128 and 2.
    Bytes ramp(130);
    for (size_t i = 0; i < ramp.size(); ++i)
        ramp[i] = static_cast<uint8_t>(i);
    const Bytes out = packed(packer, ramp);
    // Two length bytes, then a token with 128 bytes and a token with 2, 134 in all. The second
    // token sits at 2 + 129 = 131.
    ASSERT_EQ(out.size(), 2u + 1 + 128 + 1 + 2);
    EXPECT_EQ(out[2], 0x7F);
    EXPECT_EQ(out[2 + 129], 0x01);
}

TEST(ChunkPacker, RoundTripsDataOfManyShapesAndLengths)
{
    // A fixed seed gives the same data on each run, so a failure can be repeated.
    std::mt19937 rng(12345);
    std::vector<int> lengths;
    // These lengths cross the literal limit at 128 and 256; the list below ends at 65535, the
    // largest value the two length bytes hold.
    for (int n = 0; n <= 300; ++n)
        lengths.push_back(n);
    for (int n : {511, 512, 513, 1000, 4095, 4096, 20000, 65534, 65535})
        lengths.push_back(n);
    ChunkPacker packer;
    for (int n : lengths)
    {
        for (int shape = 0; shape < 4; ++shape)
        {
            if (n > 4096 && shape == 3)
                continue; // the costly shape for the packer's search: keep long runs quick
            Bytes input(n);
            for (int i = 0; i < n; ++i)
            {
                switch (shape)
                {
                case 0:
                    input[i] = static_cast<uint8_t>(rng());
                    break; // literals
                case 1:
                    input[i] = static_cast<uint8_t>((i / 37) % 3 == 0 ? 0 : rng() & 3);
                    break; // runs
                case 2:
                    // The word repeats every 7 bytes, and the step added every 200 bytes breaks
                    // the pattern.
                    input[i] = static_cast<uint8_t>("program"[i % 7] + (i / 200));
                    break; // patterns
                default:
                    input[i] = static_cast<uint8_t>(rng() % 2 ? (i % 5) : rng());
                    break; // mixed
                }
            }
            const Bytes compressed = packed(packer, input);
            ASSERT_GE(compressed.size(), 2u);
            // The worst case is all literals: two length bytes, the data, and one token for each
            // 128 bytes begun. For 130 bytes that is 2 + 130 + 2 = 134.
            ASSERT_LE(compressed.size(), 2u + n + (n + 127) / 128) << n;
            Bytes back;
            ASSERT_TRUE(expanded(packer, compressed, back)) << "length " << n << " shape " << shape;
            ASSERT_EQ(back, input) << "length " << n << " shape " << shape;
        }
    }
}

TEST(ChunkPacker, InputBeyond65535BytesIsHandedBackUnchanged)
{
    ChunkPacker packer;
    const Bytes input(65536, 0);
    const uint8_t* data = input.data();
    int32_t length = 65536;
    // 65536 does not fit the two length bytes. The unchanged pointer and length tell the caller
    // that nothing was packed.
    packer.compress(data, length);
    EXPECT_EQ(data, input.data());
    EXPECT_EQ(length, 65536);
}

TEST(ChunkPacker, BrokenTokenStreamsFailAndLeaveTheInput)
{
    struct Case
    {
        const char* name;
        Bytes input;
    };
    // The streams end too early or go on after the stated length is reached. In "literal past the
    // end" 0x04 asks for five bytes and two follow; in "output full exactly, then more" one run
    // fills both bytes, and what is left over is the error.
    const std::vector<Case> cases = {
        {"too short for the length", {0x05}},
        {"literal past the end", {0x05, 0x00, 0x04, 1, 2}},
        {"byte run without its byte", {0x05, 0x00, 0xC3}},
        {"pattern without its length", {0x05, 0x00, 0xE0}},
        {"pattern past the end", {0x09, 0x00, 0xE1, 0x04, 1, 2}},
        {"output full while input remains", {0x03, 0x00, 0x83, 0x80}},
        {"output full exactly, then more", {0x02, 0x00, 0x80, 0x00, 0x05}},
        {"pattern fills before its last copy", {0x04, 0x00, 0xE2, 0x02, 1, 2}},
        {"zero length with tokens", {0x00, 0x00, 0x80, 0x80}},
    };
    ChunkPacker packer;
    for (const Case& c : cases)
    {
        Bytes out;
        EXPECT_FALSE(expanded(packer, c.input, out)) << c.name;
    }
}

TEST(ChunkPacker, AStreamThatEndsAtTheStatedLengthSucceeds)
{
    ChunkPacker packer;
    Bytes out;
    ASSERT_TRUE(expanded(packer, {0x05, 0x00, 0x01, 'h', 'i', 0x81}, out));
    EXPECT_EQ(out, (Bytes{'h', 'i', 0, 0, 0}));
    ASSERT_TRUE(expanded(packer, {0x04, 0x00, 0xE0, 0x02, 1, 2}, out));
    EXPECT_EQ(out, (Bytes{1, 2, 1, 2}));
    // A zero length is valid as long as no token follows.
    ASSERT_TRUE(expanded(packer, {0x00, 0x00}, out));
    EXPECT_TRUE(out.empty());
}

TEST(ChunkPacker, RepeatedUseReplacesTheBuffersAndAcceptsItsOwnOutput)
{
    ChunkPacker packer;
    const Bytes input = repeated(text("Veltrana"), 40);
    const uint8_t* data = input.data();
    int32_t length = static_cast<int32_t>(input.size());
    packer.compress(data, length);
    // Copied now, because the next call replaces the packer's buffer.
    const Bytes first(data, data + length);
    // Here the input lies in the packer's own buffer, so it has to be read before that buffer is
    // replaced.
    packer.compress(data, length); // its own output as input
    const uint8_t* again = data;
    int32_t againLength = length;
    ASSERT_TRUE(packer.expand(again, againLength));
    // One expansion undoes only the second packing, so the first packed form comes back, not the
    // text.
    EXPECT_EQ(Bytes(again, again + againLength), first);
}
