// The heard-difference measure of the effect rig.
#include "support/EffectRig.h"

#include <kiss_fftr.h>

#include <algorithm>
#include <cmath>

namespace effectrig
{
namespace
{
constexpr double kPi = 3.14159265358979323846;

// Third-octave band energies of every frame of one channel, in dB.
std::vector<std::vector<double>> bandLevels(const std::vector<float>& x, double rateHz, int frame)
{
    // One row per frame, one column per band; a channel shorter than one frame gives no rows at
    // all.
    std::vector<std::vector<double>> levels;
    kiss_fftr_cfg cfg = kiss_fftr_alloc(frame, 0, nullptr, nullptr);
    std::vector<float> in(static_cast<size_t>(frame));
    std::vector<kiss_fft_cpx> out(static_cast<size_t>(frame / 2 + 1));
    std::vector<double> edges;
    // Each edge is a cube root of two above the last, so 40 Hz is followed by about 50.4, 63.5 and
    // 80 Hz, and band b lies between edges b and b + 1.
    for (double hz = 40.0; hz < std::min(18000.0, rateHz / 2); hz *= std::pow(2.0, 1.0 / 3.0))
        edges.push_back(hz);
    // Frames overlap by half, and a tail too short for a whole frame is not measured.
    for (size_t at = 0; at + static_cast<size_t>(frame) <= x.size();
         at += static_cast<size_t>(frame / 2))
    {
        for (int i = 0; i < frame; ++i)
            in[static_cast<size_t>(i)] =
                static_cast<float>(x[at + static_cast<size_t>(i)] *
                                   (0.5 - 0.5 * std::cos(2.0 * kPi * (i + 0.5) / frame)));
        kiss_fftr(cfg, in.data(), out.data());
        std::vector<double> bands(edges.size() - 1, 0.0);
        for (size_t b = 0; b + 1 < edges.size(); ++b)
        {
            // Rounding up at both ends gives neighbouring bands no bin in common. With 2048 frames
            // at 44100 Hz, 40 to 50.4 Hz spans 1.86 to 2.34 and takes bin 2 alone, while 50.4 to
            // 63.5 Hz spans 2.34 to 2.95 and takes none.
            const size_t lo = static_cast<size_t>(std::ceil(edges[b] * frame / rateHz));
            const size_t hi = static_cast<size_t>(std::ceil(edges[b + 1] * frame / rateHz));
            // Keeps the logarithm finite: a silent or binless band reads -300 dB.
            double e = 1e-30;
            for (size_t k = lo; k < hi && k < out.size(); ++k)
                e += static_cast<double>(out[k].r) * out[k].r +
                     static_cast<double>(out[k].i) * out[k].i;
            bands[b] = 10.0 * std::log10(e);
        }
        levels.push_back(bands);
    }
    kiss_fftr_free(cfg);
    return levels;
}
} // namespace

// Not symmetric: a alone decides which cells count, so the reference render belongs there.
HeardDifference heardDifference(const Stereo& a, const Stereo& b, double rateHz, double floorDb)
{
    HeardDifference d;
    double sum = 0.0;
    size_t cells = 0;
    for (int c = 0; c < 2; ++c)
    {
        const auto la = bandLevels(c == 0 ? a.left : a.right, rateHz, 2048);
        const auto lb = bandLevels(c == 0 ? b.left : b.right, rateHz, 2048);
        // The peak is sought per channel, so a quiet channel is judged against its own loudest
        // band.
        double loudest = -1e30;
        for (const auto& frame : la)
            loudest = std::max(loudest, *std::max_element(frame.begin(), frame.end()));
        // Frames beyond the shorter render are ignored. With a peak of 20 dB and a floor of 60,
        // cells of a above -40 dB count, however quiet b is there.
        for (size_t f = 0; f < std::min(la.size(), lb.size()); ++f)
            for (size_t k = 0; k < la[f].size(); ++k)
                if (la[f][k] > loudest - floorDb)
                {
                    const double e = std::fabs(la[f][k] - lb[f][k]);
                    d.worstDb = std::max(d.worstDb, e);
                    sum += e * e;
                    ++cells;
                }
    }
    // Without a counted cell both figures stay 0, which then means nothing was compared.
    d.rmsDb = cells ? std::sqrt(sum / static_cast<double>(cells)) : 0.0;
    return d;
}

} // namespace effectrig
