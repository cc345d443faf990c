// Lock_c on one thread: re-entry, balanced release, and a lock without a mutex.
#include "core/Lock_c.h"

#include <gtest/gtest.h>

TEST(Lock_c, TheHoldingThreadMayLockAgainAndReleasesOnceEach)
{
    Lock_c lock;
    ASSERT_TRUE(lock.isValid());
    ASSERT_TRUE(lock.lock());
    ASSERT_TRUE(lock.lock());
    ASSERT_TRUE(lock.tryLock());
    lock.unlock();
    lock.unlock();
    lock.unlock();
    // Fully released: one more release is refused, the lock still works.
    lock.unlock();
    EXPECT_TRUE(lock.tryLock());
    lock.unlock();
}

TEST(Lock_c, ALockWhoseMutexWasNotCreatedAlwaysFails)
{
    Lock_c lock{Lock_c::NoMutex{}};
    EXPECT_FALSE(lock.isValid());
    EXPECT_FALSE(lock.lock());
    EXPECT_FALSE(lock.tryLock());
    EXPECT_FALSE(lock.lockFor(10));
    lock.unlock(); // harmless
    EXPECT_FALSE(lock.tryLock());
}
