// Construction, opening and closing, the frames and named views, keys, the
// GUI size with its scaling, and fonts.
#include "editor/SynthEditor_c.h"

#include "editor/EditorPresenter.h"

#include "platform/gui/CBitmap.h"
#include "platform/gui/CFrame.h"
#include "platform/os/Clock.h"
#include "services/GloLog_c.h"
#include "core/Lock_c.h"
#include "shell/SharedLocks.h"
#include "core/SysGlo_c.h"
#include "shell/Synth.h"

#include <algorithm>

using VSTGUI::CBitmap;
using VSTGUI::CCoord;
using VSTGUI::CFrame;
using VSTGUI::CRect;
using VSTGUI::CView;
using VSTGUI::CViewContainer;

namespace
{
constexpr int kRefreshWaitMs = 50;
}

// A failure here leaves a usable object without a window: with no editBitmap, openEditor answers
// false.
SynthEditor_c::SynthEditor_c(Synth* synth, int parameterCount, int viewSlotCount, int editBitmapId,
                             int backBitmapId, bool zoomEnabled)
    : AEffGUIEditor(synth), synth(synth), viewSlotCount(std::clamp(viewSlotCount, 0, kViewSlots)),
      parameterCount(std::clamp(parameterCount, 0, kTags)), editBitmapId(editBitmapId),
      backBitmapId(backBitmapId), zoomEnabled(zoomEnabled)
{
    if (synth) synth->editorConnection().setEditorLink(this);
    // Fonts and tables exist even when the bitmaps below fail.
    for (int i = 0; i < kFonts; ++i)
        fonts[i] = new VSTGUI::CFontDesc("Arial", std::max(i, kMinFontSize));
    // During construction this virtual call runs this class's own version, not an override of the
    // derived editor.
    resetControlTables();
    // Leaving before the join keeps joinedCache false, so the destructor does not leave a cache
    // this editor never entered.
    if (!sSharedLock)
    {
        gloLog().log("SynthEditor::SynthEditor()", "sSharedLock missing");
        return;
    }
    joinedCache = joinBitmapCache();
    editBitmap = loadBitmap(editBitmapId);
    if (backBitmapId >= 0)
    {
        backBitmap = loadBitmap(backBitmapId);
        if (!backBitmap) return;
    }
    if (!editBitmap) return;
    width = editBitmap->getWidth();
    height = editBitmap->getHeight();
    rect.top = 0;
    rect.left = 0;
    rect.bottom = static_cast<int16_t>(height);
    rect.right = static_cast<int16_t>(width);
    refreshEnabled = true;
}

SynthEditor_c::~SynthEditor_c()
{
    // Clears the link only while it still points here, since another editor may have registered
    // itself since.
    if (synth && synth->editorConnection().getEditorLink() == this)
        synth->editorConnection().setEditorLink(nullptr);
    // Window, frames and controls go while the bitmaps they show are still cached.
    if (frame || isOpen()) closeWindow();
    EditorPresenter::editorClosed(*this);
    gloLog().log("SynthEditor::~SynthEditor()", "");
    controlsBuilt = false;
    // Waits at most 5 x 50 = 250 ms for a refresh in progress, then goes on regardless.
    for (int i = 0; i < kRefreshWaitSteps && refreshBusy.load(); ++i)
        os::sleepMs(kRefreshWaitMs);
    if (joinedCache) leaveBitmapCache();
    for (auto& font : fonts)
    {
        if (font) font->forget();
        font = nullptr;
    }
    bindingResetTables();
}

// Without a plug-in there is no lock to hold, so the answer is false.
bool SynthEditor_c::onUiSide() const
{
    return synth && synth->getUiLock().isHeldByThisThread();
}

// Forgets the views without releasing them, so whoever owns live views must destroy them first, as
// destroyFrames does. Group contents stay; only the count returns to 0.
void SynthEditor_c::resetControlTables()
{
    controlsBuilt = false;
    refreshBusy = false;
    refreshList.clear();
    deferredGroups.clear();
    deferredRelease = false;
    groupCount = 0;
    bindingResetTables();
    for (auto& view : views)
        view = nullptr;
}

// The stored GUI size is applied after opening, because setGuiSize acts only on an editor whose
// controls are built. The opened state is reported to the plug-in even when opening failed.
bool SynthEditor_c::open(void* window)
{
    const bool result = openEditor(window);
    if (synth) synth->editorConnection().setEditorOpen(result);
    if (result) EditorPresenter::editorOpened(*this);
    if (synth && synth->settingsSets().systemSettings())
    {
        const int size =
            synth->settingsSets().systemSettings()->getInt(0, SysGlo_c::kGuiResolution);
        if (size != getGuiSize()) setGuiSize(size);
    }
    return result;
}

// With a window this makes a new kit frame. With null, as from setGuiSize, it keeps the existing
// frame and only rebuilds the main frames inside it.
bool SynthEditor_c::openEditor(void* window)
{
    if (!synth || !editBitmap) return false;
    LifeCycle::HostBusyScope busy(synth->lifeCycle());
    if (window)
    {
        // Opened again without a close: the old window's views go first.
        if (frame) close();
        systemWindow = window;
        parentWindow = window;
        frame =
            new CFrame(CRect(0, 0, editBitmap->getWidth(), editBitmap->getHeight()), window, this);
    }
    // The kit's message and value boxes grow with the panels.
    if (frame) frame->setBoxScalePercent(scale(100));
    // The main frames are built only when absent, so a repeated call with null does not duplicate
    // them.
    if (frame && !mainEditFrame)
    {
        frame->setBackground(nullptr);
        mainEditFrame = new CModulFrameKb(0, 0, editBitmap->getWidth(), editBitmap->getHeight(),
                                          frame, editBitmap, "MainEditFrame");
        // The back frame is created but not added to the window; swapMainFrames attaches it when
        // it is to be shown.
        if (backBitmap)
            mainBackFrame = new CModulFrameKb(0, 0, backBitmap->getWidth(), backBitmap->getHeight(),
                                              frame, backBitmap, "MainBackFrame");
        frame->addView(mainEditFrame);
    }
    return true;
}

// An index begun twice gets two entries, so it also needs two ends.
void SynthEditor_c::beginEdit(int32_t index)
{
    openEdits.push_back(index);
    AEffGUIEditor::beginEdit(index);
}

void SynthEditor_c::endEdit(int32_t index)
{
    const auto open = std::find(openEdits.begin(), openEdits.end(), index);
    // Only one entry is erased per end. An end without a matching begin is still passed to the
    // host.
    if (open != openEdits.end()) openEdits.erase(open);
    AEffGUIEditor::endEdit(index);
}

// Ends the newest edit first and calls the base class directly. The list is moved out beforehand,
// so nothing that reenters during these calls finds the same edits again.
void SynthEditor_c::endOpenEdits()
{
    // A host writing automation would keep these parameters touched.
    const std::vector<int32_t> pending = std::move(openEdits);
    openEdits.clear();
    for (auto it = pending.rbegin(); it != pending.rend(); ++it)
        AEffGUIEditor::endEdit(*it);
}

void SynthEditor_c::close()
{
    endOpenEdits();
    EditorPresenter::editorClosed(*this);
    if (synth) synth->editorConnection().setEditorOpen(false);
    // destroyFrames does nothing unless the controls are built, so a frame opened without them
    // needs the other path.
    if (controlsBuilt)
        destroyFrames(true);
    else
        releaseBareFrames();
    AEffGUIEditor::close();
}

void SynthEditor_c::releaseBareFrames()
{
    if (!frame) return;
    for (CModulFrameKb** main : {&mainEditFrame, &mainBackFrame})
    {
        if (!*main) continue;
        // Removing without release and then forgetting drops the main frame exactly once, whether
        // or not it was attached. The hidden back frame is not a child of the frame.
        if (frame->isChild(*main)) frame->removeView(*main, false);
        (*main)->forget();
        *main = nullptr;
    }
    frame->forget();
    frame = nullptr;
}

// Teardown order matters: open edits end, refreshes stop, named views are separated and released
// one by one, then the main frames, then the kit frame. With releaseFrame false the kit frame
// survives empty for openEditor(nullptr).
void SynthEditor_c::destroyFrames(bool releaseFrame)
{
    if (!controlsBuilt || !frame) return;
    endOpenEdits();
    // Cleared before the wait, so applyRefreshes starts nothing new and a running one stops after
    // its current tag. The wait has to be bounded: a close from inside a control's update would
    // otherwise wait for a flag its own thread holds.
    controlsBuilt = false;
    for (int i = 0; i < kRefreshWaitSteps && refreshBusy.load(); ++i)
        os::sleepMs(kRefreshWaitMs);
    detachRegisteredFrames();
    // Named views the walk cannot reach (under the back frame, under a
    // plain container, beyond the layout's tags) stand alone too, so each
    // is released exactly once below.
    detachAllNamedViews();
    for (auto& view : views)
        if (view && view != mainEditFrame && view != mainBackFrame) destroyView(view);
    // What is left inside the main frames now is unnamed, such as controls placed there directly,
    // and is released with them.
    for (CModulFrameKb* main : {mainEditFrame, mainBackFrame})
        if (main) main->removeAll(true);
    for (CModulFrameKb** main : {&mainEditFrame, &mainBackFrame})
    {
        if (!*main) continue;
        if (frame->isChild(*main)) frame->removeView(*main, false);
    }
    for (CModulFrameKb** main : {&mainEditFrame, &mainBackFrame})
    {
        if (*main) (*main)->forget();
        *main = nullptr;
    }
    if (releaseFrame)
    {
        frame->forget();
        frame = nullptr;
    }
    else
        frame->removeAll(false);
    for (auto& group : groups)
        group.reset();
    resetControlTables();
}

// Detaches without releasing. Nested pairs are searched among the layout's slots only, while
// direct children of the main edit frame are searched in the whole table.
void SynthEditor_c::detachRegisteredFrames()
{
    if (!mainEditFrame) return;
    for (int i = 1; i < viewSlotCount; ++i)
    {
        if (!views[i]) continue;
        for (int j = 1; j < viewSlotCount; ++j)
        {
            if (views[j] && views[i]->isChild(views[j]))
            {
                // Empties the inner view first, so that each view leaves its parent while both are
                // still linked.
                detachFrameChildren(j, viewSlotCount);
                views[i]->removeView(views[j], false);
            }
        }
    }
    for (int i = 1; i < kViewSlots; ++i)
        if (views[i] && views[i] != mainEditFrame && mainEditFrame->isChild(views[i]))
            mainEditFrame->removeView(views[i], false);
}

// Works depth first: a grandchild leaves its parent before that parent is removed from this view.
void SynthEditor_c::detachFrameChildren(int viewTag, int count)
{
    CModulFrameKb* parent = getView(viewTag);
    if (!parent) return;
    count = std::min(count, kViewSlots);
    for (int i = 1; i < count; ++i)
    {
        if (views[i] && parent->isChild(views[i]))
        {
            detachFrameChildren(i, count);
            parent->removeView(views[i], false);
        }
    }
}

void SynthEditor_c::detachAllNamedViews()
{
    for (CModulFrameKb* view : views)
    {
        if (!view || view == mainEditFrame || view == mainBackFrame) continue;
        CView* parent = view->getParentView();
        // The parent's own container is asked, so this also works for parents that have no view
        // tag.
        if (parent && parent->isContainer())
            static_cast<CViewContainer*>(parent)->removeView(view, false);
    }
}

// The view should already be detached from its parent. Taking the holder by reference clears the
// table slot itself, leaving no pointer to the released view.
void SynthEditor_c::destroyView(CModulFrameKb*& holder)
{
    if (!holder) return;
    holder->removeAll(true);
    holder->forget();
    holder = nullptr;
}

// Tags outside the table, 0 and negatives included, give null, so callers can pass a layout's tags
// without checking them.
CModulFrameKb* SynthEditor_c::getView(int viewTag) const
{
    return viewTag >= 1 && viewTag < kViewSlots ? views[viewTag] : nullptr;
}

void SynthEditor_c::addFrame(int viewTag, int x, int y, CBitmap* bitmap, const char* name)
{
    if (viewTag < 1 || viewTag >= kViewSlots || x < 0 || y < 0) return;
    // A tag already in use keeps its first view.
    if (!bitmap || bitmap->getWidth() <= 0 || bitmap->getHeight() <= 0 || views[viewTag]) return;
    // Bitmaps come in the size of the current GUI size already.
    views[viewTag] = new CModulFrameKb(scale(x), scale(y), bitmap->getWidth(), bitmap->getHeight(),
                                       frame, bitmap, name);
}

void SynthEditor_c::removeViewFrom(CViewContainer* container, int viewTag, bool release)
{
    CModulFrameKb* view = getView(viewTag);
    if (!container || !view) return;
    // The slot is cleared only if the view was really removed and released. Without release it
    // keeps the view, which can be attached again later.
    if (container->removeView(view, release) && release) views[viewTag] = nullptr;
}

void SynthEditor_c::removeViewFromView(int parentTag, int childTag, bool release)
{
    removeViewFrom(getView(parentTag), childTag, release);
}

bool SynthEditor_c::onKeyDown(VstKeyCode& key)
{
    if (synth &&
        synth->handleEditorCommand(5, key.character, key.virt + 256 * key.modifier, nullptr))
        return true;
    return AEffGUIEditor::onKeyDown(key);
}

bool SynthEditor_c::onKeyUp(VstKeyCode& key)
{
    if (synth &&
        synth->handleEditorCommand(6, key.character, key.virt + 256 * key.modifier, nullptr))
        return true;
    return AEffGUIEditor::onKeyUp(key);
}

CCoord SynthEditor_c::scale(CCoord v)
{
    if (!zoomEnabled) return v;
    static constexpr int kMultiplier[] = {1, 3, 2};
    static constexpr int kDivisor[] = {1, 2, 1};
    // An out-of-range size is clamped and written back, so getGuiSize then reports the size really
    // used.
    const int size = std::clamp(guiSize.load(std::memory_order_relaxed), 0, kMaxGuiSize);
    guiSize.store(size, std::memory_order_relaxed);
    // Multiplying before dividing keeps the half step: 5 at size 1 gives 15 / 2 = 7.
    return v * kMultiplier[size] / kDivisor[size];
}

// Each corner is scaled by itself, so rectangles that share an edge still meet after rounding. The
// corners may come in either order.
const CRect& SynthEditor_c::makeRect(int x1, int y1, int x2, int y2)
{
    const CCoord sx1 = scale(x1), sy1 = scale(y1), sx2 = scale(x2), sy2 = scale(y2);
    sharedRect =
        CRect(std::min(sx1, sx2), std::min(sy1, sy2), std::max(sx1, sx2), std::max(sy1, sy2));
    return sharedRect;
}

VSTGUI::CFontDesc* SynthEditor_c::getFont(int height)
{
    // The size is also the index into fonts: height 12 gives 9.6, so font 9; height 100 gives 80,
    // held to 48.
    const int size =
        std::clamp(static_cast<int>(static_cast<float>(height) * 0.8f), kMinFontSize, kFonts - 1);
    return fonts[size];
}

// Rebuilds the whole layout inside the same window. Without built controls it returns before
// storing the size.
void SynthEditor_c::setGuiSize(int size)
{
    if (!synth || !controlsBuilt) return;
    refreshEnabled = false;
    destroyFrames(false);
    // Must come after the old layout is gone and before the loads below, since loadBitmap picks
    // the bitmap by the current size.
    guiSize = size;
    editBitmap = loadBitmap(editBitmapId);
    if (backBitmapId >= 0) backBitmap = loadBitmap(backBitmapId);
    // The window stays empty and refreshes stay off until a loadable size comes.
    if (!editBitmap) return;
    resizeEditor(editBitmap->getWidth(), editBitmap->getHeight());
    loadBitmaps();
    openEditor(nullptr);
    refreshEnabled = true;
    if (frame) frame->setDirty(true);
}

// Works without a frame too, then only recording the size. The top and left of rect stay 0 from
// the constructor.
void SynthEditor_c::resizeEditor(int newWidth, int newHeight)
{
    width = newWidth;
    height = newHeight;
    if (frame)
    {
        const CRect area(0, 0, newWidth, newHeight);
        frame->setSize(newWidth, newHeight);
        frame->setViewSize(area, true);
        frame->setMouseableArea(area);
    }
    rect.bottom = static_cast<int16_t>(newHeight);
    rect.right = static_cast<int16_t>(newWidth);
}

// Shows the other main frame. Which one is visible is not stored but read from the kit frame's
// children, so exactly one of the two should be attached.
void SynthEditor_c::swapMainFrames()
{
    if (!mainBackFrame || !backBitmap || !editBitmap || !mainEditFrame || !frame) return;
    CModulFrameKb* shown;
    if (frame->isChild(mainEditFrame))
    {
        // Removed without release, because the hidden frame keeps its controls for the next swap.
        frame->removeView(mainEditFrame, false);
        if (backBitmap->getHeight() != height)
            resizeEditor(backBitmap->getWidth(), backBitmap->getHeight());
        shown = mainBackFrame;
    }
    else
    {
        frame->removeView(mainBackFrame, false);
        CBitmap* background = mainEditFrame->getBackground();
        if (background && background->getHeight() != height)
            resizeEditor(editBitmap->getWidth(), editBitmap->getHeight());
        shown = mainEditFrame;
    }
    frame->addView(shown);
    frame->setDirty(true);
    // Brings the newly attached frame's controls up to date at the next idle call.
    requestFullRefresh();
}

void SynthEditor_c::valueChanged(VSTGUI::CControl* control)
{
    bindingValueChanged(control);
}
