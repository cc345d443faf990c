// The Brunholt panner and saturator on their own: the linear pan law per
// control tick, and the four shaping curves measured on known samples.
#include "import/FilterSaturator_c.h"
#include "import/Pan_c.h"
#include "core/ParaSet_c.h"

#include "VoiceModuleRig.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using namespace importtest;

// Starting the note gives the part the row it renders from; a part without one leaves its output
// untouched, so the tests call this after binding and before the first block that should be heard.
void startNote(Part_c& p)
{
    Note_c note;
    note.setKeyVelocity(60, 100);
    p.startNote(0, note, 0);
}

TEST(Pan, SplitsLinearlyOntoTheTwoBusesPerTick)
{
    struct Case
    {
        float pan, left, right;
    };
    // The expected shares are left = (1 - pan) / 2 and right = (1 + pan) / 2, after pan is limited
    // to -1..1. A pan of 0.5 gives 0.25 and 0.75; 3.0 and -7.0 give the same shares as 1.0 and
    // -1.0.
    const Case table[] = {{-1.0f, 1.0f, 0.0f},  {1.0f, 0.0f, 1.0f}, {0.0f, 0.5f, 0.5f},
                          {0.5f, 0.25f, 0.75f}, {3.0f, 0.0f, 1.0f}, {-7.0f, 1.0f, 0.0f}};
    for (const Case& t : table)
    {
        Pan_c pan;
        // Passed in as null and filled by declareParameters, which has to run before the part is
        // used.
        ParaSet_c* holder = nullptr;
        pan.declareParameters(holder, 1);
        VoiceRig rig;
        rig.pan = steady(t.pan);
        pan.attach(rig.pan.data());
        rig.bind(pan);
        startNote(pan);
        // The input vector is a temporary that lives until the end of this statement, long enough
        // for the call. The left bus comes back as the result, the right one is read from the
        // rig's second output.
        const auto left = rig.call(pan, std::vector<float>(64, 0.8f).data(), 64);
        const float* right = rig.out2.getArray(0);
        for (int i = 0; i < 64; ++i)
        {
            ASSERT_NEAR(left[static_cast<size_t>(i)], 0.8f * t.left, 1e-6) << t.pan;
            ASSERT_NEAR(right[i], 0.8f * t.right, 1e-6) << t.pan;
        }
    }
}

TEST(Pan, ReadsOnePanValueForEachStartedTick)
{
    Pan_c pan;
    ParaSet_c* holder = nullptr;
    pan.declareParameters(holder, 1);
    VoiceRig rig;
    rig.pan = steady(0.0f);
    // A control tick is 8 samples long. Samples 0 to 7 take the first value, hard left, and
    // samples 8 and 9 take the second, hard right. The 10-sample block ends inside the second
    // tick, which still reads its own value.
    rig.pan[0] = -1.0f;
    rig.pan[1] = 1.0f;
    pan.attach(rig.pan.data());
    pan.attach(nullptr); // keeps the bound stream
    rig.bind(pan);
    startNote(pan);
    const auto left = rig.call(pan, std::vector<float>(10, 1.0f).data(), 10);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(left[static_cast<size_t>(i)], 1.0f) << i;
    EXPECT_EQ(left[8], 0.0f);
    EXPECT_EQ(left[9], 0.0f);
    EXPECT_EQ(rig.out2.getArray(0)[9], 1.0f);
}

TEST(Pan, WithoutRowStreamOrBusNothingIsWritten)
{
    Pan_c pan;
    ParaSet_c* holder = nullptr;
    pan.declareParameters(holder, 1);
    VoiceRig rig;
    rig.bind(pan);
    const std::vector<float> x(64, 1.0f);
    pan.attach(rig.pan.data());
    for (float v : rig.call(pan, x.data(), 64)) // no note yet: no row
        ASSERT_EQ(v, 0.0f);
    startNote(pan);
    // With the second bus missing the first one stays silent too: the pan writes both sides or
    // neither.
    pan.setPendingSideBuffers(&rig.out, nullptr);
    for (float v : rig.call(pan, x.data(), 64))
        ASSERT_EQ(v, 0.0f);
    EXPECT_FALSE(pan.isBusy());
}

// Holds a saturator ready to play, with type, intensity stream, buffers and note set up in that
// order, so that a test can measure single samples of one curve.
struct Saturator
{
    FilterSaturator_c sat;
    ParaSet_c* holder = nullptr;
    // True makes the rig use one buffer for input and output, the layout the saturator works on;
    // the layout test passes false to get separate buffers.
    VoiceRig rig{true};
    Stream intensity = steady(0.0f);

    explicit Saturator(int type)
    {
        sat.declareParameters(holder, 1);
        sat.setInt(0, FilterSaturator_c::kType, type);
        sat.attach(intensity.data());
        rig.bind(sat);
        startNote(sat);
    }
    float shape(float i, float x)
    {
        // The saturator was handed the stream's address in the constructor, so the new values have
        // to land in the same storage for the next block to see them.
        intensity = steady(i);
        return rig.call(sat, &x, 1)[0];
    }
};

TEST(FilterSaturator, ShapesEachCurveAsMeasured)
{
    struct Case
    {
        int type;
        float intensity, x, y;
    };
    // In the hard curve the intensity alone picks the table entry e, and the gain is e * 0.4 /
    // (|x| + 1.001 - e) + 1 - e. Intensity 2 gives e = 1 and so 0.4 / 0.501 at x = 0.5; intensity
    // 0 gives gain 1. The last cubic row is an even mix of the full curve and the input: 0.105 +
    // 0.25.
    const Case table[] = {
        {FilterSaturator_c::kHard, 2.0f, 0.5f, static_cast<float>(0.4 * 0.5 / 0.501)},
        {FilterSaturator_c::kHard, 1.0f, 0.5f,
         static_cast<float>((std::pow(0.5, 0.25) * 0.4 / (0.5 + 1.001 - std::pow(0.5, 0.25)) + 1 -
                             std::pow(0.5, 0.25)) *
                            0.5)},
        {FilterSaturator_c::kHard, 1.98f, -0.5f, static_cast<float>(-0.4 * 0.5 / 0.501)},
        {FilterSaturator_c::kHard, 0.0f, 0.7f, 0.7f},
        {FilterSaturator_c::kSoft, 2.0f, 0.001f, 0.128f},
        {FilterSaturator_c::kSoft, 2.0f, 0.01f, 0.5f},
        {FilterSaturator_c::kSoft, 2.0f, -0.9f, -0.5f},
        {FilterSaturator_c::kSoft, 0.0f, 0.3f, 0.3f},
        {FilterSaturator_c::kModula, 2.0f, 0.05f, 0.35f},
        {FilterSaturator_c::kModula, 2.0f, -0.1f, 0.7f},
        {FilterSaturator_c::kModula, 0.0f, 0.4f, 0.4f},
        {FilterSaturator_c::kModula, 2.0f, 1e8f, 0.0f}, // far out: folds in bounded time
        {FilterSaturator_c::kCubic, 2.0f, 0.5f, 0.210225f},
        {FilterSaturator_c::kCubic, 1.0f, 0.5f, 0.5f * 0.210225f + 0.25f},
    };
    for (const Case& t : table)
    {
        // A new saturator for each row keeps one sample's state out of the next.
        Saturator s(t.type);
        const float y = s.shape(t.intensity, t.x);
        EXPECT_NEAR(y, t.y, 2e-4) << t.type << " " << t.intensity << " " << t.x;
        EXPECT_LE(std::fabs(y), 1.0f);
    }
}

TEST(FilterSaturator, HardCurveTableAndItsBase)
{
    Saturator s(FilterSaturator_c::kHard);
    // Entry n holds the fourth root of n / 100 at the two places checked: 0.8409 for 50 and 0.9306
    // for 75.
    EXPECT_NEAR(s.sat.curveEntry(50), std::pow(0.5, 0.25), 1e-6);
    EXPECT_NEAR(s.sat.curveEntry(75), 0.9306, 1e-4);
    // 1.9 x 0.5 x 100 lands on entry 94 in single precision.
    const float e = s.sat.curveEntry(94);
    const float x = 0.3f;
    EXPECT_NEAR(s.shape(1.9f, x), (e * 0.4f / (x + 1.001f - e) + 1.0f - e) * x, 1e-5);
    s.sat.setInt(0, FilterSaturator_c::kIntense, 60);
    // The parameter's 0..100 becomes the 0..2 scale of the intensity stream: 60 * 0.02 = 1.2. The
    // other modulation input has no base value.
    EXPECT_FLOAT_EQ(s.sat.getModBase(0), 1.2f);
    EXPECT_EQ(s.sat.getModBase(1), 0.0f);
}

TEST(FilterSaturator, LeavesOtherLayoutsAndTypesUntouched)
{
    const std::vector<float> x(16, 0.5f);
    {
        // Input and output in different buffers: the output stays as it was.
        FilterSaturator_c sat;
        ParaSet_c* holder = nullptr;
        sat.declareParameters(holder, 1);
        VoiceRig rig(false);
        Stream i = steady(2.0f);
        sat.attach(i.data());
        rig.bind(sat);
        startNote(sat);
        for (float v : rig.call(sat, x.data(), 16))
            ASSERT_EQ(v, 0.0f);
    }
    {
        // A "Type " outside 0..3 (set past the declaration) leaves the input.
        Saturator s(FilterSaturator_c::kSoft);
        // Writing the value straight into the row gets past the declared range.
        s.holder->getRow(0)[FilterSaturator_c::kType].setValue(4);
        EXPECT_EQ(s.shape(2.0f, 0.5f), 0.5f);
    }
}

} // namespace
