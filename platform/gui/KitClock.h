// The millisecond clock behind the kit's timers, double clicks and waits:
// os::milliseconds unless a test puts a virtual clock in its place.
#pragma once

#include <cstdint>

namespace gui
{

uint32_t kitMilliseconds();

// Waits ms milliseconds (the nested pass of a waiting box).
void kitSleep(uint32_t ms);

// Tests: read time from clock instead; nullptr puts the system clock back.
void useClockForTests(uint32_t (*clock)());
// Tests: wait with sleep instead (a virtual clock moves on); nullptr restores.
void useSleepForTests(void (*sleep)(uint32_t ms));

} // namespace gui
