/*
 * Checks a bus that holds mono, stereo or six-channel content and widens it when a writer needs
 * more channels. Stereo content lies in arrays 0 and 2, mono content in array 0, and array 1 is
 * scratch for a downmix or for a mono writer meeting wider content. After init, beginBlock starts
 * a sub-block; a write is then opened, filled and closed before the content is read, mixed or
 * moved to another bus. The later tests take two buses through the same steps and compare their
 * state bit for bit.
 */
#include "core/ConstantBlocks.h"
#include "instrument/InBuffer2_c.h"

#include "shell/Synth.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

// The stereo write's general path, which the inline one stands in for.
struct InBuffer2Probe
{
    static bool getStereoWriteNow(InBuffer2_c& bus, float** left, float** right)
    {
        return bus.getStereoWriteNow(left, right);
    }
    static void endStereoWriteNow(InBuffer2_c& bus) { bus.endStereoWriteNow(); }
};

namespace
{

// Half the capacity of 128, so that a test can look for stray samples behind the sub-block, and a
// multiple of 8, because mixFrom takes one gain for 8 samples.
constexpr int kN = 64;

// Gives each test a two-channel and a six-channel bus with a sub-block already begun. The ramp
// runs from 0.01 to 0.64 with no value twice, so a sample that lands in the wrong place shows up.
struct Bus : ::testing::Test
{
    InBuffer2_c stereo;
    InBuffer2_c six;
    std::vector<float> ramp = std::vector<float>(kN);

    void SetUp() override
    {
        stereo.init("stereo", 128, 2, silenceBlock(), false, true);
        six.init("six", 128, 6, silenceBlock(), false, true);
        for (int i = 0; i < kN; ++i)
            ramp[i] = 0.01f * static_cast<float>(i + 1);
        stereo.beginBlock(kN);
        six.beginBlock(kN);
    }
};

TEST_F(Bus, MonoWriterOntoStereoBusKeepsMonoContent)
{
    ASSERT_TRUE(stereo.isValid());
    stereo.writeMono(ramp.data(), kN);
    EXPECT_TRUE(stereo.isMono());
    float *l = nullptr, *r = nullptr, *m = nullptr;
    ASSERT_TRUE(stereo.getStereoRead(&l, &r));
    EXPECT_EQ(l, r); // both sides read array 0
    EXPECT_FLOAT_EQ(l[10], ramp[10]);
    // The mono read succeeds although downmixing is not allowed, because the content is still mono
    // and nothing has to be averaged.
    ASSERT_TRUE(stereo.getMonoRead(&m, false));
    EXPECT_EQ(m, l);
}

// A mono writer cannot add to two sides through one pointer. It gets the scratch array, and
// endMonoWrite adds that to arrays 0 and 2, so the right side becomes 0.5 + 0.25 = 0.75.
TEST_F(Bus, MonoWriterOntoStereoContentGoesIntoBothSides)
{
    std::vector<float> right(kN, 0.5f);
    stereo.writeStereo(ramp.data(), right.data(), kN);
    float* w = nullptr;
    ASSERT_TRUE(stereo.getMonoWrite(&w, false));
    EXPECT_EQ(w, stereo.getArray(1)); // scratch
    for (int i = 0; i < kN; ++i)
        w[i] += 0.25f;
    stereo.endMonoWrite();
    EXPECT_TRUE(stereo.isStereo());
    EXPECT_FLOAT_EQ(stereo.getArray(0)[5], ramp[5] + 0.25f);
    EXPECT_FLOAT_EQ(stereo.getArray(2)[5], 0.75f);
}

TEST_F(Bus, DownmixReadAveragesBothSidesOnlyWhenAllowed)
{
    std::vector<float> right(kN, 0.5f);
    stereo.writeStereo(ramp.data(), right.data(), kN);
    float* m = nullptr;
    // Stereo content has no single array to hand out, so without permission to downmix the read
    // fails.
    EXPECT_FALSE(stereo.getMonoRead(&m, false));
    ASSERT_TRUE(stereo.getMonoRead(&m, true));
    for (int i : {0, 31, 63})
        EXPECT_FLOAT_EQ(m[i], (ramp[i] + 0.5f) * 0.5f);
    // A later mono writer must not add onto the downmix left in scratch.
    float* w = nullptr;
    ASSERT_TRUE(stereo.getMonoWrite(&w, false));
    for (int i = 0; i < kN; ++i)
        w[i] += 1.0f;
    stereo.endMonoWrite();
    // The right side gets 0.5 + 1.0. If the downmix of sample 0, (0.01 + 0.5) * 0.5 = 0.255, were
    // still in scratch, the result would be 1.755.
    EXPECT_FLOAT_EQ(stereo.getArray(2)[0], 1.5f);
}

TEST_F(Bus, NearSilentWritesLeaveTheBusEmpty)
{
    std::vector<float> quiet(kN, 1e-5f);
    // One negative sample among the positive ones: the test for silence has to go by magnitude.
    quiet[7] = -1e-5f;
    stereo.writeMono(quiet.data(), kN);
    stereo.writeStereo(quiet.data(), quiet.data(), kN);
    // Both writes are dropped before they open anything, so the bus still counts as untouched in
    // this sub-block and not as holding very quiet content.
    EXPECT_EQ(stereo.getLastAccess(), InBuffer2_c::kAccessNone);
    EXPECT_FALSE(stereo.isMono() || stereo.isStereo());
    EXPECT_TRUE(stereo.isSilent());
}

TEST_F(Bus, BeginBlockBeyondCapacityChangesNothing)
{
    stereo.writeMono(ramp.data(), kN);
    // One sample more than the capacity of 128. The call must leave the length, the kind of
    // content and the samples of the running sub-block as they are.
    stereo.beginBlock(129);
    EXPECT_TRUE(stereo.isMono());
    EXPECT_EQ(stereo.getSubBlockLength(), kN);
    EXPECT_FLOAT_EQ(stereo.getArray(0)[3], ramp[3]);
    stereo.beginBlock(kN); // a real begin clears what was used
    EXPECT_FALSE(stereo.isMono());
    EXPECT_FLOAT_EQ(stereo.getArray(0)[3], 0.0f);
}

// Goes through stereo, six-channel and mono writes in one sub-block so that content spreads over
// the arrays, then expects one beginBlock to bring all of them back to zero.
TEST_F(Bus, BeginBlockClearsEveryArrayTheContentUsed)
{
    std::vector<float> right(kN, 0.5f);
    six.writeStereo(ramp.data(), right.data(), kN);
    float* p[6];
    ASSERT_TRUE(six.getSixWrite(p)); // widens: left into 6, right into 7
    six.endSixWrite();
    EXPECT_FLOAT_EQ(six.getArray(6)[1], ramp[1]);
    EXPECT_FLOAT_EQ(six.getArray(7)[1], 0.5f);
    six.writeMono(ramp.data(), kN); // scratch 1 into all six
    // Widening stereo put nothing into array 4, so it holds the mono signal alone.
    EXPECT_FLOAT_EQ(six.getArray(4)[2], ramp[2]);
    six.beginBlock(kN);
    for (int a = 0; a < InBuffer2_c::kArrays; ++a)
        for (int i = 0; i < kN; ++i)
            ASSERT_EQ(six.getArray(a)[i], 0.0f) << "array " << a;
}

TEST_F(Bus, MixFromFollowsTheSourceLayoutWithGains)
{
    InBuffer2_c source;
    source.init("source", 128, 2, silenceBlock(), true, false);
    source.beginBlock(kN);
    source.writeMono(ramp.data(), kN);
    // Eight gains for 64 samples. The first one, 0, covers samples 0 to 7, and the next starts at
    // sample 8, which is why the checks below look at samples 7 and 8.
    std::vector<float> gains(kN / 8, 2.0f);
    gains[0] = 0.0f;
    ASSERT_TRUE(stereo.mixFrom(source, kN, false, gains.data()));
    EXPECT_TRUE(stereo.isMono());
    EXPECT_FLOAT_EQ(stereo.getArray(0)[7], 0.0f);
    EXPECT_FLOAT_EQ(stereo.getArray(0)[8], 2.0f * ramp[8]);
    ASSERT_TRUE(stereo.mixFrom(source, kN, true, nullptr)); // forced wide
    EXPECT_TRUE(stereo.isStereo());
    // Forcing stereo first spreads the mono content to both sides. Sample 8 then holds 2 * 0.09
    // from the first mix plus 1 * 0.09 from this one without gains, 0.27 in all.
    EXPECT_FLOAT_EQ(stereo.getArray(2)[8], 3.0f * ramp[8]);

    InBuffer2_c empty;
    empty.init("empty", 128, 2, silenceBlock(), false, true);
    empty.beginBlock(kN);
    InBuffer2_c target;
    target.init("target", 128, 2, silenceBlock(), false, true);
    target.beginBlock(kN);
    // An empty source reports false and does not open a write on the target, so the target stays
    // untouched too.
    EXPECT_FALSE(target.mixFrom(empty, kN, false, nullptr));
    EXPECT_EQ(target.getLastAccess(), InBuffer2_c::kAccessNone);
}

TEST_F(Bus, AnOverwriteTakesOnlyAnEmptyBusAndLeavesNoEarlierSampleBehind)
{
    // Stereo content and a mono writer's scratch, then a shorter sub-block.
    std::vector<float> right(kN, 0.5f);
    stereo.writeStereo(ramp.data(), right.data(), kN);
    stereo.writeMono(ramp.data(), kN);
    constexpr int kShort = kN / 2;
    stereo.beginBlock(kShort);
    float *l = nullptr, *r = nullptr;
    // An overwriting writer must set each sample it asked for, as the loop below does, since it
    // replaces what is in the arrays and does not add to it.
    ASSERT_TRUE(stereo.getStereoOverwrite(&l, &r, kShort));
    for (int i = 0; i < kShort; ++i)
        l[i] = r[i] = 7.0f;
    stereo.endStereoWrite();
    EXPECT_TRUE(stereo.isStereo());
    // Looks at the full 64 samples although the sub-block has 32: samples 32 to 63 and the scratch
    // array were filled by the longer sub-block and must read as zero now.
    for (int a = 0; a < 3; ++a)
        for (int i = 0; i < kN; ++i)
            ASSERT_EQ(stereo.getArray(a)[i], a != 1 && i < kShort ? 7.0f : 0.0f)
                << "array " << a << " at " << i;
    // Content written this sub-block, or a bus too short, is never overwritten.
    EXPECT_FALSE(stereo.getStereoOverwrite(&l, &r, kShort));
    six.writeMono(ramp.data(), kN);
    EXPECT_FALSE(six.getStereoOverwrite(&l, &r, kN));
    six.beginBlock(kN);
    // This bus is empty after beginBlock, so the refusal comes from the length alone, 129 against
    // a capacity of 128.
    EXPECT_FALSE(six.getStereoOverwrite(&l, &r, 129));
}

TEST_F(Bus, MixingOntoAnEmptyBusAddsOntoZero)
{
    // 0 + x: a negative zero arrives as +0, every other value as itself.
    std::vector<float> left(kN, -0.0f), right(ramp);
    left[1] = -2.5f;
    InBuffer2_c source;
    source.init("source", 128, 2, silenceBlock(), false, true);
    source.beginBlock(kN);
    source.writeStereo(left.data(), right.data(), kN);
    ASSERT_TRUE(stereo.mixFrom(source, kN, false, nullptr));
    EXPECT_TRUE(stereo.isStereo());
    // Plain comparison treats -0 and +0 as equal, so the sign bit is what tells whether the sample
    // was added onto zero or just copied.
    EXPECT_FALSE(std::signbit(stereo.getArray(0)[0]));
    EXPECT_EQ(stereo.getArray(0)[1], -2.5f);
    for (int i = 0; i < kN; ++i)
        ASSERT_EQ(stereo.getArray(2)[i], ramp[i]);
    ASSERT_TRUE(stereo.mixFrom(source, kN, false, nullptr)); // onto content: added
    EXPECT_EQ(stereo.getArray(0)[1], -5.0f);
    // A shorter sub-block next: no sample of the longer one stays behind.
    constexpr int kShort = kN / 2 + 3;
    // 35 samples are no multiple of 4 or 8, so a loop working in blocks also has a remainder to
    // handle.
    stereo.beginBlock(kShort);
    source.beginBlock(kShort);
    source.writeStereo(ramp.data(), ramp.data(), kShort);
    ASSERT_TRUE(stereo.mixFrom(source, kShort, false, nullptr));
    for (const int a : {0, 2})
        for (int i = 0; i < kN; ++i)
            ASSERT_EQ(stereo.getArray(a)[i], i < kShort ? ramp[i] : 0.0f)
                << "array " << a << " at " << i;
}

TEST_F(Bus, PassedOnContentMovesOnlyWhereAddingItToZeroWouldChangeNoBit)
{
    // A chain as switched-off slots make it: source -> first -> stereo. The
    // last bus held content in the sub-block before, so its arrays await
    // their clears.
    std::vector<float> half(kN, 0.5f), left(ramp);
    left[0] = -0.0f;
    // Leaves 0.5 in the last bus before its next sub-block begins. If arrays are exchanged later,
    // these old samples would turn up in the other bus unless they are cleared.
    stereo.writeStereo(half.data(), half.data(), kN);
    InBuffer2_c source, first;
    for (InBuffer2_c* b : {&source, &first})
        b->init("chain", 128, 2, silenceBlock(), false, true);
    for (InBuffer2_c* b : {&source, &first, &stereo})
        b->beginBlock(kN);
    source.writeStereo(left.data(), ramp.data(), kN);
    // Written as it came, with a -0: added onto zero, and the source keeps it.
    ASSERT_TRUE(first.moveFrom(source, kN));
    EXPECT_FALSE(std::signbit(first.getArray(0)[0]));
    EXPECT_TRUE(std::signbit(source.getArray(0)[0]));
    // The first hop added onto zero, so no -0 is left in this content and it can move on without
    // any bit changing.
    ASSERT_TRUE(stereo.moveFrom(first, kN));
    EXPECT_TRUE(stereo.isStereo());
    for (const int a : {0, 2})
        for (int i = 0; i < 128; ++i)
        {
            // Samples behind the sub-block are zero, and so is sample 0 on the left, where the -0
            // was written. Everywhere else both sides carry the ramp.
            const float expected = i >= kN ? 0.0f : (a == 0 && i == 0) ? 0.0f : ramp[i];
            ASSERT_EQ(stereo.getArray(a)[i], expected) << "array " << a << " at " << i;
            ASSERT_FALSE(std::signbit(stereo.getArray(a)[i])) << "array " << a << " at " << i;
            // What the content left reads as silence, the earlier sub-block's too.
            ASSERT_EQ(first.getArray(a)[i], 0.0f) << "array " << a << " at " << i;
        }
    // The next sub-block: every bus starts from silence.
    for (InBuffer2_c* b : {&source, &first, &stereo})
        b->beginBlock(kN);
    // Writes to the bus that gave its content away. Reading exactly the ramp proves that nothing
    // old was added to, and the zeros in the last bus prove that the two do not share arrays.
    first.writeStereo(ramp.data(), ramp.data(), kN);
    for (const int a : {0, 2})
        for (int i = 0; i < kN; ++i)
        {
            ASSERT_EQ(first.getArray(a)[i], ramp[i]) << "array " << a << " at " << i;
            ASSERT_EQ(stereo.getArray(a)[i], 0.0f) << "array " << a << " at " << i;
        }
}

TEST_F(Bus, ContentAddedOntoContentMovesOnBitForBitAsAddingItOntoZero)
{
    // A chain as switched-off slots make it: `added` holds a writer's content
    // and gets `source` added, then it is passed on to an empty bus. Only a
    // sum of two -0 is -0, and the empty bus must receive it as +0.
    struct Case
    {
        const char* name;
        int channel; // where both writers store -0, or -1
        int at;      // at which sample
        bool mono;   // `added` holds mono content before
        // Whether the receiving bus ends up with the very array the content was in. With a -0 in
        // the sum it must keep its own array, since handing over would carry the -0 along.
        bool arraysChangeHands;
    };
    const Case cases[] = {
        {"no -0 sum", -1, 0, false, true},
        {"-0 + -0 on the left", 0, 5, false, false},
        {"-0 + -0 on the right, last sample", 1, kN - 1, false, false},
        {"mono content widened", -1, 0, true, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::vector<float> a[2] = {ramp, std::vector<float>(kN, -0.25f)};
        std::vector<float> b[2] = {std::vector<float>(kN, 0.5f), ramp};
        // Near misses: -0 + 0.5 is 0.5 and -0.25 + -0 is -0.25. A check that looks at the inputs
        // instead of the sums would refuse these moves for no reason.
        a[0][3] = -0.0f; // -0 onto a value or a value onto -0: no -0 sum
        b[1][9] = -0.0f;
        if (c.channel >= 0) a[c.channel][c.at] = b[c.channel][c.at] = -0.0f;
        InBuffer2_c source, added, next;
        for (InBuffer2_c* bus : {&source, &added, &next})
        {
            bus->init("chain", 128, 2, silenceBlock(), false, true);
            bus->beginBlock(kN);
        }
        source.writeStereo(b[0].data(), b[1].data(), kN);
        float *l = nullptr, *r = nullptr;
        if (c.mono)
        {
            ASSERT_TRUE(added.getMonoWrite(&l, false));
            // Copied, not added: +0 + -0 gives +0, so adding onto the cleared array would lose the
            // -0 this test depends on.
            std::copy(a[0].begin(), a[0].end(), l);
            added.endMonoWrite();
            // Mono content counts as the same signal on both sides once it is widened, so the
            // expected right side starts from the left one.
            a[1] = a[0];
        }
        else
        {
            ASSERT_TRUE(added.getStereoOverwrite(&l, &r, kN));
            std::copy(a[0].begin(), a[0].end(), l);
            std::copy(a[1].begin(), a[1].end(), r);
            added.endStereoWrite();
        }
        ASSERT_TRUE(added.mixFrom(source, kN, false, nullptr));
        // Remembered before the move, because afterwards the array may belong to the other bus.
        const float* held = added.getArray(0);
        ASSERT_TRUE(next.moveFrom(added, kN));
        EXPECT_EQ(next.getArray(0) == held, c.arraysChangeHands);
        EXPECT_TRUE(next.isStereo());
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 128; ++i)
            {
                // The leading 0.0f is needed: it turns a sum of -0 into +0, which is what adding
                // onto an empty bus yields. The bits are compared because == would not tell the
                // two apart.
                const float expected = i < kN ? 0.0f + (a[ch][i] + b[ch][i]) : 0.0f;
                ASSERT_EQ(std::bit_cast<uint32_t>(next.getArray(2 * ch)[i]),
                          std::bit_cast<uint32_t>(expected))
                    << "channel " << ch << " at " << i;
            }
    }
}

// Earlier states a writer may meet: the content, a stale block, an offset write.
enum Before
{
    // The order matters: prepareBus writes stereo content for kStaleStereo and whatever comes
    // after it.
    kNothing,
    kMono,
    kStereo,
    kSix,
    kStaleStereo,
    kOffsetStereo,
};
// Kept by hand, so a new state is tested only once it is listed here too.
constexpr Before kEveryBefore[] = {kNothing, kMono, kStereo, kSix, kStaleStereo, kOffsetStereo};

// Brings a fresh six-channel bus into one of the states above. Equal arguments give equal buses,
// which lets the tests treat two of them differently and compare the results.
void prepareBus(InBuffer2_c& b, Before before)
{
    std::vector<float> ramp(kN);
    for (int i = 0; i < kN; ++i)
        ramp[i] = 0.01f * static_cast<float>(i + 1);
    b.init("bus", 128, 6, silenceBlock(), false, before != kOffsetStereo);
    b.beginBlock(kN);
    float* p[6];
    if (before == kMono) b.writeMono(ramp.data(), kN);
    if (before == kStereo || before >= kStaleStereo) b.writeStereo(ramp.data(), ramp.data(), kN);
    if (before == kSix && b.getSixWrite(p))
    {
        for (float* c : p)
            std::copy(ramp.begin(), ramp.end(), c);
        b.endSixWrite();
    }
    // Beginning again without writing leaves a bus that is empty but whose arrays were used in the
    // sub-block before.
    if (before == kStaleStereo) b.beginBlock(kN);
    // Moves the place where the next write starts to sample 32, half way into the sub-block.
    if (before == kOffsetStereo) b.advance(kN / 2);
}

// Which array a write pointer points into, and where.
std::pair<int, long> placeOf(const InBuffer2_c& bus, const float* p)
{
    // Two buses have different memory, so their pointers cannot be compared directly. The array
    // index and the offset in it can.
    for (int i = 0; i < InBuffer2_c::kArrays; ++i)
        if (const float* a = bus.getArray(i); a && p >= a && p < a + bus.getCapacity())
            return {i, static_cast<long>(p - a)};
    return {-1, 0};
}

// Compares the kind of content, the last access and the bits of the arrays, scratch included. It
// reads 96 samples, 32 more than the sub-block, to catch writes that run past its end.
void expectSameBus(const InBuffer2_c& a, const InBuffer2_c& b, Before before)
{
    EXPECT_EQ(a.isMono(), b.isMono()) << before;
    EXPECT_EQ(a.isStereo(), b.isStereo()) << before;
    EXPECT_EQ(a.isSix(), b.isSix()) << before;
    EXPECT_EQ(a.getLastAccess(), b.getLastAccess()) << before;
    for (int i = 0; i < InBuffer2_c::kArrays; ++i)
        for (int j = 0; j < kN + kN / 2; ++j)
            ASSERT_EQ(std::bit_cast<uint32_t>(a.getArray(i)[j]),
                      std::bit_cast<uint32_t>(b.getArray(i)[j]))
                << before << " array " << i << " at " << j;
}

TEST(BusWrite, TheInlineStereoWriteLeavesWhatTheGeneralOneLeaves)
{
    for (const Before before : kEveryBefore)
    {
        InBuffer2_c general, inlined;
        prepareBus(general, before);
        prepareBus(inlined, before);
        float *gl = nullptr, *gr = nullptr, *il = nullptr, *ir = nullptr;
        ASSERT_TRUE(InBuffer2Probe::getStereoWriteNow(general, &gl, &gr));
        ASSERT_TRUE(inlined.getStereoWrite(&il, &ir));
        // Compared before the samples are written, so a wrong start position is reported as such
        // and not just as differing samples.
        EXPECT_EQ(placeOf(inlined, il), placeOf(general, gl)) << before;
        for (int i = 0; i < kN / 2; ++i)
        {
            // The sides get different amounts, so exchanged channels would show. Only 32 samples
            // are written, which also ends inside the sub-block when the write starts at sample
            // 32.
            gl[i] += 0.5f, il[i] += 0.5f;
            gr[i] -= 0.25f, ir[i] -= 0.25f;
        }
        InBuffer2Probe::endStereoWriteNow(general);
        inlined.endStereoWrite();
        expectSameBus(inlined, general, before);
    }
}

TEST(BusWrite, VoicesSharingOneWriteLeaveWhatEachOpeningItsOwnLeaves)
{
    // Three voices add in turn, then two in the next sub-block, onto a voice
    // bus and onto an ordinary one; each state must match a bus whose
    // writers all open and close their own.
    for (const bool voiceBus : {true, false})
        for (const Before before : kEveryBefore)
        {
            InBuffer2_c own, shared;
            prepareBus(own, before);
            prepareBus(shared, before);
            // With false the bus is an ordinary one, and the voice calls must still work there and
            // leave the same result.
            shared.shareVoiceWrites(voiceBus);
            for (int voice = 0; voice < 5; ++voice)
            {
                // Voices 0 to 2 play in the first sub-block, voices 3 and 4 in the second. A write
                // shared in the first must not reach into the second.
                if (voice == 3)
                {
                    own.beginBlock(kN);
                    shared.beginBlock(kN);
                }
                // Each voice adds its own amount, from 0.125 to 0.625, so a voice that is lost or
                // added twice changes the sum.
                const float add = 0.125f * static_cast<float>(voice + 1);
                float *ol = nullptr, *orr = nullptr, *sl = nullptr, *sr = nullptr;
                ASSERT_TRUE(own.getStereoWrite(&ol, &orr));
                ASSERT_TRUE(shared.fitsVoiceWrite(kN / 2));
                ASSERT_TRUE(shared.getVoiceWrite(kN / 2, &sl, &sr));
                EXPECT_EQ(placeOf(shared, sl), placeOf(own, ol)) << before;
                EXPECT_EQ(placeOf(shared, sr), placeOf(own, orr)) << before;
                for (int i = 0; i < kN / 2; ++i)
                {
                    ol[i] += add, sl[i] += add;
                    orr[i] -= add, sr[i] -= add;
                }
                own.endStereoWrite();
                shared.endVoiceWrite();
                // Compared after the last voice of each sub-block, so that the voices before it
                // follow one another with no check in between.
                if (voice == 2 || voice == 4) expectSameBus(shared, own, before);
            }
        }
}

TEST(BusWrite, AVoiceWriteThatDoesNotFitOpensNothing)
{
    InBuffer2_c bus;
    prepareBus(bus, kOffsetStereo);
    bus.shareVoiceWrites(true);
    float *l = nullptr, *r = nullptr;
    // The earlier write moved the start to sample 32, which leaves 128 - 32 = 96 samples.
    const int room = 128 - kN / 2;
    for (const int n : {room + 1, 0, -1})
    {
        EXPECT_FALSE(bus.fitsVoiceWrite(n)) << n;
        EXPECT_FALSE(bus.getVoiceWrite(n, &l, &r)) << n;
    }
    EXPECT_EQ(bus.getLastAccess(), InBuffer2_c::kAccessClosed); // as the earlier write left it
    // Exactly the remaining room is still accepted. This write stays open for the next line, which
    // asks the same bus for one sample more.
    ASSERT_TRUE(bus.getVoiceWrite(room, &l, &r));
    EXPECT_FALSE(bus.getVoiceWrite(room + 1, &l, &r)) << "the shared write is not a wider one";
}

TEST_F(Bus, SixReadMapsNarrowContent)
{
    six.writeMono(ramp.data(), kN);
    float* p[6];
    ASSERT_TRUE(six.getSixRead(p));
    // Mono content is read through the same array on channels 0, 1 and 4, while channel 2 gets a
    // different one.
    EXPECT_EQ(p[0], p[1]);
    EXPECT_EQ(p[0], p[4]);
    EXPECT_NE(p[0], p[2]);
    float *l = nullptr, *r = nullptr;
    ASSERT_TRUE(six.getSixWrite(p));
    six.endSixWrite();
    // Opening the six-channel write widened the content, and a stereo read does not fold six
    // channels down, so it fails.
    EXPECT_FALSE(six.getStereoRead(&l, &r));
}

TEST_F(Bus, CollapseAndExternalChannels)
{
    std::vector<float> right(kN, 0.5f);
    stereo.writeStereo(ramp.data(), right.data(), kN);
    // The average goes to array 0, (0.01 + 0.5) * 0.5 = 0.255 for sample 0, and the right side is
    // cleared so that nothing of it is left for a later stereo writer.
    stereo.collapseToMono(true);
    EXPECT_TRUE(stereo.isMono());
    EXPECT_FLOAT_EQ(stereo.getArray(0)[0], (ramp[0] + 0.5f) * 0.5f);
    EXPECT_EQ(stereo.getArray(2)[0], 0.0f);

    std::vector<float> hostL(kN), hostR(kN);
    float* channels[2] = {hostL.data(), hostR.data()};
    InBuffer2_c host;
    // This bus writes into memory the caller provides. The two vectors must therefore outlive its
    // use, and writes are refused until the channels are set.
    host.initExternal("host", kN, 2, silenceBlock());
    host.beginBlock(kN);
    float* w = nullptr;
    EXPECT_FALSE(host.getMonoWrite(&w, false)); // no channels given yet
    host.setExternalChannels(channels);
    host.writeStereo(ramp.data(), right.data(), kN);
    EXPECT_FLOAT_EQ(hostL[9], ramp[9]);
    EXPECT_FLOAT_EQ(hostR[9], 0.5f);
}

} // namespace
