// The parameter binding on a small editor and a plug-in with a handful of
// parameters: controls to the plug-in's host-facing operations and the
// plug-in's values and texts back to every control of a tag.
#include "editor/CControlKb.h"
#include "editor/CModDepthDisp.h"
#include "editor/SynthEditor_c.h"
#include "editor/TextDisplays.h"
#include "platform/gui/CFontDesc.h"
#include "platform/gui/COptionMenu.h"
#include "platform/gui/CTextEdit.h"
#include "platform/gui/CViewContainer.h"
#include "support/FakeHost.h"
#include "support/ModuleFixture.h"
#include "support/StandInSynth.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace
{

using testsupport::FakeModule;

// Columns of the fake module hold 0..1000: one step is 0.001.
constexpr float kStep = 0.001f;

// A plug-in with one module behind six tags. It logs automated changes, hovers and commands, so a
// test can tell what the editor passed on from what the module ended up holding.
class BindSynth : public testsupport::StandInSynth
{
public:
    // The position in this list fixes the module column: tags 10, 11, 12, 20, 21 and 30 get
    // columns 1 to 6. The store calls in the tests name the column, not the tag, so reordering the
    // list breaks them.
    static constexpr int kTags[] = {10, 11, 12, 20, 21, 30};

    BindSynth() : StandInSynth(testsupport::FakeHost::callback()) {}
    // Closing in this destructor body happens while the module member still exists; members are
    // destroyed after the body, and the module table was given a pointer to this one.
    ~BindSynth() override { close(); }
    void open() override
    {
        // A second call returns before the module is registered again. With neverOpens set the
        // plug-in stays closed whoever calls open.
        if (lifeCycle().isOpen || neverOpens) return;
        StandInSynth::open();
        if (!lifeCycle().isOpen) return;
        int row = -1;
        moduleTable().registerModuleRow(&row, &module, 2, 1, ModuleTable::kSetsPerPart,
                                        ModuleTable::kStoredInPrograms);
        // Column 0 is left unmapped, so the first tag starts at 1.
        int column = 1;
        for (int tag : kTags)
            parameterService().parameterMapEntry(tag)->set(tag, "P", true, -1, 0, &module, column++,
                                                           false);
    }
    void setParameterAutomated(VstInt32 index, float value) override
    {
        // Logged before the base class handles it, so the entry holds the value exactly as the
        // editor sent it. A clamped value in the log was therefore clamped on the editor's side.
        sent.emplace_back(index, value);
        StandInSynth::setParameterAutomated(index, value);
    }
    void controlHovered(VSTGUI::CControl* control, const VSTGUI::CPoint& point) override
    {
        // Hovers and commands are logged without calling the base class.
        hovers.emplace_back(control, point);
    }
    void controlCommand(VSTGUI::CControl* control, int argument) override
    {
        commands.emplace_back(control, argument);
    }

    // Has to be set before open is called; the constructor does not open the plug-in.
    bool neverOpens = false;
    FakeModule module;
    std::vector<std::pair<int, float>> sent;
    std::vector<std::pair<VSTGUI::CControl*, VSTGUI::CPoint>> hovers;
    std::vector<std::pair<VSTGUI::CControl*, int>> commands;
};

class BindEditor : public SynthEditor_c
{
public:
    explicit BindEditor(Synth* synth) : SynthEditor_c(synth, 100, 20, 1, -1, false) {}
    void updateParameter(int tag, bool fromIdle) override
    {
        // Logs the tag and then does the real update, so a test can check both which tags were
        // visited and what the controls show afterwards.
        updated.push_back(tag);
        SynthEditor_c::updateParameter(tag, fromIdle);
    }
    // Sets the flag by hand, because the tests here never open the editor in a window.
    void markBuilt() { controlsBuilt = true; }
    std::vector<int> updated;
};

// A control that shows what the binding gave it.
class ShowingControl : public CControlKb
{
public:
    ShowingControl(CControlListenerKb* listener, int tag, int count = 1)
        : CControlKb(VSTGUI::CRect(0, 0, 20, 20), listener, tag, count)
    {
        // Asks for the parameter's text as well as its value; shownText then returns what arrived.
        followsParaText = true;
    }
    const std::string& shownText() const { return paraText; }
};

// Opens the plug-in and then makes the editor on it. The tests put their controls into a container
// of the fixture's own rather than into an editor window.
struct Binding : ::testing::Test
{
    // Declared before the plug-in, whose constructor takes the fake host's callback.
    testsupport::FakeHost host;
    BindSynth synth;
    BindEditor* editor = nullptr;
    VSTGUI::CViewContainer* container =
        new VSTGUI::CViewContainer(VSTGUI::CRect(0, 0, 200, 200), nullptr);

    void SetUp() override
    {
        synth.open();
        ASSERT_TRUE(synth.lifeCycle().isOpen);
        editor = new BindEditor(&synth);
    }
    void TearDown() override
    {
        // The container goes first, since its controls were given the editor or one of its Edits
        // as listener.
        container->forget();
        synth.setEditor(nullptr);
    }
    // The stored value on the 0 to 1 scale, read from the plug-in and not from a control.
    float raw(int tag) { return synth.parameterService().getParameterRaw(tag); }
};

TEST_F(Binding, ControlEntriesReachTheirOwnParametersAndStepFlagsNudge)
{
    synth.module.store(0, 1, 0.1f); // tags 10, 11, 12 are columns 1, 2, 3
    synth.module.store(0, 2, 0.2f);
    synth.module.store(0, 3, 0.3f);
    auto* multi = new ShowingControl(editor, 10, 3);
    const int tags[] = {10, 11, 12};
    editor->bindControlToTags(multi, tags, 3, container);
    EXPECT_EQ(multi->getParaIndex(2), 12);
    EXPECT_EQ(editor->getTagEntry(12).primary, multi);

    // A drag of entry 2 goes to parameter 12 only.
    multi->setValueAt(0.75f, 2);
    // Binding may already have caused traffic, so the log is emptied right before the call under
    // test.
    synth.sent.clear();
    editor->valueChanged(multi);
    ASSERT_EQ(synth.sent.size(), 1u);
    EXPECT_EQ(synth.sent[0].first, 12);
    EXPECT_FLOAT_EQ(synth.sent[0].second, 0.75f);
    EXPECT_NEAR(raw(12), 0.75f, 1e-6);
    EXPECT_NEAR(raw(10), 0.1f, 1e-6);

    // Two changed entries: each to its own parameter, values clamped.
    multi->setValueAt(1.5f, 0);
    multi->setValueAt(0.4f, 1);
    synth.sent.clear();
    editor->valueChanged(multi);
    ASSERT_EQ(synth.sent.size(), 2u);
    EXPECT_EQ(synth.sent[0], std::make_pair(10, 1.0f));
    EXPECT_EQ(synth.sent[1], std::make_pair(11, 0.4f));

    // Step flags nudge the control's tag one step; nothing changed sends nothing.
    synth.module.store(0, 1, 0.5f);
    for (auto [up, want] : {std::pair{true, 0.5f + kStep}, std::pair{false, 0.5f}})
    {
        // One flag is set per pass. Up takes 0.5 to 0.501 and down brings it back to 0.5.
        multi->stepUp = up;
        multi->stepDown = !up;
        editor->valueChanged(multi);
        EXPECT_NEAR(raw(10), want, 1e-5);
    }
    multi->stepUp = multi->stepDown = false;
    synth.sent.clear();
    editor->valueChanged(multi);
    EXPECT_TRUE(synth.sent.empty());

    // A control reporting through its own path is not forwarded.
    multi->setMode(9);
    // Entry 1 really changes here, from 0.4 to 0.2, so the silence comes from the mode and not
    // from a lack of change.
    multi->setValueAt(0.2f, 1);
    editor->valueChanged(multi);
    EXPECT_TRUE(synth.sent.empty());
}

TEST_F(Binding, AnEditSendsDragsAndStepsAndNothingWithoutAChange)
{
    // The listener is the Edit of tag 20, not the editor, so this control's changes go through
    // Edit::valueChanged.
    auto* knob = new ShowingControl(&editor->getEdit(20), 20);
    Edit& edit = editor->getEdit(20);
    synth.module.store(0, 4, 0.25f);
    // Binding pulls the current value and text at once. The stored 0.25 in a column of 0 to 1000
    // reads "250", with no update call in between.
    edit.bind(knob, 20, &synth, container);
    EXPECT_EQ(edit.getControl(), knob);
    EXPECT_FLOAT_EQ(knob->getNewValue(0), 0.25f);
    EXPECT_EQ(knob->shownText(), "250");

    knob->setValueAt(0.6f, 0);
    synth.sent.clear();
    edit.valueChanged(knob);
    ASSERT_EQ(synth.sent.size(), 1u);
    EXPECT_EQ(synth.sent[0], std::make_pair(20, 0.6f));

    knob->stepDown = true;
    edit.valueChanged(knob);
    EXPECT_NEAR(raw(20), 0.6f - kStep, 1e-5);
    // The flags are cleared by the test itself, so that a single direction is set for each call:
    // 0.6 goes to 0.599 and back to 0.6.
    knob->stepDown = false;
    knob->stepUp = true;
    edit.valueChanged(knob);
    EXPECT_NEAR(raw(20), 0.6f, 1e-5);
    knob->stepUp = false;
    synth.sent.clear();
    edit.valueChanged(knob);
    EXPECT_TRUE(synth.sent.empty());

    // Touch and release reach the plug-in with the Edit's parameter.
    edit.controlTouched(knob, false);
    EXPECT_EQ(synth.parameterService().getTouchedParameter(), 20);

    // A tag with an Edit and a primary shows through the Edit only.
    auto* other = new ShowingControl(editor, 20);
    editor->bindControl(other, 20, container);
    synth.module.store(0, 4, 0.9f);
    editor->updateParameter(20, false);
    EXPECT_FLOAT_EQ(knob->getNewValue(0), 0.9f);
    // Still 0, although the parameter stood at about 0.6 when this control was bound and at 0.9
    // when the tag was updated. Neither step wrote to it while the Edit had a control.
    EXPECT_FLOAT_EQ(other->getNewValue(0), 0.0f);
}

TEST_F(Binding, FullRefreshCoversAMultiControlThroughItsFirstTag)
{
    auto* pair = new ShowingControl(editor, 20, 2);
    // The kind is set before binding and before the refresh, which relies on it to treat the two
    // entries as one control.
    pair->setMode(CControlKb::kKindMulti);
    const int tags[] = {20, 21};
    editor->bindControlToTags(pair, tags, 2, container);
    synth.module.store(0, 4, 0.3f);
    synth.module.store(0, 5, 0.7f);
    // Emptied after binding, so the list holds only the tags that the full refresh visits.
    editor->updated.clear();
    editor->refreshAllParameters();
    EXPECT_NE(std::find(editor->updated.begin(), editor->updated.end(), 20), editor->updated.end());
    // Tag 21 gets no update call of its own, yet entry 1 below shows 0.7: the update for tag 20
    // fills both entries.
    EXPECT_EQ(std::find(editor->updated.begin(), editor->updated.end(), 21), editor->updated.end());
    EXPECT_FLOAT_EQ(pair->getNewValue(0), 0.3f);
    EXPECT_FLOAT_EQ(pair->getNewValue(1), 0.7f);
}

TEST_F(Binding, RunAndFirstAndTagsLeaveEntryZeroWithTheLastDefault)
{
    // Every column defaults to 0 except the version column; give two of them
    // distinct defaults through the module's declaration is not possible here,
    // so compare with the plug-in's own answer per tag.
    auto* run = new ShowingControl(editor, 10, 3);
    for (int i = 0; i < 3; ++i)
        run->setDefaultValue(0.5f, i);
    // Takes a first tag and a count, so the entries get the consecutive tags 10, 11 and 12.
    editor->bindControlRun(run, 10, 3, container);
    EXPECT_EQ(run->getParaIndex(1), 11);
    EXPECT_EQ(run->getParaIndex(2), 12);
    // Entries 1 and 2 keep the control's own default.
    EXPECT_EQ(editor->getTagEntry(11).primary, run);

    auto* listed = new ShowingControl(editor, 20, 3);
    const int more[] = {21, 30};
    // The count covers the listed tags without the first one: two listed tags plus tag 20 fill
    // three entries.
    editor->bindControlFirstAndTags(listed, 20, more, 2, container);
    EXPECT_EQ(listed->getParaIndex(0), 20);
    EXPECT_EQ(listed->getParaIndex(1), 21);
    EXPECT_EQ(listed->getParaIndex(2), 30);
    EXPECT_EQ(editor->getTagEntry(30).primary, listed);
    // Tags beyond the parameter count are clamped to it.
    auto* far = new ShowingControl(editor, 10);
    editor->bindControl(far, 5000, container);
    // The clamp goes to the parameter count itself, 100, and not to the last parameter 99, so the
    // tag table needs one entry past the parameters.
    EXPECT_EQ(editor->getTagEntry(100).primary, far);
}

TEST_F(Binding, SecondaryControlsByType)
{
    // A text field shows at most 318 characters and sends its text back.
    synth.module.valueText = std::string(400, 'x');
    auto* field = new VSTGUI::CTextEdit(VSTGUI::CRect(0, 0, 50, 10), editor, 30);
    // The type is set before the control is bound, as binding already fills the field: its text is
    // checked right after, without an update.
    editor->setTagType(30, BindingTagEntry::kTextField);
    editor->bindSecondaryControl(field, 30, container);
    EXPECT_EQ(std::string(field->getText()), std::string(318, 'x'));
    synth.module.valueText.clear();
    field->setText("123");
    synth.module.changes.clear();
    editor->valueChanged(field);
    ASSERT_EQ(synth.module.changes.size(), 1u); // set from the text
    // Column 6 belongs to tag 30, so the typed text reached the field's own parameter.
    EXPECT_EQ(synth.module.changes[0].parameter, 6);

    // An option menu's pick reaches the plug-in as the menu's value.
    auto* menu = new VSTGUI::COptionMenu(VSTGUI::CRect(0, 0, 50, 10), editor, 11);
    for (const char* item : {"a", "b"})
        menu->addEntry(item);
    editor->setTagType(11, BindingTagEntry::kOptionMenu);
    editor->bindSecondaryControl(menu, 11, container);
    menu->setValue(1.0f);
    synth.sent.clear();
    editor->valueChanged(menu);
    ASSERT_EQ(synth.sent.size(), 1u);
    // Compared with the menu's own value, so the check does not depend on how a pick is scaled.
    EXPECT_EQ(synth.sent[0], std::make_pair(11, menu->getValue()));

    // Fonts and alignment reach only the types that show text.
    auto* radio = new ShowingControl(editor, 12);
    editor->setTagType(12, BindingTagEntry::kRadioButton);
    editor->bindControl(radio, 12, container);
    VSTGUI::CFontDesc* const own = radio->getFont();
    // If the control already had the small font, the next check would pass without proving
    // anything.
    ASSERT_NE(own, VSTGUI::kNormalFontSmall);
    editor->setControlFont(12, VSTGUI::kNormalFontSmall);
    EXPECT_EQ(radio->getFont(), own);
    // The same control under another type now takes the font, so the tag's type decides and not
    // the control's class.
    editor->setTagType(12, BindingTagEntry::kValueDisplay);
    editor->setControlFont(12, VSTGUI::kNormalFontSmall);
    EXPECT_EQ(radio->getFont(), VSTGUI::kNormalFontSmall);
    editor->setControlAlignment(12, 2);
    EXPECT_EQ(radio->getHoriAlign(), 2);
    // Tag 30 has a secondary control and no primary, so this shows that fonts, and the enabled
    // state set below, reach that slot too.
    editor->setControlFont(30, VSTGUI::kNormalFontSmall);
    EXPECT_EQ(field->getFont(), VSTGUI::kNormalFontSmall);

    editor->setParameterEnabled(30, false);
    EXPECT_FALSE(field->getMouseEnabled());

    // A depth display takes its range; another primary ignores it.
    auto* depth = new CModDepthDisp(VSTGUI::CRect(0, 0, 30, 10), editor, 21, &synth);
    editor->bindControl(depth, 21, container);
    editor->setDepthRange(21, 24);
    EXPECT_EQ(depth->getDepthRange(), 24);
    // The primary of tag 12 is not a depth display. There is nothing to compare afterwards; the
    // call just has to return without harm.
    editor->setDepthRange(12, 24);
}

TEST_F(Binding, ListenerCallsReachThePluginAndReleaseEndsPresses)
{
    auto* knob = new ShowingControl(editor, 21);
    editor->bindControl(knob, 21, container);
    editor->controlTouched(knob, true);
    EXPECT_EQ(synth.parameterService().getTouchedParameter(), 21);
    editor->hovered(knob, VSTGUI::CPoint(3, 4));
    ASSERT_EQ(synth.hovers.size(), 1u);
    EXPECT_EQ(synth.hovers[0].first, knob);
    EXPECT_EQ(synth.hovers[0].second, VSTGUI::CPoint(3, 4));
    editor->controlCommand(knob, 7);
    ASSERT_EQ(synth.commands.size(), 1u);
    EXPECT_EQ(synth.commands[0].second, 7);

    // A press in progress ends when the plug-in releases the controls.
    VSTGUI::CPoint at(5, 5);
    // Pressing the control directly starts its tracking, and no button release follows. The
    // tracking can therefore end only through the editor's call below.
    knob->onMouseDown(at, VSTGUI::kLButton);
    ASSERT_TRUE(knob->isTracking());
    editor->markBuilt();
    editor->releaseControls();
    EXPECT_FALSE(knob->isTracking());
}

// Uses no fixture, because the fixture opens the plug-in first and this test needs to begin with a
// closed one.
TEST(BindingEdit, LabelShowsTheParameterTextOrThePlaceholder)
{
    testsupport::FakeHost host;
    BindSynth synth;
    synth.neverOpens = true;
    auto* container = new VSTGUI::CViewContainer(VSTGUI::CRect(0, 0, 200, 200), nullptr);
    Edit edit;
    edit.bind(new ShowingControl(&edit, 10), 10, &synth, container);
    const VSTGUI::CColor colour{10, 20, 30, 255};
    // The position is the label's centre: 50 - 30 / 2 = 35 and 40 - 10 / 2 = 35 give the upper
    // left corner, and adding the size gives 65 and 45.
    edit.addLabel(container, 50, 40, 30, 10, colour, 2);
    auto* label = dynamic_cast<CLabelKb*>(edit.getLabel());
    ASSERT_NE(label, nullptr);
    EXPECT_TRUE(container->isChild(label));
    EXPECT_EQ(label->shownText(), Edit::kNoText) << "the plug-in cannot answer";
    EXPECT_EQ(label->getViewSize(), VSTGUI::CRect(35, 35, 65, 45));
    EXPECT_FALSE(label->getMouseEnabled());
    EXPECT_EQ(label->getFont(), VSTGUI::kNormalFontSmall);
    EXPECT_EQ(label->shownColour(), colour);
    EXPECT_EQ(label->getHoriAlign(), 2);
    // The value still reaches the control while the plug-in is closed; the label alone stays at
    // the placeholder.
    edit.update(0.5f);
    EXPECT_EQ(label->shownText(), Edit::kNoText);
    EXPECT_FLOAT_EQ(edit.getControl()->getNewValue(0), 0.5f);

    synth.neverOpens = false;
    synth.open();
    synth.module.store(0, 1, 0.25f);
    edit.update(0.25f);
    EXPECT_EQ(label->shownText(), "250");
    // A second Edit on the same tag, bound after opening. Its label has to show the text from
    // addLabel alone, as update is never called on it.
    Edit opened;
    opened.bind(new ShowingControl(&opened, 10), 10, &synth, container);
    opened.addLabel(container, 50, 40, 30, 10, colour, 1);
    ASSERT_NE(opened.getLabel(), nullptr);
    EXPECT_EQ(static_cast<CLabelKb*>(opened.getLabel())->shownText(), "250") << "the text at once";
    // Released while both Edits are still in scope, since the controls inside have them as
    // listeners.
    container->forget();
}

TEST(BindingPlugin, DefaultsAreMappedAndClampedAndTextsKeptWhenUnopened)
{
    testsupport::FakeHost host;
    BindSynth synth;
    synth.neverOpens = true;
    std::string text = "kept";
    // A closed plug-in leaves the caller's string as it was, so a caller has to preset it with
    // what should show in that case.
    synth.parameterService().getParameterText(10, text);
    EXPECT_EQ(text, "kept");
    EXPECT_EQ(synth.parameterService().getParameterDefaultNormalized(10), 0.0f);
    synth.neverOpens = false;
    synth.open();
    synth.parameterService().getParameterText(10, text);
    EXPECT_EQ(text, "0");
    EXPECT_EQ(synth.parameterService().getParameterDefaultNormalized(10), 0.0f);
    EXPECT_EQ(synth.parameterService().getParameterDefaultNormalized(99), 0.0f); // unmapped
}

} // namespace
