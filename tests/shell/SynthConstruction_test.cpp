// Construction of the plug-in object: the parameter count the host sees,
// the host flags, the starting values, objects whose figures are rejected,
// and the open, suspend and resume steps that hand work to the parts.
#include "instrument/ECS3_c.h"
#include "instrument/Instrument_c.h"
#include "instrument/VoiceTable_c.h"
#include "platform/os/FileSystem.h"
#include "shell/Synth.h"
#include "core/SynGloIns_c.h"
#include "core/SynGlo_c.h"
#include "core/SysGlo_c.h"
#include "support/FakeHost.h"
#include "support/PartsSynth.h"

#include <gtest/gtest.h>

#include <vector>

using testsupport::FakeHost;

namespace
{

// The bits are tested as one mask: comparing the masked flags with kHostFlags needs all three set,
// and comparing with 0 needs none set.
constexpr VstInt32 kHostFlags = effFlagsProgramChunks | effFlagsCanReplacing | effFlagsIsSynth;

// Constructor arguments that a test may vary. The member defaults let a test change one figure and
// keep the others consistent.
struct Figures
{
    // The total must not be below the automatable count: 1228 against 1229 is rejected further
    // down.
    int total = 2559, automatable = 1229, parts = 1, voices = 32;
};

// The product's figures unless a test changes them.
class ConstructionSynth : public Synth
{
public:
    // The 4096 is the stride between the parts' parameter ranges, so the expected counts below are
    // multiples of 4096 less one.
    ConstructionSynth(audioMasterCallback host, Figures f = {})
        : Synth(host, 1, 0, 160, f.total, f.automatable, 4096, f.parts, f.voices, 0, 2, 0, 0,
                "Veltrana", "KVT9", "1.1.1 64 bit", true, true)
    {
    }
    // Closing here, not in the base destructor, means that any virtual call made by close() still
    // reaches this class's overrides.
    ~ConstructionSynth() override { close(); }
    void outputsChanged() override {}

    using Synth::currentPart;
    int programReported() const { return curProgram; }
};

// With no part or one part the host sees the automatable count. From two parts on it sees 4096 *
// (parts + 1) - 1, so 12287 for two and 16383 for three.
TEST(SynthConstruction, TheHostSeesTheAutomatableCountForOnePartAndTheStridedRangeForMore)
{
    // Declared before the synth, so it is destroyed after it and still exists while the synth's
    // destructor closes.
    FakeHost host;
    struct Case
    {
        int parts, numParams;
    };
    for (const Case c :
         {Case{1, 1229}, Case{0, 1229}, Case{2, 4096 * 3 - 1}, Case{3, 4096 * 4 - 1}})
    {
        Figures f;
        f.parts = c.parts;
        // The three-part case reports 16383 parameters, far more than the default total of 2559
        // could hold.
        f.total = 20000; // room for every part's range
        ConstructionSynth synth(FakeHost::callback(), f);
        EXPECT_EQ(synth.getAeffect()->numParams, c.numParams) << c.parts << " parts";
        EXPECT_EQ(synth.getAeffect()->numPrograms, 160);
        EXPECT_EQ(synth.figures().getPartCount(), c.parts);
    }
}

// Only the flags depend on the callback. The second object has none, yet it must own the same
// parts, lists and settings and be able to open.
TEST(SynthConstruction, AHostCallbackSetsTheHostFlagsAndANullOneBuildsEverythingWithoutThem)
{
    FakeHost host;
    ConstructionSynth hosted(FakeHost::callback());
    EXPECT_EQ(hosted.getAeffect()->flags & kHostFlags, kHostFlags);

    ConstructionSynth alone(nullptr);
    EXPECT_EQ(alone.getAeffect()->flags & kHostFlags, 0);
    EXPECT_EQ(alone.hostIdentity().getHostKind(), HostIdentity::kHostOther);
    // Addresses are compared, because the note router and the module host must share one voice
    // table and not hold equal copies. It is an ASSERT since the next check reads that table.
    ASSERT_EQ(&alone.noteRouter().voiceTable(), alone.moduleHost().getVoiceTable());
    // Matches the voices figure, so the constructor's count reached the table.
    EXPECT_EQ(alone.noteRouter().voiceTable().voiceCount(), 32);
    EXPECT_NE(alone.settingsSets().midiLearnMap(), nullptr);
    EXPECT_NE(alone.settingsSets().systemSettings(), nullptr);
    EXPECT_NE(alone.settingsSets().synthSettings(), nullptr);
    EXPECT_NE(alone.settingsSets().partSettings(), nullptr);
    EXPECT_NE(alone.programStore().getBankList(0), nullptr);
    EXPECT_NE(alone.programStore().getProgramList(0), nullptr);
    EXPECT_TRUE(alone.midiInput().holdsSavedMutes());
    alone.open();
    EXPECT_TRUE(alone.lifeCycle().hasResources());
}

// Fixes the state between construction and open(). In many of these values -1 stands for "none
// yet", while 0 is a real part, program or mode, so swapping the two would change the meaning.
TEST(SynthConstruction, StartingValues)
{
    FakeHost host;
    ConstructionSynth synth(FakeHost::callback());
    // Back at 0 once the constructor has returned; a rejected object must end the same way.
    EXPECT_EQ(synth.lifeCycle().initialising, 0);
    EXPECT_FALSE(synth.lifeCycle().isOpen);
    EXPECT_FALSE(synth.lifeCycle().isReady);
    EXPECT_FALSE(synth.lifeCycle().stateEstablished);
    EXPECT_EQ(synth.renderDriver().getOwnSampleRate(), -1.0f);
    EXPECT_EQ(synth.renderDriver().getOwnBlockSize(), 64);
    EXPECT_EQ(synth.commandQueues().getEditorSizeCountdown(), -1);
    EXPECT_EQ(synth.midiInput().getMidiCcMode(), 0);
    EXPECT_EQ(synth.settingsSets().globalTuningOffset(), 0.0f);
    EXPECT_EQ(synth.currentPart, 0);
    EXPECT_EQ(synth.programReported(), 0);
    EXPECT_EQ(synth.parameterService().getTouchedParameter(), -1);
    EXPECT_TRUE(synth.programStore().refreshesAfterRestore());
    EXPECT_FALSE(synth.programStore().compressesPrograms());
    EXPECT_FALSE(synth.parameterService().undoRecording);
    EXPECT_EQ(synth.parameterService().unmappedText, "-");
    for (const auto& table : synth.parameterService().parameterGroups)
        for (int v : table)
            EXPECT_EQ(v, -1);
    EXPECT_EQ(synth.moduleTable().getModuleRowCount(), 0);
    EXPECT_EQ(synth.moduleTable().getModuleRow(0), nullptr);
    EXPECT_EQ(synth.moduleTable().getBusBufferCount(), 0);
}

// Rejection happens inside the constructor without an exception, so the caller still holds an
// object. It must report no parts and have no lists or flags, yet keep its members so that later
// calls find something to work on.
TEST(SynthConstruction, RejectedFiguresLeaveADefinedObjectWithoutPartsListsOrHostFlags)
{
    FakeHost host;
    Figures tooFew;
    tooFew.total = 1228; // below the automatable count
    Figures tooManyParts;
    tooManyParts.parts = 440;
    // The total follows the rule of one stride per part plus one more, 4096 * (440 + 1), so the
    // part count alone causes the rejection.
    tooManyParts.total = 4096 * 441;
    Figures justEnough;
    // One part fewer, with its total scaled the same way, is accepted; 439 and 440 mark both sides
    // of the limit.
    justEnough.parts = 439;
    justEnough.total = 4096 * 440;
    for (const Figures& f : {tooFew, tooManyParts})
    {
        ConstructionSynth synth(FakeHost::callback(), f);
        EXPECT_EQ(synth.lifeCycle().initialising, 0);
        EXPECT_EQ(synth.figures().getPartCount(), 0);
        EXPECT_EQ(synth.programStore().getBankList(0), nullptr);
        EXPECT_EQ(synth.programStore().getProgramList(0), nullptr);
        EXPECT_FALSE(synth.midiInput().holdsSavedMutes());
        EXPECT_EQ(synth.getAeffect()->flags & kHostFlags, 0);
        EXPECT_EQ(synth.hostIdentity().getHostKind(), HostIdentity::kHostOther);
        EXPECT_NE(synth.settingsSets().midiLearnMap(), nullptr); // every member is still there
        EXPECT_NE(synth.settingsSets().partSettings(), nullptr);
        // A host may go on calling a rejected object, so open() and resume() have to return
        // normally and leave it closed.
        synth.open();
        synth.resume();
        EXPECT_FALSE(synth.lifeCycle().isOpen);
    }
    ConstructionSynth largest(FakeHost::callback(), justEnough);
    EXPECT_EQ(largest.figures().getPartCount(), 439);
    EXPECT_EQ(largest.getAeffect()->flags & kHostFlags, kHostFlags);
}

TEST(SynthConstruction, ThePlugInFolderIsFoundOnFirstUseAndKept)
{
    FakeHost host;
    ConstructionSynth synth(FakeHost::callback());
    const FilePath_c first = synth.modulePresets().getPlugInFolder();
    EXPECT_FALSE(first.isEmpty());
    // The expected path is worked out separately through the os functions, so the check does not
    // rely on the synth's own lookup.
    EXPECT_EQ(first.text(), os::programPath(os::pluginFolder()).value_or(""));
    EXPECT_EQ(synth.modulePresets().getPlugInFolder().text(), first.text());
}

// Open, resume and suspend reach the parts, their settings and the voices.
TEST(SynthLifeCycle, ResumeStartsThePartsAfreshAndARangeInitialisationNumbersTheirPrograms)
{
    FakeHost host;
    testsupport::PartsSynth synth(FakeHost::callback(), 2);
    SynGloIns_c* parts = synth.settingsSets().partSettings();
    // Counts other than zero are planted so that the zeros after resume() show a reset and not
    // just untouched starting values.
    parts->setInt(0, SynGloIns_c::kNotesOn, 3);
    parts->setInt(1, SynGloIns_c::kNotesOn, 2);
    synth.suspend();
    synth.resume();
    EXPECT_EQ(parts->getInt(0, SynGloIns_c::kNotesOn), 0);
    EXPECT_EQ(parts->getInt(1, SynGloIns_c::kNotesOn), 0);

    // Each part gets the program with its own index, and only part 0 ends up marked as edited.
    synth.initInstrumentRange(0, 2);
    EXPECT_EQ(parts->getInt(0, SynGloIns_c::kProgram), 0);
    EXPECT_EQ(parts->getInt(1, SynGloIns_c::kProgram), 1);
    EXPECT_EQ(parts->getInt(0, SynGloIns_c::kEdited), 1);
    EXPECT_EQ(parts->getInt(1, SynGloIns_c::kEdited), 0);
}

// An output selection counts pairs first and then mono outputs. When the configuration shrinks, a
// selection that no longer exists must fall back to 0, in the setting as well as in the
// instrument's channel.
TEST(SynthLifeCycle, PartsOnOutputsTheHostDidNotConnectMoveToTheFirstOutput)
{
    FakeHost host;
    // Set before the synth is built, so that every pin query it makes finds the pin unconnected.
    host.pinConnected = [](VstInt32) { return false; };
    testsupport::PartsSynth synth(FakeHost::callback(), 3);
    SynGloIns_c* parts = synth.settingsSets().partSettings();
    synth.renderDriver().setOutputConfiguration(2, 2, 0); // outputs 0, 1: pairs; 2, 3: mono
    // The maximum is raised first so that selections 1 and 3 lie within the setting's range.
    for (int p = 0; p < 2; ++p) // as a product with four outputs declares the setting
        parts->setMax(p, SynGloIns_c::kOutputSelection, 3);
    parts->setInt(0, SynGloIns_c::kOutputSelection, 1);
    parts->setInt(1, SynGloIns_c::kOutputSelection, 3);
    // The instrument's channel is read only after this call, which carries the stored selection
    // over to it. Selection 3 is mono 3 - 2 = 1, hence channel 2 * 2 + 1 = 5.
    synth.renderDriver().applyOutputAssignment(0);
    synth.renderDriver().applyOutputAssignment(1);
    EXPECT_EQ(synth.instrument(0).getFirstOutputChannel(), 2); // pair 1: channels 2, 3
    EXPECT_EQ(synth.instrument(1).getFirstOutputChannel(), 5); // mono 1 after 4 pair channels

    synth.renderDriver().configureOutputs(); // nothing connected: one pair, no mono
    EXPECT_EQ(parts->getInt(0, SynGloIns_c::kOutputSelection), 0);
    EXPECT_EQ(parts->getInt(1, SynGloIns_c::kOutputSelection), 0);
    EXPECT_EQ(synth.instrument(0).getFirstOutputChannel(), 0);
    EXPECT_EQ(synth.instrument(1).getFirstOutputChannel(), 0);
}

} // namespace
