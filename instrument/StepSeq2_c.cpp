// StepSeq2_c: parameters and their reactions, notes in and out, the held and
// sounding lists, step timing and the rendering split at step events.
#include "instrument/StepSeq2_c.h"

#include "instrument/InstrumentWithSeq2_c.h"
#include "platform/os/NumberText.h"
#include "platform/os/Rand15.h"
#include "services/MessageBoxes.h"
#include "core/ParaDecl.h"
#include "core/ParaSet_c.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

namespace
{
// The ten labels fill cells of eight characters without separators, so the padding is part of the
// layout and a label changed in length would shift those behind it. The resolution list uses cells
// of five in the same way.
constexpr const char* kModeNames =
    "OFF     MOD-ONLYUP      DOWN    UP/DOWN UP/DOWN+DOWN/UP DOWN/UP+RANDOM  CHORD   ASPLAYED";
const char* const kOlderModeNames[] = {
    "Off     Mod-OnlyUp      Down    Up/Down Up/Down+Down/Up Down/Up+Random  Chord   AsPlayed",
    nullptr};
constexpr const char* kResolutionNames =
    " 1/1  1/1T 1/2* 1/2  1/2T 1/4* 1/4  1/4T 1/8* 1/8  1/8T1/16*1/16 1/16T1/32*1/32 1/32T 1/64";
// Cells of five characters, so "Paste" runs straight into "Init". Init is entry 4, the number
// askBeforeChange and onParamChanged test for.
constexpr const char* kFileIoNames = "Load Save Copy PasteInit ";
const char* const kModuleName = "Arpeggiator";

// Beats per step for resolution values -12..26 (the triplets are the stored
// single-precision constants, not exact thirds).
constexpr int kLowestResolution = -12;
// The index is the resolution plus 12: resolution 7, shown as 1/4, reads entry 19, which is 1
// beat, and the default 13, shown as 1/16, reads 0.25. The parameter offers 1 to 18; the entries
// around that range are reached only by other callers of resolutionBeats.
constexpr float kBeats[] = {
    96.0f,   64.0f,   42.6666f, 48.0f,   32.0f,   21.3333f, 24.0f,    16.0f,   10.6666f, 12.0f,
    8.0f,    5.3333f, 6.0f,     4.0f,    2.6666f, 3.0f,     2.0f,     1.3333f, 1.5f,     1.0f,
    0.6666f, 0.75f,   0.5f,     0.3333f, 0.375f,  0.25f,    0.16666f, 0.1875f, 0.125f,   0.083333f,
    0.0625f, 1.25f,   1.75f,    2.25f,   2.5f,    2.75f,    3.25f,    3.5f,    3.75f};

// Step lengths beyond this many frames are held here, so the frame counts
// stay in range whatever tempo and rate arrive.
constexpr float kLongestStepFrames = 1.0e9f;

int toFrames(float x)
{
    // The clamp comes before the cast, since converting a float outside the int range is
    // undefined.
    return static_cast<int>(std::clamp(x, -kLongestStepFrames, kLongestStepFrames));
}

const std::array<std::array<char, 16>, StepSeq2_c::kMaxSteps>& stepNames()
{
    // Built on the first call and kept for the life of the program, so the character pointers
    // handed to defineText stay valid. The names count from 0, like the step indices.
    static const auto names = []
    {
        std::array<std::array<char, 16>, StepSeq2_c::kMaxSteps> n{};
        for (int i = 0; i < StepSeq2_c::kMaxSteps; ++i)
            os::formatTo(n[static_cast<size_t>(i)].data(), 16, "Step %d Data", i);
        return n;
    }();
    return names;
}

bool isPatternMode(int mode)
{
    // Relies on the pattern modes being contiguous, from kUp to kAsPlayed. notify also relies on
    // Off and Mod-Only lying below them.
    return mode >= StepSeq2_c::kUp && mode <= StepSeq2_c::kAsPlayed;
}
} // namespace

StepSeq2_c::StepSeq2_c(int defaultVelocity) : defaultVelocity_(defaultVelocity)
{
    // Fills the steps from the default text, so that getStep gives usable values before a
    // parameter row has been declared or parsed.
    buildDefaultStepText(defaultVelocity);
    Step s;
    parseStep(defaultStepText_, s);
    for (auto& word : steps_)
        word.store(packStep(s), std::memory_order_relaxed);
}

StepSeq2_c::~StepSeq2_c() = default;

// ---------------------------------------------------------------- step data

void StepSeq2_c::buildDefaultStepText(int velocity)
{
    // The values are stored with an offset so that no byte is 0, which would end the string. Here
    // 17 stands for 16 steps, 61 for transpose 0, 51 for length 50, and the last two for note
    // index 0 and legato off. A velocity of 60 is stored as 61.
    const uint8_t bytes[kStepTextBytes] = {
        1, 17, 61, static_cast<uint8_t>(std::clamp(velocity, 0, 128) + 1), 51, 1, 1};
    for (int i = 0; i < kStepTextBytes; ++i)
        defaultStepText_[i] = static_cast<char>(bytes[i]);
    defaultStepText_[kStepTextBytes] = 0;
}

bool StepSeq2_c::parseStep(const char* text, Step& step)
{
    if (!text) return false;
    size_t length = 0;
    // Counting stops one past the expected size, which is enough to tell that a text is too long
    // without walking all of it.
    while (length <= kStepTextBytes && text[length])
        ++length;
    if (length != kStepTextBytes) return false;
    // The detour through uint8_t matters where char is signed: velocity 128 is stored as 129,
    // which would otherwise read as -127 and be clamped to 0.
    const auto byte = [text](int i) { return static_cast<int>(static_cast<uint8_t>(text[i])); };
    // Each field is clamped after its offset is removed, so packStep can rely on the ranges. A
    // byte of 73 gives transpose 12. Bytes 0 and 1 only serve the display and are not read here.
    step.transpose = std::clamp(byte(2) - 61, -48, 48);
    step.velocity = std::clamp(byte(3) - 1, 0, 128);
    step.length = std::clamp(byte(4) - 1, 0, 100);
    step.noteIndex = std::clamp(byte(5) - 1, 0, 16);
    step.legato = byte(6) != 1;
    return true;
}

uint32_t StepSeq2_c::packStep(const Step& s)
{
    // A whole step fits one word, so a reader on another thread gets all fields from the same edit
    // with a single atomic load. The offset of 64 keeps transpose positive (-48 becomes 16, 48
    // becomes 112), and a note index of at most 16 leaves bit 31 free for legato.
    return static_cast<uint32_t>(s.transpose + 64) | static_cast<uint32_t>(s.velocity) << 8 |
           static_cast<uint32_t>(s.length) << 16 | static_cast<uint32_t>(s.noteIndex) << 24 |
           (s.legato ? 1u << 31 : 0u);
}

StepSeq2_c::Step StepSeq2_c::unpackStep(uint32_t word)
{
    Step s;
    s.transpose = static_cast<int>(word & 0xff) - 64;
    s.velocity = static_cast<int>(word >> 8 & 0xff);
    s.length = static_cast<int>(word >> 16 & 0xff);
    s.noteIndex = static_cast<int>(word >> 24 & 0x7f);
    s.legato = (word >> 31) != 0;
    return s;
}

StepSeq2_c::Step StepSeq2_c::getStep(int i) const
{
    return unpackStep(steps_[std::clamp(i, 0, kMaxSteps - 1)].load(std::memory_order_relaxed));
}

const StepSeq2_c::HeldNote& StepSeq2_c::getHeld(int i) const
{
    return held_[std::clamp(i, 0, kMaxHeld - 1)];
}

int StepSeq2_c::getSoundingKey(int i) const
{
    return sounding_[std::clamp(i, 0, kMaxSounding - 1)];
}

float StepSeq2_c::resolutionBeats(int resolution)
{
    const int i = resolution - kLowestResolution;
    // A resolution outside the table counts as one beat, so the step length stays above zero.
    if (i < 0 || i >= static_cast<int>(std::size(kBeats))) return 1.0f;
    return kBeats[i];
}

int StepSeq2_c::foldKey(int key)
{
    // Moves the key by whole octaves to the nearest one in range, so the note name is kept: 130
    // becomes 118, 140 becomes 116, and -1 becomes 11.
    if (key > 127) return (key - 128) % 12 + 116;
    if (key < 0) return 11 - (-1 - key) % 12;
    return key;
}

// ---------------------------------------------------------------- binding

void StepSeq2_c::attach(int place, InstrumentWithSeq2_c* instrument, int stepLimit)
{
    if (!instrument) return;
    place_ = place;
    instrument_ = instrument;
    // The lower bound of 2 is needed because stepLimit_ later serves as the upper bound of clamps
    // that start at 2, and std::clamp needs its bounds in order.
    stepLimit_ = std::clamp(stepLimit, 2, kMaxSteps);
}

int StepSeq2_c::workingSet() const
{
    if (!paraSet_) return 0;
    const int part = instrument_ ? instrument_->getPartIndex() : 0;
    // The part number picks the row this arpeggiator works on; a part beyond the last set shares
    // the last one.
    return std::clamp(part, 0, paraSet_->getSetCount() - 1);
}

Parameter_c* StepSeq2_c::row() const
{
    if (!paraSet_ || !paraSet_->isDeclared()) return nullptr;
    return paraSet_->getRow(workingSet());
}

void StepSeq2_c::declareParameters(ParaSet_c*& holder, int setCount)
{
    // "Length" and the step texts are declared below the table: the top of
    // "Length" and the steps' default text follow this instance's step limit,
    // and the step names are built at run time.
    static constexpr ParaDecl kColumns[] = {
        pd::numeric(kVersion, "Version", "", 0.0f, 200, 9900, 2, 200),
        pd::enumeration(kOpMode, "Op.Mode", "", 0, 10, 8, 0, kModeNames, kOlderModeNames),
        pd::enumeration(kResolution, "Resolution", "Notes", 1, 18, 5, 13, kResolutionNames),
        pd::numeric(kOctaves, "Octaves", "Oct", 0.0f, 1, 4, 0, 1),
        pd::numeric(kSwing, "Swing", "%", 0.0f, 0, 100, 0, 0),
        pd::numeric(kVeloBlend, "Velo Blend", "% as Played", 0.0f, 0, 100, 0, 50),
        pd::numeric(kNoteLength, "Note Length", "%", 0.0f, 0, 100, 0, 50),
        pd::enumeration(kFileIo, "File IO", "", 0, 4, 5, 0, kFileIoNames),
        pd::onOff(kRestartSwitch, "On/Off", 1),
        pd::numeric(kNoteActive, "Note Active", "", 0.0f, 0, 31, 0, 0),
        pd::onOff(kStepTransposeSwitch, "On/Off", 1),
        pd::onOff(kStepLengthSwitch, "On/Off", 1),
    };
    static_assert(pd::fitsColumns(kColumns, kParamCount));
    createParaSet(holder, setCount, kParamCount);
    // A set that is already declared is left alone, so a further call does not reset its values.
    if (paraSet_->isDeclared()) return;
    Parameter_c* r = paraSet_->getRow(0);
    if (!r) return;
    pd::apply(*paraSet_, kColumns);
    // The limit given to attach has to be in place by now; one set after the declaration does not
    // change the range shown for "Length".
    r[kLength].defineNumeric("Length", "Steps", 0.0f, 2, stepLimit_, 0, 16);
    for (int i = 0; i < kMaxSteps; ++i)
        r[kFirstStepData + i].defineText(stepNames()[static_cast<size_t>(i)].data(), false, false,
                                         defaultStepText_);
    paraSet_->finishDeclaration();
    paraSet_->resetAll();
}

void StepSeq2_c::startNote(int row, Note_c note, int flag)
{
    if (paraSet_) Part_c::startNote(row, note, flag);
}

// ------------------------------------------------------- parameter reactions

void StepSeq2_c::reparseSteps(int first, int last)
{
    const Parameter_c* r = row();
    if (!r) return;
    char text[Parameter_c::kMaxTextLength + 1];
    for (int i = std::max(first, 0); i <= std::min(last, kMaxSteps - 1); ++i)
    {
        r[kFirstStepData + i].getText(text);
        Step s = getStep(i);
        // A text that parseStep refuses leaves the step as it was, so a malformed text cannot
        // silence or alter the pattern.
        if (parseStep(text, s)) steps_[i].store(packStep(s), std::memory_order_relaxed);
    }
}

void StepSeq2_c::notify(int kind, int, int parameter)
{
    // From here on the values are only published in atomics. The working mode_ and length_ change
    // later, in applyPending, so that notes and rendering see the change between their own
    // operations.
    if (kind == kNotifyChange) return;
    Parameter_c* r = row();
    if (!r || !instrument_ || !owner_) return;
    const int oldMode = requestedMode_.load();
    const int newMode = std::clamp(r[kOpMode].getValue(), 0, static_cast<int>(kAsPlayed));
    resolution_.store(r[kResolution].getValue(), std::memory_order_relaxed);
    const int length = std::clamp(r[kLength].getValue(), 2, stepLimit_);
    requestedLength_.store(length, std::memory_order_relaxed);
    // Has to follow the store of the length, because writeStepTexts reads requestedLength_ to fill
    // byte 1. A step that falls outside the shortened cycle is shown as step 0.
    writeStepTexts(getCurrentStep() < length ? getCurrentStep() : 0);
    noteLength_.store(r[kNoteLength].getValue() * 0.01f, std::memory_order_relaxed);
    octaves_.store(std::clamp(r[kOctaves].getValue(), 1, 4), std::memory_order_relaxed);
    swing_.store(r[kSwing].getValue() * 0.01f, std::memory_order_relaxed);
    veloBlend_.store(r[kVeloBlend].getValue() * 0.01f, std::memory_order_relaxed);
    restartSwitch_.store(r[kRestartSwitch].isOn(), std::memory_order_relaxed);
    stepTransposeSwitch_.store(r[kStepTransposeSwitch].isOn(), std::memory_order_relaxed);
    stepLengthSwitch_.store(r[kStepLengthSwitch].isOn(), std::memory_order_relaxed);
    // Parameter -1 stands for all parameters at once, so all steps are parsed again; otherwise
    // only the step whose text changed is.
    if (parameter == -1)
        reparseSteps(0, kMaxSteps - 1);
    else if (parameter >= kFirstStepData && parameter < kFirstStepData + kMaxSteps)
        reparseSteps(parameter - kFirstStepData, parameter - kFirstStepData);

    if (parameter == -1 || parameter == kOpMode)
    {
        // Judged with the mode and position of this moment; carried out by
        // the audio thread, which posts the silence before it resets.
        const int position = getPosition();
        const int velocity = getStep(getCurrentStep()).velocity;
        const bool running = position != -1 && velocity > 0;
        // Three changes need a stop: leaving a running pattern for Off or Mod-Only, going from
        // another running pattern to Chord, and entering a pattern from Off or Mod-Only, where
        // notes played directly may still sound. A change from Up to Down keeps running with the
        // notes held.
        const bool stop =
            (newMode <= kModOnly && isPatternMode(oldMode) && running) ||
            (newMode == kChord && isPatternMode(oldMode) && oldMode != kChord && running) ||
            (isPatternMode(newMode) && oldMode <= kModOnly);
        if (newMode == kModOnly) pendingClearFlags_.store(true);
        if (stop) pendingStop_.store(true);
    }
    // Stored after the pending flags. applyPending loads the mode before it looks at them, so once
    // it sees the new mode it also finds the stop and the clearing that belong to it.
    requestedMode_.store(newMode);
}

void StepSeq2_c::askBeforeChange(int set, int parameter, float normalized)
{
    const Parameter_c* io = parameter == kFileIo && paraSet_ ? getParam(set, kFileIo) : nullptr;
    // The question is put before the value is set, and the answer waits in initAnswer_ for
    // confirmInit: 1 for yes, 0 for no, -1 when nobody has been asked.
    if (io && io->calcValueFromNormalized(normalized) == 4)
        initAnswer_.store(askYesNo("Initialize", "Initialize the whole Arpeggiator ?") ? 1 : 0);
}

bool StepSeq2_c::confirmInit()
{
    // The exchange uses up the answer, so one reply covers one Init and a later one is asked about
    // again.
    const int answer = initAnswer_.exchange(-1);
    if (answer >= 0) return answer == 1;
    // Set without the set path (the editor, a reset): asked here, unless on
    // the audio thread, where nothing is ever asked.
    return !(owner_ && owner_->onAudioThread()) &&
           askYesNo("Initialize", "Initialize the whole Arpeggiator ?");
}

void StepSeq2_c::onParamChanged(int set, int parameter)
{
    Part_c::onParamChanged(set, parameter);
    notify(kNotifyListenedChange, set, parameter);
    if (!active_ || !paraSet_ || !paraSet_->isDeclared()) return;
    if (parameter == kFileIo)
    {
        const int command = getInt(set, kFileIo);
        // Only Init needs confirmation; the other commands are passed on at once.
        if (command != 4 || confirmInit())
            if (owner_) owner_->moduleCommand(this, set, command, kModuleName);
    }
    // Puts byte 0 of the step texts back to 1 after notify wrote the current step there. showStep
    // writes it again at the next step change.
    writeStepTexts(-1);
}

void StepSeq2_c::resetParamSets(int from, int to)
{
    if (!paraSet_) return;
    for (int s = std::max(from, 0), end = std::min(to, paraSet_->getSetCount()); s < end; ++s)
    {
        // Read before the base class resets the set, because the operating mode is meant to
        // survive and is written back at the end. Going set by set lets each one keep its own
        // mode.
        const int mode = getInt(s, kOpMode);
        Part_c::resetParamSets(s, s + 1);
        if (mode == kModOnly)
        {
            // Under Mod-Only a step's velocity is a modulation value, so the steps get 60, about
            // 0.47 of full scale, in place of the note default. The shared default text is changed
            // for this loop and must be rebuilt afterwards, since later uses expect the instance's
            // own velocity.
            buildDefaultStepText(60);
            for (int i = 0; i < kMaxSteps; ++i)
                setText(s, kFirstStepData + i, defaultStepText_);
            buildDefaultStepText(defaultVelocity_);
        }
        if (Parameter_c* p = paraSet_->getParam(s, kOpMode)) p->setValue(mode);
    }
}

// Bytes 0 and 1 of every step text: the running step (or 1, not running)
// and the cycle length.
void StepSeq2_c::writeStepTexts(int shownStep)
{
    Parameter_c* r = row();
    if (!r) return;
    const int length = std::clamp(requestedLength_.load(std::memory_order_relaxed), 2, kMaxSteps);
    char text[Parameter_c::kMaxTextLength + 1];
    for (int i = 0; i < kMaxSteps; ++i)
    {
        r[kFirstStepData + i].getText(text);
        // Texts of another length are skipped: bytes 0 and 1 are overwritten in place, which is
        // valid only for a complete step text.
        if (std::strlen(text) != kStepTextBytes) continue;
        // One is added to both numbers so that step 0 does not write a terminator. Step 4 in a
        // cycle of 16 gives the bytes 5 and 17.
        text[0] = static_cast<char>(shownStep >= 0 ? shownStep + 1 : 1);
        text[1] = static_cast<char>(length + 1);
        r[kFirstStepData + i].setText(text);
    }
}

void StepSeq2_c::showStep(int step)
{
    shownStep_.store(step, std::memory_order_relaxed);
    if (!instrument_) return;
    Lock_c& lock = instrument_->paramSetLock();
    // Reached from rendering, which must not wait for another thread. If the lock is taken, the
    // texts miss this step and are brought up to date at a later one, while shownStep_ already
    // holds the number.
    if (lock.tryLock())
    {
        writeStepTexts(step);
        lock.unlock();
    }
}

// ---------------------------------------------------------------- requests

void StepSeq2_c::requestStop(bool clearStep)
{
    // Only leaves a request: 1 keeps the step position, 2 also returns to step 0. The lists belong
    // to the note and render path, so the reset itself happens in the next applyPending.
    pendingReset_.store(clearStep ? 2 : 1);
}

void StepSeq2_c::suspend()
{
    requestStop(true);
    Part_c::suspend();
}

// The entry points for notes and rendering call this first, so that they work with one mode and
// length throughout. The requests are taken with an exchange so each is carried out once, and the
// plain load before it spares the costlier operation when nothing is waiting.
void StepSeq2_c::applyPending()
{
    mode_ = requestedMode_.load();
    length_ = std::clamp(requestedLength_.load(std::memory_order_relaxed), 2, stepLimit_);
    // A shortened cycle may leave the current step outside it; getStep and nextStep then continue
    // from step 0.
    if (getCurrentStep() >= length_) step_.store(0, std::memory_order_relaxed);
    if (pendingClearFlags_.load() && pendingClearFlags_.exchange(false)) clearKeyFlags();
    if (pendingStop_.load() && pendingStop_.exchange(false))
    {
        if (place_ == 0 && instrument_) postAllNotesOff(instrument_->getPartIndex());
        reset(true);
    }
    if (pendingReset_.load())
        if (const int r = pendingReset_.exchange(0)) reset(r == 2);
}

void StepSeq2_c::clearKeyFlags()
{
    std::fill(std::begin(keyReleased_), std::end(keyReleased_), false);
    std::fill(std::begin(voiceEnded_), std::end(voiceEnded_), false);
}

void StepSeq2_c::reset(bool clearStep)
{
    // Must run before soundingCount_ is cleared, since the list is what tells which keys need a
    // release.
    releaseSounding(-1);
    for (HeldNote& h : held_)
        h = HeldNote{};
    heldCount_ = 0;
    soundingCount_ = 0;
    clearKeyFlags();
    current_ = HeldNote{};
    // Position -1 means that no step is in progress: startStep then does nothing and render plays
    // straight through until a new note sets the position to 0.
    position_.store(-1, std::memory_order_relaxed);
    if (clearStep) step_.store(0, std::memory_order_relaxed);
}

void StepSeq2_c::restart()
{
    if (!instrument_) return;
    applyPending();
    // The step returns to 0 only with the restart switch on; otherwise the pattern resumes from
    // the step it had reached.
    reset(restartSwitch_.load(std::memory_order_relaxed));
}

// ---------------------------------------------------------------- notes

void StepSeq2_c::noteIn(NoteC_c note, NoteC_c source)
{
    if (!instrument_) return;
    applyPending();
    // Off passes the note on and keeps no record of it. Mod-Only passes it on as well but also
    // holds it, because a held note is what starts the steps. The pattern modes only hold it, and
    // playStep or playHeldNote makes the sound.
    if (mode_ == kOff || mode_ == kModOnly)
    {
        if (place_ == 0) instrument_->triggerNote(note, source);
        if (mode_ == kOff) return;
    }
    addHeldNote(note, source);
    if (mode_ == kModOnly)
    {
        const int k = std::clamp(note.key, 0, kKeys - 1);
        // Striking the key again withdraws both marks, so the end of its earlier use does not
        // count towards removing the new note.
        keyReleased_[k] = false;
        voiceEnded_[k] = false;
    }
}

void StepSeq2_c::noteOut(NoteC_c note)
{
    if (!instrument_) return;
    applyPending();
    if (mode_ == kOff || mode_ == kModOnly)
    {
        if (place_ == 0) instrument_->releaseNote(note);
        if (mode_ == kOff) return;
        // Under Mod-Only a key leaves the held list once it has been released and its voice has
        // ended, in whichever order these arrive. This lets the steps go on modulating while the
        // note dies away. voiceEnded holds the other half of the test.
        const int k = std::clamp(note.key, 0, kKeys - 1);
        keyReleased_[k] = true;
        if (voiceEnded_[k]) removeHeldKey(note.key);
        return;
    }
    removeHeldKey(note.key);
}

void StepSeq2_c::voiceEnded(int key)
{
    if (!instrument_) return;
    applyPending();
    if (mode_ != kModOnly) return;
    const int k = std::clamp(key, 0, kKeys - 1);
    voiceEnded_[k] = true;
    if (keyReleased_[k]) removeHeldKey(key);
}

void StepSeq2_c::addHeldNote(NoteC_c note, NoteC_c source)
{
    // When the list is full the new note is not held, but the check for a fresh start below still
    // runs.
    if (heldCount_ < kMaxHeld)
    {
        const int i = heldCount_;
        held_[i].key = static_cast<int8_t>(note.key);
        held_[i].velocity = static_cast<int8_t>(note.velocity);
        held_[i].source = source;
        // The arrival number survives the sorting below, and it is how chooseAsPlayed recovers the
        // playing order.
        held_[i].order = arrivals_++;
        ++heldCount_;
        const int position = getPosition();
        const int velocity = getStep(getCurrentStep()).velocity;
        // A late note of a chord joins inside the gate.
        if (mode_ == kChord && heldCount_ > 1 && position > 0 && position < gate_ &&
            velocity >= 1 && velocity <= 127)
            playHeldNote(i);
        // Sorting waits until a late chord note has been played, because up to then i still names
        // the new entry. The selection code scans the list expecting ascending keys: adding 64 to
        // 60 and 67 gives 60, 64, 67. Equal keys are not swapped, so they keep their order of
        // arrival.
        for (bool swapped = true; swapped;)
        {
            swapped = false;
            for (int k = 0; k + 1 < heldCount_; ++k)
                if (held_[k].key > held_[k + 1].key)
                {
                    std::swap(held_[k], held_[k + 1]);
                    swapped = true;
                }
        }
    }
    // A run starts with the first held note when nothing is current, or with the next note after
    // the list had become empty, even if the last step is still in progress.
    if ((heldCount_ == 1 && current_.key < 0) || listEmptied_)
    {
        listEmptied_ = false;
        syncPending_ = true;
        const bool restartSwitch = restartSwitch_.load(std::memory_order_relaxed);
        // Without the restart switch a step in progress is allowed to finish its time; only an
        // idle sequencer begins at position 0.
        if (getPosition() < 0 || restartSwitch) position_.store(0, std::memory_order_relaxed);
        if (restartSwitch)
        {
            releaseSounding(-1);
            step_.store(0, std::memory_order_relaxed);
        }
        current_ = held_[0];
        showStep(getCurrentStep());
        reportRunningStep(getCurrentStep());
        goingUp_ = !(mode_ == kDownUp || mode_ == kDownUpPlus);
        const int octaves = octaves_.load(std::memory_order_relaxed);
        // Patterns that start downwards begin in the top octave: with 3 octaves octave_ starts at
        // 2, otherwise at 0.
        octave_ = (mode_ == kDown || mode_ == kDownUp || mode_ == kDownUpPlus) ? octaves - 1 : 0;
    }
}

void StepSeq2_c::removeHeldKey(int key)
{
    for (int i = 0; i < heldCount_;)
    {
        // The index moves on only when nothing was removed, because a removal slides the next
        // entry into the same place. Duplicates of the key are therefore all removed.
        if (held_[i].key != key)
        {
            ++i;
            continue;
        }
        for (int k = i; k + 1 < heldCount_; ++k)
            held_[k] = held_[k + 1];
        held_[--heldCount_] = HeldNote{};
        // current_ is left alone, so the step in progress finishes normally. The flag makes the
        // next note begin a new run.
        if (heldCount_ == 0) listEmptied_ = true;
    }
}

// ---------------------------------------------------------------- sounding list

void StepSeq2_c::addSounding(int key)
{
    // Notes are released by key: one entry per key is enough.
    for (int i = 0; i < soundingCount_; ++i)
        if (sounding_[i] == key) return;
    // A full list gives up its oldest entry, which is released first; dropped without a release,
    // that note would keep sounding with nothing left to end it.
    if (soundingCount_ >= kMaxSounding)
    {
        if (place_ == 0 && instrument_)
        {
            NoteC_c oldest;
            oldest.set(std::clamp(sounding_[0], 0, 127), 0, 0);
            instrument_->releaseNote(oldest);
        }
        std::copy(sounding_ + 1, sounding_ + soundingCount_, sounding_);
        --soundingCount_;
    }
    sounding_[soundingCount_++] = key;
}

void StepSeq2_c::releaseSounding(int keep)
{
    bool found = false;
    for (int i = 0; i < soundingCount_; ++i)
    {
        if (sounding_[i] == keep)
        {
            found = true;
            continue;
        }
        if (place_ == 0 && instrument_)
        {
            NoteC_c off;
            off.set(std::clamp(sounding_[i], 0, 127), 0, 0);
            instrument_->releaseNote(off);
        }
    }
    soundingCount_ = 0;
    // The kept key becomes the sole entry again, so a later release still reaches it. Callers that
    // want everything released pass -1.
    if (found) sounding_[soundingCount_++] = keep;
}

// ---------------------------------------------------------------- playing

int StepSeq2_c::blend(int played, int stepVelocity) const
{
    const float b = veloBlend_.load(std::memory_order_relaxed);
    // A blend of 0 gives the step's velocity and 1 the played one: step 60 and played 100 at 0.25
    // give 45 + 25 = 70. The lower bound of 1 matters because MIDI reads a note-on with velocity 0
    // as a note-off.
    const int v = static_cast<int>(static_cast<float>(stepVelocity) * (1.0f - b) +
                                   static_cast<float>(played) * b);
    return std::clamp(v, 1, 127);
}

void StepSeq2_c::playStep()
{
    length_ = std::min(length_, kMaxSteps);
    if (getCurrentStep() > length_ - 1) step_.store(length_ - 1, std::memory_order_relaxed);
    const Step st = getStep(getCurrentStep());
    if (mode_ == kChord)
    {
        for (int i = 0; i < heldCount_; ++i)
            playHeldNote(i);
        return;
    }
    if (current_.key < 0) return;
    // The octave shift is folded back into the key range before the step's transpose is added: key
    // 120 one octave up is 132 and folds to 120. The later clamp deals with a transpose that
    // leaves the range again.
    int key = foldKey(current_.key + octave_ * 12);
    if (stepTransposeSwitch_.load(std::memory_order_relaxed)) key += st.transpose;
    NoteC_c note;
    note.set(key, blend(current_.velocity, st.velocity), 0);
    note.clamp();
    if (place_ == 0)
    {
        // For a legato step the new note is triggered while the old ones still sound, and only
        // then are the others released, so the two overlap. The flag is switched off again at once
        // so that it affects this trigger alone.
        const bool legato = st.legato && heldCount_ > 0;
        instrument_->setLegatoTrigger(legato);
        instrument_->triggerNote(note, current_.source);
        if (legato) releaseSounding(note.key);
        instrument_->setLegatoTrigger(false);
    }
    addSounding(note.key);
}

void StepSeq2_c::playHeldNote(int i)
{
    if (i < 0 || i >= heldCount_) return;
    const Step st = getStep(getCurrentStep());
    const int transpose = stepTransposeSwitch_.load(std::memory_order_relaxed) ? st.transpose : 0;
    NoteC_c note;
    note.set(foldKey(held_[i].key + transpose + octave_ * 12),
             blend(held_[i].velocity, st.velocity), 0);
    note.clamp();
    if (place_ == 0) instrument_->triggerNote(note, held_[i].source);
    addSounding(note.key);
}

// ---------------------------------------------------------------- selection

void StepSeq2_c::chooseAsPlayed()
{
    int best = -1;
    // Looks for the oldest note that arrived after the current one. With arrival numbers 3, 5 and
    // 8 and 5 current, it takes 8; the next call finds nothing newer, moves to the next octave and
    // starts over at 3.
    for (int i = 0; i < heldCount_; ++i)
        if (held_[i].order > current_.order && (best < 0 || held_[i].order < held_[best].order))
            best = i;
    if (best < 0)
    {
        octave_ = (octave_ + 1) % octaves_.load(std::memory_order_relaxed);
        for (int i = 0; i < heldCount_; ++i)
            if (held_[i].order >= 0 && (best < 0 || held_[i].order < held_[best].order)) best = i;
    }
    current_ = best >= 0 ? held_[best] : HeldNote{};
}

void StepSeq2_c::chooseUpDown(bool noRepeat)
{
    const int octaves = octaves_.load(std::memory_order_relaxed);
    const int c = heldCount_;
    // With a single key held only the octave can move. Over 3 octaves the octaves run 0, 1, 2, 1,
    // 0 with noRepeat, and 0, 1, 2, 2, 1, 0, 0 without it.
    if (c == 1)
    {
        current_ = held_[0];
        if (octaves <= 1) return;
        if (goingUp_)
        {
            if (octave_ < octaves - 1)
                ++octave_;
            else
            {
                goingUp_ = false;
                if (noRepeat) --octave_;
            }
        }
        else if (octave_ > 0)
            --octave_;
        else
        {
            goingUp_ = true;
            if (noRepeat) ++octave_;
        }
        return;
    }
    const int k = current_.key;
    if (goingUp_)
    {
        for (int i = 0; i < c; ++i)
            if (held_[i].key > k)
            {
                current_ = held_[i];
                return;
            }
        if (octave_ < octaves - 1)
        {
            current_ = held_[0];
            ++octave_;
            return;
        }
        goingUp_ = false;
        // At the turn noRepeat skips the end note just played: 60, 64, 67 in one octave goes on
        // with 64, otherwise 67 sounds twice. At least two notes are held here, so c - 2 is a
        // valid index, as is 1 at the lower turn.
        current_ = held_[noRepeat ? c - 2 : c - 1];
        return;
    }
    for (int i = c - 1; i >= 0; --i)
        if (held_[i].key < k)
        {
            current_ = held_[i];
            return;
        }
    if (octave_ > 0)
    {
        current_ = held_[c - 1];
        --octave_;
        return;
    }
    goingUp_ = true;
    current_ = held_[noRepeat ? 1 : 0];
}

void StepSeq2_c::selectNext()
{
    const int c = heldCount_;
    const int octaves = octaves_.load(std::memory_order_relaxed);
    if (c == 0)
    {
        current_ = HeldNote{};
        return;
    }
    const int noteIndex = getStep(getCurrentStep()).noteIndex;
    if (noteIndex > 0)
    {
        // A step with a note index overrides the mode. Starting from order -1, that many
        // selections lead to the note with that place in the order of arrival. An index above the
        // number of held notes wraps round and moves the octave on: index 4 with 3 notes held
        // gives the first one.
        current_.order = -1;
        for (int i = 0; i < noteIndex; ++i)
            chooseAsPlayed();
        return;
    }
    const int k = current_.key;
    switch (mode_)
    {
    case kModOnly:
    case kUp:
        // The comparison is by key and not by list index, so the pattern keeps its place when
        // notes were added or removed since the last step.
        for (int i = 0; i < c; ++i)
            if (held_[i].key > k)
            {
                current_ = held_[i];
                return;
            }
        current_ = held_[0];
        octave_ = (octave_ + 1) % octaves;
        return;
    case kDown:
        for (int i = c - 1; i >= 0; --i)
            if (held_[i].key < k)
            {
                current_ = held_[i];
                return;
            }
        current_ = held_[c - 1];
        // Adding octaves - 1 steps down without a negative remainder: from octave 0 of 3 it gives
        // 2.
        octave_ = (octave_ + octaves - 1) % octaves;
        return;
    case kUpDown:
    case kDownUp:
        chooseUpDown(true);
        return;
    case kUpDownPlus:
    case kDownUpPlus:
        chooseUpDown(false);
        return;
    case kRandom:
        current_ = held_[os::rand15() % c];
        octave_ = std::clamp(os::rand15() % octaves, 0, octaves - 1);
        return;
    // A chord plays the whole held list, so there is no single note to choose; nextStep moves its
    // octave.
    case kChord:
        return;
    case kAsPlayed:
        chooseAsPlayed();
        return;
    default:
        current_ = HeldNote{};
        return;
    }
}

// ---------------------------------------------------------------- timing

float StepSeq2_c::baseLength(int resolution) const
{
    const double inverseTempo = instrument_ ? instrument_->arpInverseTempo() : 1.0 / 120.0;
    // Beats times seconds per beat times sample rate. A sixteenth, 0.25 beats, at tempo 120 and
    // 48000 Hz lasts 6000 frames.
    return static_cast<float>(static_cast<double>(resolutionBeats(resolution)) * 60.0 *
                              inverseTempo * static_cast<double>(getSampleRate()));
}

void StepSeq2_c::startStep()
{
    // render calls this on each pass of its loop, and the test for position 0 limits it to the
    // start of a step.
    if (getPosition() != 0 || !instrument_ || !owner_) return;
    const int s = getCurrentStep();
    const Step st = getStep(s);
    // Velocity 128 marks a step that continues the one before: no note is triggered and the
    // modulation values stay as they are. Velocity 0 sets the modulation values but plays nothing.
    // In both cases the timing below is still worked out.
    if (st.velocity != 128)
    {
        const bool apply = mode_ == kModOnly;
        // The factors are 1/127, 1/48 and 1/100, which bring velocity and length to 0..1 and
        // transpose to -1..1.
        instrument_->setArpModValue(0, static_cast<float>(st.velocity) * 0.007874016f, apply);
        instrument_->setArpModValue(1, static_cast<float>(st.transpose) * 0.020833334f, apply);
        instrument_->setArpModValue(2, static_cast<float>(st.length) * 0.01f, apply);
        if (st.velocity != 0 && mode_ != kModOnly) playStep();
    }
    const int resolution = resolution_.load(std::memory_order_relaxed);
    const float base = baseLength(resolution);
    const float swing = swing_.load(std::memory_order_relaxed);
    // Swing lengthens even steps and shortens odd ones by the same amount: 6000 frames at 0.5
    // become 7500 and 4500, so a pair still lasts 12000.
    stepLength_ = s % 2 == 0 ? base * (1.0f + swing * 0.5f) : base * (1.0f - swing * 0.5f);
    if (syncPending_)
    {
        // An offset from the song position takes precedence; only when there is practically none
        // are the other parts asked for theirs.
        if (lockToSong_ && std::fabs(syncOffset_) < 0.001f)
            syncOffset_ = arpPhaseOfOtherParts(instrument_->getPartIndex(), resolution);
        // The correction goes into this one step, so that the following ones start on the grid. If
        // it would make the length negative, a whole step is added.
        stepLength_ += syncOffset_;
        if (stepLength_ < 0.0f) stepLength_ += base;
        syncOffset_ = 0.0f;
    }
    const float l = noteLength_.load(std::memory_order_relaxed);
    float h = l;
    if (stepLengthSwitch_.load(std::memory_order_relaxed))
    {
        const float c = static_cast<float>(st.length) * 0.01f;
        // The step's own length c is the gate when the common length is 0.5. Below that it shrinks
        // towards 0 and above it grows towards the full step: with c at 0.5, a common length of
        // 0.25 gives 0.25 and 0.75 gives 0.75.
        h = l >= 0.5f ? (l - 0.5f) * 2.0f * (1.0f - c) + c : l * c * 2.0f;
    }
    if (gateModulation_) gateModPending_ = true;
    // The gate lasts at least one frame, so a note is never released at the frame where it starts.
    // The rest is taken from the rounded step length, so rounding the gate does not change when
    // the next step begins.
    gate_ = std::max(1, toFrames(h * stepLength_ + 0.5f));
    rest_ = std::max(0, toFrames(stepLength_ + 0.5f) - gate_);
    syncPending_ = false;
    gateEnded_ = false;
}

void StepSeq2_c::applyGateModulation()
{
    const int total = gate_ + rest_;
    float x = instrument_->getArpGateMod();
    // Written so that a value that is not a number fails both comparisons and becomes -1.
    x = x > 1.0f ? 1.0f : (x >= -1.0f ? x : -1.0f);
    if (x >= 0.0f)
        gate_ += static_cast<int>(static_cast<float>(rest_) * x);
    else
        gate_ = static_cast<int>((x + 1.0f) * static_cast<float>(gate_) + 0.25f);
    gate_ = gate_ < kMinGateAfterModulation ? kMinGateAfterModulation : std::min(gate_, total);
    // A step shorter than the least gate keeps its length.
    gate_ = std::min(gate_, total);
    rest_ = total - gate_;
}

void StepSeq2_c::endGate()
{
    gateEnded_ = true;
    const Step current = getStep(getCurrentStep());
    const Step next = getStep((getCurrentStep() + 1) % length_);
    // A legato step that follows without any rest finds the old note still sounding, and playStep
    // releases it after the new trigger. With a rest in between, the note ends here.
    const bool tied = next.legato && next.velocity > 0 && heldCount_ > 0 && rest_ < 1;
    // A following step of velocity 128 also leaves the notes sounding, which extends them over it.
    // Mod-Only steps play no notes of their own, so nothing is released for them.
    if (next.velocity != 128 && !tied && current.velocity > 0 && mode_ != kModOnly)
        releaseSounding(-1);
}

void StepSeq2_c::nextStep()
{
    const int step = (getCurrentStep() + 1) % length_;
    step_.store(step, std::memory_order_relaxed);
    showStep(step);
    reportRunningStep(step);
    position_.store(0, std::memory_order_relaxed);
    const Step st = getStep(step);
    // Such steps do not move the note selection on, so the pattern continues after them where it
    // was. They also do not end the run when the keys are up; the next playing step does that.
    if (st.velocity == 128 || st.velocity == 0) return;
    if (mode_ == kChord)
    {
        if (heldCount_ > 0)
            octave_ = (octave_ + 1) % octaves_.load(std::memory_order_relaxed);
        else
        {
            // With no key held, the run ends here and render plays on without steps until a new
            // note arrives.
            current_ = HeldNote{};
            position_.store(-1, std::memory_order_relaxed);
        }
        return;
    }
    selectNext();
    if (current_.key < 0) position_.store(-1, std::memory_order_relaxed);
}

void StepSeq2_c::renderOut(int frames)
{
    // Only the arpeggiator at place 0 makes the instrument render and play; at other places the
    // steps, positions and modulation values advance in the same way without sound output.
    if (place_ == 0 && frames > 0) instrument_->renderSplit(frames);
}

void StepSeq2_c::render(int frames)
{
    if (!instrument_) return;
    applyPending();
    // Kept so that getSyncOffset can still report where this block began after the position has
    // moved.
    blockStartPosition_ = getPosition();
    if (mode_ == kOff)
    {
        renderOut(frames);
        return;
    }
    int n = frames;
    // Each pass renders up to the next event, a gate end or a step end, and handles it on that
    // frame; n counts the frames of the block still to be rendered.
    while (n > 0)
    {
        startStep();
        const int position = getPosition();
        if (position < 0)
        {
            renderOut(n);
            return;
        }
        if (position < gate_ && gateModPending_)
        {
            // The first chunk of the step runs before the gate is modulated;
            // it never reaches past the step's end.
            const int total = gate_ + rest_;
            const int m = std::min({n, 8, total - position});
            // The gate is held open past this chunk so that it cannot end before modulation has
            // set it: with a gate of 3 and a chunk of 8 frames it becomes 9, or the whole step if
            // that is shorter.
            if (gate_ < m + 1)
            {
                const int gate = std::min(m + 1, total);
                rest_ = total - gate;
                gate_ = gate;
            }
            renderOut(m);
            position_.store(position + m, std::memory_order_relaxed);
            n -= m;
            // Read after the chunk has been rendered, so the instrument has already worked with
            // the new step's values when it is asked for the gate modulation.
            applyGateModulation();
            gateModPending_ = false;
            continue;
        }
        if (position < gate_)
        {
            // The comparison is strict: a block that ends exactly at the gate's end falls through,
            // and the release is carried out in this block.
            if (position + n < gate_)
            {
                renderOut(n);
                position_.store(position + n, std::memory_order_relaxed);
                return;
            }
            const int k = gate_ - position;
            renderOut(k);
            position_.store(gate_, std::memory_order_relaxed);
            n -= k;
            endGate();
            continue;
        }
        // A gate that modulation pulled back to the position still ends.
        if (!gateEnded_) endGate();
        const int end = gate_ + rest_;
        if (position + n < end)
        {
            renderOut(n);
            position_.store(position + n, std::memory_order_relaxed);
            return;
        }
        const int k = std::max(0, end - position);
        renderOut(k);
        n -= k;
        // If the block ends exactly with the step, the next one is selected now, but its note is
        // triggered by startStep in the following render call.
        nextStep();
    }
}

// ---------------------------------------------------------------- sync

void StepSeq2_c::setSongPosition(double barLength, double positionInBar, int barIndex)
{
    if (instrument_) applyPending();
    // Cleared before the tests below, so that an early return leaves no offset from an earlier
    // song position.
    syncOffset_ = 0.0f;
    if (!row() || !lockToSong_) return;
    const double base = baseLength(resolution_.load(std::memory_order_relaxed));
    if (!(base > 0.0)) return;
    const double p = std::trunc(barLength * barIndex + positionInBar);
    const double h = std::fmod(p, base);
    // Frames to add to the step so that it ends on the nearer grid line. With steps of 6000,
    // position 13000 is 1000 late and gives -1000, a step of 5000 ending at 18000; position 17000
    // gives 1000, a step of 7000 ending at 24000.
    syncOffset_ = static_cast<float>(h >= base * 0.5 ? base - h : -h);
}

float StepSeq2_c::getSyncOffset(bool useBlockStart, int resolution)
{
    if (mode_ == kOff || resolution_.load(std::memory_order_relaxed) > resolution) return 0.0f;
    const double base = baseLength(resolution);
    const int p = useBlockStart ? blockStartPosition_ : getPosition();
    if (p <= 0 || !(base > 0.0)) return 0.0f;
    // The distance back to the last grid line of the requested resolution, as a negative number:
    // position 7500 with a base of 6000 gives -1500. An idle arpeggiator, or one at the very start
    // of a step, reports 0.
    return static_cast<float>(-std::fmod(static_cast<double>(p), base));
}

// ---------------------------------------------------------------- Synth links

void StepSeq2_c::postAllNotesOff(int part)
{
    if (owner_) owner_->postAudioCommand('S', part, 0, nullptr, nullptr, ModuleHost::kPushAppend);
}

float StepSeq2_c::arpPhaseOfOtherParts(int part, int resolution)
{
    InstrumentHost* host = instrument_ ? instrument_->getInstrumentHost() : nullptr;
    // Without a host there are no other parts to follow, and an offset of 0 leaves the step length
    // unchanged.
    return host ? host->arpSyncOffsetOfOtherParts(part, resolution) : 0.0f;
}
void StepSeq2_c::reportRunningStep(int step)
{
    if (owner_) owner_->refreshQuickParameter(step);
}
