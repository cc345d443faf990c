// Sets flush-to-zero, denormals-are-zero and the underflow mask in the SSE
// control register for one audio block, and gives the host its own value
// back at the end of the block.
#pragma once

#include <cstdint>
#include <xmmintrin.h>

namespace os
{

class DenormalGuard
{
public:
    // Flush-to-zero (0x8000), underflow mask (0x0800), denormals-are-zero (0x0040).
    static constexpr uint32_t kBlockBits = 0x8840;

    DenormalGuard() : hostValue_(_mm_getcsr()) { _mm_setcsr(hostValue_ | kBlockBits); }
    ~DenormalGuard() { _mm_setcsr(hostValue_); }
    DenormalGuard(const DenormalGuard&) = delete;
    DenormalGuard& operator=(const DenormalGuard&) = delete;

    static uint32_t current() { return _mm_getcsr(); }

private:
    uint32_t hostValue_; // the control register as the host left it
};

} // namespace os
