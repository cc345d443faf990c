// A plug-in object with several instrument parts for tests of MIDI input and
// note routing: each part is a plain Instrument_c bound to it, each voice
// records what it is told, two modules give the parameter map learnable
// entries, and a small MIDI-learn map stands in for the real one. Open and
// ready after construction. The test's thread plays the host's
// user-interface side and holds the user-interface lock, so the idle timer
// never drains the idle queue behind the test's back; idle commands are
// recorded when the test flushes.
#pragma once

#include "instrument/Instrument_c.h"
#include "instrument/Tone_c.h"
#include "instrument/VoiceTable_c.h"
#include "services/FileList_c.h"
#include "shell/CmdEntry.h"
#include "shell/EPAS_c.h"
#include "core/Parameter_c.h"
#include "core/SynGloIns_c.h"
#include "core/SysGlo_c.h"
#include "shell/Synth.h"
#include "support/MidiMessage.h"
#include "support/ModuleFixture.h"
#include "support/StandInLearnAnswers.h"

#include <memory>
#include <string>
#include <vector>

namespace testsupport
{

// A voice that renders nothing and keeps what it was told. It sounds on
// until a test ends it.
class RecordingVoice : public Tone_c
{
public:
    RecordingVoice() : Tone_c(false) {}

    struct Start
    {
        int part, key, velocity, channel;
        bool legato;
    };
    void startNote(int part, NoteC_c note, bool, bool legato) override
    {
        starts.push_back({part, note.key, note.velocity, note.channel, legato});
        ended = false;
    }
    bool render(int) override { return ended; }
    void noteOff(int, Note_c note) override { offs.push_back(note.key); }
    void allNotesOff() override { ++cutOffs; }
    void setPressureTarget(float value) override { pressure = value; }

    std::vector<Start> starts;
    std::vector<int> offs;
    int cutOffs = 0;
    float pressure = -1.0f;
    bool ended = false;
};

class PartsSynth : public Synth
{
public:
    static constexpr int kPrograms = 8;
    // Host parameters mapped to the learnable modules.
    static constexpr int kWide = 5;  // 0..1000 in steps of 1
    static constexpr int kOnOff = 6; // the part settings' "Mute": 0..1
    static constexpr int kOwnerless = 7;

    struct Assignment
    {
        int channel, controller, parameter, kind;
        float speed = 0.0f;
        int part = 0;
    };
    struct Posted
    {
        int type, first, second;
        bool operator==(const Posted&) const = default;
    };

    // routeViaSynth: the parts' note-ons pass the Synth's router (choke modes).
    explicit PartsSynth(audioMasterCallback host, int parts = 4, int voices = 8,
                        int routeViaSynth = 0)
        : Synth(host, parts, 0, kPrograms, 100, 50, 4096, parts, voices, 0, 1, 0, 0, "Parts",
                "PRT1", "1.1.1 64 bit", true, true),
          wide(typeCode("TST0")), holdsUiLock(getUiLock().lock()), routeViaSynth(routeViaSynth)
    {
        for (int p = 0; p < parts; ++p)
            parts_.push_back(std::make_unique<Instrument_c>(2, false));
        for (int v = 0; v < voices; ++v)
            voices_.push_back(std::make_unique<RecordingVoice>());
        setSampleRate(44100.0f); // opens
        renderDriver().configureOutputs();
        resume();
    }
    ~PartsSynth() override
    {
        close();
        if (holdsUiLock) getUiLock().unlock();
    }

    void open() override
    {
        if (lifeCycle().isOpen) return;
        Synth::open();
        Instrument_c** instruments = openTables().instruments();
        Tone_c** voices = openTables().voices();
        if (!instruments || !voices) return;
        for (int p = 0; p < figures().getPartCount(); ++p)
        {
            instruments[p] = parts_[p].get();
            parts_[p]->init(&moduleHost(), p, figures().getVoiceCount(), routeViaSynth);
        }
        for (int v = 0; v < figures().getVoiceCount(); ++v)
            voices[v] = voices_[v].get();
        int row = -1;
        moduleTable().registerModuleRow(&row, &wide, 2, 1, ModuleTable::kSetsPerPart,
                                        ModuleTable::kStoredInPrograms);
        parameterService().parameterMapEntry(kWide)->set(kWide, "Wide", true, -1, 0, &wide, 1,
                                                         false);
        parameterService().parameterMapEntry(kOnOff)->set(
            kOnOff, "Mute", true, -1, 0, settingsSets().partSettings(), SynGloIns_c::kMute, false);
        lifeCycle().isOpen = lifeCycle().hasResources();
    }
    void setSampleRate(float rate) override
    {
        Synth::setSampleRate(rate);
        for (auto& part : parts_)
            part->setSampleRate(rate);
    }
    void outputsChanged() override {}

    // Host side.
    void render(int frames = 64)
    {
        std::vector<float> left(static_cast<size_t>(frames)), right(static_cast<size_t>(frames));
        float* outputs[] = {left.data(), right.data()};
        processReplacing(nullptr, outputs, frames);
    }
    VstInt32 sendMidi(int status, int data1, int data2, int offset = 0)
    {
        MidiMessage message(status, data1, data2, offset);
        return processEvents(message.events());
    }
    // Sends and executes the message at once.
    void play(int status, int data1, int data2)
    {
        sendMidi(status, data1, data2);
        render();
    }
    const std::vector<Posted>& flushIdle()
    {
        commandQueues().flushIdleQueue();
        return idlePosted;
    }

    // Settings.
    void setPart(int part, int index, int value)
    {
        settingsSets().partSettings()->setInt(part, index, value);
    }
    int part(int p, int index) const { return settingsSets().partSettings()->getInt(p, index); }
    // Without the reaction that would store the system settings away.
    void setSystem(int index, int value)
    {
        settingsSets().systemSettings()->getParam(0, index)->setValue(value);
    }

    Instrument_c& instrument(int p) { return *parts_[p]; }
    RecordingVoice& voice(int v) { return *voices_[v]; }
    // Keys of every voice start, in voice order.
    std::vector<int> startedKeys() const
    {
        std::vector<int> keys;
        for (const auto& v : voices_)
            for (const auto& s : v->starts)
                keys.push_back(s.key);
        return keys;
    }
    int voicesOfPart(int p) const
    {
        int n = 0;
        for (int e = 0; e < figures().getVoiceCount(); ++e)
        {
            const VoiceTable_c::Entry& entry = noteRouter().voiceTable().entry(e);
            n += entry.part == p && entry.state != VoiceTable_c::kFree;
        }
        return n;
    }

    using Synth::currentBank;
    using Synth::currentPart;

    std::vector<Assignment> learned;
    // The learned assignments answer in place of the map's.
    struct LearnedTable : StandInLearnAnswers
    {
        explicit LearnedTable(PartsSynth& synth) : StandInLearnAnswers(synth), synth(synth) {}
        bool mapNextMatch(int channel, int controller, int, int* position, int* part,
                          int* parameter, int* kind, float* speed) override
        {
            for (int i = *position + 1; i < static_cast<int>(synth.learned.size()); ++i)
            {
                const Assignment& a = synth.learned[static_cast<size_t>(i)];
                if (a.channel != channel || a.controller != controller) continue;
                *position = i;
                *part = a.part;
                *parameter = a.parameter;
                *kind = a.kind;
                *speed = a.speed;
                return true;
            }
            return false;
        }
        bool mapFindByParam(int part, int parameter, int n, int* channel, int* controller,
                            int* entry) override
        {
            for (int i = 0; i < static_cast<int>(synth.learned.size()); ++i)
            {
                const Assignment& a = synth.learned[static_cast<size_t>(i)];
                if (a.part != part || a.parameter != parameter || n-- > 0) continue;
                *channel = a.channel;
                *controller = a.controller;
                *entry = i;
                return true;
            }
            return false;
        }
        bool mapEntryTarget(int entry, int* channel, int* controller, int* part,
                            int* parameter) override
        {
            if (entry < 0 || entry >= static_cast<int>(synth.learned.size())) return false;
            const Assignment& a = synth.learned[static_cast<size_t>(entry)];
            *channel = a.channel;
            *controller = a.controller;
            *part = a.part;
            *parameter = a.parameter;
            return true;
        }
        PartsSynth& synth;
    } learnedTable{*this};
    std::vector<Posted> idlePosted;
    std::vector<std::pair<int, int>> selected;
    std::vector<int> snapshotsCleared;
    // Fills part 0's program list with n names.
    void setProgramListSize(int n)
    {
        FileList_c& list = *programStore().getProgramList(0);
        list = FileList_c();
        for (int i = 0; i < n; ++i)
            list.addEntry(FilePath_c("p" + std::to_string(i) + ".fxp"));
    }
    FakeModule wide;

protected:
    void executeIdleCommand(const CmdEntry& record) override
    {
        idlePosted.push_back({static_cast<int>(record.type), record.a, record.b});
        Synth::executeIdleCommand(record);
    }
    bool selectProgram(int part, int program) override
    {
        selected.push_back({part, program});
        return true;
    }
    void clearSnapshot(int part) override { snapshotsCleared.push_back(part); }

private:
    bool holdsUiLock;
    int routeViaSynth;
    std::vector<std::unique_ptr<Instrument_c>> parts_;
    std::vector<std::unique_ptr<RecordingVoice>> voices_;
};

} // namespace testsupport
