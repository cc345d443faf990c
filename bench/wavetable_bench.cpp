// Wavetable rendering speed: one wave object's full render (Wave A and Wave B,
// all 217 pitch steps, 256 partials each, with normalisation), as a program
// load does it for each of the four wave objects, and one 36-step chunk of an
// interactive edit. The filter curve is a lowpass, the worst case: every
// pitch step differs from the one below, so none is stored once for a run.
// Each iteration renders other profiles than the one before, so the table
// cache never hands out a finished table. Reports milliseconds and the bytes
// one wave object holds. Goal: the four wave objects of a program load within
// 200 ms on one x64 core.
#include "engine/FilterCurveShaper.h"
#include "engine/SharedSineTables.h"
#include "engine/WavetableCache.h"
#include "engine/WavetableSet_c.h"

#include <benchmark/benchmark.h>

#include <chrono>

namespace
{

LevelArray_c fullProfile(int seed)
{
    LevelArray_c p(WavetableSet_c::kWaveEntries, true);
    for (int k = 1; k <= WavetableSet_c::kPartials; ++k)
    {
        p.setLevel(k, -0.1f * static_cast<float>((k * seed) % 300));
        p.setValue(k, static_cast<float>((k * 37 + seed) % 250) / 250.0f);
    }
    return p;
}

void setCounters(benchmark::State& state, const WavetableSet_c& set)
{
    state.counters["bytes_held"] = static_cast<double>(set.bytesHeld());
    state.counters["shared_sine_bytes"] = static_cast<double>(SharedSineTables::bytesHeld());
}

void WaveObjectFullRender(benchmark::State& state)
{
    WavetableSet_c set;
    set.bind();
    const LevelArray_c a[2] = {fullProfile(7), fullProfile(8)};
    const LevelArray_c b[2] = {fullProfile(13), fullProfile(14)};
    const LevelArray_c curve = FilterCurveShaper().build(2);
    double totalMs = 0.0;
    int round = 0;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        set.renderTarget(0, a[round % 2], curve);
        set.renderTarget(1, b[round % 2], curve);
        ++round;
        set.updateMix(0.5f);
        benchmark::ClobberMemory();
        totalMs +=
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count();
    }
    setCounters(state, set);
    // A program load renders all four wave objects; goal: 200 ms.
    state.counters["program_load_ms"] = 4.0 * totalMs / static_cast<double>(state.iterations());
}

void EditingChunk(benchmark::State& state)
{
    const LevelArray_c a = fullProfile(7);
    const LevelArray_c curve = FilterCurveShaper().build(2);
    wavetable::Inputs inputs;
    const auto draft = wavetable::Draft::create();
    const auto scratch = WavetableCache::borrowScratch();
    if (!draft || !scratch || !wavetable::Inputs::make(a, curve, inputs) ||
        !SharedSineTables::acquire())
    {
        state.SkipWithError("no memory");
        return;
    }
    for (auto _ : state)
    {
        draft->render(inputs, 36, 71, *scratch);
        benchmark::ClobberMemory();
    }
    SharedSineTables::release();
}

} // namespace

BENCHMARK(WaveObjectFullRender)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(EditingChunk)->Unit(benchmark::kMillisecond)->UseRealTime();
