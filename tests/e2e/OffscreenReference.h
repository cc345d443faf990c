// The editor's picture as the product draws it offscreen in this process, for
// comparing with what the built plug-in shows in a real window: a fresh
// instance opened at its defaults, given the same editor-state changes.
#pragma once

#include "editor/VeltranaEditor_c.h"
#include "platform/gui/OffscreenBackend.h"
#include "product/VeltranaEditorCreator.h"
#include "product/Veltrana_c.h"
#include "core/Lock_c.h"
#include "support/FakeHost.h"

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

namespace testsupport
{

// 0xRRGGBB row by row; empty when the editor did not open. prepare runs on
// the open editor's plug-in under its user-interface lock.
inline std::vector<uint32_t>
offscreenEditorPicture(int& width, int& height,
                       const std::function<void(Veltrana_c&)>& prepare = {})
{
    static gui::OffscreenBackend* screen = nullptr;
    AEffGUIEditor::useWindowMakerForTests(
        [](AEffGUIEditor&, VSTGUI::CFrame& frame, void*) -> std::unique_ptr<VSTGUI::FrameBackend>
        {
            auto backend = std::make_unique<gui::OffscreenBackend>(frame);
            screen = backend.get();
            return backend;
        });
    setVeltranaEditorCreator(&VeltranaEditor_c::create);
    auto* plugin = new Veltrana_c(FakeHost::callback());
    AEffect* effect = plugin->getAeffect();
    auto dispatch = [effect](VstInt32 opcode, void* ptr = nullptr)
    { return effect->dispatcher(effect, opcode, 0, 0, ptr, 0.0f); };
    dispatch(effOpen);
    static int window;
    std::vector<uint32_t> rgb;
    if (dispatch(effEditOpen, &window) == 1 && screen)
    {
        if (prepare && plugin->getUiLock().lock())
        {
            prepare(*plugin);
            plugin->getUiLock().unlock();
        }
        for (int i = 0; i < 3; ++i)
            dispatch(effEditIdle);
        width = screen->width();
        height = screen->height();
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                rgb.push_back(screen->pixel(x, y) & 0xFFFFFF);
    }
    dispatch(effEditClose);
    dispatch(effClose); // deletes the plug-in
    screen = nullptr;
    AEffGUIEditor::useWindowMakerForTests(nullptr);
    setVeltranaEditorCreator(nullptr);
    return rgb;
}

} // namespace testsupport
