/*
 * Shows a frame in a child window of a given X11 parent, over a display connection of its own.
 * Drawing goes from the frame's cairo surface into an XImage in the window's pixel format and from
 * there to the window, both for regions the frame reports and for exposed areas. Input takes the
 * other way: serveEvents drains the connection, then turns the events into mouse, wheel, key and
 * focus calls on the frame. Xlib calls that may fail run inside an ErrorTrap, and once the window
 * is destroyed a flag stops further drawing and event handling.
 */
#include "platform/gui/X11Backend.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <cairo.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>
#include <vector>

namespace gui
{

using namespace VSTGUI;

namespace
{

// Errors on our own connections (a parent that vanished, a focus request on
// a window not yet shown) are ours to ignore; the default handler would end
// the host. Others go to whatever handler was set before. The handler is set
// only while our calls run, and the queue is synced before it is put back.
std::recursive_mutex trapMutex;
// Number of open traps over all displays; like the variables below, it is changed under trapMutex.
int trapDepth = 0;
std::set<Display*> ourDisplays;
int (*previousHandler)(Display*, XErrorEvent*) = nullptr;
// Only grows, so a trap detects its errors by comparing with the value at its start.
int errorsSeen = 0;

int onXError(Display* display, XErrorEvent* error)
{
    if (ourDisplays.count(display))
    {
        ++errorsSeen;
        return 0;
    }
    return previousHandler ? previousHandler(display, error) : 0;
}

// Traps may nest on one thread, as makeImage runs inside the traps of create and frameResized; the
// recursive mutex allows this and keeps other threads' traps out. The lock is the first member, so
// it is released last, after the destructor has put the handler back.
class ErrorTrap
{
public:
    explicit ErrorTrap(Display* display) : lock(trapMutex), display(display)
    {
        // Only the outermost trap swaps handlers. An inner one would get onXError back as the
        // previous handler, and a foreign error would then recurse without end.
        if (trapDepth++ == 0) previousHandler = XSetErrorHandler(onXError);
        // False for a nested trap on the same display, which must leave the entry for the outer
        // trap to remove.
        added = ourDisplays.insert(display).second;
        errorsBefore = errorsSeen;
    }
    ~ErrorTrap()
    {
        // Errors arrive asynchronously, so those of our last requests must be collected while the
        // display still counts as ours.
        XSync(display, False);
        if (added) ourDisplays.erase(display);
        if (--trapDepth == 0)
        {
            XSetErrorHandler(previousHandler);
            previousHandler = nullptr;
        }
    }
    // Syncs now and tells whether any error of ours arrived meanwhile.
    bool failed()
    {
        XSync(display, False);
        return errorsSeen != errorsBefore;
    }

private:
    std::lock_guard<std::recursive_mutex> lock;
    Display* display;
    int errorsBefore;
    bool added = false;
};

CButtonState modifiersOf(unsigned int state)
{
    CButtonState b = 0;
    if (state & ShiftMask) b |= kShift;
    if (state & ControlMask) b |= kControl;
    if (state & Mod1Mask) b |= kAlt;
    return b;
}

CButtonState buttonsHeld(unsigned int state)
{
    CButtonState b = 0;
    if (state & Button1Mask) b |= kLButton;
    if (state & Button2Mask) b |= kMButton;
    if (state & Button3Mask) b |= kRButton;
    return b;
}

CButtonState buttonFlag(unsigned int button)
{
    switch (button)
    {
    case Button1:
        return kLButton;
    case Button2:
        return kMButton;
    case Button3:
        return kRButton;
    default:
        return 0;
    }
}

struct KeyName
{
    KeySym sym;
    unsigned char virt;
};

// Keys that get a virtual code. Some also yield a character: keypad 5 gives VKEY_NUMPAD5 together
// with '5'. A symbol not listed leaves the code at 0.
constexpr KeyName kKeys[] = {
    {XK_BackSpace, VKEY_BACK},
    {XK_Tab, VKEY_TAB},
    {XK_Clear, VKEY_CLEAR},
    {XK_Return, VKEY_RETURN},
    {XK_Pause, VKEY_PAUSE},
    {XK_Escape, VKEY_ESCAPE},
    {XK_space, VKEY_SPACE},
    {XK_End, VKEY_END},
    {XK_Home, VKEY_HOME},
    {XK_Left, VKEY_LEFT},
    {XK_Up, VKEY_UP},
    {XK_Right, VKEY_RIGHT},
    {XK_Down, VKEY_DOWN},
    {XK_Page_Up, VKEY_PAGEUP},
    {XK_Page_Down, VKEY_PAGEDOWN},
    {XK_Select, VKEY_SELECT},
    {XK_Print, VKEY_PRINT},
    {XK_KP_Enter, VKEY_ENTER},
    {XK_Insert, VKEY_INSERT},
    {XK_Delete, VKEY_DELETE},
    {XK_Help, VKEY_HELP},
    {XK_KP_0, VKEY_NUMPAD0},
    {XK_KP_1, VKEY_NUMPAD1},
    {XK_KP_2, VKEY_NUMPAD2},
    {XK_KP_3, VKEY_NUMPAD3},
    {XK_KP_4, VKEY_NUMPAD4},
    {XK_KP_5, VKEY_NUMPAD5},
    {XK_KP_6, VKEY_NUMPAD6},
    {XK_KP_7, VKEY_NUMPAD7},
    {XK_KP_8, VKEY_NUMPAD8},
    {XK_KP_9, VKEY_NUMPAD9},
    {XK_KP_Multiply, VKEY_MULTIPLY},
    {XK_KP_Add, VKEY_ADD},
    {XK_KP_Separator, VKEY_SEPARATOR},
    {XK_KP_Subtract, VKEY_SUBTRACT},
    {XK_KP_Decimal, VKEY_DECIMAL},
    {XK_KP_Divide, VKEY_DIVIDE},
    {XK_F1, VKEY_F1},
    {XK_F2, VKEY_F2},
    {XK_F3, VKEY_F3},
    {XK_F4, VKEY_F4},
    {XK_F5, VKEY_F5},
    {XK_F6, VKEY_F6},
    {XK_F7, VKEY_F7},
    {XK_F8, VKEY_F8},
    {XK_F9, VKEY_F9},
    {XK_F10, VKEY_F10},
    {XK_F11, VKEY_F11},
    {XK_F12, VKEY_F12},
    {XK_Num_Lock, VKEY_NUMLOCK},
    {XK_Scroll_Lock, VKEY_SCROLL},
    {XK_Shift_L, VKEY_SHIFT},
    {XK_Shift_R, VKEY_SHIFT},
    {XK_Control_L, VKEY_CONTROL},
    {XK_Control_R, VKEY_CONTROL},
    {XK_Alt_L, VKEY_ALT},
    {XK_Alt_R, VKEY_ALT},
    {XK_equal, VKEY_EQUALS},
};

// The character of a key symbol (Latin-1 and the Unicode range); 0 for none.
int32_t characterOf(KeySym sym)
{
    if ((sym >= 0x20 && sym <= 0x7E) || (sym >= 0xA0 && sym <= 0xFF)) return int32_t(sym);
    // Keysyms of this form carry the code point in their low 24 bits: 0x010020AC gives 0x20AC, the
    // euro sign.
    if ((sym & 0xFF000000) == 0x01000000) return int32_t(sym & 0x00FFFFFF);
    if (sym >= XK_KP_0 && sym <= XK_KP_9) return int32_t('0' + (sym - XK_KP_0));
    return 0;
}

VstKeyCode keyOf(XKeyEvent& event)
{
    char text[16];
    KeySym sym = NoSymbol;
    // Called for the symbol, which already reflects Shift and the locks: Shift with the A key
    // gives 'A', 0x41. The text it writes is not used.
    XLookupString(&event, text, sizeof(text), &sym, nullptr);
    VstKeyCode key{};
    for (const KeyName& k : kKeys)
        if (k.sym == sym) key.virt = k.virt;
    key.character = characterOf(sym);
    if (event.state & ShiftMask) key.modifier |= MODIFIER_SHIFT;
    if (event.state & Mod1Mask) key.modifier |= MODIFIER_ALTERNATE;
    if (event.state & ControlMask) key.modifier |= MODIFIER_CONTROL;
    return key;
}

// Position of the lowest set bit: 0xF800 gives 11. The test for a zero mask ends the loop, which
// would otherwise never find a bit.
int shiftOf(unsigned long mask)
{
    int shift = 0;
    while (mask && !(mask & 1))
        mask >>= 1, ++shift;
    return shift;
}

// Length of the run of ones from the lowest set bit: 0xF800 gives 5, 0x7E0 gives 6, and a zero
// mask 0.
int bitsOf(unsigned long mask)
{
    int bits = 0;
    for (mask >>= shiftOf(mask); mask & 1; mask >>= 1)
        ++bits;
    return bits;
}

} // namespace

X11Backend::X11Backend(CFrame& frame, Display* display) : frame(frame), display(display)
{
    frame.remember();
}

// Returns nullptr without a parent, a DISPLAY setting, a connection or a usable window. The frame
// learns of the backend only after create succeeds; on failure the destructor releases whatever
// was made up to then.
std::unique_ptr<X11Backend> X11Backend::open(CFrame& frame, unsigned long parent)
{
    if (!parent) return nullptr;
    const char* name = std::getenv("DISPLAY");
    if (!name || !*name) return nullptr;
    Display* display = XOpenDisplay(name);
    if (!display) return nullptr;
    std::unique_ptr<X11Backend> backend(new X11Backend(frame, display));
    if (!backend->create(parent)) return nullptr;
    frame.setBackend(backend.get());
    // The new window has no content yet, so the whole frame is marked for drawing.
    frame.setDirty(true);
    return backend;
}

bool X11Backend::create(unsigned long parent)
{
    ErrorTrap trap(display);
    XWindowAttributes parentAttributes;
    if (!XGetWindowAttributes(display, parent, &parentAttributes) || trap.failed()) return false;

    XSetWindowAttributes attributes{};
    attributes.event_mask = ExposureMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask |
                            EnterWindowMask | LeaveWindowMask | KeyPressMask | KeyReleaseMask |
                            StructureNotifyMask | FocusChangeMask;
    // Without a background the server does not clear exposed areas before they are painted, which
    // would flicker.
    attributes.background_pixmap = None;
    const CRect& size = frame.getViewSize();
    // X rejects windows of zero width or height, hence the minimum of 1.
    window = XCreateWindow(display, parent, 0, 0, unsigned(std::max<CCoord>(1, size.width())),
                           unsigned(std::max<CCoord>(1, size.height())), 0, CopyFromParent,
                           InputOutput, CopyFromParent, CWEventMask | CWBackPixmap, &attributes);
    // XCreateWindow returns an id even if the server refuses the request, so only the sync in
    // failed() tells. The id is then cleared to keep the destructor from destroying a window that
    // does not exist.
    if (!window || trap.failed())
    {
        window = 0;
        return false;
    }
    gc = XCreateGC(display, window, 0, nullptr);
    if (!makeImage()) return false;
    XMapWindow(display, window);
    return !trap.failed();
}

// Builds the image at the size of the frame's current surface, so the surface must have its new
// size before this runs. Visuals other than TrueColor and DirectColor are refused, since put
// composes pixels from channel masks.
bool X11Backend::makeImage()
{
    if (image)
    {
        XDestroyImage(image); // frees the pixels too
        image = nullptr;
    }
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, window, &attributes)) return false;
    Visual* visual = attributes.visual;
    if (visual->c_class != TrueColor && visual->c_class != DirectColor) return false;
    cairo_surface_t* surface = frame.getSurface();
    const int width = cairo_image_surface_get_width(surface);
    const int height = cairo_image_surface_get_height(surface);
    image = XCreateImage(display, visual, unsigned(attributes.depth), ZPixmap, 0, nullptr,
                         unsigned(width), unsigned(height), 32, 0);
    if (!image) return false;
    // XDestroyImage releases this block with free, so it has to come from the C allocator. The
    // line length is the one Xlib computed for the given padding.
    image->data = static_cast<char*>(std::calloc(size_t(image->bytes_per_line), size_t(height)));
    if (!image->data) return false;
    const uint32_t probe = 1;
    const bool littleEndian = *reinterpret_cast<const unsigned char*>(&probe) == 1;
    // Cairo keeps a pixel as a 32-bit word in host byte order with red at bits 16 to 23, green at
    // 8 to 15 and blue at 0 to 7. When the image has the same layout and byte order, rows can be
    // copied unconverted.
    directCopy = image->bits_per_pixel == 32 && visual->red_mask == 0xFF0000 &&
                 visual->green_mask == 0xFF00 && visual->blue_mask == 0xFF &&
                 image->byte_order == (littleEndian ? LSBFirst : MSBFirst);
    return true;
}

X11Backend::~X11Backend()
{
    if (frame.getBackend() == this) frame.setBackend(nullptr);
    {
        // The trap has its own block because its destructor syncs the display, which must happen
        // before XCloseDisplay.
        ErrorTrap trap(display);
        if (image) XDestroyImage(image);
        if (gc) XFreeGC(display, static_cast<GC>(gc));
        // A window the server has already destroyed, as happens along with its parent, is not
        // destroyed again.
        if (window && !gone) XDestroyWindow(display, window);
    }
    XCloseDisplay(display);
    frame.forget();
}

void X11Backend::put(const CRect& wanted)
{
    if (!image || !window || gone) return;
    CRect region = wanted;
    // Clipped to the image, as the loops below index both pixel buffers without further checks.
    region.bound(CRect(0, 0, image->width, image->height));
    if (region.isEmpty()) return;
    cairo_surface_t* surface = frame.getSurface();
    cairo_surface_flush(surface);
    if (cairo_image_surface_get_width(surface) != image->width ||
        cairo_image_surface_get_height(surface) != image->height)
        return; // a resize is on its way
    const unsigned char* pixels = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    const unsigned long masks[3] = {image->red_mask, image->green_mask, image->blue_mask};
    int shifts[3], bits[3];
    for (int c = 0; c < 3; ++c)
        shifts[c] = shiftOf(masks[c]), bits[c] = bitsOf(masks[c]);
    for (CCoord y = region.top; y < region.bottom; ++y)
    {
        const uint32_t* row =
            reinterpret_cast<const uint32_t*>(pixels + size_t(y) * size_t(stride));
        if (directCopy)
        {
            // Both buffers use 4 bytes a pixel here, but their line lengths may differ, so each
            // row is copied by itself.
            std::memcpy(image->data + size_t(y) * size_t(image->bytes_per_line) +
                            size_t(region.left) * 4,
                        row + region.left, size_t(region.width()) * 4);
            continue;
        }
        for (CCoord x = region.left; x < region.right; ++x)
        {
            const uint32_t argb = row[x];
            const uint32_t channel[3] = {(argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF};
            unsigned long pixel = 0;
            for (int c = 0; c < 3; ++c)
            {
                // Fits an 8-bit channel to the mask's width. In a 5-bit red with mask 0xF800, 200
                // becomes 200 >> 3 = 25, then 25 << 11 = 0xC800; in a 10-bit channel 255 becomes
                // 1020.
                const unsigned long v =
                    bits[c] >= 8 ? channel[c] << (bits[c] - 8) : channel[c] >> (8 - bits[c]);
                pixel |= (v << shifts[c]) & masks[c];
            }
            XPutPixel(image, int(x), int(y), pixel);
        }
    }
    ErrorTrap trap(display);
    XPutImage(display, window, static_cast<GC>(gc), image, int(region.left), int(region.top),
              int(region.left), int(region.top), unsigned(region.width()),
              unsigned(region.height()));
}

void X11Backend::frameUpdated(const CRect& region)
{
    put(region);
}

void X11Backend::frameResized(CCoord width, CCoord height)
{
    if (gone) return;
    {
        // The block ends the trap before the callback below, so the callback runs without the trap
        // mutex held.
        ErrorTrap trap(display);
        XResizeWindow(display, window, unsigned(width), unsigned(height));
        makeImage();
    }
    if (resized) resized(int(width), int(height));
}

bool X11Backend::serveEvents()
{
    if (gone) return false;
    // Events are read first and handled afterwards: a handler may wait for
    // an answer, which serves the window again from inside.
    std::vector<XEvent> events;
    {
        ErrorTrap trap(display);
        // XPending also sends buffered requests, and its count ensures that XNextEvent does not
        // block.
        while (XPending(display) > 0)
        {
            XEvent event;
            XNextEvent(display, &event);
            // Only the latest position of a burst of moves matters.
            if (event.type == MotionNotify && !events.empty() && events.back().type == MotionNotify)
                events.back() = event;
            else
                events.push_back(event);
        }
    }
    CRect exposed;
    for (XEvent& event : events)
        if (!gone) dispatch(event, exposed);
    // Exposed areas are joined and painted once, after the input handlers have run.
    if (!exposed.isEmpty()) put(exposed);
    return !gone;
}

void X11Backend::dispatch(XEvent& event, CRect& exposed)
{
    if (event.xany.window != window) return;
    switch (event.type)
    {
    case Expose:
        exposed.unite(CRect(event.xexpose.x, event.xexpose.y, event.xexpose.x + event.xexpose.width,
                            event.xexpose.y + event.xexpose.height));
        break;
    case ButtonPress:
    {
        const XButtonEvent& b = event.xbutton;
        const CButtonState mods = modifiersOf(b.state);
        // X reports wheel steps as presses of buttons 4 and 5; up is a positive distance.
        if (b.button == Button4 || b.button == Button5)
        {
            frame.mouseWheel(CPoint(b.x, b.y), b.button == Button4 ? 1.0f : -1.0f, mods);
            break;
        }
        const CButtonState flag = buttonFlag(b.button);
        if (!flag) break;
        // No window manager gives a child window the keyboard: a click takes it.
        {
            ErrorTrap trap(display);
            XSetInputFocus(display, window, RevertToParent, b.time);
        }
        heldButtons |= flag;
        // The state in a press event is the one before the press, so the button itself has to be
        // added through flag.
        frame.mouseDown(CPoint(b.x, b.y), flag | mods);
        break;
    }
    case ButtonRelease:
    {
        const XButtonEvent& b = event.xbutton;
        const CButtonState flag = buttonFlag(b.button);
        if (!flag) break; // the wheel's releases
        heldButtons &= ~flag;
        frame.mouseUp(CPoint(b.x, b.y), flag | modifiersOf(b.state));
        break;
    }
    case MotionNotify:
    {
        const XMotionEvent& m = event.xmotion;
        frame.mouseMoved(CPoint(m.x, m.y), buttonsHeld(m.state) | modifiersOf(m.state));
        break;
    }
    // Entering counts as a move, so the frame knows the pointer's position before the first motion
    // event.
    case EnterNotify:
    {
        const XCrossingEvent& c = event.xcrossing;
        frame.mouseMoved(CPoint(c.x, c.y), buttonsHeld(c.state) | modifiersOf(c.state));
        break;
    }
    case LeaveNotify:
        frame.mouseLeft();
        break;
    case KeyPress:
    case KeyRelease:
    {
        VstKeyCode key = keyOf(event.xkey);
        if (event.type == KeyPress)
            frame.keyDown(key);
        else
            frame.keyUp(key);
        break;
    }
    case FocusOut:
        // Focus changes caused by a keyboard grab have other modes and leave the frame's focus
        // view as it is.
        if (event.xfocus.mode == NotifyNormal) frame.setFocusView(nullptr);
        break;
    case DestroyNotify:
        // Makes serveEvents return false from now on and keeps the destructor from destroying the
        // window.
        gone = true;
        break;
    default:
        break;
    }
}

} // namespace gui
