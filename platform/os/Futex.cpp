// Futex: the Linux futex call on an atomic word. The deadline is absolute on
// CLOCK_MONOTONIC, which is the clock behind std::chrono::steady_clock, so a
// wait that is interrupted and repeated never stretches its time.
#include "platform/os/Futex.h"

#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <ctime>

namespace os
{

namespace
{

static_assert(sizeof(std::atomic<uint32_t>) == sizeof(uint32_t) &&
                  std::atomic<uint32_t>::is_always_lock_free,
              "the kernel reads the atomic as a plain word");

uint32_t* address(std::atomic<uint32_t>& word)
{
    return reinterpret_cast<uint32_t*>(&word);
}

// A 32-bit build with a 64-bit time_t passes its deadline to the call that
// reads one.
long futexCall(std::atomic<uint32_t>& word, int operation, uint32_t value, const timespec* deadline,
               uint32_t bits)
{
#ifdef SYS_futex_time64
    if constexpr (sizeof(deadline->tv_sec) == 8)
        return ::syscall(SYS_futex_time64, address(word), operation, value, deadline, nullptr,
                         bits);
#endif
    return ::syscall(SYS_futex, address(word), operation, value, deadline, nullptr, bits);
}

// Without FUTEX_CLOCK_REALTIME the bitset wait's deadline is on CLOCK_MONOTONIC.
void waitBitset(std::atomic<uint32_t>& word, uint32_t expected, const timespec* deadline)
{
    futexCall(word, FUTEX_WAIT_BITSET_PRIVATE, expected, deadline, FUTEX_BITSET_MATCH_ANY);
}

} // namespace

void futexWaitUntil(std::atomic<uint32_t>& word, uint32_t expected,
                    std::chrono::steady_clock::time_point deadline)
{
    using namespace std::chrono;
    if (deadline == steady_clock::time_point::max())
    {
        futexWait(word, expected);
        return;
    }
    const auto sinceEpoch = deadline.time_since_epoch();
    if (sinceEpoch <= steady_clock::duration::zero()) return;
    const auto whole = duration_cast<seconds>(sinceEpoch);
    timespec at{};
    at.tv_sec = static_cast<time_t>(whole.count());
    at.tv_nsec = static_cast<long>(duration_cast<nanoseconds>(sinceEpoch - whole).count());
    waitBitset(word, expected, &at);
}

void futexWait(std::atomic<uint32_t>& word, uint32_t expected)
{
    waitBitset(word, expected, nullptr);
}

void futexWake(std::atomic<uint32_t>& word, int count)
{
    futexCall(word, FUTEX_WAKE_PRIVATE, static_cast<uint32_t>(count), nullptr, 0);
}

} // namespace os
