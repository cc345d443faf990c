// The program's random generator: 15-bit values 0..32767, as the formulas that
// scale by 1/32767 expect (glibc's rand has a 31-bit range). A linear
// congruential generator with the classic run-time library's constants, so a
// seed gives one fixed sequence. The audio and the user-interface threads both
// draw from it: the state is one atomic word advanced by compare-and-swap, so
// concurrent draws never tear it and each draw consumes exactly one step.
#pragma once

#include <cstdint>

namespace os
{

constexpr int kRand15Max = 32767;

// Restarts the sequence; without a call the seed is 1.
void srand15(uint32_t seed);

// The next value of the sequence, 0..kRand15Max.
int rand15();

} // namespace os
