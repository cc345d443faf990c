// Where a frame's image goes: a window on the screen, or nowhere (offscreen).
// The frame tells its back end which part of the image changed.
#pragma once

#include "platform/gui/CRect.h"

namespace VSTGUI
{

class FrameBackend
{
public:
    virtual ~FrameBackend() = default;
    // region (frame coordinates) of the image was drawn anew.
    virtual void frameUpdated(const CRect& region) = 0;
    // The frame's size changed; its image is already of the new size.
    virtual void frameResized(CCoord width, CCoord height) = 0;
    // Delivers the window's pending input to the frame now (a waiting box's
    // nested pass); false when the window is gone.
    virtual bool serveEvents() { return true; }
};

} // namespace VSTGUI
