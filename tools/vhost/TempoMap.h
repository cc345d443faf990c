// Where the music is at a point of the render: tempo, position in quarter
// notes and the bar it falls in, as a host reports it to a plug-in. Tempo
// changes are kept in seconds; each segment runs at one tempo from its start.
#pragma once

#include <vector>

namespace vhost
{

class TempoMap
{
public:
    struct TempoSegment
    {
        double startSeconds;
        double startQuarters;
        double bpm; // > 0
    };
    struct MeterSegment
    {
        double startQuarters; // bars count from here
        int numerator;        // 1..255
        int denominator;      // power of two
    };
    struct Meter
    {
        int numerator;
        int denominator;
        double barStartQuarters;
    };

    TempoMap() : TempoMap(120.0) {}
    explicit TempoMap(double bpm);

    // Changes arrive in time order; a change at the time of the last one replaces it.
    void changeTempo(double seconds, double bpm);
    void changeMeter(double quarters, int numerator, int denominator);

    double bpmAt(double seconds) const { return segmentAt(seconds).bpm; }
    double quartersAt(double seconds) const;
    Meter meterAt(double quarters) const;

private:
    const TempoSegment& segmentAt(double seconds) const;

    std::vector<TempoSegment> tempo; // never empty, ascending starts
    std::vector<MeterSegment> meter; // never empty, ascending starts
};

} // namespace vhost
