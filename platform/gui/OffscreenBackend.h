// A frame shown nowhere: tests and screenshots read its image, inject mouse,
// wheel and key events in frame coordinates, and read a structural dump of
// the view tree. Nothing is drawn until idle() (or the frame's own idle pass).
#pragma once

#include "platform/gui/CFrame.h"
#include "platform/gui/FrameBackend.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <string>

namespace gui
{

class OffscreenBackend : public VSTGUI::FrameBackend
{
public:
    // Shows frame until destroyed, holding a reference on it meanwhile.
    explicit OffscreenBackend(VSTGUI::CFrame& frame);
    ~OffscreenBackend() override;

    void frameUpdated(const VSTGUI::CRect& region) override;
    void frameResized(VSTGUI::CCoord width, VSTGUI::CCoord height) override;

    void idle() { frame.idle(); }
    int width() const;
    int height() const;
    // Premultiplied 0xAARRGGBB at (x, y); 0 outside the image.
    uint32_t pixel(int x, int y) const;
    bool writePng(const std::string& path) const;
    // Areas drawn since the last call, united.
    VSTGUI::CRect takeUpdatedRegion();

    VSTGUI::CMouseEventResult press(int x, int y, VSTGUI::CButtonState buttons = VSTGUI::kLButton);
    VSTGUI::CMouseEventResult move(int x, int y, VSTGUI::CButtonState buttons = VSTGUI::kLButton);
    VSTGUI::CMouseEventResult release(int x, int y,
                                      VSTGUI::CButtonState buttons = VSTGUI::kLButton);
    bool wheel(int x, int y, float distance, VSTGUI::CButtonState buttons = 0);
    bool keyDown(VstKeyCode key);
    bool keyUp(VstKeyCode key);

    std::string dump() const;

    // Input that serveEvents delivers once the kit clock reaches atMs (what
    // a person does while a box waits for an answer).
    void queue(uint32_t atMs, std::function<void(OffscreenBackend&)> event);
    bool serveEvents() override;

private:
    VSTGUI::CFrame& frame;
    VSTGUI::CRect updated;
    struct Queued
    {
        uint32_t atMs;
        std::function<void(OffscreenBackend&)> event;
    };
    std::deque<Queued> queued;
};

// One line per view, indented by depth: class, name, tag, rectangle relative
// to the parent and in frame coordinates, bitmap resource and size, attached.
std::string dumpViewTree(const VSTGUI::CView& root);

} // namespace gui
