// The master bus processors while other threads change them: two threads
// change the equaliser's parameters (each change designs the filter anew and
// hands it over) and restart the limiter and the decimator, while this
// thread renders.
// The output stays finite, and after the last change the equaliser renders
// the last design.
#include "effects/Downsample_c.h"
#include "effects/EQ4R_c.h"
#include "effects/LimiterR_c.h"

#include "BusRig.h"
#include "SineGain.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <mutex>
#include <thread>
#include <vector>

namespace
{
using effecttest::BusRig;

TEST(MasterBusThreads, ChangesFromOtherThreadsWhileRendering)
{
    EQ4R_c eq;
    ParaSet_c* holder = nullptr;
    eq.declareParameters(holder, 1);
    eq.setSampleRate(44100.0f);
    BusRig eqRig(64, 64, true);
    eqRig.bind(eq);
    LimiterR_c limiter;
    limiter.setSampleRate(44100.0f);
    BusRig limiterRig(64, 64);
    limiterRig.bind(limiter);
    Downsample_c decimator;
    decimator.setSampleRate(44100.0f);
    BusRig decimatorRig(128, 64);
    decimatorRig.bind(decimator);

    // Parameter writers hold the parameter-set lock, as the plug-in's do;
    // the renderer never takes it.
    std::mutex parameterSetLock;
    std::atomic<bool> done{false};
    auto changer = [&](int parameter, int a, int b)
    {
        for (int k = 0; !done.load(); ++k)
        {
            {
                std::lock_guard<std::mutex> hold(parameterSetLock);
                eq.setInt(0, parameter, k % 2 ? a : b);
                eq.notify(PartGroup_c::kNotifyListenedChange, 0, parameter);
            }
            limiter.startNote(0, Note_c{}, 0);
            limiter.suspend();
            decimator.suspend();
            eq.suspend();
            std::this_thread::yield();
        }
    };
    std::thread first([&] { changer(EQ4_c::kGain1, 120, 0); });
    std::thread second([&] { changer(EQ4_c::kFreqHi, 5000, 22050); });

    std::vector<float> x(128);
    for (int block = 0; block < 3000; ++block)
    {
        for (int i = 0; i < 128; ++i)
            x[static_cast<size_t>(i)] =
                0.8f * static_cast<float>(std::sin(0.07 * (block * 128 + i)));
        eqRig.begin(64, 64, x.data(), x.data());
        eq.renderEffect(64);
        limiterRig.begin(64, 64, eqRig.output(0), eqRig.output(1));
        limiter.processWithGainGlide(64, 1.5f);
        decimatorRig.begin(128, 64, x.data(), x.data());
        decimator.renderEffect(64);
        for (int i = 0; i < 64; ++i)
        {
            ASSERT_TRUE(std::isfinite(eqRig.output(0)[i])) << block;
            ASSERT_TRUE(std::isfinite(limiterRig.output(0)[i])) << block;
            ASSERT_TRUE(std::isfinite(decimatorRig.output(0)[i])) << block;
        }
    }
    done.store(true);
    first.join();
    second.join();

    // The last change wins: a +12 dB band at 1 kHz and no high cut.
    eq.setInt(0, EQ4_c::kFreq1, 1000);
    eq.setInt(0, EQ4_c::kGain1, 120);
    eq.setInt(0, EQ4_c::kFreqHi, 22050);
    std::thread last([&] { eq.notify(PartGroup_c::kNotifyListenedChange, 0, EQ4_c::kGain1); });
    last.join();
    const double db = effecttest::sineGainDb(
        [&](const float* in, float* out, int n)
        {
            eqRig.begin(n, n, in, in);
            eq.renderEffect(n);
            std::copy(eqRig.output(0), eqRig.output(0) + n, out);
        },
        1000.0, 44100.0);
    EXPECT_NEAR(db, 12.0, 0.05);
}

} // namespace
