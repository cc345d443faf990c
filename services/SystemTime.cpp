#include "services/SystemTime.h"

#include "platform/os/Clock.h"

#include <ctime>
#include <sys/syscall.h>
#include <unistd.h>

int64_t currentTime(int64_t* store)
{
    const int64_t now = static_cast<int64_t>(std::time(nullptr));
    if (store) *store = now;
    return now;
}

int64_t currentTimeSeconds()
{
    return currentTime(nullptr);
}

uint32_t milliseconds()
{
    return os::milliseconds();
}

uint32_t doubleClickTime()
{
    // The desktop default; the host's toolkit does not tell a plug-in its own.
    return 500;
}

uint32_t currentThreadId()
{
    return static_cast<uint32_t>(::syscall(SYS_gettid));
}

bool isCurrentThread(uint32_t id)
{
    return id != 0 && id == currentThreadId();
}
