// A FIFO where a file is expected. A reader that opens it and blocks is set
// free after a few seconds, so a fault shows as caughtAReader() instead of
// a test that hangs.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <fcntl.h>
#include <filesystem>
#include <mutex>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace testsupport
{

class FifoTrap
{
public:
    explicit FifoTrap(std::filesystem::path path,
                      std::chrono::milliseconds patience = std::chrono::milliseconds(3000))
        : path_(std::move(path)), patience_(patience)
    {
        std::filesystem::create_directories(path_.parent_path());
        made_ = ::mkfifo(path_.c_str(), 0600) == 0;
        if (made_) watchdog_ = std::thread([this] { watch(); });
    }
    ~FifoTrap()
    {
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        wake_.notify_all();
        if (watchdog_.joinable()) watchdog_.join();
        if (made_) ::unlink(path_.c_str());
    }
    FifoTrap(const FifoTrap&) = delete;
    FifoTrap& operator=(const FifoTrap&) = delete;

    bool made() const { return made_; }
    bool caughtAReader() const { return caught_; }

private:
    void watch()
    {
        std::unique_lock lock(mutex_);
        if (wake_.wait_for(lock, patience_, [this] { return stop_; })) return;
        // A writer's open succeeds only while a reader holds the FIFO open:
        // opening and closing releases it with an end of file.
        while (!wake_.wait_for(lock, std::chrono::milliseconds(20), [this] { return stop_; }))
        {
            const int fd = ::open(path_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd < 0) continue;
            caught_ = true;
            ::close(fd);
        }
    }

    std::filesystem::path path_;
    std::chrono::milliseconds patience_;
    bool made_ = false;
    std::atomic<bool> caught_{false};
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stop_ = false;
    std::thread watchdog_;
};

} // namespace testsupport
