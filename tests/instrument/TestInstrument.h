// An instrument wired to a voice table the test owns, recording what the
// voice table asks of it. Its Synth is a closed stand-in; the voice table
// and the cut-off of a voice are answered by this class itself.
#pragma once

#include "instrument/Instrument_c.h"
#include "instrument/VoiceTable_c.h"
#include "support/StandInSynth.h"

#include <vector>

class TestInstrument : public Instrument_c
{
public:
    explicit TestInstrument(VoiceTable_c* table = nullptr, bool routeFlag = true)
        : Instrument_c(2, routeFlag), table_(table)
    {
    }

    void bind(int part, int voices) { init(moduleHostOf(standInSynth()), part, voices, 0); }

    static Synth* standInSynth() { return &testsupport::quietSynth(); }

    void voiceFreed(int voice, int key) override
    {
        freedVoices.push_back(voice);
        Instrument_c::voiceFreed(voice, key);
    }

    std::vector<int> freedVoices;
    std::vector<int> stoppedVoices;

protected:
    VoiceTable_c* voiceTable() override { return table_; }
    void beginBusBlocks(int, bool) override {} // the stand-in Synth has no buses
    void noteFinished(int voice) override
    {
        stoppedVoices.push_back(voice);
        if (table_) table_->markStopped(voice);
    }

    VoiceTable_c* table_;
};
