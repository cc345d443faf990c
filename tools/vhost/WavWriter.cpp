/*
 * Builds the complete file image in memory, header then interleaved samples, and writes it with
 * one call. Numbers go through the two put helpers, low byte first. The chunk sizes are computed
 * up front from the frame count, so the order and length of the header fields must match the sums.
 */
#include "WavWriter.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

namespace vhost
{

namespace
{

void put16(std::vector<unsigned char>& out, uint32_t v)
{
    out.push_back(static_cast<unsigned char>(v));
    out.push_back(static_cast<unsigned char>(v >> 8));
}

void put32(std::vector<unsigned char>& out, uint32_t v)
{
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

void putTag(std::vector<unsigned char>& out, const char* tag)
{
    out.insert(out.end(), tag, tag + 4);
}

} // namespace

bool writeFloatWav(const std::string& path, const std::vector<float>& left,
                   const std::vector<float>& right, int sampleRateHz)
{
    if (left.size() != right.size() || sampleRateHz <= 0) return false;
    constexpr uint32_t kChannels = 2;
    constexpr uint32_t kBytesPerSample = 4;
    constexpr uint32_t kFormatIeeeFloat = 3;
    const uint64_t frames = left.size();
    const uint64_t dataBytes = frames * kChannels * kBytesPerSample;
    // The largest size field is 50 + dataBytes; this margin keeps it within 32 bits.
    if (dataBytes > 0xFFFFFFFFull - 64) return false;

    std::vector<unsigned char> out;
    out.reserve(58 + dataBytes);
    putTag(out, "RIFF");
    // Counts "WAVE", the format chunk (8 + 18), the fact chunk (8 + 4) and the data header: two
    // frames give 50 + 16 = 66 in a file of 74 bytes.
    put32(out, static_cast<uint32_t>(4 + 26 + 12 + 8 + dataBytes));
    putTag(out, "WAVE");
    putTag(out, "fmt ");
    put32(out, 18);
    put16(out, kFormatIeeeFloat);
    put16(out, kChannels);
    put32(out, static_cast<uint32_t>(sampleRateHz));
    put32(out, static_cast<uint32_t>(sampleRateHz) * kChannels * kBytesPerSample);
    put16(out, kChannels * kBytesPerSample);
    put16(out, 8 * kBytesPerSample);
    put16(out, 0);
    putTag(out, "fact");
    put32(out, 4);
    put32(out, static_cast<uint32_t>(frames));
    putTag(out, "data");
    put32(out, static_cast<uint32_t>(dataBytes));
    for (uint64_t i = 0; i < frames; ++i)
        for (float sample : {left[i], right[i]})
        {
            uint32_t bits;
            std::memcpy(&bits, &sample, sizeof(bits));
            put32(out, bits);
        }

    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    const bool written = std::fwrite(out.data(), 1, out.size(), file) == out.size();
    // fclose flushes what stdio still buffers, so a full disk may show only here; it runs even
    // after a short write.
    return std::fclose(file) == 0 && written;
}

} // namespace vhost
