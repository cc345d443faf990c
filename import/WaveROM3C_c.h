// The "Classic" wave set ("TM01") on the Brunholt wave memory: the recipes of
// its 101 named waves, a parameter set that picks two of them ("Wave 1",
// "Wave 2"), shifts each by whole octaves ("Range 1", "Range 2") and blends
// them ("Balance"), the mix of the two into the instance's table of one wave
// per zone, and the key lookup of the wave oscillator.
//
// A sound stores its wave choice as the name's text, so the 101 names and
// their older names (and the ranges' older organ footages) are what makes a
// stored block read back.
//
// The mix: the wave with the lower range is read as it is, the other one
// D octaves higher at 2^D times the speed from the zone D octaves up (where
// its band limit fits the faster reading); the lookup then moves every key by
// the lower range, with a pitch factor of 2^lower range.
#pragma once

#include "import/WaveROM3_c.h"
#include "core/CodedEnuData_c.h"

#include <cstdint>

class Parameter_c;

class WaveROM3C_c : public WaveROM3_c
{
public:
    enum Param
    {
        kVersion = 0,
        kWave1 = 1,
        kRange1 = 2,
        kWave2 = 3,
        kRange2 = 4,
        kBalance = 5,
        kParamCount = 6,
    };
    static constexpr int kNameWidth = 18;
    static constexpr int kListHarmonics = 32;
    static constexpr float kLowestBuildRateHz = 10000.0f; // no waves are computed at or below

    // A hand-made wave: levels of harmonics 1..32 in hundredths.
    struct PartialList
    {
        int wave;
        int16_t levels[kListHarmonics];
    };

    WaveROM3C_c();
    ~WaveROM3C_c() override;

    void declareParameters(ParaSet_c*& holder, int setCount) override;
    uint32_t getTypeId() const override { return makeTypeCode("TM01"); }
    // Any index (also -1): mixes the set again from its parameters.
    void onParamChanged(int set, int parameter) override;
    // Every voice reads the one set. Nothing while the memory is not ready.
    void getWaveForKey(int set, int key, const float*& wave, float& pitchFactor) const override;
    void rebuildWaves() override;

    // weight1: share of wave 1 (1 - "Balance" / 100).
    virtual void mixWaves(int set, int wave1, int range1, float weight1, int wave2, int range2);
    void addPartialList(const PartialList& list);

    // The hand-made list of a wave 30..100 (levels in hundredths).
    static PartialList handMadeList(int wave);
    // Current name cell of a wave (18 characters) and its older name.
    static const char* waveName(int wave);
    static const char* olderWaveName(int wave);

    int getMinimumRange() const { return publishedRange(); }
    float getPitchFactor() const;
    const Parameter_c* getMixedRow() const { return mixedRow_; }

private:
    void addRecipe(int wave);

    CodedEnuData_c waveNames_;
    const Parameter_c* mixedRow_ = nullptr; // the row of the set last mixed
};
