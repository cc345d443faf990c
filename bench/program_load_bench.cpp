// Loading a program as a host does (effSetChunk with a program chunk): every
// module of the part is reset and the four wave objects render their
// wavetables from the loaded profiles (built-in profile 1 in both waves of
// every oscillator). Reports the wall time of one load in milliseconds; the
// goal is a load in under 100 ms. The shaped case gives every wave object a
// lowpass filter curve, so that each pitch step weights its partials
// differently.
//
// A load of the same program again finds its tables in the table cache (the
// instance holds them); a cold load comes after another program, so it
// renders its own tables as a first load does.
#include "bench/BenchInstance.h"
#include "tests/import/BrunholtRecords.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

namespace
{

using bench::Instance;

// Times loads of `program`; with `before` given, each load follows an
// untimed load of it, so the load is cold.
void timeLoads(benchmark::State& state, Instance& instance, std::vector<uint8_t> program,
               std::vector<uint8_t> before = {})
{
    if (program.empty())
    {
        state.SkipWithError("no program chunk");
        return;
    }
    for (auto _ : state)
    {
        if (!before.empty())
        {
            state.PauseTiming();
            instance.load(before);
            state.ResumeTiming();
        }
        if (!instance.load(program))
        {
            state.SkipWithError("the program was refused");
            return;
        }
    }
}

void loadProgram(benchmark::State& state, int filterPreset)
{
    Instance instance;
    for (int k = 0; k < Veltrana_c::kWaveObjects; ++k)
        instance.editWave(k,
                          [&](WaveROMVeltrana_c& wave)
                          {
                              wave.loadBuiltinProfile(0, 1);
                              wave.loadBuiltinProfile(1, 1);
                              if (filterPreset != 0) wave.loadFilterPreset(filterPreset);
                          });
    timeLoads(state, instance, instance.program());
}
void BM_ProgramLoad(benchmark::State& state)
{
    loadProgram(state, 0);
}
void BM_ProgramLoadShapedFilter(benchmark::State& state)
{
    loadProgram(state, 2);
} // lowpass 12 dB/oct

BENCHMARK(BM_ProgramLoad)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ProgramLoadShapedFilter)->Unit(benchmark::kMillisecond)->UseRealTime();

// A sound of the older Brunholt synth (four generators, two of them digital
// with wave sets, two analog with sub-octaves, saturators and two filters),
// converted while it loads; and the program it becomes, taken with
// effGetChunk and loaded back. Each again and cold (after the default
// program). The goal: the first within 1.5 times the second, or under 100 ms.
void loadBrunholt(benchmark::State& state, bool converted, bool cold)
{
    Instance instance;
    std::vector<uint8_t> plain = instance.program();
    std::vector<uint8_t> program = brunholt::packed(brunholt::fourGeneratorSound());
    if (converted)
    {
        if (!instance.load(program))
        {
            state.SkipWithError("the Brunholt sound was refused");
            return;
        }
        program = instance.program();
    }
    // Loaded again means its tables are already held: one untimed load
    // first, or a short run would time only the first, cold load.
    if (!cold && !instance.load(program))
    {
        state.SkipWithError("the program was refused");
        return;
    }
    timeLoads(state, instance, program, cold ? plain : std::vector<uint8_t>{});
}
void BM_BrunholtLoad(benchmark::State& state)
{
    loadBrunholt(state, false, false);
}
void BM_BrunholtConvertedLoad(benchmark::State& state)
{
    loadBrunholt(state, true, false);
}
void BM_BrunholtLoadCold(benchmark::State& state)
{
    loadBrunholt(state, false, true);
}
void BM_BrunholtConvertedLoadCold(benchmark::State& state)
{
    loadBrunholt(state, true, true);
}

BENCHMARK(BM_BrunholtLoad)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BrunholtConvertedLoad)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BrunholtLoadCold)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BrunholtConvertedLoadCold)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
