// Wavetable rendering. For each pitch step the partials are added from the
// highest mip level down: level 20 gets partial 1, level 19 partial 2, ...
// level 0 all 256; after each level's partials the running sum is copied,
// decimated, into that level's table (TableSum.h). Partial k adds
// h sin(2 pi k (n + g) / 2048) from the shared table k, where h is the
// profile's coarse amplitude (times the filter gain above step 0) times 0.01
// and g the phase as a whole-sample shift. Steps are summed in batches in
// private buffers, their peaks noted, and then published into the store; a
// step that repeats the step before (same partials, same gains) is published
// from that step's result.
#include "engine/WavetableSet_c.h"

#include "engine/SharedSineTables.h"
#include "instrument/WaveBase_c.h"
#include "services/SafeDivide.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <thread>

namespace
{

constexpr int kDecimation[WavetableSet_c::kMipLevels] = {1, 1, 1, 2, 2, 2, 4, 4, 4, 8, 8,
                                                         8, 16, 16, 16, 32, 32, 32, 32, 32, 32};
constexpr int kPartialCount[WavetableSet_c::kMipLevels] = {256, 203, 161, 128, 101, 80, 64, 50, 40, 32, 25,
                                                           20, 16, 12, 10, 8, 6, 4, 3, 2, 1};
// Every partial of a table stays below about a quarter of the rendering rate.
constexpr double kBoundFactor = 4.04;
constexpr int kFilterBase = 60; // filter point under the fundamental of pitch step 96
constexpr std::size_t kWaveStoreFloats =
    static_cast<std::size_t>(WavetableSet_c::kPitchSteps) * WavetableSet_c::kStepFloats;

const std::array<WavetableSet_c::MipLevel, WavetableSet_c::kMipLevels>& mipTable()
{
    static const auto table = []
    {
        std::array<WavetableSet_c::MipLevel, WavetableSet_c::kMipLevels> t{};
        int offset = 0;
        for (int j = 0; j < WavetableSet_c::kMipLevels; ++j)
        {
            const int d = kDecimation[j];
            const int n = kPartialCount[j];
            t[j] = {d, n, WavetableSet_c::kTableLength / d, offset,
                    safeDivideDouble(WavetableSet_c::kTableLength, n * kBoundFactor), safeDivideDouble(1.0, d)};
            offset += t[j].length;
        }
        return t;
    }();
    return table;
}

void storeRelaxed(float* dst, float value)
{
    std::atomic_ref<float>(*dst).store(value, std::memory_order_relaxed);
}

// Two floats per relaxed store: one plain 64-bit move in both builds.
using FloatPair = uint64_t;
static_assert(std::atomic_ref<FloatPair>::is_always_lock_free);
static_assert(std::atomic_ref<FloatPair>::required_alignment <= sizeof(FloatPair));

} // namespace

const WavetableSet_c::MipLevel& WavetableSet_c::mipLevel(int j)
{
    return mipTable()[std::clamp(j, 0, kMipLevels - 1)];
}

WavetableSet_c::WavetableSet_c(Allocation allocation)
{
    sinesOk_ = SharedSineTables::acquire();
    if (allocation == Allocation::kNormal)
    {
        // Zeroed pages from the system: untouched steps cost no memory until rendered.
        stores_[0] = static_cast<float*>(std::calloc(kWaveStoreFloats, sizeof(float)));
        stores_[1] = static_cast<float*>(std::calloc(kWaveStoreFloats, sizeof(float)));
        // The display store only ever holds pitch step 0.
        stores_[2] = static_cast<float*>(std::calloc(kStepFloats, sizeof(float)));
        mixScratch_ = new (std::nothrow) float[kStepFloats];
        buffers_.reset(new (std::nothrow) RenderBuffers);
    }
    storesOk_ = stores_[0] && stores_[1] && stores_[2] && mixScratch_ && buffers_;
    if (!storesOk_)
    {
        for (float*& s : stores_)
        {
            std::free(s);
            s = nullptr;
        }
        delete[] mixScratch_;
        mixScratch_ = nullptr;
        buffers_.reset();
    }
}

WavetableSet_c::~WavetableSet_c()
{
    for (float* s : stores_)
        std::free(s);
    delete[] mixScratch_;
    SharedSineTables::release();
}

void WavetableSet_c::bind()
{
    // Partial n's pitch above the fundamental, walked up one semitone at a
    // time: s is the first whole semitone at or above it, w the weight of
    // that upper point (1 when the partial sits on it).
    const double semitone = 1.0594630943593;
    double a = 1.0;
    int s = 0;
    semitone_[0] = -1;
    weight_[0] = 1.0f;
    for (int n = 1; n < kWaveEntries; ++n)
    {
        while (a < n)
        {
            ++s;
            a *= semitone;
        }
        semitone_[n] = std::clamp(s, 0, 120);
        weight_[n] = static_cast<float>(std::clamp(1.0 - (a / n - 1.0) * 16.8171537451058, 0.0, 1.0));
    }
    ready_.store(storesOk_ && sinesOk_, std::memory_order_release);
}

class WavetableSet_c::Rewrite
{
public:
    explicit Rewrite(WavetableSet_c& set) : set_(set)
    {
        set_.rewrites_.fetch_add(1, std::memory_order_seq_cst);
        // A plain reader ends with its voice's render: a short wait.
        while (set_.plainReaders_.load(std::memory_order_seq_cst) != 0)
            std::this_thread::yield();
    }
    ~Rewrite()
    {
        set_.rewritesDone_.fetch_add(1, std::memory_order_release);
        set_.rewrites_.fetch_sub(1, std::memory_order_release);
    }
    Rewrite(const Rewrite&) = delete;
    Rewrite& operator=(const Rewrite&) = delete;

private:
    WavetableSet_c& set_;
};

void WavetableSet_c::publish(float* dst, const float* src, std::size_t count)
{
    std::size_t i = 0;
    if (reinterpret_cast<std::uintptr_t>(dst) % sizeof(FloatPair) != 0 && count > 0)
    {
        storeRelaxed(dst, src[0]);
        i = 1;
    }
    for (; i + 2 <= count; i += 2)
    {
        FloatPair bits;
        std::memcpy(&bits, src + i, sizeof bits);
        std::atomic_ref<FloatPair>(*reinterpret_cast<FloatPair*>(dst + i)).store(bits, std::memory_order_relaxed);
    }
    if (i < count)
        storeRelaxed(dst + i, src[i]);
}

void WavetableSet_c::renderWavetables(int wave, int first, int last, const LevelArray_c& profile,
                                      const LevelArray_c& filter)
{
    if (!isReady())
        return;
    wave = std::clamp(wave, 0, 1);
    first = std::clamp(first, 0, kPitchSteps - 1);
    last = std::clamp(last, first, kPitchSteps - 1);
    if (!profile.isValid() || !filter.isValid())
        return;
    LevelArray_c levels(profile);
    LevelArray_c curve(filter);
    levels.normalize();
    curve.normalize();

    const Rewrite rewrite(*this);
    std::array<float, kWaveEntries> amplitude{};
    std::array<int, kWaveEntries> shift{};
    for (int k = 1; k < kWaveEntries; ++k)
    {
        amplitude[k] = levels.getAmplitude(k);
        const double phase = std::max(0.0f, levels.getValue(k));
        shift[k] = static_cast<int>(phase * kTableLength / k + 0.25) % kTableLength;
    }
    std::array<float, kFilterPoints> curveGain{};
    for (int e = 0; e < kFilterPoints; ++e)
        curveGain[e] = curve.getAmplitude(e);

    const auto& mip = mipTable();
    RenderBuffers& buf = *buffers_;
    // A partial without amplitude never sounds, whatever the filter.
    for (int k = 1; k < kWaveEntries; ++k)
        if (amplitude[k] != 0.0f)
            tablesum::copyPartial(buf.copy, k, SharedSineTables::table(k) + shift[k]);
    // Pitch step p's sounding partials and gains, into batch slot s.
    auto planStep = [&](int p, int s)
    {
        tablesum::Plan& plan = buf.plans[s];
        plan.sources = buf.sources[s];
        plan.gains = buf.gains[s];
        for (int j = 0; j < kMipLevels; ++j)
        {
            plan.decimation[j] = mip[j].decimation;
            plan.offset[j] = mip[j].offset;
        }
        const int pitch = std::clamp(p, 1, kPitchSteps);
        int added = 0;
        int sounding = 0;
        for (int j = kMipLevels - 1; j >= 0; --j)
        {
            for (int k = added + 1; k <= mip[j].partials; ++k)
            {
                float h = amplitude[k];
                if (p > 0)
                {
                    const int t0 = semitone_[k] + pitch - 96;
                    float gain;
                    if (t0 < 0)
                        gain = curveGain[kFilterBase];
                    else if (t0 > 120)
                        gain = curveGain[kFilterBase + 120];
                    else
                    {
                        const int u = t0;
                        const int v = u > 0 ? u - 1 : 0;
                        const float w = weight_[k];
                        gain = curveGain[v + kFilterBase] * (1.0f - w) + curveGain[u + kFilterBase] * w;
                    }
                    h *= gain;
                }
                h *= 0.01f;
                if (h >= -0.0000001 && h <= 0.0000001)
                    continue;
                buf.gains[s][sounding] = h;
                buf.sources[s][sounding] = tablesum::partialSlot(buf.copy, k);
                ++sounding;
            }
            added = mip[j].partials;
            plan.soundingThrough[j] = sounding;
        }
    };
    // The last distinct plan: a step that adds the same partials with the
    // same gains holds the same tables, so it takes that step's result.
    auto sameAsLast = [&](int s)
    {
        const tablesum::Plan& plan = buf.plans[s];
        const int n = plan.soundingThrough[0];
        return std::equal(plan.soundingThrough, plan.soundingThrough + kMipLevels, buf.lastThrough) &&
               std::memcmp(buf.gains[s], buf.lastGains, sizeof(float) * n) == 0 &&
               std::equal(buf.sources[s], buf.sources[s] + n, buf.lastSources);
    };
    auto keepAsLast = [&](int s)
    {
        const tablesum::Plan& plan = buf.plans[s];
        const int n = plan.soundingThrough[0];
        std::copy(plan.soundingThrough, plan.soundingThrough + kMipLevels, buf.lastThrough);
        std::copy(buf.gains[s], buf.gains[s] + n, buf.lastGains);
        std::copy(buf.sources[s], buf.sources[s] + n, buf.lastSources);
    };
    auto stepAt = [&](int p) { return stores_[wave] + static_cast<std::size_t>(p) * kStepFloats; };

    // Distinct plans are summed in batches; slotOf maps each step since
    // batchStart to the slot that holds its tables.
    const tablesum::SumSteps sumSteps = tablesum::sumStepsForThisCpu();
    float* batch[kBatchSteps];
    for (int s = 0; s < kBatchSteps; ++s)
        batch[s] = buf.steps[s];
    float peaks[kBatchSteps];
    int slotOf[kPitchSteps];
    int count = 0;
    int batchStart = first;
    auto flush = [&](int end)
    {
        if (count > 0)
            sumSteps(batch, buf.plans, count, peaks);
        for (int q = batchStart; q < end; ++q)
        {
            const int slot = slotOf[q - batchStart];
            stepPeak_[wave][q] = peaks[slot];
            publish(stepAt(q), buf.steps[slot], kStepFloats);
        }
        batchStart = end;
        count = 0;
    };
    // Steps rendered here match their neighbours outside the range no more.
    auto noteRepeat = [&](int p, bool same)
    {
        if (p < kPitchSteps)
            repeatsStepBefore_[wave][p].store(same, std::memory_order_relaxed);
    };
    noteRepeat(last + 1, false);
    for (int p = first; p <= last; ++p)
    {
        if (count == kBatchSteps)
            flush(p);
        planStep(p, count);
        const bool same = p > first && sameAsLast(count);
        noteRepeat(p, same);
        if (same)
        {
            if (p > batchStart)
                slotOf[p - batchStart] = slotOf[p - 1 - batchStart];
            else
            {
                // The step before is published already: copy it.
                stepPeak_[wave][p] = stepPeak_[wave][p - 1];
                publish(stepAt(p), stepAt(p - 1), kStepFloats);
                batchStart = p + 1;
            }
            continue;
        }
        keepAsLast(count);
        slotOf[p - batchStart] = count++;
    }
    flush(last + 1);
}

void WavetableSet_c::scaleSteps(int wave, int first, int last, double gain)
{
    // Scaled a block at a time in the step buffer, then published. The gain
    // is applied in single precision so that the scaling vectorises; scaling
    // keeps the order of magnitudes, so each step's peak scales the same way.
    constexpr std::size_t kBlock = kTableLength;
    const Rewrite rewrite(*this);
    // Equal steps scaled alike stay equal; the range's ends no longer match
    // their neighbours outside it.
    repeatsStepBefore_[wave][first].store(false, std::memory_order_relaxed);
    if (last + 1 < kPitchSteps)
        repeatsStepBefore_[wave][last + 1].store(false, std::memory_order_relaxed);
    const float g = static_cast<float>(gain);
    float* scaled = buffers_->steps[0];
    float* data = stores_[wave] + static_cast<std::size_t>(first) * kStepFloats;
    const std::size_t count = static_cast<std::size_t>(last - first + 1) * kStepFloats;
    for (std::size_t start = 0; start < count; start += kBlock)
    {
        const std::size_t n = std::min(kBlock, count - start);
        const float* src = data + start;
        for (std::size_t i = 0; i < n; ++i)
            scaled[i] = src[i] * g;
        publish(data + start, scaled, n);
    }
    for (int p = first; p <= last; ++p)
        stepPeak_[wave][p] *= g;
}

float WavetableSet_c::peakOfSteps(int wave, int first, int last) const
{
    float peak = 0.0f;
    for (int p = first; p <= last; ++p)
        peak = std::max(peak, stepPeak_[wave][p]);
    return peak;
}

void WavetableSet_c::normalizeFilteredSteps(int wave)
{
    if (!isReady())
        return;
    wave = std::clamp(wave, 0, 1);
    const double gain = WaveBase_c::normalizeGain(peakOfSteps(wave, 1, kPitchSteps - 1));
    if (gain != 0.0)
        scaleSteps(wave, 1, kPitchSteps - 1, gain);
}

void WavetableSet_c::normalizeWave(int wave)
{
    if (!isReady())
        return;
    wave = std::clamp(wave, 0, 1);
    const double gain = WaveBase_c::normalizeGain(peakOfSteps(wave, 0, 0));
    if (gain != 0.0)
        scaleSteps(wave, 0, 0, gain);
    normalizeFilteredSteps(wave);
}

void WavetableSet_c::renderTarget(int wave, const LevelArray_c& profile, const LevelArray_c& filter)
{
    if (!isReady())
        return;
    renderWavetables(wave, 0, kPitchSteps - 1, profile, filter);
    normalizeWave(wave);
}

void WavetableSet_c::setMixValue(float waveMix)
{
    mix_.store(std::clamp(waveMix * 2.0f - 1.0f, -1.0f, 1.0f), std::memory_order_relaxed);
}

void WavetableSet_c::updateMix(float waveMix)
{
    if (!isReady())
        return;
    setMixValue(waveMix);
    mixRequested_.store(true, std::memory_order_release);
    // Whoever holds the busy flag mixes until no request is left; a thread
    // that finds it held leaves at once, its request taken over.
    while (!mixBusy_.test_and_set(std::memory_order_acquire))
    {
        while (mixRequested_.exchange(false, std::memory_order_acq_rel))
            mixOnce();
        mixBusy_.clear(std::memory_order_release);
        if (!mixRequested_.load(std::memory_order_acquire))
            break;
    }
}

void WavetableSet_c::mixOnce()
{
    const float m = mix_.load(std::memory_order_relaxed);
    const float e = 0.5f - 0.5f * m;
    const float* a = stores_[0];
    const float* b = stores_[1];
    float peak = 0.0f;
    for (int i = 0; i < kStepFloats; ++i)
    {
        const float v = e * readSample(a + i) + (1.0f - e) * readSample(b + i);
        mixScratch_[i] = v;
        peak = std::max(peak, std::fabs(v));
    }
    const double gain = WaveBase_c::normalizeGain(peak);
    float* display = stores_[kStoreMix];
    for (int i = 0; i < kStepFloats; ++i)
        storeRelaxed(display + i, gain != 0.0 ? static_cast<float>(mixScratch_[i] * gain) : mixScratch_[i]);
}

void WavetableSet_c::markChanged(int target)
{
    const int t = std::clamp(target, -1, 1) + 1;
    ++counter_[t];
    dirty_[t] = true;
}

void WavetableSet_c::clearPending()
{
    counter_ = {};
    dirty_ = {};
    for (auto& g : generation_)
        g = {};
}

bool WavetableSet_c::isPending(int target) const { return dirty_[std::clamp(target, -1, 1) + 1]; }

WavetableSet_c::PendingStep WavetableSet_c::renderPending(const LevelArray_c& filter, const LevelArray_c& waveA,
                                                          const LevelArray_c& waveB, float waveMix)
{
    for (int t = 0; t < 3; ++t)
    {
        if (!dirty_[t])
            continue;
        dirty_[t] = false;
        PendingStep result;
        result.target = t - 1;
        result.finished = finishPendingTarget(t - 1, filter, waveA, waveB, waveMix);
        return result;
    }
    return {};
}

bool WavetableSet_c::finishPendingTarget(int target, const LevelArray_c& filter, const LevelArray_c& waveA,
                                         const LevelArray_c& waveB, float waveMix)
{
    if (!isReady())
        return false;
    const int t = target + 1;
    for (int c = 0; c < kChunks; ++c)
    {
        if (generation_[t][c] == counter_[t])
            continue;
        const int first = c * kChunkSteps;
        const int last = c == kChunks - 1 ? kPitchSteps - 1 : first + kChunkSteps - 1;
        if (target == kTargetFilter)
        {
            // Step 0 does not depend on the filter curve.
            renderWavetables(0, std::max(first, 1), last, waveA, filter);
            renderWavetables(1, std::max(first, 1), last, waveB, filter);
        }
        else
            renderWavetables(target, first, last, target == 0 ? waveA : waveB, filter);
        generation_[t][c] = counter_[t];
        dirty_[t] = true;
        return false;
    }
    if (target == kTargetFilter)
    {
        normalizeFilteredSteps(0);
        normalizeFilteredSteps(1);
    }
    else
        normalizeWave(target);
    updateMix(waveMix);
    return true;
}

int WavetableSet_c::selectMipLevel(double& increment, double& upperBound, double& lowerBound, double& stepFactor,
                                   int& mask)
{
    if (!isReady())
        return 0;
    const auto& mip = mipTable();
    if (increment < 0.0)
        increment = 0.0;
    int j = 0;
    while (j < kMipLevels && !(increment < mip[j].upperBound))
        ++j;
    if (j == kMipLevels)
    {
        // An infinite or undefined increment would never halve below the limit.
        if (!std::isfinite(increment))
            increment = 1024.0;
        while (increment > 1024.0)
            increment *= 0.5;
        j = kMipLevels - 1;
    }
    upperBound = mip[j].upperBound;
    lowerBound = j > 0 ? mip[j - 1].upperBound : 0.0;
    stepFactor = mip[j].stepFactor;
    mask = mip[j].length - 1;
    lastOffset_.store(mip[j].offset, std::memory_order_relaxed);
    return mip[j].offset;
}

void WavetableSet_c::getTablePointers(double pitchPosition, int levelOffset, const float* out[6]) const
{
    if (!storesOk_)
    {
        std::fill(out, out + 6, nullptr);
        return;
    }
    const double x = std::isnan(pitchPosition) ? 0.0 : std::clamp(pitchPosition, -1e6, 1e6);
    const int a = static_cast<int>(x);
    const int b = std::clamp(a, 1, kPitchSteps - 1);
    const int c = std::clamp(a + 1, 1, kPitchSteps - 1);
    const std::size_t o = static_cast<std::size_t>(std::clamp(levelOffset, 0, mipTable()[kMipLevels - 1].offset));
    auto at = [&](int store, int p) { return stores_[store] + static_cast<std::size_t>(p) * kStepFloats + o; };
    out[0] = at(0, 0);
    out[1] = at(1, 0);
    out[2] = at(0, b);
    out[4] = at(1, b);
    auto repeats = [&](int store) { return c == b + 1 && repeatsStepBefore_[store][c].load(std::memory_order_relaxed); };
    out[3] = repeats(0) ? out[2] : at(0, c);
    out[5] = repeats(1) ? out[4] : at(1, c);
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
    if (!storesOk_)
        return nullptr;
    const int p = store == kStoreMix ? 0 : std::clamp(pitchStep, 0, kPitchSteps - 1);
    return stores_[store] + static_cast<std::size_t>(p) * kStepFloats;
}

std::size_t WavetableSet_c::bytesHeld() const
{
    if (!storesOk_)
        return sizeof(*this);
    return sizeof(*this) + sizeof(RenderBuffers) +
           sizeof(float) * (2 * kWaveStoreFloats + 2 * static_cast<std::size_t>(kStepFloats));
}
