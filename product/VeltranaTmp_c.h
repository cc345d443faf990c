// The editor's state as a module ("STG3"): pages and panels shown, edit
// tools and their ranges, selections, zoom and scroll positions, blend
// settings, file indexes, texts the editor shows and button enable states.
// Never stored in programs or banks: it keeps its values for the plug-in's
// life and starts from its defaults. Its change reaction starts the edit
// actions on the wave objects and keeps the zoom of the two edit pages
// consistent with the edit tool's range.
#pragma once

#include "core/Part_c.h"

class Veltrana_c;

class VeltranaTmp_c : public Part_c
{
public:
    enum : int
    {
        kVersion = 0,
        kSetupVisible = 1,
        kEcsEditorVisible = 2,
        kOscFilSelect = 6,
        kLeftModSelect = 7,
        kRightModSelect = 8,
        kMasterEqType = 33,
        kEditorOffFilGen = 34, // -2 no edit page, -1 filter curve, 0 harmonic profile
        kArpPageOrInfo = 35,
        kFxSelector = 36,
        kArpPage = 37,
        kArpStepsOrHelp = 38,
        kFirstFileIo = 40, // 31 of them
        kWaveProcessing = 71,
        kFilterProcessing = 72,
        kOscEditMode = 73,
        kWaveBlendAmount = 74,
        kWaveBlendPlus = 75,
        kWaveBlendMinus = 76,
        kShowWaveform = 77,
        kFilEditMode = 78,
        kFilBlendSerial = 79,
        kFilBlendShift = 80,
        kOscEditZoom = 82,
        kOscEditSliderSize = 83,
        kOscEditSliderPos = 84,
        kFilEditZoom = 85,
        kFilEditSliderSize = 86,
        kFilEditSliderPos = 87,
        kLoadPageTitle = 95,
        kEditToolOn = 112,
        kEditToolGenStart = 113,
        kEditToolFilStart = 114,
        kEditToolGenEnd = 115,
        kEditToolFilEnd = 116,
        kGuiEditPage = 117,
        kFirstSoundInfo = 123, // 25 of them
        kSoundIdValueToSet = 148,
        kEcsTool = 149,
        kParameterCount = 150
    };
    // "Editor Off Fil Gen" values.
    static constexpr int kNoEditPage = -2;
    static constexpr int kFilterEditPage = -1;
    static constexpr int kProfileEditPage = 0;
    static constexpr int kShowMix = 2;
    // Control tags the reaction addresses.
    static constexpr int kEditorOffFilGenTag = 1232;
    static constexpr int kProfileRangeSliderTag = 1359;
    static constexpr int kFilterRangeSliderTag = 1360;

    explicit VeltranaTmp_c(Veltrana_c* owner);
    ~VeltranaTmp_c() override;

    uint32_t getTypeId() const override { return makeTypeCode("STG3"); }
    void declareParameters(ParaSet_c*& holder, int setCount) override;
    // Replaces the framework's reaction; `parameter` -1 means the whole set.
    void onParamChanged(int set, int parameter) override;

    // Fits the zoom of the harmonic-profile editor (which = 0) or of the
    // filter-curve editor (which = -1) to the edit tool's range, moving the
    // scroll position until the range is inside the window. Gives the zoom
    // factor (1..8 profile, 1..4 filter) and the position (0..1).
    void fitEditZoom(int which, float& zoomFactor, float& position);
    // "Wave Blend Amount" and "Fil Blend Shift" back to 0.
    void resetBlend();

private:
    void fitAndShowZoom(int which);

    Veltrana_c* plugin_;
};
