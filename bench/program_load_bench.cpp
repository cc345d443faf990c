// Loading a program as a host does (effSetChunk with a program chunk): every
// module of the part is reset and the four wave objects render their
// wavetables from the loaded profiles (built-in profile 1 in both waves of
// every oscillator). Reports the wall time of one load in milliseconds; the
// goal is a load in under 100 ms. The shaped case gives every wave object a
// lowpass filter curve, so that each pitch step weights its partials
// differently.
#include "product/Veltrana_c.h"
#include "tests/import/BrunholtRecords.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace
{

VstIntPtr host(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void*, float)
{
    return opcode == audioMasterVersion ? 2400 : 0;
}

void loadProgram(benchmark::State& state, int filterPreset)
{
    auto plugin = std::make_unique<Veltrana_c>(&host);
    AEffect* e = plugin->getAeffect();
    e->dispatcher(e, effOpen, 0, 0, nullptr, 0.0f);
    e->dispatcher(e, effSetSampleRate, 0, 0, nullptr, 44100.0f);
    e->dispatcher(e, effMainsChanged, 0, 1, nullptr, 0.0f);
    for (int k = 0; k < Veltrana_c::kWaveObjects; ++k)
    {
        plugin->waveObject(k)->loadBuiltinProfile(0, 1);
        plugin->waveObject(k)->loadBuiltinProfile(1, 1);
        if (filterPreset != 0)
            plugin->waveObject(k)->loadFilterPreset(filterPreset);
    }
    void* data = nullptr;
    const VstIntPtr size = e->dispatcher(e, effGetChunk, 1, 0, &data, 0.0f);
    if (size <= 0 || !data)
    {
        state.SkipWithError("no program chunk");
        return;
    }
    const auto* bytes = static_cast<const uint8_t*>(data);
    std::vector<uint8_t> program(bytes, bytes + size);
    for (auto _ : state)
        benchmark::DoNotOptimize(
            e->dispatcher(e, effSetChunk, 1, size, program.data(), 0.0f));
    plugin->close();
}
void BM_ProgramLoad(benchmark::State& state) { loadProgram(state, 0); }
void BM_ProgramLoadShapedFilter(benchmark::State& state) { loadProgram(state, 2); } // lowpass 12 dB/oct

BENCHMARK(BM_ProgramLoad)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ProgramLoadShapedFilter)->Unit(benchmark::kMillisecond)->UseRealTime();

// A sound of the older Brunholt synth (four generators, two of them digital
// with wave sets, two analog with sub-octaves, saturators and two filters),
// converted while it loads; and the program it becomes, taken with
// effGetChunk and loaded back. The goal: the first within 1.5 times the
// second, or under 100 ms.
void loadBrunholt(benchmark::State& state, bool converted)
{
    auto plugin = std::make_unique<Veltrana_c>(&host);
    AEffect* e = plugin->getAeffect();
    e->dispatcher(e, effOpen, 0, 0, nullptr, 0.0f);
    e->dispatcher(e, effSetSampleRate, 0, 0, nullptr, 44100.0f);
    e->dispatcher(e, effMainsChanged, 0, 1, nullptr, 0.0f);
    std::vector<uint8_t> program = brunholt::packed(brunholt::fourGeneratorSound());
    if (e->dispatcher(e, effSetChunk, 1, static_cast<VstIntPtr>(program.size()), program.data(), 0.0f) <= 0)
    {
        state.SkipWithError("the Brunholt sound was refused");
        return;
    }
    if (converted)
    {
        void* data = nullptr;
        const VstIntPtr size = e->dispatcher(e, effGetChunk, 1, 0, &data, 0.0f);
        if (size <= 0 || !data)
        {
            state.SkipWithError("no program chunk");
            return;
        }
        const auto* bytes = static_cast<const uint8_t*>(data);
        program.assign(bytes, bytes + size);
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(e->dispatcher(e, effSetChunk, 1, static_cast<VstIntPtr>(program.size()),
                                               program.data(), 0.0f));
    plugin->close();
}
void BM_BrunholtLoad(benchmark::State& state) { loadBrunholt(state, false); }
void BM_BrunholtConvertedLoad(benchmark::State& state) { loadBrunholt(state, true); }

BENCHMARK(BM_BrunholtLoad)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BrunholtConvertedLoad)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
