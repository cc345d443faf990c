// The factory's menus, text field, displays and labels on a small editor over
// a stand-in plug-in: where each lands at GUI size 1, how it is bound and
// what it shows of its parameter.
#include "editor/CMenuKb.h"
#include "editor/CModDepthDisp.h"
#include "editor/SynthEditor_c.h"
#include "editor/TextDisplays.h"

#include "EditorFixture.h"
#include "TextSynth.h"
#include "platform/gui/CBitmap.h"
#include "platform/gui/CDrawContext.h"
#include "platform/gui/CTextEdit.h"

#include <gtest/gtest.h>

using namespace VSTGUI;
using namespace texttest;

namespace
{

// Checks the editor's add functions one control kind at a time. Each test stores parameter values
// in the plug-in, asks the editor for a control on the main page, then compares the control's
// rectangle, text and colour and the editor's tag entry, which records the control as primary or
// secondary with a type. Later steps change a stored value and call updateParameter, or call
// valueChanged, to follow the binding in both directions. The expected rectangles rest on the
// factor 1.5 of GUI size 1, set once the editor is open and before a control is added.
constexpr CColor kYellow{255, 255, 0, 255};

class FactoryEditor : public SynthEditor_c
{
public:
    explicit FactoryEditor(Synth* synth) : SynthEditor_c(synth, 100, 20, 1, -1, true) {}
    // Marks the controls as built only after the base class has opened, so a failed open leaves
    // the inherited flag alone and reports false. The override adds no controls itself.
    bool openEditor(void* window) override
    {
        if (!SynthEditor_c::openEditor(window)) return false;
        controlsBuilt = true;
        return true;
    }
    // Writes the inherited size directly and rescales nothing, so it has to be called before the
    // controls under test are added.
    void setSizeForTest(int size) { guiSize = size; }
};

// Opens a fresh plug-in and editor for each test, so values stored and tags bound in one test
// can't reach the next.
struct FactoryText : ::testing::Test
{
    // Declared before the plug-in so that it is constructed first and destroyed last.
    testsupport::FakeHost host;
    TextSynth synth;
    FactoryEditor* editor = nullptr; // owned by synth
    CViewContainer* page = nullptr;

    // The order matters: the plug-in opens before the editor is made for it, and the page is read
    // only after the editor has opened. A failed ASSERT here keeps the test body from running, but
    // TearDown still runs.
    void SetUp() override
    {
        synth.open();
        editor = new FactoryEditor(&synth);
        ASSERT_TRUE(editor->open(edtest::fakeWindow()));
        editor->setSizeForTest(1);
        page = editor->getMainEditFrame();
        ASSERT_NE(page, nullptr);
    }
    void TearDown() override { editor->close(); }
    // Fetches the text from the plug-in itself, so the tests compare a control with the
    // parameter's own formatting instead of a literal.
    std::string text(int tag)
    {
        std::string t;
        synth.parameterService().getParameterText(tag, t);
        return t;
    }
};

} // namespace

TEST_F(FactoryText, TextFieldScalesItsFarCornerAndShowsTheParameterText)
{
    synth.store(kLevel, 123);
    CTextEdit* field = editor->addTextField(page, kLevel, 1, 1, 3, 3, kYellow, 2, kRightText);
    ASSERT_NE(field, nullptr);
    // Both corners are scaled and cut to whole pixels: 1 x 1.5 = 1.5 gives 1, and (1 + 3) x 1.5
    // gives 6. The field is thus 5 wide, where scaling the width alone would give 4.5.
    EXPECT_EQ(field->getViewSize(), CRect(1, 1, 6, 6)) << "the far corner (4, 4) scaled";
    EXPECT_TRUE(field->getTransparency());
    EXPECT_EQ(field->getBackOffset(), CPoint(1, 1));
    EXPECT_EQ(field->getStyle(), 2);
    EXPECT_EQ(field->getFontColor(), kYellow);
    EXPECT_EQ(field->getHoriAlign(), kRightText);
    EXPECT_EQ(editor->getTagEntry(kLevel).secondary, field);
    EXPECT_EQ(editor->getTagEntry(kLevel).type, BindingTagEntry::kTextField);
    EXPECT_EQ(field->getText(), text(kLevel));
    EXPECT_TRUE(page->isChild(field));

    // A zero width or a missing page yields null instead of a control, so callers have to check
    // the result.
    EXPECT_EQ(editor->addTextField(page, kLevel, 1, 1, 0, 3, kYellow, 0, 0), nullptr);
    EXPECT_EQ(editor->addTextField(nullptr, kLevel, 1, 1, 3, 3, kYellow, 0, 0), nullptr);
}

TEST_F(FactoryText, DisplaysAreSizedScaledAndBoundAsPrimaries)
{
    CVarDisplay* value = editor->addValueDisplay(page, kLevel, 10, 10, 20, 8, kYellow);
    ASSERT_NE(value, nullptr);
    // Position and size are both scaled: 10 becomes 15, the width 20 becomes 30 and the height 8
    // becomes 12, which puts the far corner at (45, 27).
    EXPECT_EQ(value->getViewSize(), CRect(15, 15, 45, 27));
    EXPECT_EQ(value->getColor(), kYellow);
    EXPECT_EQ(value->getHoriAlign(), kCenterText);
    EXPECT_EQ(editor->getTagEntry(kLevel).primary, value);
    EXPECT_EQ(editor->getTagEntry(kLevel).type, BindingTagEntry::kValueDisplay);
    EXPECT_EQ(editor->addValueDisplay(page, kLevel, 10, 10, 20, -1, kYellow), nullptr);

    // The two depth display functions take the same numbers but differ in scaling: the plain one
    // keeps 10 and 20 as pixels, the scaled one turns them into 15 and 30.
    CModDepthDisp* depth = editor->addModDepthDisplay(page, kHue, 10, 10, 20, 8);
    ASSERT_NE(depth, nullptr);
    EXPECT_EQ(depth->getViewSize(), CRect(10, 10, 30, 18)) << "as given";
    EXPECT_EQ(editor->getTagEntry(kHue).type, BindingTagEntry::kDepthDisplay);
    CModDepthDisp* scaled = editor->addScaledModDepthDisplay(page, kHue, 10, 10, 20, 8);
    ASSERT_NE(scaled, nullptr);
    EXPECT_EQ(scaled->getViewSize(), CRect(15, 15, 45, 27));

    // The text takes the left 40 pixels; plus lies above minus in the right 20. The zones come
    // back unchanged below although GUI size 1 is set, so callers pass them in final pixels.
    const CRect rect(0, 0, 60, 20), textZone(0, 0, 40, 20), minusZone(40, 10, 60, 20),
        plusZone(40, 0, 60, 10);
    CPlusMinusDisplay* pm = editor->addPlusMinusDisplay(page, kSteps, rect, textZone, minusZone,
                                                        plusZone, kYellow, nullptr, nullptr);
    ASSERT_NE(pm, nullptr);
    EXPECT_EQ(pm->getPlusRect(), plusZone);
    EXPECT_EQ(pm->getMinusRect(), minusZone);
    EXPECT_EQ(pm->getTextRect(), textZone);
    EXPECT_EQ(editor->getTagEntry(kSteps).type, BindingTagEntry::kPlusMinus);
    EXPECT_EQ(editor->getTagEntry(kSteps).primary, pm);
}

TEST_F(FactoryText, LabelsShowTheParameterTextAndFollowTheirColourTag)
{
    CLabelKb* tagLabel = editor->addTagLabel(page, kSwitch, 2, 2, 10, 4, kYellow, kRightText);
    ASSERT_NE(tagLabel, nullptr);
    // The near corner 2 x 1.5 gives 3; the far corner (12, 6) gives (18, 9).
    EXPECT_EQ(tagLabel->getViewSize(), CRect(3, 3, 18, 9));
    EXPECT_EQ(tagLabel->shownColour(), kYellow);
    EXPECT_EQ(editor->addTagLabel(page, kSwitch, 2, 2, 0, 4, kYellow, 0), nullptr);

    const CColor colours[4] = {{1, 0, 0, 255}, {2, 0, 0, 255}, {3, 0, 0, 255}, {4, 0, 0, 255}};
    // The label shows one parameter and takes its colour from another. With 600 stored in the
    // colour parameter, the third of the four colours is expected.
    synth.store(kHue, 600);
    CLabelKb* label = editor->addParameterLabel(page, kLevel, kHue, 2, 2, 10, 4, colours);
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->getViewSize(), CRect(3, 3, 18, 9));
    EXPECT_FALSE(label->getMouseEnabled());
    // The colour parameter sits at index 1 of the label's parameters, and its tag entry also names
    // the label as primary.
    EXPECT_EQ(label->getParaIndex(1), kHue);
    EXPECT_EQ(editor->getTagEntry(kHue).primary, label);
    EXPECT_EQ(label->shownColour(), colours[2]);
    synth.store(kHue, 1000);
    // Only the text parameter is updated, though the colour parameter is the one that changed. The
    // label has to read its colour again during its own update.
    editor->updateParameter(kLevel, false);
    EXPECT_EQ(label->shownColour(), colours[3]) << "the label's update brings its colour along";

    CLabelKb* one = editor->addParameterLabelOneColour(page, kSteps, 2, 2, 10, 4, kYellow);
    ASSERT_NE(one, nullptr);
    EXPECT_EQ(one->getSubValueCount(), 1);
    EXPECT_EQ(one->shownColour(), kYellow);
    EXPECT_EQ(editor->getTagEntry(kSteps).primary, one);
}

TEST_F(FactoryText, MenusAreSizedByTheirOperationAndShowTheParameter)
{
    synth.store(kDest, 6);
    CMenuWithSub* menu =
        editor->addMenu(page, kDest, 10, 10, 40, 10, kYellow, true, true, kLeftText);
    ASSERT_NE(menu, nullptr);
    // Here the width and height are scaled too: 40 becomes 60 and 10 becomes 15.
    EXPECT_EQ(menu->getViewSize(), CRect(15, 15, 75, 30));
    EXPECT_EQ(menu->getSelectedEntry(), 6);
    EXPECT_EQ(menu->getHoriAlign(), kLeftText);
    EXPECT_EQ(menu->getStyle() & 1024, 0) << "the grouped menu clears the style flag";
    EXPECT_EQ(editor->getTagEntry(kDest).secondary, menu);
    EXPECT_EQ(editor->getTagEntry(kDest).type, BindingTagEntry::kOptionMenu);
    EXPECT_TRUE(page->isChild(menu));

    synth.store(kDest, 2);
    editor->updateParameter(kDest, false);
    EXPECT_EQ(menu->getSelectedEntry(), 2) << "updates select by the normalised value";
    // Value 2 is entry 1 of its submenu, so that group's values start at 1 and the submenu counts
    // from 0.
    EXPECT_EQ(menu->getSubMenu(1)->getCurrent(), 1);

    // A pick in the second group reaches the plug-in through the editor.
    COptionMenu* second = menu->getSubMenu(3);
    ASSERT_NE(second, nullptr);
    second->setCurrent(2);
    // Empties the record of sent values so that the count below covers this pick alone.
    synth.sent.clear();
    editor->valueChanged(second);
    ASSERT_EQ(synth.sent.size(), 1u);
    EXPECT_EQ(synth.sent[0].first, kDest);
    // The second group starts at value 5, so its entry 2 is value 7, sent as 7 / 8 of the range.
    EXPECT_FLOAT_EQ(synth.sent[0].second, (5.0f + 2.0f) / 8.0f);

    // Unlike addMenu above, this function scales just the position: 10 becomes 15, while the size
    // stays 40 x 10.
    CMenuWithSub* raw =
        editor->addMenuWithSub(page, kDest, 10, 10, 40, 10, kYellow, nullptr, 0, true, false, true);
    ASSERT_NE(raw, nullptr);
    EXPECT_EQ(raw->getViewSize(), CRect(15, 15, 55, 25)) << "width and height as given";
    EXPECT_STREQ(raw->getSubMenu(1)->getEntry(0), "Pitch");
    EXPECT_EQ(
        editor->addMenuWithSub(nullptr, kDest, 0, 0, 4, 4, kYellow, nullptr, 0, false, false, true),
        nullptr);
}

TEST_F(FactoryText, BitmapMenusTakeTheirSizeFromThePicture)
{
    CBitmap* picture = editor->loadBitmap(15);
    ASSERT_NE(picture, nullptr);
    // The sizes are read from the loaded picture, so the expected rectangles follow it if its
    // dimensions change.
    const CCoord w = picture->getWidth(), h = picture->getHeight();

    CMenuWithSub* menu =
        editor->addBitmapMenu(page, kSync, 10, 10, kYellow, picture, false, true, 0);
    ASSERT_NE(menu, nullptr);
    // The position is scaled but the picture's size is used as it is. Without a picture there is
    // no size to take, and the result is null.
    EXPECT_EQ(menu->getViewSize(), CRect(15, 15, 15 + w, 15 + h));
    EXPECT_EQ(editor->addBitmapMenu(page, kSync, 10, 10, kYellow, nullptr, false, true, 0),
              nullptr);

    CMenuECS* button = editor->addControllerMenu(page, kSync, 10, 10, kYellow, picture);
    ASSERT_NE(button, nullptr);
    // The controller menu is half as high as the picture, where the bitmap menu above covers all
    // of it.
    EXPECT_EQ(button->getViewSize(), CRect(15, 15, 15 + w, 15 + h / 2));
    // The bitmap menu was added for this same tag earlier; the entry now names the newer control.
    EXPECT_EQ(editor->getTagEntry(kSync).secondary, button);
    EXPECT_EQ(editor->addControllerMenu(page, kSync, 10, 10, kYellow, nullptr), nullptr);

    CMenuFreq* sync =
        editor->addFrequencyMenu(page, kSync, 10, 10, -1, 0, kYellow, picture, 9000, 4, 0);
    ASSERT_NE(sync, nullptr);
    EXPECT_EQ(sync->getViewSize(), CRect(15, 15, 15 + w, 15 + h / 2))
        << "a negative width takes the picture's";
    // The companion tag 9000 passed above is limited to 8191.
    EXPECT_EQ(sync->getCompanion(), 8191);
    CMenuFreq* sized =
        editor->addFrequencyMenu(page, kSync, 10, 10, 40, 10, kYellow, picture, kLevel, 4, 0);
    ASSERT_NE(sized, nullptr);
    // A positive width is used in place of the picture's and is scaled: 40 x 10 becomes 60 x 15.
    EXPECT_EQ(sized->getViewSize(), CRect(15, 15, 75, 30));
    EXPECT_EQ(sized->faceText(), text(kLevel)) << "the companion's text while off";
}
