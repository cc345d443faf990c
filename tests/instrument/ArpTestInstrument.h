// An arpeggiator instrument that records what reaches its voices: every
// triggered and released note with the frame it happened at, and every
// rendered piece. Its tempo, song position, gate modulation and sustain
// pedal are set by the test; the Synth is a closed stand-in.
#pragma once

#include "instrument/InstrumentWithSeq2_c.h"
#include "core/ParaSet_c.h"
#include "support/StandInSynth.h"

#include <memory>
#include <string>
#include <vector>

class ArpTestInstrument : public InstrumentWithSeq2_c
{
public:
    struct Event
    {
        bool on;
        int key;
        int velocity;
        int64_t frame;
        bool legato;
    };

    // An arpeggiator that records the Synth calls it makes.
    class Seq : public StepSeq2_c
    {
    public:
        using StepSeq2_c::StepSeq2_c;
        std::vector<int> allNotesOffPosts;
        float phaseAnswer = 0.0f;

    protected:
        void postAllNotesOff(int part) override { allNotesOffPosts.push_back(part); }
        float arpPhaseOfOtherParts(int, int) override { return phaseAnswer; }
    };

    explicit ArpTestInstrument(bool withArpeggiator = true) : InstrumentWithSeq2_c(2, false)
    {
        if (withArpeggiator)
        {
            setSequencer(0, std::make_unique<Seq>(100));
            attachSequencers();
            getSequencer(0)->declareParameters(seqParams_, 1);
        }
        chordMemory().declareParameters(chordParams_, 1);
        init(moduleHostOf(standInSynth()), 0, 32, 0);
        setSampleRate(44100.0f);
    }
    ~ArpTestInstrument() override
    {
        // The modules own their sets.
        (void)seqParams_;
        (void)chordParams_;
    }

    // The closed stand-in Synth of the arpeggiator tests, which records the
    // module preset commands that reach it.
    class CommandSynth : public testsupport::StandInSynth
    {
    public:
        CommandSynth() : StandInSynth(nullptr, UiLock::free) {}
        struct Command
        {
            int command;
            std::string module;
            bool operator==(const Command&) const = default;
        };
        std::vector<Command> commands;
        bool moduleCommand(Part_c*, int, int command, const char* name) override
        {
            commands.push_back({command, name ? name : ""});
            return true;
        }
    };
    static CommandSynth& commandSynth()
    {
        static CommandSynth synth;
        return synth;
    }
    static Synth* standInSynth() { return &commandSynth(); }

    Seq& seq() { return *static_cast<Seq*>(getSequencer(0)); }

    void play(int key, int velocity = 100, int channel = 0)
    {
        NoteC_c n;
        n.set(key, velocity, channel);
        noteOn(n);
    }
    void release(int key, int channel = 0)
    {
        NoteC_c n;
        n.set(key, 0, channel);
        noteOff(n);
    }
    // Renders through the arpeggiator (as the block loop does between events).
    void run(int frames) { renderSamples(frames); }

    std::vector<int> playedKeys() const
    {
        std::vector<int> keys;
        for (const Event& e : events)
            if (e.on) keys.push_back(e.key);
        return keys;
    }

    int triggerNote(NoteC_c played, NoteC_c) override
    {
        events.push_back({true, played.key, played.velocity, rendered, isLegatoTrigger()});
        return -1;
    }
    void releaseNote(NoteC_c note) override
    {
        events.push_back({false, note.key, 0, rendered, false});
    }
    void renderSplit(int frames) override
    {
        splits.push_back(frames);
        rendered += frames;
        blockPosition_ += frames;
    }
    float getArpGateMod() override { return gateMod; }
    bool getSongPosition(double* barLength, double* offset, int*, int*, int* barIndex) override
    {
        *barLength = songBarLength;
        *offset = songOffset;
        *barIndex = songBar;
        return true;
    }
    bool holdNote(NoteC_c note) override
    {
        if (!heldNotes_ || heldNoteCount_ >= 64) return false;
        heldNotes_[heldNoteCount_++] = note;
        return true;
    }

    std::vector<Event> events;
    std::vector<int> splits;
    int64_t rendered = 0;
    float gateMod = 0.0f;
    double bpm = 120.0;
    double songBarLength = 0.0;
    double songOffset = 0.0;
    int songBar = 0;

protected:
    double inverseTempo() override { return 1.0 / bpm; }
    void restartNoteClock() override {}

private:
    ParaSet_c* seqParams_ = nullptr;
    ParaSet_c* chordParams_ = nullptr;
};
