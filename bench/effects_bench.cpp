// Slot effects on 10 s of stereo noise at 44.1 kHz in blocks of 64, as the
// rack drives them (switched on as a slot's chosen effect, rendering into an
// output bus). Reports the real-time factor (seconds of audio per second of
// CPU).
#include "effects/EQ6_c.h"
#include "effects/Flanger6_c.h"
#include "effects/Gator6_c.h"
#include "instrument/InBuffer2_c.h"
#include "shell/ParaSet_c.h"
#include "tests/support/StandInSynth.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <ctime>
#include <initializer_list>
#include <utility>
#include <vector>

// ---- parametric equaliser, flanger, gator
namespace eqflangergator
{
constexpr int kRate = 44100;
constexpr int kBlock = 64;
constexpr int kSeconds = 10;

double cpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

struct Setting
{
    int parameter;
    int value;
};

// Modulation input i reads a stream that sweeps -0.5..0.5 over its ticks.
struct Modulation
{
    int input;
};

template <class Fx>
void run(benchmark::State& state, std::initializer_list<Setting> settings,
         std::initializer_list<Modulation> modulations = {})
{
    static const float silence[128] = {};
    InBuffer2_c in, out;
    in.init("in", kBlock, 2, silence, false, true);
    out.init("out", kBlock, 2, silence, false, true);
    std::vector<float> noiseL(kRate * kSeconds), noiseR(kRate * kSeconds);
    uint32_t seed = 7;
    for (size_t i = 0; i < noiseL.size(); ++i)
    {
        seed = seed * 1664525u + 1013904223u;
        noiseL[i] = static_cast<float>(seed >> 8) / 8388608.0f - 1.0f;
        seed = seed * 1664525u + 1013904223u;
        noiseR[i] = static_cast<float>(seed >> 8) / 8388608.0f - 1.0f;
    }
    std::array<float, 64> sweep{};
    for (size_t i = 0; i < sweep.size(); ++i)
        sweep[i] = static_cast<float>(i % 8) / 7.0f - 0.5f;

    Fx fx;
    fx.setSynth(&testsupport::quietSynth());
    ParaSet_c* holder = nullptr;
    fx.declareParameters(holder, 1);
    fx.setSampleRate(static_cast<float>(kRate));
    fx.init();
    fx.stopAndWait();
    fx.setPendingInput(&in);
    fx.setPendingSideBuffers(&out, nullptr);
    fx.requestReset();
    for (const Setting& s : settings)
    {
        fx.setInt(0, s.parameter, s.value);
        fx.notify(1, 0, s.parameter);
    }
    for (const Modulation& m : modulations)
        fx.setModulationInput(m.input, sweep.data());

    const double started = cpuSeconds();
    int64_t samples = 0;
    for (auto _ : state)
    {
        for (int at = 0; at < kRate * kSeconds; at += kBlock)
        {
            in.beginBlock(kBlock);
            out.beginBlock(kBlock);
            in.writeStereo(noiseL.data() + at, noiseR.data() + at, kBlock);
            fx.renderEffect(kBlock);
        }
        benchmark::DoNotOptimize(out.getArray(0));
        samples += kRate * kSeconds;
    }
    const double cpu = cpuSeconds() - started;
    state.counters["realtime_x"] = cpu > 0.0 ? static_cast<double>(samples) / kRate / cpu : 0.0;
}

void EqDefaults(benchmark::State& s) { run<EQ6_c>(s, {}); }
void EqModulated(benchmark::State& s)
{
    run<EQ6_c>(s, {{EQ6_c::kGain1, 120}, {EQ6_c::kGain2, -120}, {EQ6_c::kQ1, 400}},
               {{0}, {1}, {2}, {3}, {4}, {5}, {6}});
}
void FlangerDefaults(benchmark::State& s) { run<Flanger6_c>(s, {}); }
void FlangerAt85ms(benchmark::State& s)
{
    run<Flanger6_c>(s, {{Flanger6_c::kTime, 8500}, {Flanger6_c::kFeed, 900}, {Flanger6_c::kTimeDepth, 999},
                        {Flanger6_c::kPanDepth, 999}, {Flanger6_c::kWet, 100}});
}
void GatorDefaults(benchmark::State& s) { run<Gator6_c>(s, {}); }

BENCHMARK(EqDefaults)->Unit(benchmark::kMillisecond);
BENCHMARK(EqModulated)->Unit(benchmark::kMillisecond);
BENCHMARK(FlangerDefaults)->Unit(benchmark::kMillisecond);
BENCHMARK(FlangerAt85ms)->Unit(benchmark::kMillisecond);
BENCHMARK(GatorDefaults)->Unit(benchmark::kMillisecond);
} // namespace eqflangergator
