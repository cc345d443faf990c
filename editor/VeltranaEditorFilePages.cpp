// The file pages, the preset stepping buttons and the save-sound button.
// Each file page shows one list as a table of 5 columns and 30 rows with its
// title, an optional target radio and one or two close buttons; command 55
// with 0 closes with the page's own action, with 1 only returns to page 0.
#include "editor/ButtonsKb.h"
#include "editor/CFileTable_c.h"
#include "editor/CModulFrameKb.h"
#include "editor/VeltranaEditor_c.h"
#include "product/Veltrana_c.h"
#include "services/FileDialog_c.h"
#include "shell/Synth.h"

using namespace VSTGUI;

namespace
{

namespace image = panel::image;

constexpr int kCloseCommand = 55;
constexpr int kSaveCommand = 13;
constexpr int kPresetSavePathTag = 1290;
constexpr int kPrevPresetTag = 1292;
constexpr int kNextPresetTag = 1293;
constexpr int kLoadTargetTag = 1345;
constexpr int kTableColumns = 5;
constexpr int kTableRows = 30;

struct FilePage
{
    int frame;
    int tableTag;
    int list; // 0 banks, 1 programs, 2 waveforms, 3 filter shapes
    bool threeWay, twoWay, secondClose, doubleClick;
};

// A page's other controls take their tags from tableTag: +1 second close, +2 close, +3 title, +4
// radio. Ranges must not collide: page 6 can have no radio, since 1332 + 4 is already the table of
// page 7.
constexpr FilePage kFilePages[] = {
    {6, 1332, 0, false, false, false, false}, {7, 1336, 1, false, false, true, true},
    {10, 1340, 2, true, false, true, true},   {11, 1351, 3, false, false, true, true},
    {12, 1346, 2, false, true, false, true},  {13, 1355, 3, false, false, false, true},
};

} // namespace

// Turns a length in GUI pixels back into base pixels, the unit the layout is written in. Size 1 is
// one and a half times the base, size 2 double; integer division drops the remainder, so 1000 at
// size 1 gives 666.
int VeltranaEditor_c::unscale(int v) const
{
    switch (getGuiSize())
    {
    case 1:
        return v * 2 / 3;
    case 2:
        return v / 2;
    default:
        return v;
    }
}

void VeltranaEditor_c::buildFilePages()
{
    if (!synth) return;
    CModulFrameKb* nameFrame = getView(3);
    addTouchOnOff(nameFrame, kPrevPresetTag, 16, -1, 0, 418, 10, getImage(image::kPreviousProgram));
    addTouchOnOff(nameFrame, kNextPresetTag, 15, -1, 0, 448, 10, getImage(image::kNextProgram));
    if (CFileDialog4Kb* save =
            addFileDialogButton(getView(1), kPresetSavePathTag, "Save Sound", "Standard FXP format",
                                programMasks, FilePath_c("my sounds"), FileDialog_c::kSaveFile, 804,
                                618, getImage(image::kSaveSound)))
        save->setAltCommand(kSaveCommand, kPresetSavePathTag, 0);

    for (const FilePage& page : kFilePages)
    {
        // Stays null when the product is missing for lists 2 and 3; the page is still built, with
        // a null list.
        FileList_c* list = nullptr;
        if (page.list == 0) list = synth->programStore().getBankList(0);
        if (page.list == 1) list = synth->programStore().getProgramList(0);
        if (page.list == 2 && product) list = &product->waveformFiles();
        if (page.list == 3 && product) list = &product->filterShapeFiles();
        buildFileTablePage(getView(page.frame), page.tableTag, list, page.threeWay, page.twoWay,
                           page.secondClose, page.doubleClick);
    }
    // Frame 14 is filled once here, outside the loop, because it is not a file page:
    // addLayoutGroups places it inside page 10.
    addRadioButton(getView(14), kLoadTargetTag, 36, 2, 2, 1, getImage(image::kAb), true);
}

void VeltranaEditor_c::buildFileTablePage(CModulFrameKb* frame, int tag, FileList_c* list,
                                          bool threeWay, bool twoWay, bool secondClose,
                                          bool doubleClick)
{
    if (!frame || !synth) return;
    // Leaves 16 base pixels on either side and rounds down to a multiple of the column count, so
    // that columns get equal whole widths: a frame 1058 wide gives 1026 / 5 * 5 = 1025.
    const int width =
        (unscale(int(frame->getViewSize().width())) - 32) / kTableColumns * kTableColumns;
    // The same rounding for rows, with 46 above the table and at least 90 below it, where the
    // close buttons stand. A height of 700 gives 564 / 30 * 30 = 540, or 18 per row.
    const int height =
        (unscale(int(frame->getViewSize().height())) - 46 - 90) / kTableRows * kTableRows;
    const CRect place = scaledCornerRect(16, 46, width, height);
    const CColor normal{uint8_t(textColour.red * 0.7f), uint8_t(textColour.green * 0.7f),
                        uint8_t(textColour.blue * 0.7f), 255};
    // The font size is one row's height taken from the scaled rectangle, so it must not go through
    // scale() again.
    auto* table =
        new CFileTable_c(place, this, tag, synth, kTableColumns, kTableRows, list,
                         getFont(int(place.height()) / kTableRows), normal, textColour, 0, false);
    table->setDoubleClick(doubleClick);
    bindControl(table, tag, frame);

    addStateButton(frame, tag + 3, 176, 10, getImage(image::kFilePageTitle));
    setParameterEnabled(tag + 3, false); // shows the title the plug-in set
    // On page 10 this tag is 1344, the one whose control group shows frame 14 for its first two
    // entries and nothing for the third.
    if (threeWay) addRadioButton(frame, tag + 4, 740, 14, 3, 1, getImage(image::kAbBoth), true);
    if (twoWay) addRadioButton(frame, tag + 4, 740, 14, 2, 1, getImage(image::kAb), true);
    addTouchArea(frame, tag + 2, kCloseCommand, 0, tag, 1006, 652, 30, 24, false,
                 getImage(image::kClose), 0);
    if (secondClose)
        addTouchArea(frame, tag + 1, kCloseCommand, 1, tag, 962, 652, 30, 24, false,
                     getImage(image::kKeep), 0);
}
