// The oscillator and filter copies every instance of the process shares,
// used by the editors of two instances on two threads at once: each paste
// takes one whole copy.
#include "instrument/LevelArray_c.h"
#include "product/Veltrana_c.h"
#include "core/ParaSet_c.h"
#include "core/Parameter_c.h"
#include "support/FakeHost.h"
#include "support/ScopedEnv.h"
#include "support/TempDir.h"
#include "support/UiLockHeld.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>

using testsupport::FakeHost;

namespace
{

std::string waveText(Veltrana_c& plugin, int osc, int index)
{
    std::string text;
    plugin.waveObject(osc)->getParaSet()->getRow(0)[index].getString(text);
    return text;
}

TEST(SharedCopies, TwoInstancesCopyAndPasteOnTwoThreads)
{
    testsupport::TempDir temp;
    testsupport::ScopedEnv config{"XDG_CONFIG_HOME", (temp.path() / "cfg").string()};
    FakeHost host;
    std::unique_ptr<Veltrana_c> plugins[2];
    std::string waves[2], curves[2];
    for (int i = 0; i < 2; ++i)
    {
        plugins[i] = std::make_unique<Veltrana_c>(FakeHost::callback());
        // Each instance's calls hold its own user-interface lock, as its host
        // and editor make them: only the copies shared across instances meet.
        testsupport::UiLockHeld held(*plugins[i]);
        plugins[i]->open();
        plugins[i]->setSampleRate(44100.0f);
        LevelArray_c wave(257, true), curve(241, false);
        wave.setLevel(3 + i, -6.0f);
        curve.setLevel(100 + i, -12.0f);
        wave.storeToParam(plugins[i]->waveObject(0)->getParaSet()->getRow(0)[2]);
        curve.storeToParam(plugins[i]->waveObject(0)->getParaSet()->getRow(0)[1]);
        waves[i] = wave.toString();
        curves[i] = curve.toString();
    }
    auto edit = [&](int i)
    {
        for (int round = 0; round < 10; ++round)
        {
            testsupport::UiLockHeld held(*plugins[i]);
            plugins[i]->oscillatorCopyPaste(0, 2);
            plugins[i]->filterCopyPaste(0, 2);
            plugins[i]->oscillatorCopyPaste(1, 3);
            plugins[i]->filterCopyPaste(1, 3);
        }
    };
    std::thread other(edit, 1);
    edit(0);
    other.join();
    for (auto& plugin : plugins)
    {
        testsupport::UiLockHeld held(*plugin);
        const std::string wave = waveText(*plugin, 1, 2), curve = waveText(*plugin, 1, 1);
        EXPECT_TRUE(wave == waves[0] || wave == waves[1]);
        EXPECT_TRUE(curve == curves[0] || curve == curves[1]);
        plugin->close();
    }
}

} // namespace
