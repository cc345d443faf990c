// Opened, resumed and then idle instances, as a host keeps plug-ins loaded
// on tracks that do not play: no audio or idle calls at all, only the
// plug-in's own timer thread. Reports the process's wake-ups (voluntary
// context switches of all its threads, each one a sleep that ended) per
// second and its CPU time as a share of one core, for 1 and for 8 instances,
// beside the goal of at most 50 wake-ups a second. The period is
// VELTRANA_IDLE_SECONDS (4 by default; 10 for the figures the goal speaks of).
#include "platform/vst/VstAbi.h"
#include "product/PluginEntry.h"

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <thread>
#include <vector>

namespace
{

constexpr double kGoalWakeUpsPerSecond = 50.0;

VstIntPtr host(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void*, float)
{
    return opcode == audioMasterVersion ? 2400 : 0;
}

class IdleInstance
{
public:
    IdleInstance()
        : effect(static_cast<AEffect*>(veltranaPluginMain(reinterpret_cast<void*>(&host))))
    {
        if (!effect) return;
        dispatch(effOpen);
        dispatch(effSetSampleRate, 0, 0, nullptr, 44100.0f);
        dispatch(effSetBlockSize, 0, 256);
        dispatch(effMainsChanged, 0, 1);
    }
    ~IdleInstance()
    {
        if (!effect) return;
        dispatch(effMainsChanged, 0, 0);
        dispatch(effClose);
    }
    VstIntPtr dispatch(VstInt32 opcode, VstInt32 index = 0, VstIntPtr value = 0,
                       void* ptr = nullptr, float opt = 0)
    {
        return effect->dispatcher(effect, opcode, index, value, ptr, opt);
    }
    AEffect* effect;
};

int periodSeconds()
{
    const char* text = std::getenv("VELTRANA_IDLE_SECONDS");
    const int seconds = text ? std::atoi(text) : 4;
    return seconds > 0 ? seconds : 4;
}

double cpuSeconds(const rusage& u)
{
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) * 1e-6;
}

void IdleInstances(benchmark::State& state)
{
    std::vector<std::unique_ptr<IdleInstance>> instances;
    for (int i = 0; i < state.range(0); ++i)
        instances.push_back(std::make_unique<IdleInstance>());
    // Opening leaves some one-time work to the first ticks.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const int seconds = periodSeconds();
    double wakeUps = 0.0, cpu = 0.0;
    for (auto _ : state)
    {
        rusage before{}, after{};
        getrusage(RUSAGE_SELF, &before);
        std::this_thread::sleep_for(std::chrono::seconds(seconds));
        getrusage(RUSAGE_SELF, &after);
        // The sleep of this thread itself ends once.
        wakeUps += static_cast<double>(after.ru_nvcsw - before.ru_nvcsw - 1);
        cpu += cpuSeconds(after) - cpuSeconds(before);
    }
    const double total = static_cast<double>(seconds) * static_cast<double>(state.iterations());
    state.counters["wakeups_per_s"] = wakeUps / total;
    state.counters["goal_wakeups_per_s"] = kGoalWakeUpsPerSecond;
    state.counters["cpu_percent_of_core"] = 100.0 * cpu / total;
}
BENCHMARK(IdleInstances)->Arg(1)->Arg(8)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace
