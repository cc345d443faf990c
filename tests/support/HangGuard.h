// Ends the test program with a message when a call under watch has not
// returned within a generous limit, for calls that cannot be run on a thread
// of their own (they hold the caller's locks). The limit only guards against
// a hang: a busy machine may take long.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

namespace testsupport
{

class HangGuard
{
public:
    explicit HangGuard(const char* what, std::chrono::seconds limit = std::chrono::seconds(60))
        : watcher_(
              [this, what, limit]
              {
                  std::unique_lock lock(mutex_);
                  if (done_.wait_for(lock, limit, [this] { return returned_; })) return;
                  std::fprintf(stderr, "hung: %s\n", what);
                  std::fflush(stderr);
                  std::_Exit(EXIT_FAILURE);
              })
    {
    }
    ~HangGuard()
    {
        {
            std::lock_guard lock(mutex_);
            returned_ = true;
        }
        done_.notify_all();
        watcher_.join();
    }
    HangGuard(const HangGuard&) = delete;
    HangGuard& operator=(const HangGuard&) = delete;

private:
    std::mutex mutex_;
    std::condition_variable done_;
    bool returned_ = false;
    std::thread watcher_;
};

} // namespace testsupport
