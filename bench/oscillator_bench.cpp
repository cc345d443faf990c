// Oscillator speed: one generator (one voice) rendering one second at a host
// rate of 44.1 kHz (88.2 kHz inside the generator) in calls of 32 samples
// and, for the heavy voice, of each host block size from 16 to 4096.
// Light: one oscillator with one spread voice. Heavy: four oscillators with
// six spread voices each, the filter curve, LP+24 and resonance; cross-
// modulated: the same with both of each oscillator's routes in use, which
// renders sample by sample. Reports the
// real-time factor (seconds of audio per second of CPU) of one voice; the
// goal is 32 heavy voices plus the effects on one core.
#include "core/ConstantBlocks.h"
#include "engine/GenVeltrana_c.h"
#include "engine/WaveROMVeltrana_c.h"
#include "instrument/InBuffer2_c.h"
#include "core/ParaSet_c.h"
#include "shell/Synth.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace
{

using G = GenVeltrana_c;
constexpr int kStride = 10;
constexpr int kHostRate = 44100;

struct Voice
{
    Voice(bool heavy, int hostBlock, bool routed = false)
        : block(hostBlock), stride(std::max(kStride, (hostBlock + 7) / 8))
    {
        for (int k = 0; k < G::kPairs; ++k)
        {
            waves[k] = std::make_unique<WaveROMVeltrana_c>();
            waves[k]->declareParameters(waveHolders[k], 1);
            waves[k]->bindOwner(k, nullptr, &editorState);
            waves[k]->onParamChanged(0, -1);
            wavePointers[k] = waves[k].get();
        }
        for (int b = 0; b < G::kBuses; ++b)
        {
            buses[b].init("bus", 2 * block, 2, silenceBlock(), false, true);
            buses[b].shareVoiceWrites(true); // as the instrument's voice buses
            busPointers[b] = &buses[b];
        }
        gen.declareParameters(holder, 1);
        gen.setSampleRate(static_cast<float>(kHostRate));
        streams.assign(static_cast<size_t>(G::kInputs * stride), 0.0f);
        gen.bindInputs(nullptr, wavePointers, streams.data(), stride, busPointers, flags);
        for (int k = 0; k < G::kPairs; ++k)
        {
            const bool on = heavy || k == 0;
            gen.setInt(0, G::kOscOn + k, on ? 1 : 0);
            if (heavy)
            {
                gen.setInt(0, G::kOscSpread + k, 1500);
                gen.setInt(0, G::kOscVoices + k, 7);
                gen.setInt(0, G::kLpOffset + k, 12);
                gen.setInt(0, G::kLpType + k, 3);
                gen.setInt(0, G::kFilResonance + k, 60);
                gen.setInt(0, G::kOscSemitone + k, 7 * k);
            }
            if (routed)
            {
                gen.setInt(0, G::kOscXMod1Amt + k, 300);
                gen.setInt(0, G::kOscXMod2Amt + k, 200);
            }
        }
        Note_c note;
        note.setKeyVelocity(57, 100);
        gen.startNote(0, note, 0);
        for (int k = 0; k < G::kPairs; ++k)
        {
            for (int j = 0; j < G::kInputsPerPair; ++j)
                set(k * G::kInputsPerPair + j, gen.getBaseValue(j * G::kPairs + k));
            set(k * G::kInputsPerPair + G::kInAmplitude, 1.0f);
            set(k * G::kInputsPerPair + G::kInFilterAmplitude, 1.0f);
            set(k * G::kInputsPerPair + G::kInResonance, heavy ? 0.6f : 0.0f);
        }
        set(G::kMainLevelInput, 1.0f);
    }
    void set(int stream, float v) { std::fill_n(streams.begin() + stream * stride, stride, v); }
    // Whole calls up to a second; answers the samples rendered.
    int renderSecond()
    {
        int done = 0;
        for (; done < kHostRate; done += block)
        {
            for (auto& b : buses)
                b.beginBlock(2 * block);
            gen.render(block);
        }
        return done;
    }

    int block;  // host samples per call
    int stride; // ticks per input stream: a call reads (block + 7) / 8
    std::array<std::unique_ptr<WaveROMVeltrana_c>, G::kPairs> waves;
    WaveROMVeltrana_c* wavePointers[G::kPairs] = {};
    ParaSet_c* waveHolders[G::kPairs] = {};
    ParaSet_c editorState{Part_c::makeTypeCode("STG3"), 1, 1};
    std::array<InBuffer2_c, G::kBuses> buses;
    InBuffer2_c* busPointers[G::kBuses] = {};
    std::vector<float> streams;
    uint8_t flags[16] = {};
    G gen;
    ParaSet_c* holder = nullptr;
};

void renderOneSecond(benchmark::State& state, bool heavy, int block = 32, bool routed = false)
{
    Voice voice(heavy, block, routed);
    double seconds = 0.0;
    for (auto _ : state)
    {
        seconds += static_cast<double>(voice.renderSecond()) / kHostRate;
        benchmark::DoNotOptimize(voice.buses[0].getArray(0)[0]);
    }
    // Seconds of audio per second of time: the real-time factor.
    state.counters["realtime_x"] = benchmark::Counter(seconds, benchmark::Counter::kIsRate);
}

void OscillatorLight(benchmark::State& state)
{
    renderOneSecond(state, false);
}
void OscillatorHeavy(benchmark::State& state)
{
    renderOneSecond(state, true);
}
void OscillatorCrossModulated(benchmark::State& state)
{
    renderOneSecond(state, true, 32, true);
}
void OscillatorHeavyBlock(benchmark::State& state)
{
    renderOneSecond(state, true, static_cast<int>(state.range(0)));
}

} // namespace

BENCHMARK(OscillatorLight)->Unit(benchmark::kMillisecond);
BENCHMARK(OscillatorHeavy)->Unit(benchmark::kMillisecond);
BENCHMARK(OscillatorCrossModulated)->Unit(benchmark::kMillisecond);
BENCHMARK(OscillatorHeavyBlock)
    ->Arg(16)
    ->Arg(32)
    ->Arg(256)
    ->Arg(4096)
    ->Unit(benchmark::kMillisecond);
