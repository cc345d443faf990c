// The pages of their own: setup, controller assignments and sound identity;
// the controller rows' enables, the parameter display and the setup rows'
// plus-minus display, and the matrix amount displays' units.
#include "editor/CMIKnob.h"
#include "editor/CMenuKb.h"
#include "editor/CParaDisplay.h"
#include "editor/TextDisplays.h"
#include "editor/VeltranaEditor_c.h"
#include "platform/gui/CDrawContext.h"
#include "platform/gui/CTextEdit.h"
#include "product/Veltrana_c.h"
#include "services/FilePath_c.h"
#include "core/Lock_c.h"

#include <iterator>

namespace
{

namespace image = panel::image;

constexpr int kPitchRange = 48; // semitones a full amount spans at a pitch destination
constexpr int kFirstAmountDestination = 150;
constexpr int kLastAmountDestination = 173;
constexpr bool isPitchDestination(int d)
{
    return d == 0 || d == 11 || d == 22 || d == 33 || d == 80;
}

// Setup page.
constexpr int kCloseSetupTag = 1240;
constexpr int kCloseCommand = 55;
constexpr int kVersionTag = 1472;
constexpr int kBendUpTag = 1279;
constexpr int kBendDownTag = 1280;
constexpr int kFirstBendToGenTag = 1281;
constexpr int kFirstBendToFilterTag = 1285;
constexpr int kFmHpModeTag = 1289;
constexpr int kFmHpModeImage = panel::image::kFmHpMode;
constexpr int kGloTuneTag = 1484;
constexpr int kTuningPathTag = 1485;
constexpr int kTuningLoadTag = 1486;
constexpr int kLockArpTag = 1482;
constexpr int kVelCurveTag = 1474;
constexpr int kMwSourceTag = 1476;
constexpr int kAtSourceTag = 1475;
constexpr int kStartupPathTag = 1623;
constexpr int kStartupDialogTag = 1624;
constexpr int kLibraryPathTag = 1625;
constexpr int kShowLibraryCommand = 58;
constexpr int kFirstSetupSwitchTag = 1477; // five switches
constexpr int kLeaveSetupTag = 1241;

// Controller-assignment page.
constexpr int kEcsToolTag = 1622;
constexpr int kLeaveEcsTag = 1242;
constexpr int kDeleteAssignmentCommand = 12;
constexpr int kRowsPerColumn = 41;

// Sound-identity page.
constexpr int kFirstIdHistoryTag = 2530;

// The product's tools that no control of the layout posts. A level check's
// first pick plays its test notes, the second measures and asks.
constexpr CCommandMenuKb::Entry kToolEntries[] = {
    {"Clean Up Unused Modules", 25, 0, 0}, {"Level Check Mono", 48, 0, 0},
    {"Level Check Poly", 49, 0, 0},        {"Export Program Folder", 127, 0, 0},
    {"Sound Id Info", 160, 0, 0},
};
constexpr int kIdHistoryRows = 25;
constexpr int kIdToolsCommand = 60;
constexpr int kIdValueTag = 2557;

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

CPlusMinusDisplay* VeltranaEditor_c::addPlusMinusDisplay(CModulFrameKb* frame, int tag, int y)
{
    const int b = y + 2;
    const VSTGUI::CRect whole = makeRect(374, b - 4, 490, b + 22);
    const VSTGUI::CRect field = makeRect(374, b, 428, b + 16);
    const VSTGUI::CRect minus = makeRect(432, b - 4, 462, b + 22);
    const VSTGUI::CRect plus = makeRect(462, b - 4, 490, b + 22);
    return addPlusMinusDisplay(frame, tag, whole, field, minus, plus, textColour,
                               getImage(image::kPlus), getImage(image::kMinus));
}

void VeltranaEditor_c::buildSetupPage(CModulFrameKb* frame)
{
    if (!frame) return;
    addTouchArea(frame, kCloseSetupTag, kCloseCommand, -1, -1, 0, 40, 128, 80, false, nullptr, 0);
    if (VSTGUI::CTextEdit* version =
            addTextField(frame, kVersionTag, 118, 91, 160, 14, textColour, 0, VSTGUI::kLeftText))
        version->setMouseEnabled(false);
    addPlusMinusDisplay(frame, kBendUpTag, 100);
    addPlusMinusDisplay(frame, kBendDownTag, 140);
    for (int j = 0; j < 4; ++j)
    {
        addStateButton(frame, kFirstBendToGenTag + j, 548 + 30 * j, 98,
                       getImage(image::kBendToOsc + j));
        addStateButton(frame, kFirstBendToFilterTag + j, 548 + 30 * j, 138,
                       getImage(image::kBendToFilter + j));
    }
    // Its picture is not among the layout's list; the cache holds it like the others.
    addRadioButton(frame, kFmHpModeTag, 376, 182, 1, 3, loadBitmap(kFmHpModeImage), true);
    addPlusMinusDisplay(frame, kGloTuneTag, 310);
    if (CLabelKb* tuning =
            addParameterLabelOneColour(frame, kTuningPathTag, 376, 272, 206, 16, textColour))
        tuning->setShowsPath(true);
    addFileDialogButton(frame, kTuningLoadTag, "Load Microtuning", "TUN format", tuningMasks,
                        FilePath_c("NoteFreqTables"), 0, 548, 268, getImage(image::kOpenButton));
    addStateButton(frame, kLockArpTag, 372, 352, getImage(image::kCheckButton));
    placeKnob(frame, kVelCurveTag, 728, 102, 128, 26, false);
    const int menuY = 160 + static_cast<int>(scale(2));
    addMenu(frame, kMwSourceTag, 728, menuY, 112, 16, textColour, false, true, VSTGUI::kCenterText);
    addMenu(frame, kAtSourceTag, 904, menuY, 112, 16, textColour, false, true, VSTGUI::kCenterText);
    if (CLabelKb* startup =
            addParameterLabelOneColour(frame, kStartupPathTag, 726, 232, 232, 15, textColour))
        startup->setShowsPath(true);
    addFileDialogButton(frame, kStartupDialogTag, "Set Startup Sound", "FXP format", programMasks,
                        FilePath_c("."), 0, 962, 228, getImage(image::kOpenButton));
    if (CLabelKb* library =
            addParameterLabelOneColour(frame, kLibraryPathTag, 726, 272, 284, 15, textColour))
    {
        library->setShowsPath(true);
        library->setMouseEnabled(true);
        library->setCommand(product, kShowLibraryCommand, 0, 0);
    }
    for (int j = 0; j < 5; ++j)
        addStateButton(frame, kFirstSetupSwitchTag + j, 726, 328 + 24 * j,
                       getImage(image::kCheckButton));
    addStateButton(frame, kLeaveSetupTag, 1006, 652, getImage(image::kExitButton));
    addToolsMenu(frame, 278, 420);
}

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
        const int x0 = 340 * (k / kRowsPerColumn), y = 58 + 14 * (k % kRowsPerColumn);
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
        addTouchArea(frame, tag + 6, kDeleteAssignmentCommand, 0, k, x0 + 344, y + 2, 10, 10, false,
                     nullptr, 0);
    }
    addStateButton(frame, kLeaveEcsTag, 1006, 652, getImage(image::kExitButton));
    updateControlEnables();
}

void VeltranaEditor_c::buildSoundIdPage(CModulFrameKb* frame)
{
    if (!frame) return;
    for (int i = 0; i < kIdHistoryRows; ++i)
        addParameterLabelOneColour(frame, kFirstIdHistoryTag + i, 40, 72 + 20 * i, 610, 18,
                                   textColour);
    addTouchArea(frame, 2555, kIdToolsCommand, 0, 2555, 664, 76, 132, 36, false, nullptr, 0);
    addTouchArea(frame, 2556, kIdToolsCommand, 0, 2556, 664, 134, 132, 32, false, nullptr, 0);
    addTouchArea(frame, 2558, kIdToolsCommand, 0, 2558, 664, 226, 132, 32, false, nullptr, 0);
    addValueDisplay(frame, kIdValueTag, 716, 168, 36, 24, VSTGUI::CColor{160, 160, 160, 255});
    // Its "Sound Id Info" closes the page again.
    addToolsMenu(frame, 664, 300);
}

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
        const bool inUse = product->parameterService().getParameterInt(tag + 2) >= 0;
        for (int t = tag + 3; t <= tag + 6; ++t)
            setParameterEnabled(t, inUse);
    }
}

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
    const bool enables = enablesDue.exchange(false, std::memory_order_acq_rel);
    const bool rows = matrixRowsDue.exchange(false, std::memory_order_acq_rel);
    const bool menus = destinationMenusDue.exchange(false, std::memory_order_acq_rel);
    if (!enables && !rows && !menus) return;
    Lock_c& uiLock = product->getUiLock();
    if (!uiLock.lock())
    {
        if (enables) enablesDue.store(true, std::memory_order_release);
        if (rows) matrixRowsDue.store(true, std::memory_order_release);
        if (menus) destinationMenusDue.store(true, std::memory_order_release);
        return;
    }
    if (areControlsBuilt())
    {
        if (enables) updateControlEnables();
        if (menus) refreshMatrixDestinationMenus();
        if (rows) refreshMatrixRows();
    }
    uiLock.unlock();
}
