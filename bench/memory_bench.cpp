// Memory per plug-in instance and program load time, as a host meets them:
// instances made and opened one after another in one process, each loading
// its program with effSetChunk, the process's resident memory (VmRSS) read
// after each. The rich program has four oscillators, each with two built-in
// profiles full of partials, and all six effect slots on; the shaped rich
// program adds a lowpass filter curve to every wave object, so that no two
// pitch steps of a table are alike (the most a table can hold). Instances
// playing one program share its tables (the table cache).
// Loads are timed cold: the program loaded before holds other tables, so
// the load renders its own (median of 7, wall time and the process's CPU
// time, the load's workers included). Goals, printed beside the figures:
// an added instance under 32 MiB (default program) and under 48 MiB (rich),
// eight instances of one rich program under 160 MiB in all, a rich program
// loaded in under 50 ms and the default one in under 15 ms.
#include "bench/BenchInstance.h"

#include <benchmark/benchmark.h>

#include <malloc.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace
{

using bench::Instance;

// The heap gives back what earlier cases freed first, so that a case's
// instances do not settle into memory the process already holds.
double residentMiB()
{
    malloc_trim(0);
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
    return 0.0;
}

// Built-in profiles 1..100; `variant` picks another set of them.
std::vector<uint8_t> richProgram(int variant, bool shaped)
{
    Instance maker;
    AEffect* e = maker.e;
    for (int k = 0; k < Veltrana_c::kWaveObjects; ++k)
    {
        e->setParameter(e, 15 * k, 1.0f); // oscillator on
        maker.editWave(k,
                       [&](WaveROMVeltrana_c& wave)
                       {
                           wave.loadBuiltinProfile(0, 1 + (variant * 17 + k * 23) % 100);
                           wave.loadBuiltinProfile(1, 1 + (variant * 31 + k * 11 + 50) % 100);
                           if (shaped) wave.loadFilterPreset(2); // lowpass 12 dB/oct
                       });
    }
    for (int s = 0; s < 6; ++s)
    {
        e->setParameter(e, 491 + 117 * s, 1.0f);                                  // slot on
        e->setParameter(e, 492 + 117 * s, static_cast<float>(s * 2 + 1) / 13.0f); // its type
    }
    return maker.program();
}

std::vector<uint8_t> defaultProgram()
{
    Instance maker;
    return maker.program();
}

// RSS added by the first instance, by each further one, and by eight in all.
void instances(benchmark::State& state, const std::vector<uint8_t>& program, double goalAdded,
               double goalEight)
{
    for (auto _ : state)
    {
        std::vector<std::unique_ptr<Instance>> all;
        const double before = residentMiB();
        double afterFirst = before;
        for (int i = 0; i < 8; ++i)
        {
            all.push_back(std::make_unique<Instance>());
            std::vector<uint8_t> bytes = program;
            all.back()->load(bytes);
            if (i == 0) afterFirst = residentMiB();
        }
        const double eight = residentMiB() - before;
        state.counters["first_MiB"] = afterFirst - before;
        state.counters["further_MiB"] = (eight - (afterFirst - before)) / 7.0;
        state.counters["eight_MiB"] = eight;
        state.counters["goal_added_MiB"] = goalAdded;
        if (goalEight > 0.0) state.counters["goal_eight_MiB"] = goalEight;
    }
}

void BM_InstancesDefault(benchmark::State& state)
{
    instances(state, defaultProgram(), 32.0, 0.0);
}
void BM_InstancesRich(benchmark::State& state)
{
    instances(state, richProgram(0, false), 48.0, 160.0);
}
void BM_InstancesRichShaped(benchmark::State& state)
{
    instances(state, richProgram(0, true), 48.0, 160.0);
}

// CPU time of the whole process (the load's workers too), in ms.
double median7(std::vector<double> v)
{
    std::nth_element(v.begin(), v.begin() + 3, v.end());
    return v[3];
}

// Median of 7 cold loads of `program`, each after a load of `other`: wall
// time, and the CPU time the process spent on it, which a busy machine
// shows apart from the waits.
void loads(benchmark::State& state, const std::vector<uint8_t>& program,
           const std::vector<uint8_t>& other, double goalMs)
{
    Instance instance;
    for (auto _ : state)
    {
        std::vector<double> ms;
        std::vector<double> cpuMs;
        for (int i = 0; i < 7; ++i)
        {
            std::vector<uint8_t> otherBytes = other, bytes = program; // copied outside the timing
            instance.load(otherBytes);
            const double cpuStart = bench::processCpuMs();
            const auto start = std::chrono::steady_clock::now();
            instance.load(bytes);
            ms.push_back(
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                    .count());
            cpuMs.push_back(bench::processCpuMs() - cpuStart);
        }
        state.counters["median_ms"] = median7(ms);
        state.counters["median_cpu_ms"] = median7(cpuMs);
        state.counters["goal_ms"] = goalMs;
    }
}

void BM_LoadRich(benchmark::State& state)
{
    loads(state, richProgram(0, false), richProgram(1, false), 50.0);
}
void BM_LoadRichShaped(benchmark::State& state)
{
    loads(state, richProgram(0, true), richProgram(1, true), 50.0);
}
void BM_LoadDefault(benchmark::State& state)
{
    loads(state, defaultProgram(), richProgram(1, false), 15.0);
}

// One pass each: the figures are the counters, not the iteration time.
BENCHMARK(BM_InstancesDefault)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InstancesRich)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InstancesRichShaped)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadRich)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadRichShaped)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadDefault)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
