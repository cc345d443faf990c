// An audio thread queues tags (some asking for an immediate update) while the
// user-interface side idles: the editor's views are touched by the idle side
// only, and the last change of every tag reaches its control.
#include "editor/EditorFixture.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <thread>

namespace
{

constexpr int kTagCount = 200;

class VersionEditor : public edtest::TestEditor
{
public:
    using TestEditor::TestEditor;
    void updateParameter(int tag, bool) override
    {
        seen[tag] = versions[tag].load(std::memory_order_acquire);
    }
    void refreshAllParameters() override
    {
        ++fullRefreshes;
        for (int t = 0; t < kTagCount; ++t)
            seen[t] = versions[t].load(std::memory_order_acquire);
    }
    std::array<std::atomic<int>, kTagCount> versions{};
    std::array<int, kTagCount> seen{}; // plain: a write off the idle side is a race
};

TEST(EditorRefreshThreads, AudioThreadQueuesWhileTheUserInterfaceIdles)
{
    testsupport::FakeHost host;
    edtest::KindSynth synth(edtest::KindSynth::UiLock::free);
    synth.open();
    auto* editor = new VersionEditor(&synth);
    ASSERT_TRUE(synth.getUiLock().lock());
    ASSERT_TRUE(editor->open(edtest::fakeWindow()));
    synth.getUiLock().unlock();

    std::atomic<bool> done{false};
    std::thread audio(
        [&]
        {
            for (int round = 0; round < 400; ++round)
            {
                // Bursts past the list's 64 places now and then.
                const int burst = round % 10 == 0 ? kTagCount : 40;
                for (int i = 0; i < burst; ++i)
                {
                    const int tag = (round * 7 + i) % kTagCount;
                    editor->versions[tag].fetch_add(1, std::memory_order_release);
                    editor->queueParameterUpdate(tag, i % 3 == 0);
                }
                if (round % 50 == 0) editor->requestFullRefresh();
                std::this_thread::yield();
            }
            done = true;
        });
    std::thread ui(
        [&]
        {
            while (!done.load())
                editor->idle();
            editor->idle();
        });
    audio.join();
    ui.join();

    for (int t = 0; t < kTagCount; ++t)
        EXPECT_EQ(editor->seen[t], editor->versions[t].load()) << t;
    EXPECT_GT(editor->fullRefreshes, 0);
}

} // namespace
