// InstrumentWithSeq2_c: the note road through the chord memory and the
// arpeggiators, and rendering through the arpeggiator in place 0.
#include "instrument/InstrumentWithSeq2_c.h"

#include <algorithm>

InstrumentWithSeq2_c::InstrumentWithSeq2_c(int outputChannelWidth, bool routeFlag)
    : Instrument_c(outputChannelWidth, routeFlag)
{
    // The arpeggiator runs even while no voice sounds and no event waits.
    alwaysRender_ = true;
}

InstrumentWithSeq2_c::~InstrumentWithSeq2_c()
{
    for (auto& s : sequencers_)
        s.reset();
}

// Takes ownership: a sequencer already in the place is destroyed, and null empties the place. A
// new one still needs attachSequencers and init, since neither attach nor startNote is called
// here.
void InstrumentWithSeq2_c::setSequencer(int place, std::unique_ptr<StepSeq2_c> sequencer)
{
    if (place >= 0 && place < kPlaces) sequencers_[place] = std::move(sequencer);
}

StepSeq2_c* InstrumentWithSeq2_c::getSequencer(int place) const
{
    return place >= 0 && place < kPlaces ? sequencers_[place].get() : nullptr;
}

void InstrumentWithSeq2_c::attachSequencers()
{
    for (int i = 0; i < kPlaces; ++i)
        if (sequencers_[i]) sequencers_[i]->attach(i, this, kStepLimit);
}

float InstrumentWithSeq2_c::getArpModValue(int index) const
{
    // An index outside the range reads the nearest end, while setArpModValue ignores such a write.
    // Relaxed access gives no order between different values.
    return arpModValues_[std::clamp(index, 0, kArpModValues - 1)].load(std::memory_order_relaxed);
}

void InstrumentWithSeq2_c::suspend()
{
    for (auto& s : sequencers_)
        if (s) s->suspend();
    Instrument_c::suspend();
}

void InstrumentWithSeq2_c::init(InstrumentHost* host, int partIndex, int voiceCount,
                                int routeViaSynth)
{
    Instrument_c::init(host, partIndex, voiceCount, routeViaSynth);
    Note_c start;
    start.key = 60;
    start.velocity = 100;
    for (auto& s : sequencers_)
        if (s)
        {
            // The host is handed over before startNote, here and for the chord memory below.
            s->setSynth(host);
            s->startNote(0, start, 0);
        }
    chordMemory_.setSynth(host);
    chordMemory_.setWorkingSet(std::max(partIndex, 0));
    chordMemory_.startNote(0, start, 0);
}

void InstrumentWithSeq2_c::setSampleRate(float rate)
{
    Instrument_c::setSampleRate(rate);
    for (auto& s : sequencers_)
        if (s) s->setSampleRate(rate);
    chordMemory_.setSampleRate(rate);
}

void InstrumentWithSeq2_c::setMidiActive(bool active)
{
    if (!active)
        for (auto& s : sequencers_)
            if (s) s->requestStop(true);
    Instrument_c::setMidiActive(active);
}

float InstrumentWithSeq2_c::getSyncOffset(int useBlockStart, int resolution)
{
    // The first filled place answers for the whole instrument; with none filled the offset is 0.
    for (auto& s : sequencers_)
        if (s) return s->getSyncOffset(useBlockStart != 0, resolution);
    return 0.0f;
}

void InstrumentWithSeq2_c::voiceFreed(int voice, int key)
{
    Instrument_c::voiceFreed(voice, key);
    for (auto& s : sequencers_)
        if (s) s->voiceEnded(key);
}

void InstrumentWithSeq2_c::resetChannel(int channel)
{
    // Every sequencer restarts whatever the channel, and before the base class sends its
    // all-notes-off.
    for (auto& s : sequencers_)
        if (s) s->restart();
    Instrument_c::resetChannel(channel);
}

void InstrumentWithSeq2_c::renderSamples(int frames)
{
    for (auto& s : sequencers_)
        if (s) s->render(frames);
    // Without the arpeggiator in place 0 nothing renders, yet the block
    // position still moves on.
    if (!sequencers_[0] || sequencers_[0]->getPlace() != 0)
    {
        // Runs only in that case, so rendering through the arpeggiator in place 0 has to move the
        // block position itself.
        advanceOutputs(frames);
        blockPosition_ += frames;
    }
}

float InstrumentWithSeq2_c::getArpGateMod()
{
    return 0.5f;
}

void InstrumentWithSeq2_c::setArpModValue(int index, float value, bool)
{
    if (index >= 0 && index < kArpModValues)
        arpModValues_[index].store(value, std::memory_order_relaxed);
}

void InstrumentWithSeq2_c::restartNoteClock()
{
    if (host_) host_->restartSampleClock(blockPosition_);
}

void InstrumentWithSeq2_c::noteOn(NoteC_c note)
{
    if (!host_) return;
    restartNoteClock();
    updateSyncPhases();
    double barLength = 0.0;
    double offset = 0.0;
    int numerator = 4;
    int denominator = 4;
    int barIndex = 0;
    getSongPosition(&barLength, &offset, &numerator, &denominator, &barIndex);
    // Every sequencer gets the song position before the first noteIn below, so none of them takes
    // the note with the position of an earlier one.
    for (auto& s : sequencers_)
        if (s) s->setSongPosition(barLength, offset, barIndex);
    alignTickPhase(barLength, offset, barIndex);
    // Learning comes before the loop, so the chord memory already knows this key when it is asked
    // for notes.
    if (chordMemory_.getMode() == ChordMem_c::kModeLearn) chordMemory_.learnNote(note);
    bool restart = true;
    NoteC_c out;
    // One struck key can yield several notes. Each goes to every sequencer together with the key
    // as played.
    while (chordMemory_.nextNoteOn(restart, note, out))
        for (auto& s : sequencers_)
            if (s) s->noteIn(out, note);
}

void InstrumentWithSeq2_c::sendNoteOff(NoteC_c note)
{
    bool restart = true;
    NoteC_c out;
    while (chordMemory_.nextNoteOff(restart, note, out))
        for (auto& s : sequencers_)
            if (s) s->noteOut(out);
}

void InstrumentWithSeq2_c::noteOff(NoteC_c note)
{
    // A release kept under the pedal does not reach the chord memory or the sequencers until
    // releaseHeld; if it cannot be kept, it goes out now.
    if (isSustainDown(note.channel) && holdNote(note)) return;
    sendNoteOff(note);
}

void InstrumentWithSeq2_c::releaseHeld(int)
{
    // Every kept note of every channel: the arpeggiator in place 0 releases
    // what it triggered.
    if (!heldNotes_) return;
    // The loop uses sendNoteOff because setSustain calls this while the pedal flag is still set:
    // noteOff would put each note back on the list. The list is already marked empty while the
    // sequencers react.
    const int count = heldNoteCount_;
    heldNoteCount_ = 0;
    for (int i = 0; i < count; ++i)
        sendNoteOff(heldNotes_[i]);
}
