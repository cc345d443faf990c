// The millisecond clock behind the kit's timers and double clicks:
// os::milliseconds unless a test puts a virtual clock in its place.
#pragma once

#include <cstdint>

namespace gui
{

uint32_t kitMilliseconds();

// Tests: read time from clock instead; nullptr puts the system clock back.
void useClockForTests(uint32_t (*clock)());

} // namespace gui
