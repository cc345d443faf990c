// Loading each starter-library sound as a host does (effSetChunk with the
// program chunk of its file), the library the build made beside the install
// image's plug-in. Each timed load follows an untimed load of another sound,
// so it renders its own wavetables as a program change does (a load of the
// same sound again would find them in the instance's table cache). Reports
// the wall time of one load per sound in milliseconds and the CPU time the
// process spent on it (process_cpu_ms, every thread: the wavetables render
// on several), beside the goal of every load in under 100 ms (goal_ms).
#include "bench/BenchInstance.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace
{

namespace fs = std::filesystem;

constexpr double kGoalMs = 100.0;

std::vector<uint8_t> programChunk(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                               std::istreambuf_iterator<char>());
    if (bytes.size() < 60) return {};
    const size_t n =
        size_t(bytes[56]) << 24 | size_t(bytes[57]) << 16 | size_t(bytes[58]) << 8 | bytes[59];
    if (bytes.size() < 60 + n) return {};
    return std::vector<uint8_t>(bytes.begin() + 60, bytes.begin() + 60 + static_cast<long>(n));
}

void loadSound(benchmark::State& state, const fs::path& file, const fs::path& other)
{
    std::vector<uint8_t> program = programChunk(file), before = programChunk(other);
    if (program.empty() || before.empty())
    {
        state.SkipWithError("no program chunk");
        return;
    }
    bench::Instance instance;
    double cpuMs = 0.0;
    for (auto _ : state)
    {
        state.PauseTiming();
        const bool otherLoaded = instance.load(before);
        const double cpuStart = bench::processCpuMs();
        state.ResumeTiming();
        const bool loaded = otherLoaded && instance.load(program);
        cpuMs += bench::processCpuMs() - cpuStart;
        if (!loaded)
        {
            state.SkipWithError("the program was refused");
            return;
        }
    }
    state.counters["process_cpu_ms"] =
        benchmark::Counter(cpuMs, benchmark::Counter::kAvgIterations);
    state.counters["goal_ms"] = kGoalMs;
}

// The library sits below the build tree's install image, one folder above
// this program's.
int registerSounds()
{
    const fs::path library = fs::canonical("/proc/self/exe").parent_path().parent_path() /
                             "install" / "Veltrana" / "Library";
    std::vector<fs::path> files;
    if (fs::is_directory(library))
        for (const auto& entry : fs::recursive_directory_iterator(library))
            if (entry.path().extension() == ".fxp") files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    for (size_t i = 0; i < files.size(); ++i)
    {
        const fs::path file = files[i], other = files[(i + 1) % files.size()];
        benchmark::RegisterBenchmark(("BM_LibraryLoad/" + file.parent_path().filename().string() +
                                      "/" + file.stem().string())
                                         .c_str(),
                                     [file, other](benchmark::State& state)
                                     { loadSound(state, file, other); })
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
    }
    return 0;
}

const int registered = registerSounds();

} // namespace
