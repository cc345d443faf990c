// Oscillator speed: one generator (one voice) rendering one second at a host
// rate of 44.1 kHz (88.2 kHz inside the generator) in 32-sample calls.
// Light: one oscillator with one spread voice. Heavy: four oscillators with
// six spread voices each, the filter curve, LP+24 and resonance. Reports the
// real-time factor (seconds of audio per second of CPU) of one voice; the
// goal is 32 heavy voices plus the effects on one core.
#include "engine/GenVeltrana_c.h"
#include "engine/WaveROMVeltrana_c.h"
#include "instrument/InBuffer2_c.h"
#include "shell/ParaSet_c.h"
#include "shell/Synth.h"

#include <benchmark/benchmark.h>

#include <array>
#include <memory>
#include <vector>

namespace
{

using G = GenVeltrana_c;
constexpr int kHostBlock = 32;
constexpr int kStride = 10;
constexpr int kHostRate = 44100;

struct Voice
{
    explicit Voice(bool heavy)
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
            buses[b].init("bus", 2 * kHostBlock, 2, Synth::silenceBlock(), false, true);
            busPointers[b] = &buses[b];
        }
        gen.declareParameters(holder, 1);
        gen.setSampleRate(static_cast<float>(kHostRate));
        gen.bindInputs(nullptr, wavePointers, streams.data(), kStride, busPointers, flags);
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
    void set(int stream, float v) { std::fill_n(streams.begin() + stream * kStride, kStride, v); }
    void renderSecond()
    {
        for (int done = 0; done < kHostRate; done += kHostBlock)
        {
            for (auto& b : buses)
                b.beginBlock(2 * kHostBlock);
            gen.render(kHostBlock);
        }
    }

    std::array<std::unique_ptr<WaveROMVeltrana_c>, G::kPairs> waves;
    WaveROMVeltrana_c* wavePointers[G::kPairs] = {};
    ParaSet_c* waveHolders[G::kPairs] = {};
    ParaSet_c editorState{Part_c::makeTypeCode("STG3"), 1, 1};
    std::array<InBuffer2_c, G::kBuses> buses;
    InBuffer2_c* busPointers[G::kBuses] = {};
    std::vector<float> streams = std::vector<float>(G::kInputs * kStride);
    uint8_t flags[16] = {};
    G gen;
    ParaSet_c* holder = nullptr;
};

void renderOneSecond(benchmark::State& state, bool heavy)
{
    Voice voice(heavy);
    for (auto _ : state)
    {
        voice.renderSecond();
        benchmark::DoNotOptimize(voice.buses[0].getArray(0)[0]);
    }
    // One iteration is one second of audio: iterations per second = real-time factor.
    state.counters["realtime_x"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void OscillatorLight(benchmark::State& state) { renderOneSecond(state, false); }
void OscillatorHeavy(benchmark::State& state) { renderOneSecond(state, true); }

} // namespace

BENCHMARK(OscillatorLight)->Unit(benchmark::kMillisecond);
BENCHMARK(OscillatorHeavy)->Unit(benchmark::kMillisecond);
