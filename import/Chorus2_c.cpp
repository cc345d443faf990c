// Chorus2_c: parameters, the inner LFOs' settings, the lines and the
// four-tap chorus loop.
#include "import/Chorus2_c.h"

#include "effects/EffectMath.h"
#include "instrument/InBuffer2_c.h"
#include "core/ParaDecl.h"
#include "core/ParaSet_c.h"
#include "core/Parameter_c.h"

#include <algorithm>
#include <cmath>

namespace
{
// Adds a stereo chorus to the output bus: each side's input enters its own ring line and two
// moving taps read it back. notify() turns the parameters into depth, wet share and LFO rates;
// renderEffect() calls controlTick() every 8 samples, which runs the LFOs when due and sets the
// tap steps used until the next tick. The lines must be allocated before activate() can succeed.
// init() and onSuspend() raise restart_, and the next tick consumes it to place the taps afresh.
constexpr float kLowestRateHz = 11025.0f;
constexpr float kActiveAboveHz = 22000.0f;
// The second and third LFO run at these multiples of the chorus speed.
constexpr float kSpeedFactor[Chorus2_c::kLfos] = {100.0f, 139.0f, 131.0f};
} // namespace

Chorus2_c::Chorus2_c()
{
    // The LFOs are given the addresses of these members, so the object must stay where it was
    // built.
    for (int i = 0; i < kLfos; ++i)
        lfo_[i].bindOutputs(&output_[i].value, &output_[i].step, &output_[i].count);
}

Chorus2_c::~Chorus2_c()
{
    deactivateAndWait();
}

void Chorus2_c::setSampleRate(float rateHz)
{
    const float rate = std::max(rateHz, kLowestRateHz);
    // The longest time, 5 ms, doubled by the second taps needs 10 ms; 44100 Hz gives 442 samples,
    // rounded up to 512 so that & mask can wrap positions.
    const int length = nextPowerOfTwo(static_cast<int>(std::floor(rate / 100.0f)) + 1);
    deactivateAndWait();
    if (!lines_.allocate(length, 2)) return;
    // Runs after the allocation because the write position starts at the new line length.
    onSuspend();
    for (LFOSimp_c& l : lfo_)
        l.setSampleRate(rate);
    VariatorInst_c::setSampleRate(rate);
}

bool Chorus2_c::lfoRowsReady() const
{
    const int row = getRowIndex();
    for (const LFOSimp_c& l : lfo_)
        if (!l.getParaSet() || !l.getParaSet()->isValidSet(row)) return false;
    return true;
}

void Chorus2_c::init()
{
    if (isActive() && lfoRowsReady())
    {
        const int row = getRowIndex();
        Note_c note;
        note.setKeyVelocity(60, 100);
        for (LFOSimp_c& l : lfo_)
        {
            l.setText(row, LFOSimp_c::kWaveform, "Triang");
            l.noteOn(row, note, 0, 0);
        }
    }
    restart_ = true;
}

void Chorus2_c::notify(int kind, int, int parameter)
{
    const Parameter_c* row = getCurrentRow();
    if (kind == kNotifyChange || !row || !isActive()) return;
    if ((parameter == -1 || parameter == kSpeed) && lfoRowsReady())
    {
        const float speed = row[kSpeed].getScaled();
        const int lfoRow = getRowIndex();
        for (int i = 0; i < kLfos; ++i)
        {
            // The cast truncates: a speed of 0.5 gives 50, 69 and 65, and the unequal rates keep
            // the taps from moving in step.
            lfo_[i].setInt(lfoRow, LFOSimp_c::kFrequencyHz,
                           static_cast<int>(speed * kSpeedFactor[i]));
            lfo_[i].setInt(lfoRow, LFOSimp_c::kNoteValue, LFOSimp_c::kNoteOff);
        }
    }
    depth_ = row[kTime].getScaled() * getSampleRate() * 0.001f;
    wet_ = row[kWet].getScaled();
}

void Chorus2_c::activate()
{
    active_ = getSampleRate() > kActiveAboveHz && lines_.holds();
}

void Chorus2_c::declareParameters(ParaSet_c*& holder, int setCount)
{
    static constexpr ParaDecl kColumns[] = {
        pd::numeric(kVersion, "Version", "", 0.0f, 200, 9900, 2, 200),
        pd::onOff(kOnOff, "OffOn", 1),
        pd::numeric(kTime, "Chorus Time", "ms", 4.0f, 1, 500, 2, 200),
        pd::numeric(kSpeed, "Chorus Speed", "Hz", 4.0f, 20, 4000, 3, 500),
        pd::numeric(kWet, "Chorus Wet", "%", 0.0f, 0, 100, 2, 60),
    };
    static_assert(pd::fitsColumns(kColumns, kParamCount));
    createParaSet(holder, setCount, kParamCount);
    if (!paraSet_) return;
    currentRow_ = paraSet_->getRow(0);
    // A set declared earlier needs only the row pointer taken above.
    if (paraSet_->isDeclared()) return;
    pd::apply(*paraSet_, kColumns);
    paraSet_->finishDeclaration();
}

void Chorus2_c::onSuspend()
{
    // One whole length ahead of 0, so taps up to a line length behind still have positions that
    // are not negative.
    writePosition_ = lines_.size();
    std::fill(std::begin(position_), std::end(position_), 0.0);
    lines_.clear();
    restart_ = true;
}

uint32_t Chorus2_c::getTypeId() const
{
    return makeTypeCode("VCH1");
}

void Chorus2_c::controlTick()
{
    --output_[0].count;
    for (LfoOutput& o : output_)
        o.value += o.step;
    for (int i = 0; i < kLfos; ++i)
    {
        // Count 0 was already lowered above, so each count falls once per tick.
        if (i > 0) --output_[i].count;
        if (output_[i].count <= 0) lfo_[i].run();
    }
    const float w = static_cast<float>(writePosition_);
    const float h = depth_;
    const float x1 = output_[0].value, x2 = output_[1].value, x3 = output_[2].value;
    // m and p add up to h: with h = 88.2, x1 = 0 gives 44.1 each, while x1 = 1 gives 88.2 and 0.
    const float m = (x1 + 1.0f) * h * 0.5f;
    const float p = (1.0f - x1) * h * 0.5f;
    double target[kTaps];
    target[kL1] = w - m;
    target[kR1] = w - p;
    target[kL2] = w - (x2 + 1.0f) * m;
    target[kR2] = w - (x3 + 1.0f) * p;
    if (restart_)
    {
        // Eight samples back makes the first step (8 * 0.125) exactly 1, so the taps start without
        // a pitch bend and trail the write position even at zero depth.
        for (int t = 0; t < kTaps; ++t)
            position_[t] = target[t] - 8.0;
        restart_ = false;
    }
    for (int t = 0; t < kTaps; ++t)
        step_[t] = std::clamp((target[t] - position_[t]) * 0.125, 0.7937, 1.26);
}

void Chorus2_c::renderEffect(int n)
{
    if (!beginBlock())
    {
        endBlock();
        return;
    }
    InBuffer2_c* in = inputBus();
    InBuffer2_c* out = outputBus();
    float *xl = nullptr, *xr = nullptr, *yl = nullptr, *yr = nullptr;
    if (isActive() && in && out && in->getStereoRead(&xl, &xr) && out->getStereoWrite(&yl, &yr))
    {
        // When both output pointers name one buffer, the loop adds both sides into it, so the gain
        // is halved: wet 0.6 gives 0.32 instead of 0.64.
        const float g =
            std::clamp(yl == yr ? 0.5f - 0.3f * wet_ : 1.0f - 0.6f * wet_, 0.1f, 1.0001f);
        float* left = lines_.channel(0);
        float* right = lines_.channel(1);
        const int mask = lines_.mask();
        const float wet = wet_;
        for (int i = 0; i < n; ++i)
        {
            if ((i & 7) == 0) controlTick();
            const float a = xl[i], b = xr[i];
            left[writePosition_ & mask] = a;
            right[writePosition_ & mask] = b;
            ++writePosition_;
            const float l1 = readRingInterpolated(left, position_[kL1], mask);
            const float l2 = readRingInterpolated(left, position_[kL2], mask);
            const float r1 = readRingInterpolated(right, position_[kR1], mask);
            const float r2 = readRingInterpolated(right, position_[kR2], mask);
            yl[i] += ((l2 + l1) * wet + a) * g;
            yr[i] += ((r2 + r1) * wet + b) * g;
            for (int t = 0; t < kTaps; ++t)
                position_[t] += step_[t];
        }
        // Whole line lengths off the write position and the taps address
        // the same samples; a tap that would fall below 0 stops there.
        if (writePosition_ >= kWrapAt)
        {
            // With 512 samples, 131072 becomes 512 and each tap drops by 130560, so the tap delays
            // stay the same.
            const int moved = lines_.size() + writePosition_ % lines_.size();
            const int shift = writePosition_ - moved;
            writePosition_ = moved;
            for (double& position : position_)
                position = std::max(position - shift, 0.0);
        }
        out->endStereoWrite();
    }
    endBlock();
}
