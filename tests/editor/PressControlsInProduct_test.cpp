// Press controls the factory makes in the product's editor, played as a
// musician plays them: what a press does is heard in the rendered audio.
#include "ProductEditorRig.h"

#include "editor/ButtonsKb.h"
#include "editor/COnLightKb.h"
#include "editor/TouchControls.h"
#include "platform/gui/KitClock.h"
#include "support/AudioAnalysis.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{

constexpr double kRate = 44100.0;
// Equal-tempered C4, nine semitones below A at 440 Hz.
constexpr double kMiddleC = 261.6256;

// A plain global, because the clock is installed as a bare function pointer and cannot carry state
// of its own. Tests move it by hand, in milliseconds.
uint32_t virtualNow = 0;
uint32_t virtualClock()
{
    return virtualNow;
}

struct PressInProduct : testsupport::ProductEditorRig
{
    void SetUp() override
    {
        // The base class must run first, since it provides the effect. Sample rate and block size
        // are then set before the effect is switched on.
        ProductEditorRig::SetUp();
        effect->dispatcher(effect, effSetSampleRate, 0, 0, nullptr, float(kRate));
        dispatch(effSetBlockSize, 0, 64);
        dispatch(effMainsChanged, 0, 1);
    }
    void TearDown() override
    {
        ProductEditorRig::TearDown();
        // Clears the test clock so that the next test does not inherit a frozen time. It comes
        // after the base teardown, which still runs on the clock the test used.
        gui::useClockForTests(nullptr);
    }
    // Any small picture of the layout will do for a test control's looks.
    VSTGUI::CBitmap* smallPicture()
    {
        // Takes the first picture at least 40 wide and at most 100 high. The result is null if
        // none fits, so callers assert on it or on the control made with it.
        for (int id : VeltranaEditor_c::imageIds())
            if (VSTGUI::CBitmap* b = editor()->getImage(id);
                b && b->getWidth() >= 40 && b->getHeight() <= 100)
                return b;
        return nullptr;
    }
    // The first output's left channel.
    std::vector<float> render(int frames)
    {
        // The plugin's state carries over between calls, so successive renders are consecutive
        // stretches of one performance.
        std::vector<std::vector<float>> channels(size_t(effect->numOutputs),
                                                 std::vector<float>(size_t(frames)));
        std::vector<float*> outs;
        for (auto& c : channels)
            outs.push_back(c.data());
        std::vector<float> silence(static_cast<size_t>(frames), 0.0f);
        // All inputs share one silent buffer. The minimum of one entry keeps the array non-empty
        // even for an effect without inputs.
        std::vector<float*> ins(size_t(std::max(effect->numInputs, 1)), silence.data());
        // Blocks match the 64 frames announced in SetUp(), and the last may be shorter: 4410
        // frames are 68 full blocks and one of 58.
        for (int done = 0; done < frames; done += 64)
        {
            std::vector<float*> at;
            for (float* o : outs)
                at.push_back(o + done);
            std::vector<float*> inAt;
            for (float* i : ins)
                inAt.push_back(i + done);
            effect->processReplacing(effect, inAt.data(), at.data(), std::min(64, frames - done));
        }
        return channels[0];
    }
};

TEST_F(PressInProduct, ATriggerPadPlaysMiddleCWhileHeldAndEndsItOnReleaseOrWhenTheEditorCloses)
{
    openEditor(1);
    VeltranaEditor_c* e = editor();
    VSTGUI::CBitmap* look = smallPicture();
    ASSERT_NE(look, nullptr);
    CTriggerPad* pad =
        e->addTriggerPad(e->getMainEditFrame(), look, VeltranaEditor_c::kMainVolumeTag, 20, 20);
    ASSERT_NE(pad, nullptr);
    idle();
    const VSTGUI::CRect r = pad->getViewSize();
    EXPECT_EQ(r.left, 30) << "placed at the scaled position";

    const std::vector<float> before = render(4410);
    // Silence before the press ensures that the level measured later comes from the pad.
    EXPECT_LT(testsupport::rms(before), 1e-5);

    screen->press(int(r.left + r.getWidth() / 2), int(r.top + r.getHeight() / 2));
    EXPECT_TRUE(pad->isSounding());
    render(4410); // the attack
    // A full second gives a frequency resolution of about 1 Hz, fine enough for the tolerance
    // below. The neighbouring semitones lie some 15 Hz away.
    const std::vector<float> held = render(int(kRate));
    const double heldLevel = testsupport::rms(held);
    EXPECT_GT(heldLevel, 1e-3);
    EXPECT_NEAR(testsupport::peakFrequencyHz(held, kRate, 200.0, 330.0), kMiddleC, 1.0);

    screen->release(int(r.left + r.getWidth() / 2), int(r.top + r.getHeight() / 2));
    // Three seconds are thrown away to let the note's release die out before the level is
    // measured.
    render(int(kRate) * 3);
    EXPECT_LT(testsupport::rms(render(4410)), heldLevel * 0.01) << "the note ended";

    // The editor closing mid-press leaves no hanging note.
    screen->press(int(r.left + 2), int(r.top + r.getHeight() / 2));
    render(4410);
    EXPECT_GT(testsupport::rms(render(4410)), 1e-3);
    // No release is sent to the screen, so closing the editor has to end the note by itself.
    closeEditor();
    render(int(kRate) * 3);
    EXPECT_LT(testsupport::rms(render(4410)), heldLevel * 0.01) << "closing ended the note";
}

TEST_F(PressInProduct, AnAutoReturnLightPutsItsHostParameterBackHalfASecondAfterTheHostSetIt)
{
    // An on/off host parameter of the product.
    int tag = -1;
    for (int i = 0; i < effect->numParams && tag < 0; ++i)
        if (plugin->parameterService().getParameterMax(i) -
                plugin->parameterService().getParameterMin(i) ==
            1)
            tag = i;
    ASSERT_GE(tag, 0);
    // The time is set and the clock installed before the editor opens, so that its timers start
    // from 50000 and not from real time.
    virtualNow = 50000;
    gui::useClockForTests(&virtualClock);
    openEditor();
    COnLightKb* light =
        editor()->addLight(editor()->getMainEditFrame(), tag, 0, 0, smallPicture(), 4);
    ASSERT_NE(light, nullptr);
    idle();

    effect->setParameter(effect, tag, 1.0f);
    idle();
    EXPECT_TRUE(light->isLit());
    // Forgets the calls made so far, so an automation found below belongs to the light's return.
    host.clearCalls();
    virtualNow += 499;
    idle();
    EXPECT_FLOAT_EQ(effect->getParameter(effect, tag), 1.0f);
    // This makes exactly 500 ms since the change; at 499 the parameter still had to read 1.
    virtualNow += 1;
    idle();
    EXPECT_FLOAT_EQ(effect->getParameter(effect, tag), 0.0f);
    bool automated = false;
    for (const auto& call : host.calls())
        automated = automated ||
                    (call.opcode == audioMasterAutomate && call.index == tag && call.opt == 0.0f);
    EXPECT_TRUE(automated) << "the host is told";
    // The parameter is back already, but the light's own look is checked after one more idle pass.
    idle();
    EXPECT_FALSE(light->isLit());
}

TEST_F(PressInProduct, AStateButtonStepsItsHostParameterAndWrapsAsTheHostSees)
{
    // A host parameter of the product with three to eight values.
    int tag = -1, states = 0;
    // At least three values are needed to tell stepping from a plain toggle. The range is
    // inclusive, so a parameter from 0 to 3 counts as four states.
    for (int i = 0; i < effect->numParams && tag < 0; ++i)
        if (const int n = plugin->parameterService().getParameterMax(i) -
                          plugin->parameterService().getParameterMin(i) + 1;
            n >= 3 && n <= 8)
            tag = i, states = n;
    ASSERT_GE(tag, 0);
    openEditor();
    COnOffButtonKb* button =
        editor()->addStateButton(editor()->getMainEditFrame(), tag, 0, 0, smallPicture());
    ASSERT_NE(button, nullptr);
    ASSERT_EQ(button->getStateCount(), states);
    // Starting one below the top makes the steps cover a plain step and both wraps: with a range
    // of 0 to 3, the value goes 2, 3, 0, 3.
    setHostParameter(tag, plugin->parameterService().getParameterMax(tag) - 1);
    idle();

    const VSTGUI::CRect r = button->getViewSize();
    const int cx = int(r.left + r.getWidth() / 2), cy = int(r.top + r.getHeight() / 2);
    const int lo = plugin->parameterService().getParameterMin(tag),
              hi = plugin->parameterService().getParameterMax(tag);
    const struct
    {
        VSTGUI::CButtonState buttons;
        int value;
    } steps[] = {{VSTGUI::kLButton, hi}, {VSTGUI::kLButton, lo}, {VSTGUI::kRButton, hi}};
    for (const auto& step : steps)
    {
        // Cleared at each step, so that the automation found afterwards comes from this press and
        // not an earlier one.
        host.clearCalls();
        screen->press(cx, cy, step.buttons);
        screen->release(cx, cy, step.buttons);
        idle();
        EXPECT_EQ(plugin->parameterService().getParameterInt(tag), step.value);
        bool automated = false;
        for (const auto& call : host.calls())
            automated = automated || (call.opcode == audioMasterAutomate && call.index == tag);
        EXPECT_TRUE(automated) << step.value;
    }
}

} // namespace
