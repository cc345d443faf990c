// A plug-in object for the press controls: records the editor commands it is
// handed directly, the idle commands as the idle pass runs them and the notes
// its audio queue carries; local parameter 7 is part 0's preset save path.
#pragma once

#include "shell/EPAS_c.h"
#include "core/SynGloIns_c.h"
#include "support/FakeHost.h"
#include "support/PartsSynth.h"

#include <string>
#include <vector>

namespace presstest
{

struct Command
{
    int type, a, b;
    bool operator==(const Command&) const = default;
};

struct Played
{
    int key, velocity;
    bool operator==(const Played&) const = default;
};

class PressSynth : public testsupport::PartsSynth
{
public:
    static constexpr int kPathParameter = 7;

    PressSynth() : PartsSynth(testsupport::FakeHost::callback(), 1)
    {
        parameterService()
            .parameterMapEntry(kPathParameter)
            ->set(kPathParameter, "Path", false, 0, 0, settingsSets().partSettings(),
                  SynGloIns_c::kPresetSavePath, false);
    }
    void setPath(const std::string& text)
    {
        settingsSets().partSettings()->setPath(0, SynGloIns_c::kPresetSavePath, FilePath_c(text));
    }
    bool handleEditorCommand(int type, int a, int b, void* note) override
    {
        direct.push_back({type, a, b});
        return type == 61 ? Synth::handleEditorCommand(type, a, b, note) : true;
    }
    void executeIdleCommand(const CmdEntry& e) override
    {
        idle.push_back({int(e.type & 0xff), e.a, e.b});
    }
    void executeAudioCommand(const CmdEntry& e) override
    {
        if (e.midi[0] != 0) notes.push_back({e.midi[1], e.midi[2]});
    }
    // What the idle and audio queues held since the last drain.
    std::vector<Command> drainIdle()
    {
        commandQueues().flushIdleQueue();
        std::vector<Command> out;
        out.swap(idle);
        return out;
    }
    std::vector<Played> drainNotes()
    {
        commandQueues().flushAudioQueue();
        std::vector<Played> out;
        out.swap(notes);
        return out;
    }

    std::vector<Command> direct;
    std::vector<Command> idle;
    std::vector<Played> notes;
};

} // namespace presstest
