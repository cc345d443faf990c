// One wave's finished band-limited tables: 217 pitch steps of 21 mip levels
// rendered from a harmonic profile and a filter curve, then normalised (step
// 0 on its own, steps 1..216 with one common gain). Pitch step 0 is the
// profile as it stands; step p weights every partial by the filter curve at
// the partial's absolute pitch, the fundamental sitting p - 96 semitones
// above filter point 60. Mip level j holds partials 1..N(j) at 2048 / D(j)
// samples.
//
// A run of pitch steps (from step 1 on) whose partials meet the same gains
// holds the same floats; the run is stored once and every step of it points
// there. A table never changes after it is made, so any number of wave
// objects, of one plug-in or of several, read it without a lock; it lives as
// long as the table cache counts a user (WavetableCache).
#pragma once

#include "engine/TableSum.h"

#include <array>
#include <bitset>
#include <cstddef>
#include <cstdint>
#include <memory>

class LevelArray_c;

namespace wavetable
{
constexpr int kPitchSteps = 217;
constexpr int kMipLevels = 21;
constexpr int kStepFloats = 12288; // floats per pitch step, all 21 levels
constexpr int kTableLength = 2048; // samples of mip level 0
constexpr int kPartials = 256;
constexpr int kWaveEntries = 257; // entry 0 (sub-octave) and partials 1..256
constexpr int kFilterPoints = 241;
constexpr int kFilterBase = 60;   // filter point under the fundamental of pitch step 96
constexpr int kCurvePoints = 121; // points 60..180, the ones rendering reaches

struct MipLevel
{
    int decimation;    // D: level j keeps every D-th sample of level 0
    int partials;      // N: highest partial held
    int length;        // L = 2048 / D samples
    int offset;        // O: first float of the level within a pitch step
    double upperBound; // T = 2048 / (N x 4.04): phase increment limit, table samples per sample
    double stepFactor; // 1 / D
};
const MipLevel& mipLevel(int j);

// Partial n's upper semitone (counted from the fundamental, 0..120) and the
// weight of that upper filter point (0..1); entry 0 holds -1 and 1.
int partialSemitone(int n);
float partialWeight(int n);

// Everything that decides a table's floats, and nothing else: the coarse
// amplitude and the whole-sample phase shift of every partial of the
// normalised profile (the shift 0 where the partial is silent, as it is then
// never read), and the filter gains of the points rendering reaches. Equal
// inputs give equal tables, bit for bit.
struct Inputs
{
    std::array<float, kWaveEntries> amplitude{};
    std::array<int32_t, kWaveEntries> shift{};
    std::array<float, kCurvePoints> curve{};

    // False (and nothing to render) when either array is not valid.
    static bool make(const LevelArray_c& profile, const LevelArray_c& filter, Inputs& out);
    bool operator==(const Inputs& other) const;
    uint64_t hash() const;
};

// Floats in whole pages of their own (large pages where the system gives
// them), straight from the system, so that a freed table always gives its
// memory back (a heap keeps large blocks).
class PageFloats
{
public:
    PageFloats() = default;
    ~PageFloats() { reset(); }
    PageFloats(PageFloats&& other) noexcept;
    PageFloats& operator=(PageFloats&& other) noexcept;
    PageFloats(const PageFloats&) = delete;
    PageFloats& operator=(const PageFloats&) = delete;
    // count zeroed floats; false when the system refuses.
    bool allocate(std::size_t count);
    void reset();
    float* get() const { return data_; }
    std::size_t bytes() const { return bytes_; }

private:
    float* data_ = nullptr;
    std::size_t bytes_ = 0;
};

// The render's private buffers: the shifted sine tables in blocks, and one
// batch of pitch steps' plans. About 2.5 MB; the table cache lends them out.
struct Scratch
{
    static constexpr int kBatchSteps = 8;
    static constexpr int kCompareSlot = kBatchSteps; // a plan made only to be compared
    alignas(64) float copy[tablesum::kCopyFloats];
    float gains[kBatchSteps + 1][kPartials];
    const float* sources[kBatchSteps + 1][kPartials];
    tablesum::Plan plans[kBatchSteps + 1];
    // The plan of the step compared against: its partial count per level,
    // gains and sources.
    int lastThrough[kMipLevels];
    float lastGains[kPartials];
    const float* lastSources[kPartials];
};

// A wave's pitch steps rendered bit by bit before they become a table: the
// deferred re-render fills it a range at a time. Holds every step at its own
// place, un-normalised, with its peak, for one set of inputs.
struct Draft
{
    Inputs inputs;
    std::bitset<kPitchSteps> done; // steps holding their sums for these inputs
    std::array<float, kPitchSteps> peak{};
    PageFloats floats; // kPitchSteps x kStepFloats

    // Null when the memory cannot be had.
    static std::unique_ptr<Draft> create();
    float* step(int p) { return floats.get() + static_cast<std::size_t>(p) * kStepFloats; }
    const float* step(int p) const
    {
        return floats.get() + static_cast<std::size_t>(p) * kStepFloats;
    }
    // Sums steps first..last for the inputs (starting over when they differ
    // from the draft's), except those that repeat the step before.
    void render(const Inputs& in, int first, int last, Scratch& scratch);
};

} // namespace wavetable

class Wavetable
{
public:
    ~Wavetable() = default;
    Wavetable(const Wavetable&) = delete;
    Wavetable& operator=(const Wavetable&) = delete;

    // Renders and normalises a whole table; steps the draft holds for the
    // same inputs are taken from it. Null when the memory cannot be had.
    static std::unique_ptr<Wavetable> render(const wavetable::Inputs& inputs,
                                             wavetable::Scratch& scratch,
                                             const wavetable::Draft* draft = nullptr);
    // Every step silent, one step of zeros: what a wave object plays before
    // its first render. Lives as long as the process.
    static const Wavetable& silent();

    // First float of pitch step p (0..216); steps of one run share it.
    const float* step(int p) const { return steps_[p]; }
    int distinctSteps() const { return distinct_; }
    std::size_t bytesHeld() const;
    const wavetable::Inputs& inputs() const { return inputs_; }

private:
    Wavetable() = default;

    wavetable::Inputs inputs_;
    wavetable::PageFloats storage_; // distinct_ x kStepFloats
    int distinct_ = 0;
    std::array<const float*, wavetable::kPitchSteps> steps_{};
};
