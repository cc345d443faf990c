// While any editor is open, the plug-in's messages and questions appear in a
// window: each in the window of the instance that raises it. The open editors
// register here; the first one installs the editor presenter, the last one
// puts the presenter from before back (when nobody replaced it meanwhile).
//
// A call goes to the open editor whose plug-in's user-interface lock the
// calling thread holds. An error becomes a box in that window and answers OK
// at once; a question waits in its box for the answer, but only on the
// thread the host opens and idles the editor on (the shared idle timer holds
// the lock too, yet nobody would see a box it waits on). Everything else, and
// every file request, goes to the presenter installed before: the headless
// default, the desktop chooser or a test's presenter.
#pragma once

class SynthEditor_c;

namespace EditorPresenter
{

// User-interface side: the editor's window is open; the calling thread is the host's.
void editorOpened(SynthEditor_c& editor);
// The host's idle call: the calling thread is the host's.
void editorIdles(SynthEditor_c& editor);
// The editor's window is gone (or the editor is going).
void editorClosed(SynthEditor_c& editor);
// Editors registered now.
int openEditorCount();

} // namespace EditorPresenter
