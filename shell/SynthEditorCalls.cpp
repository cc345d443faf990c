// The plug-in's calls into its editor, through the editor registered as its
// link. Refreshes reach the editor only while its window is open; the editor
// itself decides what each thread may do with them.
#include "shell/Synth.h"
#include "shell/SynthEditorLink.h"
#include "shell/SysGlo_c.h"

bool Synth::editorIsOpen() const
{
    return editorOpen.load(std::memory_order_acquire) && getEditorLink() != nullptr;
}

void Synth::editorQueueRefresh(int l, bool immediate)
{
    if (SynthEditorLink* editor = getEditorLink()) editor->queueParameterUpdate(l, immediate);
}

void Synth::editorRequestFullRefresh()
{
    if (SynthEditorLink* editor = getEditorLink()) editor->requestFullRefresh();
}

void Synth::editorUpdateGroups()
{
    if (SynthEditorLink* editor = getEditorLink()) editor->updateControlGroups(-1);
}

void Synth::editorUpdateControlEnables()
{
    if (SynthEditorLink* editor = getEditorLink()) editor->updateControlEnables();
}

void Synth::editorReleaseControls(int a, int b, int c)
{
    (void)a, (void)b, (void)c;
    if (SynthEditorLink* editor = getEditorLink()) editor->releaseControls();
}

int Synth::editorGuiSize() const
{
    const SynthEditorLink* editor = getEditorLink();
    return editor ? editor->getGuiSize() : -1;
}

void Synth::editorSwapPages(int part)
{
    (void)part;
    if (SynthEditorLink* editor = getEditorLink()) editor->swapMainFrames();
}

void Synth::resizeEditorToSetting()
{
    SynthEditorLink* editor = getEditorLink();
    if (editor && systemSettings)
        editor->requestGuiSize(systemSettings->getInt(0, SysGlo_c::kGuiResolution));
}

void Synth::tellEditorEditedPart(int part)
{
    (void)part;
    if (SynthEditorLink* editor = getEditorLink()) editor->onCurrentPartChanged();
}
