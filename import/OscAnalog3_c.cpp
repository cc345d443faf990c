/*
 * Renders an oscillator that morphs between sawtooth and pulse, with a square sub-oscillator, and
 * adds it to a mono buffer. Each cycle is two segments, A and B, in which a phase runs from 0 to
 * 1; pulse width sets how the cycle's time is split between them. noteOn() caches the parameters
 * and prepares the voices, then render() runs every step on a copy of work_, calling controlTick()
 * once per eight output samples and planSegments() at the start of a cycle. renderAll() passes the
 * detuned voices through work_ one after another. AnaDrift_c separately supplies a slow random
 * wander made of straight ramps.
 */
#include "import/OscAnalog3_c.h"

#include "instrument/InBuffer2_c.h"
#include "platform/os/Rand15.h"
#include "services/SafeDivide.h"
#include "core/ParaDecl.h"
#include "core/ParaSet_c.h"
#include "core/Parameter_c.h"
#include "shell/Synth.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float kMinimumRateHz = 22000.0f;
constexpr float kOversamplingLimitHz = 50000.0f;
constexpr double kStallIncrement = 1e-8;
constexpr double kLowestPulseWidth = 0.05;
constexpr double kPulseWidthDepth = 0.95;
// Keeps the step from becoming zero even for a pure sawtooth, because its sign records which part
// of the cycle is running.
constexpr double kStepFloor = 0.00001;
constexpr double kLowPassDamping = 0.85;
constexpr double kLowPassFactor = 0.5;
constexpr float kDcFactor = 0.0004f;

// Cubic stand-in for 2^x; its fourth power approximates 2^(4x).
double powerOfTwoCubic(double x)
{
    return ((0.05362607007876781 * x + 0.2480732860777168) * x + 0.695218770961068) * x + 1.0;
}
} // namespace

OscAnalog3_c::OscAnalog3_c() : Generator_c(0) {}

OscAnalog3_c::~OscAnalog3_c() = default;

// The streams are kept as pointers and read from their start in every render() call, one value for
// each eight output samples or part of them.
void OscAnalog3_c::attach(Synth* synth, const float* levelStream, const float* pitchStream,
                          const float* pulseWidthStream)
{
    Generator_c::attach(moduleHostOf(synth), static_cast<uint8_t**>(nullptr));
    levelStream_ = levelStream;
    pitchStream_ = pitchStream;
    pulseWidthStream_ = pulseWidthStream;
}

void OscAnalog3_c::activate()
{
    active_ = levelStream_ != nullptr && pitchStream_ != nullptr && pulseWidthStream_ != nullptr &&
              sampleRateHz_ > kMinimumRateHz && paraSet_ != nullptr;
}

void OscAnalog3_c::declareParameters(ParaSet_c*& holder, int setCount)
{
    static constexpr ParaDecl kColumns[] = {
        pd::numeric(kVersion, "Version", nullptr, 0.0f, 200, 9900, 2, 200),
        pd::onOff(kOnOff, "OffOn", 1),
        pd::numeric(kWaveform, "Waveform", "%", 0.0f, 0, 100, 2, 50),
        pd::numeric(kPulseWidth, "PulseWidth", "%", 0.0f, 5, 100, 2, 100),
        pd::enumeration(kUnusedMode, "Unused Mode", nullptr, 0, 2, 1, 2, "XA0"),
        pd::numeric(kOctave, "Octave", nullptr, 0.0f, -2, 7, 0, 0),
        pd::numeric(kSemitone, "Semitone", nullptr, 0.0f, -11, 11, 0, 0),
        pd::onOff(kTrack, "Track", 1),
        pd::numeric(kCent, "Cent", "cent", 0.0f, -99, 99, 0, 0),
        // Index 9 stays undeclared.
        pd::numeric(kUnused10, "", "%", 0.0f, 50, 150, 2, 100),
        pd::numeric(kUnused11, "", "%", 0.0f, 1, 3, 0, 2),
        pd::numeric(kSpread, "Spread", "cent", 4.0f, 0, 5000, 2, 0),
        pd::onOff(kFreeRun, "FreeRun", 0),
        pd::numeric(kSubOscVolume, "SubOsc Vol", "%", 0.0f, 0, 100, 2, 0),
    };
    static_assert(pd::fitsColumns(kColumns, kParamCount));
    createParaSet(holder, setCount, kParamCount);
    if (paraSet_ == nullptr || paraSet_->isDeclared()) return;
    pd::apply(*paraSet_, kColumns);
    paraSet_->finishDeclaration();
    paraSet_->resetAll();
}

// Below 50 kHz each output sample is computed in two steps. The masks work only because os_ is a
// power of two: with two steps a control tick comes every 16 steps and a new sync word every 64.
void OscAnalog3_c::setSampleRate(float rateHz)
{
    Part_c::setSampleRate(rateHz);
    os_ = rateHz >= kOversamplingLimitHz ? 1 : 2;
    osMask_ = os_ - 1;
    tickMask_ = 8 * os_ - 1;
    syncWordMask_ = 32 * os_ - 1;
    syncWordSteps_ = 32 * os_;
    osReciprocal_ = 1.0 / os_;
}

// Caches the parameters for the audio loop. A plain change notification is ignored, so a new
// setting takes effect with the next notification of another kind, such as a note start.
void OscAnalog3_c::notify(int kind, int, int)
{
    if (kind == kNotifyChange || !isActive() || currentRow_ == nullptr) return;
    pulseWidthBase_ = currentRow_[kPulseWidth].getScaled();
    morph_ = currentRow_[kWaveform].getNormalized();
    oneMinusMorph_ = 1.0 - morph_;
    const double sub = currentRow_[kSubOscVolume].getScaled();
    subLevel_ = sub * sub;
}

void OscAnalog3_c::resetVoice(Voice& v) const
{
    v = Voice{};
    v.sub = static_cast<float>(subLevel_);
}

void OscAnalog3_c::noteOn(int row, Note_c note, int reuse, int legato)
{
    Generator_c::startNote(row, note, reuse);
    if (currentRow_ == nullptr) return;
    // Must come before the voices are reset, since resetVoice() copies subLevel_.
    notify(kNotifyNoteStart, row, -1);
    const bool freeRun = currentRow_[kFreeRun].isOn();
    baseFrequencyHz_ =
        noteFrequency(static_cast<float>(note_.key), kTrack, kOctave, kSemitone, kCent);
    // A legato note on a reused voice keeps the waveform running without a restart. Unless the
    // voices run free, they are only brought back to the phase of voice 0.
    if (reuse && legato)
    {
        if (!freeRun)
            for (int v = 1; v < kVoices; ++v)
                voices_[v].phase = voices_[0].phase;
    }
    else
    {
        for (Voice& v : voices_)
        {
            // The factor 2 covers a whole cycle, because each of its two segments spans a phase of
            // 1.
            resetVoice(v);
            // Free-running voices start anywhere in their first cycle.
            if (freeRun) v.phase += os::rand15() / 32767.0 * 0.99 * 2.0;
        }
        work_ = voices_[0];
    }
    // One render() step takes at most two whole segments off the phase, so a larger start value
    // would not be worked off at once.
    work_.phase = std::min(work_.phase, 3.0);
}

// Voice 0 stays in tune and the others lie around it at unequal distances. A spread of 10 gives
// the factors 1.011, 1.0056, 0.994 and 0.9883.
double OscAnalog3_c::spreadFactor(int voice, float spread)
{
    const double x = spread;
    switch (voice)
    {
    case 1:
        return 1.0 + 0.0011 * x;
    case 2:
        return 1.0 + 0.00056 * x;
    case 3:
        return 1.0 - 0.0006 * x;
    case 4:
        return 1.0 - 0.00117 * x;
    default:
        return 1.0;
    }
}

bool OscAnalog3_c::renderGate(int frames)
{
    return renderOscillator(frames, 0);
}

// controlTick() reads baseFrequencyHz_, so the detuning is put there for each voice and the
// original restored afterwards. The voices add up because render() adds to the output. work_ is
// left holding the last voice.
bool OscAnalog3_c::renderAll(int frames, float spread)
{
    const double base = baseFrequencyHz_;
    bool result = false;
    for (int v = 0; v < kVoices; ++v)
    {
        work_ = voices_[v];
        baseFrequencyHz_ = base * spreadFactor(v, spread);
        result = renderOscillator(frames, v);
        voices_[v] = work_;
    }
    baseFrequencyHz_ = base;
    return result;
}

bool OscAnalog3_c::renderMode0(int frames, int voice)
{
    return render<Variant::plain, false>(frames, voice);
}

bool OscAnalog3_c::renderOscillator(int frames, int voice)
{
    voice = std::clamp(voice, 0, kMaxGateCopies - 1);
    // render() only sets bits, so the row has to be cleared first. Nine frames need ((9 - 1) >> 3)
    // + 1 = 2 bytes.
    if (gateBuffersOn_ && gateBuffers_ != nullptr && gateBuffers_[voice] != nullptr && frames > 0)
        std::fill_n(gateBuffers_[voice], ((frames - 1) >> 3) + 1, uint8_t{0});
    const bool syncInput = secondFlag_;
    switch (renderMode_)
    {
    case 0:
        return syncInput ? render<Variant::plain, true>(frames, voice) : renderMode0(frames, voice);
    case 1:
        return syncInput ? render<Variant::frequency, true>(frames, voice)
                         : render<Variant::frequency, false>(frames, voice);
    case 2:
        return syncInput ? render<Variant::amplitude, true>(frames, voice)
                         : render<Variant::amplitude, false>(frames, voice);
    case 3:
        return syncInput || !gateBuffersOn_ ? false
                                            : render<Variant::syncOnly, false>(frames, voice);
    default:
        return false;
    }
}

// Segment A lasts pw / nominal steps and B (2 - pw) / nominal, so the cycle is 2 / nominal steps
// at any width. With nominal 0.01 and pw 0.5 that is 50 + 150 = 200 steps; pw 1 gives two equal
// halves. Widths out of range are mirrored back: 1.2 becomes 0.8 and 0.02 becomes 0.08.
void OscAnalog3_c::planSegments(Voice& v) const
{
    double pw = v.pulseWidth;
    if (pw > 1.0) pw = 2.0 - pw;
    if (pw < kLowestPulseWidth) pw = 2.0 * kLowestPulseWidth - pw;
    // A high note needs at least two steps in segment A.
    const double floor = std::clamp(2.0 * v.nominal, kLowestPulseWidth, 1.0);
    pw = std::min(std::max(pw, floor), 1.0);
    v.pulseWidth = pw;
    v.incrementA = v.nominal / pw;
    v.incrementB = v.nominal * 0.5 / (1.0 - pw * 0.5);
}

// Level, slope and sub level act from the next step on, while pitch and width wait in nominal and
// pulseWidth until planSegments() uses them.
void OscAnalog3_c::controlTick(Voice& v, float level, float pitch, float width) const
{
    const double p = std::clamp(static_cast<double>(pitch), -1.0, 1.0);
    const double q = powerOfTwoCubic(p);
    const double q2 = q * q;
    // The factor 2 is for the two segments per cycle. At 44100 Hz with two steps per sample, 441
    // Hz gives 0.01: 200 steps, or 100 samples, per cycle.
    double nominal = q2 * q2 * baseFrequencyHz_ * sampleRateReciprocal_ * osReciprocal_ * 2.0;
    const double limit = 0.5 * osReciprocal_;
    // Halving an infinite value would never end the loop below.
    if (!std::isfinite(nominal)) nominal = limit;
    // Frequencies above a quarter of the sample rate drop by whole octaves: at 48000 Hz, 15000 Hz
    // becomes 7500 Hz.
    while (nominal > limit)
        nominal *= 0.5;
    v.nominal = nominal;
    const double magnitude = std::fabs(static_cast<double>(level)) * morph_ + kStepFloor;
    // Only the size changes; the sign belongs to the segment that is running.
    v.step = v.step < 0.0 ? -magnitude : magnitude;
    v.slope = static_cast<float>(-level * oneMinusMorph_);
    const float sub = static_cast<float>(level * subLevel_);
    v.sub = v.sub < 0.0f ? -sub : sub;
    v.pulseWidth = pulseWidthBase_ + kPulseWidthDepth * width;
}

// Each step first takes over control values and sync, then computes the value at the current
// phase, filters it and finally advances the phase. The variants differ in whether an input scales
// the phase advance or the amplitude, or whether only sync bits are wanted. All state lives in the
// local v until it is stored back at the end.
template <OscAnalog3_c::Variant variant, bool syncInput>
bool OscAnalog3_c::render(int frames, int voice)
{
    if (!beginBlock()) return false;
    float* out = nullptr;
    float* in = nullptr;
    constexpr bool writes = variant != Variant::syncOnly;
    constexpr bool reads = variant == Variant::frequency || variant == Variant::amplitude;
    if (!isActive() || currentRow_ == nullptr || frames <= 0 ||
        (writes && (output_ == nullptr || !output_->getMonoWrite(&out, false))) ||
        (reads && (input_ == nullptr || !input_->getMonoRead(&in, true))))
    {
        endBlock();
        return false;
    }
    voice = std::clamp(voice, 0, kMaxGateCopies - 1);
    uint8_t* syncRow = gateBuffers_ != nullptr ? gateBuffers_[voice] : nullptr;
    uint8_t* syncOut = gateBuffersOn_ ? syncRow : nullptr;
    const uint8_t* syncIn = syncInput ? syncRow : nullptr;
    const float* level = levelStream_;
    const float* pitch = pitchStream_;
    const float* width = pulseWidthStream_;
    Voice v = work_;
    uint32_t syncBits = 0;
    double value = 0.0;
    const int steps = frames * os_;
    for (int k = 1; k <= steps; ++k)
    {
        const int sample = (k - 1) >> (os_ - 1);
        if (((k - 1) & tickMask_) == 0) controlTick(v, *level++, *pitch++, *width++);
        if constexpr (syncInput)
        {
            if (((k - 1) & osMask_) == 0)
            {
                if ((k & syncWordMask_) == 1 && syncIn != nullptr)
                {
                    // The next 32 bits: one per output sample.
                    const int byte = sample >> 3;
                    syncBits = 0;
                    // The second condition stops at the last byte that holds frames: with 20
                    // frames, only bytes 0 to 2 are read.
                    for (int b = 0; b < 4 && (byte + b) * 8 < frames; ++b)
                        syncBits |= static_cast<uint32_t>(syncIn[byte + b]) << (8 * b);
                }
                const bool reset = (syncBits & 1u) != 0;
                syncBits >>= 1;
                if (reset)
                {
                    // The sign of the step tells the part of the cycle. If it is positive the
                    // first part is already running and simply starts over; otherwise a wrap is
                    // forced, which flips the sign.
                    if (v.step <= 0.0)
                    {
                        v.phase = 1.0; // wraps at this step: segment A begins
                    }
                    else
                    {
                        v.phase = 0.0;
                        // Restores the planned increment, since the running one may have been
                        // adjusted for a start between two steps.
                        v.increment = v.inB ? v.incrementB : v.incrementA;
                    }
                }
            }
        }
        const double input = reads ? static_cast<double>(in[sample]) : 1.0;
        const double advance = variant == Variant::frequency ? v.modulatedIncrement : v.increment;
        if (v.phase < 1.0)
        {
            value = (v.phase + v.rampOffset) * v.slope + v.step + v.sub;
        }
        else
        {
            // A segment ends: the step flips and the ramp restarts.
            v.step = -v.step;
            // Switches between 0 and -1, so that over two segments the ramp runs from -1 to 1
            // without a break in the middle.
            v.rampOffset = -v.rampOffset - 1.0;
            v.phase -= 1.0;
            float f = 1.0f;
            if (v.increment < kStallIncrement)
            {
                // Right after a reset: plan without the fractional correction.
                value = (v.phase + v.rampOffset) * v.slope + v.step;
                planSegments(v);
                if (v.phase < 1.0)
                {
                    v.inB ^= 1;
                    v.increment = v.inB ? v.incrementB : v.incrementA;
                }
                else
                {
                    v.increment = v.inB ? v.incrementB : v.incrementA;
                    v.phase -= 1.0;
                }
            }
            else if (v.phase > 1.0)
            {
                // More than a whole segment in one step: only a modulated
                // increment gets here; the value stays.
                v.phase -= 1.0;
            }
            else
            {
                if (v.step > 0.0)
                {
                    if (syncOut != nullptr)
                        syncOut[sample >> 3] |= static_cast<uint8_t>(1u << (sample & 7));
                    // Planning only here keeps both segments of a cycle on the same pitch and
                    // width.
                    planSegments(v);
                }
                // Where inside this step the segment ended, as a -1..1 blend.
                f = static_cast<float>(safeDivideDouble(2.0 * v.phase - advance, advance));
                // At offset -1 the ramp falls back from 1 to -1 and needs the same blend; at the
                // other edge it simply continues.
                const double ramp = v.rampOffset <= -0.5 ? -f : v.rampOffset + v.phase;
                v.inB ^= 1;
                value = v.slope * ramp + f * v.step;
                // The new segment's increment makes it end at its exact time.
                const double starting = v.inB ? v.incrementB : v.incrementA;
                const double ended =
                    variant == Variant::frequency ? advance : (v.inB ? v.incrementA : v.incrementB);
                // Steps the new segment may still take: its full length minus the part of a step
                // already used. With a planned increment of 0.01, an ended one of 0.02 and phase
                // 0.01, that is 100 - 0.5 = 99.5, and 0.99 / 99.5 brings the phase to 1 at that
                // moment.
                const double remaining =
                    safeDivideDouble(1.0, starting) - safeDivideDouble(v.phase, ended);
                v.increment = remaining > 0.0 ? (1.0 - v.phase) / remaining : starting;
            }
            // The sub square turns over once per cycle, at the start of B.
            v.subOn ^= 1;
            // Changing sign once per cycle gives the sub a period of two cycles, an octave below
            // the main wave.
            if (v.subOn)
            {
                v.sub = -v.sub;
                value += f * v.sub;
            }
            else
            {
                value += v.sub;
            }
        }
        if constexpr (variant == Variant::amplitude) value *= input;
        // A state-variable low-pass run at the step rate, so it smooths the signal before every
        // second step is dropped when oversampling. The order matters: band uses the new high, and
        // low uses the new band.
        v.high = value - v.low - kLowPassDamping * v.band;
        v.band += kLowPassFactor * v.high;
        v.low += kLowPassFactor * v.band;
        if constexpr (writes)
        {
            if ((k & osMask_) == 0)
            {
                // dc slowly follows the average of the signal, and subtracting it removes a
                // constant offset such as that of a narrow pulse.
                float result = static_cast<float>(v.low) - v.dc;
                v.dc += kDcFactor * result;
                out[sample] += result;
            }
        }
        if constexpr (variant == Variant::frequency)
        {
            // Negative input halts the phase instead of running it backwards. The unscaled
            // increment stays in v.increment for the timing of the next segment.
            v.modulatedIncrement = std::max(input, 0.0) * v.increment;
            v.phase += v.modulatedIncrement;
        }
        else
        {
            v.phase += v.increment;
        }
    }
    work_ = v;
    if constexpr (writes) output_->endMonoWrite();
    endBlock();
    return false;
}

// ------------------------------------------------------------------ drift

AnaDrift_c::AnaDrift_c()
{
    // Comes before the draws, which depend on it; each instance gets a slightly different range of
    // 90 to 100% of the depth.
    scale_ = 0.9 + 0.1 * os::rand15() / 32767.0;
    value = draw();
    ticksLeft = static_cast<int32_t>(5.0 * 5512.5);
    increment = (draw() - value) * rate_ / controlRate_;
}

double AnaDrift_c::draw() const
{
    return scale_ * depth_ * (os::rand15() * 2.0 / 32767.0 - 1.0);
}

// Starts a ramp from the present value to a new random one. The step divides the distance by
// controlRate_ / rate_, the same number of ticks the segment lasts.
void AnaDrift_c::newTarget()
{
    // The cap keeps the conversion within int32_t: at the lowest rate, 1e-7 Hz, a segment lasts
    // ten million seconds.
    ticksLeft = static_cast<int32_t>(std::min(controlRate_ * segmentSeconds_, 2147483647.0));
    increment = (draw() - value) * rate_ / controlRate_;
}

// Scaling value and increment together keeps the running ramp's timing and only changes its size.
// From depth 0 there is no ratio to scale by, so a new target is drawn.
void AnaDrift_c::setDepth(double depth)
{
    depth = std::clamp(depth, 0.0, 0.1);
    if (depth_ > 0.0)
    {
        value *= depth / depth_;
        increment *= depth / depth_;
        depth_ = depth;
    }
    else
    {
        depth_ = depth;
        newTarget();
    }
}

// The lower bound keeps the segment length finite. The new ramp starts at the current value, so
// the drift does not jump.
void AnaDrift_c::setRate(double rateHz)
{
    rate_ = std::clamp(rateHz, 1e-7, 10.0);
    segmentSeconds_ = safeDivideDouble(1.0, rate_);
    newTarget();
}

// The drift advances once per eight samples. The running segment keeps its tick count and step;
// the new rate counts from the next target.
void AnaDrift_c::setSampleRate(double rateHz)
{
    controlRate_ = rateHz * 0.125;
    controlRateReciprocal_ = safeDivideDouble(1.0, controlRate_);
}
