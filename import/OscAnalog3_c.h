// The virtual-analog oscillator of the Brunholt module model ("GO02"). One
// cycle is two straight segments whose lengths follow a pulse width; a morph
// blends the sawtooth ramp with the pulse step, a square sub-oscillator one
// octave down can be added, and up to five detuned copies can run. Below
// 50000 Hz it runs oversampled by two; discontinuities get a one-sample
// linear step correction, then a fixed two-pole low-pass, decimation and DC
// removal. It writes its cycle starts as sync bits, resets on sync bits and
// takes a frequency or amplitude modulation input.
//
// In this plug-in the import model holds one as a parameter model; its sample
// rate is never set, so it stays inactive and never renders there.
#pragma once

#include "shell/Generator_c.h"

#include <cstdint>

class OscAnalog3_c : public Generator_c
{
public:
    enum Param
    {
        kVersion,
        kOnOff,
        kWaveform,
        kPulseWidth,
        kUnusedMode,
        kOctave,
        kSemitone,
        kTrack,
        kCent,
        kUndeclared9,
        kUnused10,
        kUnused11,
        kSpread,
        kFreeRun,
        kSubOscVolume,
        kParamCount
    };
    static constexpr uint32_t kTypeId = makeTypeCode("GO02");

    OscAnalog3_c();
    ~OscAnalog3_c() override;

    using Generator_c::attach;
    // Attaches to the plug-in object without sync rows and binds the level,
    // pitch and pulse-width streams (one value per 8 output samples each).
    virtual void attach(Synth* synth, const float* levelStream, const float* pitchStream,
                        const float* pulseWidthStream);
    // Active only with all three streams, a parameter set and a rate above 22000 Hz.
    void activate() override;
    void declareParameters(ParaSet_c*& holder, int setCount) override;
    uint32_t getTypeId() const override { return kTypeId; }

private:
    const float* levelStream_ = nullptr;
    const float* pitchStream_ = nullptr;
    const float* pulseWidthStream_ = nullptr;
};
