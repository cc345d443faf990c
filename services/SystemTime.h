// Calendar time, the millisecond clock, the double-click interval and thread
// identity, as the program asks for them.
#pragma once

#include <cstdint>

// Calendar time in seconds since 1970; also stored through store when given.
int64_t currentTime(int64_t* store);
int64_t currentTimeSeconds();

// The millisecond counter (wraps at 2^32; compare as signed differences).
uint32_t milliseconds();

// Longest interval between the clicks of a double click, in ms.
uint32_t doubleClickTime();

// The caller's thread identifier; never 0.
uint32_t currentThreadId();

// True when id is not 0 and is the caller's identifier.
bool isCurrentThread(uint32_t id);
