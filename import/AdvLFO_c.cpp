/*
 * Turns an LFO and a fade envelope into one modulation signal by multiplying them. Each inner
 * module writes a value, a step per tick and a remaining count into members here, and combine()
 * hands the driver one straight segment of the product. Before anything changes, catchUp() moves
 * those members on by the ticks the driver has used. The order is therefore catchUp(), then the
 * change, then combine().
 */
#include "import/AdvLFO_c.h"

#include "core/ParaDecl.h"
#include "core/NoteLengths.h"
#include "core/Parameter_c.h"

#include <algorithm>

// The cell number is the note value plus 13, so the default 7 is cell 20, " 1/4 ".
const char AdvLFO_c::kNoteValueCells[] = " Off 16/1*16/1 16/1T 8/1* 8/1  8/1T 4/1* 4/1  4/1T"
                                         " 2/1* 2/1  2/1T 1/1* 1/1  1/1T 1/2* 1/2  1/2T 1/4*"
                                         " 1/4  1/4T 1/8* 1/8  1/8T1/16*1/16 1/16T1/32*1/32 "
                                         "1/32T 1/64 5/16 7/16 9/16 5/8 11/1613/16 7/8 15/16";
// 40 cells of 5 characters plus the closing zero make 201.
static_assert(sizeof AdvLFO_c::kNoteValueCells ==
              (LFOSimp_c::kNoteLast - LFOSimp_c::kNoteOff + 1) * kNoteCellWidth + 1);

AdvLFO_c::AdvLFO_c()
{
    lfo_.bindOutputs(&lfoValue_, &lfoStep_, &lfoCount_);
    envelope_.bindOutputs(&envValue_, &envStep_, &envCount_);
    lastCount_ = std::min(lfoCount_, envCount_);
}

AdvLFO_c::~AdvLFO_c() = default;

void AdvLFO_c::declareParameters(ParaSet_c*& holder, int setCount)
{
    static constexpr ParaDecl kColumns[] = {
        pd::numeric(kVersion, "Version", nullptr, 0.0f, 200, 9900, 2, 200),
        pd::onOff(kOnOff, "S0 On/Off", 1),
        pd::enumeration(kWaveform, "Waveform", nullptr, 0, LFOSimp_c::kWaveformCount - 1, 6,
                        LFOSimp_c::kTriangle, "Sine  TriangSawtooSquareNoise Sam&Ho"),
        pd::numeric(kFrequencyHz, "Frequency", "Hz", 4.0f, 1, 3200, 2, 100),
        pd::onOff(kSync, "Sync", 1),
        pd::enumeration(kNoteValue, "Frequency", "Notes", LFOSimp_c::kNoteOff, LFOSimp_c::kNoteLast,
                        kNoteCellWidth, 7, kNoteValueCells),
        pd::numeric(kDelay, "Delay", "sec", 4.0f, 0, 10000, 3, 0),
        pd::numeric(kAttack, "Attack", "sec", 4.0f, 0, 10000, 3, 0),
        pd::numeric(kDecay, "Decay", "sec", 4.0f, 0, 10001, 3, 10001).maxIsInfinite(),
        // kUndeclared9 stays undeclared (its block word is still kept)
        pd::numeric(kSymmetry, "Symmetry", "%", 0.0f, 4, 96, 2, 50),
        pd::numeric(kPhase, "Phase", "%", 0.0f, 0, 99, 2, 0),
        pd::numeric(kKeyTrack, "KeyTrack", "%", 0.0f, -100, 100, 0, 0),
    };
    static_assert(pd::fitsColumns(kColumns, kParamCount));
    declareFrom(holder, setCount, kParamCount, kColumns);
}

void AdvLFO_c::onParamChanged(int set, int parameter)
{
    Part_c::onParamChanged(set, parameter);
    LFOSimp_c::applySyncRule(*this, set, parameter);
    // These five go across under the same number, so their places in both Param enums must agree.
    // The envelope numbers its times differently and is mapped one by one below.
    for (int i : {kWaveform, kFrequencyHz, kSync, kNoteValue, kSymmetry})
        copyParamTo(set, parameter, i, &lfo_, i);
    copyParamTo(set, parameter, kDelay, &envelope_, EnvDAD_c::kDelayTime);
    copyParamTo(set, parameter, kAttack, &envelope_, EnvDAD_c::kAttackTime);
    copyParamTo(set, parameter, kDecay, &envelope_, EnvDAD_c::kDecayTime);
}

// With 64 ticks handed over and 24 left, 40 have passed: both counts drop by 40 and both values
// move 40 steps. lastCount_ stays as it was, so a second call before combine() would take off the
// same ticks again.
void AdvLFO_c::catchUp()
{
    if (!isBound()) return;
    const int elapsed = lastCount_ - *count_;
    if (elapsed < 0) return;
    lfoCount_ -= elapsed;
    envCount_ -= elapsed;
    lfoValue_ += static_cast<float>(elapsed) * lfoStep_;
    envValue_ += static_cast<float>(elapsed) * envStep_;
}

void AdvLFO_c::combine()
{
    if (!isBound()) return;
    // At least 1, because the count divides below.
    const int count = std::max(std::min(lfoCount_, envCount_), 1);
    *count_ = count;
    lastCount_ = count;
    const float value = lfoValue_ * envValue_;
    *value_ = value;
    const float n = static_cast<float>(count);
    // For 20 ticks, an LFO at 0.5 rising 0.01 and an envelope at 0.2 rising 0.005 end at 0.7 and
    // 0.3. The product goes from 0.1 to 0.21, a step of 0.0055.
    const float lfoEnd = std::clamp(lfoValue_ + n * lfoStep_, -1.0f, 1.0f);
    const float envEnd = std::clamp(envValue_ + n * envStep_, 0.0f, 1.0f);
    *increment_ = (lfoEnd * envEnd - value) / n;
}

void AdvLFO_c::run()
{
    catchUp();
    // With counts of 30 and 100 the segment lasts 30 ticks; then only the LFO runs and the
    // envelope goes on with 70 left.
    if (lfoCount_ <= 0)
    {
        lfo_.setRateModulation(rateMod_);
        lfo_.run();
    }
    if (envCount_ <= 0) envelope_.run();
    combine();
}

void AdvLFO_c::noteOn(int row, Note_c note, int reuse, int legato)
{
    catchUp();
    Part_c::noteOn(row, note, reuse, legato);
    if (!hasRow()) return;
    lfo_.setRateModulation(rateMod_);
    lfo_.noteOn(row, note, reuse, legato);
    envelope_.noteOn(row, note, reuse, legato);
    const int waveform = param(kWaveform);
    if (waveform != LFOSimp_c::kNoise && waveform != LFOSimp_c::kSampleHold)
        lfo_.setPhase(getCurrentRow()[kPhase].getScaled());
    combine();
}

void AdvLFO_c::setRateMod(float x)
{
    catchUp();
    rateMod_ = x;
    lfo_.setRateMod(x);
    combine();
}

void AdvLFO_c::jumpToPhase(float x)
{
    catchUp();
    lfo_.setPhase(x);
    // A steady 1 makes the product equal to the LFO alone.
    envValue_ = 1.0f;
    envStep_ = 0.0f;
    envCount_ = kNever;
    combine();
}
