// The control factory's menus, text field, displays and labels: each places
// its control at a scaled position, sizes it, gives it the editor as
// listener and the parameter as tag, binds it and adds it to the container.
#include "editor/CMenuKb.h"
#include "editor/CModDepthDisp.h"
#include "editor/SynthEditor_c.h"
#include "editor/TextDisplays.h"
#include "platform/gui/CBitmap.h"
#include "platform/gui/CTextEdit.h"
#include "platform/gui/CViewContainer.h"
#include "shell/Synth.h"

#include <algorithm>
#include <string>

using namespace VSTGUI;

namespace
{

constexpr int32_t kMenuStyleFlag = 1024;

// The upper limit follows kTags, not the number in the name. A negative tag becomes 0, which is a
// real parameter, so a caller for whom -1 means "none" must test for it before calling this.
int clampTo8191(int tag)
{
    return std::clamp(tag, 0, SynthEditor_c::kTags - 1);
}

} // namespace

// The common last step of the three menu builders, which pass a tag they have already limited.
// Menus use the secondary slot and are bound as a whole.
void SynthEditor_c::bindMenu(CMenuWithSub* menu, int tag, CViewContainer* container)
{
    setTagType(tag, BindingTagEntry::kOptionMenu);
    bindSecondaryControl(menu, tag, container);
}

// Mixed units: x and y are base pixels and are scaled here, while width and height are already
// window pixels. addMenu scales its size before the call and addBitmapMenu takes it from the
// picture; scaling the size here would do it twice.
CMenuWithSub* SynthEditor_c::addMenuWithSub(CViewContainer* container, int tag, int x, int y,
                                            int width, int height, const CColor& fontColour,
                                            CBitmap* bitmap, int alignment, bool stripPrefix,
                                            bool styleFlag, bool showText)
{
    if (!synth || !container) return nullptr;
    tag = clampTo8191(tag);
    const CCoord left = scale(x), top = scale(y);
    auto* menu = new CMenuWithSub(CRect(left, top, left + width, top + height), this, tag, synth,
                                  fontColour, showText, bitmap, nullptr,
                                  styleFlag ? kMenuStyleFlag : 0, stripPrefix, kCenterText);
    // The font follows the menu's height in window pixels, so it needs no scaling of its own.
    menu->setFont(getFont(height));
    // The constructor was given kCenterText; the caller's alignment is applied here, afterwards.
    menu->setHoriAlign(static_cast<CHoriTxtAlign>(alignment));
    bindMenu(menu, tag, container);
    return menu;
}

CMenuWithSub* SynthEditor_c::addMenu(CViewContainer* container, int tag, int x, int y, int width,
                                     int height, const CColor& fontColour, bool styleFlag,
                                     bool showText, int alignment)
{
    // Only the size is scaled, since addMenuWithSub scales the position. The casts drop any
    // fraction.
    return addMenuWithSub(container, tag, x, y, static_cast<int>(scale(width)),
                          static_cast<int>(scale(height)), fontColour, nullptr, alignment, false,
                          styleFlag, showText);
}

CMenuWithSub* SynthEditor_c::addBitmapMenu(CViewContainer* container, int tag, int x, int y,
                                           const CColor& fontColour, CBitmap* bitmap,
                                           bool styleFlag, bool showText, int alignment)
{
    // Must come first, because the picture's size is read in the call below.
    if (!bitmap) return nullptr;
    // The menu takes the full height of the bitmap, so this picture is a single frame, unlike the
    // two-frame picture of addControllerMenu.
    return addMenuWithSub(container, tag, x, y, static_cast<int>(bitmap->getWidth()),
                          static_cast<int>(bitmap->getHeight()), fontColour, bitmap, alignment,
                          false, styleFlag, showText);
}

CMenuECS* SynthEditor_c::addControllerMenu(CViewContainer* container, int tag, int x, int y,
                                           const CColor& fontColour, CBitmap* bitmap)
{
    if (!synth || !container || !bitmap) return nullptr;
    tag = clampTo8191(tag);
    // Two stacked frames: a picture 40 high gives a menu 20 high, and the font below is asked for
    // at height 20.
    const CRect rect = bitmapFrameRect(x, y, bitmap, 2);
    auto* menu = new CMenuECS(rect, this, tag, synth, fontColour);
    menu->setFaceBitmap(bitmap);
    menu->setFont(getFont(static_cast<int>(rect.height())));
    bindMenu(menu, tag, container);
    return menu;
}

// Size and textOffset are base pixels and are scaled here. The second tag is limited like the
// first, so a negative companionTag becomes parameter 0 and does not mean "none".
CMenuFreq* SynthEditor_c::addFrequencyMenu(CViewContainer* container, int tag, int x, int y,
                                           int width, int height, const CColor& fontColour,
                                           CBitmap* bitmap, int companionTag, int textOffset,
                                           int alignment)
{
    if (!synth || !container) return nullptr;
    tag = clampTo8191(tag);
    CRect rect = scaledSizeRect(x, y, width, height);
    // A negative width asks for the size of the two-frame picture. This has to happen before the
    // menu is built and before its font is chosen, as both use the final rect.
    if (rect.width() < 0 && bitmap) rect = bitmapFrameRect(x, y, bitmap, 2);
    auto* menu = new CMenuFreq(rect, this, bitmap, tag, clampTo8191(companionTag), synth,
                               fontColour, static_cast<int32_t>(scale(textOffset)), alignment);
    menu->setFont(getFont(static_cast<int>(rect.height())));
    bindMenu(menu, tag, container);
    return menu;
}

CTextEdit* SynthEditor_c::addTextField(CViewContainer* container, int tag, int x, int y, int width,
                                       int height, const CColor& colour, int style, int alignment)
{
    // The size is tested in base pixels, before scaling; addValueDisplay tests the scaled rect
    // instead.
    if (!synth || !container || width <= 0 || height <= 0) return nullptr;
    const CRect rect = scaledCornerRect(x, y, width, height);
    auto* field = new CTextEdit(rect, this, tag, "", nullptr, 0);
    field->setTransparency(true);
    setTagType(tag, BindingTagEntry::kTextField);
    // The field is bound as a whole in the secondary slot. Style, font, colour and alignment are
    // set after this, so they are not yet in place while the binding runs.
    bindSecondaryControl(field, tag, container);
    field->setStyle(style);
    field->setFont(getFont(static_cast<int>(rect.height())));
    field->setFontColor(colour);
    field->setHoriAlign(static_cast<CHoriTxtAlign>(alignment));
    field->setBackOffset(CPoint(x, y));
    return field;
}

CVarDisplay* SynthEditor_c::addValueDisplay(CViewContainer* container, int tag, int x, int y,
                                            int width, int height, const CColor& colour)
{
    const CRect rect = scaledSizeRect(x, y, width, height);
    // Tests the scaled size, so a display that shrinks to nothing at a small GUI size is refused
    // as well as one given an empty size.
    if (!synth || !container || rect.width() <= 0 || rect.height() <= 0) return nullptr;
    auto* display = new CVarDisplay(rect, this, tag, synth);
    display->setFont(getFont(static_cast<int>(rect.height())));
    display->setColor(colour);
    display->setHoriAlign(kCenterText);
    setTagType(tag, BindingTagEntry::kValueDisplay);
    bindControl(display, tag, container);
    return display;
}

// Takes position and size in window pixels and scales nothing. A layout working in base pixels
// should go through addScaledModDepthDisplay, otherwise the display stays put while the rest of
// the window grows.
CModDepthDisp* SynthEditor_c::addModDepthDisplay(CViewContainer* container, int tag, int x, int y,
                                                 int width, int height)
{
    if (!synth || !container) return nullptr;
    auto* display = new CModDepthDisp(CRect(x, y, x + width, y + height), this, tag, synth);
    display->setFont(getFont(height));
    display->setColor(textColour);
    display->setHoriAlign(kCenterText);
    setTagType(tag, BindingTagEntry::kDepthDisplay);
    bindControl(display, tag, container);
    return display;
}

CModDepthDisp* SynthEditor_c::addScaledModDepthDisplay(CViewContainer* container, int tag, int x,
                                                       int y, int width, int height)
{
    // Each of the four values is scaled and loses its fraction separately, so the right edge is
    // the sum of two cut values and may lie up to a pixel or so from the scaled edge.
    return addModDepthDisplay(container, tag, static_cast<int>(scale(x)),
                              static_cast<int>(scale(y)), static_cast<int>(scale(width)),
                              static_cast<int>(scale(height)));
}

// All four rects are used as given, in window pixels, so the caller must scale them.
CPlusMinusDisplay* SynthEditor_c::addPlusMinusDisplay(CViewContainer* container, int tag,
                                                      const CRect& rect, const CRect& textZone,
                                                      const CRect& minusZone, const CRect& plusZone,
                                                      const CColor& colour, CBitmap* plusBitmap,
                                                      CBitmap* minusBitmap)
{
    if (!synth || !container) return nullptr;
    // The constructor takes plusZone before minusZone, the reverse of this method's parameters.
    // Both are plain rects, so the compiler would not notice a swap. The font follows the text
    // zone's height and not that of the whole display.
    auto* display = new CPlusMinusDisplay(rect, this, tag, textZone, plusZone, minusZone,
                                          getFont(static_cast<int>(textZone.height())), colour,
                                          plusBitmap, minusBitmap);
    setTagType(tag, BindingTagEntry::kPlusMinus);
    bindControl(display, tag, container);
    return display;
}

CLabelKb* SynthEditor_c::addTagLabel(CViewContainer* container, int tag, int x, int y, int width,
                                     int height, const CColor& colour, int alignment)
{
    if (!synth || !container || width <= 0 || height <= 0) return nullptr;
    const CRect rect = scaledCornerRect(x, y, width, height);
    // The label expects four colours; equal ones keep its look the same whichever it picks. The -1
    // in the constructor call stands for no colour parameter, as in addParameterLabel.
    const CColor colours[4] = {colour, colour, colour, colour};
    auto* label = new CLabelKb(rect, this, tag, -1, getFont(static_cast<int>(rect.height())),
                               colours, alignment);
    bindControl(label, tag, container);
    return label;
}

// Builds a label that shows a parameter's text and can follow a second parameter for its colour. A
// null colours pointer is refused, since an array parameter arrives as a plain pointer and may be
// null.
CLabelKb* SynthEditor_c::addParameterLabel(CViewContainer* container, int tag, int colourTag, int x,
                                           int y, int width, int height, const CColor colours[4])
{
    if (!synth || !container || !colours || width <= 0 || height <= 0) return nullptr;
    const CRect rect = scaledCornerRect(x, y, width, height);
    // The sign is tested before limiting, because clampTo8191 would turn -1 into 0 and tie the
    // colour to parameter 0.
    const int colourParameter = colourTag >= 0 ? clampTo8191(colourTag) : -1;
    auto* label = new CLabelKb(rect, this, tag, colourParameter,
                               getFont(static_cast<int>(rect.height())), colours, kLeftText);
    // Declared outside the scope so that the text outlives it: the parameter is read while the
    // scope is held, and the label is filled after it has ended.
    std::string text;
    {
        LifeCycle::HostBusyScope busy(synth->lifeCycle());
        synth->parameterService().getParameterText(tag, text);
    }
    // The first text is set by hand, before binding, under the parameter index the label holds in
    // entry 0.
    label->setParaText(label->getParaIndex(0), text);
    label->setMouseEnabled(false);
    // With a colour parameter the label needs two bindings, tag for its text and colourParameter
    // for its colour; a plain bindControl gets the text tag alone.
    if (colourParameter >= 0)
        bindControlFirstAndTags(label, tag, &colourParameter, 1,
                                container); // entry 1 follows the colour tag
    else
        bindControl(label, tag, container);
    return label;
}

CLabelKb* SynthEditor_c::addParameterLabelOneColour(CViewContainer* container, int tag, int x,
                                                    int y, int width, int height,
                                                    const CColor& colour)
{
    const CColor colours[4] = {colour, colour, colour, colour};
    // The colour tag of -1 leads to the single binding, and the text is still read and set as for
    // any parameter label.
    return addParameterLabel(container, tag, -1, x, y, width, height, colours);
}
