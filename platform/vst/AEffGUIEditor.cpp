/*
 * Shows a subclass's frame in a window inside the host's and carries the host's edit calls to
 * both. openWindow runs open first and builds the window around whatever frame open left;
 * closeWindow goes the other way round. An idle call serves the window's events before the frame's
 * own idle work. Either pointer may be null while the editor is open, so both are tested before
 * use.
 */
#include "platform/vst/AEffGUIEditor.h"

#include "platform/gui/FrameBackend.h"
#include "platform/gui/X11Backend.h"
#include "platform/vst/AudioEffectX.h"

#include <atomic>
#include <cstdint>

namespace
{

std::unique_ptr<VSTGUI::FrameBackend> makeX11Window(AEffGUIEditor& editor, VSTGUI::CFrame& frame,
                                                    void* parent)
{
    // The host passes its window's X id as the pointer's value.
    auto x11 = gui::X11Backend::open(frame, reinterpret_cast<uintptr_t>(parent));
    // The reference to the editor holds because the editor owns the window and destroys it first
    // in its destructor.
    if (x11) x11->setResizeHook([&editor](int w, int h) { editor.windowResized(w, h); });
    return x11;
}

std::atomic<AEffGUIEditor::WindowMaker> testMaker{nullptr};

} // namespace

void AEffGUIEditor::useWindowMakerForTests(WindowMaker maker)
{
    testMaker.store(maker);
}

AEffGUIEditor::AEffGUIEditor(AudioEffect* effect) : AEffEditor(effect)
{
    // An editor registered earlier is deleted by this call.
    effect->setEditor(this);
}

AEffGUIEditor::~AEffGUIEditor()
{
    window.reset();
    // A subclass that left its frame behind: it goes with the editor.
    if (frame) frame->forget();
    frame = nullptr;
}

bool AEffGUIEditor::getRect(ERect** r)
{
    if (!r) return false;
    *r = &rect;
    return true;
}

bool AEffGUIEditor::open(void* parentWindow)
{
    systemWindow = parentWindow;
    return true;
}

void AEffGUIEditor::close()
{
    systemWindow = nullptr;
}

bool AEffGUIEditor::openWindow(void* parentWindow)
{
    // A second open without a close would otherwise run a subclass's open over a frame that still
    // exists.
    if (isOpen()) closeWindow();
    if (!open(parentWindow)) return false;
    if (!frame) return true; // nothing to show
    WindowMaker maker = testMaker.load();
    window = (maker ? maker : makeX11Window)(*this, *frame, parentWindow);
    if (!window)
    {
        // Undoes open, so the frame goes, isOpen is false again and a later attempt starts afresh.
        close();
        return false;
    }
    return true;
}

void AEffGUIEditor::closeWindow()
{
    window.reset(); // the window goes before the frame it shows
    close();
}

void AEffGUIEditor::idle()
{
    // The window that the host destroyed under us is let go; the frame
    // stays until effEditClose.
    if (window && !window->serveEvents()) window.reset();
    if (frame) frame->idle();
}

void AEffGUIEditor::windowResized(int width, int height)
{
    rect.left = 0;
    rect.top = 0;
    rect.right = static_cast<VstInt16>(width);
    rect.bottom = static_cast<VstInt16>(height);
    // The rectangle is already updated, so a host that reads it during sizeWindow gets the new
    // size. A plain AudioEffect cannot ask, and then only the rectangle changes.
    auto* host = dynamic_cast<AudioEffectX*>(effect);
    if (host && host->canHostDo("sizeWindow") == 1) host->sizeWindow(width, height);
}

void AEffGUIEditor::doIdleStuff()
{
    idle();
}

bool AEffGUIEditor::onKeyDown(VstKeyCode& key)
{
    return frame && frame->onKeyDown(key) >= 0;
}

bool AEffGUIEditor::onKeyUp(VstKeyCode& key)
{
    return frame && frame->onKeyUp(key) >= 0;
}

bool AEffGUIEditor::setKnobMode(VstInt32 mode)
{
    knobMode = mode;
    return true;
}

void AEffGUIEditor::beginEdit(int32_t index)
{
    effect->beginEdit(index);
}

void AEffGUIEditor::endEdit(int32_t index)
{
    effect->endEdit(index);
}

bool AEffGUIEditor::onWindowKey(VstKeyCode& key, bool down)
{
    return down ? onKeyDown(key) : onKeyUp(key);
}
