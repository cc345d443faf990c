// The clock of the editor-idle window (CommandQueues::kEditorIdleRecentMs), in
// milliseconds: the system's steady clock unless a test sets its own, so no
// result depends on how fast a machine draws or schedules.
#pragma once

#include <cstdint>

namespace editoridle
{

using MillisecondClock = uint32_t (*)();

// Null restores the steady clock. Set before any editor or timer runs.
void setClock(MillisecondClock clock);
uint32_t now();

} // namespace editoridle
