// Delay2_c: parameters and their conversion, the line, the modulator and the
// three loop variants.
#include "import/Delay2_c.h"

#include "effects/EffectMath.h"
#include "instrument/InBuffer2_c.h"
#include "services/SafeDivide.h"
#include "core/ParaDecl.h"
#include "core/NoteLengths.h"
#include "core/ParaSet_c.h"
#include "core/Parameter_c.h"

#include <algorithm>
#include <cmath>

namespace
{
// Adds a modulated stereo echo to the output bus: both inputs are mixed into one ring line, and
// two taps swung in opposite directions by a sine table feed the left and right outputs and the
// feedback. buildLine() allocates line and table, and activate() refuses to run without them.
// notify() converts the parameters, controlTick() updates the tap speeds every 8 samples, and
// renderLoop() runs with no filter, a lowpass or a highpass in the feedback path. While
// initialised_ is true, the next tick still has to place the taps; that tick clears it.
constexpr auto kDelayNoteCells =
    cutNoteCells<Delay2_c::kDelayNoteLast - Delay2_c::kDelayNoteOff + 1>(kNoteDelayCells);
constexpr float kLowestRateHz = 11000.0f;
constexpr double kLineSeconds = 0.68;
constexpr int kSineMask = Delay2_c::kSineEntries - 1;

inline float readTap(const float* line, double position, int mask)
{
    return static_cast<float>(readRingTruncated(line, position, mask));
}
} // namespace

Delay2_c::Delay2_c()
{
    // The qualified call takes only the base step, since there is no line or table to release yet.
    Part_c::stopAndWait();
    initialised_ = true;
}

Delay2_c::~Delay2_c()
{
    active_ = false;
}

void Delay2_c::buildLine()
{
    const float rate = getSampleRate();
    // Rendering has to be off before the buffers it reads are replaced; an early return below
    // leaves the module inactive.
    deactivateAndWait();
    // At 44100 Hz 0.68 s is 29988 samples, rounded up to 32768 so that & mask can wrap positions.
    if (!line_.allocate(nextPowerOfTwo(static_cast<int>(rate * kLineSeconds)))) return;
    onSuspend();
    sine_.reset();
    sine_ = allocSampleBuffer(kSineEntries);
    if (!sine_) return;
    // The table holds exactly one cycle without a repeated end entry; controlTick() masks both
    // indices, so the last entry blends into the first.
    for (int i = 0; i < kSineEntries; ++i)
        sine_[i] = static_cast<float>(std::sin(i * (1.0 / kSineEntries) * 2.0 * M_PI));
    // Comes last because activate() checks line and table, and the notification then derives delay
    // and coefficients from the rate in force.
    activateAndNotify(kNotifyInit);
}

void Delay2_c::setSampleRate(float rateHz)
{
    if (isEnabled())
    {
        // The line is built at the new rate; the base then stores it.
        const float oldRate = sampleRateHz_;
        const float oldReciprocal = sampleRateReciprocal_;
        // Rate and reciprocal change as a pair, because buildLine() and the notify() it triggers
        // read both.
        sampleRateHz_ = rateHz;
        sampleRateReciprocal_ = safeDivide(1.0f, rateHz);
        buildLine();
        // The old pair goes back so that the base setter starts from the state it had before the
        // build.
        sampleRateHz_ = oldRate;
        sampleRateReciprocal_ = oldReciprocal;
    }
    VariatorInst_c::setSampleRate(rateHz);
}

void Delay2_c::init()
{
    initialised_ = true;
    s1_ = 0.0f;
    s2_ = 0.0f;
    phase_ = 0.0f;
}

void Delay2_c::activate()
{
    active_ = line_.holds() && sine_ && getSampleRate() > kLowestRateHz && paraSet_;
}

double Delay2_c::delaySeconds() const
{
    const Parameter_c* row = getCurrentRow();
    if (!row) return 0.0;
    const int note = row[kDelayNote].getValue();
    // A chosen note length takes precedence over the time in milliseconds.
    double seconds = note > kDelayNoteOff ? noteSyncSeconds(note) : row[kTime].getScaled() * 0.001f;
    const float rate = getSampleRate();
    // Without a line there is nothing to fit into.
    const int length = line_.size();
    // A delay too long for the line is halved, so a synced echo stays on a related beat: 2 s at
    // 44100 Hz with 32768 samples goes 88200, 44100, 22050 and ends as 0.5 s. The cap ends the
    // loop even for an infinite value.
    if (length > 0 && rate > 0.0f)
        for (int halvings = 0; rate * seconds >= length && halvings < 64; ++halvings)
            seconds *= 0.5;
    return seconds;
}

void Delay2_c::notify(int kind, int, int)
{
    const Parameter_c* row = getCurrentRow();
    if (!row) return;
    const float rate = getSampleRate();
    // This kind refreshes only the delay, and does so even while the module is inactive.
    if (kind == kNotifyChange)
    {
        delay_ = static_cast<float>(delaySeconds() * rate);
        return;
    }
    if (!isActive()) return;
    delay_ = static_cast<float>(delaySeconds() * rate);
    const float f = row[kFilter].getScaled();
    noFilter_ = row[kFilter].getValue() == 0;
    lowpass_ = f < 0.0f;
    const float perRate = getSampleRateReciprocal();
    // Negative values set the lowpass, positive ones the highpass. At 44100 Hz f = -0.5 gives
    // 0.538, f = -1 gives 0.04 and f = 1 gives 0.125; values just below 0 exceed 1 and are capped
    // below.
    const float x = f < 0.0f ? ((1.0f + f) * 0.996f + 0.04f) * perRate * 44100.0f
                             : (f * f * 0.996f + 0.004f) * perRate * 5512.5f;
    coefficient_ = std::min(x, 1.0f);
    modRate_ = row[kModRate].getScaled();
    const int modNote = row[kModNote].getValue();
    if (modNote > kModNoteOff) modRate_ = static_cast<float>(noteSyncRateHz(modNote));
    // Table entries per control tick; the factor 8 is there because the phase moves once every 8
    // samples.
    phaseIncrement_ = modRate_ * static_cast<float>(kSineEntries) * perRate * 8.0f;
    depth_ = row[kModDepth].getScaled();
    // Halved because the loop feeds back the sum of both taps: at 99 % two equal taps return 0.99
    // of their level, so the echoes still die away.
    feedback_ = row[kFeed].getScaled() * 0.5f;
    wet_ = row[kWet].getScaled();
}

void Delay2_c::onSuspend()
{
    if (!line_.holds()) return;
    tapL_ = tapR_ = 0.0;
    stepL_ = stepR_ = 0.0;
    writePosition_ = line_.size() + line_.size() / 2;
    line_.clear();
}

void Delay2_c::requestReset()
{
    Part_c::requestReset();
    if (getSampleRate() > kLowestRateHz) buildLine();
}

void Delay2_c::stopAndWait()
{
    // Cleared first so that no new block uses the line; the buffers go only after the base has
    // waited.
    active_ = false;
    Part_c::stopAndWait();
    line_.release();
    sine_.reset();
    active_ = false;
}

float Delay2_c::getTailSeconds() const
{
    const Parameter_c* row = getCurrentRow();
    if (!row) return 0.0f;
    // Number of repeats until the feedback has fallen to 1/10000: a feed of 0.1 needs about 4. The
    // added 0.0001 keeps the logarithm finite at zero feed, where the result is one repeat.
    const double q =
        safeDivideDouble(-4.0, std::log10(static_cast<double>(row[kFeed].getScaled()) + 0.0001));
    return static_cast<float>(delaySeconds() * q + 0.1);
}

void Delay2_c::controlTick(int i, int n)
{
    const int left = n - i - 1;
    const int k = static_cast<int>(phase_);
    const float f = phase_ - static_cast<float>(k);
    const float s = ((1.0f - f) * sine_[k & kSineMask] + f * sine_[(k + 1) & kSineMask]) * depth_;
    // Where the write position will stand at the next tick, so the targets are one tick ahead.
    const float ahead = static_cast<float>(writePosition_ + 8);
    // With a delay of 1000 samples, s = 0.1 puts the left tap 1100 and the right tap 900 samples
    // behind.
    const double targetL = ahead - (s + 1.0f) * delay_;
    const double targetR = ahead - (1.0f - s) * delay_;
    if (isInitialised())
    {
        // Eight samples before the target is the right place for now, so the delay is correct at
        // once instead of gliding in.
        tapL_ = targetL - 8.0;
        tapR_ = targetR - 8.0;
        initialised_ = false;
    }
    // Each tick moves the step only 0.2 % of the way to the slope that would reach the target, so
    // delay changes glide; the bounds keep the tap moving forward.
    stepL_ = std::clamp(stepL_ + ((targetL - tapL_) * 0.125 - stepL_) * 0.002, 0.25, 4.0);
    stepR_ = std::clamp(stepR_ + ((targetR - tapR_) * 0.125 - stepR_) * 0.002, 0.25, 4.0);
    phase_ += phaseIncrement_;
    // A tick cut short by the end of the call is paid back once the
    // shortfall adds up to a whole tick.
    if (left < 7)
    {
        // Calls of 4 samples add 4 each: the total reads 4, 8, then 12, and the third call keeps 4
        // and takes one increment back.
        shortTicks_ += 7 - left;
        if (shortTicks_ > 8)
        {
            shortTicks_ -= 8;
            phase_ -= phaseIncrement_;
        }
    }
    if (phase_ >= static_cast<float>(kSineEntries)) phase_ -= static_cast<float>(kSineEntries);
    // The negated test also catches NaN and a phase still past the end after one wrap; the second
    // covers a step back below 0.
    if (!(phase_ < static_cast<float>(kSineEntries)) || phase_ < 0.0f) phase_ = 0.0f;
}

template <Delay2_c::Loop kLoop>
void Delay2_c::renderLoop(int n, const float* xl, const float* xr, float* yl, float* yr)
{
    const float* line = line_.channel(0);
    float* write = line_.channel(0);
    const int mask = line_.mask();
    const float wet = wet_, feedback = feedback_, x = coefficient_;
    for (int i = 0; i < n; ++i)
    {
        if ((i & 7) == 0) controlTick(i, n);
        const float a = readTap(line, tapL_, mask);
        const float b = readTap(line, tapR_, mask);
        yl[i] += xl[i] + a * wet;
        yr[i] += xr[i] + b * wet;
        const float feed = (a + b) * feedback + (xl[i] + xr[i]) * 0.5f;
        float in = feed;
        if constexpr (kLoop == Loop::kHighpass)
        {
            // s1_ follows the slow part of the signal, and subtracting it leaves the highs.
            const float v = feed - s1_;
            s1_ += v * x;
            in = std::clamp(v, -1.0f, 1.0f);
        }
        else if constexpr (kLoop == Loop::kLowpass)
        {
            // The very slow s1_ removes a constant offset that would otherwise circulate in the
            // feedback; s2_ is the lowpass proper.
            const float v = feed - s1_;
            s1_ += v * 0.0001f;
            s2_ += (v - s2_) * x;
            in = s2_;
        }
        // Written after both taps were read, since line and write are the same buffer.
        write[writePosition_ & mask] = in;
        ++writePosition_;
        tapL_ += stepL_;
        tapR_ += stepR_;
    }
}

void Delay2_c::renderEffect(int n)
{
    if (!beginBlock())
    {
        endBlock();
        return;
    }
    if (isActive())
    {
        // Whole line lengths off all three positions address the same samples.
        if (writePosition_ >= 32 * line_.size())
        {
            // With 32768 samples, 1048576 falls to 65536; the small count also keeps its float
            // copy in controlTick() exact.
            const int shift = 30 * line_.size();
            writePosition_ -= shift;
            tapL_ -= shift;
            tapR_ -= shift;
        }
        InBuffer2_c* in = inputBus();
        InBuffer2_c* out = outputBus();
        float *xl = nullptr, *xr = nullptr, *yl = nullptr, *yr = nullptr;
        if (in && out && in->getStereoRead(&xl, &xr) && out->getStereoWrite(&yl, &yr))
        {
            // The variant is picked once per block, so the sample loop carries no filter test.
            if (noFilter_)
                renderLoop<Loop::kPlain>(n, xl, xr, yl, yr);
            else if (lowpass_)
                renderLoop<Loop::kLowpass>(n, xl, xr, yl, yr);
            else
                renderLoop<Loop::kHighpass>(n, xl, xr, yl, yr);
            out->endStereoWrite();
        }
    }
    endBlock();
}

void Delay2_c::declareParameters(ParaSet_c*& holder, int setCount)
{
    static constexpr ParaDecl kColumns[] = {
        pd::numeric(kVersion, "Version", "", 0.0f, 200, 9900, 2, 200),
        pd::onOff(kOnOff, "OffOn", 1),
        pd::numeric(kTime, "Time", "msec", 4.0f, 2, 6800, 1, 1000),
        pd::numeric(kFeed, "Feed", "%", 0.0f, 0, 99, 2, 0),
        pd::numeric(kOldFilter, "Fil ", "", 0.0f, -100, 100, 2, 0),
        pd::numeric(kWet, "Wet", "%", 0.0f, 0, 100, 2, 40),
        pd::numeric(kModRate, "ModRate", "Hz", 4.0f, 1, 1000, 2, 50),
        pd::numeric(kModDepth, "ModDept", "", 4.0f, 0, 990, 3, 0),
        pd::onOff(kSync, "Sync", 0),
        pd::enumeration(kDelayNote, "Frequency", "Notes", kDelayNoteOff, kDelayNoteLast,
                        kNoteCellWidth, 13, kDelayNoteCells.text),
        pd::numeric(kFilter, "Fil ", "", 0.0f, -100, 100, 2, 0),
        pd::enumeration(kModNote, "Frequency", "Notes", kModNoteOff, kNoteRateListMax,
                        kNoteCellWidth, kModNoteOff, kNoteRateCells),
    };
    static_assert(pd::fitsColumns(kColumns, kParamCount));
    createParaSet(holder, setCount, kParamCount);
    if (!paraSet_) return;
    currentRow_ = paraSet_->getRow(0);
    if (paraSet_->isDeclared()) return;
    pd::apply(*paraSet_, kColumns);
    paraSet_->finishDeclaration();
}

uint32_t Delay2_c::getTypeId() const
{
    return makeTypeCode("VD02");
}

void Delay2_c::onParamChanged(int set, int parameter)
{
    VariatorInst_c::onParamChanged(set, parameter);
    Parameter_c* r = getParamRow(set);
    if (!r) return;
    // Sync off marks values still to be converted: the note is switched off so that the time in
    // milliseconds applies, and setting Sync makes this happen once, leaving notes chosen later
    // alone.
    if ((parameter == -1 || parameter == kSync) && !r[kSync].isOn())
    {
        r[kDelayNote].setIntClamped(kDelayNoteOff);
        r[kSync].setIntClamped(1);
    }
    if (parameter == -1 || parameter == kOldFilter)
    {
        const int old = r[kOldFilter].getValue();
        if (old != 0)
        {
            // The old value had the opposite sign, so 30 becomes -30, a lowpass; clearing the old
            // place stops a later reaction from overwriting the new one.
            r[kFilter].setIntClamped(-old);
            r[kOldFilter].setIntClamped(0);
        }
    }
}
