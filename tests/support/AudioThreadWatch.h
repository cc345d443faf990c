// Counts what a thread must never do while it renders: allocate through
// operator new, and sleep. Armed per thread, so other threads (the idle
// timer, the test's own thread) go uncounted.
//
// This header replaces the program's global operator new and nanosleep (which
// std::this_thread::sleep_for ends in) with counting forwarders, cheap while
// disarmed: include it from exactly one source file of a test program. The
// next nanosleep in the lookup order (the C library's or a sanitizer's) is
// found once at start-up, so counting never allocates itself. Under
// AddressSanitizer operator new stays the sanitizer's (its mismatch checks
// matter more there), and allocations read 0.
#pragma once

#include <dlfcn.h>
#include <time.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace testsupport
{

class AudioThreadWatch
{
public:
    // Starts counting on the calling thread; the counts start at 0.
    AudioThreadWatch();
    // Stops counting on the calling thread.
    ~AudioThreadWatch();
    AudioThreadWatch(const AudioThreadWatch&) = delete;
    AudioThreadWatch& operator=(const AudioThreadWatch&) = delete;

    int allocations() const;
    int sleeps() const;
};

} // namespace testsupport

namespace
{

thread_local bool tArmed = false;
std::atomic<int> gAllocations{0};
std::atomic<int> gSleeps{0};

using NanosleepFn = int (*)(const timespec*, timespec*);
NanosleepFn nextNanosleep()
{
    static const NanosleepFn next = reinterpret_cast<NanosleepFn>(dlsym(RTLD_NEXT, "nanosleep"));
    return next;
}
const NanosleepFn gFoundAtStart = nextNanosleep();

[[maybe_unused]] void* allocate(std::size_t size, std::size_t alignment)
{
    if (tArmed) gAllocations.fetch_add(1, std::memory_order_relaxed);
    if (size == 0) size = 1;
    void* p = alignment > alignof(std::max_align_t)
                  ? std::aligned_alloc(alignment, (size + alignment - 1) / alignment * alignment)
                  : std::malloc(size);
    if (!p) throw std::bad_alloc();
    return p;
}

} // namespace

namespace testsupport
{

AudioThreadWatch::AudioThreadWatch()
{
    gAllocations = 0;
    gSleeps = 0;
    tArmed = true;
}

AudioThreadWatch::~AudioThreadWatch()
{
    tArmed = false;
}

int AudioThreadWatch::allocations() const
{
    return gAllocations.load();
}
int AudioThreadWatch::sleeps() const
{
    return gSleeps.load();
}

} // namespace testsupport

extern "C" int nanosleep(const timespec* request, timespec* remaining)
{
    if (tArmed) gSleeps.fetch_add(1, std::memory_order_relaxed);
    const NanosleepFn next = gFoundAtStart ? gFoundAtStart : nextNanosleep();
    return next ? next(request, remaining) : -1;
}

#ifndef __SANITIZE_ADDRESS__
void* operator new(std::size_t size)
{
    return allocate(size, 0);
}
void* operator new[](std::size_t size)
{
    return allocate(size, 0);
}
void* operator new(std::size_t size, std::align_val_t a)
{
    return allocate(size, static_cast<std::size_t>(a));
}
void* operator new[](std::size_t size, std::align_val_t a)
{
    return allocate(size, static_cast<std::size_t>(a));
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    try
    {
        return allocate(size, 0);
    }
    catch (...)
    {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    try
    {
        return allocate(size, 0);
    }
    catch (...)
    {
        return nullptr;
    }
}
void operator delete(void* p) noexcept
{
    std::free(p);
}
void operator delete[](void* p) noexcept
{
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept
{
    std::free(p);
}
void operator delete(void* p, std::align_val_t) noexcept
{
    std::free(p);
}
void operator delete[](void* p, std::align_val_t) noexcept
{
    std::free(p);
}
void operator delete(void* p, std::size_t, std::align_val_t) noexcept
{
    std::free(p);
}
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept
{
    std::free(p);
}
#endif
