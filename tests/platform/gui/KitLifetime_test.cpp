// Building and tearing down whole frames: with fonts, bitmaps and timers in
// use, nothing may be left behind (the AddressSanitizer tree's leak check
// reads this at exit).
#include "KitProbe.h"

#include "platform/gui/CBitmap.h"
#include "platform/gui/CFontDesc.h"
#include "platform/gui/CFrame.h"
#include "platform/gui/CParamDisplay.h"
#include "platform/gui/CVSTGUITimer.h"
#include "platform/gui/OffscreenBackend.h"
#include "support/TestPng.h"

#include <gtest/gtest.h>

using namespace VSTGUI;

namespace
{

// A display with a timer of its own, as the editor's controls have.
class TimedDisplay : public CParamDisplay
{
public:
    TimedDisplay(const CRect& size, CBitmap* background) : CParamDisplay(size, background)
    {
        timer->start();
    }
    ~TimedDisplay() override { timer->forget(); }
    CVSTGUITimer* timer = new CVSTGUITimer(this, 10);
};

TEST(KitLifetime, FrameOfTwentyControlsBuiltAndDestroyedTwentyTimes)
{
    std::vector<testsupport::Rgba> pixels(16 * 32, testsupport::Rgba{30, 60, 90, 200});
    const auto png = testsupport::makePng(16, 32, pixels);
    testsupport::PngResources resources({{11, &png}});
    auto* shared = new CBitmap(11); // as the editor's cache holds it
    auto* font = new CFontDesc("Arial", 10);

    for (int round = 0; round < 20; ++round)
    {
        auto* frame = new CFrame(CRect(0, 0, 400, 100), nullptr, nullptr);
        gui::OffscreenBackend screen(*frame);
        auto* panel = new CViewContainer(CRect(0, 0, 400, 100), frame, shared);
        frame->addView(panel);
        for (int i = 0; i < 20; ++i)
        {
            auto* display =
                new TimedDisplay(CRect(i * 20, 0, i * 20 + 16, 32), i % 2 ? shared : nullptr);
            display->setFont(font);
            display->setValue(i * 0.05f);
            panel->addView(display);
        }
        screen.idle();
        screen.press(25, 10);
        screen.release(25, 10);
        screen.idle();
        EXPECT_EQ(panel->getNbViews(), 20);
        frame->forget();
    }
    EXPECT_EQ(shared->getNbReference(), 1) << "every reference the views took is back";
    EXPECT_EQ(font->getNbReference(), 1);
    shared->forget();
    font->forget();
}

} // namespace
