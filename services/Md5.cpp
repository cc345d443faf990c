/*
 * Computes an MD5 digest from input that may arrive in pieces of any size. init sets the chaining
 * state, update passes full 64-byte blocks to transform and keeps the remainder in buffer_, and
 * finish pads through update before writing digest_. lengthBits_ serves both as the message length
 * and as the fill position of buffer_. Once finished, the object ignores further input until init
 * is called again.
 */
#include "services/Md5.h"

#include <cstring>

namespace
{

// floor(abs(sin(i + 1)) * 2^32), written out so no platform's sin can differ.
constexpr uint32_t kSine[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};

// Left rotations, four per round.
constexpr int kShift[4][4] = {{7, 12, 17, 22}, {5, 9, 14, 20}, {4, 11, 16, 23}, {6, 10, 15, 21}};

uint32_t rotateLeft(uint32_t x, int n)
{
    // n must be 1 to 31, because a 32-bit shift by 32 is undefined; the shifts in kShift run from
    // 4 to 23.
    return (x << n) | (x >> (32 - n));
}

} // namespace

void Md5::init()
{
    state_[0] = 0x67452301;
    state_[1] = 0xefcdab89;
    state_[2] = 0x98badcfe;
    state_[3] = 0x10325476;
    lengthBits_ = 0;
    std::memset(buffer_, 0, sizeof buffer_);
    std::memset(digest_, 0, sizeof digest_);
    finished_ = false;
}

void Md5::transform(const uint8_t* block)
{
    // Assembling the words from single bytes, low byte first, gives the same digest on processors
    // of either byte order.
    uint32_t x[16];
    for (int i = 0; i < 16; ++i)
        x[i] = uint32_t(block[4 * i]) | uint32_t(block[4 * i + 1]) << 8 |
               uint32_t(block[4 * i + 2]) << 16 | uint32_t(block[4 * i + 3]) << 24;

    uint32_t a = state_[0], b = state_[1], c = state_[2], d = state_[3];
    for (int i = 0; i < 64; ++i)
    {
        const int round = i / 16;
        uint32_t f;
        int k;
        switch (round)
        {
        case 0:
            f = (b & c) | (~b & d);
            k = i;
            break;
        case 1:
            f = (b & d) | (c & ~d);
            // Each round visits the 16 words in its own order: here i = 16 takes word 1 (81 % 16)
            // and i = 17 word 6 (86 % 16).
            k = (5 * i + 1) % 16;
            break;
        case 2:
            f = b ^ c ^ d;
            k = (3 * i + 5) % 16;
            break;
        default:
            f = c ^ (b | ~d);
            k = (7 * i) % 16;
            break;
        }
        // The sums wrap modulo 2^32, which the algorithm relies on; the unsigned types make that
        // well defined.
        const uint32_t next = b + rotateLeft(a + f + kSine[i] + x[k], kShift[round][i % 4]);
        a = d;
        d = c;
        c = b;
        b = next;
    }
    state_[0] += a;
    state_[1] += b;
    state_[2] += c;
    state_[3] += d;
}

void Md5::update(const uint8_t* bytes, size_t count)
{
    if (finished_ || count == 0) return;
    // Bits to bytes, modulo the block size: after 70 bytes, 560 >> 3 is 70 and 70 & 63 leaves 6
    // bytes waiting.
    size_t filled = size_t((lengthBits_ >> 3) & 63);
    lengthBits_ += uint64_t(count) << 3;
    if (filled > 0)
    {
        const size_t take = count < 64 - filled ? count : 64 - filled;
        std::memcpy(buffer_ + filled, bytes, take);
        bytes += take;
        count -= take;
        filled += take;
        // The block is still incomplete. Going on would let the final copy, with count now 0,
        // leave the data alone, but transform must not run yet.
        if (filled < 64) return;
        transform(buffer_);
    }
    for (; count >= 64; bytes += 64, count -= 64)
        transform(bytes);
    // Fewer than 64 bytes remain, and buffer_ holds nothing still needed, so they go to its start.
    std::memcpy(buffer_, bytes, count);
}

void Md5::finish()
{
    if (finished_) return;
    // Taken before padding, since the update call below adds the padding to lengthBits_ as well.
    const uint64_t length = lengthBits_;
    const size_t filled = size_t((length >> 3) & 63);
    // 72 bytes cover the worst case: 56 waiting bytes need 64 of padding plus 8 of length, while
    // 55 need only 1 plus 8.
    uint8_t padding[72] = {0x80};
    // Pad to 56 bytes modulo 64, then the bit length, low byte first.
    const size_t padBytes = filled < 56 ? 56 - filled : 120 - filled;
    for (int i = 0; i < 8; ++i)
        padding[padBytes + i] = uint8_t(length >> (8 * i));
    update(padding, padBytes + 8);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            digest_[4 * i + j] = uint8_t(state_[i] >> (8 * j));
    // Set after the padding has gone through, because update returns at once when this flag is
    // set.
    finished_ = true;
}

std::string Md5::hexDigest()
{
    finish();
    static const char kDigits[] = "0123456789abcdef";
    std::string text;
    text.reserve(32);
    for (const uint8_t byte : digest_)
    {
        text += kDigits[byte >> 4];
        text += kDigits[byte & 15];
    }
    return text;
}
