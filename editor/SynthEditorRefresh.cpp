// The idle call and the refresh paths: the refresh list filled from any
// thread and applied on the user-interface side, and the work that other
// threads leave for the next idle call (group updates, control releases).
#include "editor/SynthEditor_c.h"

#include "editor/EditorPresenter.h"
#include "core/Lock_c.h"
#include "shell/Synth.h"

void SynthEditor_c::idle()
{
    if (!synth || !controlsBuilt) return;
    // The dispatcher and the timer already hold the lock; anyone else waits for it.
    Lock_c& uiLock = synth->getUiLock();
    if (!uiLock.lock()) return;
    {
        LifeCycle::HostBusyScope busy(synth->lifeCycle());
        EditorPresenter::editorIdles(*this);
        synth->commandQueues().flushIdleQueue();
        const int size = pendingGuiSize.exchange(-1, std::memory_order_acq_rel);
        if (size >= 0) setGuiSize(size);
        runDeferredWork();
        applyRefreshes();
        AEffGUIEditor::idle();
        // Stamped after the drawing: the timer's window runs from here.
        if (synth) synth->commandQueues().noteEditorIdle();
    }
    uiLock.unlock();
}

void SynthEditor_c::runDeferredWork()
{
    if (!controlsBuilt) return;
    if (deferredRelease.exchange(false, std::memory_order_acq_rel)) releaseControls();
    const RefreshList_c::Drained groupsDue = deferredGroups.drain();
    if (groupsDue.full)
        updateControlGroups(-1);
    else
        for (int i = 0; i < groupsDue.count; ++i)
            updateControlGroups(groupsDue.tags[i]);
}

void SynthEditor_c::applyRefreshes()
{
    if (!controlsBuilt || !refreshEnabled) return;
    if (!refreshList.isFullRequested() && refreshList.count() == 0) return;
    refreshBusy = true;
    const RefreshList_c::Drained due = refreshList.drain();
    if (due.full)
    {
        // The listed tags are covered by the full refresh.
        refreshAllParameters();
        if (mainEditFrame) mainEditFrame->setDirty(true);
    }
    else
    {
        // A control may close the window from inside its update: stop then.
        for (int i = due.count - 1; i >= 0 && controlsBuilt; --i)
            updateParameter(due.tags[i], true);
    }
    refreshBusy = false;
}

void SynthEditor_c::queueParameterUpdate(int tag, bool immediate)
{
    if (tag < 0 || !controlsBuilt) return;
    refreshList.add(tag);
    if (immediate && onUiSide()) updateParameter(tag, false);
}

void SynthEditor_c::requestFullRefresh()
{
    if (controlsBuilt) refreshList.requestFull();
}

void SynthEditor_c::releaseControls()
{
    if (!onUiSide())
    {
        deferredRelease = true;
        return;
    }
    bindingReleaseControls();
}

void SynthEditor_c::refreshAllParameters()
{
    bindingRefreshAll();
}

void SynthEditor_c::updateParameter(int tag, bool fromIdle)
{
    bindingUpdateParameter(tag, fromIdle);
}
