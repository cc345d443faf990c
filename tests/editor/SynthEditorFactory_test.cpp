// The control factory's press, bar and meter operations on a small editor at
// GUI size 1: where each control lands and how big it is, what a missing
// object or a bad size refuses, and how the control is bound to its tag.
#include "editor/ButtonsKb.h"
#include "editor/COnLightKb.h"
#include "editor/COnOffBar.h"
#include "editor/CSliderKb.h"
#include "editor/RadioControls.h"
#include "editor/SynthEditor_c.h"
#include "editor/TouchControls.h"
#include "platform/gui/CBitmap.h"
#include "platform/gui/CViewContainer.h"
#include "platform/gui/CVuMeter.h"
#include "services/FilePath_c.h"
#include "support/FakeHost.h"
#include "support/ModuleFixture.h"
#include "core/SynGloIns_c.h"
#include "support/ScriptedPresenter.h"
#include "support/ScopedEnv.h"
#include "support/StandInSynth.h"
#include "support/TempDir.h"
#include "support/TestPng.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

using namespace VSTGUI;
using testsupport::FakeModule;

namespace
{

// Column 1 holds 0..3, the others 0..1000.
class RangeModule : public FakeModule
{
public:
    RangeModule() : FakeModule(testsupport::typeCode("TSR0")) {}
    void declareParameters(ParaSet_c*& holder, int setCount) override
    {
        createParaSet(holder, setCount, kColumns);
        // A set that was declared before keeps its columns; defining them again is skipped.
        if (paraSet_->isDeclared()) return;
        Parameter_c* row = paraSet_->getRow(0);
        row[0].defineNumeric("Version", "", 0.0f, 0, 9900, 2, 100);
        // Four whole values on the 0 to 1 scale: 1.0 stands for state 3 and 1/3 for state 1. The
        // state button takes its number of pictures from this range.
        row[1].defineNumeric("States", "", 0.0f, 0, 3, 0, 1);
        for (int i = 2; i < kColumns; ++i)
            row[i].defineNumeric("Value", "", 0.0f, 0, kMaximum, 0, 0);
        // Comes after the last column is defined, and the values are reset only once the
        // declaration is complete.
        paraSet_->finishDeclaration();
        paraSet_->resetAll();
    }
};

// The defaulted comparison lets whole lists of commands be compared in one expectation.
struct Posted
{
    int type, a, b;
    bool operator==(const Posted&) const = default;
};

// A plug-in with two parameters in its own module and two in the part settings. Idle commands are
// recorded and not carried out, so a test can read what a control posted.
class FactorySynth : public testsupport::StandInSynth
{
public:
    static constexpr int kFourStates = 6; // 0..3, default 1
    static constexpr int kWide = 8;       // 0..1000
    static constexpr int kPath = 9;       // part 0's preset save path
    static constexpr int kPattern = 10;   // a text of the part settings

    FactorySynth() : StandInSynth(testsupport::FakeHost::callback()) {}
    // Closes while the registered module still exists, as members are destroyed after this body.
    ~FactorySynth() override { close(); }
    void open() override
    {
        // Guards against registering the module twice; the second check below leaves the tags
        // unmapped if the base class could not open.
        if (lifeCycle().isOpen) return;
        StandInSynth::open();
        if (!lifeCycle().isOpen) return;
        int row = -1;
        moduleTable().registerModuleRow(&row, &module, 2, 1, ModuleTable::kSetsPerPart,
                                        ModuleTable::kStoredInPrograms);
        // The two module parameters differ in range: column 1 has four states, column 2 a thousand
        // steps. The two mapped after them point into the part settings and hold texts, a pattern
        // and a path.
        parameterService()
            .parameterMapEntry(kFourStates)
            ->set(kFourStates, "States", true, -1, 0, &module, 1, false);
        parameterService().parameterMapEntry(kWide)->set(kWide, "Wide", true, -1, 0, &module, 2,
                                                         false);
        parameterService().parameterMapEntry(kPattern)->set(kPattern, "Pattern", false, 0, 0,
                                                            settingsSets().partSettings(),
                                                            SynGloIns_c::kGlobalDisplay, false);
        parameterService().parameterMapEntry(kPath)->set(kPath, "Path", false, 0, 0,
                                                         settingsSets().partSettings(),
                                                         SynGloIns_c::kPresetSavePath, false);
    }
    void executeIdleCommand(const CmdEntry& e) override
    {
        // Only the low byte of the type is kept, so any higher bits cannot upset a comparison with
        // a plain command number.
        idle.push_back({int(e.type & 0xff), e.a, e.b});
    }
    std::vector<Posted> drainIdle()
    {
        // Flushing runs the queued commands through executeIdleCommand, which fills the list. The
        // swap hands that list out and leaves an empty one, so the next call returns newer
        // commands only.
        commandQueues().flushIdleQueue();
        std::vector<Posted> out;
        out.swap(idle);
        return out;
    }

    RangeModule module;
    std::vector<Posted> idle;
};

// An editor with 100 parameters whose GUI size a test can set directly.
class FactoryEditor : public SynthEditor_c
{
public:
    static constexpr int kParameters = 100;
    explicit FactoryEditor(Synth* synth) : SynthEditor_c(synth, kParameters, 20, kEdit, -1, true) {}
    bool openEditor(void* window) override
    {
        // The flag is set only after the base class has opened; a failed open leaves it alone and
        // is reported to the caller.
        if (!SynthEditor_c::openEditor(window)) return false;
        controlsBuilt = true;
        return true;
    }
    // Size 1 makes positions 1.5 times as large and selects the pictures of the size-1 set.
    void setSize(int size) { guiSize = size; }
    static constexpr int kEdit = 1;
};

// Pictures by base number; the size-1 set lies 200 higher.
enum Picture
{
    // The names give width x height of the whole PNG, with all its frames stacked. Only the size-1
    // numbers are registered, so k30x40 is found as picture 202 and the editor must be at size 1
    // when it is loaded.
    k30x40 = 2,
    k40x80 = 3,
    k20x80 = 4,
    k30x60 = 5,
    k10x20 = 6,
    k10x12 = 7,
    k8x50 = 8,
};

// Plain opaque grey, because these tests look at the size of a picture and never at its pixels.
std::vector<unsigned char> plain(int w, int h)
{
    return testsupport::makePng(w, h,
                                std::vector<testsupport::Rgba>(size_t(w * h), {40, 40, 40, 255}));
}

// Only its address is used, as a window handle that is not null.
int dummyWindow;

class FactoryTest : public ::testing::Test
{
protected:
    // Settings of its own: a GUI size another test leaves in the user's settings does not apply.
    testsupport::TempDir temp;
    testsupport::ScopedEnv home{"HOME", temp.str()};
    testsupport::ScopedEnv config{"XDG_CONFIG_HOME", (temp.path() / "cfg").string()};
    testsupport::ScopedEnv data{"XDG_DATA_HOME", (temp.path() / "data").string()};
    // The editor's own background exists in both sizes, 300 x 200 and 450 x 300, because it is
    // opened before the size is set. The control pictures are needed at size 1 only.
    std::map<int, std::vector<unsigned char>> pngs{{FactoryEditor::kEdit, plain(300, 200)},
                                                   {FactoryEditor::kEdit + 200, plain(450, 300)},
                                                   {k30x40 + 200, plain(30, 40)},
                                                   {k40x80 + 200, plain(40, 80)},
                                                   {k20x80 + 200, plain(20, 80)},
                                                   {k30x60 + 200, plain(30, 60)},
                                                   {k10x20 + 200, plain(10, 20)},
                                                   {k10x12 + 200, plain(10, 12)},
                                                   {k8x50 + 200, plain(8, 50)}};
    // Filled from pngs, which therefore has to be declared above it.
    testsupport::PngResources resources{items()};
    testsupport::FakeHost host;
    FactorySynth synth;
    FactoryEditor* editor = nullptr; // owned by synth
    CViewContainer* panel = nullptr;

    std::vector<testsupport::PngResources::Item> items()
    {
        std::vector<testsupport::PngResources::Item> out;
        for (auto& [id, bytes] : pngs)
            out.push_back({id, &bytes});
        return out;
    }
    void SetUp() override
    {
        synth.open();
        editor = new FactoryEditor(&synth);
        // The size is set after opening and the panel is fetched last, so each test starts with an
        // open editor at size 1.
        ASSERT_TRUE(editor->open(&dummyWindow));
        editor->setSize(1);
        panel = editor->getMainEditFrame();
        ASSERT_NE(panel, nullptr);
    }
    CBitmap* bitmap(Picture p) { return editor->loadBitmap(p); }
};

// Rectangles are compared as text, so a failure prints left, top, right and bottom.
std::string text(const CRect& r)
{
    return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) +
           "," + std::to_string(r.bottom);
}

TEST_F(FactoryTest, ControlsLandAtTheScaledPlaceWithTheirBitmapOrScaledSize)
{
    FileMaskList_c masks("*.fxp");
    struct Case
    {
        const char* what;
        // A function, so that the control is made inside the loop, under the trace of its own
        // case.
        std::function<CControl*()> make;
        // Positions are scaled by 1.5, so 10 becomes 15, while bitmap sizes are taken as they are.
        // The sized file button shows the rounding: its corners are 1 * 1.5, cut to 1, and (1 + 3)
        // * 1.5 = 6. Scaling the width of 3 by itself would cut 4.5 to 4 and end at 5.
        const char* rect;
    };
    // A bitmap's height is divided by its number of pictures: 40 / 2 = 20 for the touch state. The
    // grid of 4 x -2 has eight pictures, 80 / 8 = 10 high, while the grid of 2 x 2 has two
    // pictures of the whole grid, 80 / 2 = 40. The bar is 3 * 10 + 2 * 2 = 34 wide, with its gap
    // unscaled.
    const Case cases[] = {
        {"touch state, 30 x 40 bitmap, two pictures",
         [&] { return editor->addTouchState(panel, 10, 10, 10, bitmap(k30x40)); }, "15,15,45,35"},
        {"radio grid 4 x -2: one picture per cell",
         [&] { return editor->addRadioButton(panel, 11, 10, 10, 4, -2, bitmap(k40x80), true); },
         "15,15,55,25"},
        {"radio grid 2 rows: grid off and on",
         [&] { return editor->addRadioButton(panel, 12, 10, 10, 2, 2, bitmap(k40x80), true); },
         "15,15,55,55"},
        {"state button over 0..3: four pictures",
         [&] {
             // The tag's range of 0 to 3 gives four pictures, so the control is 80 / 4 = 20 high.
             return editor->addStateButton(panel, FactorySynth::kFourStates, 10, 10,
                                           bitmap(k20x80));
         },
         "15,15,35,35"},
        {"touch on/off: three pictures",
         [&] { return editor->addTouchOnOff(panel, 13, 7, 1, 2, 10, 10, bitmap(k30x60)); },
         "15,15,45,35"},
        {"trigger pad", [&] { return editor->addTriggerPad(panel, bitmap(k30x40), 14, 10, 10); },
         "15,15,45,35"},
        {"light", [&] { return editor->addLight(panel, 15, 10, 10, bitmap(k10x20), 0); },
         "15,15,25,25"},
        {"on/off bar of 3 cells 10 wide, gap 2",
         [&]
         { return editor->addOnOffBar(panel, 16, 3, 10, 10, bitmap(k10x20), bitmap(k10x12), 2); },
         "15,15,49,25"},
        {"touch area, size scaled",
         [&] { return editor->addTouchArea(panel, 17, 7, 1, 2, 10, 10, 20, 8, false, nullptr, 0); },
         "15,15,45,27"},
        {"touch area, width -1 takes the bitmap",
         [&] {
             // The width comes from the bitmap, 30, and the height is half of its 60, neither of
             // them scaled.
             return editor->addTouchArea(panel, 18, 7, 1, 2, 10, 10, -1, -1, false, bitmap(k30x60),
                                         0);
         },
         "15,15,45,45"},
        {"command touch area",
         [&] { return editor->addCommandTouchArea(panel, 19, 10, 10, 20, 8); }, "15,15,45,27"},
        {"file button",
         [&]
         { return editor->addFileButton(panel, 20, 10, 10, 12, bitmap(k30x40), 7, true, false); },
         "15,15,45,35"},
        {"sized file button scales its far corner",
         [&] { return editor->addFileButtonSized(panel, 21, 1, 1, 12, 3, 3, 7, true, false); },
         "1,1,6,6"},
        {"file-dialog button: bitmap width, half its height",
         [&]
         {
             // The dialog button counts two pictures in its bitmap: 15 + 40 / 2 = 35 is the lower
             // edge.
             return editor->addFileDialogButton(panel, 22, "Load", "Programs", masks,
                                                FilePath_c("C:\\x"), 0, 10, 10, bitmap(k30x40));
         },
         "15,15,45,35"},
        {"full file-dialog button: size as given",
         [&]
         {
             // The position is scaled but the size is not: 15 + 20 = 35 and 15 + 8 = 23.
             return editor->addFileDialogButtonFull(panel, 23, "Load", "Programs", masks, "Key",
                                                    FilePath_c(), 0, nullptr, 10, 10, 20, 8);
         },
         "15,15,35,23"},
        {"sized file-dialog button: size scaled",
         [&]
         {
             // With the same numbers this variant scales the size too: 20 x 8 becomes 30 x 12.
             return editor->addFileDialogButtonSized(panel, 24, "Load", "Programs", masks, "Key", 0,
                                                     nullptr, 10, 10, 20, 8);
         },
         "15,15,45,27"},
        {"horizontal slider: half the handle beyond each end, centred across",
         [&] { return editor->addSlider(25, 10, 20, 100, 4, bitmap(k10x12), panel); },
         "10,27,170,39"},
        {"vertical slider",
         [&] { return editor->addSlider(26, 20, 10, 4, 100, bitmap(k10x12), panel); },
         "28,9,38,171"},
        {"level meter: the on bitmap's size",
         [&] { return editor->addVuMeter(panel, 27, 10, 10, bitmap(k8x50), bitmap(k8x50), 10, 0); },
         "15,15,23,65"},
    };
    // For the horizontal slider the track scales to x 15, y 30, 150 x 6. The handle of 10 x 12
    // adds 5 at each end, from 10 to 170, and is centred on y 33, from 27 to 39. The vertical
    // slider does the same with the axes swapped, adding 6 at each end.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        CControl* control = c.make();
        ASSERT_NE(control, nullptr);
        EXPECT_EQ(text(control->getViewSize()), c.rect);
        EXPECT_TRUE(panel->isChild(control));
        EXPECT_EQ(control->getListener(), static_cast<CControlListener*>(editor));
    }
}

TEST_F(FactoryTest, MissingObjectsAndBadSizesMakeNothing)
{
    FileMaskList_c masks("*.fxp");
    struct Case
    {
        const char* what;
        std::function<CControl*()> make;
    };
    // Each case spoils one argument and keeps the others usable, so the refusal has a single
    // cause. A bar may have 1 to 16 cells, hence the tries with 17 and 0.
    const Case cases[] = {
        {"bar of 17 cells", [&]
         { return editor->addOnOffBar(panel, 30, 17, 0, 0, bitmap(k10x20), bitmap(k10x20), 0); }},
        {"bar of no cells", [&]
         { return editor->addOnOffBar(panel, 30, 0, 0, 0, bitmap(k10x20), bitmap(k10x20), 0); }},
        {"bar without its second bitmap",
         [&] { return editor->addOnOffBar(panel, 30, 4, 0, 0, bitmap(k10x20), nullptr, 0); }},
        {"radio grid without columns",
         [&] { return editor->addRadioButton(panel, 30, 0, 0, 0, 2, bitmap(k40x80), true); }},
        {"radio grid without rows",
         [&] { return editor->addRadioButton(panel, 30, 0, 0, 2, 0, bitmap(k40x80), true); }},
        {"radio grid without bitmap",
         [&] { return editor->addRadioButton(panel, 30, 0, 0, 2, 2, nullptr, true); }},
        {"state button without bitmap",
         [&] { return editor->addStateButton(panel, 30, 0, 0, nullptr); }},
        {"state button without container",
         [&] { return editor->addStateButton(nullptr, 30, 0, 0, bitmap(k20x80)); }},
        {"touch state without bitmap",
         [&] { return editor->addTouchState(panel, 30, 0, 0, nullptr); }},
        {"touch on/off without bitmap",
         [&] { return editor->addTouchOnOff(panel, 30, 7, 0, 0, 0, 0, nullptr); }},
        {"touch area without container",
         [&] { return editor->addTouchArea(nullptr, 30, 7, 0, 0, 0, 0, 5, 5, false, nullptr, 0); }},
        {"trigger pad without bitmap",
         [&] { return editor->addTriggerPad(panel, nullptr, 30, 0, 0); }},
        {"light without bitmap", [&] { return editor->addLight(panel, 30, 0, 0, nullptr, 0); }},
        {"file button without bitmap",
         [&] { return editor->addFileButton(panel, 30, 0, 0, 12, nullptr, 7, true, false); }},
        {"file-dialog button without bitmap",
         [&]
         {
             // The null texts are not the cause of the refusal here; it is the missing bitmap that
             // the button needs for its size.
             return editor->addFileDialogButton(panel, 30, "t", "d", masks, FilePath_c(), 0, 0, 0,
                                                nullptr);
         }},
        {"level meter without its on bitmap",
         [&] { return editor->addVuMeter(panel, 30, 0, 0, nullptr, bitmap(k8x50), 10, 0); }},
        {"slider without container",
         [&] { return editor->addSlider(30, 0, 0, 50, 4, bitmap(k10x12), nullptr); }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Counted before the call, so a control that was added and then given up would show as
        // well as one that was returned.
        const int before = panel->getNbViews();
        EXPECT_EQ(c.make(), nullptr);
        EXPECT_EQ(panel->getNbViews(), before);
        // All cases use tag 30. It must stay unbound to the end, so a binding left behind by one
        // case would also fail the cases after it.
        EXPECT_EQ(editor->getTagEntry(30).primary, nullptr);
        EXPECT_EQ(editor->getTagEntry(30).secondary, nullptr);
        EXPECT_EQ(editor->getTagEntry(30).type, BindingTagEntry::kNone);
    }
}

TEST_F(FactoryTest, ControlsAreBoundWithTheirTypeCodeAndShowTheParameter)
{
    // Set before the button exists, so the value checked at the end can only have come from the
    // binding.
    synth.setParameter(FactorySynth::kFourStates, 1.0f); // state 3 of 0..3
    COnOffButtonKb* button =
        editor->addStateButton(panel, FactorySynth::kFourStates, 0, 0, bitmap(k20x80));
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->getStateCount(), 4);
    EXPECT_EQ(button->getMode(), COnOffButtonKb::kKindOnOff);
    EXPECT_EQ(editor->getTagEntry(FactorySynth::kFourStates).primary, button);
    EXPECT_EQ(editor->getTagEntry(FactorySynth::kFourStates).type, BindingTagEntry::kStateButton);
    EXPECT_FLOAT_EQ(button->getNewValue(0), 1.0f);

    struct TypeCase
    {
        const char* what;
        int tag;
        std::function<CControl*()> make;
        int type;
        // Tells which slot of the tag entry should hold the control. The level meter goes into the
        // secondary slot, the other kinds into the primary one.
        bool secondary;
    };
    // Made by hand, because bindControlType2 takes an existing control where the other cases have
    // the factory make one. Returning it from the case lets the loop check it like the rest.
    auto* plain = new CControlKb(CRect(0, 0, 5, 5), editor, 44);
    // The meter here has no second bitmap and is still made, whereas a missing first one is
    // refused in the test above.
    const TypeCase cases[] = {
        {"radio grid", 40,
         [&] { return editor->addRadioButton(panel, 40, 0, 0, 2, 2, bitmap(k40x80), true); },
         BindingTagEntry::kRadioButton, false},
        {"light", 41, [&] { return editor->addLight(panel, 41, 0, 0, bitmap(k10x20), 1); },
         BindingTagEntry::kStateButton, false},
        {"file button", 42,
         [&] { return editor->addFileButton(panel, 42, 0, 0, 12, bitmap(k30x40), 7, true, true); },
         BindingTagEntry::kStateButton, false},
        {"level meter", 43,
         [&] { return editor->addVuMeter(panel, 43, 0, 0, bitmap(k8x50), nullptr, 8, 0); },
         BindingTagEntry::kLevelMeter, true},
        {"type-2 binding", 44,
         [&]
         {
             // Binding alone sets the type; nothing is created here.
             editor->bindControlType2(plain, 44, panel);
             return plain;
         },
         BindingTagEntry::kPlain, false},
        {"trigger pad keeps no type", 45,
         [&] { return editor->addTriggerPad(panel, bitmap(k30x40), 45, 0, 0); },
         BindingTagEntry::kNone, false},
    };
    for (const TypeCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        CControl* control = c.make();
        ASSERT_NE(control, nullptr);
        EXPECT_EQ(control->getTag(), c.tag);
        const BindingTagEntry& entry = editor->getTagEntry(c.tag);
        EXPECT_EQ(entry.type, c.type);
        // The cast brings both arms of the choice to one pointer type. The trigger pad passes
        // through the primary arm too, so it is bound although its type stays kNone.
        EXPECT_EQ(c.secondary ? entry.secondary : static_cast<CControl*>(entry.primary), control);
    }
    // The file button and the light get the on/off kind from the factory, just as the state button
    // does.
    EXPECT_EQ(editor->getTagEntry(42).primary->getMode(), COnOffButtonKb::kKindOnOff);
    EXPECT_EQ(editor->getTagEntry(41).primary->getMode(), COnOffButtonKb::kKindOnOff);
}

TEST_F(FactoryTest, TouchControlsClampTheirTagAndPostTheirCommands)
{
    // These controls clamp to the last real parameter, 99: a tag of 5000 or 9000 becomes 99 and -3
    // becomes 0.
    const int last = FactoryEditor::kParameters - 1;
    CTouchState* state = editor->addTouchState(panel, 5000, 0, 0, bitmap(k30x40));
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(state->getTag(), last);
    // Checked at once, because two more controls with the same clamped tag are added further down.
    EXPECT_EQ(editor->getTagEntry(last).primary, state);
    CTouchAreaKb* area = editor->addCommandTouchArea(panel, -3, 40, 0, 10, 10);
    ASSERT_NE(area, nullptr);
    EXPECT_EQ(area->getTag(), 0);
    EXPECT_EQ(editor->addTouchOnOff(panel, 9000, 7, 1, 2, 80, 0, bitmap(k30x60))->getTag(), last);
    EXPECT_EQ(editor->addSlider(9000, 0, 60, 50, 4, bitmap(k10x12), panel)->getTag(), last);

    // Throws away whatever was posted while the controls were being made, so the list compared
    // below starts with the press.
    synth.drainIdle();
    CPoint inside(state->getViewSize().left + 2, state->getViewSize().top + 2);
    state->onMouseDown(inside, kLButton);
    state->onMouseUp(inside, kLButton);
    // A press with its release posts exactly one command, not one for each half.
    EXPECT_EQ(synth.drainIdle(), (std::vector<Posted>{{51, -1, -1}}));
}

TEST_F(FactoryTest, FileDialogButtonPassesItsPathAsTextWithTheGivenDialogSettings)
{
    FileMaskList_c masks("*.vkg *.vkf");
    // A std::string so that it can be changed after the factory call. The dialog has to show the
    // old words, which proves that it keeps a copy and not the caller's pointer.
    std::string title = "Load Sound";
    CFileDialog4Kb* button = editor->addFileDialogButtonFull(
        panel, 50, title.c_str(), "Sounds", masks, "SoundKey", FilePath_c(),
        FileDialog_c::kSaveFile, nullptr, 0, 0, 20, 10);
    ASSERT_NE(button, nullptr);
    title = "changed after the factory ran";
    EXPECT_TRUE(button->textMode);
    EXPECT_TRUE(button->followsParaText);
    EXPECT_STREQ(button->dialog().title, "Load Sound");
    EXPECT_STREQ(button->dialog().description, "Sounds");
    EXPECT_EQ(button->dialog().mode, FileDialog_c::kSaveFile);
    EXPECT_EQ(button->dialog().getRememberKey(), "SoundKey");
    // Two masks are given, and the first one supplies the default extension.
    EXPECT_EQ(button->dialog().defaultExtension(), "vkg");

    // Null texts and no key of its own: the title falls back to "File Dialog" and the remembered
    // place to the default key.
    CFileDialog4Kb* plainButton = editor->addFileDialogButton(
        panel, 51, nullptr, nullptr, masks, FilePath_c("Presets"), 0, 0, 20, bitmap(k30x40));
    ASSERT_NE(plainButton, nullptr);
    EXPECT_STREQ(plainButton->dialog().title, "File Dialog");
    EXPECT_EQ(plainButton->dialog().getRememberKey(), FileDialog_c::kDefaultKey);
}

TEST_F(FactoryTest, AFileDialogButtonPutsTheChosenPathIntoItsParameterAndACancelKeepsIt)
{
    testsupport::ScriptedPresenter presenter;
    FileMaskList_c masks("*.vkg");
    CFileDialog4Kb* button =
        editor->addFileDialogButton(panel, FactorySynth::kPath, "Save Sound", "Sounds", masks,
                                    FilePath_c(), FileDialog_c::kSaveFile, 0, 0, bitmap(k30x40));
    ASSERT_NE(button, nullptr);
    // Reads the path back through the plug-in, so the checks see the parameter and not the
    // button's own text.
    auto path = [&]
    {
        FilePath_c p;
        synth.parameterService().getParameterPath(FactorySynth::kPath, p);
        return p.text();
    };
    CPoint inside(5, 5);
    // The answer has to be in place before the press, because the dialog is asked for during
    // onMouseDown.
    presenter.choose("/tmp/sounds/Bright.vkg");
    button->onMouseDown(inside, kLButton);
    // An assertion, since the next lines index into the list of requests.
    ASSERT_EQ(presenter.fileRequests.size(), 1u);
    EXPECT_EQ(presenter.fileRequests[0].title, "Save Sound");
    EXPECT_EQ(presenter.fileRequests[0].filterName, "Sounds");
    EXPECT_EQ(presenter.fileRequests[0].choice, os::FileChoice::Save);
    EXPECT_EQ(presenter.fileRequests[0].masks, std::vector<std::string>{"*.vkg"});
    // Both sides pass through FilePath_c, so the check does not depend on how that class writes a
    // path.
    EXPECT_EQ(path(), FilePath_c("/tmp/sounds/Bright.vkg").text());

    // An empty choice stands for a cancelled dialog. The path of the first choice has to remain,
    // not turn into an empty one.
    presenter.choose("");
    button->onMouseDown(inside, kLButton);
    EXPECT_EQ(path(), FilePath_c("/tmp/sounds/Bright.vkg").text());
}

TEST_F(FactoryTest, AnOnOffBarEditsItsTextParameterCellByCell)
{
    auto text = [&]
    {
        std::string t;
        synth.parameterService().getParameterText(FactorySynth::kPattern, t);
        return t;
    };
    // Sixteen characters, one for each cell of the bar. The bar edits a text only when the two
    // counts agree.
    synth.parameterService().setParameterFromValue(FactorySynth::kPattern, "0000111100001111");
    // 16 cells 10 pixels wide, 2 apart, from (10, 10) at size 1.
    COnOffBar* bar = editor->addOnOffBar(panel, FactorySynth::kPattern, 16, 10, 10, bitmap(k10x20),
                                         bitmap(k10x20), 2);
    ASSERT_NE(bar, nullptr);
    // The points worked out below depend on this width, so a wrong one ends the test here.
    ASSERT_EQ(bar->getCellWidth(), 10);
    // The bar starts at 15 and a cell with its gap takes 12, so the middle of cell 1 is x = 15 +
    // 12 + 5 = 32. A y of 20 is the middle of the bar, which spans 15 to 25.
    auto cell = [](int i) { return CPoint(15 + 12 * i + 5, 20); };
    CPoint at = cell(1);
    bar->onMouseDown(at, kLButton);
    // Lets the editor do its idle work before the text is read and before the next move, so each
    // cell is edited on top of the one before.
    editor->idle();
    EXPECT_EQ(text(), "0100111100001111");
    // The drag writes the value that the first cell got and does not flip each cell. Cells 2 and 3
    // turn from 0 to 1, while 4 and 5 are 1 already and stay so.
    for (int i = 2; i <= 5; ++i)
    {
        at = cell(i);
        bar->onMouseMoved(at, kLButton);
        editor->idle();
    }
    bar->onMouseUp(at, kLButton);
    EXPECT_EQ(text(), "0111111100001111");

    // A text of another length is left alone.
    synth.parameterService().setParameterFromValue(FactorySynth::kPattern, "01010101010101010101");
    // Gives the bar the new text of 20 characters before the press; otherwise the press could
    // still work on the old one of 16.
    editor->idle();
    at = cell(0);
    bar->onMouseDown(at, kLButton);
    bar->onMouseUp(at, kLButton);
    EXPECT_EQ(text(), "01010101010101010101");
}

} // namespace
