// ChunkPacker: the run-length code of program chunks. Expansion treats its
// input as hostile: every operand is checked against the end of the input and
// the output buffer is sized so that no token can pass it (see expand).
#include "shell/ChunkPacker.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

namespace
{

constexpr int kMaxPeriod = 32;
constexpr int kMaxCopies = 32; // further copies one run token can hold
constexpr int kMaxLiteral = 128;
constexpr float kMinScore = 1.99f; // a run must beat this to pay for itself
// Room beyond the stated length: a token may start just below it and one
// pattern copy writes at most 255 bytes.
constexpr int32_t kExpandSlackBytes = 513;

struct Run
{
    int period = 0; // 0 = no run here
    int copies = 0; // further copies after the first, 1..32
};

// How often the k bytes at p repeat right after themselves within n, up to 32.
int countCopies(const uint8_t* bytes, int32_t p, int32_t n, int k)
{
    int copies = 0;
    int64_t next = static_cast<int64_t>(p) + k;
    while (copies < kMaxCopies && next + k <= n && std::memcmp(bytes + p, bytes + next, k) == 0)
    {
        ++copies;
        next += k;
    }
    return copies;
}

Run bestRunAt(const uint8_t* bytes, int32_t p, int32_t n)
{
    Run best;
    float bestScore = kMinScore;
    for (int k = 1; k <= kMaxPeriod && k <= n - p; ++k)
    {
        const int copies = countCopies(bytes, p, n, k);
        const float score = std::sqrt(static_cast<float>(k)) * static_cast<float>(copies);
        if (score > bestScore)
        {
            bestScore = score;
            best = {k, copies};
        }
    }
    return best;
}

} // namespace

void ChunkPacker::compress(const uint8_t*& data, int32_t& length)
{
    if (length < 0 || length > kMaxPackableBytes || (length > 0 && !data)) return;
    const int32_t n = length;
    const int32_t capacity = 2 + n + (n + kMaxLiteral - 1) / kMaxLiteral;
    // A fresh buffer: the input may be the previous output.
    std::unique_ptr<uint8_t[]> buffer(new (std::nothrow) uint8_t[capacity]);
    if (!buffer)
    {
        packed_.reset();
        data = nullptr;
        length = 0;
        return;
    }
    uint8_t* out = buffer.get();
    const uint8_t* in = data;
    out[0] = static_cast<uint8_t>(n & 0xFF);
    out[1] = static_cast<uint8_t>(n >> 8);
    int32_t o = 2;
    int32_t p = 0;
    while (p < n)
    {
        const Run run = bestRunAt(in, p, n);
        if (run.period == 1)
        {
            const uint8_t v = in[p];
            if (v == 0)
                out[o++] = static_cast<uint8_t>(0x7F + run.copies);
            else if (v == 1)
                out[o++] = static_cast<uint8_t>(0x9F + run.copies);
            else
            {
                out[o++] = static_cast<uint8_t>(0xBF + run.copies);
                out[o++] = v;
            }
            p += run.copies + 1;
        }
        else if (run.period > 1)
        {
            out[o++] = static_cast<uint8_t>(0xDF + run.copies);
            out[o++] = static_cast<uint8_t>(run.period);
            std::memcpy(out + o, in + p, run.period);
            o += run.period;
            p += (run.copies + 1) * run.period;
        }
        else
        {
            // Literal up to the next place where a run starts.
            const int32_t limit = std::min<int32_t>(kMaxLiteral, n - p);
            int32_t d = 1;
            while (d < limit && bestRunAt(in, p + d, n).period == 0)
                ++d;
            out[o++] = static_cast<uint8_t>(d - 1);
            std::memcpy(out + o, in + p, d);
            o += d;
            p += d;
        }
    }
    consumed_ = static_cast<uint32_t>(p);
    produced_ = static_cast<uint32_t>(o);
    packed_ = std::move(buffer);
    data = packed_.get();
    length = o;
}

bool ChunkPacker::expand(const uint8_t*& data, int32_t& length)
{
    if (!data || length < 2) return false;
    const uint8_t* in = data;
    const int64_t s = length;
    const int32_t c = in[0] | (in[1] << 8);
    std::unique_ptr<uint8_t[]> buffer(new (std::nothrow) uint8_t[c + kExpandSlackBytes]);
    if (!buffer) return false;
    uint8_t* out = buffer.get();
    // Every token starts with o < c (checked after each token, and within a
    // pattern after each copy), and one token adds at most 255 bytes, so
    // o never passes c + 255.
    int64_t i = 2;
    int32_t o = 0;
    while (i < s)
    {
        const uint8_t t = in[i++];
        const int times = (t & 0x1F) + 2;
        if (t < 0x80)
        {
            const int literal = t + 1;
            if (i + literal > s) return false;
            std::memcpy(out + o, in + i, literal);
            i += literal;
            o += literal;
        }
        else if (t < 0xE0)
        {
            uint8_t v = t < 0xA0 ? 0 : 1;
            if (t >= 0xC0)
            {
                if (i >= s) return false;
                v = in[i++];
            }
            std::memset(out + o, v, times);
            o += times;
        }
        else
        {
            if (i >= s) return false;
            const int m = in[i++];
            if (i + m > s) return false;
            for (int copy = 0; copy < times; ++copy)
            {
                std::memcpy(out + o, in + i, m);
                o += m;
                if (copy < times - 1 && o >= c) return false;
            }
            i += m;
        }
        consumed_ = static_cast<uint32_t>(i);
        produced_ = static_cast<uint32_t>(o);
        if (i < s && o >= c) return false;
    }
    // A stream that ends short of the length it names was cut off.
    if (o < c) return false;
    unpacked_ = std::move(buffer);
    data = unpacked_.get();
    length = o;
    return true;
}
