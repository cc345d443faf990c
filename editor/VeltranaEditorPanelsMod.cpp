// The modulation page: the two modulator selectors, the twelve envelope
// panels with their free and tempo-synced knob sets, the five LFO panels,
// the glide panel, the two matrix pages with their row colours, and the
// arpeggiator with its two pages of step pads.
#include "editor/CMIKnob.h"
#include "editor/CMenuKb.h"
#include "editor/CModDepthDisp.h"
#include "editor/CStepSeqPad.h"
#include "editor/TouchControls.h"
#include "editor/VeltranaEditor_c.h"
#include "instrument/Matrix_c.h"
#include "platform/gui/CBitmap.h"
#include "product/Veltrana_c.h"

using VSTGUI::CBitmap;
using VSTGUI::CColor;
using VSTGUI::CRect;

namespace
{

// Two pages of kRowsPerPage rows. The tag ranges depend on this count: sources fill 1570 to 1593,
// destinations follow directly with 1594 to 1617, and the page arrows take 1618 and 1619. More
// slots would run into the neighbouring tags.
constexpr int kMatrixSlots = 24;
constexpr int kRowsPerPage = 12;
constexpr int kModSourceTag = 1570;
constexpr int kMatrixAmountTag = 443;
constexpr int kModDestTag = 1594;
// Both step pages count on from here: steps 0 to 31 use tags 1526 to 1557.
constexpr int kFirstStepTag = 1526;
constexpr int kStepsPerPage = 16;
// The synced time knobs cover their range in 256 pixels of travel.
constexpr float kSyncedDragRange = 128.0f;

} // namespace

// --- envelopes --------------------------------------------------------------------

void VeltranaEditor_c::buildEnvelopePanels()
{
    using panel::kEnvelopeKnobs;
    // Each envelope has three views, twelve apart: header at 50 + e, free knobs at 62 + e and
    // synced knobs at 74 + e. Envelope 3 uses 53, 65 and 77.
    for (int e = 0; e < panel::kEnvelopes; ++e)
    {
        placeControls(getView(50 + e), panel::kEnvelopeHeader, e);
        placeControls(getView(62 + e), kEnvelopeKnobs, e);
        placeControls(getView(62 + e), panel::kEnvelopeScales, e);
        // The synced set reuses the free set's table and positions; the shift alone gives its
        // knobs parameters of their own.
        placeControls(getView(74 + e), kEnvelopeKnobs, e, panel::kSyncedEnvelopeShift);
        // Sync A, H, D, F and R; the sustain knob between them keeps its range.
        for (int k : {0, 1, 2, 4, 5})
        {
            const int tag = panel::tagOf(panel::env(k), e) + panel::kSyncedEnvelopeShift;
            // The knob is looked up by its tag, so this has to run after placeControls() has bound
            // it. A tag without a knob is skipped.
            if (auto* knob = dynamic_cast<CMIKnob*>(getTagEntry(tag).primary))
                knob->setDragRange(kSyncedDragRange);
        }
    }
}

// --- LFOs and glide -----------------------------------------------------------------

void VeltranaEditor_c::buildLfoPanels()
{
    for (int l = 0; l < panel::kLfos; ++l)
        if (CModulFrameKb* frame = getView(32 + l)) placeControls(frame, panel::kLfo, l);
}

void VeltranaEditor_c::buildGlidePanel(CModulFrameKb* frame)
{
    if (frame) placeControls(frame, panel::kGlide, 0);
}

// --- modulator selectors -------------------------------------------------------------

void VeltranaEditor_c::buildModulatorSelectors()
{
    CModulFrameKb* page = getView(15);
    // The tags stand in the order of the labels, not in numerical order: Main is 1277 and comes
    // before Glide at 1276. Reordering one without the other would light the wrong row.
    static constexpr int kLeft[9] = {1260, 1261, 1262, 1263, 1268, 1269, 1270, 1277, 1276};
    static constexpr int kRight[9] = {1264, 1265, 1266, 1267, 1271, 1272, 1273, 1274, 1275};
    addSelectorList(page, 1247, kLeft, 9, 18, 44, getImage(panel::image::kSelectorRows),
                    "Amp 1;Amp 2;Amp 3;Amp 4;Mod 1;Mod 2;Mod 3;Main;Glide");
    addSelectorList(page, 1248, kRight, 9, 1000, 44, getImage(panel::image::kSelectorRows),
                    "Cut 1;Cut 2;Cut 3;Cut 4;LFO 1;LFO 2;LFO 3;LFO 4;LFO 5");
}

// --- matrix ---------------------------------------------------------------------------

void VeltranaEditor_c::buildMatrixPage(CModulFrameKb* frame, int page)
{
    if (!frame) return;
    // At x1.5 the rows sit 2 base pixels lower to meet the artwork's lines.
    const int shift = getGuiSize() == 1 ? 2 : 0;
    for (int r = 0; r < kRowsPerPage; ++r)
    {
        // Page and row give the slot number, which is added to each of the three first tags. Page
        // 1, row 3 is slot 15, with source 1585, amount 458 and destination 1609, at y 54 before
        // the shift.
        const int m = kRowsPerPage * page + r;
        const int y = 12 + 14 * r + shift;
        addMenu(frame, kModSourceTag + m, 20, y, 102, 15, textColour, false, true, 1);
        if (CModDepthDisp* amount =
                addScaledModDepthDisplay(frame, kMatrixAmountTag + m, 124, y, 50, 15))
            amount->setRightClick(true);
        addMenu(frame, kModDestTag + m, 174, y, 136, 15, textColour, false, true, 1);
    }
    // Each arrow works whether or not the other page is in use.
    CTouchOnOff* arrow =
        page == 0
            ? addTouchOnOff(frame, 1618, 155, 1, 0, 0, 96, getImage(panel::image::kMatrixDown))
            : addTouchOnOff(frame, 1619, 155, -1, 1, 0, 0, getImage(panel::image::kMatrixUp));
    if (arrow) arrow->alwaysActive = true;
}

void VeltranaEditor_c::refreshMatrixRows()
{
    // openEditor() sets controlsBuilt before it calls this; earlier calls end here because there
    // are no controls to colour.
    if (!product || !controlsBuilt) return;
    if (!onUiSide())
    {
        // Controls are touched on the UI side only. Elsewhere the request is just noted in a flag,
        // and the release order makes what was written before it visible to a thread that reads
        // the flag with acquire.
        matrixRowsDue.store(true, std::memory_order_release);
        return;
    }
    auto* matrix = dynamic_cast<Matrix_c*>(product->matrixModule());
    if (!matrix) return;
    for (int i = 0; i < kMatrixSlots; ++i)
    {
        const CColor& colour = matrix->isSlotActive(i) ? textColour : lightColour;
        // A menu is registered as its tag's secondary control, while the amount display is the
        // primary one. Looking in the other place would find no menu and leave the colour
        // unchanged.
        for (int tag : {kModSourceTag + i, kModDestTag + i})
            if (auto* menu = dynamic_cast<CMenuWithSub*>(getTagEntry(tag).secondary))
                menu->setFontColor(colour);
        if (CControlKb* amount = getTagEntry(kMatrixAmountTag + i).primary)
            amount->setColor(colour);
    }
    // One redraw of the whole window's frame covers the rows changed above.
    if (frame) frame->invalid();
}

void VeltranaEditor_c::refreshMatrixDestinationMenus()
{
    if (!controlsBuilt) return;
    // Rebuilding a menu is put off in the same way as the row colours, with a flag of its own so
    // that either request can be pending alone.
    if (!onUiSide())
    {
        destinationMenusDue.store(true, std::memory_order_release);
        return;
    }
    for (int i = 0; i < kMatrixSlots; ++i)
        if (auto* menu = dynamic_cast<CMenuWithSub*>(getTagEntry(kModDestTag + i).secondary))
        {
            // The entries are renewed before the redraw is requested, so the menu is drawn from
            // the new list.
            menu->rebuild();
            menu->invalid();
        }
}

// --- arpeggiator ------------------------------------------------------------------------

void VeltranaEditor_c::addStepPads(CModulFrameKb* frame, int firstStep)
{
    CBitmap* background = getImage(panel::image::kStepPad);
    CBitmap* onOff = getImage(panel::image::kStepSwitch);
    if (!frame || !background || !onOff || !synth) return;
    const CColor colours[3] = {kPalette[1], kPalette[1], lightColour};
    const VSTGUI::CCoord w = background->getWidth();
    // The background holds three pictures stacked vertically, and the pad covers one of them.
    const VSTGUI::CCoord h = VSTGUI::CCoord(int(background->getHeight()) / 3);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
        {
            // Steps run left to right, then down. On the second page, with firstStep 16, row 2 and
            // column 1 give step 25 with tag 1551, at base position 82, 70.
            const int n = firstStep + 4 * r + c;
            const VSTGUI::CCoord x = scale(6 + 76 * c), y = scale(2 + 34 * r);
            auto* pad = new CStepSeqPad(CRect(x, y, x + w, y + h), this, kFirstStepTag + n, n,
                                        synth, background, onOff, colours);
            pad->setFont(getFont(int(scale(16))));
            bindControl(pad, kFirstStepTag + n, frame);
        }
}

void VeltranaEditor_c::buildArpeggiatorPages()
{
    if (CModulFrameKb* page = getView(15)) placeControls(page, panel::kArpeggiator, 0);
    addStepPads(getView(47), 0);
    addStepPads(getView(48), kStepsPerPage);
}
