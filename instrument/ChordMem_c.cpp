// ChordMem_c: parameters, learning and the note generators.
#include "instrument/ChordMem_c.h"

#include "core/ParaDecl.h"
#include "core/ParaSet_c.h"

#include <algorithm>

namespace
{
// Holds up to eight notes with velocities in a parameter row and turns one played key into that
// chord. learnNote fills the row; onParamChanged keeps the switch and the mode in step and passes
// on to notify, which publishes the mode nextNoteOn reads. nextNoteOn records what it produced per
// key and channel, and nextNoteOff walks that record. Both generators share one cursor, so one run
// has to finish before the next begins.
constexpr const char* kModeNames = "Off  LearnPlay ";
const int kDefaultKeys[ChordMem_c::kMaxNotes] = {60, 64, 67, 60, 60, 60, 60, 60};

int noteParam(int n)
{
    return ChordMem_c::kFirstNote + 2 * n;
}
int veloParam(int n)
{
    return ChordMem_c::kFirstNote + 2 * n + 1;
}
} // namespace

ChordMem_c::ChordMem_c() = default;
ChordMem_c::~ChordMem_c() = default;

int ChordMem_c::clampKey(int key)
{
    return std::clamp(key, 0, kKeys - 1);
}
int ChordMem_c::clampChannel(int channel)
{
    return std::clamp(channel, 0, kChannels - 1);
}

Parameter_c* ChordMem_c::row() const
{
    if (!paraSet_ || !paraSet_->isDeclared()) return nullptr;
    return paraSet_->getRow(std::clamp(workingSet_, 0, paraSet_->getSetCount() - 1));
}

void ChordMem_c::declareParameters(ParaSet_c*& holder, int setCount)
{
    // The note and velocity pairs follow the table, one pair per note.
    static constexpr ParaDecl kColumns[] = {
        pd::numeric(kVersion, "Version", "", 0.0f, 200, 9900, 2, 200),
        pd::onOff(kOnOff, "On/Off", 0),
        pd::enumeration(kOpMode, "Op.Mode", "", 0, 2, 5, 0, kModeNames),
        pd::numeric(kPolyphony, "Polyphony", "", 0.0f, 0, kMaxNotes, 0, 1),
    };
    static_assert(pd::fitsColumns(kColumns, kParamCount));
    createParaSet(holder, setCount, kParamCount);
    // A set that is already declared keeps its values; declaring again would reset them.
    if (paraSet_->isDeclared()) return;
    Parameter_c* r = paraSet_->getRow(0);
    if (!r) return;
    pd::apply(*paraSet_, kColumns);
    static const char* const kNoteNames[kMaxNotes] = {"Note 0", "Note 1", "Note 2", "Note 3",
                                                      "Note 4", "Note 5", "Note 6", "Note 7"};
    static const char* const kVeloNames[kMaxNotes] = {"Velo 0", "Velo 1", "Velo 2", "Velo 3",
                                                      "Velo 4", "Velo 5", "Velo 6", "Velo 7"};
    for (int n = 0; n < kMaxNotes; ++n)
    {
        r[noteParam(n)].defineNote(kNoteNames[n], 0, 127, 0, kDefaultKeys[n]);
        r[veloParam(n)].defineNumeric(kVeloNames[n], "", 0.0f, 0, 127, 0, 100);
    }
    paraSet_->finishDeclaration();
    paraSet_->resetAll();
}

void ChordMem_c::notify(int kind, int, int)
{
    if (kind == kNotifyChange) return;
    Parameter_c* r = row();
    if (!r) return;
    // Entering Learn empties the chord, staying in it does not. Without the earlier mode, any
    // parameter change during learning would wipe the notes gathered so far.
    previousMode_ = mode_.load(std::memory_order_relaxed);
    const int mode = std::clamp(r[kOpMode].getValue(), 0, 2);
    // A new chord is recorded from scratch.
    if (mode == kModeLearn && previousMode_ != kModeLearn) r[kPolyphony].setValue(0);
    mode_.store(mode, std::memory_order_relaxed);
}

void ChordMem_c::onParamChanged(int set, int parameter)
{
    Part_c::onParamChanged(set, parameter);
    Parameter_c* r = row();
    if (!r) return;
    if (parameter == kOnOff)
        r[kOpMode].setValue(r[kOnOff].isOn() ? kModePlay : kModeOff);
    else if (parameter == kOpMode)
        r[kOnOff].setValue(r[kOpMode].getValue() != kModeOff ? 1 : 0);
    else if (parameter == -1)
    {
        // A chord saved while it was being learned loads switched off.
        if (r[kOpMode].getValue() == kModeLearn)
        {
            // This must happen before notify below: seeing Learn there as a newly entered mode
            // would set the polyphony to 0 and lose the loaded chord.
            r[kOpMode].setValue(kModeOff);
            r[kOnOff].setValue(0);
        }
        removeDuplicates(r);
    }
    notify(kNotifyListenedChange, set, parameter);
}

// Keeps the first of equal keys and shifts later notes down with their velocities: 60, 64, 60, 67
// becomes 60, 64, 67 with a count of 3. After a removal j stays, because another note has moved
// into its place.
void ChordMem_c::removeDuplicates(Parameter_c* r)
{
    int count = std::clamp(r[kPolyphony].getValue(), 0, kMaxNotes);
    for (int i = 0; i < count; ++i)
    {
        for (int j = i + 1; j < count;)
        {
            if (r[noteParam(j)].getValue() != r[noteParam(i)].getValue())
            {
                ++j;
                continue;
            }
            for (int k = j; k + 1 < count; ++k)
            {
                r[noteParam(k)].setValue(r[noteParam(k + 1)].getValue());
                r[veloParam(k)].setValue(r[veloParam(k + 1)].getValue());
            }
            --count;
        }
    }
    r[kPolyphony].setValue(count);
}

void ChordMem_c::learnNote(NoteC_c note)
{
    Parameter_c* r = row();
    if (!r) return;
    const int n = std::clamp(r[kPolyphony].getValue(), 0, kMaxNotes);
    if (n >= kMaxNotes) return; // a ninth note is ignored
    r[noteParam(n)].setIntClamped(note.key);
    r[veloParam(n)].setIntClamped(note.velocity);
    // The count goes up first, since removeDuplicates reads it from the row. A key already in the
    // chord is thus dropped again and keeps its first velocity.
    r[kPolyphony].setValue(n + 1);
    removeDuplicates(r);
}

bool ChordMem_c::nextNoteOn(bool& restart, NoteC_c played, NoteC_c& result)
{
    const Parameter_c* r = row();
    if (!r) return false;
    const int key = clampKey(played.key);
    const int channel = clampChannel(played.channel);
    if (restart)
    {
        produced_[key][channel].reset();
        cursor_ = 0;
        restart = false;
    }
    const int mode = mode_.load(std::memory_order_relaxed);
    // In Play an empty chord still yields one note, the played key itself. A chord 60, 64, 67
    // played at 62 gives 62, 66 and 69.
    const int count =
        mode == kModePlay ? std::max(1, std::clamp(r[kPolyphony].getValue(), 0, kMaxNotes)) : 1;
    if (cursor_ >= count) return false;
    // Note 0 lands on the played key; outside Play only note 0 is asked for.
    int outKey = played.key + r[noteParam(cursor_)].getValue() - r[noteParam(0)].getValue();
    const int outVelocity =
        played.velocity + r[veloParam(cursor_)].getValue() - r[veloParam(0)].getValue();
    while (outKey < 0)
        outKey += 12;
    while (outKey > 127)
        outKey -= 12;
    result.key = outKey;
    // The floor of 1 matters because MIDI reads a note-on with velocity 0 as a note-off.
    result.velocity = std::clamp(outVelocity, 1, 127);
    result.channel = played.channel;
    produced_[key][channel].set(static_cast<size_t>(outKey));
    ++cursor_;
    return true;
}

// Goes by the recorded keys, not the chord, so a chord or mode changed while the key is down still
// gets its sounding notes released, lowest key first. The record stays until the key's next
// note-on run.
bool ChordMem_c::nextNoteOff(bool& restart, NoteC_c released, NoteC_c& result)
{
    const int key = clampKey(released.key);
    const int channel = clampChannel(released.channel);
    if (restart)
    {
        cursor_ = 0;
        restart = false;
    }
    const std::bitset<kKeys>& keys = produced_[key][channel];
    while (cursor_ < kKeys && !keys.test(static_cast<size_t>(cursor_)))
        ++cursor_;
    if (cursor_ >= kKeys) return false;
    result.key = cursor_;
    result.velocity = 0;
    result.channel = released.channel;
    ++cursor_;
    return true;
}
