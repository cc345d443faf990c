// The pages of their own: setup, controller assignments and sound identity;
// the controller rows' enables, the parameter display and the setup rows'
// plus-minus display, and the matrix amount displays' units.
#include "editor/CMIKnob.h"
#include "editor/CMenuKb.h"
#include "editor/CParaDisplay.h"
#include "editor/TextDisplays.h"
#include "editor/VeltranaEditor_c.h"
#include "platform/gui/CDrawContext.h"
#include "product/Veltrana_c.h"
#include "core/Lock_c.h"

#include <iterator>

namespace
{

namespace image = panel::image;

constexpr int kPitchRange = 48; // semitones a full amount spans at a pitch destination
// The 24 destinations from 150 to 173 are matrix amounts; subtracting 150 gives the index passed
// to matrixPitchRange.
constexpr int kFirstAmountDestination = 150;
constexpr int kLastAmountDestination = 173;
constexpr bool isPitchDestination(int d)
{
    return d == 0 || d == 11 || d == 22 || d == 33 || d == 80;
}

// Controller-assignment page.
constexpr int kEcsToolTag = 1622;
constexpr int kLeaveEcsTag = 1242;
constexpr int kDeleteAssignmentCommand = 12;
constexpr int kRowsPerColumn = 41;

// The product's tools that no control of the layout posts. A level check's
// first pick plays its test notes, the second measures and asks.
constexpr CCommandMenuKb::Entry kToolEntries[] = {
    {"Clean Up Unused Modules", 25, 0, 0}, {"Level Check Mono", 48, 0, 0},
    {"Level Check Poly", 49, 0, 0},        {"Export Program Folder", 127, 0, 0},
    {"Sound Id Info", 160, 0, 0},
};

} // namespace

CParaDisplay* VeltranaEditor_c::addParaDisplay(CModulFrameKb* frame, int tag, int x, int y)
{
    if (!frame || !product) return nullptr;
    auto* display = new CParaDisplay(makeRect(x, y, x + 50, y + 14), this, tag, product);
    display->setFont(getFont(int(scale(16))));
    display->setColor(textColour);
    bindControl(display, tag, frame);
    return display;
}

CPlusMinusDisplay* VeltranaEditor_c::addPlusMinusDisplay(CModulFrameKb* frame, int tag, int x,
                                                         int y)
{
    const int b = y + 2;
    // Each result is stored by value, since makeRect reuses one rectangle. The whole encloses the
    // 16 high field and both buttons, which are 26 high and meet at x + 88.
    const VSTGUI::CRect whole = makeRect(x, b - 4, x + 116, b + 22);
    const VSTGUI::CRect field = makeRect(x, b, x + 54, b + 16);
    const VSTGUI::CRect minus = makeRect(x + 58, b - 4, x + 88, b + 22);
    const VSTGUI::CRect plus = makeRect(x + 88, b - 4, x + 116, b + 22);
    return addPlusMinusDisplay(frame, tag, whole, field, minus, plus, textColour,
                               getImage(image::kPlus), getImage(image::kMinus));
}

void VeltranaEditor_c::buildSetupPage(CModulFrameKb* frame)
{
    if (!frame) return;
    placeControls(frame, panel::kSetupPage, 0);
    addToolsMenu(frame, 278, 420);
}

// The menu has tag -1 and is added straight to the frame without bindControl, so it stands for no
// parameter; its entries are commands for the product. Each call makes a new menu, which lets the
// setup and sound identity pages each have one.
CCommandMenuKb* VeltranaEditor_c::addToolsMenu(CModulFrameKb* frame, int x, int y)
{
    if (!frame || !product) return nullptr;
    auto* menu = new CCommandMenuKb(scaledSizeRect(x, y, 96, 22), -1, product, "Tools",
                                    kToolEntries, int(std::size(kToolEntries)));
    menu->setFont(getFont(int(scale(14))));
    menu->setFontColor(textColour);
    menu->setBackColor(VSTGUI::CColor{70, 76, 80, 255});
    menu->setFrameColor(VSTGUI::CColor{128, 136, 140, 255});
    menu->setHoriAlign(VSTGUI::kCenterText);
    frame->addView(menu);
    return menu;
}

void VeltranaEditor_c::buildEcsPage()
{
    CModulFrameKb* frame = getView(4);
    if (!frame || !product) return;
    addCommandMenu(frame, kEcsToolTag, 1022, 12, kToolsMenuImage);
    for (int k = 0; k < kLearnRows; ++k)
    {
        // Rows fill a column downwards before the next one starts 340 further right: row 40 is at
        // y 618, row 41 at x 340 and y 58 again.
        const int x0 = 340 * (k / kRowsPerColumn), y = 58 + 14 * (k % kRowsPerColumn);
        // A row uses its base tag and the six after it, so kLearnRowTags must be at least 7 or
        // neighbouring rows would share tags. updateControlEnables relies on the same offsets.
        const int tag = kFirstLearnRowTag + kLearnRowTags * k;
        if (CVarDisplay* cc = addValueDisplay(frame, tag, x0 + 10, y, 46, 16, kPalette[2]))
            cc->setMouseEnabled(false);
        if (CVarDisplay* channel = addValueDisplay(frame, tag + 1, x0 + 54, y, 20, 16, kPalette[2]))
            channel->setMouseEnabled(false);
        auto* target =
            new CParaSelect(makeRect(x0 + 84, y, x0 + 220, y + 14), this, tag + 2, product);
        target->setFont(getFont(int(scale(16))));
        target->setColor(kPalette[2]);
        target->setHoriAlign(VSTGUI::kLeftText);
        target->setMouseEnabled(false);
        bindControl(target, tag + 2, frame);
        addParaDisplay(frame, tag + 3, x0 + 222, y);
        addParaDisplay(frame, tag + 4, x0 + 266, y);
        placeKnob(frame, tag + 5, x0 + 322, y, 127, 19, true);
        // Passes the row index k rather than a tag, so the command knows which assignment to
        // delete. The area has no picture of its own.
        addTouchArea(frame, tag + 6, kDeleteAssignmentCommand, 0, k, x0 + 344, y + 2, 10, 10, false,
                     nullptr, 0);
    }
    addStateButton(frame, kLeaveEcsTag, 1006, 652, getImage(image::kExitButton));
    // Must follow the loop, because it enables or disables the controls just made.
    updateControlEnables();
}

void VeltranaEditor_c::buildSoundIdPage(CModulFrameKb* frame)
{
    if (!frame) return;
    placeControls(frame, panel::kSoundIdPage, 0);
    // Its "Sound Id Info" closes the page again.
    addToolsMenu(frame, 664, 300);
}

// Off the UI side this only raises a flag and returns, leaving the controls to the next idle that
// gets the UI lock.
void VeltranaEditor_c::updateControlEnables()
{
    if (!product) return;
    if (!onUiSide())
    {
        enablesDue.store(true, std::memory_order_release);
        return;
    }
    // Also while the page is built, before the controls count as built.
    for (int k = 0; k < kLearnRows; ++k)
    {
        const int tag = kFirstLearnRowTag + kLearnRowTags * k;
        // A negative target parameter marks a free row. Its two parameter displays, knob and
        // delete area, tags +3 to +6, are then disabled together.
        const bool inUse = product->parameterService().getParameterInt(tag + 2) >= 0;
        for (int t = tag + 3; t <= tag + 6; ++t)
            setParameterEnabled(t, inUse);
    }
}

// Gives each matrix amount display the range that suits its row's destination: 48 for a pitch
// destination, the product's answer for another row's amount, and 0 for the rest. It reads the
// current destinations, so it has to run again after one changes.
void VeltranaEditor_c::refreshExtraDisplays()
{
    if (!product || !areControlsBuilt()) return;
    for (int i = 0; i < kMatrixSlots; ++i)
    {
        const int d = product->parameterService().getParameterInt(kFirstModDestTag + i);
        int range = 0;
        if (isPitchDestination(d))
            range = kPitchRange;
        else if (d >= kFirstAmountDestination && d <= kLastAmountDestination)
            range = product->matrixPitchRange(d - kFirstAmountDestination, 1);
        setDepthRange(kFirstMatrixAmountTag + i, range);
    }
}

void VeltranaEditor_c::idle()
{
    SynthEditor_c::idle();
    if (!product) return;
    // The flags are taken before the work starts, so a request raised while it runs stays set for
    // the next idle instead of being lost.
    const bool enables = enablesDue.exchange(false, std::memory_order_acq_rel);
    const bool rows = matrixRowsDue.exchange(false, std::memory_order_acq_rel);
    const bool menus = destinationMenusDue.exchange(false, std::memory_order_acq_rel);
    if (!enables && !rows && !menus) return;
    Lock_c& uiLock = product->getUiLock();
    // A failed lock does not wait; the work is put off to a later idle.
    if (!uiLock.lock())
    {
        // Only flags that were taken are set again. Writing the local values back unconditionally
        // could store false over a request that arrived in between.
        if (enables) enablesDue.store(true, std::memory_order_release);
        if (rows) matrixRowsDue.store(true, std::memory_order_release);
        if (menus) destinationMenusDue.store(true, std::memory_order_release);
        return;
    }
    // Nothing in this block may return early, or the UI lock would stay held.
    if (areControlsBuilt())
    {
        if (enables) updateControlEnables();
        if (menus) refreshMatrixDestinationMenus();
        if (rows) refreshMatrixRows();
    }
    uiLock.unlock();
}
