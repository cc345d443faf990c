/*
 * Mouse handling and drawing for buttons that step through states, browse programs or pick a file.
 * The stepping button works out its next state from newValue, the state on show, stores it in
 * value and notifies the listener; its picture moves on once newValue is written from outside. The
 * file button's end zones bypass that path and post a command to the plug-in instead. The dialog
 * button does without the base class's press tracking and does its whole job inside onMouseDown,
 * leaving only the release of the pressed look to a timer.
 */
#include "editor/ButtonsKb.h"

#include "platform/gui/CBitmap.h"
#include "platform/gui/CDrawContext.h"
#include "platform/gui/CFontDesc.h"
#include "platform/gui/CVSTGUITimer.h"
#include "shell/Synth.h"

using namespace VSTGUI;

// --- COnOffButtonKb ----------------------------------------------------------

COnOffButtonKb::COnOffButtonKb(const CRect& size, CControlListenerKb* listener, int32_t tag,
                               CBitmap* bitmap, int32_t stateCount)
    : CControlKb(size, listener, tag), bitmap(bitmap), stateCount(stateCount)
{
    setMode(kKindOnOff);
}

COnOffButtonKb::~COnOffButtonKb() = default;

CMouseEventResult COnOffButtonKb::onMouseDown(CPoint& where, const CButtonState& buttons)
{
    (void)where;
    CControlListenerKb* kb = listenerKb();
    if (kb) kb->controlTouched(this, (buttons & kRButton) != 0);
    // Counts the shown state as already reported, so getChangedValue finds a difference as soon as
    // the step stores another value.
    setReported(getNewValue(0), 0);
    stepUp = stepDown = false;
    // With one state there is nothing to step to, and the step size below would divide by zero.
    if (stateCount < 2) return kMouseEventNotHandled;

    rightClick = (buttons & kRButton) != 0;
    beginEditOf(tag);
    // The states sit evenly on 0..1. With four states d is 0.333: left clicks go 0, 0.333, 0.667,
    // 1, and from 1 the sum 1.333 exceeds 1.323 and wraps to 0. Backwards from 0, -0.333 is below
    // -0.323 and wraps to 1. The 0.01 margin absorbs rounding.
    const float d = 1.0f / float(stateCount - 1);
    float v = 0.0f;
    if (buttons & kLButton)
    {
        v = getNewValue(0) + d;
        if (v > d + 0.99f) v = 0.0f;
    }
    else
    {
        v = getNewValue(0) - d;
        if (v < 0.01f - d) v = 1.0f;
    }
    setValueAndNotify(0, v);
    redrawIfDirty();
    endEditOf(tag);
    if (kb) kb->controlReleased(this);
    return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
}

void COnOffButtonKb::draw(CDrawContext* context)
{
    CControlKb::draw(context);
    if (!bitmap) return;
    // The cast truncates, so the small addition keeps a product such as 1.9999 on frame 2, which
    // is drawn from twice the control's height down the strip.
    const int32_t frame = int32_t(getNewValue(0) * float(stateCount - 1) + 0.001f);
    bitmap->draw(context, size, CPoint(0, size.height() * frame));
}

// --- COnOffButtonFile --------------------------------------------------------

COnOffButtonFile::COnOffButtonFile(const CRect& size, CControlListenerKb* listener, int32_t tag,
                                   CBitmap* bitmap, int32_t pathParameter, Synth* plugin,
                                   bool nameOnly, bool stepZones)
    : COnOffButtonKb(size, listener, tag, bitmap, 2), pathParameter(pathParameter), plugin(plugin),
      nameOnly(nameOnly), stepZones(stepZones)
{
    setHoriAlign(0);
}

COnOffButtonFile::~COnOffButtonFile() = default;

CMouseEventResult COnOffButtonFile::onMouseDown(CPoint& where, const CButtonState& buttons)
{
    if (!stepZones || !plugin) return COnOffButtonKb::onMouseDown(where, buttons);
    // Each zone is half the control's height wide: a button 20 high from x 100 to 200 steps back
    // at 100 to 110 and forward at 190 to 200. Right and bottom edges count as outside.
    const CCoord half = size.height() / 2;
    auto inside = [&where](const CRect& zone)
    {
        return where.x >= zone.left && where.y >= zone.top && where.x < zone.right &&
               where.y < zone.bottom;
    };
    int32_t code = 0;
    if (inside(CRect(size.right - half, size.top, size.right, size.bottom)))
        code = kCmdNextProgram;
    else if (inside(CRect(size.left, size.top, size.left + half, size.bottom)))
        code = kCmdPreviousProgram;
    else
        return COnOffButtonKb::onMouseDown(where, buttons);
    // A button showing the folder posts 20 or 21 instead of 15 or 16.
    if (!nameOnly) code += kFolderCodeShift;
    plugin->commandQueues().postIdleCommand(code, -1, -1, nullptr, nullptr,
                                            CommandQueues::kPushUnlessQueued);
    return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
}

// Reads the path on each call, so the label is current at every draw.
std::string COnOffButtonFile::shownName() const
{
    if (!plugin) return {};
    FilePath_c path;
    plugin->parameterService().getParameterPath(pathParameter, path);
    return nameOnly ? path.fileName().withoutExtension().text() : path.parent().fileName().text();
}

void COnOffButtonFile::draw(CDrawContext* context)
{
    COnOffButtonKb::draw(context);
    if (!plugin || !getFont()) return;
    const std::string name = shownName();
    context->setFont(getFont());
    // Margin that centres one line of text: height 20 and font size 11 leave 9, halved as an
    // integer to 4.
    const CCoord m = CCoord(int32_t(size.height() - getFont()->getSize()) / 2);
    const CRect text(size.left + 5, size.top + m, size.right - 2, size.bottom - m);
    context->setFontColor(getColor());
    context->drawStringUTF8(name.c_str(), text, CHoriTxtAlign(getHoriAlign()));
}

// --- CFileDialog4Kb ----------------------------------------------------------

CFileDialog4Kb::CFileDialog4Kb(const CRect& size, CControlListenerKb* listener, int32_t tag,
                               Synth* plugin, CBitmap* bitmap)
    : CControlKb(size, listener, tag), fileDialog(new FileDialog_c(plugin)), plugin(plugin),
      bitmap(bitmap), releaseTimer(new CVSTGUITimer(this, kPressedLookMs))
{
}

CFileDialog4Kb::~CFileDialog4Kb()
{
    // Stopped first, so no tick reaches a control that is being taken apart.
    dropTimer(releaseTimer);
    delete fileDialog; // writes its remembered folder
}

// A negative type, which is also the initial one, switches the command off.
void CFileDialog4Kb::setAltCommand(int32_t type, int32_t first, int32_t second)
{
    altType = type;
    altFirst = first;
    altSecond = second;
}

void CFileDialog4Kb::setTexts(const char* newTitle, const char* newDescription)
{
    if (newTitle)
    {
        title = newTitle;
        // Assigning can move the string's buffer, so the dialog's pointer is taken again each
        // time.
        fileDialog->title = title.c_str();
    }
    if (newDescription)
    {
        description = newDescription;
        fileDialog->description = description.c_str();
    }
}

CMouseEventResult CFileDialog4Kb::onMouseDown(CPoint& where, const CButtonState& buttons)
{
    (void)where;
    pressed = true;
    setDirty(true);
    if (altType >= 0 && (buttons & kAlt) && (buttons & kShift) && plugin)
    {
        plugin->handleEditorCommand(altType, altFirst, altSecond, nullptr);
        // The pressed look stays until the timer's notify, whereas the dialog path below ends it
        // when show returns.
        releaseTimer->start();
        setDirty(true);
        return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    }
    redrawIfDirty();
    const FilePath_c chosen = fileDialog->show();
    // An empty path means no choice was made: text keeps its content and the listener hears
    // nothing.
    if (!chosen.text().empty())
    {
        text = chosen.text();
        report();
    }
    pressed = false;
    setDirty(true);
    return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
}

CMessageResult CFileDialog4Kb::notify(CBaseObject* sender, const char* message)
{
    if (message == kMsgTimer && sender && sender == releaseTimer)
    {
        // Stopped but kept, so the next Alt+Shift press can start it again.
        releaseTimer->stop();
        pressed = false;
        setDirty(true);
        return kMessageNotified;
    }
    return CControlKb::notify(sender, message);
}

void CFileDialog4Kb::draw(CDrawContext* context)
{
    CControlKb::draw(context);
    if (bitmap) bitmap->draw(context, size, CPoint(0, pressed ? size.height() : 0));
}
