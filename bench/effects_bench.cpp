// Cost of the effect modules and the master bus: each case renders 10 s of
// stereo noise at 44.1 kHz in sub-blocks of 64 frames, as the rack drives
// them, and reports the real-time factor ("x realtime": seconds of audio per
// second of work). The master bus cases use EffectRig (the buses around one
// object) and a lambda that renders one sub-block; the slot effects' cases
// switch their effect on as a slot's chosen effect.
#include "core/ConstantBlocks.h"
#include "effects/Chorus6_c.h"
#include "effects/Compressor6_c.h"
#include "effects/Crush6_c.h"
#include "effects/DelayMd6_c.h"
#include "effects/DelayPP6_c.h"
#include "effects/DelaySt6_c.h"
#include "effects/Downsample_c.h"
#include "effects/EQ4R_c.h"
#include "effects/EQ6_c.h"
#include "effects/Flanger6_c.h"
#include "effects/Gator6_c.h"
#include "effects/GloFil6_c.h"
#include "effects/LimiterR_c.h"
#include "effects/Phaser6_c.h"
#include "effects/Reverb6_c.h"
#include "effects/WahWah6_c.h"
#include "instrument/InBuffer2_c.h"
#include "core/ParaSet_c.h"
#include "shell/Synth.h"
#include "tests/support/StandInSynth.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <ctime>
#include <initializer_list>
#include <utility>
#include <vector>

// ---- master bus: decimators, master equaliser, limiter
namespace
{
constexpr float kRateHz = 44100.0f;
constexpr int kSubBlock = 64;
constexpr int kSeconds = 10;
constexpr int kSubBlocks = static_cast<int>(kRateHz) * kSeconds / kSubBlock;

// Stereo noise, uniform in -1..1 from a fixed seed; `frames` per channel.
std::vector<float> makeNoise(int frames, uint32_t seed)
{
    std::vector<float> x(static_cast<size_t>(frames));
    uint32_t s = seed;
    for (float& v : x)
    {
        s = s * 1664525u + 1013904223u;
        v = static_cast<float>(s >> 8) * (2.0f / 16777216.0f) - 1.0f;
    }
    return x;
}

// The buses around one object: an input bus filled with fresh noise every
// sub-block, and an output bus (or the input bus itself, for an object that
// works in place). inputFactor 2 feeds twice the frames, as a decimator reads.
class EffectRig
{
public:
    explicit EffectRig(int inputFactor = 1, bool inPlace = false)
        : inputFrames_(kSubBlock * inputFactor), inPlace_(inPlace),
          left_(makeNoise(kSubBlock * kSubBlocks * inputFactor, 1)),
          right_(makeNoise(kSubBlock * kSubBlocks * inputFactor, 2))
    {
        in_.init("in", inputFrames_, 2, kSilence.data(), false, true);
        out_.init("out", kSubBlock, 2, kSilence.data(), false, true);
    }

    // Declares the object's parameters (a set of its own), sets the rate,
    // starts it and wires it to the buses.
    void prepare(Part_c& object)
    {
        ParaSet_c* holder = nullptr;
        object.declareParameters(holder, 1);
        object.setSampleRate(kRateHz);
        object.init();
        object.setPendingInput(&in_);
        object.setPendingSideBuffers(inPlace_ ? &in_ : &out_, nullptr);
    }

    // Renders 10 s per iteration; renderSubBlock() renders one sub-block.
    template <class RenderSubBlock>
    void run(benchmark::State& state, RenderSubBlock&& renderSubBlock)
    {
        for (auto _ : state)
        {
            for (int b = 0; b < kSubBlocks; ++b)
            {
                beginSubBlock(b);
                renderSubBlock();
            }
            benchmark::DoNotOptimize(out_.getArray(0));
        }
        state.counters["x realtime"] = benchmark::Counter(
            static_cast<double>(state.iterations()) * kSeconds, benchmark::Counter::kIsRate);
    }

private:
    void beginSubBlock(int b)
    {
        in_.beginBlock(inputFrames_);
        out_.beginBlock(kSubBlock);
        float *l = nullptr, *r = nullptr;
        if (!in_.getStereoWrite(&l, &r)) return;
        const size_t at = static_cast<size_t>(b) * static_cast<size_t>(inputFrames_);
        std::copy(left_.begin() + static_cast<std::ptrdiff_t>(at),
                  left_.begin() + static_cast<std::ptrdiff_t>(at) + inputFrames_, l);
        std::copy(right_.begin() + static_cast<std::ptrdiff_t>(at),
                  right_.begin() + static_cast<std::ptrdiff_t>(at) + inputFrames_, r);
        in_.endStereoWrite();
    }

    static constexpr std::array<float, 2 * kSubBlock> kSilence{};
    int inputFrames_;
    bool inPlace_;
    std::vector<float> left_, right_;
    InBuffer2_c in_, out_;
};

// The seven bus decimators of the rack; here they all read one double-rate
// bus and write one output bus, which costs what seven pairs of buses cost.
void BM_SevenDecimators(benchmark::State& state)
{
    EffectRig rig(2);
    std::array<Downsample_c, 7> decimators;
    for (Downsample_c& d : decimators)
        rig.prepare(d);
    rig.run(state,
            [&]
            {
                for (Downsample_c& d : decimators)
                    d.renderEffect(kSubBlock);
            });
}
BENCHMARK(BM_SevenDecimators)->Unit(benchmark::kMillisecond);

// The master equaliser in place with every stage on: an 8-stage low cut, two
// bands and an 8-stage high cut.
void BM_MasterEqualiserAllStages(benchmark::State& state)
{
    EffectRig rig(1, true);
    EQ4R_c eq;
    rig.prepare(eq);
    const int settings[][2] = {{EQ4_c::kFreqLo, 80},    {EQ4_c::kStagesLo, 8},
                               {EQ4_c::kGain1, 60},     {EQ4_c::kGain2, -60},
                               {EQ4_c::kFreqHi, 12000}, {EQ4_c::kStagesHi, 8}};
    for (const auto& s : settings)
    {
        eq.setInt(0, s[0], s[1]);
        eq.notify(PartGroup_c::kNotifyListenedChange, 0, s[0]);
    }
    rig.run(state, [&] { eq.renderEffect(kSubBlock); });
}
BENCHMARK(BM_MasterEqualiserAllStages)->Unit(benchmark::kMillisecond);

// The output limiter on loud noise with a gain that keeps it limiting.
void BM_Limiter(benchmark::State& state)
{
    EffectRig rig;
    LimiterR_c limiter;
    rig.prepare(limiter);
    rig.run(state, [&] { limiter.processWithGainGlide(kSubBlock, 2.0f); });
}
BENCHMARK(BM_Limiter)->Unit(benchmark::kMillisecond);

// The compressor with the envelope above its threshold all the time (the
// per-sample logarithm and power) and below it (the tick's gain).
void BM_CompressorAboveThreshold(benchmark::State& state)
{
    EffectRig rig;
    Compressor6_c compressor;
    rig.prepare(compressor);
    compressor.setInt(0, Compressor6_c::kThreshold, -360);
    compressor.setInt(0, Compressor6_c::kRatio, 400);
    compressor.notify(PartGroup_c::kNotifyListenedChange, 0, Compressor6_c::kRatio);
    rig.run(state, [&] { compressor.renderEffect(kSubBlock); });
}
BENCHMARK(BM_CompressorAboveThreshold)->Unit(benchmark::kMillisecond);

void BM_CompressorBelowThreshold(benchmark::State& state)
{
    EffectRig rig;
    Compressor6_c compressor;
    rig.prepare(compressor);
    compressor.setInt(0, Compressor6_c::kThreshold, 0);
    compressor.notify(PartGroup_c::kNotifyListenedChange, 0, Compressor6_c::kThreshold);
    rig.run(state, [&] { compressor.renderEffect(kSubBlock); });
}
BENCHMARK(BM_CompressorBelowThreshold)->Unit(benchmark::kMillisecond);

// The crusher at its defaults (auto volume, 4 bits) in each divider mode,
// dividing by 4.
void BM_Crusher(benchmark::State& state)
{
    EffectRig rig;
    Crush6_c crusher;
    rig.prepare(crusher);
    crusher.setInt(0, Crush6_c::kDividerMode, static_cast<int>(state.range(0)));
    crusher.setInt(0, Crush6_c::kDivider, 40);
    crusher.setInt(0, Crush6_c::kCutoff, 2000);
    crusher.notify(PartGroup_c::kNotifyListenedChange, 0, -1);
    rig.run(state, [&] { crusher.renderEffect(kSubBlock); });
}
BENCHMARK(BM_Crusher)
    ->Arg(Crush6_c::kAverage)
    ->Arg(Crush6_c::kStep)
    ->Arg(Crush6_c::kSlide)
    ->Unit(benchmark::kMillisecond);

} // namespace

// ---- parametric equaliser, flanger, gator, filter effect, phaser, wah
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
    fx.setSynth(&testsupport::quietSynth().moduleHost());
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

void EqDefaults(benchmark::State& s)
{
    run<EQ6_c>(s, {});
}
void EqModulated(benchmark::State& s)
{
    run<EQ6_c>(s, {{EQ6_c::kGain1, 120}, {EQ6_c::kGain2, -120}, {EQ6_c::kQ1, 400}},
               {{0}, {1}, {2}, {3}, {4}, {5}, {6}});
}
void FlangerDefaults(benchmark::State& s)
{
    run<Flanger6_c>(s, {});
}
void FlangerAt85ms(benchmark::State& s)
{
    run<Flanger6_c>(s, {{Flanger6_c::kTime, 8500},
                        {Flanger6_c::kFeed, 900},
                        {Flanger6_c::kTimeDepth, 999},
                        {Flanger6_c::kPanDepth, 999},
                        {Flanger6_c::kWet, 100}});
}
void GatorDefaults(benchmark::State& s)
{
    run<Gator6_c>(s, {});
}
void FilterDefaults(benchmark::State& s)
{
    run<GloFil6_c>(s, {});
}
// Full resonance on the band-pass tap, saturated and swept at full depth.
void FilterHeavy(benchmark::State& s)
{
    run<GloFil6_c>(s, {{GloFil6_c::kType, GloFil6_c::kBandPass},
                       {GloFil6_c::kResonance, 100},
                       {GloFil6_c::kSat, 100},
                       {GloFil6_c::kModDepth, 100}});
}
void PhaserDefaults(benchmark::State& s)
{
    run<Phaser6_c>(s, {});
}
void PhaserHeavy(benchmark::State& s)
{
    run<Phaser6_c>(s, {{Phaser6_c::kStages, Phaser6_c::kMaxStages},
                       {Phaser6_c::kFeedback, 99},
                       {Phaser6_c::kDepth, 100}});
}
void WahDefaults(benchmark::State& s)
{
    run<WahWah6_c>(s, {});
}
void WahHeavy(benchmark::State& s)
{
    run<WahWah6_c>(s, {{WahWah6_c::kResonance, 100}, {WahWah6_c::kAttack, 5}});
}

BENCHMARK(EqDefaults)->Unit(benchmark::kMillisecond);
BENCHMARK(EqModulated)->Unit(benchmark::kMillisecond);
BENCHMARK(FlangerDefaults)->Unit(benchmark::kMillisecond);
BENCHMARK(FlangerAt85ms)->Unit(benchmark::kMillisecond);
BENCHMARK(GatorDefaults)->Unit(benchmark::kMillisecond);
BENCHMARK(FilterDefaults)->Unit(benchmark::kMillisecond);
BENCHMARK(FilterHeavy)->Unit(benchmark::kMillisecond);
BENCHMARK(PhaserDefaults)->Unit(benchmark::kMillisecond);
BENCHMARK(PhaserHeavy)->Unit(benchmark::kMillisecond);
BENCHMARK(WahDefaults)->Unit(benchmark::kMillisecond);
BENCHMARK(WahHeavy)->Unit(benchmark::kMillisecond);
} // namespace eqflangergator

// ---- chorus, ping-pong delay, stereo delay
// Chorus (both modes), ping-pong delay and stereo delay: ten seconds of
// noise at 44.1 kHz through one effect object in sub-blocks of 64 samples, at
// the defaults and with the times at their longest.
namespace chorus_and_delays
{
constexpr int kBlock = 64;
constexpr int kSeconds = 10;
constexpr int kRate = 44100;

template <class Fx>
void tenSecondsOfNoise(benchmark::State& state, Fx& fx,
                       std::initializer_list<std::pair<int, int>> settings)
{
    constexpr int samples = kSeconds * kRate;
    InBuffer2_c in, out;
    in.init("in", kBlock, 2, silenceBlock(), false, true);
    out.init("out", kBlock, 2, silenceBlock(), false, true);
    ParaSet_c* set = nullptr;
    fx.declareParameters(set, 1);
    fx.setPendingInput(&in);
    fx.setPendingSideBuffers(&out, nullptr);
    fx.setSampleRate(static_cast<float>(kRate));
    fx.requestReset();
    for (const auto& [index, value] : settings)
    {
        fx.getParam(0, index)->setValue(value);
        fx.notify(PartGroup_c::kNotifyListenedChange, 0, index);
    }
    fx.markInitialised();
    std::vector<float> left(samples), right(samples);
    uint32_t x = 1;
    for (int i = 0; i < samples; ++i)
    {
        x = x * 1664525u + 1013904223u;
        left[static_cast<size_t>(i)] = static_cast<float>(x >> 8) / 8388608.0f - 1.0f;
        x = x * 1664525u + 1013904223u;
        right[static_cast<size_t>(i)] = static_cast<float>(x >> 8) / 8388608.0f - 1.0f;
    }
    for (auto _ : state)
    {
        for (int at = 0; at < samples; at += kBlock)
        {
            in.beginBlock(kBlock);
            out.beginBlock(kBlock);
            in.writeStereo(left.data() + at, right.data() + at, kBlock);
            fx.renderEffect(kBlock);
        }
        benchmark::DoNotOptimize(out.getArray(0));
    }
    // Seconds of audio per second of processing.
    state.counters["realtime_x"] =
        benchmark::Counter(kSeconds, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_Chorus(benchmark::State& state)
{
    Chorus6_c fx;
    fx.setMode(false);
    if (state.range(0))
        tenSecondsOfNoise(state, fx, {{2, 800}, {3, 100}});
    else
        tenSecondsOfNoise(state, fx, {});
}
BENCHMARK(BM_Chorus)->ArgName("longest")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_Chorus2(benchmark::State& state)
{
    Chorus6_c fx;
    fx.setMode(true);
    if (state.range(0))
        tenSecondsOfNoise(state, fx, {{1, 555}});
    else
        tenSecondsOfNoise(state, fx, {});
}
BENCHMARK(BM_Chorus2)->ArgName("longest")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_PingPongDelay(benchmark::State& state)
{
    DelayPP6_c fx;
    if (state.range(0))
        tenSecondsOfNoise(state, fx,
                          {{DelayPP6_c::kSyncCenter, 3},
                           {DelayPP6_c::kTimeCenter, 1300},
                           {DelayPP6_c::kSyncLeft, 3},
                           {DelayPP6_c::kTimeLeft, 1300},
                           {DelayPP6_c::kSyncRight, 3},
                           {DelayPP6_c::kTimeRight, 1300}});
    else
        tenSecondsOfNoise(state, fx, {});
}
BENCHMARK(BM_PingPongDelay)->ArgName("longest")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_StereoDelay(benchmark::State& state)
{
    DelaySt6_c fx;
    if (state.range(0))
        tenSecondsOfNoise(state, fx,
                          {{DelaySt6_c::kSyncL, 3},
                           {DelaySt6_c::kTimeL, 1300},
                           {DelaySt6_c::kSyncR, 3},
                           {DelaySt6_c::kTimeR, 1300}});
    else
        tenSecondsOfNoise(state, fx, {});
}
BENCHMARK(BM_StereoDelay)->ArgName("longest")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
} // namespace chorus_and_delays
// ---- reverb and modulated delay: 10 s of noise at 44.1 kHz in blocks of 64
namespace delayreverb
{
constexpr int kRate = 44100;
constexpr int kBlock = 64;
constexpr int kSeconds = 10;

double cpuSecondsNow()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

struct Buses
{
    float silence[128] = {};
    InBuffer2_c in, out;
    std::vector<float> noiseL, noiseR;
    Buses() : noiseL(kRate * kSeconds), noiseR(kRate * kSeconds)
    {
        in.init("in", kBlock, 2, silence, false, true);
        out.init("out", kBlock, 2, silence, false, true);
        uint32_t seed = 1;
        for (size_t i = 0; i < noiseL.size(); ++i)
        {
            seed = seed * 1664525u + 1013904223u;
            noiseL[i] = static_cast<float>(seed >> 8) / 8388608.0f - 1.0f;
            seed = seed * 1664525u + 1013904223u;
            noiseR[i] = static_cast<float>(seed >> 8) / 8388608.0f - 1.0f;
        }
    }
};

// Switched on as a slot's chosen effect, with `settings` as (parameter,
// value) pairs; then 10 s of noise per iteration.
template <class Fx>
void run(benchmark::State& state, std::initializer_list<std::pair<int, int>> settings)
{
    Buses b;
    Fx fx;
    ParaSet_c* holder = nullptr;
    fx.declareParameters(holder, 1);
    fx.setSampleRate(static_cast<float>(kRate));
    fx.init();
    fx.stopAndWait();
    fx.setPendingInput(&b.in);
    fx.setPendingSideBuffers(&b.out, nullptr);
    fx.requestReset();
    for (const auto& [parameter, value] : settings)
        fx.setInt(0, parameter, value);
    const double started = cpuSecondsNow();
    int64_t samples = 0;
    for (auto _ : state)
    {
        for (int at = 0; at < kRate * kSeconds; at += kBlock)
        {
            b.in.beginBlock(kBlock);
            b.out.beginBlock(kBlock);
            b.in.writeStereo(b.noiseL.data() + at, b.noiseR.data() + at, kBlock);
            fx.renderEffect(kBlock);
        }
        samples += kRate * kSeconds;
        benchmark::DoNotOptimize(b.out.getArray(0));
    }
    const double cpu = cpuSecondsNow() - started;
    state.counters["realtime_x"] = cpu > 0.0 ? static_cast<double>(samples) / kRate / cpu : 0.0;
}

void ReverbDefaults(benchmark::State& state)
{
    run<Reverb6_c>(state, {});
}
// Six diffusors and the comb modulation on.
void ReverbHeavy(benchmark::State& state)
{
    run<Reverb6_c>(state, {{Reverb6_c::kDiffusors, 6}, {Reverb6_c::kModulationOn, 1}});
}
void DelayModDefaults(benchmark::State& state)
{
    run<DelayMd6_c>(state, {});
}
// Deepest sweep with the longest feedback.
void DelayModHeavy(benchmark::State& state)
{
    run<DelayMd6_c>(state, {{DelayMd6_c::kModDepth, 999}, {DelayMd6_c::kFeed, 99}});
}

BENCHMARK(ReverbDefaults)->Unit(benchmark::kMillisecond);
BENCHMARK(ReverbHeavy)->Unit(benchmark::kMillisecond);
BENCHMARK(DelayModDefaults)->Unit(benchmark::kMillisecond);
BENCHMARK(DelayModHeavy)->Unit(benchmark::kMillisecond);
} // namespace delayreverb
