// Segment planning and continuation for the curved envelope moves.
#include "instrument/Envelope_c.h"

#include "instrument/DspMath.h"
#include "services/SafeDivide.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

// Splits a level move into short straight segments that together approximate a curve. planSegments
// fills the plan and starts its first segment through the bound value, increment and count
// pointers; nextSegment then hands out the later ones in turn. seekLevel enters an existing plan
// partway, so it has to follow planSegments. The scaling helpers bend times and levels by per-note
// values.
Envelope_c::Envelope_c() = default;
Envelope_c::~Envelope_c() = default;

void Envelope_c::noteOn(int row, Note_c note, int reuse, int legato)
{
    Part_c::noteOn(row, note, reuse, legato);
    // A legato note keeps the running plan; otherwise emptying it makes nextSegment report the end
    // until a new plan is laid out.
    if (!legato)
    {
        current_ = 0;
        segmentCount_ = 0;
    }
}

bool Envelope_c::nextSegment(float& increment, int& ticks)
{
    if (state_ < 90)
    {
        // Advances first, because planSegments or seekLevel has already started the current
        // segment.
        ++current_;
        if (current_ < segmentCount_)
        {
            increment = plan_[current_].increment;
            ticks = plan_[current_].ticks;
            return true;
        }
    }
    increment = 0.0f;
    ticks = 0;
    return false;
}

void Envelope_c::planSegments(float target, int ticks, float curve)
{
    // Segments of 12.5 ms.
    const int segmentTicks = static_cast<int>(static_cast<double>(controlRateHz()) * 0.0125);
    if (segmentTicks < 1 || !bound_) return;
    const float start = *value_;
    const float distance = start - target;
    int count = 1;
    // A move of 0.02 or less stays one straight segment, however long it lasts.
    if (distance > 0.02f || distance < -0.02f)
        count = ticksFrom(static_cast<double>(ticks) / segmentTicks + 0.5);
    count = std::clamp(count, 1, kMaxSegments);

    const bool slowFirst = curve > 1.0f;
    // Curve 1 gives exponent 1, a straight line. Both 0.5 and 1.5 give 2, but 1.5 starts slowly (r
    // squared) while 0.5 starts fast.
    const double exponent = slowFirst ? 1.0 / (2.0 - curve) : 1.0 / curve;
    const double step = 0.999999 / count;
    double previous = start;
    int64_t given = 0; // ticks handed to earlier segments
    for (int i = 0; i < count; ++i)
    {
        const double r = std::min((i + 1) * step, 1.0);
        const double y = slowFirst ? std::pow(r, exponent) : 1.0 - std::pow(1.0 - r, exponent);
        const double end = y * (static_cast<double>(target) - start) + start;
        // Dividing what is left by the segments left spreads the rounding: 100 ticks over 3
        // segments become 33, 33 and 34.
        const int t = std::max(static_cast<int>((int64_t{ticks} - given) / (count - i)), 1);
        plan_[i].endLevel = static_cast<float>(end);
        plan_[i].ticks = t;
        plan_[i].increment = static_cast<float>((end - previous) / t);
        previous = end;
        given += t;
    }
    segmentCount_ = count;
    current_ = 0;
    *increment_ = plan_[0].increment;
    *count_ = plan_[0].ticks;
}

// startLevel must be the level the plan began from, since segments store only their end levels.
void Envelope_c::seekLevel(float startLevel, float level)
{
    if (!bound_) return;
    const float b = std::clamp(level, 0.0001f, 0.9999f);
    float start = startLevel;
    for (int i = 0; i < segmentCount_; ++i)
    {
        Segment& s = plan_[i];
        const float end = s.endLevel;
        if (b >= std::min(start, end) && b <= std::max(start, end))
        {
            float f;
            if (start != end)
                f = std::min(safeDivide(b - start, end - start), 1.0f);
            else
                f = std::fabs(s.increment) > 1e-10f ? 1.0f : 0.0f;
            // The increment is kept and only the time shrinks: entering a 40-tick segment from
            // 0.25 to 0.75 at 0.375 leaves 30 ticks.
            s.ticks = std::max(s.ticks - static_cast<int>(static_cast<float>(s.ticks) * f), 1);
            current_ = i;
            *value_ = b;
            *increment_ = s.increment;
            *count_ = s.ticks;
            return;
        }
        start = end;
    }
    // No segment spans the level, so it is held for one tick on the last segment, after which
    // nextSegment finds nothing more.
    current_ = std::max(segmentCount_ - 1, 0);
    plan_[current_].ticks = 1;
    plan_[current_].increment = 0.0f;
    *value_ = b;
    *increment_ = 0.0f;
    *count_ = 1;
}

void Envelope_c::scaleTime(float& time, int index, float x, float sign)
{
    const float* m = noteValue(index);
    // A missing note value counts as 0, giving a zero exponent.
    const double y = std::clamp(static_cast<double>(x) * (m != nullptr ? *m : 0.0f), -1.0, 1.0);
    const double scaled = time * fastExp2x4(sign * y);
    time = scaled < 0.0 ? 0.0f : static_cast<float>(scaled);
}

void Envelope_c::scaleTimeDown(float& time, int index, float x)
{
    scaleTime(time, index, x, -1.0f);
}

void Envelope_c::scaleTimeUp(float& time, int index, float x)
{
    scaleTime(time, index, x, 1.0f);
}

float Envelope_c::offsetLevel(float level, int index)
{
    const float* m = noteValue(index);
    return std::clamp(level + (m != nullptr ? *m : 0.0f), 0.0f, 1.0f);
}
