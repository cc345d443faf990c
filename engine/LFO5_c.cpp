// Breakpoint LFO: shapes, timing with fractional carry, delay and fade-in,
// phase seeking and speed modulation.
#include "engine/LFO5_c.h"

#include "engine/LfoRandomSource_c.h"
#include "platform/os/Rand15.h"
#include "services/SafeDivide.h"
#include "core/HostTempo.h"
#include "core/ParaDecl.h"
#include "core/NoteLengths.h"
#include "core/ParaSet_c.h"
#include "core/Parameter_c.h"

#include <algorithm>
#include <cmath>

// Cells of 5 characters; the single-digit values stand one place in.
const char LFO5_c::kNoteValueEntries[] = "Off  16/1*16/1 16/1T 8/1* 8/1  8/1T 4/1* 4/1  4/1T"
                                         " 2/1* 2/1  2/1T 1/1* 1/1  1/1T 1/2* 1/2  1/2T 1/4*"
                                         " 1/4  1/4T 1/8* 1/8  1/8T1/16*1/16 1/16T1/32*1/32 "
                                         "1/32T1/64 5/16 7/16 9/16  5/8 11/1613/16 7/8 15/16";

namespace
{
constexpr double k24th = 0.041666666; // as stored, not 1/24

using BP = LFO5_c::Breakpoint;
// The first ramp starts from the last point's level, as the cycle wraps. The points before
// shapeOf()'s firstPart must add up to about half a cycle, or scaledShare() no longer totals 1.
constexpr BP kSinePoints[] = {
    {k24th, 0.26f},    {k24th, 0.502f},   {k24th, 0.71f},   {k24th, 0.8695f},  {k24th, 0.9707f},
    {k24th, 1.0f},     {k24th, 0.9707f},  {k24th, 0.8695f}, {k24th, 0.71f},    {k24th, 0.502f},
    {k24th, 0.26f},    {k24th, 0.0f},     {k24th, -0.26f},  {k24th, -0.502f},  {k24th, -0.71f},
    {k24th, -0.8695f}, {k24th, -0.9707f}, {k24th, -1.0f},   {k24th, -0.9707f}, {k24th, -0.8695f},
    {k24th, -0.71f},   {k24th, -0.502f},  {k24th, -0.26f},  {k24th, 0.0f}};
constexpr BP kTrianglePoints[] = {{0.25, 1.0f}, {0.25, 0.0f}, {0.25, -1.0f}, {0.25, 0.0f}};
// A share of 0.0 makes a jump: stepTo() still gives it at least one tick and takes that time from
// the following breakpoint.
constexpr BP kSawtoothPoints[] = {{0.0, 1.0f}, {0.5, 0.0f}, {0.5, -1.0f}};
constexpr BP kPulsePoints[] = {{0.0, 1.0f}, {0.5, 1.0f}, {0.0, 0.0f}, {0.0, -1.0f}, {0.5, -1.0f}};
constexpr BP kImpulsPoints[] = {
    {0.0, 1.0f},       {k24th, 0.4706f},  {0.051666666, 0.0f}, {0.031666666, -0.2146f},
    {k24th, -0.4316f}, {k24th, -0.5928f}, {k24th, -0.7124f},   {k24th, -0.8012f},
    {k24th, -0.8672f}, {k24th, -0.9164f}, {k24th, -0.9534f},   {k24th, -0.9812f},
    {k24th, -1.0f},    {0.5, -1.0f}};
constexpr BP kPeakPoints[] = {{0.0, 1.0f}, {0.25, 0.0f}, {0.25, -1.0f}, {0.5, -1.0f}};
constexpr BP kNoisePoints[] = {{0.5, 1.0f}, {0.5, -1.0f}};
constexpr BP kSampleHoldPoints[] = {{0.0, 1.0f}, {0.5, 1.0f}, {0.0, -1.0f}, {0.5, -1.0f}};

// N is deduced from the array, so the count follows when points are added; firstPart has to be
// adjusted by hand.
template <size_t N> constexpr LFO5_c::Shape shapeOf(const BP (&points)[N], int firstPart)
{
    return {points, static_cast<int>(N), firstPart};
}

// A speed exponent beyond +-16 (4^16) changes nothing audible; the bound keeps
// durations finite.
constexpr double kSpeedExponentLimit = 16.0;
// At or below this control rate noteOn() and startCycle() leave out the delay and the fade-in.
constexpr float kControlRateForTimesHz = 1378.0f;

// Maps 0 to -1 and 32767 to +1, both ends included.
float randomBipolar()
{
    return static_cast<float>(os::rand15()) * 2.0f / 32767.0f - 1.0f;
}
} // namespace

// Indexed by waveform_, so the order must match enum Waveform. The last two entries share their
// points; level() tells them apart by the waveform number.
const LFO5_c::Shape LFO5_c::kShapes[kWaveformCount] = {
    shapeOf(kSinePoints, 12), shapeOf(kTrianglePoints, 2),   shapeOf(kSawtoothPoints, 2),
    shapeOf(kPulsePoints, 3), shapeOf(kImpulsPoints, 13),    shapeOf(kPeakPoints, 3),
    shapeOf(kNoisePoints, 1), shapeOf(kSampleHoldPoints, 2), shapeOf(kSampleHoldPoints, 2)};

LFO5_c::LFO5_c()
{
    // The two "Frequency" parameters follow each other.
    coupleParams(0, kFrequencyHz, kFrequencyNotes);
}

void LFO5_c::declareParameters(ParaSet_c*& holder, int setCount)
{
    // Values are stored as integers and scaled by their readers: "Frequency" 100 is 1 Hz, "Delay"
    // 500 is 0.5 s, "Phase" 250 is a quarter cycle. Note values start at -13, so value 0 is cell
    // 13, "1/1*".
    static constexpr ParaDecl kColumns[] = {
        pd::numeric(kVersion, "Version", nullptr, 0.0f, 200, 9900, 2, 200),
        pd::enumeration(
            kWaveform, "Waveform", nullptr, 0, 8, 11, 1,
            "Sine       Triangle   Sawtooth   Pulse      Impuls     Peak       Noise      "
            "Sample&HoldRandomPulse"),
        pd::numeric(kFrequencyHz, "Frequency", "Hz", 7.0f, 1, 32000, 2, 100),
        pd::enumeration(kFrequencyNotes, "Frequency", "Notes", kNotesOff, kNotesLast, 5, kNotesOff,
                        kNoteValueEntries),
        pd::numeric(kDelay, "Delay", "sec", 4.0f, 0, 8000, 3, 0),
        pd::numeric(kAttack, "Attack", "sec", 4.0f, 0, 8000, 3, 0),
        pd::numeric(kSymmetry, "Symmetry", "%", 0.0f, 1, 99, 2, 50),
        pd::numeric(kPhase, "Phase", "%", 0.0f, 0, 999, 1, 0),
        pd::enumeration(kPolar, "Polar", nullptr, 0, 4, 6, 0, "NORMALUNI + UNI - CUT + CUT - "),
        pd::onOff(kFormerFreeRun, "Former Free Run", 0),
        pd::numeric(kSmooth, "Smooth", "%", 0.0f, 1, 50, 0, 1),
        pd::enumeration(kFreeRun, "FreeRun", nullptr, 0, 2, 5, 0, "PhaseFree Pha/M"),
    };
    static_assert(pd::fitsColumns(kColumns, kParamCount));
    declareFrom(holder, setCount, kParamCount, kColumns);
}

void LFO5_c::notify(int kind, int /*set*/, int /*parameter*/)
{
    if (kind != kNotifyChange) settingsDirty_.store(true, std::memory_order_release);
}

LFO5_c::~LFO5_c() = default;

void LFO5_c::bindRandomSource(int lfoIndex, LfoRandomSource_c* source)
{
    // The source is not owned; takeRandomPair() uses the pointer later, so it must stay valid
    // while bound. With null the LFO draws its own numbers.
    lfoIndex_ = lfoIndex;
    randomSource_ = source;
}

void LFO5_c::refreshSettings()
{
    // The clamp keeps the index into kShapes in range. Frequency, delay, attack and "FreeRun" are
    // not cached here; they are read from the row when needed.
    waveform_ = std::clamp(param(kWaveform), 0, kWaveformCount - 1);
    symmetry_ = param(kSymmetry) / 100.0;
    startPhase_ = static_cast<float>(param(kPhase)) / 1000.0f;
    polar_ = param(kPolar);
    smoothTicks_ = param(kSmooth);
}

void LFO5_c::onParamChanged(int set, int parameter)
{
    Part_c::onParamChanged(set, parameter);
    if (!isActive() || (parameter != -1 && parameter != kFormerFreeRun)) return;
    const Parameter_c* row = getParamRow(set);
    if (row != nullptr && paraSet_ != nullptr && row[kFormerFreeRun].getValue() != 0)
    {
        // The old switch is cleared before the new one is set, so if setInt() leads back here, the
        // nested call finds 0 and stops.
        paraSet_->setInt(set, kFormerFreeRun, 0);
        paraSet_->setInt(set, kFreeRun, kFreeRunFree);
    }
}

double LFO5_c::frequencyHz() const
{
    return rowFrequencyHz(getCurrentRow());
}

double LFO5_c::rowFrequencyHz(const Parameter_c* row)
{
    if (row == nullptr) return 0.0;
    const int notes = row[kFrequencyNotes].getValue();
    // A note value overrides the Hz setting. At 120 BPM a length of one beat gives 120 / (60 * 1)
    // = 2 Hz.
    if (notes > kNotesOff) return sharedTempoBpm() / (60.0 * noteSyncBeats(notes));
    return row[kFrequencyHz].getValue() / 100.0;
}

// With the first part's shares adding up to 0.5, the scaled shares total s + (1 - s) = 1, so
// symmetry never changes the cycle length. Triangle at s = 0.2: 0.1, 0.1, 0.4, 0.4.
double LFO5_c::scaledShare(int i) const
{
    const Shape& s = shape();
    return s.points[i].share * 2.0 * (i < s.firstPart ? symmetry_ : 1.0 - symmetry_);
}

double LFO5_c::duration(int i) const
{
    return safeDivideDouble(controlRateHz(), frequencyHz()) * scaledShare(i);
}

// Depends on the current random pair and on delayPhase_ and fadeElapsed_, so those must be up to
// date before the call.
float LFO5_c::level(int i) const
{
    const Breakpoint& bp = shape().points[i];
    float x = bp.level;
    if (waveform_ >= kNoise)
    {
        x = bp.level > 0.0f ? randomA_ : randomB_;
        if (waveform_ == kRandomPulse) x = x > 0.0f ? 1.0f : -1.0f;
    }
    // Polarity comes before the fade scaling, so a fade-in grows from 0 in every mode. For an
    // input of -1, UNI + gives 0, UNI - gives -1 and CUT + gives 0.
    switch (polar_)
    {
    case kUniPlus:
        x = (x + 1.0f) * 0.5f;
        break;
    case kUniMinus:
        x = x * 0.5f - 0.5f;
        break;
    case kCutPlus:
        x = x < 0.0f ? 0.0f : x;
        break;
    case kCutMinus:
        x = x > 0.0f ? 0.0f : x;
        break;
    default:
        break;
    }
    if (delayPhase_ == -2) return 0.0f;
    if (delayPhase_ == -1 && fadeTicks_ > 0)
        x *= static_cast<float>(
            std::clamp(static_cast<double>(fadeElapsed_) * fadeReciprocal_, 0.0, 1.0));
    return x;
}

float LFO5_c::clampIncrement(float x, float limit)
{
    return std::clamp(x, -limit, limit);
}

// A note start passes force = true, the end of a cycle false. Without a source the flag has no
// effect and each call draws a new pair.
void LFO5_c::takeRandomPair(bool force)
{
    if (randomSource_ != nullptr)
    {
        randomSource_->getLfoRandomPair(lfoIndex_, force, randomA_, randomB_);
        return;
    }
    randomA_ = randomBipolar();
    randomB_ = randomBipolar();
}

// Starts the ramp to breakpoint i from wherever *value_ stands now. An index past either end wraps
// to 0 and fetches new random values first, because level() below reads them.
void LFO5_c::stepTo(int i)
{
    const Shape& s = shape();
    state_ = i;
    if (i >= s.count || i < 0)
    {
        // A cycle ended.
        takeRandomPair(false);
        state_ = 0;
    }
    targetLevel_ = level(state_);
    const double rate = controlRateHz();
    // Takes up the debt left by the previous segment, which is then cleared so that it counts
    // once.
    double g = duration(state_) * speedFactor_ + carry_;
    carry_ = 0.0;
    // Edges last at least "Smooth" ticks; the time is borrowed from the next breakpoint.
    const double shortest =
        std::min(static_cast<double>(smoothTicks_),
                 safeDivideDouble(rate, s.count * speedFactor_ * frequencyHz()) - 1.0);
    // The carry is negative. With a minimum of 10 ticks, a jump of 0 ticks runs for 10 and leaves
    // -10; a second jump right after it starts at -10, runs for 10 and leaves -20 for the next
    // segment.
    if (g < shortest)
    {
        carry_ = g - shortest;
        g = shortest;
    }
    g += remainder_;
    // A segment takes at least one tick. If g was only 0.3, the remainder becomes -0.7 and the
    // next segment gives the time back.
    const int ticks = std::max(ticksFrom(g), 1);
    remainder_ = ticks < kNever ? g - ticks : 0.0;
    *increment_ =
        clampIncrement(safeDivide(targetLevel_ - *value_, static_cast<float>(ticks)), 2.01f);
    *count_ = ticks;
}

void LFO5_c::noteOn(int row, Note_c note, int reuse, int legato)
{
    Part_c::noteOn(row, note, reuse, legato);
    if (!hasRow() || !bound_) return;
    // Any kind but kNotifyChange marks the settings as dirty, so takeSettings() right after it
    // reloads them for this note.
    notify(kNotifyNoteStart, row, -1);
    takeSettings();
    // The running LFO keeps its phase, level and fade; only the cached settings have been renewed.
    if (keepRunning_ && reuse && param(kFreeRun) != kFreeRunPhase) return;
    *value_ = 0.0f;
    *count_ = 0;
    *increment_ = 0.0f;
    remainder_ = 0.0;
    targetLevel_ = 0.0f;
    carry_ = 0.0;
    takeRandomPair(true);
    // During the delay value and increment stay 0, and run() calls startCycle() once the count is
    // used up. Without a delay startCycle() runs at once.
    delayPhase_ = -2;
    fadeElapsed_ = 0;
    const float rate = controlRateHz();
    const int delay =
        rate > kControlRateForTimesHz ? ticksFrom(rate * (param(kDelay) / 1000.0)) : -1;
    if (delay <= 0)
        startCycle();
    else
        *count_ = delay;
}

// Sets the fade state before stepTo(), since level() scales by it. With no fade, fadeTicks_
// becomes kNever, which also keeps the reciprocal's divisor from being 0.
void LFO5_c::startCycle()
{
    delayPhase_ = -1;
    const float rate = controlRateHz();
    fadeTicks_ = rate > kControlRateForTimesHz ? ticksFrom(rate * (param(kAttack) / 1000.0)) : -1;
    fadeElapsed_ = 0;
    if (fadeTicks_ <= 0)
    {
        delayPhase_ = 0;
        fadeTicks_ = kNever;
    }
    fadeReciprocal_ = 1.0 / fadeTicks_;
    *value_ = 0.0f;
    *count_ = 0;
    stepTo(0);
    // The factor 0.999 keeps the random phase below a full cycle.
    const double p = param(kFreeRun) == kFreeRunFree ? os::rand15() / 32767.0 * 0.999 : startPhase_;
    // Random shapes always begin at their first breakpoint. For the others seekPhase() replaces
    // the position, count and remainder that stepTo(0) has just set.
    if (p > 0.0 && waveform_ < kNoise)
    {
        seekPhase(p);
        if (delayPhase_ == -1)
        {
            // The fade-in starts from 0 wherever the cycle starts.
            *value_ = 0.0f;
            *increment_ = 0.0f;
        }
    }
    // The first segment was given the level for 0 elapsed ticks; its length counts from the next
    // one on.
    fadeElapsed_ = *count_;
}

void LFO5_c::run()
{
    if (!bound_) return;
    takeSettings();
    switch (delayPhase_)
    {
    case -2: // the delay is over
        startCycle();
        break;
    // Snapping to the target removes the rounding error of the summed increments before the next
    // ramp begins.
    case 0:
        *value_ = targetLevel_;
        stepTo(state_ + 1);
        break;
    default:
        // Each target is scaled by the ticks elapsed when its segment starts. A fade of 1000 ticks
        // over segments of 250 gives factors 0, 0.25, 0.5, 0.75, then full level.
        if (fadeElapsed_ >= fadeTicks_)
        {
            delayPhase_ = 0;
            fadeTicks_ = kNever;
        }
        stepTo(state_ + 1);
        fadeElapsed_ += *count_;
        break;
    }
}

// Finds the breakpoint whose span holds p and interpolates within it. Triangle, symmetry 0.5, p =
// 0.3: breakpoint 1 spans 0.25 to 0.5, q = 0.2, so the level is 0.8 on the way from 1 to 0.
void LFO5_c::seekPhase(double p)
{
    if (!bound_) return;
    p = std::clamp(p, 0.0, 1.0);
    carry_ = 0.0;
    const Shape& s = shape();
    int at = s.count - 1;
    double q = 0.0;
    double c = 0.0; // cycle share before breakpoint i
    for (int i = 0; i < s.count; ++i)
    {
        const double part = scaledShare(i);
        // The last end is forced to 1 because rounded shares such as k24th may add up to slightly
        // less. The test end > c passes over jumps, which have no span.
        const double end = i == s.count - 1 ? 1.0 : c + part;
        if (end >= p && end > c)
        {
            at = i;
            q = safeDivideDouble(p - c, part);
            break;
        }
        c += part;
    }
    // At the end of a span the next breakpoint with a real length is taken from its start, so a
    // sawtooth sought to 1.0 lands at the top, after the jump.
    if (q > 0.9999)
    {
        for (int n = 0; n < s.count; ++n)
        {
            at = (at + 1) % s.count;
            if (s.points[at].share > 1e-4) break;
        }
        q = 0.0;
    }
    else
    {
        q = std::clamp(q, 0.0, 1.0);
    }
    state_ = at;
    const double left = duration(at) * speedFactor_ * (1.0 - q);
    const int ticks = std::max(ticksFrom(left), 1);
    remainder_ = std::max(left - ticks, 0.0);
    const float previous = level(at == 0 ? s.count - 1 : at - 1);
    const float target = level(at);
    *value_ = previous + (target - previous) * static_cast<float>(q);
    *count_ = ticks;
    *increment_ = clampIncrement(safeDivide(target - *value_, static_cast<float>(ticks)), 2.0f);
    targetLevel_ = target;
}

void LFO5_c::changeSpeed(float x)
{
    const double exponent = std::isnan(x) ? 0.0
                                          : std::clamp(static_cast<double>(x), -kSpeedExponentLimit,
                                                       kSpeedExponentLimit);
    const double factor = std::pow(4.0, -exponent);
    // Rescales the ticks left in the running segment and aims again at the same target. Going from
    // x = 0 to 1 turns 1000 ticks into 250 with a ramp four times as steep. Counts of 3 or less
    // just run out.
    if (bound_ && *count_ > 3)
    {
        *count_ = std::max(ticksFrom(factor / speedFactor_ * *count_ + 0.5), 1);
        *increment_ =
            clampIncrement(safeDivide(targetLevel_ - *value_, static_cast<float>(*count_)), 2.01f);
    }
    // Stored only now, as the rescaling above needs the old factor for its ratio.
    speedFactor_ = factor;
    lastSpeed_ = x;
}

double LFO5_c::addRemainder(double x)
{
    // The next stepTo() adds this to its duration; a new note or seekPhase() overwrites it first.
    remainder_ += x;
    return remainder_;
}

void LFO5_c::getPhaseInfo(LfoPhaseInfo& info) const
{
    // Reset first, so without a row the caller gets zeros. Values come from row 0, not the playing
    // one, and leave out the speed modulation.
    info = LfoPhaseInfo{};
    const Parameter_c* row = getParamRow(0);
    if (row == nullptr) return;
    const int freeRun = row[kFreeRun].getValue();
    // One control tick spans 8 samples here: 1 Hz at a control rate of 5512.5 Hz gives 1/44100
    // cycle per sample.
    info.incrementPerSample = rowFrequencyHz(row) / (8.0 * controlRateHz());
    info.startPhase = freeRun == kFreeRunFree ? 0.0 : row[kPhase].getValue() / 1000.0;
    info.restartOnFirstNote = freeRun == kFreeRunPhaseMon;
}
