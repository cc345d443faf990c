// The framework's editor: the window the host opens for the plug-in. It owns
// the kit frame with the two main frames "MainEditFrame" and "MainBackFrame",
// a table of 767 named containers (view tags 1..767), the control groups, the
// refresh list that parameter changes fill and its idle call applies, the GUI
// size (1, 1.5 or 2 times) with its coordinate scaling, 49 fonts, and the
// process-wide bitmap cache shared by every editor of every instance. The
// product's editor derives from it and builds the layout into the frames.
//
// Threads: views are touched only on the user-interface side, that is by a
// thread holding the plug-in's user-interface lock (the dispatcher's and the
// idle timer's threads). From any other thread, the audio thread included,
// queueParameterUpdate only lists the tag, requestFullRefresh only raises its
// flag, and group updates and control releases wait for the next idle call.
#pragma once

#include "editor/CControlListenerKb.h"
#include "editor/CModulFrameKb.h"
#include "editor/ControlGroup_c.h"
#include "editor/RefreshList_c.h"
#include "editor/SynthEditorBinding.h"
#include "platform/gui/CColor.h"
#include "platform/gui/CFontDesc.h"
#include "platform/vst/AEffGUIEditor.h"
#include "services/FileMaskList_c.h"
#include "shell/SynthEditorLink.h"

#include <atomic>
#include <memory>
#include <span>
#include <vector>

class CFileDialog4Kb;
class CLabelKb;
class CMenuECS;
class CMenuFreq;
class CMenuWithSub;
class CModDepthDisp;
class COnLightKb;
class COnOffBar;
class COnOffButtonFile;
class COnOffButtonKb;
class CPlusMinusDisplay;
class CRadioButtonKb;
class CSliderKb;
class CTouchAreaKb;
class CTouchOnOff;
class CTouchState;
class CTriggerPad;
class CVarDisplay;
class FilePath_c;
class Synth;

namespace VSTGUI
{
class CBitmap;
class CControl;
class CTextEdit;
class CViewContainer;
class CVuMeter;
} // namespace VSTGUI

class SynthEditor_c : public AEffGUIEditor, public CControlListenerKb, public SynthEditorLink
{
public:
    static constexpr int kTags = 8192;
    static constexpr int kViewSlots = 768; // slot 0 is never used
    static constexpr int kMaxGroups = 256;
    static constexpr int kFonts = 49;
    static constexpr int kMinFontSize = 4;
    static constexpr int kCacheSlots = 601; // resource numbers 0..600
    static constexpr int kSizeStep = 200;   // resource numbers per GUI size
    static constexpr int kMaxGuiSize = 2;
    static constexpr int kRefreshWaitSteps = 5; // of 50 ms: waits for a refresh in progress
    static constexpr int kFruityHost = 6;

    // backBitmapId -1: no back frame. zoomEnabled false: coordinates and
    // bitmap numbers ignore the GUI size.
    SynthEditor_c(Synth* synth, int parameterCount, int viewSlotCount, int editBitmapId,
                  int backBitmapId, bool zoomEnabled);
    ~SynthEditor_c() override;

    // Host side (user-interface thread).
    bool open(void* window) override;
    void close() override;
    void idle() override;
    // Gestures of the controls on their way to the host; each begun edit is
    // kept until its end, so closing the window can end what is in progress.
    void beginEdit(int32_t index) override;
    void endEdit(int32_t index) override;
    // Command 5 (press) and 6 (release) to the plug-in first, then the kit's default.
    bool onKeyDown(VstKeyCode& key) override;
    bool onKeyUp(VstKeyCode& key) override;
    void setParameter(VstInt32 index, float value) override
    {
        (void)index;
        (void)value;
    }

    virtual void resetControlTables();
    // Empties the process-wide bitmap cache.
    virtual void unloadBitmaps();
    // Builds the kit frame (with a window; without one the frame stays) and the main frames.
    virtual bool openEditor(void* window);
    virtual void destroyFrames(bool releaseFrame);
    // After a control-group pass that changed something.
    virtual void onControlGroupsChanged() {}
    virtual void refreshExtraDisplays() {}
    virtual VSTGUI::CFontDesc* getFont(int height);
    // One rectangle per editor, valid until the next call.
    virtual const VSTGUI::CRect& makeRect(int x1, int y1, int x2, int y2);
    // Shows members[index] in container; removes only the first member found
    // attached there. A tag without a view (0 among them) is skipped.
    virtual void selectGroupFrame(CModulFrameKb* container, const int* members, int index,
                                  bool& changed);
    virtual void reattachFrame(int containerTag, int childTag);
    virtual int getMaxGuiSize() const { return kMaxGuiSize; }
    void releaseControls() override;
    // Any thread. immediate: on the user-interface side also updated at once.
    void queueParameterUpdate(int tag, bool immediate) override;
    // Any thread.
    void requestFullRefresh() override;
    void onCurrentPartChanged() override {}
    virtual void refreshAllParameters();
    virtual void updateParameter(int tag, bool fromIdle);
    void swapMainFrames() override;
    virtual void setGuiSize(int size);
    int getGuiSize() const override { return guiSize.load(std::memory_order_relaxed); }
    // Any thread: setGuiSize at the next idle call.
    void requestGuiSize(int size) override
    {
        pendingGuiSize.store(size, std::memory_order_release);
    }
    // Removes and releases the view's children, releases the view, clears the holder.
    virtual void destroyView(CModulFrameKb*& holder);
    // The product loads every bitmap of its layout here.
    virtual void loadBitmaps() {}
    virtual void resizeEditor(int newWidth, int newHeight);
    virtual void detachRegisteredFrames();
    virtual void detachFrameChildren(int viewTag, int count);

    // Control listener. What a control reports reaches the parameter binding.
    void valueChanged(VSTGUI::CControl* control) override;
    VSTGUI::CCoord scaleCoordinate(VSTGUI::CCoord value) override { return scale(value); }
    void controlTouched(VSTGUI::CControl* control, bool rightButton) override;
    void controlReleased(VSTGUI::CControl* control) override;
    void controlCommand(VSTGUI::CControl* control, int argument) override;
    void hovered(VSTGUI::CControl* control, const VSTGUI::CPoint& point) override;

    // Parameter binding (SynthEditorBinding.cpp). Each does nothing without a
    // plug-in, a control or a container; tags are clamped.
    void bindControl(CControlKb* control, int tag, VSTGUI::CViewContainer* container);
    // Every entry i gets tags[i] and that tag's default.
    void bindControlToTags(CControlKb* control, const int* tags, int n,
                           VSTGUI::CViewContainer* container);
    // Entries bound to first..first+n-1; entry 0 ends with the last tag's default.
    void bindControlRun(CControlKb* control, int firstTag, int n,
                        VSTGUI::CViewContainer* container);
    // Entries bound to first, tags[0..n-1]; entry 0 ends with the last tag's default.
    void bindControlFirstAndTags(CControlKb* control, int firstTag, const int* tags, int n,
                                 VSTGUI::CViewContainer* container);
    void bindSecondaryControl(VSTGUI::CControl* control, int tag,
                              VSTGUI::CViewContainer* container);
    // The factory's type code of a tag (BindingTagEntry).
    void setTagType(int tag, int type);
    void setParameterEnabled(int tag, bool enabled);
    void setControlFont(int tag, VSTGUI::CFontDesc* font);
    void setControlAlignment(int tag, int alignment);
    void setDepthRange(int tag, int range);
    // Sends the control's step or changed entries to the plug-in.
    void applyControlChanges(VSTGUI::CControl* control);
    const BindingTagEntry& getTagEntry(int tag) const { return tagTable[clampTag(tag)]; }
    Edit& getEdit(int tag) { return edits[clampTag(tag)]; }

    // Control factory (SynthEditorFactory.cpp). Positions and explicit sizes
    // are in base pixels and scale with the GUI size; sizes taken from a
    // bitmap are used as they are (the cache already holds the bitmap of the
    // current size). Each answers the new control, bound and added to the
    // container, or null and makes nothing when a required object or size is
    // missing.
    //
    // The rectangle at the scaled (x, y) with the bitmap's width and its
    // height / frames; empty without a bitmap or with frames below 1.
    VSTGUI::CRect bitmapFrameRect(int x, int y, const VSTGUI::CBitmap* bitmap, int frames);
    // The scaled (x, y) with the width and height each scaled by itself.
    VSTGUI::CRect scaledSizeRect(int x, int y, int width, int height);
    // From the scaled (x, y) to the scaled far corner (x + width, y + height).
    VSTGUI::CRect scaledCornerRect(int x, int y, int width, int height);
    // Width -1 with a bitmap: the bitmap's width and half its height.
    CTouchAreaKb* addTouchArea(VSTGUI::CViewContainer* container, int tag, int command, int valueA,
                               int valueB, int x, int y, int width, int height, bool repeat,
                               VSTGUI::CBitmap* bitmap, int frameCount);
    // Invisible; posts command 51 with -1, -1.
    CTouchAreaKb* addCommandTouchArea(VSTGUI::CViewContainer* container, int tag, int x, int y,
                                      int width, int height);
    // Three pictures in the bitmap.
    CTouchOnOff* addTouchOnOff(VSTGUI::CViewContainer* container, int tag, int command, int valueA,
                               int valueB, int x, int y, VSTGUI::CBitmap* bitmap);
    CTouchState* addTouchState(VSTGUI::CViewContainer* container, int tag, int x, int y,
                               VSTGUI::CBitmap* bitmap);
    CTriggerPad* addTriggerPad(VSTGUI::CViewContainer* container, VSTGUI::CBitmap* bitmap, int tag,
                               int x, int y);
    // rows < 0: one picture per cell (columns x -rows), else grid off above, grid on below.
    CRadioButtonKb* addRadioButton(VSTGUI::CViewContainer* container, int tag, int x, int y,
                                   int columns, int rows, VSTGUI::CBitmap* bitmap, bool rowMajor);
    // One picture per value of the tag's declared range.
    COnOffButtonKb* addStateButton(VSTGUI::CViewContainer* container, int tag, int x, int y,
                                   VSTGUI::CBitmap* bitmap);
    COnOffButtonFile* addFileButton(VSTGUI::CViewContainer* container, int tag, int x, int y,
                                    int fontHeight, VSTGUI::CBitmap* bitmap, int pathParameter,
                                    bool nameOnly, bool stepZones);
    COnOffButtonFile* addFileButtonSized(VSTGUI::CViewContainer* container, int tag, int x, int y,
                                         int fontHeight, int width, int height, int pathParameter,
                                         bool nameOnly, bool stepZones);
    // The dialog remembers no folder; it starts in startFolder.
    CFileDialog4Kb* addFileDialogButton(VSTGUI::CViewContainer* container, int tag,
                                        const char* title, const char* description,
                                        const FileMaskList_c& masks, const FilePath_c& startFolder,
                                        int mode, int x, int y, VSTGUI::CBitmap* bitmap);
    // Position scaled, width and height as given. With a remember key the
    // dialog opens in the folder remembered under it, else in startFolder.
    CFileDialog4Kb* addFileDialogButtonFull(VSTGUI::CViewContainer* container, int tag,
                                            const char* title, const char* description,
                                            const FileMaskList_c& masks, const char* rememberKey,
                                            const FilePath_c& startFolder, int mode,
                                            VSTGUI::CBitmap* bitmap, int x, int y, int width,
                                            int height);
    CFileDialog4Kb* addFileDialogButtonSized(VSTGUI::CViewContainer* container, int tag,
                                             const char* title, const char* description,
                                             const FileMaskList_c& masks, const char* rememberKey,
                                             int mode, VSTGUI::CBitmap* bitmap, int x, int y,
                                             int width, int height);
    void bindControlType2(CControlKb* control, int tag, VSTGUI::CViewContainer* container);
    // 1 to 16 cells; gap in pixels between cells.
    COnOffBar* addOnOffBar(VSTGUI::CViewContainer* container, int tag, int cellCount, int x, int y,
                           VSTGUI::CBitmap* bitmapA, VSTGUI::CBitmap* bitmapB, int gap);
    COnLightKb* addLight(VSTGUI::CViewContainer* container, int tag, int x, int y,
                         VSTGUI::CBitmap* bitmap, int lightMode);
    // The track from (x, y), width by height; the control reaches half the
    // handle beyond both ends of the track and is centred on it across.
    CSliderKb* addSlider(int tag, int x, int y, int width, int height, VSTGUI::CBitmap* handle,
                         VSTGUI::CViewContainer* container);
    VSTGUI::CVuMeter* addVuMeter(VSTGUI::CViewContainer* container, int tag, int x, int y,
                                 VSTGUI::CBitmap* onBitmap, VSTGUI::CBitmap* offBitmap,
                                 int segments, int style);

    // The cached bitmap of a base number at the current GUI size; null when it
    // does not exist. The cache keeps it until the last editor goes.
    VSTGUI::CBitmap* loadBitmap(int number);
    CModulFrameKb* getView(int viewTag) const;
    // A named container at the scaled position with the bitmap's size; not added anywhere.
    void addFrame(int viewTag, int x, int y, VSTGUI::CBitmap* bitmap, const char* name);
    void removeViewFrom(VSTGUI::CViewContainer* container, int viewTag, bool release);
    void removeViewFromView(int parentTag, int childTag, bool release);
    // Control factory: menus, text fields, displays and labels
    // (SynthEditorFactoryText.cpp). Positions are base pixels, scaled here; a
    // size from a bitmap is already the GUI size's. Each answers the control
    // it made (owned by the container), null when a required object or size
    // is missing.
    // Width and height unscaled; binds the menu as the tag's option menu.
    CMenuWithSub* addMenuWithSub(VSTGUI::CViewContainer* container, int tag, int x, int y,
                                 int width, int height, const VSTGUI::CColor& fontColour,
                                 VSTGUI::CBitmap* bitmap, int alignment, bool stripPrefix,
                                 bool styleFlag, bool showText);
    CMenuWithSub* addMenu(VSTGUI::CViewContainer* container, int tag, int x, int y, int width,
                          int height, const VSTGUI::CColor& fontColour, bool styleFlag,
                          bool showText, int alignment);
    CMenuWithSub* addBitmapMenu(VSTGUI::CViewContainer* container, int tag, int x, int y,
                                const VSTGUI::CColor& fontColour, VSTGUI::CBitmap* bitmap,
                                bool styleFlag, bool showText, int alignment);
    // The bitmap holds the button's two pictures.
    CMenuECS* addControllerMenu(VSTGUI::CViewContainer* container, int tag, int x, int y,
                                const VSTGUI::CColor& fontColour, VSTGUI::CBitmap* bitmap);
    // A negative width with a bitmap takes the size of one of its two pictures.
    CMenuFreq* addFrequencyMenu(VSTGUI::CViewContainer* container, int tag, int x, int y, int width,
                                int height, const VSTGUI::CColor& fontColour,
                                VSTGUI::CBitmap* bitmap, int companionTag, int textOffset,
                                int alignment);
    // The far corner (x + width, y + height) is scaled.
    VSTGUI::CTextEdit* addTextField(VSTGUI::CViewContainer* container, int tag, int x, int y,
                                    int width, int height, const VSTGUI::CColor& colour, int style,
                                    int alignment);
    CVarDisplay* addValueDisplay(VSTGUI::CViewContainer* container, int tag, int x, int y,
                                 int width, int height, const VSTGUI::CColor& colour);
    // Pixels as given, unscaled.
    CModDepthDisp* addModDepthDisplay(VSTGUI::CViewContainer* container, int tag, int x, int y,
                                      int width, int height);
    CModDepthDisp* addScaledModDepthDisplay(VSTGUI::CViewContainer* container, int tag, int x,
                                            int y, int width, int height);
    // Rectangles as given (the layout makes them with makeRect).
    CPlusMinusDisplay*
    addPlusMinusDisplay(VSTGUI::CViewContainer* container, int tag, const VSTGUI::CRect& rect,
                        const VSTGUI::CRect& textZone, const VSTGUI::CRect& minusZone,
                        const VSTGUI::CRect& plusZone, const VSTGUI::CColor& colour,
                        VSTGUI::CBitmap* plusBitmap, VSTGUI::CBitmap* minusBitmap);
    // Labels: the far corner is scaled.
    CLabelKb* addTagLabel(VSTGUI::CViewContainer* container, int tag, int x, int y, int width,
                          int height, const VSTGUI::CColor& colour, int alignment);
    // Shows the parameter's text in colours[k], k chosen by colourTag (-1: colours[0] only).
    CLabelKb* addParameterLabel(VSTGUI::CViewContainer* container, int tag, int colourTag, int x,
                                int y, int width, int height, const VSTGUI::CColor colours[4]);
    CLabelKb* addParameterLabelOneColour(VSTGUI::CViewContainer* container, int tag, int x, int y,
                                         int width, int height, const VSTGUI::CColor& colour);

    // Members beyond 22 are ignored; a 257th group is dropped.
    void addControlGroup(int parameter, int containerTag, std::span<const int> memberTags);
    // Any thread; -1 for every group.
    void updateControlGroups(int parameter) override;
    // v at the current GUI size (x1, x1.5, x2, truncated toward zero).
    VSTGUI::CCoord scale(VSTGUI::CCoord v);

    bool areControlsBuilt() const { return controlsBuilt.load(std::memory_order_acquire); }
    int getGroupCount() const { return groupCount; }
    const ControlGroup_c& getGroup(int i) const { return groups[i]; }
    CModulFrameKb* getMainEditFrame() const { return mainEditFrame; }
    CModulFrameKb* getMainBackFrame() const { return mainBackFrame; }
    int getWidth() const { return width; }
    int getHeight() const { return height; }
    Synth* getSynth() const { return synth; }
    bool isFullRefreshPending() const { return refreshList.isFullRequested(); }
    int getRefreshCount() const { return refreshList.count(); }
    // Editors alive in the process that joined the bitmap cache.
    static int getLiveEditorCount();

protected:
    // Joining (constructor) and leaving (destructor) the bitmap cache; the
    // last editor to leave empties it. An editor that did not join does not leave.
    static bool joinBitmapCache();
    void leaveBitmapCache();
    // True on the thread that holds the plug-in's user-interface lock.
    bool onUiSide() const;
    // Deferred work and the refresh list, applied by idle.
    void runDeferredWork();
    void applyRefreshes();
    // Releases main frames and frame of an editor that never built its controls.
    void releaseBareFrames();
    // Ends every edit a control began and did not end (its release will never come).
    void endOpenEdits();
    // Takes every named view out of whatever container holds it.
    void detachAllNamedViews();
    // Puts child into container on top, taking it out of another parent first.
    void attachOnTop(CModulFrameKb* container, VSTGUI::CView* child);

    // The binding's part of the editor's operations.
    void bindingUpdateParameter(int tag, bool fromIdle);
    void bindingRefreshAll();
    void bindingReleaseControls();
    void bindingValueChanged(VSTGUI::CControl* control);
    void bindingResetTables();
    static int clampTag(int tag) { return tag < 0 ? 0 : (tag >= kTags ? kTags - 1 : tag); }
    int clampToCount(int tag) const;
    int clampBelowCount(int tag) const;
    void giveDefault(CControlKb* control, int entry, int tag);
    // The factory's last steps for every menu: the tag's option menu.
    void bindMenu(CMenuWithSub* menu, int tag, VSTGUI::CViewContainer* container);

    // User-interface side.
    std::vector<int32_t> openEdits; // tags, one entry per begun and not yet ended edit
    CModulFrameKb* mainEditFrame = nullptr;
    CModulFrameKb* mainBackFrame = nullptr;
    VSTGUI::CBitmap* editBitmap = nullptr; // held by the cache
    VSTGUI::CBitmap* backBitmap = nullptr; // held by the cache; null when none
    VSTGUI::CColor textColour{255, 255, 255, 255};
    VSTGUI::CColor lightColour{255, 255, 255, 255};
    VSTGUI::CColor darkColour{0, 0, 0, 255};
    int height = 0; // pixels
    int width = 0;  // pixels
    Synth* synth;
    void* parentWindow = nullptr;
    int viewSlotCount;
    int parameterCount;
    ControlGroup_c groups[kMaxGroups];
    int groupCount = 0;
    int editBitmapId;
    int backBitmapId; // -1: none
    bool zoomEnabled;
    CModulFrameKb* views[kViewSlots] = {};
    VSTGUI::CFontDesc* fonts[kFonts] = {};
    FileMaskList_c tuningMasks{"*.tun"};
    FileMaskList_c programMasks{"*.fxp"};
    VSTGUI::CRect sharedRect;
    bool joinedCache = false;
    std::unique_ptr<BindingTagEntry[]> tagTable = std::make_unique<BindingTagEntry[]>(kTags);
    std::unique_ptr<Edit[]> edits = std::make_unique<Edit[]>(kTags);

    // shared: atomics
    std::atomic<bool> controlsBuilt{false};
    std::atomic<bool> refreshEnabled{true};
    std::atomic<bool> refreshBusy{false};
    std::atomic<int> guiSize{0}; // 0, 1 or 2
    RefreshList_c refreshList;
    RefreshList_c deferredGroups; // parameters whose groups wait for idle; full = all
    std::atomic<bool> deferredRelease{false};
    std::atomic<int> pendingGuiSize{-1}; // -1: none
};
