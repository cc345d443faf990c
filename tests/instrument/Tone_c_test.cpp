// The voice's modulation routing measured on its destinations: order of
// chained amounts, the block/tick split, the passes, pressure smoothing and
// the note-derived values.
#include "instrument/Tone_c.h"
#include "platform/os/Rand15.h"
#include "core/Part_c.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

namespace
{
constexpr int kAmountFirst = 150;             // destination id of slot 0's amount
constexpr int kSrc = 2, kAmt = 26, kDst = 50; // parameter indices of slot 0

// A matrix row: 24 slots of source, amount and destination, all "- - -".
class MatrixRow : public ParamRowReader
{
public:
    // An entry of -1 means no selection, so a slot yields no routing until a test fills in both
    // its source and its destination.
    MatrixRow() { values.fill(-1); }
    // Indices outside the 80 entries read as 0, not as the empty value -1. The three groups of 24
    // occupy 2 to 25, 26 to 49 and 50 to 73, so they all fit.
    int value(int index) const override { return index >= 0 && index < 80 ? values[index] : 0; }
    void slot(int j, int source, int dest)
    {
        values[kSrc + j] = source;
        values[kDst + j] = dest;
    }
    std::array<int, 80> values;
};

// A voice without an instrument behind it. It supplies its own part context, lets tests choose the
// base values and amounts directly, and registers the 24 slot amounts as destinations so that
// slots can modulate one another.
class TestTone : public Tone_c
{
public:
    explicit TestTone(bool scaled = false) : Tone_c(scaled)
    {
        addChild(0, &module);
        // The host and parameter set are addresses of plain ints, so they may be stored and
        // compared but must never be dereferenced. The working array is what the destinations
        // point into, and the saved array has the same size to hold a copy of it.
        bind(reinterpret_cast<InstrumentHost*>(&synthStandIn),
             reinterpret_cast<ParaSet_c*>(&setStandIn), 3, saved.data(), working.data(),
             sizeof(working), 96);
        // Destination 150 + j is the amount of slot j, additive and not limited to note start.
        // This registration is what makes chains possible: a slot aimed at 151 changes how
        // strongly slot 1 acts.
        for (int j = 0; j < kSlotCount; ++j)
            setModDestination(kAmountFirst + j, amountPointer(j), true, false);
    }

    bool partContext(int part, TonePartContext& c) override
    {
        // Part 0 is the one part that exists here; for another part the caller is told there is no
        // context.
        if (part != 0) return false;
        c = context;
        return true;
    }

    void build(const MatrixRow& row)
    {
        buildRoutingFromRow(&row, kSrc, kAmt, kDst, kAmountFirst, 24, 24);
    }
    // One render call's passes with the working values reset to base first.
    void blockPass(const std::array<float, 24>& amounts)
    {
        // Both the working values and the amounts are modified in place by the passes, so both are
        // reloaded before each block. Otherwise the previous block's modulation would be added on
        // top again.
        working = base;
        for (int j = 0; j < 24; ++j)
            *amountPointer(j) = amounts[j];
        applyModulation();
    }

    TonePartContext context;
    Part_c module; // hears the note-on
    std::array<float, 8> base{};
    std::array<float, 8> working{};
    std::array<float, 8> saved{};
    int synthStandIn = 0, setStandIn = 0;
};

struct Sources
{
    float steady = 0.5f;   // changes at most once per render call
    float moving = 0.25f;  // changes per tick
    float unipolar = 0.8f; // steady, 0..1
};

class ToneTest : public ::testing::Test
{
protected:
    // The tone keeps pointers, not values, so a test can change src.moving between ticks and the
    // next pass sees it. The third argument of a source marks it steady and the fourth unipolar;
    // for a destination they mean additive and note start. Destinations 0 to 3 are additive, 4 to
    // 7 multiplicative.
    void SetUp() override
    {
        tone.setModSource(0, &src.steady, true, false, false);
        tone.setModSource(1, &src.moving, false, false, false);
        tone.setModSource(2, &src.unipolar, true, true, false);
        for (int k = 0; k < 4; ++k)
            tone.setModDestination(k, &tone.working[k], true, false);
        for (int k = 4; k < 8; ++k)
            tone.setModDestination(k, &tone.working[k], false, false);
    }

    TestTone tone;
    Sources src;
    MatrixRow row;
    std::array<float, 24> amounts{};
};

// Identifies the slots of one routing list, in execution order, by the address of their amounts,
// since each slot has its own amount.
std::vector<const float*> amountsOf(const Tone_c& t, int list)
{
    std::vector<const float*> out;
    for (int i = 0; i < t.routingCount(list); ++i)
        out.push_back(t.routing(list, i).amount);
    return out;
}
} // namespace

TEST_F(ToneTest, ChainedAmountsComeFirstDeepestFirst)
{
    row.slot(0, 0, 0);                // steady source to destination 0
    row.slot(1, 0, kAmountFirst + 0); // modulates slot 0's amount
    row.slot(3, 0, kAmountFirst + 1); // modulates slot 1's amount
    tone.build(row);
    // Depth counts the steps from a slot to a real destination: slot 0 writes one directly, slot 1
    // goes through slot 0, and slot 3 through slots 1 and 0.
    EXPECT_EQ(tone.chainDepth(0), 0);
    EXPECT_EQ(tone.chainDepth(1), 1);
    EXPECT_EQ(tone.chainDepth(3), 2);
    EXPECT_EQ(amountsOf(tone, Tone_c::kBlockAdd),
              (std::vector<const float*>{tone.amountPointer(3), tone.amountPointer(1),
                                         tone.amountPointer(0)}));
    // Measured: each amount is modulated before it is used.
    amounts[0] = 0.1f;
    amounts[1] = 0.2f;
    amounts[3] = 0.4f;
    tone.blockPass(amounts);
    const float s = src.steady;
    // With the source at 0.5, slot 3 raises amount 1 from 0.2 to 0.4, that raises amount 0 from
    // 0.1 to 0.3, and the destination ends at 0.15. Running slot 0 first would give 0.05.
    EXPECT_FLOAT_EQ(tone.working[0], s * (0.1f + s * (0.2f + s * 0.4f)));
}

TEST_F(ToneTest, MutuallyModulatingSlotsStopAtDepth25)
{
    row.slot(0, 0, kAmountFirst + 1);
    row.slot(1, 0, kAmountFirst + 0);
    row.slot(2, 0, kAmountFirst + 2); // its own amount
    tone.build(row);
    // A loop has no end to count to, so the depth stops at 25. A loop-free chain of 24 slots
    // cannot get beyond 23, so the limit cannot cut a genuine chain short. The looping slots keep
    // their routings, as the count below shows.
    EXPECT_EQ(tone.chainDepth(0), 25);
    EXPECT_EQ(tone.chainDepth(1), 25);
    EXPECT_EQ(tone.chainDepth(2), 25);
    EXPECT_EQ(tone.routingCount(Tone_c::kBlockAdd), 3);
}

TEST_F(ToneTest, EmptyAndUnboundSlotsProduceNoRouting)
{
    row.slot(0, -1, 0);
    row.slot(1, 0, -1);
    tone.setModDestination(9, nullptr, true, false); // registered without a value yet
    row.slot(2, 0, 9);
    row.slot(3, 0, 1);
    row.slot(4, 40, 300); // ids from the matrix are clamped, never out of the tables
    tone.build(row);
    // Slots 0 and 1 lack a source or a destination and slot 2 points at a null value, which leaves
    // slot 3 alone in this list.
    EXPECT_EQ(tone.routingCount(Tone_c::kBlockAdd), 1);
    // Source 47 and destination 255: unregistered, so a constant into scratch.
    EXPECT_EQ(tone.routingCount(Tone_c::kTickMultiply), 1);
    amounts[3] = 1.0f;
    tone.blockPass(amounts); // no write through null
    EXPECT_FLOAT_EQ(tone.working[1], src.steady);
}

// A slot may run once per block only if its source is steady and nothing moving reaches its
// amount. Slot 2 has a steady source but must still run per tick, because slot 3 changes its
// amount per tick.
TEST_F(ToneTest, SteadySlotsRunPerBlockTheOthersPerTick)
{
    row.slot(0, 0, 0); // steady
    row.slot(1, 1, 1); // moving
    row.slot(2, 0, 2); // steady source, but its amount is moved by slot 3
    row.slot(3, 1, kAmountFirst + 2);
    row.slot(4, 0, kAmountFirst + 2); // a later steady modulator does not hide slot 3
    row.slot(5, 0, 3);                // steady, modulating its own amount too
    row.slot(6, 0, kAmountFirst + 5);
    row.slot(7, 0, 5); // multiplicative destination
    tone.build(row);
    // Slots 4 and 6 modulate amounts and therefore precede 0 and 5. Within the same depth the slot
    // order is kept.
    EXPECT_EQ(amountsOf(tone, Tone_c::kBlockAdd),
              (std::vector<const float*>{tone.amountPointer(4), tone.amountPointer(6),
                                         tone.amountPointer(0), tone.amountPointer(5)}));
    // Slot 3 comes first because slot 2 reads the amount it changes; the other way round, slot 2
    // would lag a tick behind.
    EXPECT_EQ(amountsOf(tone, Tone_c::kTickAdd),
              (std::vector<const float*>{tone.amountPointer(3), tone.amountPointer(1),
                                         tone.amountPointer(2)}));
    EXPECT_EQ(amountsOf(tone, Tone_c::kBlockMultiply),
              (std::vector<const float*>{tone.amountPointer(7)}));

    // Slot 2 follows the moving modulation of its amount tick by tick.
    amounts[2] = 0.5f;
    // Slot 4 is given an amount of 0 so that slot 3 alone moves amount 2. The three ticks then
    // expect 0.375, 0.125 and 0.5, which also shows that the amount restarts from its block value
    // each tick.
    amounts[3] = 1.0f;
    amounts[4] = 0.0f;
    tone.blockPass(amounts);
    for (float moving : {0.25f, -0.25f, 0.5f})
    {
        src.moving = moving;
        tone.applyTickModulation();
        EXPECT_FLOAT_EQ(tone.working[2], src.steady * (0.5f + moving)) << moving;
        EXPECT_FLOAT_EQ(tone.working[1], 0.0f); // amount 1 is 0
    }
}

TEST_F(ToneTest, TickPassesStartFromTheBlockResultEachTime)
{
    row.slot(0, 0, 0);
    row.slot(1, 1, 0);
    row.slot(2, 1, 4); // multiplicative, base 2
    tone.build(row);
    tone.base[0] = 1.0f;
    tone.base[4] = 2.0f;
    amounts[0] = 1.0f;
    amounts[1] = 1.0f;
    amounts[2] = 1.0f;
    tone.blockPass(amounts);
    // After the block pass only the steady slot has acted, giving 1.5; the moving slot waits for
    // the ticks.
    EXPECT_FLOAT_EQ(tone.working[0], 1.0f + src.steady);
    for (int t = 0; t < 4; ++t)
    {
        src.moving = 0.1f * t;
        tone.applyTickModulation();
        // At the last tick the source is 0.3, so the result is 1.8. If ticks built on each other,
        // the earlier 0.1 and 0.2 would still be in it and the result would be 2.1.
        EXPECT_FLOAT_EQ(tone.working[0], 1.0f + src.steady + src.moving) << t;
        EXPECT_FLOAT_EQ(tone.working[4], 2.0f * (src.moving + 1.0f)) << t;
    }
}

TEST_F(ToneTest, MultiplyAndScaledMultiply)
{
    // Constructed with the scaling switch on, unlike the fixture's tone. It shares none of the
    // fixture's registrations, so its source and destinations are set up separately here.
    TestTone scaled(true);
    float s = 0.25f;
    scaled.setModSource(2, &s, true, true, false);
    scaled.setModDestination(4, &scaled.working[4], false, false);
    scaled.setModDestination(5, &scaled.working[5], false, false);
    scaled.setModDestination(6, &scaled.working[6], false, false);
    MatrixRow r;
    r.slot(0, 2, 4);
    r.slot(1, 2, 5);
    r.slot(2, 2, 6);
    scaled.build(r);
    EXPECT_EQ(scaled.routingCount(Tone_c::kBlockScaled), 3);
    scaled.base = {0, 0, 0, 0, 1.0f, 1.0f, 0.0f, 0};
    // The amounts not listed are zero. With s at 0.25, the full positive amount scales the base of
    // 1 to 0.25 and the full negative amount to 0.75, so the sign decides whether the source opens
    // or closes the value.
    scaled.blockPass({1.0f, -1.0f, 1.0f});
    EXPECT_FLOAT_EQ(scaled.working[4], s);        // a = 1: scaled by s
    EXPECT_FLOAT_EQ(scaled.working[5], 1.0f - s); // a = -1: by 1 - s
    EXPECT_FLOAT_EQ(scaled.working[6], 0.0f);     // a base of 0 stays 0

    // Without the switch a unipolar source multiplies plainly.
    row.slot(0, 2, 4);
    row.slot(1, 2, 6);
    tone.build(row);
    EXPECT_EQ(tone.routingCount(Tone_c::kBlockScaled), 0);
    tone.base[4] = 1.0f;
    amounts[0] = 0.5f;
    amounts[1] = 1.0f;
    tone.blockPass(amounts);
    // The plain form multiplies the base by 1 + source * amount, here 1 + 0.8 * 0.5 = 1.4, so it
    // can exceed the base, where the scaled cases above stay at or below it.
    EXPECT_FLOAT_EQ(tone.working[4], src.unipolar * 0.5f + 1.0f);
    EXPECT_FLOAT_EQ(tone.working[6], 0.0f);
}

TEST_F(ToneTest, NoteStartGroupMultipliesBeforeItAdds)
{
    float perNote = 0.0f;
    // The final flag moves a destination into the note-start lists, which are separate from the
    // block and tick lists.
    tone.setModDestination(100, &perNote, true, true);
    float perNoteGain = 2.0f;
    tone.setModDestination(101, &perNoteGain, false, true);
    row.slot(0, 0, 100);
    row.slot(1, 0, 101);
    tone.build(row);
    EXPECT_EQ(tone.routingCount(Tone_c::kNoteAdd), 1);
    EXPECT_EQ(tone.routingCount(Tone_c::kNoteMultiply), 1);
    *tone.amountPointer(0) = 1.0f;
    *tone.amountPointer(1) = 1.0f;
    // The amounts were written directly because this call does not go through blockPass. The
    // additive value goes from 0 to 0.5 and the multiplicative one from 2 to 2 * 1.5 = 3.
    tone.applyNoteStartModulation();
    EXPECT_FLOAT_EQ(perNote, src.steady);
    EXPECT_FLOAT_EQ(perNoteGain, 2.0f * (src.steady + 1.0f));
    // The passes leave note-start destinations alone.
    tone.blockPass(amounts);
    tone.applyTickModulation();
    EXPECT_FLOAT_EQ(perNote, src.steady);
}

TEST_F(ToneTest, AuxDestinationsStartFromTheirBaseEachBlock)
{
    // The second argument picks one of 24 records, numbered 0 to 23, which hold the value for
    // destinations that have no variable of their own.
    tone.registerAuxDestination(175, 0, true);
    tone.registerAuxDestination(176, 1, false);
    tone.registerAuxDestination(177, 24, true); // no such record: ignored
    EXPECT_TRUE(tone.isAdditiveDestination(175));
    EXPECT_FALSE(tone.isAdditiveDestination(176));
    EXPECT_FALSE(tone.isAdditiveDestination(300));
    row.slot(0, 0, 175);
    row.slot(1, 0, 176);
    tone.build(row);
    amounts[0] = 1.0f;
    amounts[1] = 1.0f;
    for (int block = 0; block < 3; ++block)
    {
        tone.blockPass(amounts);
        // blockPass resets the working array and the amounts but not these records, so
        // applyModulation has to restart them itself: from 0 if additive, from 1 if
        // multiplicative. Without that, the second block would read 1.0 here instead of 0.5.
        EXPECT_FLOAT_EQ(*tone.destinationPointer(175), src.steady);
        EXPECT_FLOAT_EQ(*tone.destinationPointer(176), 1.0f + src.steady);
    }
}

TEST_F(ToneTest, PressureMovesEvery64SamplesByTheRateCoefficient)
{
    tone.setSampleRate(44100.0f);
    EXPECT_FLOAT_EQ(tone.pressureCoefficient(), 1400.0f / 44100.0f);
    // Set before the note starts, because startNote takes the part's pressure as the smoothed
    // starting value.
    tone.context.pressure = 0.0f;
    NoteC_c note;
    note.set(60, 100, 0);
    tone.startNote(0, note, false, false);
    tone.setPressureTarget(1.0f);
    std::vector<float> p;
    for (int t = 0; t < 16; ++t)
    {
        tone.applyTickModulation();
        p.push_back(tone.smoothedPressure());
    }
    const float c = 1400.0f / 44100.0f;
    EXPECT_FLOAT_EQ(p[0], c);
    // A tick is 8 samples, so a move every 64 samples means one in eight ticks: the first tick
    // moves, the next seven hold, and tick 8 moves again.
    for (int t = 1; t < 8; ++t)
        EXPECT_EQ(p[t], p[0]) << t;
    // Each move covers the fraction c of the distance still left, so with c near 0.0317 the second
    // one arrives at about 0.0625.
    EXPECT_FLOAT_EQ(p[8], c + (1.0f - c) * c);

    Tone_c slow(false);
    slow.setSampleRate(5000.0f);
    // The coefficient is 1400 divided by the sample rate, held within 0.0025 and 0.25. At 5000 the
    // quotient would be 0.28, and at one million 0.0014.
    EXPECT_FLOAT_EQ(slow.pressureCoefficient(), 0.25f);
    slow.setSampleRate(1e6f);
    EXPECT_FLOAT_EQ(slow.pressureCoefficient(), 0.0025f);
}

TEST_F(ToneTest, ControllerSourcesFollowTheSettings)
{
    float wheel[2] = {0.7f, -0.3f};
    float breath[2] = {0.2f, -0.8f};
    float cc[2] = {0.6f, -0.4f};
    float ccPressure[2] = {0.9f, -0.1f};
    TonePartContext& c = tone.context;
    c.modWheel[0] = &wheel[0];
    c.modWheel[1] = &wheel[1];
    c.breath[0] = &breath[0];
    c.breath[1] = &breath[1];
    c.wheelSource[0] = &cc[0];
    c.wheelSource[1] = &cc[1];
    c.pressureSource[0] = &ccPressure[0];
    c.pressureSource[1] = &ccPressure[1];
    c.pressure = 0.35f;

    c.mwSource = 0;
    c.atSource = 2;
    // The four ids are the wheel source, the wheel source minus one, the aftertouch source and the
    // aftertouch source minus one. Setting 0 picks the mod wheel for the first pair and setting 2
    // picks breath for the second.
    tone.bindControllerSources(c, 2, 3, 4, 5);
    EXPECT_EQ(*tone.sourcePointer(2), 0.7f);
    EXPECT_EQ(*tone.sourcePointer(3), -0.3f);
    EXPECT_EQ(*tone.sourcePointer(4), 0.2f);
    EXPECT_TRUE(tone.isUnipolarSource(2));
    EXPECT_TRUE(tone.isOffsetSource(3));
    EXPECT_FALSE(tone.isOffsetSource(4));

    // "Aftertouch" for the wheel: the voice's smoothed pressure.
    c.mwSource = 1;
    c.atSource = 7;
    tone.bindControllerSources(c, 2, 3, 4, -1);
    NoteC_c note;
    note.set(60, 100, 0);
    // Starting a note loads the part's pressure of 0.35 into the smoothed value, which the wheel
    // source now points to.
    tone.startNote(0, note, false, false);
    EXPECT_FLOAT_EQ(*tone.sourcePointer(2), 0.35f);
    EXPECT_FLOAT_EQ(*tone.sourcePointer(3), 0.35f - 1.0f);
    EXPECT_EQ(*tone.sourcePointer(4), 0.9f);
    // Passing -1 skips this binding, so the pointer from the earlier call stays in place.
    EXPECT_EQ(*tone.sourcePointer(5), -0.8f); // no sub id given: still breath - 1

    c.mwSource = 9; // outside the list: unchanged
    tone.bindControllerSources(c, 2, 3, 4, 5);
    EXPECT_FLOAT_EQ(*tone.sourcePointer(2), 0.35f);
}

TEST_F(ToneTest, NoteStartComputesTheNoteValues)
{
    tone.context.velocityCurve = 0.0f;
    tone.context.alternatingSign = 1.0f;
    // The generator is seeded, the next two numbers are read, and the same seed is set again, so
    // startNote draws exactly these two. The order matters: the first becomes the unipolar value
    // and the second the bipolar one.
    os::srand15(77);
    const int r1 = os::rand15();
    const int r2 = os::rand15();
    os::srand15(77);
    NoteC_c note;
    note.set(127, 127, 2);
    tone.startNote(0, note, false, false);
    EXPECT_FLOAT_EQ(tone.keyBipolar, 1.0f);
    EXPECT_FLOAT_EQ(tone.keyCurve, 1.0f);
    EXPECT_FLOAT_EQ(tone.keyFrom60, 67.0f / 48);
    EXPECT_FLOAT_EQ(tone.keyFrom63, 64.0f / 48);
    EXPECT_FLOAT_EQ(tone.velocity, 1.0f);
    EXPECT_FLOAT_EQ(tone.velocityBipolar, 1.0f);
    EXPECT_EQ(tone.alternate, 1.0f);
    EXPECT_FLOAT_EQ(tone.randomUnipolar, r1 / 32767.0f);
    // Maps 0 to -1 and 32767 to 1.
    EXPECT_FLOAT_EQ(tone.randomBipolar, r2 * 2.0f / 32767.0f - 1.0f);
    EXPECT_EQ(tone.module.getCurrentNote().key, 127);
    EXPECT_EQ(tone.module.getRowIndex(), 0);
    EXPECT_EQ(tone.partIndex(), 0);
    EXPECT_EQ(tone.note().channel, 2);

    // The velocity curve: exponential at 0, linear at 1.
    note.set(64, 63, 0);
    tone.startNote(0, note, false, false);
    // The exponent is the distance below full velocity times 0.05, so velocity 63 gives exp(-3.2),
    // about 0.041, where the linear curve below gives about 0.496.
    EXPECT_NEAR(tone.velocity, std::exp(-64 * 0.05), 1e-6);
    // The key is first spread over -1 to 1 as 2 * 64 / 127 - 1, then squared with its sign kept.
    // At key 127 this expression alone would give 2, while the value expected above is 1.
    EXPECT_NEAR(tone.keyCurve, 2 * (128.0 / 127 - 1) * std::fabs(128.0 / 127 - 1), 1e-6);
    tone.context.velocityCurve = 1.0f;
    tone.startNote(0, note, false, false);
    EXPECT_FLOAT_EQ(tone.velocity, 63.0f / 127);

    // A part without an instrument starts nothing.
    note.set(30, 30, 0);
    tone.startNote(5, note, false, false);
    // partContext refuses part 5, so startNote returns without touching anything: the part index
    // and the module's note, key 64, remain from the previous start.
    EXPECT_EQ(tone.partIndex(), 0);
    EXPECT_EQ(tone.module.getCurrentNote().key, 64);
}
