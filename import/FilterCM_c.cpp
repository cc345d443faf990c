// FilterCM_c: parameters, the line, the note start and the comb loop.
#include "import/FilterCM_c.h"

#include "effects/EffectMath.h"
#include "instrument/InBuffer2_c.h"
#include "core/ParaDecl.h"
#include "core/ParaSet_c.h"
#include "core/Parameter_c.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
// Runs a feedback comb over one voice's mono input. For each sample, two taps read a delay line;
// their mean is fed back inverted and soft-clipped, and the same mean plus a quarter of the dry
// signal is added to the output. Setting the rate sizes the line, and a non-legato note start then
// places the write position and both taps in it. From there the render loop carries the positions,
// the smoothed frequency and the level from block to block.
constexpr float kLowestRateHz = 10000.0f;
} // namespace

FilterCM_c::FilterCM_c() = default;

FilterCM_c::~FilterCM_c() = default;

void FilterCM_c::attach(const float* cutoff, const float* resonance, const float* level,
                        const float* pan)
{
    bindStreams(cutoff, resonance, level, pan);
}

void FilterCM_c::setSampleRate(float rateHz)
{
    // The negated test refuses NaN as well as rates up to and including 10000 Hz, and leaves the
    // old setup running.
    if (!(rateHz > kLowestRateHz)) return;
    deactivateAndWait();
    smoothing_ = smoothingAt(rateHz);
    span_ = rateHz * 0.05f;
    // The length must be a power of two because the line is addressed with a mask: 44100 Hz gives
    // a span of 2205, a request for 2206 and a line of 4096. If allocation fails, the base class
    // keeps its previous rate.
    if (!line_.allocate(nextPowerOfTwo(static_cast<int>(span_) + 1))) return;
    VariatorTone_c::setSampleRate(rateHz);
}

void FilterCM_c::notify(int kind, int, int)
{
    const Parameter_c* row = getCurrentRow();
    if (kind == kNotifyChange || !row) return;
    const float fraction = trackedCutoff(row, kCutoff, kCutKeyF, 0.00005f);
    resonanceBase_ = row[kResonance].getScaled() * 0.01f;
    spread_ = 1.0f - row[kStereo].getScaled() * 0.29289323f;
    // The factor is 1 / (10 ln 2), so each halving of the fraction lowers the base by 0.1; a
    // fraction of 1/32 gives 0.5.
    cutoffBase_ = std::log(fraction) * 0.1442695f + 1.0f;
}

void FilterCM_c::activate()
{
    active_ = streamsBound() && getSampleRate() > kActiveAboveHz && line_.holds();
}

void FilterCM_c::declareParameters(ParaSet_c*& holder, int setCount)
{
    static constexpr ParaDecl kColumns[] = {
        pd::numeric(kVersion, "Version", "", 0.0f, 200, 9900, 2, 200),
        pd::numeric(kCutoff, "Cutoff", "", 4.0f, 20, 20480, 0, 20480),
        pd::numeric(kResonance, "Resonance", "", 0.0f, 0, 100, 0, 0),
        pd::numeric(kCutKeyF, "Cut KeyF", "", 0.0f, 0, 100, 2, 0),
        pd::numeric(kStereo, "Stereo", "", 4.0f, 0, 100, 2, 0),
    };
    static_assert(pd::fitsColumns(kColumns, kParamCount));
    createParaSet(holder, setCount, kParamCount);
    if (!paraSet_ || paraSet_->isDeclared()) return;
    pd::apply(*paraSet_, kColumns);
    paraSet_->finishDeclaration();
}

uint32_t FilterCM_c::getTypeId() const
{
    return makeTypeCode("VCM0");
}

double FilterCM_c::delayA() const
{
    // Multiplying by the spread here and dividing by it in delayB keeps the geometric mean of both
    // delays at the nominal one. A nominal 36 samples at spread 0.7071 becomes about 25.5 and
    // 50.9, an octave apart.
    return 0.001 * static_cast<double>(spread_ * span_ / frequency_);
}

double FilterCM_c::delayB() const
{
    return 0.001 * static_cast<double>(span_ / (frequency_ * spread_));
}

void FilterCM_c::startNote(int row, Note_c note, int legato)
{
    VariatorTone_c::startNote(row, note, legato);
    if (legato) return;
    level_ = 0.0f;
    panState_ = 1.0f;
    // Without a line or a cutoff stream there is nothing to place.
    if (!cutoff_ || !line_.holds() || !(getSampleRate() > 0.0f)) return;
    const float c = std::clamp(cutoff_[0], 0.0f, 1.0f);
    frequency_ = static_cast<float>(fastPow2((0.795 * c + 0.205) * 10.0 - 5.0) * 0.03125) *
                 getSampleRateReciprocal() * 44100.0f;
    const int length = line_.size();
    // Starting one full line length up leaves room for the taps behind the write position; masked,
    // this is index 0.
    writePosition_ = length;
    tapA_ = writePosition_ - delayA();
    tapB_ = writePosition_ - delayB();
    // Clear what the taps read first.
    const double lowest = std::min(std::trunc(tapA_) - 1.0, std::trunc(tapB_) - 1.0);
    const int from = static_cast<int>(std::clamp(lowest, 0.0, static_cast<double>(length)));
    std::fill(line_.channel(0) + from, line_.channel(0) + length, 0.0f);
}

void FilterCM_c::renderEffect(int n)
{
    if (!isActive()) return;
    float* x = nullptr;
    float* y = nullptr;
    if (!openMonoBuses(x, y)) return;
    float* line = line_.channel(0);
    const int mask = line_.mask();
    double feedback = 0.0;
    for (int start = 0, tick = 0; start < n; start += kTickSamples, ++tick)
    {
        const double r = std::clamp(resonance_[tick], 0.0f, 1.0f);
        // Equals 0.995 (1 - (1 - r)^2), which stays below 1: r = 0.5 gives about 0.746 and r = 1
        // gives 0.995.
        feedback = 0.995 - 0.995 * (1.0 - r) * (1.0 - r);
        const float c = std::clamp(cutoff_[tick], 0.0f, 1.0f);
        frequency_ = frequency_ * 0.8f +
                     smoothing_ * 0.06125f *
                         static_cast<float>(fastPow2(10.0 * static_cast<double>(c) - 5.0));
        // Aims at where the write position will be after a full tick, so eight equal steps land
        // each tap on its new delay.
        const double ahead = static_cast<double>(writePosition_) + 8.0;
        const double targetA = static_cast<float>(ahead - delayA());
        const double targetB = static_cast<float>(ahead - delayB());
        stepA_ = (targetA - tapA_) * 0.125;
        stepB_ = (targetB - tapB_) * 0.125;
        const float rf = static_cast<float>(r);
        // The factor 4 undoes the quarter scaling of the dry signal; rising resonance takes level
        // away, down to 2 at r = 1 and c = 0.
        levelTarget_ = (1.0f - (1.0f - 0.25f * c) * 0.5f * rf * rf) * levelIn_[tick] * 4.0f;
        levelIncrement_ = (levelTarget_ - level_) * 0.125f;

        const int end = std::min(n, start + kTickSamples);
        for (int i = start; i < end; ++i)
        {
            level_ += levelIncrement_;
            const float dry = x[i];
            const double m =
                (readRingTruncated(line, tapA_, mask) + readRingTruncated(line, tapB_, mask)) * 0.5;
            const double fed = -(0.25 * dry) - m * feedback;
            line[writePosition_ & mask] = static_cast<float>(fed - fed * fed * fed * 0.166666);
            ++writePosition_;
            tapA_ += stepA_;
            tapB_ += stepB_;
            y[i] += static_cast<float>((m + 0.25 * dry) * level_);
        }
    }
    // The write position only grows; moving it and the taps back by whole
    // line lengths keeps the float targets fine-grained and addresses the
    // same samples.
    if (writePosition_ >= 4 * line_.size())
    {
        const int shift = 2 * line_.size();
        writePosition_ -= shift;
        tapA_ -= shift;
        tapB_ -= shift;
    }
    outputBus()->endMonoWrite();
}
