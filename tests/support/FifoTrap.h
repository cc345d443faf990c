// A FIFO where a file is expected. A reader or writer that opens it and
// blocks is set free once the patience has passed, so a fault shows as
// caughtAnOpener() instead of a test that hangs. The patience only guards
// against a hang: a correct caller never opens the FIFO for long, however
// slow the machine, so it is generous.
#pragma once

#include <atomic>
#include <chrono>
#include <cerrno>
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
                      std::chrono::milliseconds patience = std::chrono::milliseconds(20000))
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
    bool caughtAnOpener() const { return caught_; }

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
            if (fd >= 0)
            {
                caught_ = true;
                ::close(fd);
            }
            releaseWriter(lock);
        }
    }

    // A writer's open waits for a reader. A read that would block, rather
    // than end, finds a writer holding the FIFO: it is read until it lets go.
    void releaseWriter(std::unique_lock<std::mutex>& lock)
    {
        const int fd = ::open(path_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) return;
        char bytes[4096];
        for (;;)
        {
            const ssize_t got = ::read(fd, bytes, sizeof bytes);
            if (got == 0 || (got < 0 && errno != EAGAIN)) break;
            caught_ = true;
            if (got < 0 &&
                wake_.wait_for(lock, std::chrono::milliseconds(20), [this] { return stop_; }))
                break;
        }
        ::close(fd);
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
