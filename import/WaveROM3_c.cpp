/*
 * Keeps one block of computed waves for all instances and, in each instance, two tables of mixed
 * waves, one to read while the other is written. The first instance allocates the block and the
 * last one frees it. A new sample rate makes setSampleRate rebuild the block and then mix again.
 * published_ packs the table in use and the range into one word, so a reader gets a matching pair
 * without taking the lock. buildKeyTable has to run before the memory can become active.
 */
#include "import/WaveROM3_c.h"

#include "services/SafeDivide.h"
#include "core/Lock_c.h"
#include "shell/SharedLocks.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <numbers>

std::atomic<int> WaveROM3_c::sInstanceCount{0};
float* WaveROM3_c::sSharedWaves = nullptr;
// Rate of the last rebuild, shared like the block; 0 before the first, so that any positive rate
// triggers one.
float WaveROM3_c::sBuiltRate = 0.0f;

namespace
{
constexpr size_t kMixedFloats =
    static_cast<size_t>(WaveROM3_c::kZones) * WaveROM3_c::kSets * WaveROM3_c::kWaveSamples;

} // namespace

WaveROM3_c::WaveROM3_c()
{
    // Zeroed, so a table mixed from waves never computed is silence.
    mixed_[0] = std::make_unique<float[]>(kMixedFloats);
    mixed_[1] = std::make_unique<float[]>(kMixedFloats);
    // Counted only once nothing can fail any more, so a failed construction
    // leaves the count right.
    WaveTableGuard guard;
    // Zero pages from the system: a block never computed (the import model's)
    // costs no memory until something writes it.
    if (sInstanceCount.load() == 0 && !sSharedWaves)
    {
        sSharedWaves = static_cast<float*>(std::calloc(kSharedFloats, sizeof(float)));
        if (!sSharedWaves) throw std::bad_alloc();
    }
    sInstanceCount.fetch_add(1);
}

WaveROM3_c::~WaveROM3_c()
{
    WaveTableGuard guard;
    // fetch_sub returns the count before the decrement, so 1 means the last instance. Clearing the
    // rate makes the next block, which starts zeroed, get built again.
    if (sInstanceCount.fetch_sub(1) == 1)
    {
        std::free(sSharedWaves);
        sSharedWaves = nullptr;
        sBuiltRate = 0.0f;
    }
}

float WaveROM3_c::builtRate()
{
    WaveTableGuard guard;
    return sBuiltRate;
}

bool WaveROM3_c::hasSharedWaves()
{
    WaveTableGuard guard;
    return sSharedWaves != nullptr;
}

void WaveROM3_c::activate()
{
    // Until buildKeyTable has run, the key table has no pointers into the mixed tables, so the
    // memory stays inactive.
    active_ = keyTablesBuilt_;
}

void WaveROM3_c::setSampleRate(float rateHz)
{
    Part_c::setSampleRate(rateHz);
    {
        WaveTableGuard guard;
        // A rate that does not compare (NaN) rebuilds nothing; a lock that
        // could not be had leaves the block for a later call.
        if (guard.held() && (rateHz < sBuiltRate || rateHz > sBuiltRate))
        {
            rebuildWaves();
            sBuiltRate = rateHz;
        }
    }
    // Runs even when nothing was rebuilt: another instance may have built the block for this rate,
    // but this one still needs its own mix. The guard is already released here.
    for (int set = 0; set < kSets; ++set)
        onParamChanged(set, -1);
}

int WaveROM3_c::clampSet(int set)
{
    return std::clamp(set, 0, kSets - 1);
}

int WaveROM3_c::zoneOfKey(int key)
{
    return std::clamp((key - kLowestZoneKey) / kZoneStep, 0, kZones - 1);
}

double WaveROM3_c::keyFrequencyHz(int key)
{
    return kKeyZeroHz * std::pow(2.0, key / 12.0);
}

int WaveROM3_c::bandLimit(int zoneKey) const
{
    const float hz = static_cast<float>(keyFrequencyHz(zoneKey));
    // The cast rounds down, and addPartial admits only harmonics below the result, so higher keys
    // get fewer.
    return static_cast<int>(sampleRateHz_ / hz * kBandLimitShare);
}

void WaveROM3_c::buildKeyTable()
{
    for (int table = 0; table < 2; ++table)
        for (int set = 0; set < kSets; ++set)
        {
            const float* base = mixed_[table].get() + static_cast<size_t>(set) * kWaveSamples;
            int key = 0;
            // key runs on from zone to zone, so a key gets the first zone whose own key is not
            // below it, and with it a band limit that suits the key. Keys above the last zone's
            // key share that zone.
            for (int zone = 0; zone < kZones; ++zone)
                for (; key <= zoneKey(zone); ++key)
                    keyTable_[table][set][key] = base + static_cast<size_t>(zone) * kWaveSamples;
            for (; key < kKeys; ++key)
                keyTable_[table][set][key] = base + static_cast<size_t>(kZones - 1) * kWaveSamples;
        }
    keyTablesBuilt_ = true;
    active_ = true;
}

void WaveROM3_c::getWaveForKey(int, int, const float*&, float&) const {}

float* WaveROM3_c::sharedWave(int key, int wave) const
{
    if (!sSharedWaves) return nullptr;
    return sSharedWaves + static_cast<size_t>(zoneOfKey(key)) * kFloatsPerZone +
           static_cast<size_t>(std::clamp(wave, 0, kWaves - 1)) * kWaveSamples;
}

const float* WaveROM3_c::mixedWave(int set, int key) const
{
    const float* table = mixed_[published_.load(std::memory_order_acquire) & 1u].get();
    return table + static_cast<size_t>(zoneOfKey(key)) * kWaveSamples +
           static_cast<size_t>(clampSet(set)) * kWaveSamples;
}

float* WaveROM3_c::mixTarget(int set, int key)
{
    float* table = mixed_[(published_.load(std::memory_order_relaxed) & 1u) ^ 1u].get();
    return table + static_cast<size_t>(zoneOfKey(key)) * kWaveSamples +
           static_cast<size_t>(clampSet(set)) * kWaveSamples;
}

namespace
{
uint32_t packPublished(uint32_t table, int minimumRange)
{
    // Bit 0 is the table; the bits above hold the range plus 2, which is never negative. Table 1
    // with range -1 packs to 3.
    return table | (static_cast<uint32_t>(std::clamp(minimumRange, -2, 2) + 2) << 1);
}
} // namespace

void WaveROM3_c::publishMix(int minimumRange)
{
    const uint32_t next = (published_.load(std::memory_order_relaxed) & 1u) ^ 1u;
    // Release order makes the samples written through mixTarget visible to a reader whose acquire
    // load sees this word.
    published_.store(packPublished(next, minimumRange), std::memory_order_release);
}

void WaveROM3_c::publishRange(int minimumRange)
{
    const uint32_t current = published_.load(std::memory_order_relaxed) & 1u;
    published_.store(packPublished(current, minimumRange), std::memory_order_release);
}

int WaveROM3_c::publishedRange() const
{
    return static_cast<int>(published_.load(std::memory_order_acquire) >> 1) - 2;
}

const float* const* WaveROM3_c::publishedKeyTable(int set, int& minimumRange) const
{
    // One load on purpose: two could straddle a publish and join one mix's table with another's
    // range.
    const uint32_t word = published_.load(std::memory_order_acquire);
    minimumRange = static_cast<int>(word >> 1) - 2;
    return keyTable_[word & 1u][clampSet(set)];
}

void WaveROM3_c::buildPartialTables()
{
    freePartialTables();
    harmonics_ = std::make_unique<std::unique_ptr<float[]>[]>(kHarmonicTables);
    for (int i = 0; i < kHarmonicTables; ++i)
    {
        harmonics_[i] = newHarmonicTable();
        if (!harmonics_[i])
        {
            // None is computed then: rather than sum tables of stale memory,
            // drop them all, and the waves of this rebuild stay silent.
            freePartialTables();
            return;
        }
    }
    float* first = harmonics_[0].get();
    const double step = safeDivideDouble(2.0 * std::numbers::pi, kWaveSamples);
    for (int n = 0; n < kWaveSamples; ++n)
        first[n] = static_cast<float>(std::sin(n * step));
    first[kWaveSamples] = first[0];
    for (int h = 2; h <= kHarmonicTables; ++h)
    {
        // A raised-cosine roll-off: 1 at harmonic 1, about 1/2 at 128, near 0 at 255.
        const double c = std::cos((h - 1) * (std::numbers::pi / 2.0) / kHarmonicTables);
        const double weight = c * c;
        float* table = harmonics_[h - 1].get();
        // Harmonic h is the first table read in steps of h and wrapped, which saves a sine call
        // per sample.
        for (int n = 0; n < kWaveSamples; ++n)
            table[n] = static_cast<float>(first[(n * h) % kWaveSamples] * weight);
        table[kWaveSamples] = table[0];
    }
}

void WaveROM3_c::freePartialTables()
{
    harmonics_.reset();
}

std::unique_ptr<float[]> WaveROM3_c::newHarmonicTable()
{
    return std::unique_ptr<float[]>(new (std::nothrow) float[kHarmonicTableFloats]);
}

const float* WaveROM3_c::harmonicTable(int harmonic) const
{
    if (!harmonics_ || harmonic < 1 || harmonic > kHarmonicTables) return nullptr;
    return harmonics_[harmonic - 1].get();
}

void WaveROM3_c::addPartial(int wave, int harmonic, float level, bool reciprocal)
{
    if (!harmonics_ || harmonic < 1 || harmonic >= kHarmonicTables) return;
    const float* table = harmonics_[harmonic - 1].get();
    if (!table) return;
    wave = std::clamp(wave, 0, kWaves - 1);
    // The sign survives: a divisor of -9 becomes about -0.11, an inverted harmonic.
    if (reciprocal) level = safeDivide(1.0f, level);
    for (int zone = 0; zone < kZones; ++zone)
    {
        const int key = zoneKey(zone);
        if (harmonic >= bandLimit(key)) return; // and every higher zone
        float* target = sharedWave(key, wave);
        if (!target) return;
        // Steps of 8 need kWaveSamples to be a multiple of 8; otherwise the last pass would write
        // past the wave.
        for (int n = 0; n < kWaveSamples; n += 8)
            for (int j = 0; j < 8; ++j)
                target[n + j] += level * table[n + j];
    }
}

void WaveROM3_c::addPartialDb(int wave, int harmonic, float levelDb, bool reciprocal)
{
    // -6 dB gives a factor of about 0.5; with reciprocal set, +6 dB ends up there.
    addPartial(wave, harmonic, std::pow(10.0f, levelDb * 0.05f), reciprocal);
}

WaveROM3_c::WaveTableGuard::WaveTableGuard() : locked_(sWaveTableLock && sWaveTableLock->lock()) {}

WaveROM3_c::WaveTableGuard::~WaveTableGuard()
{
    if (locked_) sWaveTableLock->unlock();
}

bool WaveROM3_c::WaveTableGuard::held() const
{
    // True also when no lock object exists; false only when there is one and it could not be
    // taken.
    return locked_ || !sWaveTableLock;
}
