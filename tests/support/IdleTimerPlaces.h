// Takes the process's free timer places while it lives, so instances made
// meanwhile start no idle timer: no idle flush takes their user-interface
// lock unless a test makes one itself.
#pragma once

#include "shell/Timer_c.h"

#include <memory>
#include <vector>

namespace testsupport
{

class IdleTimerPlacesTaken
{
public:
    IdleTimerPlacesTaken()
    {
        for (;;)
        {
            auto taker = std::make_unique<Timer_c>();
            if (!taker->start([](void*, uint32_t, uintptr_t, uint32_t) {}, 3'600'000, nullptr))
                break;
            takers_.push_back(std::move(taker));
        }
    }

private:
    std::vector<std::unique_ptr<Timer_c>> takers_;
};

} // namespace testsupport
