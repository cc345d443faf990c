// The noise generator of the Brunholt module model ("GCN1"): white, pink or
// brown noise read from a table of 256 random values that every instance
// shares, at a level taken from a control-rate stream (one value per 8
// samples), mixed into the generator's output bus.
//
// In this plug-in the import model holds one as a parameter model; its sample
// rate is never set, so it stays inactive and never renders there.
#pragma once

#include "shell/Generator_c.h"

#include <cstdint>

class OscNoiseWPB_c : public Generator_c
{
public:
    enum Param
    {
        kVersion,
        kOnOff,
        kMode,
        kParamCount
    };
    enum Mode
    {
        kWhite,
        kPink,
        kBrown
    };
    static constexpr int kTableSize = 256;
    static constexpr uint32_t kTypeId = makeTypeCode("GCN1");

    // Refills the shared noise table.
    OscNoiseWPB_c();
    ~OscNoiseWPB_c() override;

    using Generator_c::attach;
    // Attaches to the plug-in object without sync rows and binds the level stream.
    virtual void attach(Synth* synth, const float* levelStream);
    // Active only with a level stream, a parameter set and a rate above 22000 Hz.
    void activate() override;
    void declareParameters(ParaSet_c*& holder, int setCount) override;
    uint32_t getTypeId() const override { return kTypeId; }

    // Clears the colour filter of a note that has a parameter row (only while active).
    void startNote(int row, Note_c note, int flag) override;
    // Plain, frequency-modulated (the same: noise has no pitch) and
    // amplitude-modulated render of n samples in the colour of "Mode".
    bool renderMode0(int frames, int copy) override;
    bool renderMode1(int frames, int copy) override;
    bool renderMode2(int frames, int copy) override;

    // The table every instance reads, uniform in -1..1.
    static const float* noiseTable();

protected:
    float filter_ = 0.0f; // the pink and brown filters' running value

private:
    template <bool amplitudeInput> bool render(int frames);

    const float* levelStream_ = nullptr;
    int readIndex_ = 0;
};
