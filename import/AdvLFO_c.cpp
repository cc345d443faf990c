#include "import/AdvLFO_c.h"

#include "core/NoteLengths.h"
#include "core/Parameter_c.h"

#include <algorithm>

const char AdvLFO_c::kNoteValueCells[] = " Off 16/1*16/1 16/1T 8/1* 8/1  8/1T 4/1* 4/1  4/1T"
                                         " 2/1* 2/1  2/1T 1/1* 1/1  1/1T 1/2* 1/2  1/2T 1/4*"
                                         " 1/4  1/4T 1/8* 1/8  1/8T1/16*1/16 1/16T1/32*1/32 "
                                         "1/32T 1/64 5/16 7/16 9/16 5/8 11/1613/16 7/8 15/16";
static_assert(sizeof AdvLFO_c::kNoteValueCells ==
              (LFOSimp_c::kNoteLast - LFOSimp_c::kNoteOff + 1) * kNoteCellWidth + 1);

const ModParamDecl AdvLFO_c::kParams[kParamCount] = {
    {"Version", "", 200, 9900, 2, 200, 0},
    {"S0 On/Off", "", 0, 1, 0, 1, 0, nullptr, 0, true},
    {"Waveform", "", 0, LFOSimp_c::kWaveformCount - 1, 0, LFOSimp_c::kTriangle, 0,
     "Sine  TriangSawtooSquareNoise Sam&Ho", 6},
    {"Frequency", "Hz", 1, 3200, 2, 100, 4},
    {"Sync", "", 0, 1, 0, 1, 0, nullptr, 0, true},
    {"Frequency", "Notes", LFOSimp_c::kNoteOff, LFOSimp_c::kNoteLast, 0, 7, 0, kNoteValueCells,
     kNoteCellWidth},
    {"Delay", "sec", 0, 10000, 3, 0, 4},
    {"Attack", "sec", 0, 10000, 3, 0, 4},
    {"Decay", "sec", 0, 10001, 3, 10001, 4},
    {nullptr, nullptr, 0, 0, 0, 0, 0},
    {"Symmetry", "%", 4, 96, 2, 50, 0},
    {"Phase", "%", 0, 99, 2, 0, 0},
    {"KeyTrack", "%", -100, 100, 0, 0, 0},
};

AdvLFO_c::AdvLFO_c()
{
    lfo_.bindOutputs(&lfoValue_, &lfoStep_, &lfoCount_);
    envelope_.bindOutputs(&envValue_, &envStep_, &envCount_);
    lastCount_ = std::min(lfoCount_, envCount_);
}

AdvLFO_c::~AdvLFO_c() = default;

void AdvLFO_c::declareParameters(ParaSet_c*& holder, int setCount)
{
    declareFrom(holder, setCount, kParams, kParamCount, kDecay);
}

void AdvLFO_c::onParamChanged(int set, int parameter)
{
    Part_c::onParamChanged(set, parameter);
    LFOSimp_c::applySyncRule(*this, set, parameter);
    for (int i : {kWaveform, kFrequencyHz, kSync, kNoteValue, kSymmetry})
        copyParamTo(set, parameter, i, &lfo_, i);
    copyParamTo(set, parameter, kDelay, &envelope_, EnvDAD_c::kDelayTime);
    copyParamTo(set, parameter, kAttack, &envelope_, EnvDAD_c::kAttackTime);
    copyParamTo(set, parameter, kDecay, &envelope_, EnvDAD_c::kDecayTime);
}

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
    const int count = std::max(std::min(lfoCount_, envCount_), 1);
    *count_ = count;
    lastCount_ = count;
    const float value = lfoValue_ * envValue_;
    *value_ = value;
    const float n = static_cast<float>(count);
    const float lfoEnd = std::clamp(lfoValue_ + n * lfoStep_, -1.0f, 1.0f);
    const float envEnd = std::clamp(envValue_ + n * envStep_, 0.0f, 1.0f);
    *increment_ = (lfoEnd * envEnd - value) / n;
}

void AdvLFO_c::run()
{
    catchUp();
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
    envValue_ = 1.0f;
    envStep_ = 0.0f;
    envCount_ = kNever;
    combine();
}
