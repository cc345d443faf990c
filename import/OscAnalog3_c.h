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
    static constexpr int kVoices = 5;

    // Oversampled by two below 50000 Hz.
    void setSampleRate(float rateHz) override;
    // Every kind but 5 (a plain parameter change) takes the waveform, pulse
    // width and sub level from the row.
    void notify(int kind, int set, int parameter) override;
    // The base frequency of the note; restarts the five voices unless a
    // reused voice plays legato.
    void noteOn(int row, Note_c note, int reuse, int legato) override;
    // Active only with all three streams, a parameter set and a rate above 22000 Hz.
    void activate() override;
    void declareParameters(ParaSet_c*& holder, int setCount) override;
    uint32_t getTypeId() const override { return kTypeId; }
    // Voice 0 alone.
    bool renderGate(int frames) override;
    // The five voices, each detuned by the spread.
    bool renderAll(int frames, float spread) override;
    // One voice in the render variant of the input mode and the sync input.
    bool renderOscillator(int frames, int voice) override;
    bool renderMode0(int frames, int voice) override;

    // Resets on the sync bits of the voice's row (written by a sync source).
    void setSyncInput(bool on) { secondFlag_ = on; }
    int oversampling() const { return os_; }
    double baseFrequencyHz() const { return baseFrequencyHz_; }
    // Pitch factor of spread voice v at spread x.
    static double spreadFactor(int voice, float spread);

private:
    struct Voice
    {
        double phase = 1.000000001; // runs through 2 per cycle: segment A, then B
        double increment = 1e-9;    // of the running segment
        double modulatedIncrement = 1e-9;
        double rampOffset = 0.0; // -1 in segment A, 0 in B
        float slope = 0.0f;
        double step = -1.0; // positive in segment A
        uint8_t inB = 1;    // segment B running
        float sub = 0.0f;
        uint8_t subOn = 1;
        double incrementA = 1.0;
        double incrementB = 1.0;
        double pulseWidth = 1.0;
        double nominal = 1.0;
        double high = 0.0, band = 0.0, low = 0.0; // the fixed low-pass
        float dc = 0.0f;
    };
    enum class Variant
    {
        plain,
        frequency,
        amplitude,
        syncOnly
    };

    template <Variant variant, bool syncInput> bool render(int frames, int voice);
    void planSegments(Voice& v) const;
    void controlTick(Voice& v, float level, float pitch, float width) const;
    void resetVoice(Voice& v) const;

    const float* levelStream_ = nullptr;
    const float* pitchStream_ = nullptr;
    const float* pulseWidthStream_ = nullptr;

    double baseFrequencyHz_ = 440.0;
    double pulseWidthBase_ = 1.0;
    double morph_ = 0.5; // 0 ramp .. 1 pulse
    double oneMinusMorph_ = 0.5;
    double subLevel_ = 0.0;

    int os_ = 2;
    int osMask_ = 1;         // os - 1
    int tickMask_ = 15;      // 8 os - 1
    int syncWordMask_ = 63;  // 32 os - 1
    int syncWordSteps_ = 64; // 32 os
    double osReciprocal_ = 0.5;

    Voice work_;
    Voice voices_[kVoices];
};

// A slow random drift for analog-style pitch wander: straight segments
// towards random targets within +-depth. Its user adds the increment once
// per control tick, counts the ticks down and asks for a new target.
class AnaDrift_c
{
public:
    AnaDrift_c();
    virtual ~AnaDrift_c() = default;

    virtual void setSampleRate(double rateHz);
    // 0..0.1; the running drift is rescaled to the new depth.
    virtual void setDepth(double depth);
    // 1e-7..10 Hz: one segment lasts 1 / rate seconds.
    virtual void setRate(double rateHz);
    virtual void newTarget();

    double value = 0.0;
    double increment = 0.0; // per control tick
    int32_t ticksLeft = 0;

    double depth() const { return depth_; }
    double rate() const { return rate_; }

private:
    double draw() const;

    double depth_ = 0.002;
    double scale_ = 1.0; // 0.9 .. 1.0, fixed per instance
    double rate_ = 0.2;
    double segmentSeconds_ = 5.0;
    double controlRate_ = 5512.5;
    double controlRateReciprocal_ = 1.0 / 5512.5;
};
