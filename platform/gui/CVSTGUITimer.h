// A repeating timer that sends kMsgTimer to its owner. Timers run on the
// user-interface side only: a frame's idle pass fires the timers that are due
// (CVSTGUITimer::serve), so the owner is called on the thread and under the
// lock of the host's idle call. A timer whose owner is a view on a frame is
// served by that frame; any other timer by whichever frame idles first.
// Deleting a timer, even from its owner's notify, is safe.
#pragma once

#include "platform/gui/CBaseObject.h"

#include <cstdint>

namespace VSTGUI
{

class CFrame;

class CVSTGUITimer : public CBaseObject
{
public:
    CVSTGUITimer(CBaseObject* owner, int32_t fireTimeMs = 100);
    ~CVSTGUITimer() override;

    // Starts counting one period from now; false when already running.
    bool start();
    bool stop();
    bool isRunning() const { return running; }
    // The period from now on; a running timer counts it from now.
    bool setFireTime(int32_t ms);
    int32_t getFireTime() const { return periodMs; }

    // Fires every due timer that frame serves, each at most once.
    static void serve(CFrame* frame);

private:
    CBaseObject* owner; // not owned
    int32_t periodMs;   // at least 1
    uint32_t dueAt = 0; // kit clock
    bool running = false;
    uint64_t serial; // tells a timer from a later one at the same address
};

} // namespace VSTGUI
