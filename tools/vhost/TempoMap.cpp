/*
 * Keeps tempo and meter as segments and answers a query from the last segment starting at or
 * before it. Tempo segments also store their start in quarters, so a position needs one segment
 * only; meter changes are placed in quarters, so callers turn seconds into quarters first.
 */
#include "TempoMap.h"

#include <algorithm>
#include <cmath>

namespace vhost
{

TempoMap::TempoMap(double bpm) : tempo{{0.0, 0.0, bpm}}, meter{{0.0, 4, 4}} {}

void TempoMap::changeTempo(double seconds, double bpm)
{
    if (seconds <= tempo.back().startSeconds)
    {
        tempo.back().bpm = bpm;
        return;
    }
    // At 120 bpm a change at 2 s starts at quarter 4, computed before the new segment exists.
    tempo.push_back({seconds, quartersAt(seconds), bpm});
}

void TempoMap::changeMeter(double quarters, int numerator, int denominator)
{
    if (quarters <= meter.back().startQuarters)
        meter.back() = {meter.back().startQuarters, numerator, denominator};
    else
        meter.push_back({quarters, numerator, denominator});
}

const TempoMap::TempoSegment& TempoMap::segmentAt(double seconds) const
{
    size_t i = tempo.size() - 1;
    while (i > 0 && tempo[i].startSeconds > seconds)
        --i;
    return tempo[i];
}

double TempoMap::quartersAt(double seconds) const
{
    const TempoSegment& s = segmentAt(seconds);
    return s.startQuarters + (seconds - s.startSeconds) * s.bpm / 60.0;
}

TempoMap::Meter TempoMap::meterAt(double quarters) const
{
    size_t i = meter.size() - 1;
    while (i > 0 && meter[i].startQuarters > quarters)
        --i;
    const MeterSegment& m = meter[i];
    // In 6/8 a bar is 3 quarters, so counting from 0, position 7.5 lies in the bar starting at 6.
    const double barQuarters = 4.0 * m.numerator / m.denominator;
    const double bars = std::floor((quarters - m.startQuarters) / barQuarters);
    return {m.numerator, m.denominator, m.startQuarters + std::max(bars, 0.0) * barQuarters};
}

} // namespace vhost
