// Crush6_c: parameters and their upgrade, and the stage loops. The work
// arrays hold one pass of at most 64 samples; a longer call runs as several
// passes. Float-to-integer conversions saturate, so extreme levels and
// resolutions stay defined.
#include "core/ConstantBlocks.h"
#include "effects/Crush6_c.h"

#include "services/SafeDivide.h"
#include "core/ParaDecl.h"
#include "core/ParaSet_c.h"
#include "core/Parameter_c.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <math.h>

namespace
{
// Relaxed order makes each load and store whole but sets no order between different values, so the
// audio side may see a new divider beside an old resolution for one call.
constexpr auto kRelaxed = std::memory_order_relaxed;
// None of the values worked out in notify depends on the tempo, so this kind of notification is
// turned away there.
constexpr int kTempoChange = PartGroup_c::kNotifyChange;

// Truncation towards zero, saturated to the int range (not a number gives 0).
inline int saturatingInt(float x)
{
    // The negated test catches both values at or below -2^31 and not-a-number, for which every
    // comparison is false; x != x then tells the two apart.
    if (!(x > -2147483648.0f)) return x != x ? 0 : INT_MIN;
    // INT_MAX has no exact float, so the limit is 2^31 itself, the first value whose cast would be
    // undefined.
    if (x >= 2147483648.0f) return INT_MAX;
    return static_cast<int>(x);
}

// One quantiser step: the level index of e on 2q + 1 levels, back to -1..1.
inline float quantiseSample(float e, float q, float qi)
{
    // Adding 0.5 makes the truncation round to the nearest index. With q = 1, an e of 0 gives
    // 1.5001, index 1 and a result of 0.002; an e of 1 gives index 2 and 1.002. That offset of
    // 0.002 is what the DC blocker takes out later. Nothing clips e, so 2 comes back as 2.002.
    const int k = saturatingInt((e + 1.0001f) * q + 0.5f);
    return static_cast<float>(k) * qi - 0.998f;
}
} // namespace

Crush6_c::Crush6_c()
{
    inputCount_ = kInputs;
    resetInputs();
}

Crush6_c::~Crush6_c() = default;

void Crush6_c::declareParameters(ParaSet_c*& holder, int setCount)
{
    // New sets start with the indicator at 2, so the conversion in onParamChanged passes them by.
    // "Divider" counts tenths of a sample, 10 to 320 for 1.0 to 32.0, while "Unused" keeps the
    // whole samples of older blocks and must stay in its column for that conversion.
    static constexpr ParaDecl kColumns[] = {
        pd::numeric(kVersion, "Version", "", 0.0f, 200, 9900, 2, 200),
        pd::numeric(kIndicator, "Verson 6 indicator", "", 0.0f, 0, 2, 0, 2),
        pd::numeric(kResolution, "Resolution", "bit", 2.0f, 100, 1601, 2, 400).maxIsInfinite(),
        pd::onOff(kDither, "Dither On/Off", 0),
        pd::numeric(kUnused, "Unused", "", 2.0f, 1, 32, 0, 1),
        pd::enumeration(kDividerMode, "Divider Mode", nullptr, 1, 3, 3, 3, "AVGSTPSLD"),
        pd::enumeration(kFilterType, "Filter Type ", nullptr, 1, 4, 4, 1, "LP12HP12BP12BR12"),
        pd::numeric(kCutoff, "Cutoff", "Hz", 4.0f, 20, 20480, 0, 20480),
        pd::numeric(kResonance, "Resonance", "%", 0.0f, 0, 100, 0, 0),
        pd::onOff(kPostFilter, "FilterPostDiv On/Off", 0),
        pd::onOff(kAutoVolume, "Auto Volume compensation", 1),
        pd::numeric(kUnusedWet, "Unused Wet", "%", 0.0f, 0, 200, 0, 100),
        pd::numeric(kDivider, "Divider", "Samples", 2.0f, 10, 320, 1, 10),
        pd::numeric(kWet, "Wet", "%", 0.0f, 0, 100, 0, 100),
    };
    static_assert(pd::fitsColumns(kColumns, kParamCount));
    declareOneRow(holder, setCount, kParamCount, kColumns);
}

void Crush6_c::setSampleRate(float rateHz)
{
    // Written as a negation so that not-a-number is refused as well as zero and negative rates.
    if (!(rateHz > 0.0f)) return;
    dcCoef_.store(safeDivide(5.0f, rateHz), kRelaxed);
    // The per-sample factor whose product over 25 ms is one half: at 48000 Hz that is 1200
    // samples, so 0.5^(1/1200).
    envelopeDecay_.store(powf(0.5f, safeDivide(1.0f, rateHz * 0.025f)), kRelaxed);
    VariatorInst_c::setSampleRate(rateHz);
    // The factor comes from the base class, so it is fetched after the call that hands the new
    // rate on.
    rateCompensation_.store(getSmoothingFactor(), kRelaxed);
}

void Crush6_c::notify(int kind, int, int parameter)
{
    if (kind == kTempoChange || !row_) return;
    const Parameter_c* r = row_;
    const float bits = r[kResolution].getScaled();
    // The power is worked out again just for a change of the resolution or for -1, which stands
    // for the whole row; the cheaper values below are refreshed on any parameter.
    if (parameter == -1 || parameter == kResolution)
    {
        // The 0.25 keeps a power that lands just under a whole number from losing a level: 4 bits
        // give 16.25 and n = 16, hence 7.5 in levels_. The lower bound of 2 keeps levels_ at 0.5
        // or more, so its reciprocal stays finite.
        const int n = std::max(saturatingInt(powf(2.0f, bits) + 0.25f), 2);
        levels_.store(static_cast<float>(n - 1) * 0.5f, kRelaxed);
    }
    dither_.store(r[kDither].isOn(), kRelaxed);
    dividerMode_.store(r[kDividerMode].getValue(), kRelaxed);
    filterType_.store(r[kFilterType].getValue(), kRelaxed);
    postFilter_.store(r[kPostFilter].isOn(), kRelaxed);
    autoVolume_.store(r[kAutoVolume].isOn(), kRelaxed);
    wet_.setTarget(r[kWet].getScaled() * 0.01f);
    bits_.store(bits, kRelaxed);
    // 1.442695 is 1 / ln 2, which turns the natural logarithm into octaves: a divider of 32 gives
    // 5, a divider of 1 gives 0.
    dividerLog_.store(std::log(r[kDivider].getScaled()) * 1.442695f, kRelaxed);
    cutoffTarget_.store(frequencyToPosition(r[kCutoff].getScaled()), kRelaxed);
    // The factor just under 0.01 leaves 0.0001 under the root at 100 %, so the root ends at 0.01
    // and the shape at about 1.0999; at 0 % the root is 1 and the shape 0.
    const float root = std::sqrt(1.0f - r[kResonance].getScaled() * 0.009999f);
    resonanceShape_.store(static_cast<float>(1.111 - static_cast<double>(root) * 1.111), kRelaxed);
}

void Crush6_c::onParamChanged(int set, int parameter)
{
    // Blocks saved before the indicator held 2 kept the cutoff on a doubled
    // scale and the divider in whole samples under "Unused".
    if (Parameter_c* r = getParamRow(std::max(set, 0)); r && r[kIndicator].getValue() != 2)
    {
        // Setting the indicator makes the test above fail from now on; a second run would halve
        // the cutoff again.
        r[kIndicator].setValue(2);
        const int cutoff = r[kCutoff].getValue();
        // An old 8000 becomes 4000, while the old fully open 20000 goes straight to the new top of
        // 20480.
        r[kCutoff].setValue(cutoff == 20000 ? 20480 : cutoff / 2);
        // 4 whole samples become 40, read as 4.0.
        r[kDivider].setValue(10 * r[kUnused].getValue());
    }
    // Comes after the conversion, so the base class finds the row already in current units.
    VariatorInst_c::onParamChanged(set, parameter);
}

// One copy serves all passes and stages of a render call, so a parameter change cannot alter a
// stage halfway through. The cutoff target is left out because cutoffBase_ glides to it pass by
// pass.
Crush6_c::Settings Crush6_c::loadSettings() const
{
    Settings s{};
    s.levels = levels_.load(kRelaxed);
    s.bits = bits_.load(kRelaxed);
    s.dither = dither_.load(kRelaxed);
    s.autoVolume = autoVolume_.load(kRelaxed);
    s.postFilter = postFilter_.load(kRelaxed);
    s.dividerMode = dividerMode_.load(kRelaxed);
    s.filterType = filterType_.load(kRelaxed);
    s.dividerLog = dividerLog_.load(kRelaxed);
    s.resonanceShape = resonanceShape_.load(kRelaxed);
    s.dcCoef = dcCoef_.load(kRelaxed);
    s.envelopeDecay = envelopeDecay_.load(kRelaxed);
    s.rateCompensation = rateCompensation_.load(kRelaxed);
    return s;
}

void Crush6_c::restartIfPending()
{
    // The exchange takes the request exactly once. It happens on the audio side because the state
    // cleared below is used there without locks.
    if (!restartPending_.exchange(false)) return;
    envelope_ = 0.01f;
    left_ = right_ = Channel{};
    // A count of 0 makes the first sample after a restart fall due at once in the step and slide
    // modes.
    dividerCount_ = 0.0f;
    avgRest_ = 0.0f;
    damping_ = 0.0f;
    avgCoef_ = 1.0f;
    divider_ = 1.0f;
    // The cutoff starts on its target, so a restart is not heard as a filter sweep.
    cutoffBase_ = cutoffTarget_.load(kRelaxed);
}

// Keeps the wet mix and the cutoff moving while no audio is produced, so that rendering resumes
// near the current settings. Filter, quantiser and divider states stand still.
void Crush6_c::idle(int n)
{
    if (n <= 0) return;
    EffectBlock block(*this);
    if (!block) return;
    restartIfPending();
    wet_.pass();
    smoothTowards(cutoffBase_, cutoffTarget_.load(kRelaxed));
}

void Crush6_c::renderEffect(int n)
{
    if (n <= 0) return;
    EffectBlock block(*this);
    if (!block) return;
    restartIfPending();
    const Settings s = loadSettings();
    InBuffer2_c* out = outputBus();
    InBuffer2_c* in = inputBus();
    // The space left in a bus is counted from its write offset, not from its start.
    auto fits = [n](const InBuffer2_c* bus)
    { return n <= bus->getCapacity() - bus->getWriteOffset(); };
    float *outL = nullptr, *outR = nullptr, *inL = nullptr, *inR = nullptr;
    // The write access is asked for last, so the early return is taken before any successful
    // getStereoWrite and needs no endStereoWrite. The smoothers still take their step, as in idle.
    if (!out || !in || !fits(out) || !fits(in) || !out->getStereoWrite(&outL, &outR))
    {
        wet_.pass();
        smoothTowards(cutoffBase_, cutoffTarget_.load(kRelaxed));
        return;
    }
    // Without a readable input nothing is written, but the write access opened above is still
    // closed below.
    if (in->getStereoRead(&inL, &inR) && inL && inR && outL && outR)
        for (int done = 0; done < n; done += kMaxPass)
            pass(s, inL + done, inR + done, outL + done, outR + done, std::min(kMaxPass, n - done));
    out->endStereoWrite();
}

void Crush6_c::pass(const Settings& s, const float* inL, const float* inR, float* outL, float* outR,
                    int n)
{
    wet_.pass();
    smoothTowards(cutoffBase_, cutoffTarget_.load(kRelaxed));
    // Must come before the stages, which read their control inputs through getSavedInput.
    snapshotInputs();
    if (s.autoVolume)
        quantiseAutoVolume(s, inL, inR, n);
    else
        quantise(s, inL, inR, n);
    // The quantiser has filled the work arrays and the later stages change them in place. The
    // filter runs once, on one side of the divider: before it, the steps of the divider stay
    // sharp; after it, they are filtered too.
    if (!s.postFilter) filter(s, n);
    divide(s, n);
    if (s.postFilter) filter(s, n);
    const float* wetInput = getSavedInput(0);
    // Decides between replacing what the output bus holds and adding to it.
    const bool store = storesSamples();
    for (int i = 0; i < n; ++i)
    {
        if ((i & 7) == 0) wet_.tick(wetInput[i >> 3]);
        wet_.sample();
        const float l = wet_.dry() * inL[i] + wet_.wet() * workL_[i];
        const float r = wet_.dry() * inR[i] + wet_.wet() * workR_[i];
        if (store)
        {
            outL[i] = l;
            outR[i] = r;
        }
        else
        {
            outL[i] += l;
            outR[i] += r;
        }
    }
}

void Crush6_c::quantise(const Settings& s, const float* inL, const float* inR, int n)
{
    const float d = s.dither ? 0.5f : 0.0f;
    const float* bitInput = getSavedInput(1);
    // An unconnected input points at the shared silence block; comparing addresses spares the
    // power on every tick.
    const bool bitBound = bitInput != silenceBlock();
    float q = s.levels;
    float qi = 1.0f / q;
    Channel& l = left_;
    Channel& r = right_;
    for (int i = 0; i < n; ++i)
    {
        if (bitBound && (i & 7) == 0)
        {
            // The final | 1 makes the level count odd and q a whole number, so one index lies at
            // the middle of the range. 4 bits with an input of 0 give 16, then 17 levels and q =
            // 8; the smallest count is 3, with q = 1.
            const int m =
                std::max(saturatingInt(powf(2.0f, s.bits + 7.5f * bitInput[i >> 3]) + 0.25f), 2) |
                1;
            q = static_cast<float>(m - 1) * 0.5f;
            qi = 1.0f / q;
        }
        const float eL = inL[i] + d * l.error;
        const float yL = quantiseSample(eL, q, qi);
        // The error includes the part fed back before, so it builds up until a level flips. With q
        // = 1, dither on and a steady 0.3, the outputs are 0.002, 0.002 and then 1.002, as e
        // climbs from 0.3 over 0.449 to 0.5235.
        l.error = eL - yL;
        // The average from before this sample is subtracted, then moved by a small share of the
        // rest, so it settles on the constant offset and leaves the audible range nearly
        // untouched.
        workL_[i] = yL - l.dc;
        l.dc = l.dc + s.dcCoef * (yL - l.dc);
        const float eR = inR[i] + d * r.error;
        const float yR = quantiseSample(eR, q, qi);
        r.error = eR - yR;
        workR_[i] = yR - r.dc;
        r.dc = r.dc + s.dcCoef * (yR - r.dc);
    }
}

void Crush6_c::quantiseAutoVolume(const Settings& s, const float* inL, const float* inR, int n)
{
    const float d = s.dither ? 0.5f : 0.0f;
    const float* bitInput = getSavedInput(1);
    const bool bitBound = bitInput != silenceBlock();
    float q = s.levels;
    float qi = 1.0f / q;
    float envelope = envelope_;
    // One envelope for both channels, stepped once per frame by the louder
    // one: running the channels one after the other over a pass would hand
    // each the envelope the other ended the pass with, and make the sound
    // depend on where the host splits its blocks.
    for (int i = 0; i < n; ++i)
    {
        if (bitBound && (i & 7) == 0)
        {
            const int m =
                std::max(saturatingInt(powf(2.0f, s.bits + 7.5f * bitInput[i >> 3]) + 0.25f), 2) |
                1;
            q = static_cast<float>(m - 1) * 0.5f;
            qi = 1.0f / q;
        }
        const float a = std::max(std::fabs(inL[i]), std::fabs(inR[i]));
        // Rises at once and falls slowly. The floor of 0.01 keeps the division below finite and
        // limits the gain to 100, so an input of 0.001 reaches the quantiser as 0.1 and not as
        // full scale.
        if (a > envelope)
            envelope = a;
        else
            envelope = std::max(envelope * s.envelopeDecay, 0.01f);
        for (int channel = 0; channel < 2; ++channel)
        {
            const float x = channel == 0 ? inL[i] : inR[i];
            Channel& c = channel == 0 ? left_ : right_;
            const float e = x / envelope + d * c.error;
            const float y = quantiseSample(e, q, qi);
            c.error = x - y;
            (channel == 0 ? workL_ : workR_)[i] = envelope * (y - c.dc);
            // The average follows y before the envelope is multiplied back, so changes of level do
            // not disturb it.
            c.dc = c.dc + s.dcCoef * (y - c.dc);
        }
    }
    envelope_ = envelope;
}

void Crush6_c::filter(const Settings& s, int n)
{
    // Any other type leaves the samples and the filter state as they are.
    if (s.filterType < kLowPass || s.filterType > kBandReject) return;
    const float* cutoffInput = getSavedInput(3);
    const float* resonanceInput = getSavedInput(4);
    double f = 0.0;
    for (int i = 0; i < n; ++i)
    {
        if ((i & 7) == 0)
        {
            const float t = std::clamp(cutoffBase_ + cutoffInput[i >> 3], 0.0f, 1.0f);
            const float g = positionCoefficient(t);
            f = (2.0 - g) * s.rateCompensation * g;
            const float h =
                std::clamp((s.resonanceShape + resonanceInput[i >> 3]) * 0.9f, 0.0f, 1.0f);
            // This equals (1 - h) squared: 1 without resonance, 0.25 at h = 0.5, and about 0.0001
            // at full resonance, where the filter rings longest.
            damping_ = 1.0f - (2.0f - h) * h;
        }
        for (int channel = 0; channel < 2; ++channel)
        {
            Channel& c = channel == 0 ? left_ : right_;
            float& x = channel == 0 ? workL_[i] : workR_[i];
            // The order matters: high uses the low and band of the previous sample, band uses the
            // new high, and low the new band. Swapping lines changes the response and its
            // stability.
            c.high = x - c.low - damping_ * c.band;
            c.band = c.band + f * c.high;
            c.low = c.low + f * c.band;
            c.notch = c.low + c.high;
            const double y = s.filterType == kLowPass    ? c.low
                             : s.filterType == kHighPass ? c.high
                             : s.filterType == kBandPass ? c.band
                                                         : c.notch;
            x = static_cast<float>(y);
        }
    }
}

void Crush6_c::divide(const Settings& s, int n)
{
    const float* dividerInput = getSavedInput(2);
    Channel& l = left_;
    Channel& r = right_;
    for (int i = 0; i < n; ++i)
    {
        if ((i & 7) == 0)
        {
            // The floor of 0 octaves keeps the divider at one sample or more. An input of 1 adds
            // 2.5 octaves, about 5.7 times as long.
            const float octaves = std::max(0.0f, s.dividerLog + 2.5f * dividerInput[i >> 3]);
            if (s.dividerMode == kAverage)
            {
                // The weight of the new sample is one over the divider: 4 samples give 0.25 and a
                // rest of 0.75, while 1 passes the signal unchanged.
                avgCoef_ = powf(2.0f, -octaves);
                avgRest_ = 1.0f - avgCoef_;
            }
            else
                divider_ = powf(2.0f, octaves);
        }
        switch (s.dividerMode)
        {
        case kStep:
            dividerCount_ -= 1.0f;
            if (dividerCount_ <= 0.0f)
            {
                l.hold = workL_[i];
                r.hold = workR_[i];
                // Adding the period instead of setting it keeps the fraction. From a count of 0, a
                // divider of 2.5 holds for 3 samples and then for 2, which averages 2.5.
                dividerCount_ += divider_;
            }
            break;
        case kSlide:
            dividerCount_ -= 1.0f;
            if (dividerCount_ <= 0.0f)
            {
                // The slope is set to arrive at the sample just taken when the period ends: from 0
                // to 1 with a divider of 4 it is 0.25. The slide therefore trails the input by one
                // period.
                const float step = 1.0f / divider_;
                l.slope = (workL_[i] - l.hold) * step;
                r.slope = (workR_[i] - r.hold) * step;
                dividerCount_ += divider_;
            }
            l.hold += l.slope;
            r.hold += r.slope;
            break;
        case kAverage:
            l.hold = avgCoef_ * workL_[i] + avgRest_ * l.hold;
            r.hold = avgCoef_ * workR_[i] + avgRest_ * r.hold;
            break;
        default:
            continue; // any other mode passes the samples on
        }
        workL_[i] = l.hold;
        workR_[i] = r.hold;
    }
}
