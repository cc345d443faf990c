// The plug-in object's command queues: posting rules, the audio-side drain
// and its hand-over to the idle side, the idle flush with its re-entry guard
// and editor-size countdown, and what happens to queued commands at close.
#include "support/FakeHost.h"
#include "support/RecordingEditor.h"
#include "support/StandInSynth.h"
#include "support/ScriptedPresenter.h"
#include "support/StandInLearnAnswers.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using testsupport::FakeHost;

namespace
{

// Posts commands to the audio-side and idle-side queues, gives each side its turn, and compares
// what ran with what was posted. A program change or message on the audio queue needs a rendered
// block to reach the idle queue and then a flush to run, so the tests take render() and
// flushIdleQueue() one step at a time. The class stands at the end of that path: its overrides
// note editor commands and program changes in vectors instead of acting on them, and a nested
// watcher adds learned-value echoes. The vectors keep execution order, which the tests compare
// exactly.
class QueueSynth : public testsupport::StandInSynth
{
public:
    explicit QueueSynth(audioMasterCallback host) : StandInSynth(host)
    {
        midiInput().setMidiCcMode(1);
    }
    bool handleEditorCommand(int type, int a, int b, void* data) override
    {
        (void)data;
        commandsRun.push_back({type, a, b});
        // The count is stored as soon as the inner flush returns, so anything that flush ran would
        // raise it above the number of commands already noted.
        if (type == kNestedFlushCommand)
        {
            // As the editor's idle call would from inside a command.
            commandQueues().flushIdleQueue();
            commandsAfterNestedFlush = static_cast<int>(commandsRun.size());
        }
        return true;
    }
    bool selectProgram(int part, int program) override
    {
        programs.push_back({part, program});
        return true;
    }

    static constexpr int kNestedFlushCommand = 40;
    struct Command
    {
        int type, a, b;
        bool operator==(const Command&) const = default;
    };
    std::vector<Command> commandsRun;
    // Declared ahead of echoes, whose constructor binds a reference to it; the same order lets the
    // vector outlive that reference.
    std::vector<Command> feedback;
    // The learned-value echoes ask the map for the parameter's assignments
    // (none here), or for its first assignment.
    struct EchoWatch : testsupport::StandInLearnAnswers
    {
        explicit EchoWatch(QueueSynth& synth) : StandInLearnAnswers(synth), feedback(synth.feedback)
        {
        }
        // Only the question with n == 0 is noted, so asking for further assignments of the same
        // parameter cannot add a second entry.
        bool mapFindByParam(int part, int parameter, int n, int*, int*, int*) override
        {
            if (n == 0) feedback.push_back({'Y', part, parameter});
            return false;
        }
        // This question carries an entry number but no parameter, so a fixed -1 is noted, matching
        // the echo that the first test posts with -1.
        bool mapEntryTarget(int entry, int*, int*, int*, int*) override
        {
            if (entry == 0) feedback.push_back({'Y', 0, -1});
            return false;
        }
        std::vector<Command>& feedback;
    } echoes{*this};
    std::vector<std::pair<int, int>> programs;
    testsupport::RecordingEditor recorder{*this, false};
    int flushes = 0; // the test's count of its own flushes
    // Stays -1 until a nested flush happens; a real count is at least 1, because the nesting
    // command notes itself first.
    int commandsAfterNestedFlush = -1;
};

// Runs one block with no inputs and two output buffers that live only for this call. The frame
// count sizes the vectors, so it must not be negative.
void render(Synth& synth, VstInt32 frames = 64)
{
    std::vector<float> left(frames), right(frames);
    float* outputs[2] = {left.data(), right.data()};
    synth.processReplacing(nullptr, outputs, frames);
}

// Returns a new[] copy with room for the terminating zero. The caller hands it to a message
// command and does not delete it, even when the post is refused.
char* ownedText(const char* text)
{
    char* copy = new char[std::strlen(text) + 1];
    std::strcpy(copy, text);
    return copy;
}

} // namespace

TEST(SynthQueues, AnEchoPostedBeforeTheFirstBlockIsDropped)
{
    FakeHost host;
    QueueSynth synth(FakeHost::callback());
    synth.resume();
    synth.commandQueues().postAudioCommand('Y', 0, 5, nullptr, nullptr, CommandQueues::kPushAppend);
    render(synth);
    EXPECT_TRUE(synth.feedback.empty());
    synth.commandQueues().postAudioCommand('Y', 0, 5, nullptr, nullptr, CommandQueues::kPushAppend);
    synth.commandQueues().postAudioCommand('Y', 0, -1, nullptr, nullptr,
                                           CommandQueues::kPushAppend);
    render(synth);
    // Parameter 5 was posted twice but appears once, so the early echo was really dropped and not
    // just delayed to the second block.
    EXPECT_EQ(synth.feedback, (std::vector<QueueSynth::Command>{{'Y', 0, 5}, {'Y', 0, -1}}));
}

TEST(SynthQueues, IdleWorkOnTheAudioQueueReachesTheIdleSideWithItsText)
{
    FakeHost host;
    testsupport::ScriptedPresenter presenter;
    QueueSynth synth(FakeHost::callback());
    synth.resume();
    // Passed by address through the text argument, so it is a local of the test that stays alive
    // past the last flush.
    double value = 0.5;
    synth.commandQueues().postAudioCommand(74, 0, 3, nullptr, nullptr, CommandQueues::kPushAppend);
    // A meter level aimed at something outside the module table is dropped.
    synth.commandQueues().postAudioCommand(28, 1, 2, &synth, reinterpret_cast<const char*>(&value),
                                           CommandQueues::kPushAppend);
    synth.commandQueues().postAudioCommand(CommandQueues::kCmdMessageBox, 0, 0,
                                           ownedText("format mismatch"), "Korbeth Load Error",
                                           CommandQueues::kPushAppend);
    synth.commandQueues().flushIdleQueue();
    EXPECT_TRUE(synth.programs.empty()); // still on the audio queue
    render(synth);
    EXPECT_TRUE(synth.programs.empty()); // moved, not yet run
    synth.commandQueues().flushIdleQueue();
    // Command 74 with arguments 0 and 3 ends as selectProgram(0, 3), hence the pair {0, 3}.
    EXPECT_EQ(synth.programs, (std::vector<std::pair<int, int>>{{0, 3}}));
    // Fatal on failure, because the next lines index element 0.
    ASSERT_EQ(presenter.shown.size(), 1u);
    EXPECT_EQ(presenter.shown[0].caption, "Korbeth Load Error");
    EXPECT_EQ(presenter.shown[0].text, "format mismatch");
}

TEST(SynthQueues, ANestedFlushReturnsAtOnceAndTheOuterOneFinishes)
{
    FakeHost host;
    QueueSynth synth(FakeHost::callback());
    synth.commandQueues().postIdleCommand(QueueSynth::kNestedFlushCommand, 1, 0, nullptr, nullptr,
                                          CommandQueues::kPushAppend);
    synth.commandQueues().postIdleCommand(41, 2, 0, nullptr, nullptr, CommandQueues::kPushAppend);
    synth.commandQueues().flushIdleQueue();
    EXPECT_EQ(synth.commandsRun, (std::vector<QueueSynth::Command>{
                                     {QueueSynth::kNestedFlushCommand, 1, 0}, {41, 2, 0}}));
    // The 1 is command 40 itself; had the inner flush taken command 41 as well, the count would be
    // 2.
    EXPECT_EQ(synth.commandsAfterNestedFlush, 1); // the nested flush ran nothing
}

TEST(SynthQueues, EditorCommandsAndTheMappedCommandTypes)
{
    FakeHost host;
    QueueSynth synth(FakeHost::callback());
    synth.commandQueues().postIdleCommand(11, 0, 0, nullptr, nullptr, CommandQueues::kPushAppend);
    synth.commandQueues().flushIdleQueue();
    EXPECT_TRUE(synth.editorCommands().mapCommandType(11));
    EXPECT_TRUE(synth.editorCommands().mapCommandType(14));
    EXPECT_FALSE(synth.editorCommands().mapCommandType(15));
    // Compared last, so the list takes in whatever the flush and the three mapCommandType() calls
    // sent to handleEditorCommand(): the posted 11 first, then 16 and 15.
    EXPECT_EQ(synth.commandsRun,
              (std::vector<QueueSynth::Command>{{11, 0, 0}, {16, 0, 0}, {15, 0, 0}}));
}

TEST(SynthQueues, TheEditorIsResizedOnThe21stFlushAfterTheSettingChanged)
{
    FakeHost host;
    QueueSynth synth(FakeHost::callback());
    synth.commandQueues().startEditorSizeCountdown();
    std::vector<int> resizedOnFlush;
    // Going on to 25 shows that the countdown fires once and does not start over after flush 21.
    for (synth.flushes = 1; synth.flushes <= 25; ++synth.flushes)
    {
        // The count is taken before each flush so that a new request can be tied to the flush that
        // made it.
        const size_t requests = synth.recorder.guiSizeRequests.size();
        synth.commandQueues().flushIdleQueue();
        if (synth.recorder.guiSizeRequests.size() > requests)
            resizedOnFlush.push_back(synth.flushes);
    }
    EXPECT_EQ(resizedOnFlush, (std::vector<int>{21}));
}

// Two calls leave one change in the queue, so the flush made by fxIdle() yields only {0, 6} and
// program 5 is never selected.
TEST(SynthQueues, SetProgramWaitsForTheNextIdleFlush)
{
    FakeHost host;
    QueueSynth synth(FakeHost::callback());
    synth.open();
    synth.setProgram(5);
    synth.setProgram(6); // replaces the queued change
    EXPECT_TRUE(synth.programs.empty());
    synth.fxIdle();
    EXPECT_EQ(synth.programs, (std::vector<std::pair<int, int>>{{0, 6}}));
}

TEST(SynthQueues, AFullQueueRefusesAndFreesAMessageCommand)
{
    FakeHost host;
    testsupport::ScriptedPresenter presenter;
    QueueSynth synth(FakeHost::callback());
    // The queue accepts one command fewer than it has places, so these posts fill it and the
    // message after them is the first to be refused.
    for (int i = 0; i < CommandQueues::kCommandPlaces - 1; ++i)
        synth.commandQueues().postIdleCommand(41, i, 0, nullptr, nullptr,
                                              CommandQueues::kPushAppend);
    // Refused: the text is freed here (the leak checker of the sanitizer tree
    // would report it otherwise).
    synth.commandQueues().postIdleCommand(CommandQueues::kCmdMessageBox, 0, 0, ownedText("lost"),
                                          "Title", CommandQueues::kPushAppend);
    synth.commandQueues().flushIdleQueue();
    // All the earlier commands must still run: a refusal may not push out or overwrite a command
    // already queued.
    EXPECT_EQ(synth.commandsRun.size(), static_cast<size_t>(CommandQueues::kCommandPlaces - 1));
    EXPECT_TRUE(presenter.shown.empty());
}

TEST(SynthQueues, CommandsLeftAtCloseAreDiscardedNotRunAfterReopening)
{
    FakeHost host;
    testsupport::ScriptedPresenter presenter;
    QueueSynth synth(FakeHost::callback());
    synth.open();
    synth.commandQueues().postIdleCommand(41, 1, 0, nullptr, nullptr, CommandQueues::kPushAppend);
    synth.commandQueues().postIdleCommand(CommandQueues::kCmdMessageBox, 0, 0,
                                          ownedText("abandoned"), "Title",
                                          CommandQueues::kPushAppend);
    synth.commandQueues().postAudioCommand(74, 0, 1, nullptr, nullptr, CommandQueues::kPushAppend);
    synth.close();
    synth.open();
    synth.resume();
    // A leftover program change would need a block to reach the idle queue, so both a block and a
    // flush must run before the empty vectors prove anything.
    render(synth);
    synth.commandQueues().flushIdleQueue();
    EXPECT_TRUE(synth.commandsRun.empty());
    EXPECT_TRUE(presenter.shown.empty());
    EXPECT_TRUE(synth.programs.empty());
}
