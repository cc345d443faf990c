// Base of the Brunholt per-voice filters: the control-rate streams they read
// (cutoff, resonance, level and pan, one value per 8 samples), the output
// level ramped per sample and the pan state of the panned output, the cutoff
// and resonance bases the modulation sources start from, and the cutoff
// smoothing that follows the rate.
#pragma once

#include "instrument/VariatorTone_c.h"

#include <type_traits>

class Parameter_c;

class BrunholtVoiceFilter_c : public VariatorTone_c
{
public:
    // Sets the smoothing for the rate; other rates than positive ones are ignored.
    void setSampleRate(float rateHz) override;
    // 0: the cutoff base; 1: the resonance base; 0 otherwise.
    virtual float getModBase(int index) const;
    // The mono output at the level stream, panned by the pan stream.
    virtual void renderPanned(int n);

    float smoothing() const { return smoothing_; }
    float level() const { return level_; }

protected:
    // The filters run only above this rate.
    static constexpr float kActiveAboveHz = 22000.0f;

    BrunholtVoiceFilter_c() = default;

    // Binds the streams (the pan stream may be null), then activates and
    // notifies.
    void bindStreams(const float* cutoff, const float* resonance, const float* level,
                     const float* pan);
    bool streamsBound() const { return cutoff_ && resonance_ && levelIn_; }
    // "Cutoff" x perUnit, moved by the key follow of "Cut KeyF".
    float trackedCutoff(const Parameter_c* row, int cutoffIndex, int keyFollowIndex,
                        float perUnit) const;
    // Opens the mono input and output buses; ends the block when one cannot be opened.
    bool openMonoBuses(float*& x, float*& y);
    // k: 0.2 x 44100 / rate, 0.02..0.2.
    static float smoothingAt(float rateHz);
    // Z(c): about 2^(10c - 10) for c clamped to 0..1.
    static float cutoffCurve(float c);
    // Calls f(std::integral_constant<int, T>()) for the T in kFirst..kLast
    // that equals type; nothing for another type.
    template <int kFirst, int kLast, class F> static void forType(int type, F&& f)
    {
        if constexpr (kFirst <= kLast)
        {
            if (type == kFirst)
                f(std::integral_constant<int, kFirst>());
            else
                forType<kFirst + 1, kLast>(type, f);
        }
    }

    const float* cutoff_ = nullptr; // control-rate streams, one value per 8 samples
    const float* resonance_ = nullptr;
    const float* levelIn_ = nullptr;
    const float* pan_ = nullptr;
    float cutoffBase_ = 1.0f;     // 1 + log2(cutoff fraction) / octaves
    float resonanceBase_ = 0.0f;  // "Resonance" / 100
    float smoothing_ = 0.2f;      // k, see smoothingAt
    float level_ = 0.0f;          // output gain, ramped per sample
    float levelIncrement_ = 0.0f; // per sample within a tick
    float panState_ = 1.0f;       // 0..2, 1 the centre
};
