// The product's layout: the frame tree, the main page's global controls, the
// page builders' calls and the control groups that switch pages and panels.
// A builder finds its frames by view tag, so every frame exists before the
// builder that fills it runs.
#include "editor/CMIKnob.h"
#include "editor/VeltranaEditor_c.h"
#include "platform/gui/CBitmap.h"
#include "platform/gui/CDrawContext.h"

#include <initializer_list>
#include <vector>

namespace
{

namespace image = panel::image;

struct FramePlace
{
    int viewTag;
    int x; // base pixels inside the container that shows it
    int y;
    int image;
    const char* name;
};

// Pages, the name bar and its two displays, the pattern panels and the load
// target, in the order they are created.
constexpr FramePlace kPageFrames[] = {
    {1, 0, 0, 1, "Main Front Frame"},
    {2, 0, 0, 2, "Setup Frame"},
    {3, 322, 608, 19, "Bank/Preset Name Frame"},
    {8, 2, 6, 14, "Bank Preset Display Frame"},
    {4, 0, 0, 4, "ECS Editing Frame"},
    {5, 0, 0, 9, "Sound Id Frame"},
    {9, 2, 6, 14, "Global Para Display Frame"},
    {6, 0, 0, 3, "Bank Frame"},
    {7, 0, 0, 3, "Preset Frame"},
    {10, 0, 0, 3, "Load Gen Frame"},
    {11, 0, 0, 3, "Load Fil Frame"},
    {12, 0, 0, 3, "Blend Gen Frame"},
    {13, 0, 0, 3, "Blend Fil Frame"},
    {263, 118, 314, 42, "Gen Pattern Frame"},
    {264, 118, 314, 42, "Fil Pattern Frame"},
    {14, 822, 12, 18, "Osc File Load with \"To\" Frame"},
};

constexpr const char* kOscFilNames[] = {"OscFil 0", "OscFil 1", "OscFil 2", "OscFil 3"};
constexpr const char* kOscTunNames[] = {"OscTun 0", "OscTun 1", "OscTun 2", "OscTun 3"};
constexpr const char* kOscPhaNames[] = {"OscPha 0", "OscPha 1", "OscPha 2", "OscPha 3"};
constexpr const char* kEnvNames[] = {"Env 0", "Env 1", "Env 2", "Env 3", "Env 4",  "Env 5",
                                     "Env 6", "Env 7", "Env 8", "Env 9", "Env 10", "Env 11"};
constexpr const char* kEnFNames[] = {"EnF 0", "EnF 1", "EnF 2", "EnF 3", "EnF 4",  "EnF 5",
                                     "EnF 6", "EnF 7", "EnF 8", "EnF 9", "EnF 10", "EnF 11"};
constexpr const char* kEnSNames[] = {"EnS 0", "EnS 1", "EnS 2", "EnS 3", "EnS 4",  "EnS 5",
                                     "EnS 6", "EnS 7", "EnS 8", "EnS 9", "EnS 10", "EnS 11"};
constexpr const char* kLfoNames[] = {"LFO 0", "LFO 1", "LFO 2", "LFO 3", "LFO 4"};
constexpr const char* kLfoDaNames[] = {"LFODA 0", "LFODA 1", "LFODA 2", "LFODA 3", "LFODA 4"};
constexpr const char* kLfoPhNames[] = {"LFOPh 0", "LFOPh 1", "LFOPh 2", "LFOPh 3", "LFOPh 4"};

constexpr int kOscillators = 4;
constexpr int kEnvelopes = 12;
constexpr int kLfos = 5;
constexpr int kSlots = 6;
constexpr int kEffectTypes = 14;

// The effect panels of a slot in the order they are created: name, image,
// view tag of slot 0 (slot s adds s); the wet frame is 84 tags further.
struct EffectPanel
{
    const char* name;
    const char* wetName;
    int image;
    int firstViewTag;
};
constexpr EffectPanel kEffectPanels[kEffectTypes] = {
    {"Dly 0..5", "Dly 0..5 Wet", 50, 95},  {"StD 0..5", "StD 0..5 Wet", 51, 101},
    {"PPD 0..5", "PPD 0..5 Wet", 52, 107}, {"Cho 0..5", "Cho 0..5 Wet", 53, 113},
    {"StC 0..5", "StC 0..5 Wet", 54, 119}, {"Fla 0..5", "Fla 0..5 Wet", 55, 125},
    {"Pha 0..5", "Pha 0..5 Wet", 56, 131}, {"Rev 0..5", "Rev 0..5 Wet", 57, 137},
    {"Crs 0..5", "Crs 0..5 Wet", 58, 143}, {"GFi 0..5", "GFi 0..5 Wet", 59, 149},
    {"Wav 0..5", "Wav 0..5 Wet", 60, 155}, {"Gat 0..5", "Gat 0..5 Wet", 61, 161},
    {"Cmp 0..5", "Cmp 0..5 Wet", 63, 167}, {"PEQ 0..5", "PEQ 0..5 Wet", 64, 173},
};
constexpr int kWetTagOffset = 84;
// Slot 0's panel view tag of each effect type, in type order.
constexpr int kPanelByType[kEffectTypes] = {113, 119, 167, 143, 95,  107, 101,
                                            173, 149, 125, 161, 131, 137, 155};

// Parameters that select frames.
constexpr int kEditPage = VeltranaEditor_c::kEditPageTag;
constexpr int kLoadModeTag = 1344;
constexpr int kGloDisplayActiveTag = 1235;
constexpr int kOscFilSelectTag = 1246;
constexpr int kLeftModSelectTag = 1247;
constexpr int kRightModSelectTag = 1248;
constexpr int kArpPageTag = 1249;
constexpr int kFxSelectorTag = 1250;
constexpr int kMatrixSelectTag = 1251;
constexpr int kEditorOffFilGenTag = 1232;
constexpr int kOscEditModeTag = 1442;
constexpr int kFilEditModeTag = 1443;
constexpr int kGlideModeTag = 1197;
constexpr int oscFreeRunTag(int i)
{
    return 15 * i + 4;
}
constexpr int envSyncTag(int e)
{
    return 124 + 23 * e;
}
constexpr int fxTypeTag(int s)
{
    return 492 + 117 * s;
}
constexpr int lfoModeTag(int l)
{
    return 391 + 11 * l;
}
constexpr int lfoFreeRunTag(int l)
{
    return 396 + 11 * l;
}

// The main page's global controls share the strip below the panels with the
// name bar (322..800): menus, audition pad and undo on the left, the setup
// button and the knobs on the right of the save button.
constexpr int kGuiResolutionTag = 1231;
constexpr int kChordModeTag = 1483;
constexpr int kVoicesTag = 1225;
constexpr int kNotesOnTag = 1487;
constexpr int kUndoTag = 1296;
constexpr int kRedoTag = 1297;
constexpr int kUndoCommand = 26;
constexpr int kRedoCommand = 27;
constexpr int kLearnModeTag = 1278;
constexpr int kBankSelectorTag = 1243;
constexpr int kSoundSelectorTag = 1245;
constexpr int kPresetLoadPathTag = 1291;
constexpr int kGlobalDisplayTag = 1233;
constexpr int kFirstUsageLightTag = 1488; // velocity, pitch wheel, mod wheel, aftertouch
constexpr int kMatrixFileIoTag = 1525;

} // namespace

void VeltranaEditor_c::createEditPageFrames()
{
    // The page switch shows its pages in the main edit frame.
    if (mainEditFrame) views[kMainEditViewTag] = mainEditFrame;
    auto make = [this](int viewTag, int x, int y, int image, const char* name)
    { addFrame(viewTag, x, y, getImage(image), name); };
    for (int i = 0; i < kOscillators; ++i)
    {
        make(18 + i, 58, 0, 21, kOscFilNames[i]);
        make(22 + i, 0, 124, 15, kOscTunNames[i]);
        make(26 + i, 214, 148, 40, kOscPhaNames[i]);
    }
    make(15, 0, 214, 24, "Modulation");
    make(31, 0, 214, 29, "Fil Edit Controls");
    make(30, 0, 214, 28, "Osc Edit Controls");
    make(16, 360, 26, 25, "Matrix  1..12");
    make(17, 360, 26, 26, "Matrix 13..24");
    make(47, 126, 250, 34, "Arp 0");
    make(48, 126, 250, 34, "Arp 1");
    make(49, 126, 250, 38, "Arp Info");
    for (int e = 0; e < kEnvelopes; ++e)
    {
        // The cutoff envelopes 4 to 7 stand in the right modulator place.
        make(50 + e, e >= 4 && e <= 7 ? 704 : 72, 0, 31, kEnvNames[e]);
        make(62 + e, 0, 26, 35, kEnFNames[e]);
        make(74 + e, 0, 26, 36, kEnSNames[e]);
    }
    for (int l = 0; l < kLfos; ++l)
    {
        make(32 + l, 704, 0, 33, kLfoNames[l]);
        make(42 + l, 104, 126, 41, kLfoPhNames[l]);
        make(37 + l, 160, 122, 44, kLfoDaNames[l]);
    }
    make(86, 72, 0, 32, "Glide Main");
    make(87, 154, 44, 39, "Glide Bend Enabled");
    for (int s = 0; s < kSlots; ++s)
    {
        make(89 + s, 540, 220, 91, "FxA 0..5");
        for (const EffectPanel& panel : kEffectPanels)
            make(panel.firstViewTag + s, 0, 24, panel.image, panel.name);
        for (const EffectPanel& panel : kEffectPanels)
            make(panel.firstViewTag + kWetTagOffset + s, 380, 24, 92, panel.wetName);
    }
    make(88, 540, 220, 93, "Master EQ");
}

void VeltranaEditor_c::addLayoutGroups()
{
    auto group = [this](int tag, int container, std::initializer_list<int> members)
    { addControlGroup(tag, container, std::span<const int>(members.begin(), members.size())); };
    group(kEditPage, kMainEditViewTag, {1, 2, 4, 6, 7, 10, 11, 12, 13, 5});
    // The name bar follows the page into the four pages that show it.
    group(kEditPage, 1, {3, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    group(kEditPage, 6, {0, 0, 0, 3, 0, 0, 0, 0, 0, 0});
    group(kEditPage, 7, {0, 0, 0, 0, 3, 0, 0, 0, 0, 0});
    group(kEditPage, 5, {0, 0, 0, 0, 0, 0, 0, 0, 0, 3});
    group(kLoadModeTag, 10, {14, 14, 0});
    group(kGloDisplayActiveTag, 3, {8, 9});
    group(kOscFilSelectTag, 1, {18, 19, 20, 21});
    group(kOscFilSelectTag, 1, {22, 23, 24, 25});
    for (int i = 0; i < kOscillators; ++i)
        group(oscFreeRunTag(i), 18 + i, {26 + i, 0});
    group(kFxSelectorTag, 15, {89, 90, 91, 92, 93, 94, 88});
    group(kLeftModSelectTag, 15, {50, 51, 52, 53, 58, 59, 60, 61, 86});
    group(kRightModSelectTag, 15, {54, 55, 56, 57, 32, 33, 34, 35, 36});
    group(kMatrixSelectTag, 15, {16, 17});
    group(kArpPageTag, 15, {47, 48, 49});
    for (int e = 0; e < kEnvelopes; ++e)
        group(envSyncTag(e), 50 + e, {62 + e, 74 + e});
    for (int wet = 0; wet <= kWetTagOffset; wet += kWetTagOffset)
        for (int s = 0; s < kSlots; ++s)
        {
            int members[kEffectTypes];
            for (int t = 0; t < kEffectTypes; ++t)
                members[t] = kPanelByType[t] + wet + s;
            addControlGroup(fxTypeTag(s), 89 + s, members);
        }
    group(kEditorOffFilGenTag, 1, {15, 31, 30});
    group(kOscEditModeTag, 30, {0, 0, 263, 0, 0});
    group(kFilEditModeTag, 31, {0, 0, 264});
    for (int l = 0; l < kLfos; ++l)
        group(lfoModeTag(l), 32 + l, {37 + l, 0, 37 + l});
    for (int l = 0; l < kLfos; ++l)
        group(lfoFreeRunTag(l), 32 + l, {42 + l, 0, 42 + l});
    group(kGlideModeTag, 86, {0, 0, 0, 87});
}

CMIKnob* VeltranaEditor_c::placeKnob(CModulFrameKb* frame, int tag, int x, int y, int image,
                                     int pictures, bool inverted)
{
    VSTGUI::CBitmap* strip = getImage(image);
    if (!strip || !frame || pictures < 1) return nullptr;
    // The image is already at the GUI size; only the place scales.
    const VSTGUI::CCoord w = strip->getWidth();
    const VSTGUI::CCoord h = strip->getHeight() / pictures;
    const VSTGUI::CCoord left = scale(x), top = scale(y);
    auto* knob = new CMIKnob(VSTGUI::CRect(left, top, left + w, top + h), this, tag, strip,
                             pictures, inverted, 0);
    bindControl(knob, tag, frame);
    return knob;
}

void VeltranaEditor_c::buildFrames()
{
    for (const FramePlace& place : kPageFrames)
        addFrame(place.viewTag, place.x, place.y, getImage(place.image), place.name);
    CModulFrameKb* mainPage = getView(1);

    addControllerMenu(mainPage, kGuiResolutionTag, 10, 650, textColour, getImage(image::kSizeMenu));
    addRadioButton(mainPage, kChordModeTag, 114, 656, 3, 1, getImage(image::kChordMode), true);
    placeKnob(mainPage, kExactnessTag, 874, 624, kKnobImage, kKnobPictures, false);
    addMenu(mainPage, kVoicesTag, 8, 622, 40, 15, textColour, false, true, VSTGUI::kCenterText);
    addTriggerPad(mainPage, getImage(image::kAuditionPad), kNotesOnTag, 60, 612);
    addTouchArea(mainPage, kUndoTag, kUndoCommand, 0, 0, 240, 616, 28, 40, false,
                 getImage(image::kUndo), 0);
    addTouchArea(mainPage, kRedoTag, kRedoCommand, 0, 0, 272, 616, 28, 40, false,
                 getImage(image::kRedo), 0);
    CModulFrameKb* bankDisplay = getView(8);
    addFileButton(bankDisplay, kBankSelectorTag, 0, 0, 25, getImage(image::kBankButton),
                  kPresetLoadPathTag, false, false);
    addFileButton(bankDisplay, kSoundSelectorTag, 160, 0, 25, getImage(image::kSoundButton),
                  kPresetLoadPathTag, true, false);
    // The hover text ("Harm 134 Amp -97 dB Phase 0.0") needs the display's
    // whole width and a font a little below the line's height.
    addParameterLabelOneColour(getView(9), kGlobalDisplayTag, 8, 4, 344, 24, textColour);
    setControlFont(kGlobalDisplayTag, getFont(int(scale(18))));

    buildEditPages();
    buildFilePages();

    CModulFrameKb* nameBar = getView(3);
    for (int i = 0; i < 4; ++i)
        addLight(nameBar, kFirstUsageLightTag + i, 362 + 24 * (i % 2), 6 + 16 * (i / 2),
                 getImage(image::kActivityLight + i), 0);
    addControllerMenu(mainPage, kLearnModeTag, 56, 650, textColour, getImage(image::kLearnMenu));
    addStateButton(mainPage, kSetupVisibleTag, 804, 648, getImage(image::kSetupButton));
    placeKnob(mainPage, kVelocityToVolumeTag, 922, 624, kKnobImage, kKnobPictures, false);
    placeKnob(mainPage, kMainVolumeTag, 976, 620, kLargeKnobImage, kKnobPictures, false);

    buildGlidePanel(getView(86));
    addCommandMenu(getView(15), kMatrixFileIoTag, 674, 2, kFileMenuImage);
    buildMatrixPage(getView(16), 0);
    buildMatrixPage(getView(17), 1);

    buildSetupPage(getView(2));
    buildEcsPage();
    buildSoundIdPage(getView(5));

    addLayoutGroups();
}
