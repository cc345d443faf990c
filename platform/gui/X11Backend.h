// A frame shown in an X11 window: a child of the host's window, on a
// connection of its own opened here and closed with the window. The frame's
// image is put on the window with XPutImage for the regions drawn anew and
// those the server reports exposed, converted pixel by pixel when the visual
// is not 24-bit TrueColor (no cairo Xlib surface: those keep per-connection
// data after the connection closes). Input is read only when serveEvents is
// called, which the editor does at the host's idle call: buttons, motion,
// enter and leave, the wheel (buttons 4 and 5), keys with their modifiers;
// a click takes the keyboard focus, as no window manager gives it to a child.
#pragma once

#include "platform/gui/CFrame.h"
#include "platform/gui/FrameBackend.h"

#include <functional>
#include <memory>

typedef struct _XDisplay Display;
struct _XImage;
union _XEvent;

namespace gui
{

class X11Backend : public VSTGUI::FrameBackend
{
public:
    // Opens the connection and the window for frame inside parent (an X
    // window id); nullptr without a display, when the connection fails or the
    // parent does not exist. Holds a reference on the frame while it lives.
    static std::unique_ptr<X11Backend> open(VSTGUI::CFrame& frame, unsigned long parent);
    ~X11Backend() override;
    X11Backend(const X11Backend&) = delete;
    X11Backend& operator=(const X11Backend&) = delete;

    void frameUpdated(const VSTGUI::CRect& region) override;
    void frameResized(VSTGUI::CCoord width, VSTGUI::CCoord height) override;
    bool serveEvents() override;

    unsigned long getWindow() const { return window; }
    // Called after the window took the frame's new size.
    void setResizeHook(std::function<void(int width, int height)> hook)
    {
        resized = std::move(hook);
    }

private:
    X11Backend(VSTGUI::CFrame& frame, Display* display);
    bool create(unsigned long parent);
    bool makeImage();
    void put(const VSTGUI::CRect& region);
    void dispatch(::_XEvent& event, VSTGUI::CRect& exposed);

    VSTGUI::CFrame& frame;
    Display* display;
    unsigned long window = 0;
    void* gc = nullptr;
    _XImage* image = nullptr;
    bool directCopy = false; // the visual takes cairo's words as they are
    bool gone = false;       // the server destroyed the window
    int heldButtons = 0;     // kit button flags of the buttons held down
    std::function<void(int, int)> resized;
};

} // namespace gui
