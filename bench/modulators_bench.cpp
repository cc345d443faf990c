// Cost of the voice's modulation work per render call of 64 samples: the
// block pass and eight tick passes over a full matrix, and the segment
// planning an envelope stage start costs. Reported against real time at
// 44.1 kHz for one voice.
#include "instrument/Envelope_c.h"
#include "instrument/Tone_c.h"

#include <benchmark/benchmark.h>

#include <array>

namespace
{
class Row : public ParamRowReader
{
public:
    int value(int index) const override { return values[index]; }
    std::array<int, 80> values{};
};

class BenchTone : public Tone_c
{
public:
    BenchTone() : Tone_c(false)
    {
        bind(reinterpret_cast<InstrumentHost*>(&standIn), reinterpret_cast<ParaSet_c*>(&standIn), 0,
             saved.data(), working.data(), sizeof(working), 96);
    }
    int standIn = 0;
    std::array<float, 90> working{};
    std::array<float, 90> saved{};
};

constexpr double kCallsPerSecond = 44100.0 / 64.0;

void BM_RoutingPassesPerRenderCall(benchmark::State& state)
{
    BenchTone tone;
    std::array<float, 8> sources{0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f, 0.8f};
    for (int i = 0; i < 8; ++i)
        tone.setModSource(i, &sources[i], i % 2 == 0, false, false); // half of them move per tick
    for (int d = 0; d < 90; ++d)
        tone.setModDestination(d, &tone.working[d], d % 3 != 0, false);
    Row row;
    for (int j = 0; j < 24; ++j)
    {
        row.values[2 + j] = j % 8;
        row.values[50 + j] = (j * 7) % 90;
    }
    tone.buildRoutingFromRow(&row, 2, 26, 50, 150, 24, 24);
    for (auto _ : state)
    {
        tone.applyModulation();
        for (int t = 0; t < 8; ++t)
        {
            sources[1] += 1e-6f;
            tone.applyTickModulation();
        }
        benchmark::DoNotOptimize(tone.working.data());
    }
    state.counters["x realtime"] = benchmark::Counter(
        static_cast<double>(state.iterations()) / kCallsPerSecond, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RoutingPassesPerRenderCall);

void BM_PlanThirtyTwoSegments(benchmark::State& state)
{
    Envelope_c env;
    float value = 0.0f, increment = 0.0f;
    int count = 0;
    env.setSampleRate(44100.0f);
    env.bindOutputs(&value, &increment, &count);
    float curve = 0.5f;
    for (auto _ : state)
    {
        value = 0.0f;
        env.planSegments(1.0f, 5512, curve);
        curve = curve == 0.5f ? 1.5f : 0.5f;
        benchmark::DoNotOptimize(increment);
    }
}
BENCHMARK(BM_PlanThirtyTwoSegments);
} // namespace
