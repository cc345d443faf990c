// The master equaliser: a low cut of 1 to 8 first-order high-pass stages, two
// peaking bands and a high cut of 1 to 8 first-order low-pass stages, in that
// order, on each channel of a stereo pair with its own state. A stage whose
// setting makes it neutral is skipped and keeps its state until it runs
// again; with every stage neutral nothing is written at all. The cut
// corners are referred to 44.1 kHz and so follow the sample rate; the bands
// are designed at the real rate. Active only above 22000 Hz. EQ4R_c stores
// its output over the output bus; EQ4_c adds into it.
//
// Threads: a parameter change may arrive on any thread while the audio
// thread renders. The change designs the whole filter (stage switches,
// stage counts, both cut coefficients, both bands) into a free slot of a
// triple buffer and publishes it with one atomic exchange; the audio thread
// takes the newest design once per sub-block, so no sub-block mixes two
// designs and neither side ever waits.
#pragma once

#include "effects/PeakingBand.h"
#include "instrument/VariatorInst_c.h"

#include <atomic>

class Parameter_c;

class EQ4_c : public VariatorInst_c
{
public:
    enum Param
    {
        kVersion,
        kFreqLo,
        kStagesLo,
        kFreq1,
        kGain1,
        kQ1,
        kFreq2,
        kGain2,
        kQ2,
        kFreqHi,
        kStagesHi,
        kParamCount
    };
    // Bits of the design's mode: which stages run.
    static constexpr int kLowCutOn = 8;
    static constexpr int kBand1On = 4;
    static constexpr int kBand2On = 2;
    static constexpr int kHighCutOn = 1;
    static constexpr int kMaxStages = 8;
    static constexpr float kLowestActiveRateHz = 22000.0f;

    EQ4_c();
    ~EQ4_c() override;

    uint32_t getTypeId() const override { return makeTypeCode("VEQ4"); }
    // Declares the 11 parameters once, then activates and designs.
    void declareParameters(ParaSet_c*& holder, int setCount) override;
    void activate() override;
    // Every kind but the tempo change designs the filter anew from set 0.
    void notify(int kind, int set, int parameter) override;
    // Clears both channels' filter state at the start of the next pass.
    void onSuspend() override;
    void renderEffect(int n) override;
    float getTailSeconds() const override { return 0.01f; }

private:
    struct Design
    {
        int mode = 0;
        int stagesLo = 1;
        int stagesHi = 1;
        double lowCutCoeff = 0.0;
        double highCutCoeff = 0.0;
        PeakingBand band1;
        PeakingBand band2;
    };
    struct ChannelState
    {
        PeakingBandState band1;
        PeakingBandState band2;
        double lowCut[kMaxStages] = {};
        double highCut[kMaxStages] = {};
    };
    using Chain = void (*)(const Design&, ChannelState&, const float*, float*, int);
    template <int Mode, bool Store>
    static void runChain(const Design& d, ChannelState& s, const float* in, float* out, int n);
    static Chain chainFor(int mode, bool store);

    void design(Design& d) const;
    void publishDesign();

    static constexpr int kFresh = 4; // set in middle_ while its slot is unread
    static constexpr int kSlotMask = 3;

    const Parameter_c* row_ = nullptr; // set 0, read by the designing thread
    Design slots_[3];
    // shared: the slot handed from the designing side to the audio side
    std::atomic<int> middle_{1};
    std::atomic<bool> designPending_{false};
    std::atomic<bool> designing_{false}; // one thread designs at a time; others leave it pending
    std::atomic<bool> clearRequested_{false};
    // the designing thread only (under designing_)
    int writeSlot_ = 0;
    // audio thread only
    int readSlot_ = 2;
    ChannelState left_;
    ChannelState right_;
};
