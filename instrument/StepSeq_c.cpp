// StepSeq_c: parameters, their reactions and the step data text.
#include "instrument/StepSeq_c.h"

#include "instrument/InstrumentWithSeq2_c.h"
#include "instrument/StepSeq2_c.h"
#include "core/ModuleHost.h"
#include "core/ParaDecl.h"
#include "core/ParaSet_c.h"

#include <algorithm>
#include <cmath>

namespace
{
// Names sit in fixed fields of 8 characters, the width given in the declaration, so the padding
// matters. Mode 2 reads characters 16 to 23, "Up"; one missing space would shift every later name.
constexpr const char* kModeNames =
    "Off     Mod-OnlyUp      Down    Up/Down Up/Down+Down/Up Down/Up+Random  Chord   AsPlayed";
// Fields of 5 characters for the values 1 to 18, leading blanks included. The default 13 is the
// thirteenth field, "1/16".
constexpr const char* kResolutionNames =
    " 1/1  1/1T 1/2* 1/2  1/2T 1/4* 1/4  1/4T 1/8* 1/8  1/8T1/16*1/16 1/16T1/32*1/32 1/32T 1/64";
constexpr const char* kFileIoNames = "Load Save Copy PasteInit ";
const char* const kModuleName = "Arpeggiator";
constexpr int kModOnlyResetVelocity = 60;

// Relies on the enum order: the two modes that play no pattern, kOff and kModOnly, come before
// kUp, and kChord counts as a pattern.
bool isPatternMode(int mode)
{
    return mode >= StepSeq_c::kUp && mode <= StepSeq_c::kAsPlayed;
}
} // namespace

StepSeq_c::StepSeq_c(int defaultVelocity) : defaultVelocity_(defaultVelocity)
{
    // The array is one byte longer than the text and starts zeroed, so the copy stays zero-ended.
    const std::string text = defaultStepData(defaultVelocity);
    std::copy(text.begin(), text.end(), defaultStepData_.begin());
    for (Step& s : steps_)
        s.velocity = std::clamp(defaultVelocity, 0, 128);
}

StepSeq_c::~StepSeq_c() = default;

// Every byte is stored one higher than its value, so no zero byte can cut the text short when it
// is passed as a C string. Velocity 0 becomes 1, and the tie value 128 becomes 129.
std::string StepSeq_c::defaultStepData(int velocity)
{
    std::string text(kStepDataBytes, '\0');
    text[0] = 1;  // not running
    text[1] = 17; // length 16
    for (int i = 0; i < kMaxSteps; ++i)
    {
        text[static_cast<size_t>(2 + 2 * i)] = 61; // note 60
        text[static_cast<size_t>(3 + 2 * i)] = static_cast<char>(std::clamp(velocity, 0, 128) + 1);
    }
    return text;
}

StepSeq_c::Step StepSeq_c::getStep(int i) const
{
    return steps_[static_cast<size_t>(std::clamp(i, 0, kMaxSteps - 1))];
}

// ---------------------------------------------------------------- binding

void StepSeq_c::attach(int place, InstrumentWithSeq2_c* instrument, int stepLimit)
{
    if (!instrument) return;
    place_ = place;
    instrument_ = instrument;
    // declareParameters uses this limit as the top of "Length", so attach has to run before the
    // set is declared for the limit to show there.
    stepLimit_ = std::clamp(stepLimit, 2, kMaxSteps);
}

// Without an instrument row 0 serves; otherwise the part index is clamped to the existing rows.
// Null until the set is declared, which callers must check.
Parameter_c* StepSeq_c::row() const
{
    if (!paraSet_ || !paraSet_->isDeclared()) return nullptr;
    const int part = instrument_ ? instrument_->getPartIndex() : 0;
    return paraSet_->getRow(std::clamp(part, 0, paraSet_->getSetCount() - 1));
}

void StepSeq_c::declareParameters(ParaSet_c*& holder, int setCount)
{
    // "Length" and "StepData" are declared below the table: their top and
    // default follow this instance's step limit.
    static constexpr ParaDecl kColumns[] = {
        pd::numeric(kVersion, "Version", "", 0.0f, 200, 9900, 2, 200),
        pd::onOff(kOnOff, "On/Off", 1),
        pd::enumeration(kOpMode, "Op.Mode", "", 0, 10, 8, 0, kModeNames),
        pd::enumeration(kResolution, "Resolution", "Notes", 1, 18, 5, 13, kResolutionNames),
        pd::numeric(kOctaves, "Octaves", "Oct", 0.0f, 1, 4, 0, 1),
        pd::numeric(kSwing, "Swing", "%", 0.0f, 0, 100, 0, 0),
        pd::numeric(kPlayedVeloc, "Played Veloc", "%", 0.0f, 0, 100, 0, 50),
        pd::note(kFixNote, "FixNote", 0, 127, 0, 60),
        pd::numeric(kFixVelo, "FixVelo", "", 0.0f, 0, 127, 0, 100),
        pd::numeric(kNoteLength, "Note Length", "%", 0.0f, 0, 100, 0, 50),
        pd::enumeration(kFileIo, "File IO", "", 0, 4, 5, 0, kFileIoNames),
        pd::onOff(kRestartSwitch, "On/Off", 1),
    };
    static_assert(pd::fitsColumns(kColumns, kParamCount));
    createParaSet(holder, setCount, kParamCount);
    // A set that is already declared keeps its columns, so the step limit and default text of the
    // instance that declared it stay in force.
    if (!paraSet_ || paraSet_->isDeclared()) return;
    Parameter_c* r = paraSet_->getRow(0);
    if (!r) return;
    pd::apply(*paraSet_, kColumns);
    r[kLength].defineNumeric("Length", "Steps", 0.0f, 2, stepLimit_, 0, 16);
    r[kStepData].defineText("StepData", false, false, defaultStepData_.data());
    paraSet_->finishDeclaration();
    paraSet_->resetAll();
}

void StepSeq_c::startNote(int row, Note_c note, int flag)
{
    if (paraSet_) Part_c::startNote(row, note, flag);
}

// ------------------------------------------------------- parameter reactions

// Bytes 0 and 1 of "StepData" belong to the module: written straight into the
// text, without a change notification.
void StepSeq_c::showByte(int index, int value)
{
    Parameter_c* r = row();
    if (!r) return;
    index = std::clamp(index, 0, 1);
    std::string text;
    r[kStepData].getString(text);
    if (text.size() <= static_cast<size_t>(index)) return;
    // The lower bound 1 keeps a zero out of the text, which setText receives as a C string and
    // would otherwise see end here.
    text[static_cast<size_t>(index)] = static_cast<char>(std::clamp(value, 1, 255));
    r[kStepData].setText(text.c_str());
}

void StepSeq_c::setStep(int step)
{
    if (step == step_) return;
    step_ = step;
    showByte(0, step + 1);
}

void StepSeq_c::parseSteps(const std::string& text)
{
    // A text of any other length is ignored as a whole and the previous steps stay.
    if (text.size() != static_cast<size_t>(kStepDataBytes)) return;
    for (int i = 0; i < kMaxSteps; ++i)
    {
        steps_[static_cast<size_t>(i)].note =
            static_cast<uint8_t>(text[static_cast<size_t>(2 + 2 * i)]) - 1;
        // The cast to unsigned comes first because char may be signed: a stored 129 would
        // otherwise read as -127 instead of giving 128, the tie.
        steps_[static_cast<size_t>(i)].velocity =
            static_cast<uint8_t>(text[static_cast<size_t>(3 + 2 * i)]) - 1;
    }
}

void StepSeq_c::notify(int kind, int, int parameter)
{
    if (kind == kNotifyChange) return;
    Parameter_c* r = row();
    if (!r || !instrument_ || !owner_) return;
    // Kept before mode_ is overwritten, since the stop decision below compares both modes.
    const int oldMode = mode_;
    const int newMode = std::clamp(r[kOpMode].getValue(), 0, static_cast<int>(kAsPlayed));
    mode_ = newMode;
    length_ = std::clamp(r[kLength].getValue(), 2, stepLimit_);
    showByte(1, length_ + 1);
    // A shorter cycle can leave the step outside it: at step 12, a change of Length to 8 goes back
    // to step 0.
    if (step_ >= length_) setStep(0);
    noteLength_ = static_cast<float>(r[kNoteLength].getValue()) * 0.01f;
    octaves_ = std::clamp(r[kOctaves].getValue(), 1, 4);
    swing_ = static_cast<float>(r[kSwing].getValue()) * 0.01f;
    restartSwitch_ = r[kRestartSwitch].isOn();
    // A parameter of -1 means that everything is to be read again, the step text and the mode
    // included.
    if (parameter == -1 || parameter == kStepData)
    {
        std::string text;
        r[kStepData].getString(text);
        parseSteps(text);
    }
    if (parameter != -1 && parameter != kOpMode) return;
    // A running pattern stops when the notes would change hands: played
    // straight through from a pattern, a chord from a pattern, or a pattern
    // from notes played straight through.
    const bool running = position_ != -1 && getStep(step_).velocity != 0;
    // A rest step counts as not running. The last case needs no running pattern: Off to Up always
    // stops, while Up to Down never does.
    const bool stop =
        (newMode <= kModOnly && isPatternMode(oldMode) && running) ||
        (newMode == kChord && isPatternMode(oldMode) && oldMode != kChord && running) ||
        (isPatternMode(newMode) && oldMode <= kModOnly);
    if (!stop) return;
    // Only place 0 posts the command; an arpeggiator at another place just resets itself.
    if (place_ == 0) postAllNotesOff(instrument_->getPartIndex());
    reset(true);
}

void StepSeq_c::onParamChanged(int set, int parameter)
{
    Part_c::onParamChanged(set, parameter);
    // Passed as a listened change because notify returns at once for kNotifyChange.
    notify(kNotifyListenedChange, set, parameter);
    if (active_ && paraSet_ && paraSet_->isDeclared() && parameter == kFileIo)
        if (owner_) owner_->moduleCommand(this, set, getInt(set, kFileIo), kModuleName);
}

void StepSeq_c::resetParamSets(int from, int to)
{
    if (!paraSet_) return;
    for (int s = std::max(from, 0), end = std::min(to, paraSet_->getSetCount()); s < end; ++s)
    {
        // Read before the reset and written back after it, so Op.Mode survives. A row in Mod-Only
        // also gets step velocities of 60 in place of the default text.
        const int mode = getInt(s, kOpMode);
        Part_c::resetParamSets(s, s + 1);
        if (mode == kModOnly) setText(s, kStepData, defaultStepData(kModOnlyResetVelocity).c_str());
        if (Parameter_c* p = paraSet_->getParam(s, kOpMode)) p->setValue(mode);
    }
}

// ---------------------------------------------------------------- play state

void StepSeq_c::reset(bool clearStep)
{
    position_ = -1;
    if (clearStep) setStep(0);
}

void StepSeq_c::suspend()
{
    reset(true);
    Part_c::suspend();
}

float StepSeq_c::getSyncOffset(bool useBlockStart, int resolution)
{
    const Parameter_c* r = row();
    // A pattern whose own Resolution value is above the requested one gives no offset.
    if (!r || mode_ == kOff || r[kResolution].getValue() > resolution) return 0.0f;
    (void)
        useBlockStart; // the running position is the block start's: nothing plays through the model
    const double inverseTempo = instrument_ ? instrument_->arpInverseTempo() : 1.0 / 120.0;
    // Frames per step: beats x 60 / tempo x sample rate. A quarter beat at tempo 120 and 48000 Hz
    // gives 6000 frames.
    const double base = static_cast<double>(StepSeq2_c::resolutionBeats(resolution)) * 60.0 *
                        inverseTempo * static_cast<double>(getSampleRate());
    // The negated comparison also rejects a NaN base, and a zero base never reaches fmod.
    if (position_ <= 0 || !(base > 0.0)) return 0.0f;
    // The result is zero or negative, the distance back to the last grid line: position 14000 with
    // a base of 6000 gives -2000.
    return static_cast<float>(-std::fmod(static_cast<double>(position_), base));
}

// ---------------------------------------------------------------- Synth links

void StepSeq_c::postAllNotesOff(int part)
{
    if (owner_) owner_->postAudioCommand('S', part, 0, nullptr, nullptr, ModuleHost::kPushAppend);
}
