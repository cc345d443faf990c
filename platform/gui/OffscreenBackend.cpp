/*
 * Puts a frame on no screen, so that tests can drive it and look at the result. Input calls go
 * straight to the frame in frame coordinates, and their results come back from it; drawing reaches
 * this code as updated regions, which pile up until they are taken. Pixels and PNG files are read
 * from the frame's own cairo surface, so they show what has been drawn so far. Queued events run
 * from serveEvents by the kit clock, and the dump walks the view tree recursively into text.
 */
#include "platform/gui/OffscreenBackend.h"

#include "platform/gui/CBitmap.h"
#include "platform/gui/CControl.h"
#include "platform/gui/KitClock.h"

#include <cairo.h>
#include <cxxabi.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <typeinfo>

namespace gui
{

using namespace VSTGUI;

OffscreenBackend::OffscreenBackend(CFrame& frame) : frame(frame)
{
    frame.remember();
    frame.setBackend(this);
}

OffscreenBackend::~OffscreenBackend()
{
    // Another backend may have taken the frame since, and its registration must stay.
    if (frame.getBackend() == this) frame.setBackend(nullptr);
    frame.forget();
}

void OffscreenBackend::frameUpdated(const CRect& region)
{
    updated.unite(region);
}

void OffscreenBackend::frameResized(CCoord, CCoord) {}

int OffscreenBackend::width() const
{
    return cairo_image_surface_get_width(frame.getSurface());
}

int OffscreenBackend::height() const
{
    return cairo_image_surface_get_height(frame.getSurface());
}

uint32_t OffscreenBackend::pixel(int x, int y) const
{
    cairo_surface_t* s = frame.getSurface();
    if (x < 0 || y < 0 || x >= width() || y >= height()) return 0;
    // Cairo requires a flush before the pixels of a surface are read directly.
    cairo_surface_flush(s);
    // The stride counts bytes and may exceed four times the width, so the row is found in bytes
    // before the cast to pixels.
    const unsigned char* row =
        cairo_image_surface_get_data(s) + size_t(y) * cairo_image_surface_get_stride(s);
    return reinterpret_cast<const uint32_t*>(row)[x];
}

bool OffscreenBackend::writePng(const std::string& path) const
{
    return cairo_surface_write_to_png(frame.getSurface(), path.c_str()) == CAIRO_STATUS_SUCCESS;
}

CRect OffscreenBackend::takeUpdatedRegion()
{
    const CRect region = updated;
    updated = CRect();
    return region;
}

CMouseEventResult OffscreenBackend::press(int x, int y, CButtonState buttons)
{
    return frame.mouseDown(CPoint(x, y), buttons);
}

CMouseEventResult OffscreenBackend::move(int x, int y, CButtonState buttons)
{
    return frame.mouseMoved(CPoint(x, y), buttons);
}

CMouseEventResult OffscreenBackend::release(int x, int y, CButtonState buttons)
{
    return frame.mouseUp(CPoint(x, y), buttons);
}

bool OffscreenBackend::wheel(int x, int y, float distance, CButtonState buttons)
{
    return frame.mouseWheel(CPoint(x, y), distance, buttons);
}

bool OffscreenBackend::keyDown(VstKeyCode key)
{
    return frame.keyDown(key);
}

bool OffscreenBackend::keyUp(VstKeyCode key)
{
    return frame.keyUp(key);
}

std::string OffscreenBackend::dump() const
{
    return dumpViewTree(frame);
}

// Events run in the order they were queued, not sorted by time: one due at 100 queued behind one
// due at 500 waits until 500.
void OffscreenBackend::queue(uint32_t atMs, std::function<void(OffscreenBackend&)> event)
{
    queued.push_back({atMs, std::move(event)});
}

bool OffscreenBackend::serveEvents()
{
    const uint32_t now = kitMilliseconds();
    // The signed difference keeps working when the 32-bit clock wraps: with now 5 and atMs
    // 0xFFFFFFF0 it is 21, so the event is due.
    while (!queued.empty() && int32_t(now - queued.front().atMs) >= 0)
    {
        // The event leaves the queue before it runs, because it may queue more or cause a nested
        // serveEvents, which must not run it again.
        auto event = std::move(queued.front().event);
        queued.pop_front();
        event(*this);
    }
    return true;
}

namespace
{

std::string className(const CView& view)
{
    const char* mangled = typeid(view).name();
    int status = 0;
    // The demangler allocates with malloc, hence free as the deleter; if it fails, the mangled
    // name is used.
    std::unique_ptr<char, void (*)(void*)> demangled(
        abi::__cxa_demangle(mangled, nullptr, nullptr, &status), std::free);
    std::string name = status == 0 && demangled ? demangled.get() : mangled;
    const std::string prefix = "VSTGUI::";
    if (name.compare(0, prefix.size(), prefix) == 0) name.erase(0, prefix.size());
    return name;
}

std::string rectText(const CRect& r)
{
    char text[96];
    std::snprintf(text, sizeof(text), "(%d,%d,%d,%d)", int(r.left), int(r.top), int(r.right),
                  int(r.bottom));
    return text;
}

void dumpView(const CView& view, int depth, bool isRoot, std::string& out)
{
    out.append(size_t(depth) * 2, ' ');
    out += className(view);
    const std::string name = view.getDumpName();
    if (!name.empty()) out += " \"" + name + "\"";
    if (auto* control = dynamic_cast<const CControl*>(&view))
        out += " tag=" + std::to_string(control->getTag());
    const CRect& rel = view.getViewSize();
    out += " rel=" + rectText(rel);
    // The root's own position is left out, so absolute coordinates start at its top left corner.
    const CPoint corner = isRoot ? CPoint(0, 0) : view.toFrame(rel.getTopLeft());
    out += " abs=" +
           rectText(CRect(corner.x, corner.y, corner.x + rel.width(), corner.y + rel.height()));
    if (CBitmap* bitmap = view.getDumpBitmap())
        out += " bitmap=" + std::to_string(bitmap->getResourceId()) + ":" +
               std::to_string(bitmap->getWidth()) + "x" + std::to_string(bitmap->getHeight());
    out += view.isAttached() ? " attached" : " detached";
    out += '\n';
    if (view.isContainer())
    {
        // The cast relies on isContainer being true for CViewContainer and its subclasses alone.
        const auto& container = static_cast<const CViewContainer&>(view);
        for (int32_t i = 0; i < container.getNbViews(); ++i)
            dumpView(*container.getView(i), depth + 1, false, out);
    }
}

} // namespace

std::string dumpViewTree(const CView& root)
{
    std::string out;
    dumpView(root, 0, true, out);
    return out;
}

} // namespace gui
