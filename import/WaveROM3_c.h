// The wave memory of the Brunholt module model: 101 single-cycle waves of
// 1024 samples, each held once per key zone (25 zones, zone keys 41, 44, ...,
// 113), so a wave played high carries only the partials below the band limit
// there. The waves are sums of harmonic sine tables; the derived wave set
// says which harmonics at which levels (rebuildWaves).
//
// The computed block (about 10 MB) is one per process: the first instance
// allocates it, the last releases it, and a new sample rate recomputes it for
// everybody under sWaveTableLock. Each instance mixes two of the stored waves
// into its own table of one wave per zone and gives, per MIDI key, the mixed
// wave of the nearest zone at or above the key.
//
// Threads: construction, rate changes, the rebuild and the mix run on the
// user-interface side; the mix also holds sWaveTableLock while it reads the
// shared block, so it never sees a rebuild that another instance runs. The
// player's wave lookup takes no lock: the mix fills the table the player
// has not been given since the mix before, and publishes it with its octave
// offset in one atomic store. A player holds a wave for one control tick (8
// samples), so only two mixes within one tick could meet it; its samples are
// then read and written as relaxed atomics, and it hears a blend of the two.
#pragma once

#include "instrument/WaveBase_c.h"

#include <atomic>
#include <cstdint>
#include <memory>

class WaveROM3_c : public WaveBase_c
{
public:
    static constexpr int kLowestZoneKey = 41;
    static constexpr int kHighestZoneKey = 113;
    static constexpr int kZoneStep = 3; // semitones between zone keys
    static constexpr int kZones = 25;
    static constexpr int kWaveSamples = 1024;
    static constexpr int kWaves = 101;
    static constexpr int kFloatsPerZone = kWaves * kWaveSamples;
    static constexpr int kSets = 1;
    static constexpr int kKeys = 128;
    static constexpr int kHarmonicTables = 256; // harmonics 1..256
    static constexpr int kHarmonicTableFloats = kWaveSamples + 1;
    static constexpr double kKeyZeroHz = 8.175798915643707;
    static constexpr float kBandLimitShare = 0.475f; // of the sample rate per cycle of a zone key

    WaveROM3_c();
    ~WaveROM3_c() override;

    // Computes the shared block when the rate differs from the one it was
    // built for, then mixes every set again.
    void setSampleRate(float rateHz) override;
    // Ready (active) only once the key tables exist.
    void activate() override;

    // Points every key at the mixed wave of the nearest zone at or above it;
    // marks the memory ready.
    virtual void buildKeyTable();
    // The mixed wave and the pitch factor for a key; nothing in the base.
    virtual void getWaveForKey(int set, int key, const float*& wave, float& pitchFactor) const;
    virtual void buildPartialTables();
    virtual void freePartialTables();
    // Start of a wave in the zone of a key; null without the shared block.
    virtual float* sharedWave(int key, int wave) const;
    // Start of a key's zone in the mixed table the player reads.
    virtual const float* mixedWave(int set, int key) const;
    virtual void rebuildWaves() {}

    // Adds harmonic h (1..255) at a level (or 1 / level) to a wave in every
    // zone where it stays below the band limit.
    void addPartial(int wave, int harmonic, float level, bool reciprocal);
    void addPartialDb(int wave, int harmonic, float levelDb, bool reciprocal);

    // Zone 0..24 of a key: (key - 41) / 3 truncated, clamped.
    static int zoneOfKey(int key);
    static int zoneKey(int zone) { return kLowestZoneKey + kZoneStep * zone; }
    static double keyFrequencyHz(int key);
    // The lowest harmonic refused in a zone key's zone at the part's rate.
    int bandLimit(int zoneKey) const;

    // Sample i of a mixed wave, read as a relaxed atomic: a mix may write a
    // table while a player that took it a tick ago still reads it.
    static float mixedSample(const float* wave, int i)
    {
        return std::atomic_ref<float>(const_cast<float&>(wave[i])).load(std::memory_order_relaxed);
    }

    // Process-wide state, for inspection.
    static int instanceCount() { return sInstanceCount.load(); }
    static float builtRate();
    static bool hasSharedWaves();
    // Harmonic table h (1..256) during a rebuild; null otherwise.
    const float* harmonicTable(int harmonic) const;

protected:
    // Holds sWaveTableLock for a scope. Without the lock (its creation
    // failed) the holder goes on unguarded; a wait that times out holds
    // nothing.
    class WaveTableGuard
    {
    public:
        WaveTableGuard();
        ~WaveTableGuard();
        WaveTableGuard(const WaveTableGuard&) = delete;
        WaveTableGuard& operator=(const WaveTableGuard&) = delete;
        bool held() const;

    private:
        bool locked_;
    };

    // The mixed table a mix writes (the one the player does not read).
    float* mixTarget(int set, int key);
    // One harmonic table of kHarmonicTableFloats, null when memory is short.
    virtual std::unique_ptr<float[]> newHarmonicTable();

    // Copies one mixed wave into a table a player may still read.
    static void storeMixedWave(float* to, const float* from)
    {
        for (int n = 0; n < kWaveSamples; ++n)
            std::atomic_ref<float>(to[n]).store(from[n], std::memory_order_relaxed);
    }
    // Makes the freshly mixed table the player's, with its octave offset.
    void publishMix(int minimumRange);
    // Keeps the published table and changes only its octave offset.
    void publishRange(int minimumRange);
    int publishedRange() const;
    const float* const* publishedKeyTable(int set, int& minimumRange) const;

    static constexpr size_t kSharedFloats = static_cast<size_t>(kZones) * kFloatsPerZone;
    // The whole shared block (kSharedFloats), null while no instance exists.
    static float* sharedBlock() { return sSharedWaves; }

    // Per set, the work buffer of the mix (the derived set allocates it).
    std::unique_ptr<float[]> workBuffer_[kSets];

private:
    static int clampSet(int set);

    // Process-wide.
    static std::atomic<int> sInstanceCount;
    static float* sSharedWaves; // kZones x kFloatsPerZone, under sWaveTableLock
    static float sBuiltRate;    // Hz the block was computed at, 0 when none

    // Two mixed tables of kZones waves each; the player reads the published
    // one. Key tables per table and set point into them.
    std::unique_ptr<float[]> mixed_[2];
    const float* keyTable_[2][kSets][kKeys] = {};
    bool keyTablesBuilt_ = false;
    // Bit 0: published table; bits 1..: minimum range + 2.
    std::atomic<uint32_t> published_{2u << 1};
    // Harmonic h at index h - 1; only during a rebuild.
    std::unique_ptr<std::unique_ptr<float[]>[]> harmonics_;
};
