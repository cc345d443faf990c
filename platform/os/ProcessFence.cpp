#include "platform/os/ProcessFence.h"

#include <linux/membarrier.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace os
{

namespace
{
long membarrier(int command)
{
    return ::syscall(__NR_membarrier, command, 0, 0);
}

// A process must register before it may ask for the expedited barrier;
// kernels before 4.14, or sandboxes that filter the call, refuse.
bool registerExpeditedBarrier()
{
    const long commands = membarrier(MEMBARRIER_CMD_QUERY);
    return commands > 0 && (commands & MEMBARRIER_CMD_PRIVATE_EXPEDITED) != 0 &&
           membarrier(MEMBARRIER_CMD_REGISTER_PRIVATE_EXPEDITED) == 0;
}
} // namespace

namespace detail
{
const bool processFenceReady = registerExpeditedBarrier();
} // namespace detail

void heavyFence()
{
    // Once registered, the call cannot be refused.
    if (detail::processFenceReady)
        membarrier(MEMBARRIER_CMD_PRIVATE_EXPEDITED);
    else
        std::atomic_thread_fence(std::memory_order_seq_cst);
}

} // namespace os
