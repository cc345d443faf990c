// VeltranaTmp_c: the editor-state declarations, the reaction that starts
// wave edits and blends, and the zoom fit of the two edit pages.
#include "product/VeltranaTmp_c.h"

#include "product/Veltrana_c.h"
#include "services/SafeDivide.h"
#include "core/ParaDecl.h"
#include "core/ParaSet_c.h"
#include "shell/SynthEditorLink.h"

#include <algorithm>

namespace
{

// Entry cells, each of the declared width.
const char kLeftModNames[] = "EG0EG1EG2EG3EM0EM1EM2EA Gli";
const char kRightModNames[] = "EF0EF1EF2EF3LF0LF1LF2LF3LF4";
const char kMainToolNames[] = "Double TempoHalf Tempo  ";
const char kFileIoNames[] = "Copy PasteInit ";
// Sixteen characters per cell, so the trailing blanks count: a name of another length would shift
// every entry after it. The position of a name is the number handed to processWave, so reordering
// the names changes what each entry triggers.
const char kWaveProcessingNames[] = "Copy            Paste           Init to Sine    "
                                    "Normalize LevelsSwap Harmonics  Random Veltraum "
                                    "Init Phases to 0Save Wave A+B   ";
const char kFilterProcessingNames[] = "Copy            Paste           Init to Flat    "
                                      "Normalize LevelsLeft <-> Right  Top <-> Bottom  "
                                      "Smoothen Shape  Save Filtershape";
// Also used by "Fil Edit Mode", whose range stops at 2 and so reaches just the first three names.
// A change here affects both parameters.
const char kOscEditModeNames[] = "all    single pattern even   odd    ";
const char kShowWaveformNames[] = " A  B Mix";
const char kPatternStartNames[] = "H 1H 2EdT";
const char kAbBothNames[] = " A  B Bth";
const char kAbNames[] = " A  B ";
const char kEcsToolNames[] = "Sort by Ch/CCSort by CC/ChSort by ParamClear All    ";

// Points across each edit page and the entries its tool ranges over.
constexpr double kProfileSpan = 1024.0;
// Equals 121 entries at 8 points each, as the profile span is 256 entries at 4 points each. At
// these widths a page shows all its entries.
constexpr double kFilterSpan = 968.0;
constexpr int kProfileEntries = 256;
constexpr int kFilterEntries = 121;
constexpr int kFilterToolOffset = 60; // "Edit Tool Fil Start"/"End" run 60..180
// One hundredth of the normalized slider range, which matches one unit of the position columns' 0
// to 100.
constexpr float kPositionStep = 0.01f;
// A raw blend amount of 1 gives exactly this value and does not pass the "greater than" test; 2 is
// the first that does.
constexpr float kBlendThreshold = 0.001f;

} // namespace

VeltranaTmp_c::VeltranaTmp_c(Veltrana_c* owner) : plugin_(owner) {}

VeltranaTmp_c::~VeltranaTmp_c() = default;

void VeltranaTmp_c::declareParameters(ParaSet_c*& holder, int setCount)
{
    // The number of each entry is its first column, and forColumns claims a run from there on. The
    // next entry must start after the run: four columns from 9 lead to 13, four more to 17.
    // Lengthening a run therefore means moving everything behind it.
    static constexpr ParaDecl kColumns[] = {
        pd::numeric(0, "Version", "", 0.0f, 200, 9900, 2, 200),
        pd::onOff(1, "Setup Visible", 0),
        pd::onOff(2, "ECS-Editor Visible", 0),
        pd::onOff(3, "Bank Selector Visible", 0),
        pd::onOff(4, "Sound Selector Visible", 0),
        pd::onOff(5, "Bank shown is current Bank", 0),
        pd::numeric(6, "Osc/Fil Select", "", 0.0f, 0, 3, 0, 0),
        pd::enumeration(7, "Left Mod Select", "", 0, 8, 3, 7, kLeftModNames),
        pd::enumeration(8, "RightMod Select", "", 0, 8, 3, 0, kRightModNames),
        pd::onOff(9, "Osc Used Indicator", 0).forColumns(4),
        pd::numeric(13, "Osc Phase Used", "%", 0.0f, 0, 999, 1, 0).forColumns(4),
        pd::onOff(17, "Fil Used Indicator", 0).forColumns(4),
        pd::onOff(21, "Mod Env Used Indicator", 0).forColumns(3),
        pd::onOff(24, "LFO Used Indicator", 0).forColumns(5),
        pd::onOff(29, "Glide Used Indicator", 0),
        pd::onOff(30, "Always On Dummy", 1),
        pd::numeric(31, "Always 50%", "", 0.0f, 0, 2, 0, 1),
        pd::onOff(32, "Master EQ On", 1),
        pd::numeric(33, "Master EQ Type", "", 0.0f, 14, 14, 0, 14),
        pd::numeric(34, "Editor Off Fil Gen", "", 0.0f, -2, 0, 0, kNoEditPage),
        pd::numeric(35, "Arp 1..16, 17..32 or Info", "", 0.0f, 0, 2, 0, 0),
        pd::numeric(36, "Fx Selector", "", 0.0f, 0, 6, 0, 0),
        pd::numeric(37, "Arp 1..16 or 17..32", "", 0.0f, 0, 1, 0, 0),
        pd::numeric(38, "Arp Steps or Help", "", 0.0f, 0, 1, 0, 0),
        pd::enumeration(39, "Main Tools", "", 0, 1, 12, 0, kMainToolNames),
        pd::enumeration(kFirstFileIo, "File IO", "", 2, 4, 5, 2, kFileIoNames).forColumns(31),
        pd::enumeration(71, "Wave Processing", "", 0, 7, 16, 0, kWaveProcessingNames),
        pd::enumeration(72, "Filter Processing", "", 0, 7, 16, 0, kFilterProcessingNames),
        pd::enumeration(73, "Osc Edit Mode", "", 0, 4, 7, 0, kOscEditModeNames),
        pd::numeric(74, "Wave Blend Amount", "", 2.0f, 0, 1000, 3, 0),
        pd::onOff(75, "Wave Blend +", 1),
        pd::onOff(76, "Wave Blend -", 1),
        pd::enumeration(77, "Show Waveform", "", 0, 2, 3, kShowMix, kShowWaveformNames),
        pd::enumeration(78, "Fil Edit Mode", "", 0, 2, 7, 0, kOscEditModeNames),
        pd::onOff(79, "Fil Blend Serial", 1),
        pd::numeric(80, "Fil Blend Shift", "Semitones", 0.0f, -60, 60, 0, 0),
        pd::numeric(81, "Osc/Fil Editing Curve", "", 0.0f, 15, 185, 0, 100),
        pd::numeric(82, "Osc Edit Zoom", "", 2.0f, 2, 16, 0, 2),
        pd::numeric(83, "Osc Edit v-Slider Size", "", 0.0f, 0, 100, 0, 0),
        pd::numeric(84, "Osc Edit v-Slider Pos", "", 0.0f, 0, 100, 0, 0),
        pd::numeric(85, "Fil Edit Zoom", "", 1.0f, 4, 16, 0, 4),
        pd::numeric(86, "Fil Edit v-Slider Size", "", 0.0f, 0, 100, 0, 0),
        pd::numeric(87, "Fil Edit v-Slider Pos", "", 0.0f, 0, 100, 0, 0),
        pd::stringObject(88, "Editor Data Disp", false, false),
        pd::numeric(89, "Edit Pattern Use", "", 0.0f, 0, 1, 0, 1),
        pd::enumeration(90, "Edit Pattern Start", "", 0, 2, 3, 0, kPatternStartNames),
        pd::numeric(91, "Edit Pattern Count 0", "", 0.0f, 1, 16, 0, 1),
        pd::numeric(92, "Edit Pattern Count 1", "", 0.0f, 1, 16, 0, 2),
        pd::stringObject(93, "Blend Load Filename Gen", true, true),
        pd::stringObject(94, "Blend Load Filename Fil", true, true),
        pd::numeric(95, "Load Page Title", "", 0.0f, 0, 3, 0, 0),
        pd::enumeration(96, "A/B/Both Load Mode", "", 0, 2, 3, 2, kAbBothNames),
        pd::enumeration(97, "A/B Load Mode", "", 0, 1, 3, 0, kAbNames),
        pd::stringObject(98, "Save Gen Form", false, false),
        pd::stringObject(99, "Save Fil Form", false, false),
        pd::numeric(100, "Osc/Fil Idx of last load opearation", "", 0.0f, 0, 3, 0, 0),
        pd::numeric(101, "Idx of loaded Gen file", "", 0.0f, 0, 159, 0, 0),
        pd::numeric(102, "Idx of loaded Fil file", "", 0.0f, 0, 159, 0, 0),
        pd::numeric(103, "Idx of Gen file to blend", "", 0.0f, 0, 159, 0, 0),
        pd::numeric(104, "Idx of Fil file to blend", "", 0.0f, 0, 159, 0, 0),
        pd::onOff(105, "Prev Preset Enabled", 1),
        pd::onOff(106, "Next Preset Enabled", 1),
        pd::onOff(107, "Prev Gen Enabled", 0),
        pd::onOff(108, "Next Gen Enabled", 0),
        pd::onOff(109, "Prev Fil Enabled", 0),
        pd::onOff(110, "Next Fil Enabled", 0),
        pd::stringObject(111, "Init Path Gen/Fil", false, false),
        pd::onOff(112, "Edit Tool On/Off", 0),
        pd::numeric(113, "Edit Tool Gen Start", "", 0.0f, 1, 256, 0, 1),
        pd::numeric(114, "Edit Tool Fil Start", "", 0.0f, 60, 180, 0, 60),
        pd::numeric(115, "Edit Tool Gen End", "", 0.0f, 1, 256, 0, 256),
        pd::numeric(116, "Edit Tool Fil End", "", 0.0f, 60, 180, 0, 180),
        pd::numeric(117, "GUI Edit Page", "", 0.0f, 0, 9, 0, 0),
        pd::numeric(118, "Matrix Select", "", 0.0f, 0, 1, 0, 0),
        pd::onOff(119, "Matrix Page A used", 0),
        pd::onOff(120, "Matrix Page B used", 0),
        pd::onOff(121, "Matrix Page C used", 0),
        pd::onOff(122, "Matrix Page D used", 0),
        pd::stringObject(kFirstSoundInfo, "Sound Info (Id History)", false, false).forColumns(25),
        pd::numeric(148, "Sound Id Value to Set", "", 0.0f, 0, 19, 0, 0),
        pd::enumeration(149, "ECS Tool", "", 0, 3, 13, 0, kEcsToolNames),
    };
    // Stops the build when the table and the column count no longer agree.
    static_assert(pd::fitsColumns(kColumns, kParameterCount));
    createParaSet(holder, setCount, kParameterCount);
    ParaSet_c* set = getParaSet();
    // A set that has been declared before is left as it is, so the columns are applied once per
    // set.
    if (!set || set->isDeclared()) return;
    pd::apply(*set, kColumns);
    set->finishDeclaration();
}

// Reacts to a change of column c. A c of -1 refreshes everything that is merely derived (shown
// wave, both zooms, arpeggiator page) but starts no processing and no blend. The values are read
// from row 0, whatever set is passed.
void VeltranaTmp_c::onParamChanged(int set, int c)
{
    ParaSet_c* values = getParaSet();
    if (!values || !values->getRow(0) || !plugin_) return;
    // Its actions edit curves and call the editor: off the user-interface
    // side they wait for the next idle flush.
    if (!plugin_->onUserInterfaceSide())
    {
        // The record carries the set and the column but no value. The values are read further
        // down, past this branch, so on the user-interface side.
        plugin_->commandQueues().postIdleCommand(Veltrana_c::kCmdDeferredEditorState, set, c,
                                                 nullptr, nullptr,
                                                 CommandQueues::kPushUnlessQueued);
        return;
    }
    const int osc = std::clamp(values->getInt(0, kOscFilSelect), 0, 3);
    const int shown = values->getInt(0, kShowWaveform);
    const int mode = values->getInt(0, kEditorOffFilGen);
    // Raw 0 to 1000 becomes 0 to 1; 250, for example, gives 0.25.
    const float amount = static_cast<float>(values->getInt(0, kWaveBlendAmount)) / 1000.0f;

    // The processing columns act as triggers: the entry chosen is carried out when its column is
    // reported, whichever edit page is open.
    if (c == kWaveProcessing) plugin_->processWave(osc, shown, values->getInt(0, kWaveProcessing));
    if (c == kFilterProcessing) plugin_->processFilter(osc, values->getInt(0, kFilterProcessing));
    if (mode == kProfileEditPage &&
        (c == kWaveBlendAmount || c == kWaveBlendPlus || c == kWaveBlendMinus))
        plugin_->blendWave(osc, shown, values->isOn(0, kWaveBlendPlus),
                           values->isOn(0, kWaveBlendMinus), amount);
    // A new amount always blends, even back to 0, so that a blend can be taken down again. The
    // serial switch and the shift just alter how a blend is made, so they count only while the
    // amount is above the threshold.
    if (mode == kFilterEditPage &&
        (c == kWaveBlendAmount ||
         ((c == kFilBlendSerial || c == kFilBlendShift) && amount > kBlendThreshold)))
        plugin_->blendFilter(osc, values->isOn(0, kFilBlendSerial), amount,
                             values->getInt(0, kFilBlendShift));
    if (c == -1 || c == kShowWaveform)
    {
        // Clamped because the shown wave is passed on as a selection of three: A, B or the mix.
        plugin_->selectShownWave(std::clamp(shown, 0, 2));
        if (mode == kProfileEditPage && shown == kShowMix)
        {
            // The profile page does not stay in place when the mix is chosen. mode was read
            // earlier and still holds the old page here.
            plugin_->parameterService().setParameterInternal(kEditorOffFilGenTag, 0.0f, true);
            plugin_->editorConnection().refreshEditor();
        }
    }
    // A moved slider is refitted as well as a changed zoom, because with the edit tool on the
    // position may not scroll the tool's range out of view.
    if (c == -1 || c == kOscEditZoom || c == kOscEditSliderPos) fitAndShowZoom(0);
    if (c == -1 || c == kFilEditZoom || c == kFilEditSliderPos) fitAndShowZoom(-1);
    if (c == -1 || c == kArpPage)
    {
        // The combined column holds 0 or 1 for a step page and 2 for the help. Choosing a page
        // leaves the help; switching the help on shows 2, and switching it off brings back the
        // page still held in kArpPage.
        values->setInt(0, kArpPageOrInfo, values->getInt(0, kArpPage));
        values->setInt(0, kArpStepsOrHelp, 0);
    }
    else if (c == kArpStepsOrHelp)
        values->setInt(0, kArpPageOrInfo,
                       values->isOn(0, kArpStepsOrHelp) ? 2 : values->getInt(0, kArpPage));
}

// Fits one edit page, 0 for the oscillator profile and -1 for the filter, and passes the result to
// its slider. It uses plugin_ unchecked, so callers must have tested it as onParamChanged does.
void VeltranaTmp_c::fitAndShowZoom(int which)
{
    float zoomFactor = 1.0f;
    float position = 0.0f;
    fitEditZoom(which, zoomFactor, position);
    // The slider's size is the visible share of the page: oscillator zoom 4 gives a factor of 2
    // and a slider of half length.
    getParaSet()->setNormalized(0, which == 0 ? kOscEditSliderSize : kFilEditSliderSize,
                                static_cast<float>(safeDivide(1.0f, zoomFactor)));
    // The link can be null; the fitted values are then still stored in the parameter set.
    if (SynthEditorLink* link = plugin_->editorConnection().getEditorLink())
        link->setRangeSliderZoom(which, zoomFactor, position);
}

// Returns the zoom factor and position of a page. With the edit tool on it first widens the view
// until the tool's range fits, then scrolls until the range is in sight, and writes both
// corrections back to the parameters. With the tool off the parameters are used as they stand.
void VeltranaTmp_c::fitEditZoom(int which, float& zoomFactor, float& position)
{
    ParaSet_c* values = getParaSet();
    const bool profile = which == 0;
    const int zoomIndex = profile ? kOscEditZoom : kFilEditZoom;
    const int positionIndex = profile ? kOscEditSliderPos : kFilEditSliderPos;
    float pos = values->getNormalized(0, positionIndex);
    // The width of one entry in points, twice the zoom parameter. It stays even below, so that
    // halving it gives a whole zoom value again.
    int e = 2 * values->getInt(0, zoomIndex);
    if (values->isOn(0, kEditToolOn))
    {
        // Turns the tool's limits into indices from 0: the profile counts from 1, the filter from
        // 60.
        const int offset = profile ? 1 : kFilterToolOffset;
        const int start0 =
            values->getInt(0, profile ? kEditToolGenStart : kEditToolFilStart) - offset;
        const int end0 = values->getInt(0, profile ? kEditToolGenEnd : kEditToolFilEnd) - offset;
        const double span = profile ? kProfileSpan : kFilterSpan;
        auto visibleAt = [span](int e) { return static_cast<int>(safeDivideDouble(span, e)); };
        int visible = visibleAt(e);
        const bool widened = visible < end0 - start0 + 1;
        // With profile zoom 8 an entry is 16 points wide and 64 are visible. A range of 1 to 100
        // needs 100, so the width falls to 14, 12 and 10, which show 73, 85 and 102; zoom 5 is
        // stored. The loop ends by width 4, or 8 for the filter, where the full range fits.
        while (visible < end0 - start0 + 1)
        {
            e -= 2;
            visible = visibleAt(e);
        }
        if (widened) values->setInt(0, zoomIndex, e / 2);
        const int hidden = (profile ? kProfileEntries : kFilterEntries) - visible;
        // First visible entry at position p: 0 at the left end, the number of hidden entries at
        // the right. The added quarter keeps a product that rounding left just below a whole
        // number from being cut down to the one before.
        auto firstAt = [hidden](float p)
        { return static_cast<int>(static_cast<float>(hidden) * p + 0.25f); };
        // Both walks end: the first visible point moves with the position
        // and leaves the range of the hidden points at either end.
        while (firstAt(pos) > start0)
        {
            // Scrolls left while the range starts before the view. The position is carried in pos
            // and stored at each step, so the parameter and the returned value move together.
            pos -= kPositionStep;
            values->setNormalized(0, positionIndex, pos);
        }
        // Scrolls right while the range ends behind the view. With 102 of 256 entries visible and
        // a tool range of 150 to 200, the first visible entry must reach 98, which a walk from
        // position 0 does at about 0.64.
        while (firstAt(pos) + visible - 1 < end0)
        {
            pos += kPositionStep;
            values->setNormalized(0, positionIndex, pos);
        }
    }
    position = pos;
    // Scaled so that 1 means the whole page is visible: width 4 for the profile, 8 for the filter.
    // At the largest zoom, width 32, the factors are 8 and 4.
    zoomFactor = static_cast<float>(e) * (profile ? 0.25f : 0.125f);
}

// Sets the blend amount and the filter shift to zero. The plus, minus and serial switches keep
// their settings for the next blend.
void VeltranaTmp_c::resetBlend()
{
    if (ParaSet_c* values = getParaSet())
    {
        values->setNormalized(0, kWaveBlendAmount, 0.0f);
        values->setInt(0, kFilBlendShift, 0);
    }
}
