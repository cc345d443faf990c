// The queue hooks' defaults: the command queues' own work.
#include "shell/QueueHooks.h"

#include "shell/CommandQueues.h"

void QueueHooks::executeAudioCommand(const CmdEntry& record)
{
    queues_.runAudioCommand(record);
}

void QueueHooks::executeIdleCommand(const CmdEntry& record)
{
    queues_.runIdleCommand(record);
}
