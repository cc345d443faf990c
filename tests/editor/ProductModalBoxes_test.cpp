// The product's message and value-entry boxes through its AEffect, offscreen,
// at each editor size: their text grows with the size, stays inside the box,
// and a click on the button where it is drawn answers the box.
#include "ProductEditorRig.h"

#include "editor/CControlKb.h"
#include "platform/gui/ModalBoxes.h"

#include <algorithm>

namespace
{

using testsupport::ProductEditorRig;
using VSTGUI::CRect;

constexpr int kEditPageTag = 1230;      // 0 main, 1 setup
constexpr int kStartupDialogTag = 1624; // the setup page's Open
constexpr int kMatrixAmountTag = 443;   // the first matrix row's depth

// Black text and the buttons' borders; the title bar and every face are lighter.
bool dark(uint32_t argb)
{
    return std::max({(argb >> 16) & 0xffu, (argb >> 8) & 0xffu, argb & 0xffu}) < 100;
}

bool inside(const CRect& outer, const CRect& r)
{
    return r.left >= outer.left && r.top >= outer.top && r.right <= outer.right &&
           r.bottom <= outer.bottom;
}

struct Ink
{
    int top = -1, bottom = -1, right = -1; // rows and column holding ink; -1 for none
    int tallestRun = 0;                    // the most rows of ink in a row: a line's glyph height
};

struct ModalBoxes : ProductEditorRig
{
    testsupport::ScopedEnv noChooser{"PATH", (temp.path() / "empty").string()};

    VSTGUI::CFrame* frame() const { return editor()->getFrame(); }
    VSTGUI::CModalBox* box() const
    {
        return dynamic_cast<VSTGUI::CModalBox*>(frame()->getModalView());
    }

    Ink inkIn(const CRect& r) const
    {
        Ink ink;
        int run = 0;
        for (int y = int(r.top); y < int(r.bottom); ++y)
        {
            bool any = false;
            for (int x = int(r.left); x < int(r.right); ++x)
                if (dark(screen->pixel(x, y)))
                {
                    any = true;
                    ink.right = std::max(ink.right, x);
                }
            if (any)
            {
                if (ink.top < 0) ink.top = y;
                ink.bottom = y;
            }
            run = any ? run + 1 : 0;
            ink.tallestRun = std::max(ink.tallestRun, run);
        }
        return ink;
    }

    // The drawn button: from its middle outwards, on a row above its caption,
    // the first dark pixels each side are its borders, where the box says.
    void expectDrawnAt(const CRect& button, const char* what) const
    {
        const int y = int(button.top + button.getHeight() / 5),
                  middle = int(button.left + button.getWidth() / 2);
        int left = middle, right = middle;
        while (left > 0 && !dark(screen->pixel(left, y)))
            --left;
        while (right < screen->width() - 1 && !dark(screen->pixel(right, y)))
            ++right;
        EXPECT_NEAR(left, int(button.left), 2) << what;
        EXPECT_NEAR(right, int(button.right) - 1, 2) << what;
    }

    // The glyph height of a button's caption.
    int captionHeight(const CRect& button) const
    {
        CRect face = button;
        face.inset(3, 3);
        return inkIn(face).tallestRun;
    }
};

TEST_F(ModalBoxes, TextGrowsWithTheEditorSizeAndTheDrawnButtonsAnswer)
{
    std::filesystem::create_directories(temp.path() / "empty");
    struct Drawn
    {
        int message, messageButton, entryButton;
    } drawn[3] = {};
    const char* const kSizes[] = {"M", "L", "XL"};
    for (int size = 0; size < 3; ++size)
    {
        SCOPED_TRACE(kSizes[size]);
        openEditor(size);
        const CRect window(0, 0, screen->width(), screen->height());

        // The setup page's Open without a file chooser says so in a message box.
        setTag(kEditPageTag, 1);
        idle();
        const CControlKb* open = editor()->getTagEntry(kStartupDialogTag).primary;
        ASSERT_NE(open, nullptr);
        click(inWindow(*open));
        idle();
        auto* message = dynamic_cast<VSTGUI::CMessageBox*>(box());
        ASSERT_NE(message, nullptr) << "a message box";
        ASSERT_EQ(message->getNbButtons(), 1);
        const CRect panel = message->getPanel(), ok = message->getButtonRect(0);
        EXPECT_TRUE(inside(window, panel)) << "the box lies in the window";
        // The text: left of the centred OK button, between the title bar and it.
        const Ink text = inkIn(CRect(panel.left + 2, panel.top + 1, ok.left - 1, ok.top));
        ASSERT_GT(text.tallestRun, 0) << "the message is drawn";
        EXPECT_LT(text.bottom, ok.top - 1) << "the text stays clear of the button";
        const Ink wide = inkIn(CRect(panel.left + 2, panel.top + 1, panel.right - 2, ok.top));
        EXPECT_LT(wide.right, panel.right - 3) << "the longest line ends inside the box";
        expectDrawnAt(ok, "OK");
        drawn[size].message = text.tallestRun;
        drawn[size].messageButton = captionHeight(ok);
        click(ok);
        EXPECT_EQ(frame()->getModalView(), nullptr) << "a click on the drawn OK answers the box";

        // The matrix depth's right click asks for a value.
        setTag(kEditPageTag, 0);
        effect->setParameter(effect, kMatrixAmountTag, 0.5f);
        idle();
        const CControlKb* depth = editor()->getTagEntry(kMatrixAmountTag).primary;
        ASSERT_NE(depth, nullptr);
        click(inWindow(*depth), VSTGUI::kRButton);
        idle();
        auto* entry = dynamic_cast<VSTGUI::CTextEntryBox*>(box());
        ASSERT_NE(entry, nullptr) << "a value box";
        const CRect set = entry->getButtonRect(0);
        EXPECT_TRUE(inside(window, entry->getPanel()));
        expectDrawnAt(set, "SET");
        drawn[size].entryButton = captionHeight(set);
        for (char c : std::string("50"))
            screen->keyDown(VstKeyCode{c, 0, 0});
        click(set);
        EXPECT_EQ(frame()->getModalView(), nullptr) << "a click on the drawn SET answers the box";
        EXPECT_NEAR(effect->getParameter(effect, kMatrixAmountTag), 0.75f, 1e-3f);
        closeEditor();
    }
    for (int size = 1; size < 3; ++size)
    {
        SCOPED_TRACE(kSizes[size]);
        EXPECT_GT(drawn[size].message, drawn[size - 1].message) << "message text";
        EXPECT_GT(drawn[size].messageButton, drawn[size - 1].messageButton) << "OK";
        EXPECT_GT(drawn[size].entryButton, drawn[size - 1].entryButton) << "SET";
    }
}

} // namespace
