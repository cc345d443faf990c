// The program compressor: a run-length code for program chunks.
//
// Format: the uncompressed length as 16-bit little-endian, then tokens. A
// token byte t:
//   0x00..0x7F  literal run: t + 1 bytes follow and are copied;
//   0x80..0x9F  (t & 0x1F) + 2 bytes of 0;
//   0xA0..0xBF  (t & 0x1F) + 2 bytes of 1;
//   0xC0..0xDF  one byte v follows: (t & 0x1F) + 2 bytes of v;
//   0xE0..0xFF  a byte m and m pattern bytes follow: the pattern (t & 0x1F) + 2 times.
// The compressor scores every period k = 1..32 at the current place by
// sqrt(k) x (further copies, at most 32) and takes the best above 1.99; where
// no period scores, it copies literally up to the next place where one does.
#pragma once

#include <cstdint>
#include <memory>

class ChunkPacker
{
public:
    static constexpr int32_t kMaxPackableBytes = 65535;

    ChunkPacker() = default;
    ChunkPacker(const ChunkPacker&) = delete;
    ChunkPacker& operator=(const ChunkPacker&) = delete;

    // Input longer than 65535 bytes (or a negative length) is left as it is.
    // Otherwise data and length become the packed bytes, valid until the next
    // compress; when the buffer cannot be allocated, data null and length 0.
    void compress(const uint8_t*& data, int32_t& length);

    // On success data and length become the expanded bytes, valid until the
    // next expand; on failure both stay as they were and nothing is kept.
    bool expand(const uint8_t*& data, int32_t& length);

private:
    uint32_t consumed_ = 0;               // input bytes encoded / input position
    uint32_t produced_ = 0;               // output bytes written
    std::unique_ptr<uint8_t[]> packed_;   // output of the last compress
    std::unique_ptr<uint8_t[]> unpacked_; // output of the last expand
};
