// A pixel position. Views take positions in their parent container's
// coordinates; the frame's coordinates are the window's.
#pragma once

#include <cstdint>

namespace VSTGUI
{

using CCoord = int32_t; // whole pixels

struct CPoint
{
    CCoord x = 0;
    CCoord y = 0;

    CPoint() = default;
    CPoint(CCoord x, CCoord y) : x(x), y(y) {}

    CPoint& offset(CCoord dx, CCoord dy)
    {
        x += dx;
        y += dy;
        return *this;
    }
    bool operator==(const CPoint& other) const = default;
};

} // namespace VSTGUI
