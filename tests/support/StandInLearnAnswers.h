// Learned assignments a test stands in for the MIDI-learn map's: installed in
// the object's MIDI input while it lives. What a derived stand-in does not
// answer itself, the object's map answers.
#pragma once

#include "shell/MidiInput.h"
#include "shell/Synth.h"

namespace testsupport
{

class StandInLearnAnswers : public MidiLearnAnswers
{
public:
    explicit StandInLearnAnswers(Synth& synth)
        : MidiLearnAnswers(*synth.settingsSets().midiLearnMap()), synth(synth)
    {
        synth.midiInput().setLearnAnswers(this);
    }
    ~StandInLearnAnswers() override { synth.midiInput().setLearnAnswers(nullptr); }

private:
    Synth& synth;
};

} // namespace testsupport
