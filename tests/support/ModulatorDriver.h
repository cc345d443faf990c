// Test driver for the voice's modulators: binds envelopes, LFOs and a glide to
// its own output storage and advances them exactly as the voice's control
// loop does - whole ticks in runs as long as no modulator needs attention,
// envelopes then glide then LFOs (each list from the last to the first), a
// partial tick at the end of a block with its sub-tick debt. Every tick's
// output values are recorded, so tests measure the outputs, not the code.
#pragma once

#include "engine/EnvAHDSFR_c.h"
#include "engine/LFO5_c.h"
#include "engine/RampGlide_c.h"

#include <array>
#include <memory>
#include <vector>

class ModulatorDriver
{
public:
    static constexpr int kEnvelopes = 12;
    static constexpr int kLfos = 5;
    static constexpr int kSubBlock = 64;
    static constexpr int kRow = 0; // parameter row (instrument slot) of the notes

    explicit ModulatorDriver(float sampleRateHz = 44100.0f);

    // Created and bound on first use.
    EnvAHDSFR_c& envelope(int i);
    LFO5_c& lfo(int i);
    RampGlide_c& glide();

    // The note start of the voice: note-on to every module, then every
    // envelope's attack (unless legato), then the glide's start.
    void noteOn(int key, int velocity, bool reuse = false, bool legato = false);
    void noteOff();
    void allNotesOff();

    // Renders samples in the voice's sub-blocks of at most 64 samples.
    void render(int samples);
    // One render call of exactly n samples.
    void renderCall(int n);
    void renderTicks(int ticks) { render(ticks * 8); }

    // The speed destination of LFO i, passed to its setSpeed.
    void setLfoSpeed(int i, float x) { lfoSpeed_[i] = x; }
    void setRecording(bool on) { recording_ = on; }

    // Output values after each tick since the last clear (partial ticks too).
    const std::vector<float>& envelopeTrace(int i) const { return envTrace_[i]; }
    const std::vector<float>& lfoTrace(int i) const { return lfoTrace_[i]; }
    const std::vector<float>& glideTrace() const { return glideTrace_; }
    const std::vector<float>& fractionTrace() const { return fractionTrace_; }
    void clearTraces();

    float envelopeValue(int i) const { return envOut_[i].value; }
    float lfoValue(int i) const { return lfoOut_[i].value; }
    float glideValue() const { return glideOut_.value; }
    float fraction() const { return fraction_; }
    int envelopeCount(int i) const { return envOut_[i].count; }
    int lfoCount(int i) const { return lfoOut_[i].count; }
    int glideCount() const { return glideOut_.count; }
    int64_t ticksRendered() const { return ticks_; }

private:
    struct Outputs
    {
        float value = 0.0f;
        float increment = 0.0f;
        int count = 0;
    };

    void declare(Modulator_c& m);
    void advance(int ticks, float fraction);
    void record();

    float sampleRateHz_;
    std::array<std::unique_ptr<EnvAHDSFR_c>, kEnvelopes> env_;
    std::array<std::unique_ptr<LFO5_c>, kLfos> lfo_;
    std::unique_ptr<RampGlide_c> glide_;
    std::array<Outputs, kEnvelopes> envOut_;
    std::array<Outputs, kLfos> lfoOut_;
    Outputs glideOut_;
    float fraction_ = 0.0f;
    std::array<float, kLfos> lfoSpeed_{};
    int subTickDebt_ = 0;
    int64_t ticks_ = 0;
    bool recording_ = true;
    std::array<std::vector<float>, kEnvelopes> envTrace_;
    std::array<std::vector<float>, kLfos> lfoTrace_;
    std::vector<float> glideTrace_;
    std::vector<float> fractionTrace_;
};
