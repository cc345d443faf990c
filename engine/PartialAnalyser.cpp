// PartialAnalyser: target preparation and the stepwise amplitude fit. The fit
// keeps the residual (synthesis minus target) and changes it by one partial's
// sine at a time, so a trial costs one pass over the 512 points; the residual
// is summed afresh at the start of every pass.
#include "engine/PartialAnalyser.h"

#include "services/SafeDivide.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>

namespace
{
constexpr int kMask = PartialAnalyser::kPoints - 1;
constexpr float kEntryAmplitude = 0.01f;
constexpr float kCoarseFactor = 1.259f; // 2 dB
constexpr float kFineFactor = 1.122f;   // 1 dB
constexpr float kSmallestLowered = 0.0001f;
} // namespace

PartialAnalyser::PartialAnalyser(const float* samples, int count)
{
    if (!samples || count <= 0) return;
    const double step = safeDivideDouble(2.0 * std::numbers::pi, kPoints);
    for (int i = 0; i < kPoints; ++i)
        sine_[static_cast<size_t>(i)] = static_cast<float>(std::sin(i * step));
    prepareTarget(samples, count);
    fit();
    finished_ = true;
}

void PartialAnalyser::prepareTarget(const float* samples, int count)
{
    if (count == kPoints)
        std::copy(samples, samples + kPoints, target_.begin());
    else if (count < kPoints)
    {
        // A shorter cycle is resampled over all 512 points, read as one
        // period: the point after the last sample is the first again.
        const double step = static_cast<double>(count) / kPoints;
        for (int i = 0; i < kPoints; ++i)
        {
            const double p = i * step;
            const int j = std::min(static_cast<int>(p), count - 1);
            const double f = p - j;
            const double next = samples[j + 1 < count ? j + 1 : 0];
            target_[static_cast<size_t>(i)] = static_cast<float>(samples[j] * (1.0 - f) + next * f);
        }
    }
    else
    {
        // Each point averages count / 512 samples; a sample that straddles a
        // boundary counts with its share on either side.
        const double width = static_cast<double>(count) / kPoints;
        for (int k = 0; k < kPoints; ++k)
        {
            const double start = k * width;
            const double end = std::min((k + 1) * width, static_cast<double>(count));
            double sum = 0.0;
            for (int64_t j = static_cast<int64_t>(start); j < count && static_cast<double>(j) < end;
                 ++j)
            {
                const double share = std::min(static_cast<double>(j + 1), end) -
                                     std::max(static_cast<double>(j), start);
                sum += samples[j] * share;
            }
            target_[static_cast<size_t>(k)] = static_cast<float>(sum / width);
        }
    }
    float peak = 0.001f;
    for (const float v : target_)
        peak = std::max(peak, std::fabs(v));
    const float gain = safeDivide(1.0f, peak);
    for (float& v : target_)
        v *= gain;
}

float PartialAnalyser::errorWith(int k, float delta) const
{
    float error = 0.0f;
    if (delta == 0.0f)
    {
        for (const float r : residual_)
            error += std::fabs(r);
        return error;
    }
    for (int n = 0; n < kPoints; ++n)
        error += std::fabs(residual_[static_cast<size_t>(n)] +
                           delta * sine_[static_cast<size_t>((k * n) & kMask)]);
    return error;
}

void PartialAnalyser::setAmplitude(int k, float amplitude)
{
    const float before = result_.getAmplitude(k);
    result_.setAmplitude(k, amplitude);
    const float delta = result_.getAmplitude(k) - before;
    if (delta == 0.0f) return;
    for (int n = 0; n < kPoints; ++n)
        residual_[static_cast<size_t>(n)] += delta * sine_[static_cast<size_t>((k * n) & kMask)];
}

void PartialAnalyser::fit()
{
    for (int k = 1; k <= kPartials; ++k)
        result_.setAmplitude(k, 0.0f);
    for (int pass = 1; pass <= kPasses; ++pass)
    {
        if (pass <= kPartials) result_.setAmplitude(pass, kEntryAmplitude);
        const int inPlay = std::min(pass, kPartials);
        const float factor = pass <= kPartials ? kCoarseFactor : kFineFactor;

        // The synthesis of the current amplitudes, minus the target.
        for (int n = 0; n < kPoints; ++n)
            residual_[static_cast<size_t>(n)] = -target_[static_cast<size_t>(n)];
        for (int k = 1; k <= inPlay; ++k)
            if (const float a = result_.getAmplitude(k); a != 0.0f)
                for (int n = 0; n < kPoints; ++n)
                    residual_[static_cast<size_t>(n)] +=
                        a * sine_[static_cast<size_t>((k * n) & kMask)];

        float error = errorWith(0, 0.0f);
        for (int k = 1; k <= inPlay; ++k)
        {
            const float b = result_.getAmplitude(k);
            const float up = b * factor;
            const float errorUp = errorWith(k, up - b);
            if (errorUp < error)
            {
                setAmplitude(k, up);
                error = errorWith(0, 0.0f);
                continue;
            }
            if (!(b > kSmallestLowered)) continue;
            const float down = b / factor;
            if (errorWith(k, down - b) < error)
            {
                setAmplitude(k, down);
                error = errorWith(0, 0.0f);
            }
        }
    }
}
