// Wavetable rendering. For each pitch step the partials are added from the
// highest mip level down: level 20 gets partial 1, level 19 partial 2, ...
// level 0 all 256; after each level's partials the running sum is copied,
// decimated, into that level's table (TableSum.h). Partial k adds
// h sin(2 pi k (n + g) / 2048) from the shared table k, where h is the
// profile's coarse amplitude (times the filter gain above step 0) times 0.01
// and g the phase as a whole-sample shift. A first pass plans every step (its
// sounding partials and their gains) and finds the runs of steps that repeat
// the step before; only the first step of each run is summed, in batches,
// straight into the table's own memory, and normalised there once.
#include "engine/Wavetable.h"

#include "engine/SharedSineTables.h"
#include "instrument/LevelArray_c.h"
#include "instrument/WaveBase_c.h"
#include "services/SafeDivide.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <new>

namespace wavetable
{
namespace
{

constexpr std::size_t kLargePage = std::size_t{2} << 20;

constexpr int kDecimation[kMipLevels] = {1, 1,  1,  2,  2,  2,  4,  4,  4,  8, 8,
                                         8, 16, 16, 16, 32, 32, 32, 32, 32, 32};
constexpr int kPartialCount[kMipLevels] = {256, 203, 161, 128, 101, 80, 64, 50, 40, 32, 25,
                                           20,  16,  12,  10,  8,   6,  4,  3,  2,  1};
// Every partial of a table stays below about a quarter of the rendering rate.
constexpr double kBoundFactor = 4.04;

const std::array<MipLevel, kMipLevels>& mipTable()
{
    static const auto table = []
    {
        std::array<MipLevel, kMipLevels> t{};
        int offset = 0;
        for (int j = 0; j < kMipLevels; ++j)
        {
            const int d = kDecimation[j];
            const int n = kPartialCount[j];
            t[j] = {d,
                    n,
                    kTableLength / d,
                    offset,
                    safeDivideDouble(kTableLength, n * kBoundFactor),
                    safeDivideDouble(1.0, d)};
            offset += t[j].length;
        }
        return t;
    }();
    return table;
}

struct PitchTable
{
    std::array<int, kWaveEntries> semitone{};
    std::array<float, kWaveEntries> weight{};
};

// Partial n's pitch above the fundamental, walked up one semitone at a time:
// s is the first whole semitone at or above it, w the weight of that upper
// point (1 when the partial sits on it).
const PitchTable& pitchTable()
{
    static const PitchTable table = []
    {
        PitchTable t;
        const double semitone = 1.0594630943593;
        double a = 1.0;
        int s = 0;
        t.semitone[0] = -1;
        t.weight[0] = 1.0f;
        for (int n = 1; n < kWaveEntries; ++n)
        {
            while (a < n)
            {
                ++s;
                a *= semitone;
            }
            t.semitone[n] = std::clamp(s, 0, 120);
            t.weight[n] =
                static_cast<float>(std::clamp(1.0 - (a / n - 1.0) * 16.8171537451058, 0.0, 1.0));
        }
        return t;
    }();
    return table;
}

// Pitch step p's sounding partials and gains, into batch slot s.
void planStep(const Inputs& in, Scratch& buf, int p, int s)
{
    const auto& mip = mipTable();
    const PitchTable& pitch = pitchTable();
    tablesum::Plan& plan = buf.plans[s];
    plan.sources = buf.sources[s];
    plan.gains = buf.gains[s];
    for (int j = 0; j < kMipLevels; ++j)
    {
        plan.decimation[j] = mip[j].decimation;
        plan.offset[j] = mip[j].offset;
    }
    const int step = std::clamp(p, 1, kPitchSteps);
    int added = 0;
    int sounding = 0;
    for (int j = kMipLevels - 1; j >= 0; --j)
    {
        for (int k = added + 1; k <= mip[j].partials; ++k)
        {
            float h = in.amplitude[k];
            if (p > 0)
            {
                const int t0 = pitch.semitone[k] + step - 96;
                float gain;
                if (t0 < 0)
                    gain = in.curve[0];
                else if (t0 > 120)
                    gain = in.curve[120];
                else
                {
                    const int u = t0;
                    const int v = u > 0 ? u - 1 : 0;
                    const float w = pitch.weight[k];
                    gain = in.curve[v] * (1.0f - w) + in.curve[u] * w;
                }
                h *= gain;
            }
            h *= 0.01f;
            if (h >= -0.0000001 && h <= 0.0000001) continue;
            buf.gains[s][sounding] = h;
            buf.sources[s][sounding] = tablesum::partialSlot(buf.copy, k);
            ++sounding;
        }
        added = mip[j].partials;
        plan.soundingThrough[j] = sounding;
    }
}

// A step that adds the same partials with the same gains as the last
// distinct one holds the same floats.
bool sameAsLast(const Scratch& buf, int s)
{
    const tablesum::Plan& plan = buf.plans[s];
    const int n = plan.soundingThrough[0];
    return std::equal(plan.soundingThrough, plan.soundingThrough + kMipLevels, buf.lastThrough) &&
           std::memcmp(buf.gains[s], buf.lastGains, sizeof(float) * n) == 0 &&
           std::equal(buf.sources[s], buf.sources[s] + n, buf.lastSources);
}

void keepAsLast(Scratch& buf, int s)
{
    const tablesum::Plan& plan = buf.plans[s];
    const int n = plan.soundingThrough[0];
    std::copy(plan.soundingThrough, plan.soundingThrough + kMipLevels, buf.lastThrough);
    std::copy(buf.gains[s], buf.gains[s] + n, buf.lastGains);
    std::copy(buf.sources[s], buf.sources[s] + n, buf.lastSources);
}

// A partial without amplitude never sounds, whatever the filter.
void copyPartials(const Inputs& in, Scratch& buf)
{
    for (int k = 1; k < kWaveEntries; ++k)
        if (in.amplitude[k] != 0.0f)
            tablesum::copyPartial(buf.copy, k, SharedSineTables::table(k) + in.shift[k]);
}

// Sums planned steps a batch at a time: add() plans step p into the next
// slot with its destination; flush() sums what is planned and reports each
// step's peak.
class Batch
{
public:
    explicit Batch(Scratch& buf) : buf_(buf), sum_(tablesum::sumStepsForThisCpu()) {}
    template <class Done> void add(const Inputs& in, int p, float* dst, Done&& done)
    {
        if (count_ == Scratch::kBatchSteps) flush(done);
        planStep(in, buf_, p, count_);
        dst_[count_] = dst;
        step_[count_] = p;
        ++count_;
    }
    template <class Done> void flush(Done&& done)
    {
        if (count_ == 0) return;
        float peaks[Scratch::kBatchSteps];
        sum_(dst_, buf_.plans, count_, peaks);
        for (int s = 0; s < count_; ++s)
            done(step_[s], peaks[s]);
        count_ = 0;
    }

private:
    Scratch& buf_;
    tablesum::SumSteps sum_;
    float* dst_[Scratch::kBatchSteps] = {};
    int step_[Scratch::kBatchSteps] = {};
    int count_ = 0;
};

void scale(float* x, std::size_t count, float g)
{
    // Single precision, so that the scaling vectorises.
    for (std::size_t i = 0; i < count; ++i)
        x[i] = x[i] * g;
}

} // namespace

const MipLevel& mipLevel(int j)
{
    return mipTable()[std::clamp(j, 0, kMipLevels - 1)];
}
int partialSemitone(int n)
{
    return pitchTable().semitone[std::clamp(n, 0, kWaveEntries - 1)];
}
float partialWeight(int n)
{
    return pitchTable().weight[std::clamp(n, 0, kWaveEntries - 1)];
}

bool Inputs::make(const LevelArray_c& profile, const LevelArray_c& filter, Inputs& out)
{
    if (!profile.isValid() || !filter.isValid()) return false;
    LevelArray_c levels(profile);
    LevelArray_c curve(filter);
    levels.normalize();
    curve.normalize();
    out = Inputs{};
    for (int k = 1; k < kWaveEntries; ++k)
    {
        out.amplitude[k] = levels.getAmplitude(k);
        if (out.amplitude[k] == 0.0f) continue;
        const double phase = std::max(0.0f, levels.getValue(k));
        out.shift[k] = static_cast<int>(phase * kTableLength / k + 0.25) % kTableLength;
    }
    for (int t = 0; t < kCurvePoints; ++t)
        out.curve[t] = curve.getAmplitude(kFilterBase + t);
    return true;
}

bool Inputs::operator==(const Inputs& other) const
{
    return std::memcmp(amplitude.data(), other.amplitude.data(), sizeof amplitude) == 0 &&
           std::memcmp(shift.data(), other.shift.data(), sizeof shift) == 0 &&
           std::memcmp(curve.data(), other.curve.data(), sizeof curve) == 0;
}

uint64_t Inputs::hash() const
{
    // FNV-1a over the bytes.
    uint64_t h = 14695981039346656037ull;
    auto mix = [&h](const void* data, std::size_t n)
    {
        const auto* b = static_cast<const unsigned char*>(data);
        for (std::size_t i = 0; i < n; ++i)
            h = (h ^ b[i]) * 1099511628211ull;
    };
    mix(amplitude.data(), sizeof amplitude);
    mix(shift.data(), sizeof shift);
    mix(curve.data(), sizeof curve);
    return h;
}

PageFloats::PageFloats(PageFloats&& other) noexcept : data_(other.data_), bytes_(other.bytes_)
{
    other.data_ = nullptr;
    other.bytes_ = 0;
}

PageFloats& PageFloats::operator=(PageFloats&& other) noexcept
{
    if (this != &other)
    {
        reset();
        std::swap(data_, other.data_);
        std::swap(bytes_, other.bytes_);
    }
    return *this;
}

bool PageFloats::allocate(std::size_t count)
{
    reset();
    if (count == 0) return false;
    const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    const std::size_t bytes = (count * sizeof(float) + page - 1) / page * page;
    // A table of 2 MB or more starts on a 2 MB boundary, so that the system
    // can hold all of it in large pages: a virtual machine that maps guest
    // pages on first use pays once per large page instead of once per small
    // one, which cost more than the sums themselves.
    const std::size_t slack = bytes >= kLargePage && page < kLargePage ? kLargePage - page : 0;
    void* p =
        mmap(nullptr, bytes + slack, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) return false;
    const auto mapped = reinterpret_cast<uintptr_t>(p);
    const uintptr_t start =
        slack != 0 ? (mapped + kLargePage - 1) & ~static_cast<uintptr_t>(kLargePage - 1) : mapped;
    if (start > mapped) munmap(p, start - mapped);
    if (mapped + bytes + slack > start + bytes)
        munmap(reinterpret_cast<void*>(start + bytes), mapped + bytes + slack - (start + bytes));
    data_ = reinterpret_cast<float*>(start);
    bytes_ = bytes;
    // Pages made present at once: one call costs far less than a fault per
    // page, and a table writes all of its pages anyway. A system without
    // either advice faults the pages in as they are written.
    madvise(data_, bytes_, MADV_HUGEPAGE);
    madvise(data_, bytes_, MADV_POPULATE_WRITE);
    return true;
}

void PageFloats::reset()
{
    if (data_) munmap(data_, bytes_);
    data_ = nullptr;
    bytes_ = 0;
}

std::unique_ptr<Draft> Draft::create()
{
    std::unique_ptr<Draft> draft(new (std::nothrow) Draft);
    if (!draft || !draft->floats.allocate(static_cast<std::size_t>(kPitchSteps) * kStepFloats))
        return nullptr;
    return draft;
}

void Draft::render(const Inputs& in, int first, int last, Scratch& scratch)
{
    first = std::clamp(first, 0, kPitchSteps - 1);
    last = std::clamp(last, first, kPitchSteps - 1);
    if (!(in == inputs))
    {
        inputs = in;
        done.reset();
    }
    copyPartials(in, scratch);
    // The range's first step is always summed; step 1 never repeats step 0,
    // as the two take different gains when normalised.
    bool haveLast = false;
    Batch batch(scratch);
    auto finished = [this](int p, float stepPeak)
    {
        peak[p] = stepPeak;
        done.set(static_cast<std::size_t>(p));
    };
    for (int p = first; p <= last; ++p)
    {
        planStep(in, scratch, p, Scratch::kCompareSlot);
        if (haveLast && p >= 2 && sameAsLast(scratch, Scratch::kCompareSlot)) continue;
        keepAsLast(scratch, Scratch::kCompareSlot);
        haveLast = true;
        batch.add(in, p, step(p), finished);
    }
    batch.flush(finished);
}

} // namespace wavetable

using namespace wavetable;

std::unique_ptr<Wavetable> Wavetable::render(const Inputs& in, Scratch& scratch, const Draft* draft)
{
    std::unique_ptr<Wavetable> table(new (std::nothrow) Wavetable);
    if (!table) return nullptr;
    table->inputs_ = in;
    if (draft && !(draft->inputs == in)) draft = nullptr;

    // Runs of repeated steps, planned in the first slot; the plans only name
    // the copy's slots, so the copy need not be filled yet.
    std::array<int, kPitchSteps> slot{}; // distinct step each pitch step reads
    std::array<bool, kPitchSteps> head{};
    int distinct = 0;
    for (int p = 0; p < kPitchSteps; ++p)
    {
        planStep(in, scratch, p, Scratch::kCompareSlot);
        if (p >= 2 && sameAsLast(scratch, Scratch::kCompareSlot))
        {
            slot[p] = slot[p - 1];
            continue;
        }
        keepAsLast(scratch, Scratch::kCompareSlot);
        head[p] = true;
        slot[p] = distinct++;
    }
    if (!table->storage_.allocate(static_cast<std::size_t>(distinct) * kStepFloats)) return nullptr;
    table->distinct_ = distinct;
    float* base = table->storage_.get();
    auto at = [base](int s) { return base + static_cast<std::size_t>(s) * kStepFloats; };
    for (int p = 0; p < kPitchSteps; ++p)
        table->steps_[p] = at(slot[p]);

    std::array<float, kPitchSteps> peak{};
    bool copied = false;
    Batch batch(scratch);
    auto finished = [&peak](int p, float stepPeak) { peak[p] = stepPeak; };
    for (int p = 0; p < kPitchSteps; ++p)
    {
        if (!head[p]) continue;
        if (draft && draft->done[static_cast<std::size_t>(p)])
        {
            std::memcpy(at(slot[p]), draft->step(p), sizeof(float) * kStepFloats);
            peak[p] = draft->peak[p];
            continue;
        }
        if (!copied)
        {
            copyPartials(in, scratch);
            copied = true;
        }
        batch.add(in, p, at(slot[p]), finished);
    }
    batch.flush(finished);

    // Step 0 normalised alone, steps 1..216 with one common gain, so that
    // the filtered steps keep their loudness relative to each other.
    const double gain0 = WaveBase_c::normalizeGain(peak[0]);
    if (gain0 != 0.0) scale(at(slot[0]), kStepFloats, static_cast<float>(gain0));
    float loudest = 0.0f;
    for (int p = 1; p < kPitchSteps; ++p)
        loudest = std::max(loudest, peak[p]);
    const double gain = WaveBase_c::normalizeGain(loudest);
    if (gain != 0.0)
        for (int p = 1; p < kPitchSteps; ++p)
            if (head[p]) scale(at(slot[p]), kStepFloats, static_cast<float>(gain));
    return table;
}

const Wavetable& Wavetable::silent()
{
    // Made once and kept for the process: wave objects point at it from
    // their first moment.
    static const Wavetable* const table = []
    {
        auto* t = new Wavetable;
        if (t->storage_.allocate(kStepFloats)) t->distinct_ = 1;
        t->steps_.fill(t->storage_.get());
        return t;
    }();
    return *table;
}

std::size_t Wavetable::bytesHeld() const
{
    return sizeof(*this) + storage_.bytes();
}
