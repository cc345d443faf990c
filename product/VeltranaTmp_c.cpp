// VeltranaTmp_c: the editor-state declarations, the reaction that starts
// wave edits and blends, and the zoom fit of the two edit pages.
#include "product/VeltranaTmp_c.h"

#include "product/Veltrana_c.h"
#include "services/SafeDivide.h"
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
const char kWaveProcessingNames[] = "Copy            Paste           Init to Sine    "
                                    "Normalize LevelsSwap Harmonics  Random Veltraum "
                                    "Init Phases to 0Save Wave A+B   ";
const char kFilterProcessingNames[] = "Copy            Paste           Init to Flat    "
                                      "Normalize LevelsLeft <-> Right  Top <-> Bottom  "
                                      "Smoothen Shape  Save Filtershape";
const char kOscEditModeNames[] = "all    single pattern even   odd    ";
const char kShowWaveformNames[] = " A  B Mix";
const char kPatternStartNames[] = "H 1H 2EdT";
const char kAbBothNames[] = " A  B Bth";
const char kAbNames[] = " A  B ";
const char kEcsToolNames[] = "Sort by Ch/CCSort by CC/ChSort by ParamClear All    ";

// Points across each edit page and the entries its tool ranges over.
constexpr double kProfileSpan = 1024.0;
constexpr double kFilterSpan = 968.0;
constexpr int kProfileEntries = 256;
constexpr int kFilterEntries = 121;
constexpr int kFilterToolOffset = 60; // "Edit Tool Fil Start"/"End" run 60..180
constexpr float kPositionStep = 0.01f;
constexpr float kBlendThreshold = 0.001f;

} // namespace

VeltranaTmp_c::VeltranaTmp_c(Veltrana_c* owner) : plugin_(owner) {}

VeltranaTmp_c::~VeltranaTmp_c() = default;

void VeltranaTmp_c::declareParameters(ParaSet_c*& holder, int setCount)
{
    createParaSet(holder, setCount, kParameterCount);
    ParaSet_c* set = getParaSet();
    if (!set || set->isDeclared()) return;
    Parameter_c* p = set->getRow(0);
    p[0].defineNumeric("Version", "", 0.0f, 200, 9900, 2, 200);
    p[1].defineOnOff("Setup Visible", 0);
    p[2].defineOnOff("ECS-Editor Visible", 0);
    p[3].defineOnOff("Bank Selector Visible", 0);
    p[4].defineOnOff("Sound Selector Visible", 0);
    p[5].defineOnOff("Bank shown is current Bank", 0);
    p[6].defineNumeric("Osc/Fil Select", "", 0.0f, 0, 3, 0, 0);
    p[7].defineEnum("Left Mod Select", "", 0, 8, 3, 7, kLeftModNames, nullptr);
    p[8].defineEnum("RightMod Select", "", 0, 8, 3, 0, kRightModNames, nullptr);
    for (int k = 0; k < 4; ++k)
    {
        p[9 + k].defineOnOff("Osc Used Indicator", 0);
        p[13 + k].defineNumeric("Osc Phase Used", "%", 0.0f, 0, 999, 1, 0);
        p[17 + k].defineOnOff("Fil Used Indicator", 0);
    }
    for (int k = 0; k < 3; ++k)
        p[21 + k].defineOnOff("Mod Env Used Indicator", 0);
    for (int k = 0; k < 5; ++k)
        p[24 + k].defineOnOff("LFO Used Indicator", 0);
    p[29].defineOnOff("Glide Used Indicator", 0);
    p[30].defineOnOff("Always On Dummy", 1);
    p[31].defineNumeric("Always 50%", "", 0.0f, 0, 2, 0, 1);
    p[32].defineOnOff("Master EQ On", 1);
    p[33].defineNumeric("Master EQ Type", "", 0.0f, 14, 14, 0, 14);
    p[34].defineNumeric("Editor Off Fil Gen", "", 0.0f, -2, 0, 0, kNoEditPage);
    p[35].defineNumeric("Arp 1..16, 17..32 or Info", "", 0.0f, 0, 2, 0, 0);
    p[36].defineNumeric("Fx Selector", "", 0.0f, 0, 6, 0, 0);
    p[37].defineNumeric("Arp 1..16 or 17..32", "", 0.0f, 0, 1, 0, 0);
    p[38].defineNumeric("Arp Steps or Help", "", 0.0f, 0, 1, 0, 0);
    p[39].defineEnum("Main Tools", "", 0, 1, 12, 0, kMainToolNames, nullptr);
    for (int k = 0; k < 31; ++k)
        p[kFirstFileIo + k].defineEnum("File IO", "", 2, 4, 5, 2, kFileIoNames, nullptr);
    p[71].defineEnum("Wave Processing", "", 0, 7, 16, 0, kWaveProcessingNames, nullptr);
    p[72].defineEnum("Filter Processing", "", 0, 7, 16, 0, kFilterProcessingNames, nullptr);
    p[73].defineEnum("Osc Edit Mode", "", 0, 4, 7, 0, kOscEditModeNames, nullptr);
    p[74].defineNumeric("Wave Blend Amount", "", 2.0f, 0, 1000, 3, 0);
    p[75].defineOnOff("Wave Blend +", 1);
    p[76].defineOnOff("Wave Blend -", 1);
    p[77].defineEnum("Show Waveform", "", 0, 2, 3, kShowMix, kShowWaveformNames, nullptr);
    p[78].defineEnum("Fil Edit Mode", "", 0, 2, 7, 0, kOscEditModeNames, nullptr);
    p[79].defineOnOff("Fil Blend Serial", 1);
    p[80].defineNumeric("Fil Blend Shift", "Semitones", 0.0f, -60, 60, 0, 0);
    p[81].defineNumeric("Osc/Fil Editing Curve", "", 0.0f, 15, 185, 0, 100);
    p[82].defineNumeric("Osc Edit Zoom", "", 2.0f, 2, 16, 0, 2);
    p[83].defineNumeric("Osc Edit v-Slider Size", "", 0.0f, 0, 100, 0, 0);
    p[84].defineNumeric("Osc Edit v-Slider Pos", "", 0.0f, 0, 100, 0, 0);
    p[85].defineNumeric("Fil Edit Zoom", "", 1.0f, 4, 16, 0, 4);
    p[86].defineNumeric("Fil Edit v-Slider Size", "", 0.0f, 0, 100, 0, 0);
    p[87].defineNumeric("Fil Edit v-Slider Pos", "", 0.0f, 0, 100, 0, 0);
    p[88].defineStringObject("Editor Data Disp", false, false);
    p[89].defineNumeric("Edit Pattern Use", "", 0.0f, 0, 1, 0, 1);
    p[90].defineEnum("Edit Pattern Start", "", 0, 2, 3, 0, kPatternStartNames, nullptr);
    p[91].defineNumeric("Edit Pattern Count 0", "", 0.0f, 1, 16, 0, 1);
    p[92].defineNumeric("Edit Pattern Count 1", "", 0.0f, 1, 16, 0, 2);
    p[93].defineStringObject("Blend Load Filename Gen", true, true);
    p[94].defineStringObject("Blend Load Filename Fil", true, true);
    p[95].defineNumeric("Load Page Title", "", 0.0f, 0, 3, 0, 0);
    p[96].defineEnum("A/B/Both Load Mode", "", 0, 2, 3, 2, kAbBothNames, nullptr);
    p[97].defineEnum("A/B Load Mode", "", 0, 1, 3, 0, kAbNames, nullptr);
    p[98].defineStringObject("Save Gen Form", false, false);
    p[99].defineStringObject("Save Fil Form", false, false);
    p[100].defineNumeric("Osc/Fil Idx of last load opearation", "", 0.0f, 0, 3, 0, 0);
    p[101].defineNumeric("Idx of loaded Gen file", "", 0.0f, 0, 159, 0, 0);
    p[102].defineNumeric("Idx of loaded Fil file", "", 0.0f, 0, 159, 0, 0);
    p[103].defineNumeric("Idx of Gen file to blend", "", 0.0f, 0, 159, 0, 0);
    p[104].defineNumeric("Idx of Fil file to blend", "", 0.0f, 0, 159, 0, 0);
    p[105].defineOnOff("Prev Preset Enabled", 1);
    p[106].defineOnOff("Next Preset Enabled", 1);
    p[107].defineOnOff("Prev Gen Enabled", 0);
    p[108].defineOnOff("Next Gen Enabled", 0);
    p[109].defineOnOff("Prev Fil Enabled", 0);
    p[110].defineOnOff("Next Fil Enabled", 0);
    p[111].defineStringObject("Init Path Gen/Fil", false, false);
    p[112].defineOnOff("Edit Tool On/Off", 0);
    p[113].defineNumeric("Edit Tool Gen Start", "", 0.0f, 1, 256, 0, 1);
    p[114].defineNumeric("Edit Tool Fil Start", "", 0.0f, 60, 180, 0, 60);
    p[115].defineNumeric("Edit Tool Gen End", "", 0.0f, 1, 256, 0, 256);
    p[116].defineNumeric("Edit Tool Fil End", "", 0.0f, 60, 180, 0, 180);
    p[117].defineNumeric("GUI Edit Page", "", 0.0f, 0, 9, 0, 0);
    p[118].defineNumeric("Matrix Select", "", 0.0f, 0, 1, 0, 0);
    p[119].defineOnOff("Matrix Page A used", 0);
    p[120].defineOnOff("Matrix Page B used", 0);
    p[121].defineOnOff("Matrix Page C used", 0);
    p[122].defineOnOff("Matrix Page D used", 0);
    for (int k = 0; k < 25; ++k)
        p[kFirstSoundInfo + k].defineStringObject("Sound Info (Id History)", false, false);
    p[148].defineNumeric("Sound Id Value to Set", "", 0.0f, 0, 19, 0, 0);
    p[149].defineEnum("ECS Tool", "", 0, 3, 13, 0, kEcsToolNames, nullptr);
    set->finishDeclaration();
}

void VeltranaTmp_c::onParamChanged(int set, int c)
{
    ParaSet_c* values = getParaSet();
    if (!values || !values->getRow(0) || !plugin_) return;
    // Its actions edit curves and call the editor: off the user-interface
    // side they wait for the next idle flush.
    if (!plugin_->onUserInterfaceSide())
    {
        plugin_->commandQueues().postIdleCommand(Veltrana_c::kCmdDeferredEditorState, set, c,
                                                 nullptr, nullptr,
                                                 CommandQueues::kPushUnlessQueued);
        return;
    }
    const int osc = std::clamp(values->getInt(0, kOscFilSelect), 0, 3);
    const int shown = values->getInt(0, kShowWaveform);
    const int mode = values->getInt(0, kEditorOffFilGen);
    const float amount = static_cast<float>(values->getInt(0, kWaveBlendAmount)) / 1000.0f;

    if (c == kWaveProcessing) plugin_->processWave(osc, shown, values->getInt(0, kWaveProcessing));
    if (c == kFilterProcessing) plugin_->processFilter(osc, values->getInt(0, kFilterProcessing));
    if (mode == kProfileEditPage &&
        (c == kWaveBlendAmount || c == kWaveBlendPlus || c == kWaveBlendMinus))
        plugin_->blendWave(osc, shown, values->isOn(0, kWaveBlendPlus),
                           values->isOn(0, kWaveBlendMinus), amount);
    if (mode == kFilterEditPage &&
        (c == kWaveBlendAmount ||
         ((c == kFilBlendSerial || c == kFilBlendShift) && amount > kBlendThreshold)))
        plugin_->blendFilter(osc, values->isOn(0, kFilBlendSerial), amount,
                             values->getInt(0, kFilBlendShift));
    if (c == -1 || c == kShowWaveform)
    {
        plugin_->selectShownWave(std::clamp(shown, 0, 2));
        if (mode == kProfileEditPage && shown == kShowMix)
        {
            plugin_->parameterService().setParameterInternal(kEditorOffFilGenTag, 0.0f, true);
            plugin_->refreshEditor();
        }
    }
    if (c == -1 || c == kOscEditZoom || c == kOscEditSliderPos) fitAndShowZoom(0);
    if (c == -1 || c == kFilEditZoom || c == kFilEditSliderPos) fitAndShowZoom(-1);
    if (c == -1 || c == kArpPage)
    {
        values->setInt(0, kArpPageOrInfo, values->getInt(0, kArpPage));
        values->setInt(0, kArpStepsOrHelp, 0);
    }
    else if (c == kArpStepsOrHelp)
        values->setInt(0, kArpPageOrInfo,
                       values->isOn(0, kArpStepsOrHelp) ? 2 : values->getInt(0, kArpPage));
}

void VeltranaTmp_c::fitAndShowZoom(int which)
{
    float zoomFactor = 1.0f;
    float position = 0.0f;
    fitEditZoom(which, zoomFactor, position);
    getParaSet()->setNormalized(0, which == 0 ? kOscEditSliderSize : kFilEditSliderSize,
                                static_cast<float>(safeDivide(1.0f, zoomFactor)));
    if (SynthEditorLink* link = plugin_->getEditorLink())
        link->setRangeSliderZoom(which, zoomFactor, position);
}

void VeltranaTmp_c::fitEditZoom(int which, float& zoomFactor, float& position)
{
    ParaSet_c* values = getParaSet();
    const bool profile = which == 0;
    const int zoomIndex = profile ? kOscEditZoom : kFilEditZoom;
    const int positionIndex = profile ? kOscEditSliderPos : kFilEditSliderPos;
    float pos = values->getNormalized(0, positionIndex);
    int e = 2 * values->getInt(0, zoomIndex);
    if (values->isOn(0, kEditToolOn))
    {
        const int offset = profile ? 1 : kFilterToolOffset;
        const int start0 =
            values->getInt(0, profile ? kEditToolGenStart : kEditToolFilStart) - offset;
        const int end0 = values->getInt(0, profile ? kEditToolGenEnd : kEditToolFilEnd) - offset;
        const double span = profile ? kProfileSpan : kFilterSpan;
        auto visibleAt = [span](int e) { return static_cast<int>(safeDivideDouble(span, e)); };
        int visible = visibleAt(e);
        const bool widened = visible < end0 - start0 + 1;
        while (visible < end0 - start0 + 1)
        {
            e -= 2;
            visible = visibleAt(e);
        }
        if (widened) values->setInt(0, zoomIndex, e / 2);
        const int hidden = (profile ? kProfileEntries : kFilterEntries) - visible;
        auto firstAt = [hidden](float p)
        { return static_cast<int>(static_cast<float>(hidden) * p + 0.25f); };
        // Both walks end: the first visible point moves with the position
        // and leaves the range of the hidden points at either end.
        while (firstAt(pos) > start0)
        {
            pos -= kPositionStep;
            values->setNormalized(0, positionIndex, pos);
        }
        while (firstAt(pos) + visible - 1 < end0)
        {
            pos += kPositionStep;
            values->setNormalized(0, positionIndex, pos);
        }
    }
    position = pos;
    zoomFactor = static_cast<float>(e) * (profile ? 0.25f : 0.125f);
}

void VeltranaTmp_c::resetBlend()
{
    if (ParaSet_c* values = getParaSet())
    {
        values->setNormalized(0, kWaveBlendAmount, 0.0f);
        values->setInt(0, kFilBlendShift, 0);
    }
}
