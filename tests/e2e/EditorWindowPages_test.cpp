// The built plug-in's editor in a host's window under Xvfb, used with the
// pointer: a pick in the Voices menu is a host edit, the setup button shows
// the setup page exactly as the product draws it, and a window opened again
// after effEditClose shows the page that was open.
#include "OffscreenReference.h"

#include "editor/CControlKb.h"
#include "editor/SynthEditor_c.h"
#include "platform/gui/COptionMenu.h"
#include "platform/gui/CFrame.h"
#include "platform/vst/AudioEffect.h"
#include "support/EditorViews.h"
#include "support/EditorWindow.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using testsupport::FakeHost;
using testsupport::inWindow;
using testsupport::X11Host;

namespace
{

constexpr int kVoicesTag = 1225;
constexpr int kSetupTag = 1236;

// Pixels of the window that differ from picture; a loaded machine may show a
// change a moment late, so it looks again before answering.
int differingPixels(X11Host& x, unsigned long window, const std::vector<uint32_t>& picture)
{
    int differing = -1;
    for (int look = 0; look < 3 && differing != 0; ++look)
    {
        x.idleFor(look == 0 ? 100 : 300);
        int w = 0, h = 0;
        std::vector<uint32_t> shot;
        if (!x.screenshot(window, w, h, shot) || shot.size() != picture.size()) return -1;
        differing = 0;
        for (size_t i = 0; i < shot.size(); ++i)
            differing += shot[i] != picture[i];
    }
    return differing;
}

TEST(EditorWindowPages, VoicesPickSetupPageAndReopeningInARealWindow)
{
    // The setup page as the product draws it offscreen in this process, in
    // the window's own settings.
    int pw = 0, ph = 0;
    std::vector<uint32_t> setupPage;
    testsupport::EditorWindow w(
        {.before = [&]
         {
             setupPage = testsupport::offscreenEditorPicture(
                 pw, ph, [](Veltrana_c& p) { p.setParameterAutomated(kSetupTag, 1.0f); });
         }});
    ASSERT_EQ(pw, 1056);
    ASSERT_EQ(ph, 680);
    ASSERT_TRUE(w.ready()) << "Xvfb or the editor did not start";
    X11Host& x = *w.x;
    FakeHost& host = w.host;
    AEffect* effect = w.effect;
    SynthEditor_c* editor = w.editor();
    ASSERT_NE(editor, nullptr);

    // Voices: the menu opens its list in the window; the entry "8" is a host edit.
    VSTGUI::CControl* voices = editor->getTagEntry(kVoicesTag).secondary;
    ASSERT_NE(voices, nullptr);
    host.clearCalls();
    ASSERT_TRUE(w.click(inWindow(*voices)));
    auto* popup = static_cast<VSTGUI::CMenuPopup*>(voices->getFrame()->getModalView());
    ASSERT_NE(popup, nullptr) << "the menu's list is open";
    VSTGUI::COptionMenu* list = popup->getMenu(0);
    ASSERT_NE(list, nullptr);
    int eight = -1;
    for (int i = 0; i < list->getNbEntries(); ++i)
        if (const char* entry = list->getEntry(i); entry && std::string(entry) == "  8")
            eight = i; // right-aligned
    ASSERT_EQ(eight, 7);
    ASSERT_TRUE(w.click(popup->itemRect(0, eight)));
    bool automated = false;
    for (const auto& call : host.calls())
        if (call.opcode == audioMasterAutomate && call.index == kVoicesTag)
        {
            automated = true;
            EXPECT_NEAR(call.opt, 7.0f / 13.0f, 1e-6);
        }
    EXPECT_TRUE(automated);
    EXPECT_NEAR(effect->getParameter(effect, kVoicesTag), 7.0f / 13.0f, 1e-6);

    // The setup button: the window shows the setup page as drawn offscreen.
    const CControlKb* setup = editor->getTagEntry(kSetupTag).primary;
    ASSERT_NE(setup, nullptr);
    ASSERT_TRUE(w.click(inWindow(*setup)));
    EXPECT_EQ(differingPixels(x, w.window, setupPage), 0) << "the window shows the setup page";

    // Closed and opened again, the window shows the page that was open.
    x.closeEditor();
    EXPECT_TRUE(x.children().empty());
    ASSERT_EQ(x.openEditor(), 1);
    x.idleFor(200);
    const std::vector<unsigned long> windows = x.children();
    ASSERT_EQ(windows.size(), 1u);
    EXPECT_EQ(differingPixels(x, windows[0], setupPage), 0)
        << "the reopened window shows the setup page";
}

} // namespace
