// Holds a plug-in's user-interface lock for a scope, as a host's dispatcher
// call or an editor event holds it: a test that calls the product directly
// then takes turns with the idle timer's flush instead of running beside it.
#pragma once

#include "core/Lock_c.h"
#include "shell/Synth.h"

#include <gtest/gtest.h>

namespace testsupport
{

class UiLockHeld
{
public:
    explicit UiLockHeld(Synth& synth) : lock_(synth.getUiLock()), held_(lock_.lock())
    {
        EXPECT_TRUE(held_) << "the user-interface lock stayed taken";
    }
    ~UiLockHeld()
    {
        if (held_) lock_.unlock();
    }
    UiLockHeld(const UiLockHeld&) = delete;
    UiLockHeld& operator=(const UiLockHeld&) = delete;

private:
    Lock_c& lock_;
    bool held_;
};

} // namespace testsupport
