// The product's editor: the framework editor with the product's figures
// (2559 tags, view tags 1..265, main picture 1, no back page, zoom on), its
// colours and file masks, and the images of its layout taken from the shared
// cache at construction and after every GUI size change. Opening builds the
// pages into the main frame and refreshes every control; the page switch
// shows the setup page through the editor-state parameters.
#pragma once

#include "editor/EffectPanelTable.h"
#include "editor/PanelTable.h"
#include "editor/SynthEditor_c.h"

#include <array>
#include <atomic>
#include <span>

class CMIKnob;
class CCommandMenuKb;
class CSliderN5;
class FileList_c;
class CRadioInfo2;
class CWaveDisplay2_c;
class Veltrana_c;
class CParaDisplay;
class CPlusMinusDisplay;

class VeltranaEditor_c : public SynthEditor_c
{
public:
    static constexpr int kTags = 2559;
    static constexpr int kViewSlots = 266;
    static constexpr int kMainBitmap = 1;
    static constexpr int kImageCount = 147;
    static constexpr int kSetupVisibleTag = 1236;
    static constexpr int kEditPageTag = 1230;
    static constexpr int kFirstModDestTag = 1594; // the matrix's 24 "Mod Dest" tags
    static constexpr int kModDestTags = 24;
    static constexpr int kExactnessTag = 1224;
    static constexpr int kVelocityToVolumeTag = 1223;
    static constexpr int kMainVolumeTag = 1222;
    static constexpr int kKnobImage = 100;
    static constexpr int kLargeKnobImage = 106;
    static constexpr int kKnobPictures = 101;
    static constexpr int kMainEditViewTag =
        265; // the framework's main edit frame in the view table

    explicit VeltranaEditor_c(Synth* synth);
    ~VeltranaEditor_c() override;

    // For the product's creator slot.
    static AEffEditor* create(Veltrana_c& plugin);

    static constexpr int kMatrixSlots = 24;
    static constexpr int kFirstMatrixAmountTag = 443;
    static constexpr int kLearnRows = 123;
    static constexpr int kFirstLearnRowTag = 1626; // 7 tags per row
    static constexpr int kLearnRowTags = 7;

    bool openEditor(void* window) override;
    void idle() override;
    // The controller-assignment rows whose assignment is unused cannot be
    // touched. Any thread: off the user-interface side it waits for the next idle call.
    void updateControlEnables() override;
    // Each matrix slot's amount display counts in semitones while its chain ends at a pitch.
    void refreshExtraDisplays() override;
    // A parameter display of 50 x 14 base pixels at (x, y).
    CParaDisplay* addParaDisplay(CModulFrameKb* frame, int tag, int x, int y);
    // A setup-page row at base (x, y): value field, minus and plus zones.
    using SynthEditor_c::addPlusMinusDisplay;
    CPlusMinusDisplay* addPlusMinusDisplay(CModulFrameKb* frame, int tag, int x, int y);
    void updateParameter(int tag, bool fromIdle) override;
    void swapMainFrames() override;
    void loadBitmaps() override;
    // The matrix rows: the text colour for a slot in use, the second colour
    // otherwise; the destination menus' entries anew after an effect type
    // change. Asked off the user-interface side, they wait for the next idle.
    void refreshMatrixRows() override;
    void refreshMatrixDestinationMenus() override;

    // The level-bar editors of the curve pages (VeltranaEditorRangeSliders.cpp).
    static constexpr int kProfileSliderTag = 1359;
    static constexpr int kFilterCurveSliderTag = 1360;
    void setRangeSlidersFullRange(bool on) override;
    void setRangeSliderZoom(int selector, float zoom, float position) override;
    void setRangeSliderPattern(int selector, const EditPattern_c& pattern) override;
    void setRangeSlidersCurve(float x) override;
    void resetRangeSliders() override;
    int rangeSliderStepAt(int tag, double x, double y) override;
    // The slider of a selector (0 or more: profile, below 0: filter curve)
    // while the window holds it; null otherwise.
    CSliderN5* rangeSlider(int selector) const;

    Veltrana_c* getProduct() const { return product; }
    // The effect panels' knob grid: ten cells, cell numbers clamped to 0..9.
    static int gridX(int cell);
    static int gridY(int cell);
    // The image of a resource id of the layout's list at the current size; null when not listed or
    // missing.
    VSTGUI::CBitmap* getImage(int id) const;
    static const std::array<int, kImageCount>& imageIds();

protected:
    // The layout's frames and the main page's global controls (VeltranaEditorFrames.cpp).
    virtual void buildFrames();
    // The main page's panels: enters the main edit frame as view 265,
    // creates frames 15 to 262 and fills them (VeltranaEditorEditPages.cpp).
    virtual void buildEditPages();
    // The curve edit pages (VeltranaEditorCurvePages.cpp): frame 30 around the
    // harmonic profile's level-bar editor, frame 31 around the filter
    // curve's, each with its pattern panel (frame 263 or 264).
    void buildProfileEditPage(CModulFrameKb* frame);
    void buildFilterCurveEditPage(CModulFrameKb* frame);
    void buildCurvePage(CModulFrameKb* frame, bool profile);
    // The file pages' tables and buttons, the preset buttons, the save-sound
    // button and the load target radio (VeltranaEditorFilePages.cpp).
    void buildFilePages();
    // One file page: the table of tag a over the list, the title a + 3, the
    // target radio a + 4 of three or two cells, the close buttons a + 2 and
    // (second) a + 1.
    void buildFileTablePage(CModulFrameKb* frame, int tag, FileList_c* list, bool threeWay,
                            bool twoWay, bool secondClose, bool doubleClick);
    // A scaled length back in base pixels.
    int unscale(int v) const;
    // The glide panel's controls in frame 86 (VeltranaEditorPanelsMod.cpp).
    virtual void buildGlidePanel(CModulFrameKb* frame);
    // One matrix page's rows: page 0 in frame 16, page 1 in frame 17 (VeltranaEditorPanelsMod.cpp).
    virtual void buildMatrixPage(CModulFrameKb* frame, int page);

    // Panel helpers (VeltranaEditorPanels.cpp). Places are base pixels in
    // the frame; bitmaps are those of the current GUI size.
    // n rows of a quarter of the bitmap's height; labels split at ';'.
    CRadioInfo2* addSelectorList(CModulFrameKb* frame, int selectorTag, const int* indicatorTags,
                                 int n, int x, int y, VSTGUI::CBitmap* bitmap, const char* labels);
    CMIKnob* addKnob(CModulFrameKb* frame, int tag, int x, int y, int pictures,
                     VSTGUI::CBitmap* bitmap, bool inverted);
    // A menu of commands (file, tools) shown as a small labelled button
    // picture instead of its entry's text.
    static constexpr int kFileMenuImage = 142;
    static constexpr int kToolsMenuImage = 161;
    CMenuWithSub* addCommandMenu(CModulFrameKb* frame, int tag, int x, int y, int image);
    // 198 x 140 at (x, y + 2); secondTag -1: no phase. A click posts 145
    // with the oscillator and filterFlag (0 waveform, -1 filter curve).
    CWaveDisplay2_c* addWaveDisplay(CModulFrameKb* frame, int tag, int secondTag, int x, int y,
                                    const float* const* curve, int points,
                                    const VSTGUI::CColor& colour, int oscillator, int filterFlag,
                                    int lineMode);
    // A panel table's rows in their order: instance index of the panel
    // (tags and extra frames step with it), tags shifted by tagShift.
    void placeControls(CModulFrameKb* frame, std::span<const panel::Control> rows, int index,
                       int tagShift = 0);
    // The oscillator and filter panels (VeltranaEditorPanels.cpp).
    void buildOscillatorPanels();
    void buildOscillatorSelector();
    void buildOscillatorPanel(CModulFrameKb* frame, int i);
    void buildFilterPanel(CModulFrameKb* frame, int i);
    // The modulation page (VeltranaEditorPanelsMod.cpp).
    void buildEnvelopePanels();
    void buildLfoPanels();
    void buildModulatorSelectors();
    void buildArpeggiatorPages();
    void addStepPads(CModulFrameKb* frame, int firstStep);
    // The effect slots (VeltranaEditorPanelsFx.cpp).
    void buildEffectSlots();
    void addFxSelector(CModulFrameKb* frame);
    void buildEffectSlotHeaders(CModulFrameKb* frame);
    // A knob through the tag's edit binding, optionally with its value label
    // standing on its top edge.
    CMIKnob* addEditKnob(CModulFrameKb* frame, int tag, int x, int y, VSTGUI::CBitmap* bitmap,
                         bool withLabel);
    // A time knob without label and its sync menu above and left of it.
    void addTimedKnob(CModulFrameKb* frame, int knobTag, int syncTag, int x, int y);
    // One effect type's panel from its row of the effect panel table.
    void buildEffectPanel(CModulFrameKb* frame, const fxpanel::Panel& panel, int firstTag);
    void buildMasterEqPanel(CModulFrameKb* frame);
    // Frames 15 to 262 with their names, places and images; the edit pages' first step.
    void createEditPageFrames();
    // The control groups of the layout, in their order.
    void addLayoutGroups();
    // The pages of their own (VeltranaEditorPages.cpp).
    void buildSetupPage(CModulFrameKb* frame);
    void buildEcsPage();
    void buildSoundIdPage(CModulFrameKb* frame);
    // The tools menu of the setup and sound-identity pages.
    CCommandMenuKb* addToolsMenu(CModulFrameKb* frame, int x, int y);
    // A film-strip knob of the given picture count, sized by one picture.
    CMIKnob* placeKnob(CModulFrameKb* frame, int tag, int x, int y, int image, int pictures,
                       bool inverted);

    Veltrana_c* product; // null when the plug-in is not the product
    std::atomic<bool> enablesDue{false};
    // Matrix refreshes asked off the user-interface side, done at the next idle.
    std::atomic<bool> matrixRowsDue{false};
    std::atomic<bool> destinationMenusDue{false};
    FileMaskList_c waveformMasks{"*.vkg"};
    FileMaskList_c filterShapeMasks{"*.vkf"};
    std::array<VSTGUI::CBitmap*, kImageCount> images{}; // held by the cache
    static constexpr VSTGUI::CColor kPalette[5] = {{34, 39, 42, 255},
                                                   {128, 212, 253, 255},
                                                   {123, 138, 131, 255},
                                                   {0, 68, 102, 255},
                                                   {88, 92, 93, 255}};
};
