// Press controls the factory makes in the product's editor, played as a
// musician plays them: what a press does is heard in the rendered audio.
#include "ProductEditorRig.h"

#include "editor/TouchControls.h"
#include "support/AudioAnalysis.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{

constexpr double kRate = 44100.0;
constexpr double kMiddleC = 261.6256;

struct PressInProduct : testsupport::ProductEditorRig
{
    void SetUp() override
    {
        ProductEditorRig::SetUp();
        effect->dispatcher(effect, effSetSampleRate, 0, 0, nullptr, float(kRate));
        dispatch(effSetBlockSize, 0, 64);
        dispatch(effMainsChanged, 0, 1);
    }
    // The first output's left channel.
    std::vector<float> render(int frames)
    {
        std::vector<std::vector<float>> channels(size_t(effect->numOutputs), std::vector<float>(size_t(frames)));
        std::vector<float*> outs;
        for (auto& c : channels) outs.push_back(c.data());
        std::vector<float> silence(static_cast<size_t>(frames), 0.0f);
        std::vector<float*> ins(size_t(std::max(effect->numInputs, 1)), silence.data());
        for (int done = 0; done < frames; done += 64)
        {
            std::vector<float*> at;
            for (float* o : outs) at.push_back(o + done);
            std::vector<float*> inAt;
            for (float* i : ins) inAt.push_back(i + done);
            effect->processReplacing(effect, inAt.data(), at.data(), std::min(64, frames - done));
        }
        return channels[0];
    }
};

TEST_F(PressInProduct, ATriggerPadPlaysMiddleCWhileHeldAndEndsItOnReleaseOrWhenTheEditorCloses)
{
    openEditor(1);
    VeltranaEditor_c* e = editor();
    // Any small picture of the layout will do for the pad's two looks.
    VSTGUI::CBitmap* look = nullptr;
    for (int id : VeltranaEditor_c::imageIds())
        if (VSTGUI::CBitmap* b = e->getImage(id); !look && b && b->getWidth() >= 40 && b->getHeight() <= 100)
            look = b;
    ASSERT_NE(look, nullptr);
    CTriggerPad* pad = e->addTriggerPad(e->getMainEditFrame(), look, VeltranaEditor_c::kMainVolumeTag, 20, 20);
    ASSERT_NE(pad, nullptr);
    idle();
    const VSTGUI::CRect r = pad->getViewSize();
    EXPECT_EQ(r.left, 30) << "placed at the scaled position";

    const std::vector<float> before = render(4410);
    EXPECT_LT(testsupport::rms(before), 1e-5);

    screen->press(int(r.left + r.getWidth() / 2), int(r.top + r.getHeight() / 2));
    EXPECT_TRUE(pad->isSounding());
    render(4410); // the attack
    const std::vector<float> held = render(int(kRate));
    const double heldLevel = testsupport::rms(held);
    EXPECT_GT(heldLevel, 1e-3);
    EXPECT_NEAR(testsupport::peakFrequencyHz(held, kRate, 200.0, 330.0), kMiddleC, 1.0);

    screen->release(int(r.left + r.getWidth() / 2), int(r.top + r.getHeight() / 2));
    render(int(kRate) * 3);
    EXPECT_LT(testsupport::rms(render(4410)), heldLevel * 0.01) << "the note ended";

    // The editor closing mid-press leaves no hanging note.
    screen->press(int(r.left + 2), int(r.top + r.getHeight() / 2));
    render(4410);
    EXPECT_GT(testsupport::rms(render(4410)), 1e-3);
    closeEditor();
    render(int(kRate) * 3);
    EXPECT_LT(testsupport::rms(render(4410)), heldLevel * 0.01) << "closing ended the note";
}

} // namespace
