// A rectangle of pixels: left and top inside, right and bottom just outside.
#pragma once

#include "platform/gui/CPoint.h"

#include <algorithm>

namespace VSTGUI
{

struct CRect
{
    CCoord left = 0;
    CCoord top = 0;
    CCoord right = 0;
    CCoord bottom = 0;

    CRect() = default;
    CRect(CCoord left, CCoord top, CCoord right, CCoord bottom)
        : left(left), top(top), right(right), bottom(bottom)
    {
    }

    // With right exclusive no +1 is needed: left 10 and right 15 cover pixels 10 to 14, width 5.
    // Swapped edges give a negative width.
    CCoord width() const { return right - left; }
    CCoord height() const { return bottom - top; }
    CCoord getWidth() const { return width(); }
    CCoord getHeight() const { return height(); }
    CPoint getTopLeft() const { return {left, top}; }
    bool isEmpty() const { return right <= left || bottom <= top; }

    CRect& offset(CCoord dx, CCoord dy)
    {
        left += dx;
        right += dx;
        top += dy;
        bottom += dy;
        return *this;
    }
    // Shifts by the distance to the target, so the size is kept: {10, 10, 30, 20} moved to (0, 5)
    // becomes {0, 5, 20, 15}.
    CRect& moveTo(CCoord x, CCoord y) { return offset(x - left, y - top); }
    CRect& setWidth(CCoord w)
    {
        right = left + w;
        return *this;
    }
    CRect& setHeight(CCoord h)
    {
        bottom = top + h;
        return *this;
    }
    // Negative amounts grow the rectangle. Too large an inset crosses the edges: width 4 inset by
    // 3 leaves right 2 below left, which isEmpty reports as empty.
    CRect& inset(CCoord dx, CCoord dy)
    {
        left += dx;
        right -= dx;
        top += dy;
        bottom -= dy;
        return *this;
    }
    // Left <= right and top <= bottom afterwards.
    CRect& normalize()
    {
        if (left > right) std::swap(left, right);
        if (top > bottom) std::swap(top, bottom);
        return *this;
    }
    bool pointInside(const CPoint& p) const
    {
        return p.x >= left && p.x < right && p.y >= top && p.y < bottom;
    }
    bool rectOverlap(const CRect& other) const
    {
        // Strict comparisons, so rectangles that only touch do not overlap: 0 to 10 and 10 to 20
        // share no pixel.
        return left < other.right && other.left < right && top < other.bottom && other.top < bottom;
    }
    // Cuts this rectangle down to its overlap with other (empty when none).
    CRect& bound(const CRect& other)
    {
        left = std::max(left, other.left);
        top = std::max(top, other.top);
        // Uses the left already updated above, so a miss gives zero width, not a negative one: 0
        // to 10 bound by 20 to 30 ends as 20 to 20.
        right = std::max(left, std::min(right, other.right));
        bottom = std::max(top, std::min(bottom, other.bottom));
        return *this;
    }
    // Grows this rectangle to hold other; an empty rectangle takes other as is.
    CRect& unite(const CRect& other)
    {
        if (other.isEmpty()) return *this;
        if (isEmpty()) return *this = other;
        left = std::min(left, other.left);
        top = std::min(top, other.top);
        right = std::max(right, other.right);
        bottom = std::max(bottom, other.bottom);
        return *this;
    }
    bool operator==(const CRect& other) const = default;
};

} // namespace VSTGUI
