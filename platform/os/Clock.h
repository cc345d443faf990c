// Millisecond clock and sleep: the stand-ins for the system's timeGetTime and
// Sleep. Note ages and time guards compare clock values as signed 32-bit
// differences, so the wrap of the 32-bit counter is harmless.
#pragma once

#include <cstdint>

namespace os
{

// Milliseconds since an arbitrary start, wrapping at 2^32.
uint32_t milliseconds();

// Signed difference a - b of two clock values, correct across the wrap.
inline int32_t msDifference(uint32_t a, uint32_t b)
{
    return static_cast<int32_t>(a - b);
}

// Milliseconds since the system started (the boot clock, suspend included),
// wrapping at 2^32 like the system counter it stands in for.
uint32_t millisecondsSinceBoot();

void sleepMs(int ms);

} // namespace os
