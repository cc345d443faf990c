// The radio row, the radio grid, the stepping buttons, the file button and
// the file-dialog button: what a press sends and what the frame shows.
#include "ControlRig.h"
#include "PressSynth.h"

#include "editor/ButtonsKb.h"
#include "editor/RadioControls.h"
#include "platform/gui/CBitmap.h"
#include "support/ScopedEnv.h"
#include "support/ScriptedPresenter.h"
#include "support/TempDir.h"
#include "support/TestPng.h"

#include <gtest/gtest.h>

using namespace VSTGUI;
using controlrig::opaque;
using controlrig::Rig;
using presstest::Command;
using presstest::PressSynth;
using testsupport::makePng;
using testsupport::PngResources;
using testsupport::Rgba;

namespace
{

// Picture p of a strip is filled with colours[p].
const Rgba kPictures[] = {{200, 10, 10, 255},  {10, 200, 10, 255},  {10, 10, 200, 255},
                          {200, 200, 10, 255}, {10, 200, 200, 255}, {200, 10, 200, 255},
                          {90, 90, 90, 255},   {250, 140, 0, 255}};

// The index must be 0 to 7, the eight entries of kPictures; nothing checks it here. The result has
// the same packed form as screen.pixel().
uint32_t pictureColour(int p)
{
    const Rgba c = kPictures[p];
    return opaque(CColor{c.r, c.g, c.b, 255});
}

// Whole pictures are appended one after another, which in a row-by-row image stacks them
// downwards: picture p starts at row p * h. Four pictures of 20 x 16 make a 20 x 64 strip. At most
// eight fit the colour table.
std::vector<unsigned char> stackedStrip(int w, int h, int pictures)
{
    std::vector<Rgba> pixels;
    for (int p = 0; p < pictures; ++p)
        pixels.insert(pixels.end(), size_t(w * h), kPictures[p]);
    return makePng(w, h * pictures, pixels);
}

// Taking the log empties it, so the touched, begin, end and released lines are lost for later
// checks. A test that needs them must call recorder.take() itself.
std::vector<std::string> sets(Rig& rig)
{
    std::vector<std::string> out;
    for (const std::string& line : rig.recorder.take())
        if (line.rfind("set", 0) == 0 || line == "value") out.push_back(line);
    return out;
}

// --- radio row ---------------------------------------------------------------

constexpr CColor kTextColours[4] = {
    {255, 255, 255, 255}, {0, 0, 0, 255}, {255, 0, 255, 255}, {0, 255, 255, 255}};

// Adds up the differences of the three low bytes and leaves out the top one. Black against white
// gives 3 * 255 = 765, the largest possible result.
int distance(uint32_t a, uint32_t b)
{
    int sum = 0;
    for (int shift : {0, 8, 16})
        sum += std::abs(int((a >> shift) & 0xff) - int((b >> shift) & 0xff));
    return sum;
}

// The rig is declared last, so it and the row it was given are destroyed before the resources and
// the strip they came from.
struct RadioRow
{
    std::vector<unsigned char> strip = stackedStrip(20, 16, 4);
    PngResources resources{{{1, &strip}}};
    CBitmap* bitmap = new CBitmap(1);
    Rig rig;
    CRadioInfo2* row;

    explicit RadioRow(int n, const char* labels = "IIII;IIII;IIII;IIII")
    {
        // Cells 20 x 16 from (10, 10).
        row = rig.add(new CRadioInfo2(CRect(10, 10, 10 + 20 * n, 26), &rig.recorder, 100, n, bitmap,
                                      0, nullptr, nullptr, labels, nullptr, kTextColours, false));
        // Entry 0 is the selection and sends tag 100. Entries 1 to n are the buttons' lights, so
        // button k, counted from 0, has entry k + 1 and tag 201 + k.
        for (int i = 1; i <= n; ++i)
            row->setParaIndex(200 + i, i);
        // Drops whatever the setup logged, so that a test sees only its own clicks.
        rig.recorder.take();
    }
    ~RadioRow() { bitmap->forget(); }
    int cellX(int k) const { return 10 + 20 * k + 10; }
};

// Button k of n stands for k / (n - 1), which spreads the buttons from 0 to 1 inclusive. With
// four, button 2 sends 2 / 3, logged as 0.6667.
TEST(CRadioInfo2, ALeftClickSendsTheCellsShareOfTheRange)
{
    RadioRow r(4);
    EXPECT_EQ(r.row->getMode(), CControlKb::kKindMulti);
    const char* expected[] = {"set 100 0.0000", "set 100 0.3333", "set 100 0.6667",
                              "set 100 1.0000"};
    for (int k = 0; k < 4; ++k)
    {
        r.row->setNewValue(0.5f, 0); // between cells: every click changes it
        r.rig.screen.press(r.cellX(k), 18);
        EXPECT_EQ(sets(r.rig), std::vector<std::string>{expected[k]}) << k;
        r.rig.screen.release(r.cellX(k), 18);
    }
}

TEST(CRadioInfo2, ARightClickTogglesOnlyTheLightUnderTheMouse)
{
    RadioRow r(4);
    // A selection of 1 / 3 is button 1. Neither right click below sends tag 100, so the selection
    // stays out of it even when button 1 itself is clicked.
    r.row->setNewValue(1.0f / 3, 0);
    r.row->setNewValue(1.0f, 3);
    r.rig.screen.press(r.cellX(2), 18, kRButton); // button 2's light: entry 3
    EXPECT_EQ(sets(r.rig), std::vector<std::string>{"set 203 0.0000"});
    // Entry 2 was not set before, so this light goes from off to on, the opposite direction to the
    // click above.
    r.rig.screen.press(r.cellX(1), 18, kRButton);
    EXPECT_EQ(sets(r.rig), std::vector<std::string>{"set 202 1.0000"});
}

// The full log is compared here, since sets() would hide what matters: a begin and its end with no
// value between them.
TEST(CRadioInfo2, AMiddleClickOnlyReportsTouchedAndReleased)
{
    RadioRow r(4);
    r.rig.screen.press(r.cellX(2), 18, kMButton);
    EXPECT_EQ(r.rig.recorder.take(),
              (std::vector<std::string>{"touched left", "begin 100", "end 100", "released"}));
}

// With one button the share k / (n - 1) would divide by zero, so this case has its own answer: the
// top of the range.
TEST(CRadioInfo2, OneButtonSendsTheTopOfTheRange)
{
    RadioRow r(1);
    r.rig.screen.press(r.cellX(0), 18);
    EXPECT_EQ(sets(r.rig), std::vector<std::string>{"set 100 1.0000"});
}

TEST(CRadioInfo2, EachButtonShowsThePictureAndLabelColourOfItsState)
{
    RadioRow r(4);
    r.row->setNewValue(1.0f, 0); // button 3 selected
    r.row->setNewValue(1.0f, 4); // and lit
    r.row->setNewValue(1.0f, 2); // button 1 lit only
    r.rig.screen.idle();
    // Picture 0 is neither selected nor lit, 1 is lit only and 3 is both. The same number picks
    // the label colour from kTextColours.
    const int expected[] = {0, 1, 0, 3};
    for (int k = 0; k < 4; ++k)
    {
        // One pixel in from the cell's corner, where the background shows and not the label.
        EXPECT_EQ(r.rig.screen.pixel(10 + 20 * k + 1, 11), pictureColour(expected[k])) << k;
        // The label's strongest pixel lies nearest to the state's colour.
        const uint32_t ground = pictureColour(expected[k]);
        // Text edges may blend with the background, so an exact colour match is not expected. The
        // pixel farthest from the background is taken as the purest sample of the label's colour.
        uint32_t strongest = ground;
        for (int y = 10; y < 26; ++y)
            for (int x = 10 + 20 * k; x < 30 + 20 * k; ++x)
                if (distance(r.rig.screen.pixel(x, y), ground) > distance(strongest, ground))
                    strongest = r.rig.screen.pixel(x, y);
        int nearest = 0;
        for (int c = 1; c < 4; ++c)
            if (distance(strongest, opaque(kTextColours[c])) <
                distance(strongest, opaque(kTextColours[nearest])))
                nearest = c;
        EXPECT_EQ(nearest, expected[k]) << k;
    }
}

// --- radio grid --------------------------------------------------------------

// A 2 x 2 grid of 10 x 10 cells at (50, 50): off grid above, on grid below.
struct Grid
{
    std::vector<unsigned char> strip = stackedStrip(20, 20, 2);
    PngResources resources{{{1, &strip}}};
    CBitmap* bitmap = new CBitmap(1);
    Rig rig;
    CRadioButtonKb* grid;

    // The default of two rows suits the 2 x 2 tests; rowMajor decides how cells map to values.
    explicit Grid(bool rowMajor, int rows = 2)
    {
        grid = rig.add(
            new CRadioButtonKb(CRect(50, 50, 70, 70), &rig.recorder, 7, 2, rows, rowMajor, bitmap));
        rig.recorder.take();
    }
    ~Grid() { bitmap->forget(); }
    // The cell drawn lit: 0 upper-left, 1 upper-right, 2 lower-left, 3 lower-right.
    int litCell()
    {
        rig.screen.idle();
        // The result is -1 when no cell is lit and 99 when more than one is, so either fault fails
        // a comparison with a cell number. Cell 2 is sampled at (55, 65), the middle of the
        // lower-left square.
        int lit = -1;
        for (int c = 0; c < 4; ++c)
            if (rig.screen.pixel(55 + 10 * (c % 2), 55 + 10 * (c / 2)) == pictureColour(1))
                lit = lit == -1 ? c : 99;
        return lit;
    }
};

// The lower-left cell is number 2 of 0 to 3 when counting along rows, so it sends 2 / 3. The last
// cell starts at 50 + 10 in both directions.
TEST(CRadioButtonKb, RowMajorGridCountsAlongRows)
{
    Grid g(true);
    EXPECT_EQ(g.grid->getMode(), 7);
    g.rig.screen.press(55, 65);
    EXPECT_EQ(sets(g.rig), std::vector<std::string>{"set 7 0.6667"});
    g.rig.screen.release(55, 65);
    g.grid->setValue(2.0f / 3);
    EXPECT_EQ(g.litCell(), 2);
    g.grid->setValue(1.0f);
    EXPECT_EQ(g.litCell(), 3);
    EXPECT_EQ(g.grid->selectedCellOrigin(), CPoint(60, 60));
}

// Counting down the columns makes the same lower-left cell number 1, so it sends 1 / 3 where the
// row-major grid sends 2 / 3.
TEST(CRadioButtonKb, ColumnMajorGridCountsDownColumns)
{
    Grid g(false);
    g.rig.screen.press(55, 65);
    EXPECT_EQ(sets(g.rig), std::vector<std::string>{"set 7 0.3333"});
    g.rig.screen.release(55, 65);
    g.grid->setValue(1.0f / 3);
    EXPECT_EQ(g.litCell(), 2);
}

TEST(CRadioButtonKb, ADragMovesTheSelectionCellByCellAndOutsideKeepsIt)
{
    Grid g(true);
    g.grid->setValue(0.0f);
    // The upper-left cell already holds the value 0, so the press itself sends nothing. That is
    // why the log below has two entries, one for each new cell entered.
    g.rig.screen.press(55, 55);
    g.rig.screen.move(65, 55);
    g.rig.screen.move(66, 56); // same cell: nothing new
    g.rig.screen.move(65, 65);
    g.rig.screen.move(90, 90); // outside the grid
    g.rig.screen.release(90, 90);
    EXPECT_EQ(sets(g.rig), (std::vector<std::string>{"set 7 0.3333", "set 7 1.0000"}));
    // A point outside the grid yields the current value, so a drag that leaves it has nothing new
    // to send.
    EXPECT_FLOAT_EQ(g.grid->valueAtCell(CPoint(90, 90)), g.grid->getValueAt(0));
}

TEST(CRadioButtonKb, StripModeShowsOneWholeFramePerCell)
{
    std::vector<unsigned char> strip = stackedStrip(20, 20, 4);
    PngResources resources{{{1, &strip}}};
    auto* bitmap = new CBitmap(1);
    Rig rig;
    // A row count of -1 selects strip mode: the four cells are then four full 20 x 20 frames, and
    // value k / 3 shows frame k.
    auto* grid =
        rig.add(new CRadioButtonKb(CRect(50, 50, 70, 70), &rig.recorder, 7, 4, -1, true, bitmap));
    for (int k = 0; k < 4; ++k)
    {
        grid->setValue(float(k) / 3);
        rig.screen.idle();
        EXPECT_EQ(rig.screen.pixel(52, 68), pictureColour(k)) << k;
    }
    bitmap->forget();
}

// --- stepping buttons --------------------------------------------------------

TEST(COnOffButtonKb, StepsWrapAndTheFrameShowsTheState)
{
    // Three states lie at 0, 0.5 and 1. A left press steps up and a right press steps down, each
    // wrapping at its end, so left from 1 gives 0 and right from 0 gives 1.
    std::vector<unsigned char> strip = stackedStrip(12, 8, 3);
    PngResources resources{{{1, &strip}}};
    auto* bitmap = new CBitmap(1);
    Rig rig;
    auto* button = rig.add(new COnOffButtonKb(CRect(20, 20, 32, 28), &rig.recorder, 4, bitmap, 3));
    EXPECT_EQ(button->getMode(), 5);
    const struct
    {
        float from;
        CButtonState buttons;
        const char* sent;
    } cases[] = {{1.0f, kLButton, "set 4 0.0000"},
                 {0.0f, kRButton, "set 4 1.0000"},
                 {0.5f, kLButton, "set 4 1.0000"},
                 {0.5f, kRButton, "set 4 0.0000"}};
    for (const auto& c : cases)
    {
        button->setValue(c.from);
        rig.screen.idle();
        // Turns the value back into a frame number with rounding: 0.5 * 2 + 0.5 = 1.5 is cut to
        // frame 1.
        EXPECT_EQ(rig.screen.pixel(25, 24), pictureColour(int(c.from * 2 + 0.5f)));
        rig.recorder.take();
        rig.screen.press(25, 24, c.buttons);
        EXPECT_EQ(sets(rig), std::vector<std::string>{c.sent}) << c.from;
    }
    bitmap->forget();
}

// One state leaves nothing to step to, so the press is reported as not handled instead of being
// swallowed.
TEST(COnOffButtonKb, WithFewerThanTwoStatesIgnoresPresses)
{
    Rig rig;
    rig.add(new COnOffButtonKb(CRect(20, 20, 32, 28), &rig.recorder, 4, nullptr, 1));
    EXPECT_EQ(rig.screen.press(25, 24), kMouseEventNotHandled);
    EXPECT_TRUE(sets(rig).empty());
}

TEST(COnOffButtonFile, ShowsTheFileOrItsFolder)
{
    testsupport::FakeHost host;
    PressSynth synth;
    synth.setPath("C:\\Sounds\\Pads\\Warm.fxp");
    Rig rig;
    auto* nameOnly = rig.add(new COnOffButtonFile(CRect(0, 0, 100, 20), &rig.recorder, 5, nullptr,
                                                  PressSynth::kPathParameter, &synth, true, false));
    auto* folder = rig.add(new COnOffButtonFile(CRect(0, 30, 100, 50), &rig.recorder, 5, nullptr,
                                                PressSynth::kPathParameter, &synth, false, false));
    // The name loses both its folder and its extension. The other button shows just the innermost
    // folder, not the whole path.
    EXPECT_EQ(nameOnly->shownName(), "Warm");
    EXPECT_EQ(folder->shownName(), "Pads");
    EXPECT_EQ(nameOnly->getHoriAlign(), 0);
}

TEST(COnOffButtonFile, StepZonesPostProgramStepsOnce)
{
    testsupport::FakeHost host;
    PressSynth synth;
    Rig rig;
    auto* named = rig.add(new COnOffButtonFile(CRect(0, 0, 100, 20), &rig.recorder, 5, nullptr,
                                               PressSynth::kPathParameter, &synth, true, true));
    auto* folder = rig.add(new COnOffButtonFile(CRect(0, 30, 100, 50), &rig.recorder, 6, nullptr,
                                                PressSynth::kPathParameter, &synth, false, true));
    (void)named;
    (void)folder;
    rig.screen.press(95, 5);
    rig.screen.press(99, 19);
    // Two presses in the right-hand zone before the queue is drained leave a single command, so
    // quick clicks do not pile up steps.
    EXPECT_EQ(synth.drainIdle(), (std::vector<Command>{{15, -1, -1}}));
    rig.screen.press(0, 0);
    rig.screen.press(95, 35);
    rig.screen.press(5, 45);
    // The left zone of the file button posts 16. The folder button has its own pair, 20 on the
    // right and 21 on the left.
    EXPECT_EQ(synth.drainIdle(), (std::vector<Command>{{16, -1, -1}, {20, -1, -1}, {21, -1, -1}}));
    rig.recorder.take();
    rig.screen.press(50, 5); // the middle steps the button itself
    EXPECT_EQ(sets(rig), std::vector<std::string>{"set 5 1.0000"});
    EXPECT_TRUE(synth.drainIdle().empty());
}

// --- file-dialog button ------------------------------------------------------

struct DialogButton
{
    // The dialog remembers its folder in settings of the test's own.
    testsupport::TempDir temp;
    // Both variables point into temp, which is declared first and therefore still exists when they
    // are restored.
    testsupport::ScopedEnv home{"HOME", temp.str()};
    testsupport::ScopedEnv config{"XDG_CONFIG_HOME", (temp.path() / "cfg").string()};
    testsupport::FakeHost host;
    PressSynth synth;
    testsupport::ScriptedPresenter presenter;
    std::vector<unsigned char> strip = stackedStrip(16, 10, 2);
    PngResources resources{{{1, &strip}}};
    CBitmap* bitmap = new CBitmap(1);
    Rig rig;
    CFileDialog4Kb* button;

    DialogButton()
    {
        button =
            rig.add(new CFileDialog4Kb(CRect(40, 40, 56, 50), &rig.recorder, 12, &synth, bitmap));
        // In text mode the choice is logged as "value" and read back through getText().
        button->textMode = true;
        rig.recorder.take();
    }
    ~DialogButton() { bitmap->forget(); }
};

TEST(CFileDialog4Kb, TheChosenPathGoesOutAsTextAndACancelSendsNothing)
{
    DialogButton d;
    d.presenter.choose("/tmp/sounds/Bright.vkg");
    d.rig.screen.press(45, 45);
    EXPECT_EQ(d.rig.recorder.take(), std::vector<std::string>{"value"});
    EXPECT_EQ(d.button->getText(), FilePath_c("/tmp/sounds/Bright.vkg").text());
    EXPECT_FALSE(d.button->isPressed());

    // An empty path scripts a cancelled dialog.
    d.presenter.choose("");
    d.rig.screen.press(45, 45);
    EXPECT_TRUE(d.rig.recorder.take().empty());
}

TEST(CFileDialog4Kb, AltShiftRunsTheAltCommandWithThePressedLookFor375Ms)
{
    DialogButton d;
    d.presenter.choose("");
    d.rig.screen.press(45, 45, kLButton | kAlt | kShift); // no Alt command: the dialog
    // Without an Alt command the modifiers change nothing: the dialog opens and no command runs.
    EXPECT_EQ(d.presenter.fileRequests.size(), 1u);
    EXPECT_TRUE(d.synth.direct.empty());

    d.button->setAltCommand(33, 1, 2);
    d.rig.screen.press(45, 45, kLButton | kAlt | kShift);
    EXPECT_EQ(d.synth.direct, (std::vector<Command>{{33, 1, 2}}));
    // The count is still the one from the first press, so the Alt command replaced the dialog
    // instead of adding to it.
    EXPECT_EQ(d.presenter.fileRequests.size(), 1u);
    d.rig.screen.idle();
    EXPECT_EQ(d.rig.screen.pixel(45, 45), pictureColour(1));
    // Waiting 374 ms and then 1 ms pins the end of the pressed look to 375 ms exactly.
    d.rig.wait(374);
    EXPECT_EQ(d.rig.screen.pixel(45, 45), pictureColour(1));
    d.rig.wait(1);
    EXPECT_EQ(d.rig.screen.pixel(45, 45), pictureColour(0));
}

} // namespace
