// The product's file pages through its AEffect, offscreen: each page's table,
// title, target radio and close buttons, the preset stepping buttons, the
// save-sound button, and what the page buttons do in the plug-in.
#include "ProductEditorRig.h"

#include "editor/ButtonsKb.h"
#include "editor/CFileTable_c.h"
#include "editor/RadioControls.h"
#include "editor/TouchControls.h"
#include "core/SynGloIns_c.h"

#include <typeinfo>

namespace
{

using testsupport::ProductEditorRig;
using VSTGUI::CRect;

// Adds tag lookups and a click that takes coordinates at size 0 and scales them to the open
// editor's size. Its click(int, int) hides the rig's click(CRect, buttons), so a test here that
// needs modifier keys calls the screen directly.
struct FilePages : ProductEditorRig
{
    CControlKb* control(int tag) const { return editor()->getTagEntry(tag).primary; }
    // False for a missing control or a missing view as well as for a wrong parent, so a test can
    // expect false for a button that a page lacks.
    bool inFrame(int tag, int viewTag) const
    {
        CControlKb* c = control(tag);
        return c && view(viewTag) && c->getParentView() == view(viewTag);
    }
    // A press and release at base pixel (x, y) of the window.
    void click(int x, int y)
    {
        const int s = editor()->getGuiSize();
        // Size 1 is one and a half times the base and size 2 is double. Multiplying before the
        // integer division keeps the half: 186 becomes 279 at size 1, while an odd 15 truncates to
        // 22.
        const int px = s == 1   ? x * 3 / 2
                       : s == 2 ? x * 2
                                : x,
                  py = s == 1   ? y * 3 / 2
                       : s == 2 ? y * 2
                                : y;
        screen->press(px, py);
        screen->release(px, py);
        // The idle passes run here, after the release, so callers can read the resulting
        // parameters straight away.
        idle();
        idle();
    }
};

// One row of expectations per page. The controls of a page sit at fixed offsets from tag: the
// table at +0, the optional second close button at +1, the close button at +2, the title at +3 and
// the radio at +4. For the row with tag 1336 the title is therefore 1339.
struct Page
{
    int frame, tag, editPage, radioCells;
    bool secondClose, doubleClick;
};
// A radioCells of 0 means that the page must hold no radio at tag + 4.
constexpr Page kPages[] = {
    {6, 1332, 3, 0, false, false}, {7, 1336, 4, 0, true, true},   {10, 1340, 5, 3, true, true},
    {11, 1351, 6, 0, true, true},  {12, 1346, 7, 2, false, true}, {13, 1355, 8, 0, false, true},
};

TEST_F(FilePages, EachPageHoldsItsTableTitleRadioAndCloseButtons)
{
    for (int size : {0, 1})
    {
        openEditor(size);
        // Doubling the factor keeps it an integer. Every base coordinate below is even, so x * k2
        // / 2 is exact: 46 gives 69 at size 1 and 46 at size 0.
        const int k2 = size == 1 ? 3 : 2; // scale factor times 2
        for (const Page& p : kPages)
        {
            SCOPED_TRACE("page " + std::to_string(p.frame) + " size " + std::to_string(size));
            auto* table = dynamic_cast<CFileTable_c*>(control(p.tag));
            ASSERT_NE(table, nullptr);
            EXPECT_TRUE(inFrame(p.tag, p.frame));
            EXPECT_EQ(table->getViewSize(),
                      CRect(16 * k2 / 2, 46 * k2 / 2, 1036 * k2 / 2, 586 * k2 / 2));
            EXPECT_EQ(table->getCellWidth(), 204 * k2 / 2);
            EXPECT_EQ(table->getCellHeight(), 18 * k2 / 2);
            EXPECT_EQ(table->hasDoubleClick(), p.doubleClick);

            ASSERT_NE(dynamic_cast<COnOffButtonKb*>(control(p.tag + 3)), nullptr);
            EXPECT_TRUE(inFrame(p.tag + 3, p.frame));
            EXPECT_FALSE(control(p.tag + 3)->getMouseEnabled());

            auto* radio = dynamic_cast<CRadioButtonKb*>(control(p.tag + 4));
            // The cast yields null when the tag has no control or one of another type, so a single
            // comparison covers pages with and without a radio.
            EXPECT_EQ(radio != nullptr && inFrame(p.tag + 4, p.frame), p.radioCells > 0);

            ASSERT_NE(dynamic_cast<CTouchAreaKb*>(control(p.tag + 2)), nullptr);
            EXPECT_EQ(control(p.tag + 2)->getViewSize(),
                      CRect(1006 * k2 / 2, 652 * k2 / 2, 1036 * k2 / 2, 676 * k2 / 2));
            EXPECT_EQ(inFrame(p.tag + 1, p.frame), p.secondClose);
        }
        // The name bar's program steps, the save button, the load target.
        EXPECT_NE(dynamic_cast<CTouchOnOff*>(control(1292)), nullptr);
        EXPECT_TRUE(inFrame(1292, 3));
        EXPECT_TRUE(inFrame(1293, 3));
        EXPECT_EQ(control(1293)->getViewSize().left, 448 * k2 / 2);
        EXPECT_NE(dynamic_cast<CFileDialog4Kb*>(control(1290)), nullptr);
        EXPECT_TRUE(inFrame(1290, 1));
        EXPECT_EQ(control(1290)->getViewSize().left, 804 * k2 / 2);
        EXPECT_NE(dynamic_cast<CRadioButtonKb*>(control(1345)), nullptr);
        EXPECT_TRUE(inFrame(1345, 14));
        closeEditor();
    }
}

TEST_F(FilePages, CloseButtonsReturnToTheMainPageAndTheTitleIgnoresTheMouse)
{
    openEditor();
    setTag(VeltranaEditor_c::kEditPageTag, 4); // the preset page
    idle();
    const int title = plugin->parameterService().getParameterInt(1339);
    // A press on the title must change neither its own value nor the open page.
    click(176 + 10, 10 + 5);
    EXPECT_EQ(plugin->parameterService().getParameterInt(1339), title);
    EXPECT_EQ(plugin->parameterService().getParameterInt(VeltranaEditor_c::kEditPageTag), 4);

    click(962 + 15, 652 + 12); // keep
    EXPECT_EQ(plugin->parameterService().getParameterInt(VeltranaEditor_c::kEditPageTag), 0);

    // The bank page has no second button: a press there leaves the page open.
    setTag(VeltranaEditor_c::kEditPageTag, 3);
    // setTag only sets the parameter, so the editor gets an idle pass before the click.
    idle();
    click(962 + 15, 652 + 12);
    EXPECT_EQ(plugin->parameterService().getParameterInt(VeltranaEditor_c::kEditPageTag), 3);
    click(1006 + 15, 652 + 12);
    EXPECT_EQ(plugin->parameterService().getParameterInt(VeltranaEditor_c::kEditPageTag), 0);
}

TEST_F(FilePages, SaveSoundWithAltShiftRunsItsCommandWithTheSavePath)
{
    openEditor();
    const FilePath_c saved((temp.path() / "my sounds" / "Pad.fxp").string());
    // The lock is released before the press because LockedScreen takes it for each input event.
    ASSERT_TRUE(plugin->getUiLock().lock());
    plugin->settingsSets().partSettings()->setPath(0, SynGloIns_c::kPresetSavePath, saved);
    plugin->getUiLock().unlock();
    // The editor is open at size 0, so these base coordinates are already window pixels.
    screen->press(804 + 5, 618 + 5, VSTGUI::kLButton | VSTGUI::kAlt | VSTGUI::kShift);
    screen->release(804 + 5, 618 + 5, VSTGUI::kLButton | VSTGUI::kAlt | VSTGUI::kShift);
    idle();
    FilePath_c loadPath;
    plugin->settingsSets().partSettings()->getPath(0, SynGloIns_c::kPresetLoadPath, loadPath);
    // Only the save path was set above, so finding the same text in the load path shows that the
    // click's command carried it over.
    EXPECT_EQ(loadPath.text(), saved.text());
}

} // namespace
