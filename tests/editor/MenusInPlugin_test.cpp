// Menus and the depth display made by the factory in the product's editor,
// opened through the AEffect with its window offscreen: what a person picks
// or types reaches the host as automation.
#include "ProductEditorRig.h"
#include "editor/CMenuKb.h"
#include "editor/CModDepthDisp.h"
#include "editor/CParaDisplay.h"
#include "editor/TextDisplays.h"
#include "core/ParaInfo.h"
#include "platform/gui/CFrame.h"
#include "platform/gui/CTextEdit.h"
#include "platform/gui/ModalBoxes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

// The same number serves as the editor's tag and as the parameter index that the host sees.
constexpr int kVoices = 1225;

struct MenusInPlugin : testsupport::ProductEditorRig
{
    // The rig's own set-up has to come first, as it provides the plug-in whose editor is opened
    // here.
    void SetUp() override
    {
        ProductEditorRig::SetUp();
        openEditor();
    }
    // Picks out the begin, automate and end calls for one parameter, in the order in which the
    // host received them, so that calls about other parameters don't disturb the counts.
    std::vector<testsupport::FakeHost::Call> edits(int index)
    {
        std::vector<testsupport::FakeHost::Call> out;
        for (const auto& call : host.calls())
            if ((call.opcode == audioMasterBeginEdit || call.opcode == audioMasterAutomate ||
                 call.opcode == audioMasterEndEdit) &&
                call.index == index)
                out.push_back(call);
        return out;
    }
    void click(const VSTGUI::CRect& r, VSTGUI::CButtonState buttons = VSTGUI::kLButton)
    {
        const int x = static_cast<int>(r.left + r.getWidth() / 2),
                  y = static_cast<int>(r.top + r.getHeight() / 2);
        screen->press(x, y, buttons);
        screen->release(x, y, buttons);
    }
    std::string text(int tag)
    {
        std::string t;
        plugin->parameterService().getParameterText(tag, t);
        return t;
    }
    std::string name(int index)
    {
        char text[64] = {};
        dispatch(effGetParamName, index, 0, text);
        return text;
    }
    // Finds the first parameter whose name starts with "Matrix Amount", so the tests don't depend
    // on its index. The result is -1 when there is none, which callers must check before using it.
    int matrixAmount()
    {
        for (int i = 0; i < effect->numParams; ++i)
        {
            char name[64] = {};
            dispatch(effGetParamName, i, 0, name);
            if (std::string(name).rfind("Matrix Amount", 0) == 0) return i;
        }
        return -1;
    }
};

TEST_F(MenusInPlugin, PickingAnEntryOfABoundMenuAutomatesItsParameter)
{
    CMenuWithSub* menu =
        editor()->addMenu(editor()->getMainEditFrame(), kVoices, 20, 20, 60, 16,
                          VSTGUI::CColor{255, 255, 255, 255}, false, true, VSTGUI::kLeftText);
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(menu->getNbEntries(), 14);
    EXPECT_EQ(menu->getCurrent(), 10) << "the menu shows the plug-in's value";
    // Building the menu may have caused calls of its own, so the record is emptied just before the
    // click that counts.
    host.clearCalls();
    click(menu->getViewSize());
    VSTGUI::CMenuPopup* popup = menu->getPopup();
    ASSERT_NE(popup, nullptr);
    // Entries count from 0 while the texts count from 1, so entry 7 reads 8.
    EXPECT_STREQ(menu->getEntry(7), "  8");
    click(popup->itemRect(0, 7));
    const auto calls = edits(kVoices);
    // A menu pick is a single automate call without begin or end, unlike the drags and boxes
    // below. With 14 entries the span is 13, so entry 7 is sent as 7 / 13.
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].opcode, audioMasterAutomate);
    EXPECT_FLOAT_EQ(calls[0].opt, 7.0f / 13.0f);
    EXPECT_FLOAT_EQ(effect->getParameter(effect, kVoices), 7.0f / 13.0f);

    // A host's change shows at the next idle.
    effect->setParameter(effect, kVoices, 3.0f / 13.0f);
    // setParameter alone is not expected to move the menu. The idle pass brings the new value,
    // entry 3, into the view.
    dispatch(effEditIdle);
    EXPECT_EQ(menu->getCurrent(), 3);
}

TEST_F(MenusInPlugin, DepthDisplaysBoxReportsOnceAfterSet)
{
    const int amount = matrixAmount();
    ASSERT_GE(amount, 0);
    CModDepthDisp* depth =
        editor()->addScaledModDepthDisplay(editor()->getMainEditFrame(), amount, 20, 60, 60, 16);
    ASSERT_NE(depth, nullptr);
    // The entry box opens on a right click only once this has been switched on.
    depth->setRightClick(true);
    struct Case
    {
        const char* typed;
        // The parameter is (depth + 1) / 2. The expected values fit a typed number divided by ten
        // until it lies within -1 to 1: 50 becomes 0.5 and gives 0.75, 250 becomes 0.25 and gives
        // 0.625.
        float value;
    } cases[] = {{"50", 0.75f}, {"250", 0.625f}};
    for (const Case& c : cases)
    {
        // Each case starts from zero depth, lets the display catch up and then clears the record,
        // so the result of the previous case can't satisfy this one.
        effect->setParameter(effect, amount, 0.5f);
        dispatch(effEditIdle);
        host.clearCalls();
        click(depth->getViewSize(), VSTGUI::kRButton);
        // The box is reached as the frame's modal view. The cast also proves that it is a text
        // entry box and not some other modal view.
        auto* box = dynamic_cast<VSTGUI::CTextEntryBox*>(
            editor()->getMainEditFrame()->getFrame()->getModalView());
        ASSERT_NE(box, nullptr);
        for (const char* p = c.typed; *p; ++p)
            screen->keyDown(VstKeyCode{*p, 0, 0});
        EXPECT_TRUE(edits(amount).empty()) << "nothing before SET";
        // Button 0 is SET. Only this click may send the typed number, as one complete begin,
        // automate, end sequence.
        click(box->getButtonRect(0));
        const auto calls = edits(amount);
        ASSERT_EQ(calls.size(), 3u) << c.typed;
        EXPECT_EQ(calls[0].opcode, audioMasterBeginEdit);
        EXPECT_EQ(calls[1].opcode, audioMasterAutomate);
        EXPECT_EQ(calls[2].opcode, audioMasterEndEdit);
        EXPECT_NEAR(effect->getParameter(effect, amount), c.value, 1e-3) << c.typed;
    }
}

TEST_F(MenusInPlugin, DisplaysAndLabelsShowAndEditTheirParameter)
{
    const int amount = matrixAmount();
    ASSERT_GE(amount, 0);
    CModulFrameKb* page = editor()->getMainEditFrame();
    const VSTGUI::CColor white{255, 255, 255, 255};

    // A value display drags in steps of 0.004 a pixel.
    effect->setParameter(effect, amount, 0.5f);
    CVarDisplay* value = editor()->addValueDisplay(page, amount, 20, 100, 60, 16, white);
    ASSERT_NE(value, nullptr);
    const VSTGUI::CRect r = value->getViewSize();
    const int cx = int(r.left + 10), cy = int(r.top + 8);
    host.clearCalls();
    screen->press(cx, cy);
    // 25 pixels up at 0.004 each raise the value from 0.5 by 0.1 to 0.6.
    screen->move(cx, cy - 25);
    screen->release(cx, cy - 25);
    auto calls = edits(amount);
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[1].opcode, audioMasterAutomate);
    EXPECT_NEAR(effect->getParameter(effect, amount), 0.6f, 1e-3);

    // An edit's value label follows the host.
    Edit& edit = editor()->getEdit(amount);
    // The edit is itself the listener of the one-pixel display bound to it. It is bound before
    // addLabel, so the label has a parameter whose text it can show.
    edit.bind(new CVarDisplay(VSTGUI::CRect(0, 0, 1, 1), &edit, amount, plugin), amount, plugin,
              page);
    edit.addLabel(page, 300, 300, 80, 16, white, 1);
    auto* label = dynamic_cast<CLabelKb*>(edit.getLabel());
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->shownText(), text(amount));
    effect->setParameter(effect, amount, 0.25f);
    // Without this idle the label would still show the text from before the host's change.
    idle();
    EXPECT_EQ(label->shownText(), text(amount));
    // Rules out that the texts agree only because both are the row of dashes.
    EXPECT_NE(label->shownText(), "- - -");

    // The plus button of a plus/minus display steps the parameter one entry.
    effect->setParameter(effect, kVoices, 3.0f / 13.0f);
    // The box from 20 to 100 is split without gaps: text up to 70, plus up to 85 and minus up to
    // 100. The call below takes the minus rectangle before the plus one, so swapping them would
    // reverse the steps.
    const VSTGUI::CRect box = editor()->makeRect(20, 140, 100, 156);
    const VSTGUI::CRect textZone = editor()->makeRect(20, 140, 70, 156);
    const VSTGUI::CRect plus = editor()->makeRect(70, 140, 85, 156);
    const VSTGUI::CRect minus = editor()->makeRect(85, 140, 100, 156);
    CPlusMinusDisplay* pm = editor()->addPlusMinusDisplay(page, kVoices, box, textZone, minus, plus,
                                                          white, nullptr, nullptr);
    ASSERT_NE(pm, nullptr);
    host.clearCalls();
    click(plus);
    calls = edits(kVoices);
    ASSERT_EQ(calls.size(), 3u);
    // One step up from entry 3 gives 4 / 13. The integer value counts from 0 as the menu entries
    // do, so it is 4 as well.
    EXPECT_NEAR(calls[1].opt, 4.0f / 13.0f, 1e-3);
    EXPECT_EQ(plugin->parameterService().getParameterInt(kVoices), 4);
}

TEST_F(MenusInPlugin, SyncMenuAndParameterSelectorReadThePlugin)
{
    // An LFO's "Sync" with its "Frequency" as companion.
    int sync = -1;
    // Looks for a "Sync" directly followed by a "Frequency", because the companion is later
    // addressed as sync + 1. The loop stops one short of the end since it reads two names at a
    // time.
    for (int i = 0; i + 1 < effect->numParams && sync < 0; ++i)
    {
        const std::string a = name(i), b = name(i + 1);
        if (a.rfind("LFO", 0) == 0 && a.size() > 5 && a.ends_with(" Sync") &&
            b.ends_with("Frequency"))
            sync = i;
    }
    ASSERT_GE(sync, 0);
    CMenuFreq* menu =
        editor()->addFrequencyMenu(editor()->getMainEditFrame(), sync, 20, 200, 60, 16,
                                   VSTGUI::CColor{255, 255, 255, 255}, nullptr, sync + 1, 2, 0);
    ASSERT_NE(menu, nullptr);
    // The minimum stands for sync off, so the face must show the companion's text. Two steps above
    // it the menu shows its own text.
    setHostParameter(sync, plugin->parameterService().getParameterMin(sync));
    EXPECT_EQ(menu->faceText(), text(sync + 1)) << "the free rate while off";
    setHostParameter(sync, plugin->parameterService().getParameterMin(sync) + 2);
    EXPECT_EQ(menu->faceText(), text(sync));
    // If both texts were the same, the two checks above could not tell which parameter the face
    // was showing.
    EXPECT_NE(text(sync), text(sync + 1));

    // The selector lives on the stack and is never added to a frame. Only its text is read,
    // nothing is drawn.
    CParaSelect select(VSTGUI::CRect(0, 0, 100, 14), editor(), 0, plugin);
    struct Case
    {
        // Zero means no parameter and shows a dash, 0.0013 shows the name of parameter 12, and
        // 0.1229 reaches a parameter whose name must not be shown.
        float v;
        std::string shown;
    } cases[] = {{0.0f, "-"}, {0.0013f, name(12)}, {0.1229f, "hidden/reserved"}};
    for (const Case& c : cases)
    {
        select.setValue(c.v);
        EXPECT_EQ(select.shownText(), c.shown) << c.v;
    }
}

TEST_F(MenusInPlugin, TextFieldShowsAndSetsItsParameterText)
{
    int tag = -1;
    // Takes the first text parameter that isn't empty, so that the field has something to show and
    // the backspaces have something to delete.
    for (int t = 0; t < VeltranaEditor_c::kTags && tag < 0; ++t)
        if (plugin->parameterService().getParameterType(t) == ParaInfo::kText && !text(t).empty())
            tag = t;
    ASSERT_GE(tag, 0);
    VSTGUI::CTextEdit* field =
        editor()->addTextField(editor()->getMainEditFrame(), tag, 20, 240, 200, 16,
                               VSTGUI::CColor{255, 255, 255, 255}, 0, VSTGUI::kLeftText);
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(std::string(field->getText()), text(tag));
    click(field->getViewSize());
    // Sends one backspace more than there are characters, so the last one meets an empty field.
    // The length is read again on each pass, so the loop relies on the parameter keeping its old
    // text during the edit.
    for (size_t i = 0; i <= text(tag).size(); ++i)
        screen->keyDown(VstKeyCode{0, VKEY_BACK, 0});
    for (const char* p = "Typed"; *p; ++p)
        screen->keyDown(VstKeyCode{*p, 0, 0});
    // Return ends the edit and stores the text. The idle further down then checks that a refresh
    // from the parameter leaves the new text in the field.
    screen->keyDown(VstKeyCode{0, VKEY_RETURN, 0});
    EXPECT_EQ(text(tag), "Typed") << "tag " << tag;
    idle();
    EXPECT_EQ(std::string(field->getText()), "Typed");
}

} // namespace
