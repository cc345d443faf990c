/*
 * Checks that both global locks exist separately and that one can be taken.
 */
#include "core/Lock_c.h"
#include "shell/SharedLocks.h"

#include <gtest/gtest.h>

TEST(SharedLocks, ExistFromLoadAndLock)
{
    ASSERT_NE(sSharedLock, nullptr);
    ASSERT_NE(sWaveTableLock, nullptr);
    EXPECT_NE(sSharedLock, sWaveTableLock);
    EXPECT_TRUE(sSharedLock->tryLock());
    sSharedLock->unlock();
}
