// The Brunholt per-voice state-variable filter ("VFS0"), kept as a parameter
// model for the legacy import and as a whole module. Nine types: 12 and
// 24 dB lowpass, highpass, bandpass and band-reject, and "LP2+", a
// three-times oversampled two-stage lowpass. Each stage is a Chamberlin
// state-variable section (high = in - low - damping x band; band += F high;
// low += F band) in double precision; with F = (2 - e) e and e about
// 2^(10c - 10) the cutoff sits near rate / pi x asin(F / 2), and the damping
// (1 - 0.9 r)^2 runs from 1 (no resonance) to 0.01.
//
// Paths: mono (a mono main input), stereo (a stereo main input: the same
// equations on both channels, panned by the pan state) and modulated (the
// mode word set: a second input bus moves the cutoff at audio rate, two
// sub-steps per sample, three for "LP2+"). Cutoff, resonance, level and pan
// arrive as control-rate streams (one value per 8 samples).
#pragma once

#include "import/BrunholtVoiceFilter_c.h"

#include <cstdint>

class FilterSV3_c : public BrunholtVoiceFilter_c
{
public:
    enum Param
    {
        kVersion = 0,
        kOnOff = 1,
        kType = 2,
        kCutoff = 3,
        kResonance = 4,
        kRoutBal = 5,
        kCutKeyF = 6,
        kParamCount = 7,
    };
    enum Type
    {
        kLp12 = 1,
        kLp24 = 2,
        kHp12 = 3,
        kHp24 = 4,
        kBp12 = 5,
        kBp24 = 6,
        kBr12 = 7,
        kBr24 = 8,
        kLp2Plus = 9,
    };

    // One state-variable section.
    struct Stage
    {
        double low = 0.0;
        double high = 0.0;
        double band = 0.0;
    };
    struct Channel
    {
        Stage first;
        Stage second;
    };

    FilterSV3_c();
    ~FilterSV3_c() override = default;

    // Binds the control-rate streams (the pan stream may be null) and
    // activates when the rate allows.
    virtual void attach(Synth* synth, const float* cutoff, const float* resonance,
                        const float* level, const float* pan);
    void notify(int kind, int set, int parameter) override;
    void activate() override;
    void declareParameters(ParaSet_c*& holder, int setCount) override;
    uint32_t getTypeId() const override;
    // getModBase 0: 1 + log2(cutoff fraction of 20000 Hz) / 8; 1: resonance / 100.
    void startNote(int row, Note_c note, int legato) override;
    void renderEffect(int n) override;
    // Non-zero: the second input bus modulates the cutoff.
    virtual void setModInputMode(int mode) { modeWord_ = mode; }

    int type() const { return type_; }
    float cutoffFraction() const { return cutoffFraction_; }
    float cutoffSmoothed() const { return e_; }
    float damping() const { return damping_; }
    float modulation() const { return m_; }
    bool restartPending() const { return isInitialised(); }

    using BrunholtVoiceFilter_c::cutoffCurve;
    // 0.964693 t - 0.133 t^3 folded over 0..2 pi.
    static double fastSine(double t);

private:
    struct Tick;
    Tick controlTick(int tick);
    template <class PerTick, class PerSample>
    void runTicks(int n, PerTick&& perTick, PerSample&& perSample);
    template <int kType> void renderMono(int n, const float* x, float* y);
    template <int kType>
    void renderStereo(int n, const float* xl, const float* xr, float* yl, float* yr);
    template <int kType> void renderModulated(int n, const float* x, const float* v, float* y);
    void renderLp2PlusMono(int n, const float* x, float* y);
    void renderLp2PlusModulated(int n, const float* x, const float* v, float* y);
    bool renderMonoPath(int n);
    bool renderStereoPath(int n);
    bool renderModulatedPath(int n);

    float cutoffFraction_ = 0.0f;            // "Cutoff" / 20000 x key follow
    float m_ = 1.0f;                         // smoothed second input
    double previousB1_ = 0.7071067811865476; // last LP2+ coefficients
    double previousB2_ = 0.25881904510252074;
    float e_ = 0.5f;       // smoothed cutoff curve value
    float damping_ = 0.5f; // q: (1 - 0.9 r)^2, 0.01..1
    Channel left_;         // the mono paths use this one alone
    Channel right_;
    int type_ = 0; // "Type " as of the last notification, 1..9
    int modeWord_ = 0;
};
