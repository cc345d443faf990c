/*
 * Produces a slow control signal as a series of straight ramps, each given by a value, a step per
 * tick and a tick count. noteOn() prepares the first ramp; when the driver's count has ended,
 * run() reads the shared outputs back, lets nextPoint() or nextRandom() fill the work fields and
 * writes them out again. Between calls state_ holds the position: a breakpoint index for the drawn
 * waveforms, an index into the random table for the other two. setPhase() and setRateMod()
 * recompute the same three numbers in the middle of a cycle.
 */
#include "import/LFOSimp_c.h"

#include "platform/os/Rand15.h"
#include "services/SafeDivide.h"
#include "core/HostTempo.h"
#include "core/ParaDecl.h"
#include "core/NoteLengths.h"
#include "core/ParaSet_c.h"
#include "core/Parameter_c.h"

#include <algorithm>
#include <cmath>

// The cells have no separator, so a label of five characters touches its neighbour: "11/1613/16"
// is 11/16 followed by 13/16. Shorter labels need their padding, or every later cell shifts.
const char LFOSimp_c::kNoteValueCells[] = "Off  16/1*16/1 16/1T 8/1* 8/1  8/1T 4/1* 4/1  4/1T"
                                          " 2/1* 2/1  2/1T 1/1* 1/1  1/1T 1/2* 1/2  1/2T 1/4*"
                                          " 1/4  1/4T 1/8* 1/8  1/8T1/16*1/16 1/16T1/32*1/32 "
                                          "1/32T 1/64 5/16 7/16 9/16 5/8 11/1613/16 7/8 15/16";
// The values -13 to 26 make 40 cells: 40 * 5 characters plus the terminating zero, 201 bytes.
static_assert(sizeof LFOSimp_c::kNoteValueCells ==
              (LFOSimp_c::kNoteLast - LFOSimp_c::kNoteOff + 1) * kNoteCellWidth + 1);

// A point of duration 0 is a jump; noise and sample-and-hold draw from the
// random bytes instead.
const LFOSimp_c::Shape LFOSimp_c::kShapes[kWaveformCount] = {
    {{{10, 30, 0},
      {8, 45, 0},
      {6, 50, 0},
      {2, 50, 0},
      {6, 45, 0},
      {8, 30, 0},
      {10, 0, 0},
      {10, -30, 1},
      {8, -45, 1},
      {6, -50, 1},
      {2, -50, 1},
      {6, -45, 1},
      {8, -30, 1},
      {10, 0, 1}},
     14},
    {{{25, 50, 0}, {25, 0, 0}, {25, -50, 1}, {25, 0, 1}}, 4},
    {{{0, 50, 0}, {50, 0, 0}, {50, -50, 1}}, 3},
    {{{0, 50, 0}, {50, 50, 0}, {0, -50, 1}, {50, -50, 1}}, 4},
    {{{50, 0, 1}}, 2},
    {{{50, 0, 1}}, 2},
};

namespace
{
constexpr double kMinimumSyncTempoBpm = 6.0;
constexpr double kRandomTicksShare = 0.125; // eight random values per cycle
// Just under 256, so that phase 1.0 still falls on table index 255.
constexpr double kPhaseScale = 255.999999999744;
} // namespace

LFOSimp_c::LFOSimp_c()
{
    for (uint8_t& b : random_)
        b = static_cast<uint8_t>(os::rand15() & 0xFF);
}
LFOSimp_c::~LFOSimp_c() = default;

void LFOSimp_c::declareParameters(ParaSet_c*& holder, int setCount)
{
    static constexpr ParaDecl kColumns[] = {
        pd::numeric(kVersion, "Version", nullptr, 0.0f, 200, 9900, 2, 200),
        pd::onOff(kOnOff, "S0 On/Off", 1),
        pd::enumeration(kWaveform, "Waveform", nullptr, 0, kWaveformCount - 1, 6, kTriangle,
                        "Sine  TriangSawtooSquareNoise Sam&Ho"),
        pd::numeric(kFrequencyHz, "Frequency", "Hz", 4.0f, 1, 3200, 2, 100),
        pd::onOff(kSync, "Sync", 1),
        pd::enumeration(kNoteValue, "Frequency", "Notes", kNoteOff, kNoteLast, kNoteCellWidth,
                        kNoteOff, kNoteValueCells),
        pd::numeric(kUnused6, "Unused", nullptr, 0.0f, 0, 96, 0, 0),
        pd::numeric(kReserve7, "Reserve", nullptr, 0.0f, 0, 1, 0, 0),
        pd::numeric(kReserve8, "Reserve", nullptr, 0.0f, 0, 1, 0, 0),
        pd::numeric(kUnused9, "Unused", nullptr, 0.0f, 0, 1, 0, 0),
        pd::numeric(kSymmetry, "Symmetry", "%", 0.0f, 4, 96, 2, 50),
    };
    static_assert(pd::fitsColumns(kColumns, kParamCount));
    declareFrom(holder, setCount, kParamCount, kColumns);
}

// A parameter of -1 is let through like a change of "Sync" itself. Clearing the note value is what
// returns rateHz() to the free frequency, because the rate calculation looks at the note value and
// not at "Sync".
void LFOSimp_c::applySyncRule(Part_c& module, int set, int parameter)
{
    if (parameter != kSync && parameter != -1) return;
    if (module.getParaSet() == nullptr || module.isOn(set, kSync)) return;
    module.setInt(set, kNoteValue, kNoteOff);
    module.setBool(set, kSync, true);
}

void LFOSimp_c::onParamChanged(int set, int parameter)
{
    Part_c::onParamChanged(set, parameter);
    applySyncRule(*this, set, parameter);
}

int LFOSimp_c::waveform() const
{
    return std::clamp(param(kWaveform), 0, kWaveformCount - 1);
}

bool LFOSimp_c::isRandom() const
{
    const int w = waveform();
    return w == kNoise || w == kSampleHold;
}

int LFOSimp_c::pointCount(int waveform)
{
    return kShapes[std::clamp(waveform, 0, kWaveformCount - 1)].count;
}

float LFOSimp_c::pointLevel(int waveform, int i)
{
    const Shape& shape = kShapes[std::clamp(waveform, 0, kWaveformCount - 1)];
    return static_cast<float>(shape.points[std::clamp(i, 0, shape.count - 1)].level) / 50.0f;
}

// At 120 BPM a note value of half a beat gives 120 / (60 * 0.5) = 4 Hz. With the note value off,
// or a tempo below 6 BPM, the free frequency counts; without a row the rate is 0.
double LFOSimp_c::rateHz() const
{
    const int note = param(kNoteValue);
    const double tempo = sharedTempoBpm();
    if (note > kNoteOff && tempo >= kMinimumSyncTempoBpm)
        return tempo / (60.0 * noteSyncBeats(note));
    const Parameter_c* row = getCurrentRow();
    return row != nullptr ? row[kFrequencyHz].getScaled() : 0.0;
}

// Symmetry s scales first-half points by 2s and second-half points by 2(1 - s). With s = 0.75 the
// triangle's four 25% points last 0.375, 0.375, 0.125 and 0.125, so the cycle still adds up to 1.
// Values within 0.001 of one half leave the table's shares as they are.
double LFOSimp_c::pointDuration(int i) const
{
    const Shape& shape = kShapes[waveform()];
    const Point& p = shape.points[std::clamp(i, 0, shape.count - 1)];
    double d = p.percent * 0.01;
    const Parameter_c* row = getCurrentRow();
    const double s = row != nullptr ? row[kSymmetry].getScaled() : 0.5;
    if (s < 0.499 || s > 0.501) d *= p.half == 0 ? 2.0 * s : 2.0 * (1.0 - s);
    return d;
}

double LFOSimp_c::rawTicks(double share) const
{
    return safeDivideDouble(controlRateHz(), rateHz()) * std::exp2(-2.0 * rateMod_) *
           keyTimeFactor_ * velocityTimeFactor_ * share;
}

// The difference between the exact and the whole tick count goes into the next segment, so
// rounding does not add up to a wrong rate. If 10.4 ticks are handed out as 10, the next segment
// starts its sum with 0.4.
int LFOSimp_c::segmentTicks(int point)
{
    const double ticks = rawTicks(pointDuration(point)) + tickCarry_;
    const int whole = ticksFrom(ticks);
    tickCarry_ = static_cast<float>(ticks - whole);
    // At the upper limit the difference can be huge and would distort the segments that follow.
    if (whole >= kNever) tickCarry_ = 0.0f;
    return whole;
}

// Aims a ramp from workValue_ at the level of the given point; an index outside the shape starts
// the cycle again at 0. The square shows the loop: point 0 has no duration, so the value jumps to
// 1 and point 1 then holds it there for half a cycle.
void LFOSimp_c::nextPoint(int point)
{
    if (!hasRow() || controlRateHz() <= 1.0f) return;
    const int count = pointCount(waveform());
    int p = point >= count || point < 0 ? 0 : point;
    const int first = p;
    for (;;)
    {
        // Each cycle starts from exactly 0, which drops any error the driver's repeated adding has
        // left.
        if (p == 0) workValue_ = 0.0f;
        state_ = p;
        targetLevel_ = pointLevel(waveform(), p);
        const int ticks = segmentTicks(p);
        if (ticks > 0)
        {
            workStep_ = std::clamp(safeDivide(targetLevel_ - workValue_, static_cast<float>(ticks)),
                                   -2.0f, 2.0f);
            workCount_ = std::min(ticks, kNever);
            return;
        }
        // A jump: take the level and go on with the next point.
        workValue_ = targetLevel_;
        p = p + 1 >= count ? 0 : p + 1;
        if (p == first)
        {
            // A cycle of no length: hold briefly.
            workStep_ = 0.0f;
            workCount_ = 8;
            return;
        }
    }
}

// Takes the next table entry, wrapping after 255. At 6000 control ticks per second and 2 Hz a
// cycle has 3000 ticks, so each value lasts 375. Noise ramps to the new level; sample-and-hold
// jumps there and stays.
void LFOSimp_c::nextRandom()
{
    if (!hasRow()) return;
    state_ = (state_ + 1) & 255;
    targetLevel_ = randomLevel(state_);
    const double ticks = rawTicks(1.0) * kRandomTicksShare;
    const int count = std::clamp(ticksFrom(ticks), 1, kNever);
    if (waveform() == kNoise)
    {
        workStep_ =
            std::clamp((targetLevel_ - workValue_) / static_cast<float>(count), -2.0f, 2.0f);
    }
    else
    {
        workValue_ = targetLevel_;
        workStep_ = 0.0f;
    }
    workCount_ = count;
}

void LFOSimp_c::readOutputs()
{
    workValue_ = *value_;
    workStep_ = *increment_;
    workCount_ = *count_;
}

void LFOSimp_c::writeOutputs()
{
    *value_ = workValue_;
    *increment_ = workStep_;
    *count_ = workCount_;
}

void LFOSimp_c::noteOn(int row, Note_c note, int reuse, int legato)
{
    Part_c::noteOn(row, note, reuse, legato);
    if (!hasRow() || !isBound()) return;
    if (!reuse) workValue_ = 0.0f;
    if (!legato)
    {
        keyTimeFactor_ = 1.0f;
        velocityTimeFactor_ = 1.0f;
        workCount_ = 0;
        workStep_ = 0.0f;
        if (isRandom())
        {
            state_ = os::rand15() % 256;
            nextRandom();
        }
        else
        {
            nextPoint(0);
        }
    }
    // A reused voice keeps the segment its driver is playing; run() reads that one back when its
    // count ends.
    if (!reuse) writeOutputs();
}

void LFOSimp_c::run()
{
    if (!hasRow() || !isBound()) return;
    readOutputs();
    if (isRandom())
        nextRandom();
    else
        nextPoint(state_ + 1);
    // nextPoint() can return without planning a segment, which would leave the expired count in
    // place.
    workCount_ = std::max(workCount_, 1);
    writeOutputs();
}

double LFOSimp_c::phaseIncrement(int set) const
{
    const Parameter_c* row = getParamRow(set);
    const float reciprocal = getSampleRateReciprocal();
    if (row == nullptr || !(reciprocal > 0.0f)) return 0.0;
    double rate = row[kFrequencyHz].getScaled();
    const int note = row[kNoteValue].getValue();
    const double tempo = sharedTempoBpm();
    if (note > kNoteOff && tempo >= kMinimumSyncTempoBpm)
        rate = tempo / (60.0 * noteSyncBeats(note));
    const int w = row[kWaveform].getValue();
    // setPhase() spreads 0..1 over the whole random table, and 256 values at eight per cycle are
    // 32 cycles.
    if (w == kNoise || w == kSampleHold) rate *= 1.0 / 32.0;
    return std::max(rate * reciprocal, 0.0);
}

void LFOSimp_c::setPhase(float x)
{
    if (!hasRow() || !isBound()) return;
    const double phase = std::clamp(static_cast<double>(x), 0.0, 1.0);
    if (isRandom())
    {
        // Phase 0.3 gives position 76.8: the value lies 80% of the way from entry 76 to entry 77,
        // and a fifth of that entry's time is left. Entry 256 wraps to 0 inside randomByte().
        const double position = phase * kPhaseScale;
        const int q = std::clamp(static_cast<int>(position), 0, 255);
        const float c = randomLevel(q);
        const float d = randomLevel(q + 1);
        const double fraction = position - q;
        state_ = (q + 1) & 255;
        targetLevel_ = d;
        const double ticks = safeDivideDouble(1.0, rateHz()) * controlRateHz() * (1.0 - fraction) *
                             kRandomTicksShare;
        workCount_ = std::clamp(ticksFrom(ticks), 1, kNever);
        if (waveform() == kNoise)
        {
            workValue_ = c + (d - c) * static_cast<float>(fraction);
            workStep_ = (d - workValue_) / static_cast<float>(workCount_);
        }
        else
        {
            workValue_ = d;
            workStep_ = 0.0f;
        }
        workStep_ = std::clamp(workStep_, -1.0f, 1.0f);
        writeOutputs();
        return;
    }
    const int w = waveform();
    const int count = pointCount(w);
    double a = 0.0;
    int i = 0;
    double f = 0.0;
    for (; i < count; ++i)
    {
        // The last point ends at exactly 1, so rounding in the sum cannot leave phase 1.0 without
        // a segment. For the triangle, phase 0.3 falls in point 1 (0.25 to 0.5) with f = 0.2, and
        // the value is 1 - 0.2 = 0.8.
        const double b = i == count - 1 ? 1.0 : a + pointDuration(i);
        // Jumps have b == a and are passed over; their level still serves as the start of the next
        // segment.
        if (b > a && b >= phase)
        {
            f = std::clamp(safeDivideDouble(phase - a, b - a), 0.0, 1.0);
            break;
        }
        a = b;
    }
    i = std::min(i, count - 1);
    const float level = pointLevel(w, i);
    const float previous = i == 0 ? 0.0f : pointLevel(w, i - 1);
    state_ = i;
    targetLevel_ = level;
    workCount_ = std::clamp(ticksFrom(rawTicks(pointDuration(i)) * (1.0 - f)), 1, kNever);
    workValue_ = previous + (level - previous) * static_cast<float>(f);
    workStep_ = std::clamp((level - workValue_) / static_cast<float>(workCount_), -1.0f, 1.0f);
    writeOutputs();
}

// The outputs are read first because the driver has moved the value and count since they were
// written. Going from 0 to 0.5 halves the time left: 100 ticks become about 50 and the step
// doubles, so the value does not jump and the end level stays.
void LFOSimp_c::setRateMod(float x)
{
    if (!isBound()) return;
    readOutputs();
    if (x != rateMod_)
    {
        const double factor = std::exp2(2.0 * (static_cast<double>(rateMod_) - x));
        const float end =
            std::clamp(static_cast<float>(workCount_) * workStep_ + workValue_, -1.0f, 1.0f);
        workCount_ = std::max(ticksFrom(workCount_ * factor + 0.5), 1);
        rateMod_ = x;
        workStep_ = (end - workValue_) / static_cast<float>(workCount_);
    }
    writeOutputs();
}
