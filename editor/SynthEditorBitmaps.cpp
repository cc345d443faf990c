// The process-wide bitmap cache: one kit bitmap per resource number 0..600,
// created at its first use and kept until the last editor of the process is
// destroyed. sSharedLock orders the editors of all instances; joining,
// leaving, loading and emptying each run under it, so two editors never fill
// and empty the cache at once. Without the lock nothing is loaded or freed.
#include "editor/SynthEditor_c.h"

#include "platform/gui/CBitmap.h"
#include "services/GloLog_c.h"
#include "core/Lock_c.h"
#include "shell/SharedLocks.h"

namespace
{

// Under sSharedLock.
VSTGUI::CBitmap* cacheSlots[SynthEditor_c::kCacheSlots] = {};
// Changed only atomically (and under the lock, so joins and leaves are ordered).
std::atomic<int> liveEditors{0};

constexpr int kLockAttempts = 4; // each waits up to 5000 ms

bool takeSharedLock()
{
    for (int i = 0; i < kLockAttempts; ++i)
        if (sSharedLock->lock()) return true;
    return false;
}

void emptySlots()
{
    for (auto& slot : cacheSlots)
    {
        if (slot) slot->forget();
        slot = nullptr;
    }
}

} // namespace

int SynthEditor_c::getLiveEditorCount()
{
    return liveEditors.load(std::memory_order_acquire);
}

bool SynthEditor_c::joinBitmapCache()
{
    if (!sSharedLock || !takeSharedLock()) return false;
    // A cache an earlier last editor could not empty is emptied now.
    if (liveEditors.fetch_add(1, std::memory_order_acq_rel) == 0) emptySlots();
    sSharedLock->unlock();
    return true;
}

void SynthEditor_c::leaveBitmapCache()
{
    const bool locked = sSharedLock && takeSharedLock();
    if (liveEditors.fetch_sub(1, std::memory_order_acq_rel) == 1) SynthEditor_c::unloadBitmaps();
    if (locked) sSharedLock->unlock();
}

VSTGUI::CBitmap* SynthEditor_c::loadBitmap(int number)
{
    // A negative number names no picture at any size.
    if (number < 0) return nullptr;
    if (zoomEnabled) number += kSizeStep * guiSize.load(std::memory_order_relaxed);
    if (number < 0 || number >= kCacheSlots) return nullptr;
    if (!sSharedLock)
    {
        gloLog().log("SynthEditor::loadBitmap()", "sSharedLock missing");
        return nullptr;
    }
    // An editor outside the cache would fill slots nobody empties.
    if (!joinedCache || !takeSharedLock()) return nullptr;
    if (!cacheSlots[number])
    {
        auto* bitmap = new VSTGUI::CBitmap(number);
        if (bitmap->isLoaded())
            cacheSlots[number] = bitmap;
        else
            bitmap->forget();
    }
    VSTGUI::CBitmap* result = cacheSlots[number];
    sSharedLock->unlock();
    return result;
}

void SynthEditor_c::unloadBitmaps()
{
    if (!sSharedLock)
    {
        gloLog().log("SynthEditor::unloadBitmaps()", "sSharedLock missing");
        return;
    }
    if (!takeSharedLock()) return;
    emptySlots();
    sSharedLock->unlock();
}
