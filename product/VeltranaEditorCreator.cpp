/*
 * Keeps one process-wide creator function, null until set, in a slot that is read and replaced
 * atomically.
 */
#include "product/VeltranaEditorCreator.h"

#include <atomic>

namespace
{
std::atomic<VeltranaEditorCreator> creatorSlot{nullptr};
}

void setVeltranaEditorCreator(VeltranaEditorCreator creator)
{
    creatorSlot.store(creator);
}

VeltranaEditorCreator getVeltranaEditorCreator()
{
    return creatorSlot.load();
}
