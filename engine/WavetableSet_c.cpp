// One wave object's tables: publication of finished tables, the read
// brackets that keep a table alive while a voice reads it, the display mix
// and the deferred re-render. The rendering itself is in Wavetable.cpp, the
// sharing in WavetableCache.cpp.
#include "engine/WavetableSet_c.h"

#include "engine/SharedSineTables.h"
#include "core/Parameter_c.h"
#include "instrument/WaveBase_c.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <thread>

namespace
{

// The display stores may be read through readSample while they are written, so both sides use
// atomic_ref. A reader gets an old or a new float, and a run of floats may be a mixture of the
// two.
void storeRelaxed(float* dst, float value)
{
    std::atomic_ref<float>(*dst).store(value, std::memory_order_relaxed);
}

} // namespace

// The three stores stand or fall together: when one cannot be had, the others are given back, so
// later code tests storesOk_ alone. Only mixScratch_ starts unzeroed, because mixOnce fills it
// before reading it.
WavetableSet_c::WavetableSet_c(Allocation allocation)
{
    sinesOk_ = SharedSineTables::acquire();
    if (allocation == Allocation::kNormal)
    {
        mixStore_.reset(new (std::nothrow) float[kStepFloats]());
        mixScratch_.reset(new (std::nothrow) float[kStepFloats]);
        shown_.reset(new (std::nothrow) float[2 * kTableLength]());
    }
    storesOk_ = mixStore_ && mixScratch_ && shown_;
    if (!storesOk_)
    {
        mixStore_.reset();
        mixScratch_.reset();
        shown_.reset();
    }
    // With stores present, current_ holds a table from here until the destructor, which is why
    // mixOnce and step follow it without a null test.
    for (auto& c : current_)
        c.store(storesOk_ ? &Wavetable::silent() : nullptr, std::memory_order_relaxed);
}

WavetableSet_c::~WavetableSet_c()
{
    // No voice reads any more: the plug-in is closing.
    for (auto& c : current_)
        c.store(nullptr, std::memory_order_relaxed);
    for (auto& h : held_)
        h.reset();
    SharedSineTables::release();
}

void WavetableSet_c::bind()
{
    ready_.store(storesOk_ && sinesOk_, std::memory_order_release);
}

// Example: with epoch 0 the writer moves to 1 and waits for readers_[0] to drain, while new
// brackets count in readers_[1]. A reader that loaded 0 but counted itself late sees the changed
// epoch in beginReads, takes its count back and tries again. Calling this from inside a bracket of
// the same thread would spin for ever.
void WavetableSet_c::waitForReaders()
{
    // Brackets opened from now on count under the new epoch and see the
    // new rewrite count; those of the old epoch end with their voice's render.
    const uint32_t old = epoch_.fetch_add(1, std::memory_order_seq_cst);
    while (readers_[old & 1u].load(std::memory_order_seq_cst) != 0)
        std::this_thread::yield();
}

// The order matters: the pointer is swapped before the count rises, so a reader that sees the new
// count also fetches the new table, and the old hold goes only after the wait. An empty hold, or
// one for the table already playing, changes nothing.
void WavetableSet_c::publish(int wave, WavetableCache::Hold hold)
{
    const Wavetable* table = hold.get();
    if (!table || table == current_[wave].load(std::memory_order_relaxed)) return;
    current_[wave].store(table, std::memory_order_release);
    rewritesDone_.fetch_add(1, std::memory_order_seq_cst);
    waitForReaders();
    float* shown = shown_.get() + wave * kTableLength;
    const float* level0 = table->step(0);
    for (int i = 0; i < kTableLength; ++i)
        storeRelaxed(shown + i, level0[i]);
    held_[wave] = std::move(hold); // the old table is let go here
}

// Touches no member, so it needs no wave object. The caller has to keep the Hold until
// renderTarget has run, or the last user is gone and the table is freed and rendered again.
WavetableCache::Hold WavetableSet_c::prepare(const LevelArray_c& profile,
                                             const LevelArray_c& filter)
{
    wavetable::Inputs inputs;
    if (!wavetable::Inputs::make(profile, filter, inputs)) return {};
    return WavetableCache::acquire(inputs);
}

void WavetableSet_c::renderTarget(int wave, const LevelArray_c& profile, const LevelArray_c& filter)
{
    if (!isReady()) return;
    publishFor(std::clamp(wave, 0, 1), profile, filter, nullptr);
}

void WavetableSet_c::publishFor(int wave, const LevelArray_c& profile, const LevelArray_c& filter,
                                const wavetable::Draft* draft)
{
    wavetable::Inputs inputs;
    if (!wavetable::Inputs::make(profile, filter, inputs)) return;
    const Wavetable* now = table(wave);
    // The silent table is left out of the comparison, so a first render is published whatever its
    // inputs are. Skipping equal inputs also saves the wait for readers.
    if (now && now != &Wavetable::silent() && now->inputs() == inputs) return;
    publish(wave, WavetableCache::acquire(inputs, draft));
}

void WavetableSet_c::setMixValue(float waveMix)
{
    // Held voices keep what they worked out from the mix while no write is counted.
    Parameter_c::storeCounted(
        [&]
        { mix_.store(std::clamp(waveMix * 2.0f - 1.0f, -1.0f, 1.0f), std::memory_order_relaxed); });
}

void WavetableSet_c::updateMix(float waveMix)
{
    if (!isReady()) return;
    setMixValue(waveMix);
    mixRequested_.store(true, std::memory_order_release);
    // Whoever holds the busy flag mixes until no request is left; a thread
    // that finds it held leaves at once, its request taken over.
    while (!mixBusy_.test_and_set(std::memory_order_acquire))
    {
        // The request is taken before mixing, so one that arrives during mixOnce causes another
        // pass with the newer mix value.
        while (mixRequested_.exchange(false, std::memory_order_acq_rel))
            mixOnce();
        mixBusy_.clear(std::memory_order_release);
        // Looks again for a request made between the last exchange and the clear, whose thread
        // found the flag held and left.
        if (!mixRequested_.load(std::memory_order_acquire)) break;
    }
}

// For waveMix 0.25, m is -0.5 and e is 0.75, giving three parts A to one part B. The bracket opens
// before the pointers are loaded and closes once the sums are in the scratch store, so a publisher
// does not wait for the normalisation. One peak over all levels gives them a common gain.
void WavetableSet_c::mixOnce()
{
    const int slot = beginReads();
    const float m = mix_.load(std::memory_order_relaxed);
    const float e = 0.5f - 0.5f * m;
    const float* a = current_[0].load(std::memory_order_acquire)->step(0);
    const float* b = current_[1].load(std::memory_order_acquire)->step(0);
    float* scratch = mixScratch_.get();
    float peak = 0.0f;
    for (int i = 0; i < kStepFloats; ++i)
    {
        const float v = e * a[i] + (1.0f - e) * b[i];
        scratch[i] = v;
        peak = std::max(peak, std::fabs(v));
    }
    endReads(slot);
    const double gain = WaveBase_c::normalizeGain(peak);
    float* display = mixStore_.get();
    for (int i = 0; i < kStepFloats; ++i)
        storeRelaxed(display + i, gain != 0.0 ? static_cast<float>(scratch[i] * gain) : scratch[i]);
}

void WavetableSet_c::markChanged(int target)
{
    const int t = std::clamp(target, -1, 1) + 1;
    // Raising the counter makes all six chunks of the target stale, including those already summed
    // for an earlier edit.
    ++counter_[t];
    dirty_[t] = true;
}

void WavetableSet_c::clearPending()
{
    // Counters and generations go back to zero together; resetting only one would leave chunks
    // looking stale at the next edit.
    counter_ = {};
    dirty_ = {};
    for (auto& g : generation_)
        g = {};
    for (auto& d : drafts_)
        d.reset();
}

bool WavetableSet_c::isPending(int target) const
{
    return dirty_[std::clamp(target, -1, 1) + 1];
}

WavetableSet_c::PendingStep WavetableSet_c::renderPending(const LevelArray_c& filter,
                                                          const LevelArray_c& waveA,
                                                          const LevelArray_c& waveB, float waveMix)
{
    for (int t = 0; t < 3; ++t)
    {
        if (!dirty_[t]) continue;
        // Cleared first, then set again by finishPendingTarget when it rendered a chunk. One edit
        // thus takes seven calls: six chunks, then the publication.
        dirty_[t] = false;
        PendingStep result;
        result.target = t - 1;
        result.finished = finishPendingTarget(t - 1, filter, waveA, waveB, waveMix);
        return result;
    }
    return {};
}

void WavetableSet_c::renderChunk(int wave, int first, int last, const LevelArray_c& profile,
                                 const LevelArray_c& filter)
{
    wavetable::Inputs inputs;
    if (!wavetable::Inputs::make(profile, filter, inputs)) return;
    auto& draft = drafts_[wave];
    if (!draft) draft = wavetable::Draft::create();
    WavetableCache::ScratchLoan scratch = WavetableCache::borrowScratch();
    // Without a draft or scratch buffers the chunk is skipped, yet still counts as current. Steps
    // the draft lacks are rendered when the table is acquired.
    if (draft && scratch) draft->render(inputs, first, last, *scratch);
}

void WavetableSet_c::finishWave(int wave, const LevelArray_c& profile, const LevelArray_c& filter)
{
    // Moved out of the member so that its memory is freed on return, whether or not a table was
    // published.
    const std::unique_ptr<wavetable::Draft> draft = std::move(drafts_[wave]);
    publishFor(wave, profile, filter, draft.get());
}

bool WavetableSet_c::finishPendingTarget(int target, const LevelArray_c& filter,
                                         const LevelArray_c& waveA, const LevelArray_c& waveB,
                                         float waveMix)
{
    if (!isReady()) return false;
    const int t = target + 1;
    for (int c = 0; c < kChunks; ++c)
    {
        if (generation_[t][c] == counter_[t]) continue;
        const int first = c * kChunkSteps;
        // Six chunks of 36 cover steps 0..215, so the last one runs from 180 to 216 and takes 37.
        const int last = c == kChunks - 1 ? kPitchSteps - 1 : first + kChunkSteps - 1;
        if (target == kTargetFilter)
        {
            // Step 0 does not depend on the filter curve.
            renderChunk(0, std::max(first, 1), last, waveA, filter);
            renderChunk(1, std::max(first, 1), last, waveB, filter);
        }
        else
            renderChunk(target, first, last, target == 0 ? waveA : waveB, filter);
        generation_[t][c] = counter_[t];
        dirty_[t] = true;
        return false;
    }
    // Every chunk is current: the finished tables go to the voices whole.
    if (target == kTargetFilter || target == 0) finishWave(0, waveA, filter);
    if (target == kTargetFilter || target == 1) finishWave(1, waveB, filter);
    updateMix(waveMix);
    return true;
}

int WavetableSet_c::selectMipLevel(double& increment, double& upperBound, double& lowerBound,
                                   double& stepFactor, int& mask)
{
    if (!isReady()) return 0;
    if (increment < 0.0) increment = 0.0;
    int j = 0;
    // The negated test also lets an undefined increment run through to the end, where it is
    // replaced.
    while (j < kMipLevels && !(increment < mipLevel(j).upperBound))
        ++j;
    if (j == kMipLevels)
    {
        // An infinite or undefined increment would never halve below the limit.
        if (!std::isfinite(increment)) increment = 1024.0;
        // Halving drops whole octaves: 3000 becomes 1500, then 750.
        while (increment > 1024.0)
            increment *= 0.5;
        j = kMipLevels - 1;
    }
    const MipLevel& level = mipLevel(j);
    upperBound = level.upperBound;
    lowerBound = j > 0 ? mipLevel(j - 1).upperBound : 0.0;
    stepFactor = level.stepFactor;
    // Lengths divide 2048 and are therefore powers of two, so the mask wraps an index: 2047 for
    // level 0.
    mask = level.length - 1;
    lastOffset_.store(level.offset, std::memory_order_relaxed);
    return level.offset;
}

void WavetableSet_c::getTablePointers(double pitchPosition, int levelOffset,
                                      const float* out[6]) const
{
    const Wavetable* a = storesOk_ ? current_[0].load(std::memory_order_acquire) : nullptr;
    const Wavetable* b = storesOk_ ? current_[1].load(std::memory_order_acquire) : nullptr;
    if (!a || !b || !a->step(0) || !b->step(0))
    {
        std::fill(out, out + 6, nullptr);
        return;
    }
    // NaN would pass through clamp, and the limits keep the cast to int defined.
    const double x = std::isnan(pitchPosition) ? 0.0 : std::clamp(pitchPosition, -1e6, 1e6);
    const int s = static_cast<int>(x);
    // Position 100.4 gives steps 100 and 101; 0.5 gives 1 and 1; 216.7 gives 216 twice. Step 0 is
    // handed out separately.
    const int lo = std::clamp(s, 1, kPitchSteps - 1);
    const int hi = std::clamp(s + 1, 1, kPitchSteps - 1);
    const std::size_t o =
        static_cast<std::size_t>(std::clamp(levelOffset, 0, mipLevel(kMipLevels - 1).offset));
    out[0] = a->step(0) + o;
    out[1] = b->step(0) + o;
    out[2] = a->step(lo) + o;
    out[3] = a->step(hi) + o;
    out[4] = b->step(lo) + o;
    out[5] = b->step(hi) + o;
}

int WavetableSet_c::getTablePointers(double pitchPosition, const float* out[6]) const
{
    const int offset = lastOffset_.load(std::memory_order_relaxed);
    getTablePointers(pitchPosition, offset, out);
    return offset;
}

const float* WavetableSet_c::step(int store, int pitchStep) const
{
    store = std::clamp(store, 0, 2);
    if (!storesOk_) return nullptr;
    if (store == kStoreMix) return mixStore_.get();
    return table(store)->step(std::clamp(pitchStep, 0, kPitchSteps - 1));
}

const float* WavetableSet_c::shownWave(int store) const
{
    store = std::clamp(store, 0, 2);
    if (!storesOk_) return nullptr;
    return store == kStoreMix ? mixStore_.get() : shown_.get() + store * kTableLength;
}

// A shared table is counted in full by each wave that holds it, so sums over several objects can
// exceed the memory really used.
std::size_t WavetableSet_c::bytesHeld() const
{
    std::size_t bytes = sizeof(*this);
    if (storesOk_)
        bytes += sizeof(float) * (2 * static_cast<std::size_t>(kStepFloats) + 2 * kTableLength);
    for (const auto& d : drafts_)
        if (d) bytes += sizeof(*d) + d->floats.bytes();
    for (const auto& h : held_)
        if (h) bytes += h.get()->bytesHeld();
    return bytes;
}
