// GloFil6_c: parameters, the control tick with the LFO sweep, and the
// filter step per sample for each of the four output taps.
#include "effects/GloFil6_c.h"

#include "core/ParaDecl.h"
#include "core/NoteLengths.h"
#include "core/ParaSet_c.h"
#include "core/Parameter_c.h"

#include <algorithm>
#include <cmath>

GloFil6_c::GloFil6_c()
{
    // While a note value is chosen, the speed knob and the note move together.
    coupleParams(0, kModSpeed, kModSync);
    // The count covers the inputs that tick reads, 0 to 6, with the volume at kVolumeInput.
    inputCount_ = kInputs;
    resetInputs();
}

GloFil6_c::~GloFil6_c() = default;

void GloFil6_c::declareParameters(ParaSet_c*& holder, int setCount)
{
    static constexpr ParaDecl kColumns[] = {
        pd::numeric(kVersion, "Version", "", 0.0f, 200, 9900, 2, 200),
        pd::onOff(kUnusedOnOff, "S0 On/Off", 1),
        pd::numeric(kUnusedWet, "Filter Wet", "%", 0.0f, 0, 200, 0, 100),
        pd::enumeration(kType, "Type ", "", kLowPass, kBandReject, 4, kLowPass, "LP12HP12BP12BR12"),
        pd::numeric(kSat, "Filter Sat", "%", 0.0f, 0, 100, 2, 20),
        pd::numeric(kCutoff, "Cutoff", "Hz", 4.0f, 20, 20480, 0, 10000),
        pd::numeric(kResonance, "Resonance", "%", 0.0f, 0, 100, 2, 0),
        pd::numeric(kModSpeed, "Filter Mod Speed", "Hz", 5.0f, 1, 32000, 2, 100),
        pd::numeric(kModDepth, "Filter Mod Depth", "%", 0.0f, 0, 100, 2, 50),
        pd::decibel(kLevel, "Level (Wet only)", -12, 6, 0, false),
        pd::enumeration(kModSync, "Frequency", "Notes", kModSyncOff, kNoteRateListMax,
                        kNoteCellWidth, kModSyncOff, kNoteRateCells),
        pd::numeric(kWet, "Filter Wet", "%", 0.0f, 0, 100, 0, 100),
    };
    // Checked at compile time, because notify indexes the row by the enum and the table has to
    // match it.
    static_assert(pd::fitsColumns(kColumns, kParamCount));
    createParaSet(holder, setCount, kParamCount);
    if (!pd::declareSet(paraSet_, kColumns)) return;
    activateAndNotify(kNotifyInit);
}

void GloFil6_c::activate()
{
    // notify returns early while the effect is inactive, so without a usable rate or a row the
    // stored targets keep their values.
    active_ = getSampleRate() > kLowestUsableRateHz && getParamRow(0) != nullptr;
}

void GloFil6_c::markInitialised()
{
    PartGroup_c::markInitialised();
    // The filter state belongs to the audio thread: the next pass clears it.
    restart_.store(true, std::memory_order_relaxed);
    wet_.restart();
}

void GloFil6_c::notify(int kind, int, int)
{
    const Parameter_c* row = getParamRow(0);
    if (!row || !isActive()) return;
    const int sync = row[kModSync].getValue();
    // A chosen note value replaces the free speed; both arrive in Hz and are then turned into
    // cycles per sample, 1 Hz at 48000 Hz being about 0.0000208.
    const double hz =
        sync > kModSyncOff ? noteSyncRateHz(sync) : static_cast<double>(row[kModSpeed].getScaled());
    lfoRateBase_.store(static_cast<float>(hz * getSampleRateReciprocal()),
                       std::memory_order_relaxed);
    // This kind refreshes only the LFO rate. The listened change sent by onParamChanged passes
    // this line and stores every target.
    if (kind == kNotifyChange) return;
    wet_.setTarget(row[kWet].getScaled() * 0.01f);
    satBase_.store(row[kSat].getScaled(), std::memory_order_relaxed);
    cutoffTarget_.store(frequencyToPosition(row[kCutoff].getScaled()), std::memory_order_relaxed);
    resBase_.store(row[kResonance].getScaled(), std::memory_order_relaxed);
    levelGain_.store(row[kLevel].getGain(), std::memory_order_relaxed);
    modDepthBase_.store(row[kModDepth].getScaled(), std::memory_order_relaxed);
    type_.store(row[kType].getValue(), std::memory_order_relaxed);
}

void GloFil6_c::onParamChanged(int set, int parameter)
{
    Part_c::onParamChanged(set, parameter);
    notify(kNotifyListenedChange, set, parameter);
}

// ------------------------------------------------------------- processing

void GloFil6_c::takeRestart()
{
    // The exchange lets one pass take the request once. The flag starts raised, so the first pass
    // also begins from cleared state.
    if (!restart_.exchange(false, std::memory_order_relaxed)) return;
    std::fill(std::begin(low_), std::end(low_), 0.0);
    std::fill(std::begin(band_), std::end(band_), 0.0);
    filterCoeff_ = 0.0;
    modDepth_ = 0.0f;
    // The level starts at zero and ramps up from there, so the filtered part fades in after a
    // restart.
    level_ = 0.0f;
    levelStep_ = 0.0f;
    damping_ = 0.0f;
    cutoffCoeff_ = 0.0f;
    sat_ = 0.0f;
    // Only the increment is cleared; the phase stays, so the sweep goes on from where it stood.
    lfo_.setIncrement(0.0);
    // The smoothed cutoff jumps to its target here, otherwise a restarted filter would glide in
    // from the old cutoff.
    cutoffBase_ = cutoffTarget_.load(std::memory_order_relaxed);
}

// Runs once per pass, ahead of its ticks. The restart comes first so that the smoothing starts
// from the new cutoff.
void GloFil6_c::beginPass()
{
    takeRestart();
    wet_.pass();
    smoothTowards(cutoffBase_, cutoffTarget_.load(std::memory_order_relaxed));
}

void GloFil6_c::tick(const EffectTick& t)
{
    wet_.tick(t.input(0));
    const float e =
        std::clamp(satBase_.load(std::memory_order_relaxed) + 0.5f * t.input(1), 0.0f, 1.0f);
    // The curve rises fast at first and flattens at 1: the default drive of 0.2 becomes 0.36.
    sat_ = (2.0f - e) * e;
    // The cutoff input moves the position at full scale: +1 reaches the top.
    const float pos = std::clamp(cutoffBase_ + t.input(2), 0.0f, 1.0f);
    cutoffCoeff_ = positionCoefficient(pos) * getSmoothingFactor();
    const float r =
        std::clamp(resBase_.load(std::memory_order_relaxed) + 0.5f * t.input(3), 0.0f, 1.0f);
    // Equals (1 - r) squared, so damping falls as resonance rises: 0.5 leaves 0.25, and full
    // resonance leaves none.
    damping_ = 1.0f - (2.0f - r) * r;
    // Each sample covers 1/32 of the gap measured at this tick, so 32 samples close it. The volume
    // input multiplies the gain, unlike the inputs that are added.
    levelStep_ =
        (levelGain_.load(std::memory_order_relaxed) * t.input(kVolumeInput) - level_) * 0.03125f;
    const float rate = lfoRateBase_.load(std::memory_order_relaxed) *
                       static_cast<float>(fastPow32(std::clamp(t.input(5), -2.0f, 2.0f)));
    lfo_.setIncrement(rate);
    modDepth_ =
        std::clamp(modDepthBase_.load(std::memory_order_relaxed) + 0.5f * t.input(6), 0.0f, 1.0f);

    // The LFO moves on before it is read, so the coefficient held through this tick belongs to the
    // tick's end. Rate and depth must be set above this line to count for the same tick.
    lfo_.advance(t.samples);
    // The triangle gives up to three octaves either way at full depth, a factor of 1/8 to 8; half
    // depth gives 1.5 octaves, up to about 2.83.
    const double sweep = fastPow2(lfo_.triangle(0.0) * modDepth_ * 3.0);
    filterCoeff_ = std::clamp(sweep * static_cast<double>(cutoffCoeff_ * 0.965f), 0.001, 1.0);
}

// The tap is chosen at compile time, so the sample loop carries no branch for the filter type.
template <int TapKind> void GloFil6_c::render(int n)
{
    runEffectPass(
        *this, n, [&] { beginPass(); }, [&](const EffectTick& t) { tick(t); },
        [&](float inL, float inR, float& outL, float& outR)
        {
            // The wet and level ramps step once per sample pair, outside the channel loop, so both
            // channels get the same gains.
            wet_.sample();
            level_ += levelStep_;
            const double f = filterCoeff_;
            const double damping = damping_;
            const double sat = sat_;
            const float plain = 1.0f - sat_;
            const float wetLevel = wet_.wet();
            const float dry = wet_.dry();
            const float in[2] = {inL, inR};
            float out[2];
            for (int c = 0; c < 2; ++c)
            {
                const double x = in[c];
                const double b = std::clamp(band_[c], -kBandLimit, kBandLimit);
                // Bends the band state so that strong resonance limits itself: 1 becomes 0.98 and
                // 5 becomes 2.5.
                const double bandLimited = b - 0.02 * b * b * b;
                // Blends a soft clipper with the plain input. At sat 0.36 an input of 0.5 gives
                // about 0.055 + 0.32 = 0.375. The 1.001 keeps the divisor above zero for a silent
                // input at full drive, where 0 / 0 would put a NaN into the filter state.
                const double s = sat * 0.35 * (x / (std::fabs(x) + (1.001 - sat))) +
                                 static_cast<double>(plain * in[c]);
                // The order matters: high uses the low state of the previous sample, band uses the
                // new high, and low uses the new band. Reordering them changes the filter's
                // response and stability.
                const double high = s - low_[c] - damping * bandLimited;
                band_[c] = high * f + bandLimited;
                low_[c] = band_[c] * f + low_[c];
                double tap;
                if constexpr (TapKind == kLowPass)
                    tap = low_[c];
                else if constexpr (TapKind == kHighPass)
                    tap = high;
                else if constexpr (TapKind == kBandPass)
                    tap = band_[c];
                else
                    tap = low_[c] + high;
                // The level scales the filtered part only; the dry part is the input before
                // saturation.
                out[c] =
                    static_cast<float>(tap * wetLevel * level_ + static_cast<double>(in[c] * dry));
            }
            outL = out[0];
            outR = out[1];
        });
}

void GloFil6_c::renderEffect(int n)
{
    // The type is read once per pass, so a change takes effect at the next one. All types share
    // low_ and band_, so the filter state carries over.
    switch (type_.load(std::memory_order_relaxed))
    {
    case kLowPass:
        render<kLowPass>(n);
        break;
    case kHighPass:
        render<kHighPass>(n);
        break;
    case kBandPass:
        render<kBandPass>(n);
        break;
    case kBandReject:
        render<kBandReject>(n);
        break;
    default:
    {
        // An unknown type renders nothing; the ramps still move on.
        EffectBlock block(*this);
        if (block) beginPass();
        break;
    }
    }
}

void GloFil6_c::idle(int n)
{
    if (n <= 0) return;
    // Only the per-pass smoothing: the LFO stands still while the rack is silent.
    EffectBlock block(*this);
    // A pending restart is taken here too, and the cutoff keeps gliding to its target, so less of
    // that glide is left when sound returns.
    if (block) beginPass();
}
