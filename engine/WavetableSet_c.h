// The band-limited wavetables of one wave object: for Wave A and Wave B, 217
// pitch steps of 21 mip levels each, and a display store holding the A/B mix
// of pitch step 0. Pitch step 0 is the profile as it stands; step p (1..216)
// weights every partial by the filter curve at the partial's absolute pitch,
// the fundamental sitting p - 96 semitones above filter point 60. Mip level j
// holds partials 1..N(j) at 2048 / D(j) samples.
//
// Threads: tables are rendered on the user-interface thread and read by the
// oscillators on the audio thread without a lock. Each pitch step is summed
// in a private scratch buffer and then published into the store with relaxed
// atomic stores of two floats at a time (a reader sees each float whole). An
// oscillator brackets each render with beginPlainReads and endPlainReads:
// outside a rewrite it reads the tables as plain memory, which a rewrite
// leaves alone until every such reader has finished (one voice's
// render at most); during a rewrite it loads samples with readSample (a
// relaxed atomic load) and plays a mixture of old and new content for that
// block, and nothing is undefined. The display mix may be requested from any thread and
// never blocks: the thread that finds it busy leaves its request to the
// thread already mixing.
#pragma once

#include "engine/TableSum.h"
#include "instrument/LevelArray_c.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

class WavetableSet_c
{
public:
    static constexpr int kPitchSteps = 217;
    static constexpr int kMipLevels = 21;
    static constexpr int kStepFloats = 12288; // floats per pitch step, all 21 levels
    static constexpr int kTableLength = 2048; // samples of mip level 0
    static constexpr int kPartials = 256;
    static constexpr int kWaveEntries = 257;   // entry 0 (sub-octave) and partials 1..256
    static constexpr int kFilterPoints = 241;
    static constexpr int kChunkSteps = 36;
    static constexpr int kChunks = 6;
    static constexpr int kTargetFilter = -1;
    static constexpr int kStoreMix = 2;

    struct MipLevel
    {
        int decimation;     // D: level j keeps every D-th sample of level 0
        int partials;       // N: highest partial held
        int length;         // L = 2048 / D samples
        int offset;         // O: first float of the level within a pitch step
        double upperBound;  // T = 2048 / (N x 4.04): phase increment limit, table samples per sample
        double stepFactor;  // 1 / D
    };

    enum class Allocation
    {
        kNormal,
        kFailForTest, // behaves as if the stores could not be allocated
    };

    explicit WavetableSet_c(Allocation allocation = Allocation::kNormal);
    ~WavetableSet_c();
    WavetableSet_c(const WavetableSet_c&) = delete;
    WavetableSet_c& operator=(const WavetableSet_c&) = delete;

    // Builds the partial pitch table and becomes ready when the stores and the
    // shared sine tables exist.
    void bind();
    bool isReady() const { return ready_.load(std::memory_order_acquire); }
    bool hasStores() const { return storesOk_; }

    static const MipLevel& mipLevel(int j);
    // Partial n's upper semitone (counted from the fundamental, 0..120) and
    // the weight of that upper filter point (0..1).
    int partialSemitone(int n) const { return semitone_[n]; }
    float partialWeight(int n) const { return weight_[n]; }

    // --- rendering, user-interface thread ---
    // Renders pitch steps first..last of wave 0 or 1 from normalised copies
    // of the profile and the filter curve. Invalid arrays render nothing.
    void renderWavetables(int wave, int first, int last, const LevelArray_c& profile,
                          const LevelArray_c& filter);
    // Step 0 normalised alone, steps 1..216 with one common gain.
    void normalizeWave(int wave);
    void normalizeFilteredSteps(int wave);
    // Full synchronous render of one wave, then its normalisation.
    void renderTarget(int wave, const LevelArray_c& profile, const LevelArray_c& filter);

    // --- display mix, any thread ---
    // waveMix 0..1 (0 only A, 1 only B): display = e A + (1 - e) B over pitch
    // step 0, e = 0.5 - 0.5 m with m = 2 waveMix - 1, then normalised.
    void updateMix(float waveMix);
    float mixValue() const { return mix_.load(std::memory_order_relaxed); } // m, -1..1
    void setMixValue(float waveMix);

    // --- deferred re-render in chunks of 36 pitch steps, user-interface thread ---
    // An edit of target -1 (filter curve), 0 (Wave A) or 1 (Wave B).
    void markChanged(int target);
    void clearPending();
    bool isPending(int target) const;
    struct PendingStep
    {
        int target = -2;       // the target handled, -2 for none
        bool finished = false; // its last chunk and the finish ran
    };
    // Handles the first dirty target in the order -1, 0, 1: renders its first
    // stale chunk, or when none is left normalises and remixes.
    PendingStep renderPending(const LevelArray_c& filter, const LevelArray_c& waveA,
                              const LevelArray_c& waveB, float waveMix);

    // --- oscillator side, audio thread ---
    // Picks the mip level for a phase increment (table samples per sample at
    // level 0); answers its offset within a pitch step, 0 when not ready.
    int selectMipLevel(double& increment, double& upperBound, double& lowerBound, double& stepFactor,
                       int& mask);
    // Six pointers: A step 0, B step 0, A step b, A step c, B step b, B step c
    // (b, c = the pitch position's step and the next, within 1..216), each at
    // the given level offset; all null without stores. Where step c holds the
    // same floats as step b, its pointer is step b's, so that a reader can
    // tell that it needs only one of them. Pointers fetched before a rewrite
    // finished may alias steps that no longer match: see rewritesDone.
    void getTablePointers(double pitchPosition, int levelOffset, const float* out[6]) const;
    // The same at the offset of the last selectMipLevel of this object.
    int getTablePointers(double pitchPosition, const float* out[6]) const;
    static float readSample(const float* p)
    {
        return std::atomic_ref<float>(*const_cast<float*>(p)).load(std::memory_order_relaxed);
    }
    // True when the tables may be read as plain memory until endPlainReads,
    // which then must follow; false while a rewrite runs (use readSample).
    bool beginPlainReads() const
    {
        plainReaders_.fetch_add(1, std::memory_order_seq_cst);
        if (rewrites_.load(std::memory_order_seq_cst) == 0)
            return true;
        plainReaders_.fetch_sub(1, std::memory_order_release);
        return false;
    }
    void endPlainReads() const { plainReaders_.fetch_sub(1, std::memory_order_release); }
    // Rewrites finished so far. Read it before fetching table pointers; they
    // stay right until it changes.
    uint32_t rewritesDone() const { return rewritesDone_.load(std::memory_order_acquire); }

    // First float of a pitch step of store 0, 1 or 2 (only step 0 of store 2);
    // null without stores.
    const float* step(int store, int pitchStep) const;
    std::size_t bytesHeld() const;

private:
    // Brackets every write into stores 0 and 1: new plain readers stay away,
    // and the writer waits for those already reading to finish.
    class Rewrite;
    static void publish(float* dst, const float* src, std::size_t count);
    // Scales pitch steps first..last of a wave by gain and their peaks with them.
    void scaleSteps(int wave, int first, int last, double gain);
    float peakOfSteps(int wave, int first, int last) const;
    void mixOnce();
    bool finishPendingTarget(int target, const LevelArray_c& filter, const LevelArray_c& waveA,
                             const LevelArray_c& waveB, float waveMix);

    float* stores_[3] = {nullptr, nullptr, nullptr}; // owned, calloc'd
    bool storesOk_ = false;
    bool sinesOk_ = false;
    std::atomic<bool> ready_{false};
    std::array<int, kWaveEntries> semitone_{};
    std::array<float, kWaveEntries> weight_{};
    mutable std::atomic<int> lastOffset_{0}; // offset of the last selected mip level
    mutable std::atomic<int> plainReaders_{0}; // oscillators reading plain memory now
    std::atomic<int> rewrites_{0};              // rewrites running
    std::atomic<uint32_t> rewritesDone_{0};     // rewrites finished
    // Step p of a wave holds the same floats as step p - 1. Written inside
    // rewrites, read with the pointers.
    std::array<std::array<std::atomic<bool>, kPitchSteps>, 2> repeatsStepBefore_{};

    // Display mix: m in -1..1, a busy flag and a pending request.
    std::atomic<float> mix_{0.0f};
    std::atomic_flag mixBusy_ = ATOMIC_FLAG_INIT;
    std::atomic<bool> mixRequested_{false};
    float* mixScratch_ = nullptr; // kStepFloats, owned, used only by the mixing thread

    // Deferred render bookkeeping per target (index target + 1).
    std::array<uint32_t, 3> counter_{};
    std::array<bool, 3> dirty_{};
    std::array<std::array<uint32_t, kChunks>, 3> generation_{};

    // The render's private buffers: the shifted tables in blocks, and a batch
    // of whole pitch steps summed together, each with its sounding partials'
    // slots and gains.
    static constexpr int kBatchSteps = 8;
    struct RenderBuffers
    {
        alignas(64) float copy[tablesum::kCopyFloats];
        alignas(64) float steps[kBatchSteps][kStepFloats];
        float gains[kBatchSteps][kPartials];
        const float* sources[kBatchSteps][kPartials];
        tablesum::Plan plans[kBatchSteps];
        int lastThrough[kMipLevels];
        float lastGains[kPartials];
        const float* lastSources[kPartials];
    };
    std::unique_ptr<RenderBuffers> buffers_;
    // Largest magnitude in each pitch step of stores 0 and 1, kept with every
    // write, so that normalising needs no pass over the stores to find it.
    std::array<std::array<float, kPitchSteps>, 2> stepPeak_{};
};
