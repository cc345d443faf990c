// The reverb and the modulated delay while the host's other thread works on
// them: parameter changes, tempo changes, restarts and switching off and on
// again arrive while the audio thread renders and idles. The output stays
// finite, and the sanitizers see no race and no buffer used after it was
// given back.
#include "effects/DelayMd6_c.h"
#include "effects/Reverb6_c.h"
#include "support/DelayReverbRig.h"
#include "core/HostTempo.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace
{
template <class Fx> void hammer(int firstParameter, int lastParameter)
{
    Fx fx;
    testsupport::DelayReverbRig rig(fx, 44100.0f);
    rig.switchOn();
    std::atomic<bool> done{false};
    std::atomic<bool> finite{true};
    std::thread audio(
        [&]
        {
            const auto x = testsupport::noise(256, 1.0f);
            while (!done.load())
            {
                const auto out = rig.render(x);
                if (!testsupport::allFinite(out.left) || !testsupport::allFinite(out.right))
                    finite = false;
                rig.idle(64);
            }
        });
    ParaSet_c* set = fx.getParaSet();
    for (int round = 0; round < 300; ++round)
    {
        const int p = firstParameter + round % (lastParameter - firstParameter + 1);
        const Parameter_c* param = set->getParam(0, p);
        rig.set(p, param->getMin() + round * 7 % (param->getMax() - param->getMin() + 1));
        if (round % 20 == 0)
        {
            setSharedTempoBpm(round % 40 == 0 ? 90.0 : 140.0);
            fx.notifyChange();
        }
        if (round % 50 == 10) fx.init();
        if (round % 50 == 30)
        {
            fx.stopAndWait();
            fx.requestReset();
        }
    }
    done = true;
    audio.join();
    resetSharedTempo();
    EXPECT_TRUE(finite.load());
}
} // namespace

TEST(DelayReverbThreads, ReverbTakesChangesFromAnotherThreadWhileRendering)
{
    hammer<Reverb6_c>(Reverb6_c::kRevTime, Reverb6_c::kWet);
}

TEST(DelayReverbThreads, DelayTakesChangesFromAnotherThreadWhileRendering)
{
    hammer<DelayMd6_c>(DelayMd6_c::kTime, DelayMd6_c::kWet);
}
