// Program compressor speed on a chunk shaped like a program: runs of zero
// words, repeated small integers, float values and a name. Reports bytes per
// second of uncompressed data.
#include "shell/ChunkPacker.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

namespace
{

// Builds the same bytes on each call for a given size, because the generator's seed is fixed, so
// compressChunk and expandChunk work on identical data.
std::vector<uint8_t> programLikeChunk(size_t bytes)
{
    std::vector<uint8_t> chunk(bytes, 0);
    std::mt19937 rng(7);
    // Only whole words are written: a size of 65535 fills 65532 bytes and leaves the last three
    // zero.
    for (size_t i = 0; i + 4 <= bytes; i += 4)
    {
        uint32_t word = 0;
        // The pattern changes every 64 bytes (16 words) and repeats every 256: offset 130 / 64
        // gives 2, the floats, and offset 256 is back at the zeros.
        switch ((i / 64) % 4)
        {
        case 0:
            break; // unused parameters
        case 1:
            word = 1 + rng() % 3;
            break; // switches and enumerations
        case 2:
        {
            float v = (rng() % 1000) / 999.0f;
            std::memcpy(&word, &v, 4);
        }
        break;
        default:
            word = 0x61746C65u;
            break; // text
        }
        std::memcpy(&chunk[i], &word, 4);
    }
    return chunk;
}

void compressChunk(benchmark::State& state)
{
    const std::vector<uint8_t> chunk = programLikeChunk(static_cast<size_t>(state.range(0)));
    ChunkPacker packer;
    for (auto _ : state)
    {
        // compress() redirects both variables to its packed result, so they are set again in each
        // pass; otherwise the second pass would pack the first one's output.
        const uint8_t* data = chunk.data();
        int32_t length = static_cast<int32_t>(chunk.size());
        packer.compress(data, length);
        benchmark::DoNotOptimize(data);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}

void expandChunk(benchmark::State& state)
{
    const std::vector<uint8_t> chunk = programLikeChunk(static_cast<size_t>(state.range(0)));
    ChunkPacker packer;
    const uint8_t* packed = chunk.data();
    int32_t packedLength = static_cast<int32_t>(chunk.size());
    packer.compress(packed, packedLength);
    // A copy of its own keeps the packed input apart from the packer, which is used again below to
    // expand it.
    const std::vector<uint8_t> compressed(packed, packed + packedLength);
    for (auto _ : state)
    {
        const uint8_t* data = compressed.data();
        int32_t length = packedLength;
        benchmark::DoNotOptimize(packer.expand(data, length));
    }
    // Counts the expanded size, not packedLength, so the rate compares directly with
    // compressChunk's.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}

} // namespace

BENCHMARK(compressChunk)->Arg(4096)->Arg(20000)->Arg(65535);
BENCHMARK(expandChunk)->Arg(4096)->Arg(20000)->Arg(65535);
