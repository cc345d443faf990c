// Opening the editor window and its first full draw, at each GUI size: the
// product's layout built (frames, pages and every control), bound and
// refreshed, then the whole window drawn once, offscreen. In milliseconds.
#include "editor/VeltranaEditor_c.h"
#include "platform/gui/OffscreenBackend.h"
#include "platform/vst/AEffGUIEditor.h"
#include "product/VeltranaEditorCreator.h"
#include "product/Veltrana_c.h"
#include "core/Lock_c.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace
{

constexpr int kGuiResolutionTag = 1231;

VstIntPtr host(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void*, float)
{
    return opcode == audioMasterVersion ? 2400 : 0;
}

// Borrowed pointer to the backend of the open window; the window maker hands ownership to its
// caller, so this is valid only until the editor closes.
gui::OffscreenBackend* screen = nullptr;

void editorOpenAndFirstDraw(benchmark::State& state)
{
    const int size = static_cast<int>(state.range(0));
    // Both hooks are in place before the plug-in exists, so the first effEditOpen already finds
    // the offscreen backend and the editor creator.
    AEffGUIEditor::useWindowMakerForTests(
        [](AEffGUIEditor&, VSTGUI::CFrame& frame, void*) -> std::unique_ptr<VSTGUI::FrameBackend>
        {
            auto backend = std::make_unique<gui::OffscreenBackend>(frame);
            screen = backend.get();
            return backend;
        });
    setVeltranaEditorCreator(&VeltranaEditor_c::create);
    auto* plugin = new Veltrana_c(&host);
    AEffect* effect = plugin->getAeffect();
    effect->dispatcher(effect, effOpen, 0, 0, nullptr, 0.0f);
    if (plugin->getUiLock().lock())
    {
        const int lo = plugin->parameterService().getParameterMin(kGuiResolutionTag),
                  hi = plugin->parameterService().getParameterMax(kGuiResolutionTag);
        // The parameter takes a normalised value: in a range of 0 to 2, size 1 becomes 0.5. A
        // range without width gives 0 instead of a division by zero.
        plugin->setParameterAutomated(kGuiResolutionTag,
                                      hi > lo ? float(size - lo) / float(hi - lo) : 0.0f);
        plugin->getUiLock().unlock();
    }
    // Only the address serves, as a non-null parent handle; the window maker above ignores its
    // last argument.
    static int window;
    int width = 0;
    for (auto _ : state)
    {
        // A failed open leaves the loop before screen is touched, and the clean-up below still
        // runs.
        if (effect->dispatcher(effect, effEditOpen, 0, 0, &window, 0.0f) != 1)
        {
            state.SkipWithError("the editor did not open");
            break;
        }
        effect->dispatcher(effect, effEditIdle, 0, 0, nullptr, 0.0f);
        benchmark::DoNotOptimize(screen->pixel(10, 10));
        state.PauseTiming();
        // Read before the close, while the backend still exists; closing stays outside the
        // measured time.
        width = screen->width();
        effect->dispatcher(effect, effEditClose, 0, 0, nullptr, 0.0f);
        screen = nullptr;
        state.ResumeTiming();
    }
    state.counters["width"] = width;
    effect->dispatcher(effect, effClose, 0, 0, nullptr, 0.0f); // deletes the plug-in
    // The hooks outlive this run, so they are cleared once the plug-in has closed; the next size
    // installs them again.
    AEffGUIEditor::useWindowMakerForTests(nullptr);
    setVeltranaEditorCreator(nullptr);
    screen = nullptr;
}

} // namespace

BENCHMARK(editorOpenAndFirstDraw)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
