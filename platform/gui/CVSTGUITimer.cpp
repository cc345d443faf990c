#include "platform/gui/CVSTGUITimer.h"

#include "platform/gui/CFrame.h"
#include "platform/gui/CView.h"
#include "platform/gui/KitClock.h"
#include "platform/os/Clock.h"

#include <algorithm>
#include <mutex>
#include <vector>

namespace VSTGUI
{

namespace
{

// Every live timer of the process. Frames of several plug-in instances may
// idle on different threads, hence the lock; owners are called outside it.
struct Registry
{
    std::mutex lock;
    std::vector<CVSTGUITimer*> timers;
    uint64_t nextSerial = 1;
};

Registry& registry()
{
    static Registry* r = new Registry; // outlives every static timer owner
    return *r;
}

} // namespace

CVSTGUITimer::CVSTGUITimer(CBaseObject* owner, int32_t fireTimeMs)
    : owner(owner), periodMs(std::max<int32_t>(1, fireTimeMs))
{
    Registry& r = registry();
    std::lock_guard guard(r.lock);
    serial = r.nextSerial++;
    r.timers.push_back(this);
}

CVSTGUITimer::~CVSTGUITimer()
{
    Registry& r = registry();
    std::lock_guard guard(r.lock);
    r.timers.erase(std::remove(r.timers.begin(), r.timers.end(), this), r.timers.end());
}

bool CVSTGUITimer::start()
{
    std::lock_guard guard(registry().lock);
    if (running) return false;
    running = true;
    dueAt = gui::kitMilliseconds() + static_cast<uint32_t>(periodMs);
    return true;
}

bool CVSTGUITimer::stop()
{
    std::lock_guard guard(registry().lock);
    if (!running) return false;
    running = false;
    return true;
}

bool CVSTGUITimer::setFireTime(int32_t ms)
{
    std::lock_guard guard(registry().lock);
    periodMs = std::max<int32_t>(1, ms);
    if (running) dueAt = gui::kitMilliseconds() + static_cast<uint32_t>(periodMs);
    return true;
}

void CVSTGUITimer::serve(CFrame* frame)
{
    struct Due
    {
        CVSTGUITimer* timer;
        uint64_t serial;
    };
    std::vector<Due> due;
    const uint32_t now = gui::kitMilliseconds();
    Registry& r = registry();
    {
        std::lock_guard guard(r.lock);
        for (CVSTGUITimer* t : r.timers)
        {
            if (!t->running || os::msDifference(now, t->dueAt) < 0) continue;
            auto* view = dynamic_cast<CView*>(t->owner);
            CFrame* home = view && view->isAttached() ? view->getFrame() : nullptr;
            if (home && home != frame) continue;
            due.push_back({t, t->serial});
        }
    }
    for (const Due& d : due)
    {
        CBaseObject* target = nullptr;
        {
            // The timer may have been deleted or stopped by an earlier owner's notify.
            std::lock_guard guard(r.lock);
            auto it = std::find(r.timers.begin(), r.timers.end(), d.timer);
            if (it == r.timers.end() || d.timer->serial != d.serial || !d.timer->running) continue;
            if (os::msDifference(now, d.timer->dueAt) < 0) continue;
            // The next period counts from when this one was due; a pass that
            // came late by more than a period does not fire twice.
            d.timer->dueAt += static_cast<uint32_t>(d.timer->periodMs);
            if (os::msDifference(d.timer->dueAt, now) <= 0)
                d.timer->dueAt = now + static_cast<uint32_t>(d.timer->periodMs);
            target = d.timer->owner;
        }
        if (target) target->notify(d.timer, kMsgTimer);
    }
}

} // namespace VSTGUI
