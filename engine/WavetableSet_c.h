// The band-limited wavetables one wave object plays: for Wave A and Wave B a
// finished table of 217 pitch steps (Wavetable), shared through the table
// cache with every wave object of the process that comes to the same inputs,
// and a display store holding the A/B mix of pitch step 0.
//
// Threads: tables are rendered on the user-interface side and read by the
// oscillators on the audio thread without a lock. A table never changes once
// made; a new render publishes another whole table by swapping a pointer.
// Readers bracket their reads with beginReads and endReads; a pointer
// fetched inside a bracket stays good until the count of finished rewrites
// (rewritesDone) changes, and the old table is let go only after every
// bracket that could hold its pointers has ended (one voice's render at
// most). The deferred re-render sums its chunks into a private draft and
// publishes the table when the last chunk and the normalisation are done, so
// a voice only ever plays finished tables. The display mix may be requested
// from any thread and never blocks: the thread that finds it busy leaves its
// request to the thread already mixing.
#pragma once

#include "engine/Wavetable.h"
#include "engine/WavetableCache.h"
#include "instrument/LevelArray_c.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

class WavetableSet_c
{
public:
    static constexpr int kPitchSteps = wavetable::kPitchSteps;
    static constexpr int kMipLevels = wavetable::kMipLevels;
    static constexpr int kStepFloats = wavetable::kStepFloats;
    static constexpr int kTableLength = wavetable::kTableLength;
    static constexpr int kPartials = wavetable::kPartials;
    static constexpr int kWaveEntries = wavetable::kWaveEntries;
    static constexpr int kFilterPoints = wavetable::kFilterPoints;
    static constexpr int kChunkSteps = 36;
    static constexpr int kChunks = 6;
    static constexpr int kTargetFilter = -1;
    static constexpr int kStoreMix = 2;

    using MipLevel = wavetable::MipLevel;

    enum class Allocation
    {
        kNormal,
        kFailForTest, // behaves as if the stores could not be allocated
    };

    explicit WavetableSet_c(Allocation allocation = Allocation::kNormal);
    ~WavetableSet_c();
    WavetableSet_c(const WavetableSet_c&) = delete;
    WavetableSet_c& operator=(const WavetableSet_c&) = delete;

    // Becomes ready when the object's own stores and the shared sine tables
    // exist.
    void bind();
    bool isReady() const { return ready_.load(std::memory_order_acquire); }
    bool hasStores() const { return storesOk_; }

    static const MipLevel& mipLevel(int j) { return wavetable::mipLevel(j); }
    // Partial n's upper semitone (counted from the fundamental, 0..120) and
    // the weight of that upper filter point (0..1).
    int partialSemitone(int n) const { return wavetable::partialSemitone(n); }
    float partialWeight(int n) const { return wavetable::partialWeight(n); }

    // --- rendering, user-interface side ---
    // The whole of one wave (render and normalisation, or the cache's table
    // for the same inputs), published to the oscillators. Invalid arrays
    // render nothing and the old table stays.
    void renderTarget(int wave, const LevelArray_c& profile, const LevelArray_c& filter);
    // The table renderTarget would publish, from the cache or rendered on
    // the calling thread, which may be a worker of the user-interface side:
    // a load prepares its wave objects side by side, and their renderTarget
    // then finds the tables made. Empty for invalid arrays.
    static WavetableCache::Hold prepare(const LevelArray_c& profile, const LevelArray_c& filter);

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
    // stale chunk into the wave's draft, or when none is left publishes the
    // finished tables and remixes.
    PendingStep renderPending(const LevelArray_c& filter, const LevelArray_c& waveA,
                              const LevelArray_c& waveB, float waveMix);

    // --- oscillator side, audio thread ---
    // Picks the mip level for a phase increment (table samples per sample at
    // level 0); answers its offset within a pitch step, 0 when not ready.
    int selectMipLevel(double& increment, double& upperBound, double& lowerBound,
                       double& stepFactor, int& mask);
    // Six pointers: A step 0, B step 0, A step b, A step c, B step b, B step c
    // (b, c = the pitch position's step and the next, within 1..216), each at
    // the given level offset; all null without stores. Steps of one run are
    // one pointer, so that a reader can tell that it needs only one of them.
    // Fetched inside a read bracket; good until rewritesDone changes.
    void getTablePointers(double pitchPosition, int levelOffset, const float* out[6]) const;
    // The same at the offset of the last selectMipLevel of this object.
    int getTablePointers(double pitchPosition, const float* out[6]) const;
    static float readSample(const float* p)
    {
        return std::atomic_ref<float>(*const_cast<float*>(p)).load(std::memory_order_relaxed);
    }
    // A reader of the published tables from here to endReads (given what
    // this answered): the tables it fetched stay alive meanwhile.
    int beginReads() const
    {
        for (;;)
        {
            const uint32_t epoch = epoch_.load(std::memory_order_seq_cst);
            const int slot = static_cast<int>(epoch & 1u);
            readers_[slot].fetch_add(1, std::memory_order_seq_cst);
            // Counted under the epoch the writer will wait for.
            if (epoch_.load(std::memory_order_seq_cst) == epoch) return slot;
            readers_[slot].fetch_sub(1, std::memory_order_release);
        }
    }
    void endReads(int slot) const { readers_[slot & 1].fetch_sub(1, std::memory_order_release); }
    // Rewrites finished so far. Read it inside a read bracket, before using
    // kept table pointers; they stay right until it changes.
    uint32_t rewritesDone() const { return rewritesDone_.load(std::memory_order_seq_cst); }

    // First float of a pitch step of store 0, 1 (the published tables; good
    // until the next publication, user-interface side) or 2 (only step 0);
    // null without stores.
    const float* step(int store, int pitchStep) const;
    // Pitch step 0, level 0 of store 0, 1 or 2, at a place that stays for
    // the object's life: what the editor's waveform display reads.
    const float* shownWave(int store) const;
    // The table published for wave 0 or 1 (user-interface side).
    const Wavetable* table(int wave) const
    {
        return current_[wave & 1].load(std::memory_order_acquire);
    }
    std::size_t bytesHeld() const;

private:
    // Swaps the wave's table in, waits for readers that may hold the old
    // one's pointers, then lets it go.
    void publish(int wave, WavetableCache::Hold hold);
    // Publishes the table of these arrays unless the wave plays it already;
    // a draft summed from the same inputs lends its steps. Invalid arrays
    // publish nothing.
    void publishFor(int wave, const LevelArray_c& profile, const LevelArray_c& filter,
                    const wavetable::Draft* draft);
    void waitForReaders();
    void mixOnce();
    void renderChunk(int wave, int first, int last, const LevelArray_c& profile,
                     const LevelArray_c& filter);
    void finishWave(int wave, const LevelArray_c& profile, const LevelArray_c& filter);
    bool finishPendingTarget(int target, const LevelArray_c& filter, const LevelArray_c& waveA,
                             const LevelArray_c& waveB, float waveMix);

    bool storesOk_ = false;
    bool sinesOk_ = false;
    std::atomic<bool> ready_{false};
    mutable std::atomic<int> lastOffset_{0}; // offset of the last selected mip level

    // shared: what the oscillators read, and the read brackets.
    std::array<std::atomic<const Wavetable*>, 2> current_{};
    mutable std::array<std::atomic<int>, 2> readers_{}; // brackets open, per epoch parity
    std::atomic<uint32_t> epoch_{0};
    std::atomic<uint32_t> rewritesDone_{0};

    // user-interface side: the counted uses behind current_.
    std::array<WavetableCache::Hold, 2> held_;

    // Display: the mix store (step 0, all levels) and copies of level 0 of
    // step 0 of A and B, written with relaxed stores.
    std::unique_ptr<float[]> mixStore_;   // kStepFloats
    std::unique_ptr<float[]> mixScratch_; // kStepFloats, used only by the mixing thread
    std::unique_ptr<float[]> shown_;      // 2 x kTableLength
    std::atomic<float> mix_{0.0f};
    std::atomic_flag mixBusy_ = ATOMIC_FLAG_INIT;
    std::atomic<bool> mixRequested_{false};

    // Deferred render bookkeeping per target (index target + 1), and each
    // wave's draft while its chunks are being summed.
    std::array<uint32_t, 3> counter_{};
    std::array<bool, 3> dirty_{};
    std::array<std::array<uint32_t, kChunks>, 3> generation_{};
    std::array<std::unique_ptr<wavetable::Draft>, 2> drafts_;
};
