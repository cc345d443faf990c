// DenormalGuard: the block bits are set inside the guard, and the host's
// control register comes back unchanged afterwards.
#include "platform/os/DenormalGuard.h"

#include <gtest/gtest.h>

TEST(DenormalGuard, SetsTheBlockBitsInsideAndRestoresTheHostValue)
{
    const uint32_t host = os::DenormalGuard::current();
    _mm_setcsr(host & ~os::DenormalGuard::kBlockBits);
    const uint32_t plain = os::DenormalGuard::current();
    {
        os::DenormalGuard guard;
        EXPECT_EQ(os::DenormalGuard::current() & os::DenormalGuard::kBlockBits,
                  os::DenormalGuard::kBlockBits);
    }
    EXPECT_EQ(os::DenormalGuard::current(), plain);
    _mm_setcsr(host);
}
