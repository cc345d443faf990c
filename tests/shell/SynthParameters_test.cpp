// The parameter map and the host parameter operations: the split of a global
// index into part and entry, unmapped and out-of-range indices, texts,
// automation, the echo to MIDI out, the edited part, nudging, randomising
// and the parameter-set lock.
#include "platform/os/Rand15.h"
#include "core/Lock_c.h"
#include "support/FakeHost.h"
#include "support/HostIdentityProbe.h"
#include "support/ModuleFixture.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <thread>

using testsupport::FakeHost;
using testsupport::FakeModule;
using testsupport::MapSynth;

namespace
{

// Each test gets a freshly opened synth with one part. Tests that need more parts build their own
// and pass it to open().
class SynthParameters : public ::testing::Test
{
protected:
    void SetUp() override { open(synth); }

    static void open(MapSynth& s)
    {
        s.open();
        // ASSERT_TRUE leaves only the function it stands in, which must return void. A failure
        // under SetUp() keeps the test body from running, but after a direct call of open() the
        // test goes on.
        ASSERT_TRUE(s.lifeCycle().isOpen);
    }

    float value(FakeModule& m, int part, int index) { return m.getNormalized(part, index); }

    // Reads a text the way a host does, through the dispatcher, and checks the bounds of the write
    // on the way. The buffer is larger than kVstMaxLabelLen and filled with 0x5A, so a missing
    // terminator or a byte written past the limit shows up.
    std::string opcodeText(Synth& s, VstInt32 opcode, VstInt32 index)
    {
        char buffer[80];
        std::memset(buffer, 0x5A, sizeof(buffer));
        s.dispatcher(opcode, index, 0, buffer, 0.0f);
        EXPECT_NE(std::memchr(buffer, 0, kVstMaxLabelLen), nullptr);
        for (size_t i = kVstMaxLabelLen; i < sizeof(buffer); ++i)
            EXPECT_EQ(buffer[i], 0x5A) << "opcode " << opcode << " index " << index;
        return buffer;
    }

    int automations() { return host.count(audioMasterAutomate); }

    // Declared before the synth so that the host exists before the synth is built and until after
    // it is destroyed.
    FakeHost host;
    MapSynth synth{FakeHost::callback()};
};

} // namespace

TEST_F(SynthParameters, HostIndicesSplitIntoPartAndEntry)
{
    // An index g splits into part g / 4096 and entry g % 4096. For 1,000,000 that is part 244
    // (999,424) and entry 576.
    struct Case
    {
        VstInt32 g;
        int changedIndex; // product parameter changed, -1: nothing
    };
    // INT_MAX splits into part 524,287 and entry 4095, so it ends at the same unmapped entry as
    // 4095. The negative indices must be refused before any split.
    const Case cases[] = {
        {MapSynth::kPlain, MapSynth::kPlain},
        {4096 + MapSynth::kPlain, MapSynth::kPlain}, // part 1 clamps to the only part
        {1000000, 11},                               // part 244 clamps to 0, entry 576
        {MapSynth::kHost, -1},
        {4096 + MapSynth::kHost, -1},
        {MapSynth::kBeyondHost, -1},
        {MapSynth::kTotal, -1},
        {4095, -1},
        {-1, -1},
        {INT_MIN, -1},
        {INT_MAX, -1},
    };
    for (const Case& c : cases)
    {
        // Clears what the case before has set; otherwise an index that changes nothing could not
        // be told from one that changes the same parameter again.
        for (int i = 0; i < FakeModule::kColumns; ++i)
            synth.product.store(0, i, 0.0f);
        synth.setParameter(c.g, 0.75f);
        // Looks at every column, so a write that lands on a wrong parameter fails as well as one
        // that is missing.
        for (int i = 0; i < FakeModule::kColumns; ++i)
            EXPECT_EQ(value(synth.product, 0, i), i == c.changedIndex ? 0.75f : 0.0f)
                << "index " << c.g << " parameter " << i;
    }
    // setParameter is the host's own call, so it must not be reported back as automation.
    EXPECT_EQ(automations(), 0);
}

TEST_F(SynthParameters, HigherPartsAreAddressedThroughTheStride)
{
    MapSynth three(FakeHost::callback(), 3);
    open(three);
    three.setParameter(4096 + MapSynth::kPlain, 0.5f);
    three.setParameter(2 * 4096 + MapSynth::kPlain, 0.25f);
    // Part 9 does not exist and becomes part 2, the last one, so this write replaces the 0.25 from
    // the line before with 0.125.
    three.setParameter(9 * 4096 + MapSynth::kPlain, 0.125f); // clamps to the last part
    EXPECT_EQ(value(three.product, 0, MapSynth::kPlain), 0.0f);
    EXPECT_EQ(value(three.product, 1, MapSynth::kPlain), 0.5f);
    EXPECT_EQ(value(three.product, 2, MapSynth::kPlain), 0.125f);
    // An entry with its own part keeps it.
    three.parameterService().setParameterInternal(4096 * 2 + MapSynth::kPartOne, 0.5f, true);
    // The index names part 2, but the entry is bound to part 1, and the entry wins.
    EXPECT_EQ(value(three.product, 1, 10), 0.5f);
}

TEST_F(SynthParameters, UnmappedEntriesReadAsNothing)
{
    // The parameter moves in steps of 0.001, so 0.4 is shown as 400 below.
    synth.product.store(0, MapSynth::kPlain, 0.4f);
    EXPECT_EQ(synth.getParameter(MapSynth::kPlain), 0.4f);
    EXPECT_EQ(synth.getParameter(100), 0.0f);
    EXPECT_EQ(opcodeText(synth, effGetParamName, MapSynth::kPlain), "Plain");
    EXPECT_EQ(opcodeText(synth, effGetParamLabel, MapSynth::kPlain), "dB");
    EXPECT_EQ(opcodeText(synth, effGetParamDisplay, MapSynth::kPlain), "400");
    EXPECT_EQ(opcodeText(synth, effGetParamName, 100), "hidden/reserved");
    EXPECT_EQ(opcodeText(synth, effGetParamName, MapSynth::kHidden), "hidden/reserved");
    EXPECT_EQ(opcodeText(synth, effGetParamLabel, 100), "-");
    EXPECT_EQ(opcodeText(synth, effGetParamDisplay, 100), "-");
    // The name path takes the entry of g % stride, the value paths g itself.
    EXPECT_EQ(opcodeText(synth, effGetParamName, 1000000), "Far");
    // Reading does not fold the index as setParameter does: a write to 1,000,000 reaches entry
    // 576, while a read of the same index gives 0.
    EXPECT_EQ(synth.getParameter(1000000), 0.0f);
    EXPECT_EQ(opcodeText(synth, effGetParamDisplay, 1000000), "-");
}

TEST_F(SynthParameters, AFailedOpenAnswersUninitialized)
{
    // The last argument makes open() fail. The texts then differ from those of an unmapped entry,
    // and both set calls must return without touching a parameter or calling the host.
    MapSynth broken(FakeHost::callback(), 1, false);
    broken.open();
    ASSERT_FALSE(broken.lifeCycle().isOpen);
    EXPECT_EQ(opcodeText(broken, effGetParamName, 0), "uninitialized");
    EXPECT_EQ(opcodeText(broken, effGetParamLabel, 0), "---");
    EXPECT_EQ(opcodeText(broken, effGetParamDisplay, 0), "");
    EXPECT_EQ(broken.getParameter(0), 0.0f);
    broken.setParameter(0, 1.0f);
    broken.setParameterAutomated(0, 1.0f);
    EXPECT_EQ(host.count(audioMasterAutomate), 0);
}

TEST_F(SynthParameters, DisplayTextsStopAtTwentyThreeCharacters)
{
    const std::string shown = opcodeText(synth, effGetParamDisplay, MapSynth::kLongText);
    // 23 characters and the terminator fill 24 bytes. The limit belongs to the host's display
    // call; getParameterText below returns the same text uncut.
    EXPECT_EQ(shown, synth.longText.valueText.substr(0, 23));
    std::string full;
    synth.parameterService().getParameterText(MapSynth::kLongText, full);
    EXPECT_EQ(full, synth.longText.valueText);
}

TEST_F(SynthParameters, ExtremeIndicesAreSafeInEveryOperation)
{
    // The echo to MIDI out starts only after a rendered block. Without this one the check of the
    // posts at the end would have nothing to look at.
    synth.renderOneBlock();
    // -4096 is here because its remainder by 4096 is 0: a test of the entry alone would take it
    // for entry 0 of a part.
    const VstInt32 indices[] = {1000000, -1, INT_MIN, INT_MAX, MapSynth::kTotal, -4096};
    for (VstInt32 g : indices)
    {
        synth.setParameter(g, 0.5f);
        synth.setParameterAutomated(g, 0.5f);
        synth.parameterService().setParameterInternal(g, 0.5f, true);
        EXPECT_EQ(synth.getParameter(g), 0.0f);
        EXPECT_EQ(synth.parameterService().getParameterRaw(g), 0.0f);
        // Only negative indices are required to return false; for the positive ones any answer
        // passes.
        EXPECT_FALSE(synth.beginEdit(g) && g < 0);
        synth.endEdit(g);
        for (VstInt32 opcode : {effGetParamName, effGetParamLabel, effGetParamDisplay})
            opcodeText(synth, opcode, g);
        std::string text;
        synth.parameterService().getParameterText(g, text);
        synth.parameterService().nudgeParameter(g, 1);
        synth.parameterService().parameterTouched(g);
        synth.parameterService().parameterReleased(g);
        synth.parameterService().setParameterInt(g, 3);
        synth.parameterService().setParameterFromValue(g, "x");
        EXPECT_EQ(synth.parameterService().getParameterObject(g), nullptr);
        EXPECT_EQ(synth.parameterService().getParameterFlag(g), 0);
        EXPECT_EQ(synth.parameterService().getParameterStep(g, 1), 0.0f);
        synth.setCurrentPart(g);
        // With a single part every index clamps to part 0, and the same holds for the program and
        // instrument lookups that follow.
        EXPECT_EQ(synth.getCurrentPart(), 0);
        EXPECT_EQ(synth.programOfPart(g), 0);
        EXPECT_EQ(synth.openTables().getInstrument(g), synth.instrumentObjects[0].get());
    }
    // Only 1,000,000 lands on a mapped entry (576 of part 0).
    EXPECT_EQ(value(synth.product, 0, 11), 0.5f);
    for (int i = 1; i < FakeModule::kColumns; ++i)
    {
        if (i == 11) continue;
        EXPECT_EQ(value(synth.product, 0, i), 0.0f) << i;
    }
    EXPECT_EQ(automations(), 0);
    // The posts name the entry, 576, and not the index of 1,000,000 that was passed in.
    for (const auto& post : synth.drainPosted())
        EXPECT_EQ(post.second, MapSynth::kFar);
}

TEST_F(SynthParameters, AutomationReachesTheHostOnlyForHostParameters)
{
    synth.parameterService().undoRecording = true;
    synth.setParameterAutomated(MapSynth::kPlain, 0.6f);
    EXPECT_EQ(value(synth.product, 0, MapSynth::kPlain), 0.6f);
    ASSERT_EQ(automations(), 1);
    for (const auto& call : host.calls())
        if (call.opcode == audioMasterAutomate)
        {
            EXPECT_EQ(call.index, MapSynth::kPlain);
            // The host gets the normalised value in opt, exactly as it was passed in.
            EXPECT_EQ(call.opt, 0.6f);
        }
    EXPECT_EQ(synth.undoRecords.size(), 1u);

    // Beyond the host's range the value is set and the undo record written as usual; only the
    // report to the host is left out, as the count of 1 further down shows.
    synth.setParameterAutomated(MapSynth::kBeyondHost, 0.7f);
    EXPECT_EQ(value(synth.product, 0, 6), 0.7f);
    EXPECT_EQ(synth.undoRecords.size(), 2u);

    // Mute and solo are set, but they leave neither an undo record nor an automation call.
    synth.setParameterAutomated(MapSynth::kMute, 1.0f);
    synth.setParameterAutomated(MapSynth::kSolo, 1.0f);
    EXPECT_EQ(value(synth.partSettings, 0, 4), 1.0f);
    EXPECT_EQ(value(synth.partSettings, 0, 5), 1.0f);
    EXPECT_EQ(synth.undoRecords.size(), 2u);
    EXPECT_EQ(automations(), 1);

    synth.setParameterAutomated(100, 0.5f); // unmapped
    EXPECT_EQ(automations(), 1);
}

TEST_F(SynthParameters, AutomationOfAPartEntrySwitchesTheEditedPart)
{
    MapSynth three(FakeHost::callback(), 3);
    open(three);
    // The index passed in lies in part 0, but the entry belongs to part 1. The edited part follows
    // the entry, and the host is told the index with part 1 added, kPartOne + 4096.
    three.setParameterAutomated(MapSynth::kPartOne, 0.5f);
    EXPECT_EQ(three.getCurrentPart(), 1);
    EXPECT_EQ(value(three.product, 1, 10), 0.5f);
    bool sawPartOneIndex = false;
    for (const auto& call : host.calls())
        sawPartOneIndex |=
            call.opcode == audioMasterAutomate && call.index == MapSynth::kPartOne + 4096;
    EXPECT_TRUE(sawPartOneIndex);
    // A synth-wide setting never switches the part.
    three.setParameterAutomated(MapSynth::kEditPartEntry, 0.0f);
    EXPECT_EQ(three.getCurrentPart(), 1);
}

TEST_F(SynthParameters, BeginAndEndEditReachTheHostForHostParametersOnly)
{
    // Two of the five indices pass: 0 and kHost - 1, the last one the host knows. 4096 + kHost is
    // refused because its entry is compared with kHost after the part is taken off.
    for (VstInt32 g : {0, MapSynth::kHost - 1, MapSynth::kHost, 4096 + MapSynth::kHost, -1})
    {
        synth.beginEdit(g);
        synth.endEdit(g);
    }
    EXPECT_EQ(host.count(audioMasterBeginEdit), 2);
    EXPECT_EQ(host.count(audioMasterEndEdit), 2);
}

TEST_F(SynthParameters, TheEchoFollowsOnlyTheSetPathAndOnlyAfterTheFirstBlock)
{
    synth.parameterService().undoRecording = true;
    // No block has been rendered yet, so the value is set without an echo.
    synth.parameterService().setParameterInternal(MapSynth::kPlain, 0.2f, true);
    EXPECT_TRUE(synth.drainPosted().empty());

    synth.renderOneBlock();
    synth.parameterService().setParameterInternal(MapSynth::kPlain, 0.3f, true);
    ASSERT_EQ(synth.drainPosted().size(), 1u);
    EXPECT_EQ(synth.posted[0].type, 'Y');
    EXPECT_EQ(synth.posted[0].first, 0);
    EXPECT_EQ(synth.posted[0].second, MapSynth::kPlain);
    // Taken after the set path has run once, so that the controller's write can be compared with
    // these counts.
    const int links = synth.linkNotifications;
    const size_t undo = synth.undoRecords.size();

    // A learned controller: value set, no echo, no undo, no links.
    synth.parameterService().setParameterFromController(MapSynth::kPlain, &synth.product, 0,
                                                        MapSynth::kPlain, 0.9f);
    EXPECT_EQ(value(synth.product, 0, MapSynth::kPlain), 0.9f);
    // The list is not emptied between calls: it still holds the one post from before, so a size of
    // 1 means that the controller added none.
    EXPECT_EQ(synth.drainPosted().size(), 1u);
    EXPECT_EQ(synth.undoRecords.size(), undo);
    EXPECT_EQ(synth.linkNotifications, links);
}

TEST_F(SynthParameters, SamplitudeIgnoresSetParameterUntilABlockRendered)
{
    // Makes the synth believe it runs in Samplitude. The same setParameter call is then made
    // twice, and only the rendered block between them decides whether it takes effect.
    HostIdentityProbe::setHostKind(synth.hostIdentity(), HostIdentity::kHostSamplitude);
    synth.setParameter(MapSynth::kPlain, 0.5f);
    EXPECT_EQ(value(synth.product, 0, MapSynth::kPlain), 0.0f);
    synth.renderOneBlock();
    synth.setParameter(MapSynth::kPlain, 0.5f);
    EXPECT_EQ(value(synth.product, 0, MapSynth::kPlain), 0.5f);
}

TEST_F(SynthParameters, ExcludedAndReadOnlyEntriesAreNeverSet)
{
    synth.parameterService().setParameterInternal(MapSynth::kExcludedEntry, 1.0f, true);
    synth.parameterService().setParameterInternal(MapSynth::kReadOnly, 1.0f, true);
    synth.parameterService().setParameterFromValue(MapSynth::kReadOnly, "text");
    // Neither setParameterInternal nor, for the read-only entry, the text path may get through to
    // the columns behind the two entries.
    EXPECT_EQ(value(synth.product, 0, 7), 0.0f);
    EXPECT_EQ(value(synth.product, 0, 8), 0.0f);
    EXPECT_EQ(synth.parameterService().getParameterFlag(MapSynth::kReadOnly), 1);
}

TEST_F(SynthParameters, NudgeStaysInsideTheRange)
{
    struct Case
    {
        float start;
        int direction;
        float expected;
    };
    // The cases below rest on this step: 0.5 becomes 0.501 or 0.499, while 1.0 and 0.0 have no
    // room left and stay where they are.
    EXPECT_NEAR(synth.parameterService().getParameterStep(MapSynth::kPlain, 1), 0.001f, 1e-5);
    for (const Case& c :
         {Case{0.5f, 1, 0.501f}, Case{0.5f, -1, 0.499f}, Case{1.0f, 1, 1.0f}, Case{0.0f, -1, 0.0f}})
    {
        synth.product.store(0, MapSynth::kPlain, c.start);
        synth.parameterService().nudgeParameter(MapSynth::kPlain, c.direction);
        EXPECT_NEAR(value(synth.product, 0, MapSynth::kPlain), c.expected, 1e-6) << c.start;
    }
}

TEST_F(SynthParameters, RandomizeDrawsWithinTheGenerationRange)
{
    // The list ends with -1. kPartOne belongs to another part than the 0 that is randomised, so
    // the walk ends there and never gets to kHidden.
    const int list[] = {MapSynth::kPlain,   MapSynth::kBeyondHost, MapSynth::kFar,
                        MapSynth::kPartOne, MapSynth::kHidden,     -1};
    const int indices[] = {MapSynth::kPlain, 6, 11};
    for (int i : indices)
        synth.product.store(0, i, 0.5f);

    synth.settings.storeInt(0, 16, 0); // no range: every value stays
    synth.parameterService().randomizeParameters(0, list);
    for (int i : indices)
        EXPECT_EQ(value(synth.product, 0, i), 0.5f);

    // Setting 16 is the range in percent, so 60 corresponds to the r of 0.6 used below.
    synth.settings.storeInt(0, 16, 60);
    const uint32_t seed = 1234;
    os::srand15(seed);
    std::vector<float> expected;
    // Repeats the expected calculation with the same random numbers. The factor 0.000030518509 is
    // 1/32767 and brings a draw into 0 to 1.
    const double r = 0.6;
    for (int k = 0; k < 3; ++k)
    {
        const double u = os::rand15() * 0.000030518509;
        // With r = 0.6 the limit is 0.3996. From there on, the second draw is pulled towards 0.5:
        // w = 0.9 gives 0.5 + 0.4 * 0.6 = 0.74 and w = 0.1 gives 0.26, so results lie between 0.2
        // and 0.8.
        if (u >= r * 0.666)
        {
            const double w = os::rand15() * 0.000030518509;
            expected.push_back(static_cast<float>(w >= 0.5 ? 0.5 + (w - 0.5) * r * 2 * 0.5
                                                           : 0.5 - (0.5 - w) * r * 2 * 0.5));
        }
        else
        {
            // Below the limit the second draw is taken as it is, over the whole range. Both
            // branches use two draws, so three parameters use six.
            expected.push_back(static_cast<float>(os::rand15() * 0.000030518509));
        }
    }
    // The seventh draw of the sequence. After the same seed, randomizeParameters must leave the
    // generator exactly here; one parameter more or less would shift it.
    const int next = os::rand15();
    os::srand15(seed);
    synth.parameterService().randomizeParameters(0, list);
    for (int k = 0; k < 3; ++k)
    {
        // Values are held in steps of 0.001.
        EXPECT_NEAR(value(synth.product, 0, indices[k]), expected[k], 0.0011) << k;
        EXPECT_GE(value(synth.product, 0, indices[k]), 0.0f);
        EXPECT_LE(value(synth.product, 0, indices[k]), 1.0f);
    }
    EXPECT_EQ(os::rand15(), next); // the walk stopped at the entry of another part
    EXPECT_EQ(value(synth.product, 0, 9), 0.0f);
    // One entry for each of the two calls: the one with range 0 initialises the part too, although
    // it changes no value.
    EXPECT_EQ(synth.initialisedAfterProgram, (std::vector<int>{0, 0}));
}

TEST_F(SynthParameters, NamesAreBuiltFromPrefixNumberAndItem)
{
    EXPECT_EQ(ParameterService::formatNameNumberText("Osc", 0, "Semi"), "Osc 1 Semi");
    EXPECT_EQ(ParameterService::formatNameNumberText("Env", 11, "Attack"), "Env 12 Attack");
    // A number of 0 or more is shown counted from 1; a negative one is left out together with its
    // space.
    EXPECT_EQ(ParameterService::formatNameNumberText("LFO", -1, "Rate"), "LFO Rate");
}

TEST_F(SynthParameters, TheEditedPartMovesSettingsFlagsAndProgram)
{
    MapSynth three(FakeHost::callback(), 3);
    open(three);
    // Parameter 1 of the part settings is the part's program number. Parts 0 to 2 get 40 to 42, so
    // getProgram shows which part it is reading.
    for (int p = 0; p < 3; ++p)
        three.partSettings.storeInt(p, 1, 40 + p);
    three.setCurrentPart(2);
    EXPECT_EQ(three.getCurrentPart(), 2);
    EXPECT_EQ(three.settings.getInt(0, 1), 2);
    EXPECT_EQ(three.getProgram(), 42);
    EXPECT_EQ(three.programOfCurrentPart(), 42);
    // Parameter 10 marks the edited part. The flag of the part left behind has to be cleared, or
    // two parts would be marked.
    for (int p = 0; p < 3; ++p)
        EXPECT_EQ(three.partSettings.getInt(p, 10), p == 2 ? 1 : 0) << p;
    // Part numbers outside the range are clamped, not refused: 99 becomes 2 and -5 becomes 0.
    three.setCurrentPart(99);
    EXPECT_EQ(three.getCurrentPart(), 2);
    three.setCurrentPart(-5);
    EXPECT_EQ(three.getCurrentPart(), 0);
    EXPECT_EQ(three.partSettings.getInt(0, 10), 1);
    three.setProgramOfCurrentPart(7);
    EXPECT_EQ(three.programOfPart(0), 7);
    EXPECT_EQ(three.getProgram(), 7);
}

TEST_F(SynthParameters, AWriteWhoseLockCannotBeHadIsDropped)
{
    // A lock built without a mutex cannot be taken. The write must then give up before it changes
    // the value or notifies a module.
    Lock_c broken{Lock_c::NoMutex{}};
    synth.overrideLock = true;
    synth.lockOverride = &broken;
    synth.product.notifications.clear();
    synth.parameterService().setParameterInternal(MapSynth::kPlain, 0.5f, true);
    EXPECT_EQ(value(synth.product, 0, MapSynth::kPlain), 0.0f);
    EXPECT_TRUE(synth.product.notifications.empty());
}

TEST_F(SynthParameters, NestedWritesTakeThePartsLockOnceAndReleaseIt)
{
    Lock_c& lock = synth.instrumentObjects[0]->paramSetLock();
    bool heldInside = false;
    synth.product.onChange = [&](int, int parameter)
    {
        // The nested write calls this handler again with its own parameter. Without the return it
        // would write again from there and never end.
        if (parameter != MapSynth::kPlain) return;
        // Tried from a second thread because the question is whether others are kept out while
        // this thread holds the lock.
        std::thread other([&] { heldInside = !lock.tryLock(); });
        other.join();
        synth.parameterService().setParameterInternal(MapSynth::kBeyondHost, 0.25f, true); // nested
    };
    synth.parameterService().setParameterInternal(MapSynth::kPlain, 0.5f, true);
    EXPECT_TRUE(heldInside);
    EXPECT_EQ(value(synth.product, 0, 6), 0.25f);
    // The nested write has taken and given back its hold by now; after the outer one ends, nothing
    // may be left of either.
    EXPECT_TRUE(testsupport::lockFreeForOthers(lock));
    // Effect rows take their slot's lock.
    synth.parameterService().setParameterInternal(MapSynth::kEffectEntry, 0.5f, true);
    EXPECT_EQ(value(synth.effect, 0, 2), 0.5f);
}

TEST_F(SynthParameters, ParameterNotificationsReachTheOwnersRowForThePart)
{
    // Twice per change: the module's own notice to its row, and the set
    // path's to the objects of the part.
    synth.product.notifications.clear();
    synth.parameterService().setParameterInternal(MapSynth::kPlain, 0.5f, true);
    ASSERT_EQ(synth.product.notifications.size(), 2u);
    for (const auto& n : synth.product.notifications)
    {
        EXPECT_EQ(n.kind, ModuleHost::kNotifyChange);
        EXPECT_EQ(n.parameter, MapSynth::kPlain);
    }
    // Setting by text takes the same route as setting by value and adds two more notices, 2 + 2 =
    // 4.
    synth.parameterService().setParameterFromValue(MapSynth::kPlain, "text");
    EXPECT_EQ(synth.product.notifications.size(), 4u);
}
