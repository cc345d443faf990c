// Mouse buttons and modifier keys as the kit passes them with an event, the
// answers a view gives to a mouse event, and the double-click rule.
#pragma once

#include <cstdint>

namespace VSTGUI
{

using CButtonState = int32_t;

enum : int32_t
{
    kLButton = 1 << 0,
    kMButton = 1 << 1,
    kRButton = 1 << 2,
    kShift = 1 << 3,
    kControl = 1 << 4,
    kAlt = 1 << 5,
    kDoubleClick = 1 << 6,
};

enum CMouseEventResult
{
    kMouseEventNotImplemented = 0,
    kMouseEventHandled,
    kMouseEventNotHandled,
    kMouseDownEventHandledButDontNeedMovedOrUpEvents,
};

// A left press is a double click when it follows the previous left press by
// less than this many milliseconds, at most kDoubleClickDistance pixels away
// on either axis.
inline constexpr int32_t kDoubleClickTimeMs = 500;
inline constexpr int32_t kDoubleClickDistance = 4;

} // namespace VSTGUI
