// An instrument slot with a chord memory and up to four arpeggiator places in
// front of its note handling. Every decoded note-on and note-off passes the
// chord memory, which may turn one key into a chord, and then every present
// arpeggiator, which passes it on or plays it in its own rhythm. The
// arpeggiator in place 0 also drives the rendering: the stretches between
// events go through it and it splits them at its step events. With no
// arpeggiator in place 0 the instrument renders nothing and plays no note.
#pragma once

#include "instrument/ChordMem_c.h"
#include "instrument/Instrument_c.h"
#include "instrument/StepSeq2_c.h"

#include <atomic>
#include <memory>

class InstrumentWithSeq2_c : public Instrument_c
{
public:
    static constexpr int kPlaces = 4;
    static constexpr int kArpModValues = 4;
    static constexpr int kStepLimit = 32;

    InstrumentWithSeq2_c(int outputChannelWidth, bool routeFlag);
    ~InstrumentWithSeq2_c() override;

    using Instrument_c::noteOff;
    using Instrument_c::noteOn;

    // Every arpeggiator stops, then the module suspends.
    void suspend() override;
    void init(InstrumentHost* host, int partIndex, int voiceCount, int routeViaSynth) override;
    void setMidiActive(bool active) override;
    float getSyncOffset(int useBlockStart, int resolution) override;
    void voiceFreed(int voice, int key) override;
    void releaseHeld(int channel) override;
    void resetChannel(int channel) override;
    void renderSamples(int frames) override;
    void noteOn(NoteC_c note) override;
    void noteOff(NoteC_c note) override;
    void setSampleRate(float rate) override;

    virtual float getArpGateMod();
    virtual void setArpModValue(int index, float value, bool applyToVoices);
    virtual void setLegatoTrigger(bool on) { legatoTrigger_ = on; }
    virtual bool isLegatoTrigger() { return legatoTrigger_; }

    // Places are filled by the owner after construction (the instrument
    // owns them), then attached.
    void setSequencer(int place, std::unique_ptr<StepSeq2_c> sequencer);
    void attachSequencers();
    StepSeq2_c* getSequencer(int place) const;
    ChordMem_c& chordMemory() { return chordMemory_; }
    float getArpModValue(int index) const;
    // 1 / BPM of the render driver's tempo, for the arpeggiators' step timing.
    double arpInverseTempo() { return inverseTempo(); }

protected:
    // Tells the Synth that a note starts at the current block position.
    virtual void restartNoteClock();

    void sendNoteOff(NoteC_c note);

    std::unique_ptr<StepSeq2_c> sequencers_[kPlaces];
    ChordMem_c chordMemory_;
    std::atomic<float> arpModValues_[kArpModValues] = {};
    bool legatoTrigger_ = false;
};
