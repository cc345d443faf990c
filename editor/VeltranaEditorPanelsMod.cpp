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

constexpr int kEnvelopes = 12;
constexpr int kEnvelopeBlock = 23; // host parameters per envelope, from 112
constexpr int kLfos = 5;
constexpr int kLfoBlock = 11; // from 388
constexpr int kMatrixSlots = 24;
constexpr int kRowsPerPage = 12;
constexpr int kModSourceTag = 1570;
constexpr int kMatrixAmountTag = 443;
constexpr int kModDestTag = 1594;
constexpr int kFirstStepTag = 1526;
constexpr int kStepsPerPage = 16;
constexpr int kEnvelopeTimePictures = 101;
constexpr int kCurvePictures = 51;
// The synced time knobs cover their range in 256 pixels of travel.
constexpr float kSyncedDragRange = 128.0f;

int envTag(int e, int k)
{
    return 112 + kEnvelopeBlock * e + k;
}
int lfoTag(int l, int k)
{
    return 388 + kLfoBlock * l + k;
}

struct EnvelopeKnob
{
    int k, image, pictures, x, y;
    bool inverted;
};

// Top row at y 18, 70 pixels apart; second row at 64; curve row at 76.
constexpr EnvelopeKnob kEnvelopeKnobs[] = {
    {0, 107, 101, 10, 18, false},  {2, 107, 101, 80, 18, false}, {3, 107, 101, 150, 18, false},
    {5, 107, 101, 220, 18, false}, {1, 102, 101, 48, 64, false}, {4, 103, 101, 188, 64, false},
    {6, 126, 51, 18, 76, true},    {7, 125, 51, 104, 76, false}, {8, 125, 51, 158, 76, false},
    {9, 125, 51, 244, 76, false},
};

} // namespace

// --- envelopes --------------------------------------------------------------------

void VeltranaEditor_c::addEnvelopeKnobs(CModulFrameKb* frame, int baseTag)
{
    for (const EnvelopeKnob& knob : kEnvelopeKnobs)
        addKnob(frame, baseTag + knob.k, knob.x, knob.y, knob.pictures, getImage(knob.image),
                knob.inverted);
}

void VeltranaEditor_c::addEnvelopeHeader(CModulFrameKb* frame, int syncTag, int fileIoTag)
{
    addStateButton(frame, syncTag, 10, 4, getImage(110));
    addCommandMenu(frame, fileIoTag, 246, 2, kFileMenuImage);
}

void VeltranaEditor_c::addEnvelopeKnobsWithScales(CModulFrameKb* frame, int baseTag)
{
    addEnvelopeKnobs(frame, baseTag);
    addKnob(frame, baseTag + 10, 80, 130, kEnvelopeTimePictures, getImage(103), false);
    addKnob(frame, baseTag + 11, 150, 130, kEnvelopeTimePictures, getImage(103), false);
}

void VeltranaEditor_c::addSyncEnvelopeKnobs(CModulFrameKb* frame, int baseTag)
{
    addEnvelopeKnobs(frame, baseTag);
    // Sync A, H, D, F and R; the sustain knob between them keeps its range.
    for (int k : {0, 1, 2, 4, 5})
        if (auto* knob = dynamic_cast<CMIKnob*>(getTagEntry(baseTag + k).primary))
            knob->setDragRange(kSyncedDragRange);
}

void VeltranaEditor_c::buildEnvelopePanels()
{
    for (int e = 0; e < kEnvelopes; ++e)
    {
        addEnvelopeHeader(getView(50 + e), envTag(e, 12), 1501 + e);
        addEnvelopeKnobsWithScales(getView(62 + e), envTag(e, 0));
        addSyncEnvelopeKnobs(getView(74 + e), envTag(e, 13));
    }
}

// --- LFOs and glide -----------------------------------------------------------------

void VeltranaEditor_c::buildLfoPanel(CModulFrameKb* frame, CModulFrameKb* delayFrame, int l)
{
    if (!frame) return;
    addCommandMenu(frame, 1513 + l, 246, 2, kFileMenuImage);
    addRadioButton(frame, lfoTag(l, 3), 10, 30, 3, 1, getImage(123), true);
    addRadioButton(frame, lfoTag(l, 2), 10, 58, 3, 3, getImage(122), true);
    addMenu(frame, lfoTag(l, 4), 10, 120, 70, 14, textColour, false, true, 1);
    addFrequencyMenu(frame, lfoTag(l, 0), 108, 29, -1, 0, textColour, getImage(114), lfoTag(l, 1),
                     0, 1);
    addKnob(frame, lfoTag(l, 1), 112, 44, kEnvelopeTimePictures, getImage(107), false);
    addKnob(frame, lfoTag(l, 9), 170, 50, kEnvelopeTimePictures, getImage(103), false);
    addKnob(frame, lfoTag(l, 10), 222, 50, kEnvelopeTimePictures, getImage(102), false);
    addKnob(delayFrame, lfoTag(l, 5), 6, 6, kEnvelopeTimePictures, getImage(102), false);
    addKnob(delayFrame, lfoTag(l, 6), 62, 6, kEnvelopeTimePictures, getImage(102), false);
    addKnob(getView(42 + l), lfoTag(l, 7), 0, 0, kEnvelopeTimePictures, getImage(102), false);
    addStateButton(frame, lfoTag(l, 8), 10, 186, getImage(112));
}

void VeltranaEditor_c::buildLfoPanels()
{
    for (int l = 0; l < kLfos; ++l)
        buildLfoPanel(getView(32 + l), getView(37 + l), l);
}

void VeltranaEditor_c::buildGlidePanel(CModulFrameKb* frame)
{
    if (!frame) return;
    addMenu(frame, 1197, 10, 30, 86, 14, kPalette[1], false, true, 1);
    addFrequencyMenu(frame, 1194, 96, 29, -1, 0, textColour, getImage(114), 1193, 0, 1);
    addKnob(frame, 1193, 100, 45, kEnvelopeTimePictures, getImage(102), false);
    addStateButton(frame, 1196, 10, 56, getImage(182));
    addKnob(frame, 1195, 60, 90, kCurvePictures, getImage(125), false);
    addKnob(getView(87), 1210, 4, 4, kEnvelopeTimePictures, getImage(103), false);
    for (int i = 0; i < 4; ++i)
    {
        addStateButton(frame, 1198 + i, 72 + 30 * i, 126, getImage(116 + i));
        addStateButton(frame, 1202 + i, 72 + 30 * i, 156, getImage(116 + i));
        addStateButton(frame, 1206 + i, 72 + 30 * i, 186, getImage(186 + i));
    }
}

// --- modulator selectors -------------------------------------------------------------

void VeltranaEditor_c::buildModulatorSelectors()
{
    CModulFrameKb* page = getView(15);
    static constexpr int kLeft[9] = {1260, 1261, 1262, 1263, 1268, 1269, 1270, 1277, 1276};
    static constexpr int kRight[9] = {1264, 1265, 1266, 1267, 1271, 1272, 1273, 1274, 1275};
    addSelectorList(page, 1247, kLeft, 9, 18, 44, getImage(132),
                    "Amp 1;Amp 2;Amp 3;Amp 4;Mod 1;Mod 2;Mod 3;Main;Glide");
    addSelectorList(page, 1248, kRight, 9, 1000, 44, getImage(132),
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
        const int m = kRowsPerPage * page + r;
        const int y = 12 + 14 * r + shift;
        addMenu(frame, kModSourceTag + m, 20, y, 102, 15, textColour, false, true, 1);
        if (CModDepthDisp* amount =
                addScaledModDepthDisplay(frame, kMatrixAmountTag + m, 124, y, 50, 15))
            amount->setRightClick(true);
        addMenu(frame, kModDestTag + m, 174, y, 136, 15, textColour, false, true, 1);
    }
    // Each arrow works whether or not the other page is in use.
    CTouchOnOff* arrow = page == 0 ? addTouchOnOff(frame, 1618, 155, 1, 0, 0, 96, getImage(183))
                                   : addTouchOnOff(frame, 1619, 155, -1, 1, 0, 0, getImage(184));
    if (arrow) arrow->alwaysActive = true;
}

void VeltranaEditor_c::refreshMatrixRows()
{
    if (!product || !controlsBuilt) return;
    if (!onUiSide())
    {
        matrixRowsDue.store(true, std::memory_order_release);
        return;
    }
    auto* matrix = dynamic_cast<Matrix_c*>(product->matrixModule());
    if (!matrix) return;
    for (int i = 0; i < kMatrixSlots; ++i)
    {
        const CColor& colour = matrix->isSlotActive(i) ? textColour : lightColour;
        for (int tag : {kModSourceTag + i, kModDestTag + i})
            if (auto* menu = dynamic_cast<CMenuWithSub*>(getTagEntry(tag).secondary))
                menu->setFontColor(colour);
        if (CControlKb* amount = getTagEntry(kMatrixAmountTag + i).primary)
            amount->setColor(colour);
    }
    if (frame) frame->invalid();
}

void VeltranaEditor_c::refreshMatrixDestinationMenus()
{
    if (!controlsBuilt) return;
    if (!onUiSide())
    {
        destinationMenusDue.store(true, std::memory_order_release);
        return;
    }
    for (int i = 0; i < kMatrixSlots; ++i)
        if (auto* menu = dynamic_cast<CMenuWithSub*>(getTagEntry(kModDestTag + i).secondary))
        {
            menu->rebuild();
            menu->invalid();
        }
}

// --- arpeggiator ------------------------------------------------------------------------

void VeltranaEditor_c::buildArpeggiatorPanel(CModulFrameKb* frame)
{
    if (!frame) return;
    addMenu(frame, 1558, 128, 224, 88, 14, textColour, false, true, 1);
    addMenu(frame, 1559, 228, 224, 46, 14, textColour, false, true, 1);
    addStateButton(frame, 1568, 400, 224, getImage(149));
    addStateButton(frame, 1569, 452, 220, getImage(148));
    addCommandMenu(frame, 1524, 476, 222, kFileMenuImage);
    addKnob(frame, 1560, 8, 264, kEnvelopeTimePictures, getImage(100), false);
    addKnob(frame, 1561, 78, 264, kEnvelopeTimePictures, getImage(100), false);
    addTagLabel(frame, 1562, 10, 248, 42, 14, textColour, 1);
    addRadioButton(frame, 1564, 44, 334, 4, 1, getImage(121), true);
    for (int i = 0; i < 3; ++i)
        addStateButton(frame, 1565 + i, 20 + 34 * i, 362, getImage(157 + i));
    addKnob(frame, 1227, 452, 264, kEnvelopeTimePictures, getImage(101), false);
    addKnob(frame, 1226, 452, 334, kEnvelopeTimePictures, getImage(100), false);
}

void VeltranaEditor_c::addStepPads(CModulFrameKb* frame, int firstStep)
{
    CBitmap* background = getImage(120);
    CBitmap* onOff = getImage(115);
    if (!frame || !background || !onOff || !synth) return;
    const CColor colours[3] = {kPalette[1], kPalette[1], lightColour};
    const VSTGUI::CCoord w = background->getWidth();
    const VSTGUI::CCoord h = VSTGUI::CCoord(int(background->getHeight()) / 3);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
        {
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
    buildArpeggiatorPanel(getView(15));
    addStepPads(getView(47), 0);
    addStepPads(getView(48), kStepsPerPage);
}
