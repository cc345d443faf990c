/*
 * Routes messages to editor windows through one presenter object that holds the list of open
 * editors. The free functions at the end register, refresh and remove editors in that list, and
 * the first and last entries switch the presenter in and out. showMessage() looks up the calling
 * thread's frame and falls back to the earlier presenter when no box can be shown. One mutex
 * guards the list and the earlier presenter.
 */
#include "editor/EditorPresenter.h"

#include "editor/SynthEditor_c.h"
#include "platform/gui/CFrame.h"
#include "platform/gui/ModalBoxes.h"
#include "platform/os/ChildProcess.h"
#include "platform/os/Presenter.h"
#include "shell/Synth.h"

#include <algorithm>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace
{

struct OpenEditor
{
    // Not owned: editorClosed() has to run before the editor is destroyed, as the lookup calls
    // through this pointer.
    SynthEditor_c* editor;
    std::thread::id hostThread;
};

class WindowPresenter final : public os::Presenter
{
public:
    void opened(SynthEditor_c& editor)
    {
        std::lock_guard<std::mutex> hold(mutex);
        const std::thread::id self = std::this_thread::get_id();
        auto it = find(editor);
        if (it != editors.end())
        {
            // Opening an editor twice only refreshes its thread, so it keeps one entry and a
            // single close removes it.
            it->hostThread = self;
            return;
        }
        editors.push_back({&editor, self});
        if (editors.size() == 1) previous = os::installPresenter(this);
    }

    void idles(SynthEditor_c& editor)
    {
        std::lock_guard<std::mutex> hold(mutex);
        auto it = find(editor);
        // Refreshed at each idle call, so the entry follows a host that moves its idling to
        // another thread.
        if (it != editors.end()) it->hostThread = std::this_thread::get_id();
    }

    void closed(SynthEditor_c& editor)
    {
        std::lock_guard<std::mutex> hold(mutex);
        auto it = find(editor);
        if (it == editors.end()) return;
        editors.erase(it);
        if (editors.empty()) os::replacePresenter(this, previous);
    }

    int count()
    {
        std::lock_guard<std::mutex> hold(mutex);
        return static_cast<int>(editors.size());
    }

    os::MessageAnswer showMessage(std::string_view caption, std::string_view text,
                                  os::MessageKind kind) override
    {
        bool onHostThread = false;
        // The lookup releases the mutex before any box opens. It is not recursive, so a box
        // waiting under it would block the idle and close calls.
        VSTGUI::CFrame* frame = frameForThisThread(onHostThread);
        if (frame && kind == os::MessageKind::Error)
        {
            // If the box cannot be opened, the error goes on to the fallback and is not lost.
            if (VSTGUI::CMessageBox::open(*frame, std::string(caption), std::string(text), kind,
                                          nullptr))
                return os::MessageAnswer::Ok;
        }
        else if (frame && onHostThread && frame->getBackend())
        {
            // The lock stays held while the box waits, so the window stays too.
            return VSTGUI::CMessageBox::waitForAnswer(*frame, std::string(caption),
                                                      std::string(text), kind, [] {});
        }
        return fallback().showMessage(caption, text, kind);
    }

    std::string chooseFile(const os::FileRequest& request) override
    {
        // Only the headless default is checked for a chooser program; another earlier presenter
        // gets the request directly.
        os::Presenter& next = fallback();
        // The desktop's chooser program is missing: say so instead of a silent cancel.
        if (&next == &os::headlessPresenter() && !chooserInstalled(request))
        {
            showMessage(request.title.empty() ? std::string_view("File")
                                              : std::string_view(request.title),
                        "No file chooser was found, so no file can be opened or saved.\n"
                        "Install zenity (or kdialog) and try again.",
                        os::MessageKind::Error);
            return {};
        }
        return next.chooseFile(request);
    }

private:
    std::vector<OpenEditor>::iterator find(SynthEditor_c& editor)
    {
        return std::find_if(editors.begin(), editors.end(),
                            [&](const OpenEditor& e) { return e.editor == &editor; });
    }

    // The frame of the open editor whose plug-in's user-interface lock this
    // thread holds; null when none.
    VSTGUI::CFrame* frameForThisThread(bool& onHostThread)
    {
        std::lock_guard<std::mutex> hold(mutex);
        for (const OpenEditor& e : editors)
        {
            Synth* synth = e.editor->getSynth();
            // Several editors may be open, so the held lock decides which instance is speaking.
            // When no entry matches, onHostThread keeps the caller's false.
            if (!synth || !synth->getUiLock().isHeldByThisThread()) continue;
            onHostThread = e.hostThread == std::this_thread::get_id();
            return e.editor->getFrame();
        }
        return nullptr;
    }

    static bool chooserInstalled(const os::FileRequest& request)
    {
        // One command whose program is found is enough; empty commands are skipped because front()
        // needs an element.
        for (const os::ArgumentVector& command : os::fileChooserCommands(request))
            if (!command.empty() && !os::findProgram(command.front()).empty()) return true;
        return false;
    }

    os::Presenter& fallback()
    {
        std::lock_guard<std::mutex> hold(mutex);
        if (previous) return *previous;
        return os::headlessPresenter();
    }

    std::mutex mutex;
    std::vector<OpenEditor> editors;
    os::Presenter* previous = nullptr;
};

WindowPresenter& windowPresenter()
{
    // Built at the first call and shared by all instances in the process that use this code; the
    // language makes that first construction thread-safe.
    static WindowPresenter presenter;
    return presenter;
}

} // namespace

namespace EditorPresenter
{

void editorOpened(SynthEditor_c& editor)
{
    windowPresenter().opened(editor);
}
void editorIdles(SynthEditor_c& editor)
{
    windowPresenter().idles(editor);
}
void editorClosed(SynthEditor_c& editor)
{
    windowPresenter().closed(editor);
}
int openEditorCount()
{
    return windowPresenter().count();
}

} // namespace EditorPresenter
