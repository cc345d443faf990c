/*
 * Exercises the module base class and the generator built on it through small subclasses that
 * record each notice they get. Tests that need parameters declare a set through a holder pointer,
 * which the module fills, then read and change values through either the module or the holder.
 * Tests that need a host attach one shared synth object. The tempo is set through a free function,
 * so it outlasts the test that sets it.
 */
#include "shell/Generator_c.h"
#include "core/ParaSet_c.h"
#include "core/Part_c.h"
#include "shell/Synth.h"

#include "core/NoteFreqTable_c.h"
#include "support/StandInSynth.h"
#include "core/HostTempo.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace
{

// One recorded notice. Parameter changes are logged with kind 0, and TestGenerator logs -1 in
// place of the parameter.
struct Notification
{
    int kind, set, parameter;
};

// A module with a small set: a time, a tempo sync, two coupled levels and a
// mod pair, recording what it is told.
class TestPart : public Part_c
{
public:
    static constexpr int kParams = 8;
    uint32_t getTypeId() const override { return makeTypeCode("TST0"); }
    void declareParameters(ParaSet_c*& holder, int setCount) override
    {
        // With a holder that already points to a set, the module shares that set instead of owning
        // one, as the child in the tree test does.
        createParaSet(holder, setCount, kParams);
        // A shared set arrives already declared, so returning here keeps a second module from
        // redefining its rows and resetting its values.
        if (paraSet_->isDeclared()) return;
        Parameter_c* r = paraSet_->getRow(0);
        r[0].defineNumeric("Version", "", 0.0f, 0, 9900, 2, 100);
        // The last four numbers are minimum, maximum, decimals and default, so Time runs from 0 to
        // 10000 ms and starts at 50.
        r[1].defineNumeric("Time", "ms", 0.0f, 0, 10000, 0, 50);
        r[2].defineNumeric("Sync", "", 0.0f, 0, 20, 0, 0);
        // The unequal ranges of Depth (0 to 100) and Follow (0 to 9) make scaling and clamping
        // between the two visible.
        r[3].defineNumeric("Depth", "", 0.0f, 0, 100, 0, 0);
        r[4].defineNumeric("Follow", "", 0.0f, 0, 9, 0, 0);
        r[5].defineNumeric("Src", "", 0.0f, 0, 50, 0, 0);
        r[6].defineNumeric("Dst", "", 0.0f, 0, 50, 0, 0);
        r[7].defineText("Name", false, false, "");
        paraSet_->finishDeclaration();
        paraSet_->resetAll();
    }
    void notify(int kind, int set, int parameter) override
    {
        told.push_back({kind, set, parameter});
    }
    void onParamChanged(int set, int parameter) override
    {
        // Logged before the base call, so this entry precedes anything the base sets off in turn.
        changed.push_back({0, set, parameter});
        Part_c::onParamChanged(set, parameter);
    }
    std::vector<Notification> told;
    std::vector<Notification> changed;
};

// The host of a closed plug-in object: module notices reach no row.
// Taken at first use, not during static initialisation, so the log its
// destructor writes to is built before it and outlives it.
ModuleHost* someSynth()
{
    return &testsupport::quietSynth().moduleHost();
}

} // namespace

// Out-of-range input moves to the nearest limit: row 500 becomes 439, key 200 becomes 127 and
// velocity -5 becomes 0. The row limit does not depend on the set count, so a valid row index can
// still have no row behind it.
TEST(Part, StartNoteClampsRowKeyAndVelocity)
{
    TestPart part;
    ParaSet_c* holder = nullptr;
    part.declareParameters(holder, 2);
    Note_c note;
    note.key = 200;
    note.velocity = -5;
    part.startNote(500, note, 0);
    EXPECT_EQ(part.getRowIndex(), 439);
    EXPECT_EQ(part.getCurrentNote().key, 127);
    EXPECT_EQ(part.getCurrentNote().velocity, 0);
    EXPECT_EQ(part.getCurrentRow(), nullptr); // the set has two rows only
    EXPECT_TRUE(part.isNoteActive());

    note.key = 60;
    note.velocity = 64;
    part.startNote(1, note, 0);
    EXPECT_EQ(part.getCurrentRow(), holder->getRow(1));
    *part.getNoteValue(15) = 3.0f;
    // Note values have indices 0 to 15. Outside that range the result is null, not a clamped slot,
    // so callers must check it.
    EXPECT_EQ(part.getNoteValue(16), nullptr);
    EXPECT_EQ(part.getNoteValue(-1), nullptr);
    // Starting a note clears its values, even on the same row with the same key.
    part.startNote(1, note, 0);
    EXPECT_EQ(*part.getNoteValue(15), 0.0f);
    part.noteOff(1, note);
    EXPECT_FALSE(part.isNoteActive());
}

TEST(Part, VelocityAndKeyScaling)
{
    Part_c part;
    Note_c note;
    note.key = 72;
    note.velocity = 0;
    part.startNote(0, note, 0);
    EXPECT_NEAR(part.getVelocityFactor(), 0.2509, 0.0005);
    EXPECT_FLOAT_EQ(part.getKeyTracking(), 0.125f);
    float cutoff = 1000.0f;
    // Key 72 is an octave above 60, so at full amount the cutoff doubles from 1000 to 2000. It is
    // changed in place, and the factor is returned.
    EXPECT_NEAR(part.applyKeyTracking(cutoff, 1.0f), 2.0f, 1e-5);
    EXPECT_NEAR(cutoff, 2000.0f, 0.01);

    note.velocity = 127;
    part.startNote(0, note, 0);
    const float k = part.getVelocityFactor();
    EXPECT_NEAR(k, 4.02, 0.005);
    float level = 1.0f;
    // A negative amount turns the factor round: at -1 the level is divided by k, giving about
    // 0.25.
    part.applyVelocity(level, -1.0f);
    EXPECT_NEAR(level, 1.0f / k, 1e-6);
    level = 1.0f;
    part.applyVelocity(level, 0.5f);
    // A positive amount blends between 1 and k: (4.02 - 1) * 0.5 + 1 is about 2.51.
    EXPECT_NEAR(level, (k - 1.0f) * 0.5f + 1.0f, 1e-5);
    level = -3.0f;
    EXPECT_LT(part.applyVelocity(level, 1.0f), 0.0f); // returned unclamped
    // Unlike the return value, the level written back stops at zero.
    EXPECT_EQ(level, 0.0f);

    note.velocity = 64;
    part.startNote(0, note, 0);
    EXPECT_NEAR(part.getVelocityFactor(), 1.0, 0.02);
}

// A time over the limit is halved until it fits, not cut to the limit, so a tempo-synced time
// keeps a power-of-two relation to the beat.
TEST(Part, TimeConstantsHalveDownToTheLimit)
{
    TestPart part;
    ParaSet_c* holder = nullptr;
    part.declareParameters(holder, 1);
    const Parameter_c* row = part.getParamRow(0);
    EXPECT_EQ(part.timeConstantSamples(row, 1, 2, 1000), 0); // no usable rate yet
    part.setSampleRate(44100.0f);
    // 50 ms at 44100 Hz is 2205 samples, already under the limit.
    EXPECT_EQ(part.timeConstantSamples(row, 1, 2, 100000), 2205);
    // 2205 halves to 1102, still over 1000, and then to 551.
    EXPECT_EQ(part.timeConstantSamples(row, 1, 2, 1000), 551);
    EXPECT_EQ(part.timeConstantSamples(row, 1, 2, -5), 0);
    EXPECT_EQ(part.timeConstantSamples(nullptr, 1, 2, 1000), 0);
    EXPECT_EQ(part.timeConstantSamples(row, -1, 2, 1000), 0);

    setSharedTempoBpm(120.0);
    holder->setInt(0, 2, 7); // a quarter note, half a second at 120 bpm
    // With a sync value set, tempo replaces the Time parameter: 0.5 s * 44100 is 22050 samples.
    // The limit of 16000 below then takes one halving, to 11025.
    EXPECT_EQ(part.timeConstantSamples(row, 1, 2, 100000), 22050);
    EXPECT_EQ(part.timeConstantSamples(row, 1, 2, 16000), 11025);
}

TEST(Part, SampleRateRatiosAndNotification)
{
    TestPart part;
    part.setSampleRate(88200.0f);
    // Both ratios are relative to 44100 Hz: 44100 / 88200 is 0.5, and its inverse is 2.
    EXPECT_FLOAT_EQ(part.getDownRatio(), 0.5f);
    EXPECT_FLOAT_EQ(part.getUpRatio(), 2.0f);
    EXPECT_NEAR(part.getSmoothingFactor(), std::pow(0.5, 0.93), 1e-6);
    EXPECT_NEAR(part.getTwoOverRate(), 2.0 / 88200.0, 1e-12);
    // Drops the notice of the first rate change so that the count below covers the second alone.
    part.told.clear();

    part.setSampleRate(8000.0f);
    // The rate of 8000 Hz is stored and announced, yet both ratios keep their values from 88200
    // Hz.
    EXPECT_FLOAT_EQ(part.getDownRatio(), 0.5f);
    EXPECT_FLOAT_EQ(part.getUpRatio(), 2.0f);
    EXPECT_FLOAT_EQ(part.getSampleRate(), 8000.0f);
    EXPECT_TRUE(part.isActive());
    ASSERT_EQ(part.told.size(), 1u);
    EXPECT_EQ(part.told[0].kind, PartGroup_c::kNotifySampleRate);
}

// The leader's range maps onto the follower's range without its minimum, here 1 to 9. A follower
// resting at its minimum counts as off and stays there.
TEST(Part, CouplingsFollowOverTheRangeAboveTheMinimum)
{
    TestPart part;
    ParaSet_c* holder = nullptr;
    part.declareParameters(holder, 1);
    part.attach(someSynth(), nullptr);
    part.setSampleRate(44100.0f);
    part.coupleParams(9, 3, 4); // place clamped to 3
    part.setInt(0, 3, 50);
    EXPECT_EQ(part.getInt(0, 4), 0); // the follower at its minimum: off

    // Lifting the follower off its minimum makes it follow again.
    part.setInt(0, 4, 1);
    part.setInt(0, 3, 100);
    EXPECT_EQ(part.getInt(0, 4), 9);
    part.setInt(0, 3, 0);
    EXPECT_EQ(part.getInt(0, 4), 1); // never reaches the off position
    part.setInt(0, 4, 5);            // moving the follower moves the leader
    // 5 of 9 is 55.6 percent of the leader's 0 to 100, kept as the whole number 55.
    EXPECT_EQ(part.getInt(0, 3), 55);

    // Place 3 is where the first coupling landed after clamping, so this one replaces it. The
    // leader's maximum now gives 1 instead of 9.
    part.coupleParamsInverted(3, 3, 4);
    part.setInt(0, 3, 100);
    EXPECT_EQ(part.getInt(0, 4), 1);
}

TEST(Part, NotificationsTravelDownTheTree)
{
    TestPart parent, child;
    ParaSet_c* holder = nullptr;
    parent.declareParameters(holder, 2);
    child.declareParameters(holder, 2);
    EXPECT_TRUE(parent.ownsParaSet());
    EXPECT_FALSE(child.ownsParaSet());
    EXPECT_EQ(child.getParaSet(), parent.getParaSet());

    // Place 200 is clamped to 127, and the count is the highest used place plus one, so a single
    // child gives 128. getChild clamps in the same way.
    parent.addChild(200, &child);
    EXPECT_EQ(parent.getChildCount(), 128);
    EXPECT_EQ(parent.getChild(500), &child);
    EXPECT_EQ(child.getParent(), &parent);

    parent.init();
    EXPECT_TRUE(child.isInitialised());
    EXPECT_EQ(child.told.back().kind, PartGroup_c::kNotifyInit);

    // A value away from the default of 50 makes the reset visible.
    holder->setInt(1, 1, 999);
    parent.changed.clear();
    child.changed.clear();
    parent.resetParamSets(0, 2);
    EXPECT_EQ(holder->getInt(1, 1), 50);
    ASSERT_EQ(parent.changed.size(), 2u);
    EXPECT_EQ(parent.changed[1].set, 1);
    EXPECT_EQ(child.changed.size(), 2u); // heard of each whole set

    Note_c note;
    note.key = 64;
    note.velocity = 100;
    // No block is being rendered here, so there is nothing to wait for. The child stays out of
    // note traffic until requestReset.
    child.stopAndWait();
    parent.noteOn(0, note, 0, 0);
    EXPECT_FALSE(child.isNoteActive()); // a stopped module is skipped
    child.requestReset();
    parent.noteOn(0, note, 0, 0);
    EXPECT_TRUE(child.isNoteActive());

    parent.removeChild(127);
    EXPECT_EQ(parent.getChildCount(), 0);
}

TEST(Part, ModRoutingPairsAndSnapshots)
{
    TestPart part;
    ParaSet_c* holder = nullptr;
    part.declareParameters(holder, 1);
    // Each leading entry names a parameter that pairs with the next index: 5 with 6, and 3 with 4.
    // The 99 lies beyond the eight parameters.
    const int pairs[] = {5, 3, -1, 99};
    part.setModRouting(pairs);
    holder->setInt(0, 5, 20);
    holder->setInt(0, 3, 70);
    // True copies from the named parameter to its partner; false, used further down, copies back.
    part.applyModRouting(0, true);
    EXPECT_EQ(holder->getInt(0, 6), 20);
    EXPECT_EQ(holder->getInt(0, 4), 9); // clamped into the follower's range
    part.snapshotModRouting(0, true);
    holder->setInt(0, 6, 1);
    holder->setInt(0, 4, 2);
    // The snapshot held the partners' values 20 and 9, which now replace 1 and 2.
    part.restoreModRouting(0, true);
    EXPECT_EQ(holder->getInt(0, 6), 20);
    EXPECT_EQ(holder->getInt(0, 4), 9);
    holder->setInt(0, 6, 33);
    part.applyModRouting(0, false);
    EXPECT_EQ(holder->getInt(0, 5), 33);

    TestPart other;
    ParaSet_c* otherHolder = nullptr;
    other.declareParameters(otherHolder, 1);
    part.copyParamTo(0, 4, 5, &other, 5); // a different parameter changed
    EXPECT_EQ(other.getInt(0, 5), 0);
    // The second argument is the parameter that changed. Above, 4 did not match 5 and nothing was
    // copied; -1 lets the copy go through.
    part.copyParamTo(0, -1, 5, &other, 5);
    EXPECT_EQ(other.getInt(0, 5), 33);
}

TEST(Part, AttachKeepsTheTypeCodeText)
{
    TestPart part;
    part.attach(nullptr, nullptr);
    EXPECT_STREQ(part.getTypeText(), "");
    part.attach(someSynth(), nullptr);
    EXPECT_STREQ(part.getTypeText(), "TST0");
    EXPECT_EQ(part.getSynth(), &testsupport::quietSynth());
    // Without a tuning table the conversions give fixed answers, 440 Hz and note 60, whatever is
    // asked.
    EXPECT_FLOAT_EQ(part.noteToFrequency(30.0f), 440.0f);
    EXPECT_EQ(part.frequencyToNote(1000.0f), 60);

    NoteFreqTable_c tuning;
    tuning.declareGlobalParameters();
    part.attach(someSynth(), &tuning);
    EXPECT_NEAR(part.noteToFrequency(69.0f), 440.0f, 0.01);
    EXPECT_EQ(part.frequencyToNote(440.0f), 70); // the six-step search lands within one note
    EXPECT_EQ(part.frequencyToNote(30000.0f), 127);
}

TEST(Part, SampleBuffersAndPeaks)
{
    auto buffer = Part_c::allocSampleBuffer(100);
    ASSERT_NE(buffer, nullptr);
    // A request for 100 samples yields at least 116 zeroed ones, so 16 past the end may be
    // touched.
    for (int k = 0; k < 116; ++k)
        ASSERT_EQ(buffer[k], 0.0f);
    EXPECT_EQ(Part_c::allocSampleBuffer(-1), nullptr);

    Part_c part;
    part.setSampleRate(12000.0f);
    // These calls stop one sample short of a second at 12000 Hz. The lone negative sample shows
    // that magnitude counts.
    for (int k = 0; k < 11999; ++k)
        part.trackPeak(k == 10 ? -0.5f : 0.1f);
    EXPECT_FLOAT_EQ(part.getPeak(), 0.5f);
    // The 12000th sample completes the second: the count is returned and the peak drops to its
    // floor of 1e-5, not to zero.
    EXPECT_EQ(part.trackPeak(0.0f), 12000);
    EXPECT_FLOAT_EQ(part.getPeak(), 1e-5f);
}

namespace
{

// Renders no audio but logs the drift factor of each copy. It returns true for copy 1 alone, which
// shows how renderAll combines the results.
class TestGenerator : public Generator_c
{
public:
    void notify(int kind, int set, int) override { told.push_back({kind, set, -1}); }
    bool renderMode0(int, int copy) override
    {
        drifts.push_back(driftFactor_);
        return copy == 1;
    }
    std::vector<Notification> told;
    std::vector<float> drifts;
};

} // namespace

TEST(Generator, NoteStartAndDetunedCopies)
{
    TestGenerator gen;
    Note_c note;
    note.key = 60;
    note.velocity = 90;
    gen.startNote(3, note, 0);
    ASSERT_EQ(gen.told.size(), 1u);
    EXPECT_EQ(gen.told[0].kind, PartGroup_c::kNotifyNoteStart);
    EXPECT_EQ(gen.told[0].set, 3);

    EXPECT_FALSE(gen.renderGate(64)); // built without gate reporting
    ASSERT_EQ(gen.drifts.size(), 1u);
    EXPECT_EQ(gen.drifts[0], 1.0f);

    gen.drifts.clear();
    EXPECT_TRUE(gen.renderAll(64, 2.0f));
    // Copy 0 stays in tune and the others shift by their own step times the amount, as in 1 + 2 *
    // 0.0011 = 1.0022. The true result came from copy 1, although later copies returned false.
    const std::vector<float> expected = {1.0f, 1.0022f, 1.0f - 0.00234f, 1.0f - 0.00112f, 1.0012f};
    ASSERT_EQ(gen.drifts.size(), 5u);
    for (size_t k = 0; k < 5; ++k)
        EXPECT_FLOAT_EQ(gen.drifts[k], expected[k]);
    // The drift factor must be back at 1, or a later single render would start detuned.
    EXPECT_EQ(gen.getDriftFactor(), 1.0f);
    gen.setCopyCount(3);
    gen.drifts.clear();
    gen.renderAll(64, 1.0f);
    EXPECT_EQ(gen.drifts.size(), 3u);

    gen.setRenderMode(7);
    EXPECT_FALSE(gen.renderOscillator(64, 0));

    uint8_t bits[2][8];
    // All bits are set so that cleared bytes stand out.
    std::fill(&bits[0][0], &bits[0][0] + 16, 0xFF);
    uint8_t* table[6] = {bits[0], bits[1], nullptr, nullptr, nullptr, nullptr};
    gen.setRenderMode(0);
    gen.setGateBuffersOn(true);
    gen.attach(someSynth(), table);
    gen.renderOscillator(17, 1);
    EXPECT_EQ(bits[1][2], 0);
    EXPECT_EQ(bits[1][3], 0xFF);               // (17 - 1) / 8 + 1 bytes cleared
    EXPECT_FALSE(gen.renderOscillator(17, 4)); // no bit array for copy 4
}

TEST(Generator, NoteNumbersFollowTheRow)
{
    class Osc : public Generator_c
    {
    public:
        void declareParameters(ParaSet_c*& holder, int setCount) override
        {
            createParaSet(holder, setCount, 4);
            Parameter_c* r = paraSet_->getRow(0);
            // The order matters: the calls below pass these rows' indices, 0 to 3, to say where
            // each setting lives.
            r[0].defineOnOff("Key Track", 1);
            r[1].defineNumeric("Octave", "", 0.0f, -4, 4, 0, 0);
            r[2].defineNumeric("Semi", "", 0.0f, -12, 12, 0, 0);
            r[3].defineNumeric("Cents", "", 0.0f, -10000, 10000, 2, 0);
            paraSet_->finishDeclaration();
            paraSet_->resetAll();
        }
    } osc;
    EXPECT_EQ(osc.noteNumber(64.0f, 0, 1, 2), 60.0f); // no tuning table
    ParaSet_c* holder = nullptr;
    osc.declareParameters(holder, 1);
    NoteFreqTable_c tuning;
    tuning.declareGlobalParameters();
    osc.attach(someSynth(), &tuning);
    Note_c note;
    note.key = 57;
    note.velocity = 100;
    osc.startNote(0, note, 0);
    holder->setInt(0, 1, 1);
    holder->setInt(0, 2, -3);
    // 57 plus one octave (12) minus 3 semitones is 66. An index of -1, as in the next call, leaves
    // that setting out.
    EXPECT_EQ(osc.noteNumber(57.0f, 0, 1, 2), 66.0f);
    EXPECT_EQ(osc.noteNumber(57.0f, -1, -1, -1), 57.0f);
    holder->setInt(0, 0, 0); // key tracking off: the fixed note
    // The played 57 no longer counts: taking the +12 and -3 offsets off 33 leaves a base note of
    // 24.
    EXPECT_EQ(osc.noteNumber(57.0f, 0, 1, 2), 33.0f);
    holder->setInt(0, 0, 1);
    holder->setInt(0, 3, 1200); // 12.00 cents
    // 12.00 cents is 0.12 of a semitone, which moves note 66 to 66.12.
    EXPECT_NEAR(osc.noteFrequency(57.0f, 0, 1, 2, 3), osc.noteToFrequency(66.12f), 0.01);
}
