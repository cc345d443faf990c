// The inner sum of the wavetable render: pitch steps' partials added from
// the sine tables into all 21 mip levels at once. The tables are first
// copied, each from its partial's phase shift on, into blocks of 32 samples
// with the blocks of all partials side by side, so that one block of every
// partial is one contiguous stretch of memory. Each block of samples is
// summed in registers through every level, so the running sum never goes to
// memory between partials; after a level's partials the block is written,
// decimated, into that level's table. Per sample the additions keep the
// order of a plain running sum over groups of four, two and one partials, so
// the SSE2 and the AVX paths give the same floats.
#pragma once

namespace tablesum
{

constexpr int kLength = 2048; // samples of mip level 0
constexpr int kLevels = 21;
constexpr int kPartials = 256;
constexpr int kStepFloats = 12288;               // all 21 levels of one pitch step
constexpr int kBlock = 32;                       // samples per block of the copy
constexpr int kBlockStride = kPartials * kBlock; // floats from one block to the next
constexpr int kCopyFloats = kLength * kPartials; // the whole copy

// Copies partial k's table (k = 1..256), read from `table` (which holds the
// shifted period contiguously, as the shared tables do), into its slots of
// the blocked copy.
void copyPartial(float* copy, int k, const float* table);
// Partial k's first slot in the blocked copy.
inline const float* partialSlot(const float* copy, int k)
{
    return copy + (k - 1) * kBlock;
}

struct Plan
{
    // Per sounding partial in the order they are added: its first slot in
    // the blocked copy and its amplitude.
    const float* const* sources;
    const float* gains;
    // Sounding partials added once level j is complete, j = 0..20; the
    // partials of level j are those from soundingThrough[j + 1] on (0 past
    // level 20). The groups of four never cross a level.
    int soundingThrough[kLevels];
    int decimation[kLevels];
    int offset[kLevels];
};

// Fills all 12288 floats of each of count pitch steps, step s from plans[s],
// and sets peaks[s] to the largest magnitude among them.
void sumStepsSse2(float* const* steps, const Plan* plans, int count, float* peaks);
// Only where the CPU has AVX.
void sumStepsAvx(float* const* steps, const Plan* plans, int count, float* peaks);
bool cpuHasAvx();

using SumSteps = void (*)(float* const*, const Plan*, int, float*);
// The widest path this CPU runs, chosen once.
SumSteps sumStepsForThisCpu();

} // namespace tablesum
