// The wave toolbox. Plain sequential loops over contiguous floats, which the
// compiler vectorises; nothing allocates.
#include "instrument/WaveBase_c.h"

#include "services/SafeDivide.h"

#include <algorithm>
#include <cmath>

int WaveBase_c::driftRampLength(int count)
{
    // 100 samples give ramps of 25, 200 give 40 and 2048 give 102. A ramp is at most about a
    // quarter of the array, so the two never overlap.
    const double fraction = count < 128 ? 0.25 : count < 256 ? 0.2 : count < 1024 ? 0.1 : 0.05;
    return std::max(1, static_cast<int>(count * fraction + 0.5));
}

void WaveBase_c::removeDrift(float* values, int count, double sum)
{
    if (values == nullptr || count <= 40) return;
    const int ramp = driftRampLength(count);
    // Each ramp sums to half its length times the offset, so the trapezoid's area is offset *
    // (count - ramp). For 100 samples that is 50 flat plus twice 12.5, or 75.
    const float offset = static_cast<float>(sum / (count - ramp));
    // Samples within -1..1 can grow to 1 + |offset| by the subtraction; this gain brings them back
    // into range.
    const float gain = safeDivide(1.0f, 1.0f + std::fabs(offset));
    const float rampSteps = static_cast<float>(ramp - 1); // at least 9 above 40 samples
    for (int i = 0; i < ramp; ++i)
        values[i] = (values[i] - offset * static_cast<float>(i) / rampSteps) * gain;
    for (int i = ramp; i < count - ramp; ++i)
        values[i] = (values[i] - offset) * gain;
    const int tail = count - ramp;
    // Mirrors the first ramp: the first tail sample loses the whole offset, the last one nothing.
    for (int i = tail; i < count; ++i)
        values[i] = (values[i] - offset * (1.0f - static_cast<float>(i - tail) / rampSteps)) * gain;
}

void WaveBase_c::removeDc(float* values, int count)
{
    if (values == nullptr) return;
    double sum = 0.0;
    for (int i = 0; i < count; ++i)
        sum += values[i];
    removeDrift(values, count, sum);
}

float WaveBase_c::integrate(float* values, int count)
{
    if (values == nullptr || count <= 0) return 0.0f;
    for (int i = 1; i < count; ++i)
        values[i] += values[i - 1];
    return values[count - 1];
}

void WaveBase_c::differentiate(float* values, int count)
{
    if (values == nullptr) return;
    // Runs backwards so that values[i - 1] is still the original sample; forwards it would already
    // be a difference.
    for (int i = count - 1; i >= 1; --i)
        values[i] -= values[i - 1];
}

void WaveBase_c::normalizePair(float* first, float* second, int count)
{
    if (first == nullptr || second == nullptr) return;
    float highest = 0.0f;
    float lowest = 0.0f;
    for (const float* a : {first, second})
        for (int i = 0; i < count; ++i)
        {
            highest = std::max(highest, a[i]);
            lowest = std::min(lowest, a[i]);
        }
    // Peaks of 0.5 and -0.8 offer gains of 2 and 1.25, and the smaller keeps both sides within 1.
    // A side without samples offers 1000, which also caps the gain.
    const double up = highest > 0.0f ? 1.0 / highest : 1000.0;
    const double down = lowest < 0.0f ? -1.0 / lowest : 1000.0;
    const double gain = std::min(up, down);
    for (float* a : {first, second})
        for (int i = 0; i < count; ++i)
            a[i] = static_cast<float>(a[i] * gain);
}

double WaveBase_c::normalizeGain(float peak)
{
    // The floor avoids dividing by zero for a silent array.
    const double gain = peak > 0.000001 ? 1.0 / peak : 1000000.0;
    return (gain >= 1.0 && gain <= 1.01) ? 0.0 : gain;
}

double WaveBase_c::normalize(float* values, int count)
{
    if (values == nullptr) return 0.0;
    float peak = 0.0f;
    for (int i = 0; i < count; ++i)
        peak = std::max(peak, std::fabs(values[i]));
    const double gain = normalizeGain(peak);
    // Zero is a marker, not a factor: a peak of 0.995 would need 1.005, so the samples stay and 1
    // is reported. A peak of 1.25 is scaled by 0.8.
    if (gain == 0.0) return 1.0;
    for (int i = 0; i < count; ++i)
        values[i] = static_cast<float>(values[i] * gain);
    return gain;
}
