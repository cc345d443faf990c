// The harmonic oscillator: parameters, note start, control ticks and the
// per-sample oscillator, filter, routing and FM high-pass.
#include "engine/GenVeltrana_c.h"

#include "engine/FloatVectors.h"
#include "engine/OutputStageKernel.h"
#include "engine/WaveROMVeltrana_c.h"
#include "engine/WavetableSet_c.h"
#include "instrument/InBuffer2_c.h"
#include "platform/os/Rand15.h"
#include "shell/CodedEnuData_c.h"
#include "shell/ParaSet_c.h"
#include "shell/Parameter_c.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <emmintrin.h>
#include <immintrin.h>
#include <type_traits>

namespace {

// Wide paths (table reads eight samples at a time, output stages of four
// pairs at once) where the processor has 256-bit registers: every lane goes
// through the same operations as in the SSE2 paths (no fused multiply-add),
// so both give the same values to the bit. Chosen once per call, never per
// sample.
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#define VELTRANA_WIDE_READS 1
#define VELTRANA_WIDE __attribute__((target("avx2")))

// Asked once, when the library loads.
const bool wideReadsAtLoad = []
{
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
}();
std::atomic<bool> wideReadsAllowed{true};
#endif

constexpr double kDetuneP2[] = {1.0, -1.0, 0.5, -0.5};
constexpr double kDetuneP3[] = {0.0, 0.94, -1.0, -0.48145, 0.51145};
constexpr double kDetuneP4[] = {0.94, -1.0, -0.48145, 0.51145, 0.7521, -0.7333};
constexpr float kPanPattern[] = {0.0f, -1.0f, 1.0f, -0.5f, 0.5f, -0.82f, 0.82f};

// Pseudo-random start phases of the detune accumulator for free-running
// notes, so that spread voices never start in step.
const std::array<double, GenVeltrana_c::kStartPhases>& startPhases()
{
    static const auto table = []
    {
        std::array<double, GenVeltrana_c::kStartPhases> t{};
        t[0] = 257111.407;
        t[1] = 58548.787;
        t[2] = 31997.039;
        t[3] = 250483.393;
        uint32_t x = 0x9E3779B9u;
        for (int i = 4; i < GenVeltrana_c::kStartPhases; ++i)
        {
            x ^= x << 13;
            x ^= x >> 17;
            x ^= x << 5;
            const double u = static_cast<double>(x % 1000000u) / 1000000.0;
            t[i] = 13295.7 + u * (259500.7 - 13295.7);
        }
        return t;
    }();
    return table;
}

const char* const kSourceRows[] = {"Osc 1", "OSC 1", nullptr, "Osc 2", "OSC 2", nullptr, "Osc 3", "OSC 3", nullptr,
                                   "Osc 4", "OSC 4", nullptr, "Fil 1", "FIL 1", nullptr, "Fil 2", "FIL 2", nullptr,
                                   "Fil 3", "FIL 3", nullptr, "Fil 4", "FIL 4", nullptr, nullptr};

CodedEnuData_c& sourceNames()
{
    static CodedEnuData_c names(kSourceRows);
    return names;
}

// About 2^t for t in -1..1.
inline double cubicExp2(double t)
{
    return ((0.05362607007876781 * t + 0.2480732860777168) * t + 0.695218770961068) * t + 1.0;
}

inline double saturate(double x) { return (1.0 / (0.38 * x * x + 1.11111111111) + 0.1) * x; }

inline float rampStep(float target, float current, float limit)
{
    return std::clamp((target - current) * (1.0f / 16.0f), -limit, limit);
}

// Equal to the bit (-0 and +0 differ, a NaN equals itself): a value that
// holds its bits gives the same results when worked on again.
inline bool sameBits(float a, float b) { return std::bit_cast<uint32_t>(a) == std::bit_cast<uint32_t>(b); }
inline bool sameBits(double a, double b) { return std::bit_cast<uint64_t>(a) == std::bit_cast<uint64_t>(b); }

} // namespace

double GenVeltrana_c::startPhase(int index) { return startPhases()[static_cast<size_t>(std::clamp(index, 0, kStartPhases - 1))]; }

GenVeltrana_c::GenVeltrana_c()
{
    for (auto& d : destinations_)
        d[kDestAm] = 1.0f;
    startIndex_ = os::rand15() % kStartPhases;
    for (auto& p : pairs_)
    {
        p.detune = kDetuneP3;
        p.pan = kPanPattern;
    }
}

GenVeltrana_c::~GenVeltrana_c() = default;

// ------------------------------------------------------------------ parameters

void GenVeltrana_c::declareParameters(ParaSet_c*& holder, int setCount)
{
    createParaSet(holder, setCount, kParams);
    ParaSet_c* set = getParaSet();
    if (!set || set->isDeclared())
        return;
    Parameter_c* p = set->getRow(0);
    CodedEnuData_c& sources = sourceNames();
    p[0].defineNumeric("Version", "", 0.0f, 200, 9900, 2, 200);
    for (int i = 1; i <= 3; ++i)
        p[i].defineNumeric("Reserved", "", 0.0f, -1, -1, 0, -1);
    p[4].defineStringObject("Reserved", false, false);
    for (int k = 0; k < kPairs; ++k)
    {
        p[kOscOn + k].defineOnOff("Osc On/Off", k == 0 ? 1 : 0);
        p[kOscCent + k].defineNumeric("Osc Cent", "cent", 0.0f, -100, 100, 0, 0);
        p[kOscSemitone + k].defineNumeric("Osc Semitone", "semitones", 0.0f, -72, 72, 0, 0);
        p[kOscTrack + k].defineOnOff("Osc Track", 1);
        p[kOscFreeRunSwitch + k].defineOnOff("osc FreeRun", 0);
        p[kOscSymmetry + k].defineNumeric("Osc Symmetry", "%", 0.0f, 4, 96, 2, 50);
        p[kOscPhase + k].defineNumeric("Osc Phase", "%", 0.0f, 0, 999, 1, 0);
        p[kOscSpread + k].defineNumeric("Osc Spread", "cent", 4.0f, 0, 5000, 2, 0);
        p[kOscSpreadVol + k].defineNumeric("Osc Spread Vol", "%", 0.0f, 1, 100, 2, 100);
        p[kOscStereo + k].defineNumeric("Osc Stereo", "%", 0.0f, 0, 100, 2, 50);
        p[kOscVoices + k].defineEnum("Osc Voices/Mode", "", 2, 7, 3, 3, " 2  3  4a 4b 5  6 ", nullptr);
        p[kOscVolume + k].defineDecibel("Osc Volume", -12, 12, 0, false);
        p[kOscXMod1Type + k].defineEnum("Osc XMod 1 Type", "", 0, 2, 4, 0, " AM  FM  PM ", nullptr);
        p[kOscXMod1Src + k].defineEnum("Osx XMod 1 Src", "", 0, 7, 5, 0, sources.getNames(),
                                       sources.getAltNames());
        p[kOscXMod1Amt + k].defineNumeric("Osc XMod 1 Amt", "%", 4.0f, 0, 1000, 1, 0);
        p[kOscXMod2Type + k].defineEnum("Osc XMod 2 Type", "", 0, 2, 4, 1, " AM  FM  PM ", nullptr);
        p[kOscXMod2Src + k].defineEnum("Osx XMod 2 Src", "", 0, 7, 5, 0, sources.getNames(),
                                       sources.getAltNames());
        p[kOscXMod2Amt + k].defineNumeric("Osc XMod 2 Amt", "%", 4.0f, 0, 1000, 1, 0);
        p[kFilOn + k].defineOnOff("Fil On/Bypass", 1);
        p[kFilFreq + k].defineNumeric("Fil Freq", "Hz", 5.0f, 20, 20480, 0, 640);
        p[kFilPitTrack + k].defineNumeric("Fil Pit Track", "%", 0.0f, -100, 100, 2, 0);
        p[kFilEnvDepth + k].defineNumeric("Fil Env Depth", "%", 0.0f, -100, 100, 2, 0);
        p[kFilVelTrack + k].defineNumeric("Fil Vel Track", "%", 0.0f, -100, 100, 2, 0);
        p[kFilResonance + k].defineNumeric("Fil Resonance", "%", 0.0f, 0, 100, 0, 0);
        p[kFilXMod1Type + k].defineEnum("Fil XMod 1 Type", "", 3, 4, 4, 3, " FM  RM ", nullptr);
        p[kFilXMod1Src + k].defineEnum("Fil XMod 1 Src", "", 0, 7, 5, 0, sources.getNames(),
                                       sources.getAltNames());
        p[kFilXMod1Amt + k].defineNumeric("Fil XMod 1 Amt", "%", 4.0f, 0, 1000, 1, 0);
        p[kFilXMod2Type + k].defineEnum("Fil XMod 2 Type", "", 3, 4, 4, 4, " FM  RM ", nullptr);
        p[kFilXMod2Src + k].defineEnum("Fil XMod 2 Src", "", 0, 7, 5, 0, sources.getNames(),
                                       sources.getAltNames());
        p[kFilXMod2Amt + k].defineNumeric("Fil XMod 2 Amt", "%", 4.0f, 0, 1000, 1, 0);
        p[kFilVolume + k].defineDecibel("Fil Volume", -54, 12, -30, true);
        p[kFilPan + k].defineBipolar("Fil Pan", 0);
        p[kFilRoute1 + k].defineEnum("Fil Route 1", "", 0, 6, 4, 0, "FX 1FX 2FX 3FX 4FX 5FX 6OUT ", nullptr);
        p[kFilRoute2 + k].defineEnum("Fil Route 2", "", 0, 6, 4, 1, "FX 1FX 2FX 3FX 4FX 5FX 6OUT ", nullptr);
        p[kFilRouteBalance + k].defineNumeric("Fil Route Balance", "%", 0.0f, -100, 100, 2, 0);
        p[kLpOffset + k].defineNumeric("LP Offset", "semitones", 0.0f, 0, 61, 0, 61);
        p[kLpOffset + k].setMaxIsInfinite(true);
        p[kOscFreeRunMode + k].defineEnum("Osc FreeRun", "", 0, 2, 5, 0, "PhaseFree Pha/M", nullptr);
        p[kLpType + k].defineEnum("LP Type", "", 0, 3, 5, 2, "LP+ 6LP+12LP+18LP+24", nullptr);
    }
    set->finishDeclaration();
    set->resetAll();
}

Parameter_c* GenVeltrana_c::paramRow() const
{
    if (currentRow_)
        return currentRow_;
    return paraSet_ ? paraSet_->getRow(0) : nullptr;
}

void GenVeltrana_c::notify(int kind, int, int)
{
    if (kind != kNotifyChange) pendingKind_.store(kind, std::memory_order_release);
}

void GenVeltrana_c::takeSettings()
{
    if (pendingKind_.load(std::memory_order_relaxed) == 0) return;
    const int kind = pendingKind_.exchange(0, std::memory_order_acquire);
    const int fmMode = requestedFmMode_.exchange(-1, std::memory_order_relaxed);
    if (fmMode >= 0) applyFmHighPassMode(fmMode);
    if (kind != 0) applyParameters(kind, 0, -1);
}

void GenVeltrana_c::applyParameters(int kind, int, int)
{
    if (kind == kNotifyChange)
        return;
    const Parameter_c* row = paramRow();
    if (!row)
        return;
    for (int k = 0; k < kPairs; ++k)
    {
        Pair& p = pairs_[k];
        auto base = [&](int r) -> float& { return baseValues_[static_cast<size_t>(r * kPairs + k)]; };
        p.held = false;
        p.active = row[kOscOn + k].isOn();
        p.filterOn = row[kFilOn + k].isOn();
        p.freeRun = row[kOscFreeRunSwitch + k].isOn();
        p.lpEnabled = row[kLpOffset + k].getValue() < row[kLpOffset + k].getMax();
        p.lpPoles = std::clamp(row[kLpType + k].getValue(), 0, 3) + 1;
        p.velocityTrack = row[kFilVelTrack + k].getScaled();
        p.keyTrack = row[kFilPitTrack + k].getScaled();
        p.filterVolumeTarget = row[kFilVolume + k].getGain();
        p.oscVolumeGain = row[kOscVolume + k].getGain();
        base(2) = 1.0f;
        base(4) = row[kOscSymmetry + k].getScaled() * 2.0f;
        base(5) = row[kOscSpread + k].getScaled() * 0.02f;
        base(6) = row[kOscSpreadVol + k].getScaled();
        base(7) = row[kOscStereo + k].getScaled();
        base(8) = row[kOscXMod1Amt + k].getScaled() * 0.00999f;
        base(9) = row[kOscXMod2Amt + k].getScaled() * 0.00999f;
        base(10) = p.oscVolumeGain;
        const float freqHz = std::max(row[kFilFreq + k].getScaled(), 1.0f);
        base(11) = static_cast<float>((std::log(static_cast<double>(freqHz)) - 6.461468176) * 0.144269504088895 + 0.5);
        base(13) = static_cast<float>(row[kLpOffset + k].getValue()) * 0.01666666f;
        base(14) = row[kFilXMod1Amt + k].getScaled() * 0.00999f;
        base(15) = row[kFilXMod2Amt + k].getScaled() * 0.00999f;
        base(17) = row[kFilPan + k].getScaled();
        base(18) = row[kFilRouteBalance + k].getScaled();
        InBuffer2_c* buses[2] = {};
        for (int r = 0; r < 2; ++r)
        {
            const int index = std::clamp(row[(r == 0 ? kFilRoute1 : kFilRoute2) + k].getValue(), 0, kBuses - 1);
            buses[r] = buses_[index];
            if (buses[r])
                buses[r]->setUserFlag(true);
        }
        p.bus1 = buses[0];
        p.bus2 = buses[1];
    }
    routesDirty_ = true;
}

void GenVeltrana_c::onParamChanged(int set, int parameter)
{
    Part_c::onParamChanged(set, parameter);
    if (!ready_ || parameter != -1 || !paraSet_ || !paraSet_->isValidSet(set))
        return;
    for (int k = 0; k < kPairs; ++k)
    {
        if (paraSet_->getInt(set, kOscFreeRunMode + k) == 1)
            paraSet_->setBool(set, kOscFreeRunSwitch + k, true);
        paraSet_->setInt(set, kOscFreeRunMode + k, 0);
    }
}

// ------------------------------------------------------------------ binding

void GenVeltrana_c::bindInputs(Synth* plugin, WaveROMVeltrana_c* const* waves, const float* firstInput, int stride,
                               InBuffer2_c* const* buses, const uint8_t* xmodFlags)
{
    Generator_c::attach(plugin, gateBuffers_);
    for (int k = 0; k < kPairs; ++k)
    {
        waves_[k] = waves ? waves[k] : nullptr;
        // Another wave object's tables: the level and pointers are chosen anew.
        Pair& p = pairs_[k];
        p.held = false;
        p.upperBound = -2.0;
        p.lowerBound = -1.0;
        p.lastPitch = -999999.9;
        p.lastPitchStep = -999999;
    }
    for (int b = 0; b < kBuses; ++b)
        buses_[b] = buses ? buses[b] : nullptr;
    stride_ = std::max(stride, 1);
    for (int j = 0; j < kInputs; ++j)
        inputs_[j] = firstInput ? firstInput + static_cast<ptrdiff_t>(j) * stride_ : nullptr;
    xmodFlags_ = xmodFlags;
    routesDirty_ = true;
    activateAndNotify(kNotifyInit);
}

void GenVeltrana_c::activate()
{
    bool inputsBound = true;
    for (const float* in : inputs_)
        inputsBound = inputsBound && in != nullptr;
    ready_ = getSampleRate() > kLowestUsableRateHz && inputsBound && xmodFlags_ != nullptr;
    active_ = ready_;
}

void GenVeltrana_c::setSampleRate(float rateHz)
{
    Part_c::setSampleRate(rateHz);
    buildCutoffTables();
    activate(); // readiness follows the rate
    setFmHighPassMode(fmMode_);
}

// ------------------------------------------------------------------ filter tables and FM high-pass

void GenVeltrana_c::buildCutoffTables()
{
    const double rho = std::min(1.0, 44100.0 / std::max(1.0, static_cast<double>(getSampleRate())));
    const double resonantScale = std::pow(rho, 0.93);
    for (int i = 0; i < kCutoffTableSize; ++i)
    {
        const double x = std::exp2(i * 0.004885197850512946 - 5.0) * 0.028444500640034676;
        const double s = std::sin(x * 1.570796);
        double boost = 1.0;
        if (i > 1024)
        {
            const double c = 20.48 * x;
            const double high = std::max((c - 2.0) * 0.1, 0.0);
            boost = std::min(1.0 + 0.1 * high * high * high * high +
                                 0.01 * (std::max((c - 1.0) * 0.7, 0.0) + std::clamp(c * 0.5, 0.0, 0.8)),
                             1.3);
        }
        resonantTable_[static_cast<size_t>(i)] = static_cast<float>(s * boost * resonantScale);
        lpTable_[static_cast<size_t>(i)] = static_cast<float>(s * rho);
    }
}

void GenVeltrana_c::setFmHighPassMode(int mode)
{
    // Taken by the audio thread with the other settings.
    requestedFmMode_.store(mode, std::memory_order_relaxed);
    pendingKind_.store(kNotifyInit, std::memory_order_release);
}

void GenVeltrana_c::applyFmHighPassMode(int mode)
{
    if (!ready_)
        return;
    fmMode_ = mode;
    const float rate = getSampleRate();
    switch (mode)
    {
    case 0:
        fmStartCoefficient_ = fmEndCoefficient_ = 0.0f;
        fmDecay_ = 1.0f;
        for (auto& p : pairs_)
            p.fmHighPass = 0.0f;
        break;
    case 1:
        fmStartCoefficient_ = fmEndCoefficient_ = 50.0f / rate;
        fmDecay_ = 1.0f;
        break;
    case 2:
        fmStartCoefficient_ = 200.0f / rate;
        fmEndCoefficient_ = 40.0f / rate;
        fmDecay_ = static_cast<float>(std::pow(0.2, 1.0 / (static_cast<double>(rate) * 0.36)));
        break;
    default:
        break;
    }
}

// ------------------------------------------------------------------ note start

void GenVeltrana_c::setSpreadPattern(Pair& p, const Parameter_c* row, int k)
{
    int count = 1;
    const double* detune = kDetuneP3;
    if (row[kOscSpread + k].getValue() > 0)
    {
        switch (row[kOscVoices + k].getValue())
        {
        case 2: count = 2; detune = kDetuneP2; break;
        case 4: count = 4; detune = kDetuneP2; break;
        case 5: count = 4; detune = kDetuneP4; break;
        case 6: count = 5; detune = kDetuneP3; break;
        case 7: count = 6; detune = kDetuneP4; break;
        default: count = 3; detune = kDetuneP3; break;
        }
    }
    p.spreadCount = count;
    p.detune = detune;
    p.pan = (count & 1) ? kPanPattern : kPanPattern + 1;
}

void GenVeltrana_c::startNote(int row, Note_c note, int flag)
{
    Generator_c::startNote(row, note, flag);
    takeSettings(); // the note's row, read on the audio thread
    const Parameter_c* r = currentRow_;
    if (!ready_ || !r)
        return;
    const bool legato = flag != 0;
    for (int k = 0; k < kPairs; ++k)
    {
        Pair& p = pairs_[k];
        p.held = false;
        p.basePitchPosition = noteNumber(static_cast<float>(note_.key), kOscTrack + k, -1, kOscSemitone + k) + 96.0 - 15.5;
        if (legato)
            continue;
        if (!r[kOscFreeRunSwitch + k].isOn())
        {
            p.phase = r[kOscPhase + k].getScaled() * 20.48;
            p.detunePhase = p.phase * 0.5;
        }
        else
        {
            p.phase = os::rand15() % 2048;
            startIndex_ = (startIndex_ + 1) % kStartPhases;
            p.detunePhase = startPhases()[static_cast<size_t>(startIndex_)];
        }
    }
    if (legato)
        return;
    firstBlock_ = true;
    fmCoefficient_ = fmStartCoefficient_;
    mainLevel_ = 0.0f;
    for (int k = 0; k < kPairs; ++k)
    {
        Pair& p = pairs_[k];
        p.pitchPosition = p.basePitchPosition;
        p.weightA = 0.5f;
        setSpreadPattern(p, r, k);
        p.phaseOffset = 0.0;
        p.fmPhase = 0.0;
        p.filterVolume = r[kFilVolume + k].getGain();
        p.amplitude = p.gain = p.filterAmplitude = p.panValue = 0.0f;
        p.balance = 1.0f;
        std::fill(std::begin(p.lpLeft), std::end(p.lpLeft), 0.0f);
        std::fill(std::begin(p.lpRight), std::end(p.lpRight), 0.0f);
        p.bandLeft = p.lowLeft = p.bandRight = p.lowRight = 0.0f;
        p.fmHighPass = 0.0f;
        p.lastOsc = p.lastFilter = 0.0f;
    }
}

// ------------------------------------------------------------------ routes

void GenVeltrana_c::buildRoutes()
{
    routesDirty_ = false;
    routeCount_ = 0;
    std::fill(std::begin(oscSourceUsed_), std::end(oscSourceUsed_), false);
    const Parameter_c* row = paramRow();
    if (!row || !ready_)
        return;
    static constexpr int kTypeIndex[kRouteSlots] = {kOscXMod1Type, kOscXMod2Type, kFilXMod1Type, kFilXMod2Type};
    static constexpr int kSourceIndex[kRouteSlots] = {kOscXMod1Src, kOscXMod2Src, kFilXMod1Src, kFilXMod2Src};
    static constexpr int kAmountIndex[kRouteSlots] = {kOscXMod1Amt, kOscXMod2Amt, kFilXMod1Amt, kFilXMod2Amt};
    static constexpr int kAmountInput[kRouteSlots] = {kInOscXMod1, kInOscXMod2, kInFilXMod1, kInFilXMod2};
    for (int k = 0; k < kPairs; ++k)
    {
        if (!pairs_[k].active)
            continue;
        for (int slot = 0; slot < kRouteSlots; ++slot)
        {
            const bool used = std::fabs(row[kAmountIndex[slot] + k].getScaled()) > 0.0001f ||
                              xmodFlag(k * kRouteSlots + slot);
            if (!used || routeCount_ >= kMaxRoutes)
                continue;
            Route& route = routes_[routeCount_++];
            route.source = std::clamp(row[kSourceIndex[slot] + k].getValue(), 0, 2 * kPairs - 1);
            route.pair = k;
            route.destination = std::clamp(row[kTypeIndex[slot] + k].getValue(), 0, kDestinations - 1);
            route.amount = inputs_[k * kInputsPerPair + kAmountInput[slot]];
            if (route.source < kPairs)
                oscSourceUsed_[route.source] = true;
        }
    }
    for (int i = routeCount_; i < kMaxRoutes; ++i)
        routes_[i] = Route{};
}

// ------------------------------------------------------------------ render

void GenVeltrana_c::controlTick(int tick, bool first)
{
    tick_ = tick;
    mainLevelTick(tick);
    for (int k = 0; k < kPairs; ++k)
        if (pairs_[k].active)
            pairTick(k, tick, first);
}

void GenVeltrana_c::mainLevelTick(int tick)
{
    mainLevelStep_ = (inputs_[kMainLevelInput][tick] - mainLevel_) * (1.0f / 16.0f);
}

[[gnu::always_inline]] inline bool GenVeltrana_c::pairTick(int k, int tick, bool first)
{
    Pair& p = pairs_[k];
    const float amplitude = std::clamp(input(k, kInAmplitude, tick), -32.0f, 32.0f);
    p.amplitudeStep = rampStep(amplitude, p.amplitude, 0.02f);
    p.gainStep = rampStep(input(k, kInGain, tick), p.gain, 0.02f);
    p.filterAmplitudeStep = rampStep(input(k, kInFilterAmplitude, tick), p.filterAmplitude, 0.02f);
    p.panStep = rampStep(std::clamp(input(k, kInPan, tick), -1.0f, 1.0f), p.panValue, 0.002f);

    const double t = std::clamp(static_cast<double>(input(k, kInPitch, tick)), -1.0, 1.0);
    const double p2 = cubicExp2(t) * cubicExp2(t);
    const double u = std::max(0.0, p2 * p2 * p.baseIncrement);

    p.spreadVolume = std::clamp(0.047f * input(k, kInSpreadVolume, tick) + 0.9f * p.spreadVolume, 0.0f, 0.47f);
    p.stereoWidth = std::clamp(0.1f * input(k, kInStereo, tick) + 0.9f * p.stereoWidth, 0.0f, 1.0f);
    p.detuneRate = input(k, kInSpreadDetune, tick) * 0.0293;

    // Filter: cutoff, resonance, LP+ offset, route balance.
    p.cutoff = 0.9f * p.cutoff + 0.1f * std::clamp(p.keyVelocityOffset + input(k, kInCutoff, tick), 0.0f, 1.0f);
    const float r = std::clamp(input(k, kInResonance, tick), 0.0f, 1.0f);
    const float d = 1.0f - r;
    if (p.filterOn)
    {
        const float kc = p.cutoff;
        p.resonanceAmount = (4.0f - 4.4f * kc + 0.6f * kc * kc * kc) * (1.0f - d * d);
        p.lpOffset = 0.9f * p.lpOffset + 0.05f * std::clamp(input(k, kInLpOffset, tick), -1.0f, 1.0f);
    }
    else
    {
        p.resonanceAmount = 0.0f;
    }
    p.damping = 1.08f * d * d - 0.08f;
    p.balanceStep = std::clamp((input(k, kInRouteBalance, tick) + 1.0f - p.balance) * (1.0f / 16.0f), -0.005f, 0.005f);

    // Pitch position: the note, the pitch input and the filter curve's placement.
    const float m = std::clamp(input(k, kInWaveMix, tick), -1.0f, 1.0f);
    const double target = p.basePitchPosition + 48.0 * t + 60.0 - 120.0 * static_cast<double>(p.cutoff);
    if (first)
    {
        p.pitchPosition = target;
        p.weightA = (1.0f - m) * 0.5f;
        p.phaseOffset = input(k, kInPhase, tick);
    }
    p.pitchStep = std::clamp((target - p.pitchPosition) * (1.0 / 16.0), -0.25, 0.25);
    p.weightA = std::clamp(0.8f * p.weightA + 0.1f * (1.0f - m), 0.0f, 1.0f);

    // A new mip level when the increment leaves the current one's bounds;
    // above 1024 the wave object halves it (an octave down, never aliasing).
    double increment = u;
    // The first tick of a call checks as a new selection would, its upper
    // bound excluded: the level stays only where a selection would pick it
    // again, so its tables and their pointers stay too.
    const bool outside = p.mipFresh ? !(increment < p.upperBound) || increment < p.lowerBound
                                    : increment > p.upperBound || increment < p.lowerBound;
    p.mipFresh = false;
    if (outside)
    {
        WaveROMVeltrana_c* wave = waves_[k];
        p.tablesOk = wave && wave->isReady();
        if (p.tablesOk)
            p.levelOffset = wave->selectMipLevel(increment, p.upperBound, p.lowerBound, p.stepFactor, p.mask);
        p.lastPitchStep = -999999;
        p.lastPitch = -999999.9;
    }
    p.increment = increment;

    p.symmetry = std::clamp(input(k, kInSymmetry, tick), 0.05f, 1.95f);
    if (p.symmetry != 1.0f)
    {
        p.slopeLow = 1.0f / p.symmetry;
        p.slopeHigh = 1.0f / (2.0f - p.symmetry);
        p.splitPoint = p.symmetry * 1024.0f;
    }
    else
    {
        p.slopeLow = p.slopeHigh = 1.0f;
        p.splitPoint = 1024.0f;
    }
    p.phaseOffsetStep = (input(k, kInPhase, tick) - p.phaseOffset) * (1.0 / 16.0);
    if (p.fmPhase > 2048.0)
        p.fmPhase -= 2048.0;
    else if (p.fmPhase < -2048.0)
        p.fmPhase += 2048.0;
    return !outside;
}

namespace {

// Every input a pair's tick reads.
constexpr int kTickInputs[] = {
    GenVeltrana_c::kInPitch,        GenVeltrana_c::kInPhase,       GenVeltrana_c::kInAmplitude,
    GenVeltrana_c::kInWaveMix,      GenVeltrana_c::kInSymmetry,    GenVeltrana_c::kInSpreadDetune,
    GenVeltrana_c::kInSpreadVolume, GenVeltrana_c::kInStereo,      GenVeltrana_c::kInGain,
    GenVeltrana_c::kInCutoff,       GenVeltrana_c::kInResonance,   GenVeltrana_c::kInLpOffset,
    GenVeltrana_c::kInFilterAmplitude, GenVeltrana_c::kInPan,      GenVeltrana_c::kInRouteBalance};

} // namespace

void GenVeltrana_c::keepHold(int k, int tick)
{
    static_assert(std::size(kTickInputs) == kTickInputCount);
    Pair& p = pairs_[k];
    const float* const* in = inputs_ + k * kInputsPerPair;
#pragma GCC unroll 16
    for (int i = 0; i < kTickInputCount; ++i)
        p.heldInputs[i] = in[kTickInputs[i]][tick];
    p.heldBaseIncrement = p.baseIncrement;
    p.heldBasePitchPosition = p.basePitchPosition;
    p.heldKeyVelocityOffset = p.keyVelocityOffset;
    p.held = true;
}

template <typename Expected> bool GenVeltrana_c::ticksHold(int k, int tick, int ticks, Expected expected) const
{
    const float* const* in = inputs_ + k * kInputsPerPair;
    if (tick + 4 <= stride_)
    {
        // Four ticks of a stream in one load, each compared bit for bit.
        __m128i same = _mm_set1_epi32(-1);
#pragma GCC unroll 16
        for (int i = 0; i < kTickInputCount; ++i)
        {
            const __m128i v = _mm_castps_si128(_mm_loadu_ps(in[kTickInputs[i]] + tick));
            same = _mm_and_si128(same, _mm_cmpeq_epi32(v, _mm_castps_si128(_mm_set1_ps(expected(i)))));
        }
        const int lanes = (1 << ticks) - 1;
        return (_mm_movemask_ps(_mm_castsi128_ps(same)) & lanes) == lanes;
    }
    for (int t = 0; t < ticks; ++t)
    {
        const int later = std::min(tick + t, stride_ - 1);
        for (int i = 0; i < kTickInputCount; ++i)
            if (!sameBits(in[kTickInputs[i]][later], expected(i)))
                return false;
    }
    return true;
}

bool GenVeltrana_c::holdCarries(int k, int tick, int ticks) const
{
    const Pair& p = pairs_[k];
    if (!sameBits(p.baseIncrement, p.heldBaseIncrement) || !sameBits(p.basePitchPosition, p.heldBasePitchPosition) ||
        !sameBits(p.keyVelocityOffset, p.heldKeyVelocityOffset))
        return false;
    // A call's first tick keeps the level only where a new selection would pick it again.
    if (p.mipFresh && (!(p.increment < p.upperBound) || p.increment < p.lowerBound))
        return false;
    return ticksHold(k, tick, ticks, [&p](int i) { return p.heldInputs[i]; });
}

bool GenVeltrana_c::inputsRepeat(int k, int tick, int ticks) const
{
    const float* const* in = inputs_ + k * kInputsPerPair;
    return ticksHold(k, tick, ticks, [in, tick](int i) { return in[kTickInputs[i]][tick]; });
}

namespace {

inline float readTable(const float* table, int i0, int i1, float r)
{
    return r * WavetableSet_c::readSample(table + i1) + (1.0f - r) * WavetableSet_c::readSample(table + i0);
}

// x - trunc(x), with the common range done by a plain integer conversion.
inline double fraction(double x)
{
    if (x > -2147483648.0 && x < 2147483648.0)
        return x - static_cast<double>(static_cast<int>(x));
    return x - std::trunc(x);
}

// Destinations of a pair while no route is in use.
constexpr float kDefaultDestinations[GenVeltrana_c::kDestinations] = {1.0f, 0.0f, 0.0f, 0.0f, 0.0f};

// The phase sums of samples from..to (an even count) with FM and the phase
// offset still: the phase and the detune phase step side by side in one
// register, two samples per round, their sums stored once and never
// reloaded. Without an offset or FM their two additions of zero go (x + 0
// is x but for -0, and the bias makes the same sum of either zero); without
// detune lanes only the phases are stored.
template <bool kOffset, bool kDetuneLanes>
inline __m128d stillPhasesAs(__m128d phases, __m128d phaseSteps, __m128d offset, __m128d fm, double* phaseBase,
                             double* detunePhases, int from, int to)
{
    const __m128d wrap = _mm_setr_pd(2048.0, 0.0);
    const __m128d bias = _mm_set1_pd(204800000.0);
    auto store = [&](int j, __m128d first, __m128d second)
    {
        __m128d own = _mm_unpacklo_pd(first, second);
        if constexpr (kOffset)
            own = _mm_add_pd(_mm_add_pd(own, offset), fm);
        _mm_storeu_pd(phaseBase + j, _mm_add_pd(own, bias));
        if constexpr (kDetuneLanes)
            _mm_storeu_pd(detunePhases + j, _mm_unpackhi_pd(first, second));
    };
    // Where eight steps clearly stay below the wrap, with room for every
    // rounding, none of the next eight samples wraps and their checks can
    // go (a falling phase stays below where it starts).
    const double span = 8.0 * std::max(_mm_cvtsd_f64(phaseSteps), 0.0) + 1e-6;
    int j = from;
    for (; j + 8 <= to && _mm_cvtsd_f64(phases) + span < 2048.0; j += 8)
    {
        for (int i = 0; i < 8; i += 2)
        {
            const __m128d first = phases;
            phases = _mm_add_pd(phases, phaseSteps);
            const __m128d second = phases;
            phases = _mm_add_pd(phases, phaseSteps);
            store(j + i, first, second);
        }
    }
    for (; j < to; j += 2)
    {
        if (_mm_cvtsd_f64(phases) > 2048.0)
            phases = _mm_sub_pd(phases, wrap);
        const __m128d first = phases;
        phases = _mm_add_pd(phases, phaseSteps);
        if (_mm_cvtsd_f64(phases) > 2048.0)
            phases = _mm_sub_pd(phases, wrap);
        const __m128d second = phases;
        phases = _mm_add_pd(phases, phaseSteps);
        store(j, first, second);
    }
    return phases;
}

// Returns the phases after the last sample; detunePhases null: no detune lanes.
inline __m128d stillPhases(__m128d phases, __m128d phaseSteps, __m128d offset, __m128d fm, double* phaseBase,
                           double* detunePhases, int from, int to)
{
    const bool shifted = _mm_cvtsd_f64(offset) != 0.0 || _mm_cvtsd_f64(fm) != 0.0;
    if (detunePhases)
        return shifted ? stillPhasesAs<true, true>(phases, phaseSteps, offset, fm, phaseBase, detunePhases, from, to)
                       : stillPhasesAs<false, true>(phases, phaseSteps, offset, fm, phaseBase, detunePhases, from, to);
    return shifted ? stillPhasesAs<true, false>(phases, phaseSteps, offset, fm, phaseBase, detunePhases, from, to)
                   : stillPhasesAs<false, false>(phases, phaseSteps, offset, fm, phaseBase, detunePhases, from, to);
}

// The filter states and bus pointers of a pair, held in locals across a
// stretch: the bus writes cannot alias them. Without spread only the left
// chain runs.
template <bool kSpread>
struct OutputState
{
    float lpLeft[4];
    float bandLeft, lowLeft;
    float* out[4];
};

// With spread both chains run side by side, left in lane 0 and right in
// lane 1 of one register: the same operations on each lane as two scalar
// chains, in half the instructions. The band state holds float values in
// double lanes, as the scalar chain widens them; the low state is held as
// the floats it is (lanes 0, 1): the right lane takes it as it stands, and
// its serial chain needs no conversion back.
template <>
struct OutputState<true>
{
    __m128 lp[4];
    __m128d band;
    __m128 low;
    float* out[4];
};

template <bool kSpread, class P>
inline OutputState<kSpread> loadOutputState(const P& p)
{
    OutputState<kSpread> st;
    for (int i = 0; i < 4; ++i)
    {
        if constexpr (kSpread)
            st.lp[i] = _mm_setr_ps(p.lpLeft[i], p.lpRight[i], 0.0f, 0.0f);
        else
            st.lpLeft[i] = p.lpLeft[i];
        st.out[i] = p.out[i];
    }
    if constexpr (kSpread)
    {
        st.band = _mm_setr_pd(p.bandLeft, p.bandRight);
        st.low = _mm_setr_ps(p.lowLeft, p.lowRight, 0.0f, 0.0f);
    }
    else
    {
        st.bandLeft = p.bandLeft;
        st.lowLeft = p.lowLeft;
    }
    return st;
}

template <bool kSpread, class P>
inline void storeOutputState(P& p, const OutputState<kSpread>& st)
{
    for (int i = 0; i < 4; ++i)
    {
        if constexpr (kSpread)
        {
            alignas(16) float v[4];
            _mm_store_ps(v, st.lp[i]);
            p.lpLeft[i] = v[0];
            p.lpRight[i] = v[1];
        }
        else
        {
            p.lpLeft[i] = st.lpLeft[i];
        }
        p.out[i] = st.out[i];
    }
    if constexpr (kSpread)
    {
        alignas(16) double band[2];
        alignas(16) float low[4];
        _mm_store_pd(band, st.band);
        _mm_store_ps(low, st.low);
        p.bandLeft = static_cast<float>(band[0]);
        p.bandRight = static_cast<float>(band[1]);
        p.lowLeft = low[0];
        p.lowRight = low[1];
    }
    else
    {
        p.bandLeft = st.bandLeft;
        p.lowLeft = st.lowLeft;
    }
}

// The output stage's values, fixed for a stretch of fixed destinations.
struct OutputSettings
{
    bool lpRuns;    // the LP+ stages run, with coefficient c
    float c;
    int firstStage; // first of the four LP+ stages that runs
    bool resonant;
    float resonanceAmount;
    float damping;
    float oscVolume;
    float h;        // the cutoff with filter FM
    float filterRm;
    const float* resonantTable;
    // The same, widened once for the resonant stage's double arithmetic.
    double oscVolumeWide;
    double hWide;
    double qBase; // 0.5 filterRm + damping
};

// The resonant stage's saturator on both lanes: (1 / (0.38 x x + 1.11111111111) + 0.1) x.
inline __m128d saturate2(__m128d x)
{
    const __m128d y = _mm_add_pd(_mm_mul_pd(_mm_mul_pd(_mm_set1_pd(0.38), x), x), _mm_set1_pd(1.11111111111));
    return _mm_mul_pd(_mm_add_pd(_mm_div_pd(_mm_set1_pd(1.0), y), _mm_set1_pd(0.1)), x);
}


// LP+ stages, resonant stage, pan and the two route buses for one sample of
// the oscillator's stereo sum t/u (t alone without spread), its voice-0
// sample s0 and unfiltered e0; g is the sample's output gain. Answers the
// filter output the routes take. Always inlined: as a call its state went
// through memory every sample and its settings were reloaded each time.
template <bool kSpread>
[[gnu::always_inline]] inline float outputSample(const OutputSettings& s, OutputState<kSpread>& st, float t, float u,
                                                 float s0, float e0, float panValue, float g, float balance)
{
    float outLeft, outRight;
    float filterOut = s0;
    if constexpr (kSpread)
    {
        __m128 x = _mm_unpacklo_ps(_mm_set_ss(t), _mm_set_ss(u));
        if (s.lpRuns)
        {
            // Stages by constant index, entered at the first that runs, so
            // the states stay in registers across a stretch.
            const __m128 c = _mm_set1_ps(s.c);
            auto stage = [&](int i)
            {
                st.lp[i] = _mm_add_ps(st.lp[i], _mm_mul_ps(_mm_sub_ps(x, st.lp[i]), c));
                x = st.lp[i];
            };
            switch (s.firstStage)
            {
            case 0: stage(0); [[fallthrough]];
            case 1: stage(1); [[fallthrough]];
            case 2: stage(2); [[fallthrough]];
            default: stage(3);
            }
        }
        const __m128 gain = _mm_set1_ps(g);
        __m128 out = _mm_mul_ps(x, gain);
        if (s.resonant)
        {
            const double e = static_cast<double>(e0) * s.oscVolumeWide;
            const double cut = std::clamp(s.hWide - 0.0032 * e, 0.0, 1.0);
            const __m128d fc = _mm_set1_pd(s.resonantTable[static_cast<size_t>(cut * 2047.45)]);
            const __m128d q = _mm_set1_pd(s.qBase + 0.15 * e);
            // The left input less the low state in double, the right one in
            // float, widened after.
            const __m128d lowWide = _mm_cvtps_pd(st.low);
            const __m128d inLow = _mm_move_sd(_mm_cvtps_pd(_mm_sub_ps(x, st.low)), _mm_sub_pd(_mm_cvtps_pd(x), lowWide));
            const __m128d hp = _mm_sub_pd(inLow, _mm_mul_pd(st.band, q));
            const __m128 band = _mm_cvtpd_ps(saturate2(_mm_add_pd(_mm_mul_pd(hp, fc), st.band)));
            st.band = _mm_cvtps_pd(band);
            st.low = _mm_cvtpd_ps(_mm_add_pd(lowWide, _mm_mul_pd(st.band, fc)));
            // 1 - pan as 1 + (-pan): the same value.
            const __m128 pan = _mm_add_ps(_mm_set1_ps(1.0f), _mm_setr_ps(-panValue, panValue, 0.0f, 0.0f));
            const __m128 b = _mm_mul_ps(band, _mm_set1_ps(s.resonanceAmount));
            out = _mm_add_ps(out, _mm_mul_ps(_mm_mul_ps(b, pan), gain));
            alignas(16) float lanes[4];
            _mm_store_ps(lanes, b);
            filterOut = lanes[0] + lanes[1] + s0;
        }
        outLeft = _mm_cvtss_f32(out);
        outRight = _mm_cvtss_f32(_mm_shuffle_ps(out, out, _MM_SHUFFLE(1, 1, 1, 1)));
    }
    else
    {
        (void)u;
        if (s.lpRuns)
        {
            auto stage = [&](int i)
            {
                st.lpLeft[i] += (t - st.lpLeft[i]) * s.c;
                t = st.lpLeft[i];
            };
            switch (s.firstStage)
            {
            case 0: stage(0); [[fallthrough]];
            case 1: stage(1); [[fallthrough]];
            case 2: stage(2); [[fallthrough]];
            default: stage(3);
            }
        }
        outLeft = t * (1.0f - panValue) * g;
        outRight = t * (1.0f + panValue) * g;
        if (s.resonant)
        {
            const double e = static_cast<double>(e0) * s.oscVolumeWide;
            const double cut = std::clamp(s.hWide - 0.0032 * e, 0.0, 1.0);
            const double fc = s.resonantTable[static_cast<size_t>(cut * 2047.45)];
            const double q = s.qBase + 0.15 * e;
            const double hp = static_cast<double>(s0) - st.lowLeft - st.bandLeft * q;
            st.bandLeft = static_cast<float>(saturate(hp * fc + st.bandLeft));
            st.lowLeft = static_cast<float>(st.lowLeft + st.bandLeft * fc);
            const float bl = st.bandLeft * s.resonanceAmount;
            outLeft += bl * (1.0f - panValue) * g;
            outRight += bl * (1.0f + panValue) * g;
            filterOut = bl + bl + s0;
        }
    }
    const float w1 = 2.0f - balance;
    const float w2 = balance;
    *st.out[0]++ += w1 * outLeft;
    *st.out[1]++ += w1 * outRight;
    *st.out[2]++ += w2 * outLeft;
    *st.out[3]++ += w2 * outRight;
    return filterOut;
}

template <bool kFilterOn, class P>
inline OutputSettings outputSettings(const P& p, const float* dest, const float* lpTable, const float* resonantTable)
{
    OutputSettings s;
    s.h = p.cutoff + 0.4f * dest[GenVeltrana_c::kDestFilterFm];
    // The LP+ coefficient and whether it runs are fixed for the stretch.
    const float lpCut = p.lpOffset + s.h;
    s.lpRuns = kFilterOn && p.lpEnabled && lpCut < 1.0f;
    s.c = s.lpRuns ? lpTable[static_cast<size_t>(std::max(lpCut, 0.0f) * 2047.45f)] : 0.0f;
    s.firstStage = GenVeltrana_c::kRouteSlots - p.lpPoles;
    s.resonanceAmount = p.resonanceAmount;
    s.resonant = s.resonanceAmount > 0.01f;
    s.damping = p.damping;
    s.oscVolume = std::min(p.oscVolumeGain, 1.0f);
    s.filterRm = dest[GenVeltrana_c::kDestFilterRm];
    s.resonantTable = resonantTable;
    s.oscVolumeWide = s.oscVolume;
    s.hWide = s.h;
    s.qBase = 0.5 * s.filterRm + s.damping;
    return s;
}

// One pair's output stage in a joint loop: its settings for the tick, its
// gain and its per-sample values.
struct FilterLane
{
    OutputSettings settings;
    bool spread;
    float filterVolume;
    float lastFilter;
    const float* left;
    const float* right;
    const float* s0;
    const float* e0;
    const float* pan;
    const float* filterAmplitude;
    const float* balance;
};

template <bool kSpread>
[[gnu::always_inline]] inline void laneSample(FilterLane& lane, OutputState<kSpread>& st, int j, float level)
{
    const float g = lane.filterVolume * level * lane.filterAmplitude[j];
    lane.lastFilter = outputSample<kSpread>(lane.settings, st, lane.left[j], lane.right[j], lane.s0[j], lane.e0[j],
                                            lane.pan[j], g, lane.balance[j]);
}

// One sample of a spread lane whose filter output is not asked for.
[[gnu::always_inline]] inline void sampleOf(const FilterLane& lane, OutputState<true>& st, int j, float level)
{
    const float g = lane.filterVolume * level * lane.filterAmplitude[j];
    outputSample<true>(lane.settings, st, lane.left[j], lane.right[j], lane.s0[j], lane.e0[j], lane.pan[j], g,
                       lane.balance[j]);
}

// Two spread lanes, samples from..to: their states in locals, both lanes'
// samples in one loop body, so that their serial chains overlap.
void spreadLanes(FilterLane* lanes, OutputState<true>* states, int from, int to, const float* levels)
{
    OutputState<true> first = states[0];
    OutputState<true> second = states[1];
    for (int j = from; j < to; ++j)
    {
        sampleOf(lanes[0], first, j, levels[j]);
        sampleOf(lanes[1], second, j, levels[j]);
    }
    states[0] = first;
    states[1] = second;
    // The filter output the routes take, of the last sample only: the
    // resonant state holds that sample's band values.
    for (int i = 0; i < 2; ++i)
    {
        const FilterLane& lane = lanes[i];
        float out = lane.s0[to - 1];
        if (lane.settings.resonant)
        {
            alignas(16) float b[4];
            _mm_store_ps(b, _mm_mul_ps(_mm_cvtpd_ps(states[i].band), _mm_set1_ps(lane.settings.resonanceAmount)));
            out = b[0] + b[1] + lane.s0[to - 1];
        }
        lanes[i].lastFilter = out;
    }
}

// Four lanes with spread, resonance and the same LP+ stages can run in
// 256-bit registers: left and right of two pairs per register, two
// registers side by side. The same operations on every lane as one pair's
// two-lane chain.
bool uniformFour(const OutputSettings* settings)
{
    for (int i = 0; i < 4; ++i)
    {
        const OutputSettings& s = settings[i];
        const OutputSettings& s0 = settings[0];
        if (!s.resonant || s.lpRuns != s0.lpRuns || (s.lpRuns && s.firstStage != s0.firstStage))
            return false;
    }
    return true;
}

#ifdef VELTRANA_WIDE_READS
[[gnu::always_inline]] VELTRANA_WIDE inline __m256d joinPd(__m128d a, __m128d b)
{
    return _mm256_insertf128_pd(_mm256_castpd128_pd256(a), b, 1);
}

// A setting of the four pairs in their left and right lanes.
[[gnu::always_inline]] VELTRANA_WIDE inline __m256 pairLanes(const OutputSettings* s, float OutputSettings::*field)
{
    const float a = s[0].*field, b = s[1].*field, c = s[2].*field, d = s[3].*field;
    return _mm256_setr_ps(a, a, b, b, c, c, d, d);
}

// Four floats from a in the low half, four from b in the high half.
[[gnu::always_inline]] VELTRANA_WIDE inline __m256 halves(const float* a, const float* b)
{
    return _mm256_insertf128_ps(_mm256_castps128_ps256(_mm_loadu_ps(a)), _mm_loadu_ps(b), 1);
}

// The resonant stage of two pairs (left and right of each): inLow is the
// input less the low state, the left lanes in double, the right lanes in
// float and widened after; the low state as floats, as OutputState holds it.
[[gnu::always_inline]] VELTRANA_WIDE inline __m256 resonantTwo(__m128 x, __m256d& band, __m128& low, __m256d fc,
                                                               __m256d q)
{
    const __m256d lowWide = _mm256_cvtps_pd(low);
    const __m256d inLow =
        _mm256_blend_pd(_mm256_sub_pd(_mm256_cvtps_pd(x), lowWide), _mm256_cvtps_pd(_mm_sub_ps(x, low)), 0xA);
    const __m256d hp = _mm256_sub_pd(inLow, _mm256_mul_pd(band, q));
    const __m256d v = _mm256_add_pd(_mm256_mul_pd(hp, fc), band);
    const __m256d y =
        _mm256_add_pd(_mm256_mul_pd(_mm256_mul_pd(_mm256_set1_pd(0.38), v), v), _mm256_set1_pd(1.11111111111));
    const __m256d sat = _mm256_mul_pd(_mm256_add_pd(_mm256_div_pd(_mm256_set1_pd(1.0), y), _mm256_set1_pd(0.1)), v);
    const __m128 bandFloat = _mm256_cvtpd_ps(sat);
    band = _mm256_cvtps_pd(bandFloat);
    low = _mm256_cvtpd_ps(_mm256_add_pd(lowWide, _mm256_mul_pd(band, fc)));
    return _mm256_castps128_ps256(bandFloat);
}

// Samples from..to of the pass, whole ticks or the end of the pass; the
// pairs' settings of tick t in settings[t].
VELTRANA_WIDE void fourSpreadLanesWide(FilterLane* lanes, const OutputSettings (*settings)[4], OutputState<true>* states,
                                       int from, int to, const float* levels)
{
    // LP+ stage i of all four pairs in one register (pairs 0, 1 low, 2, 3
    // high); band and low of pairs 0, 1 and of pairs 2, 3.
    __m256 lp[4];
    for (int i = 0; i < 4; ++i)
        lp[i] = _mm256_insertf128_ps(_mm256_castps128_ps256(_mm_movelh_ps(states[0].lp[i], states[1].lp[i])),
                                     _mm_movelh_ps(states[2].lp[i], states[3].lp[i]), 1);
    __m256d band01 = joinPd(states[0].band, states[1].band);
    __m256d band23 = joinPd(states[2].band, states[3].band);
    __m128 low01 = _mm_movelh_ps(states[0].low, states[1].low);
    __m128 low23 = _mm_movelh_ps(states[2].low, states[3].low);
    constexpr int kTick = GenVeltrana_c::kTickSamples;
    const __m256 one = _mm256_set1_ps(1.0f);
    __m256 bandLast = _mm256_setzero_ps();
    const int n = to - from;
    // What no filter state feeds is worked out first, four samples at a
    // time, in the order the serial chain reads it: per sample the input,
    // gain and pan weights of the four pairs (left and right lanes) and the
    // resonant coefficient and damping of pairs 0, 1 and of pairs 2, 3.
    constexpr int kRows = GenVeltrana_c::kTickSamples * 4;
    alignas(32) float inputs[kRows][8];
    alignas(32) float gains[kRows][8];
    alignas(32) float panWeights[kRows][8];
    alignas(32) double fc01[kRows][4], fc23[kRows][4], q01[kRows][4], q23[kRows][4];
    // Each row's outputs: left and right of the four pairs.
    alignas(32) float mixed[kRows][8];
    auto perPair = [lanes](float FilterLane::*field, int a, int b) VELTRANA_WIDE
    {
        const float x = lanes[a].*field, y = lanes[b].*field;
        return _mm256_setr_ps(x, x, x, x, y, y, y, y);
    };
    const __m256 volume02 = perPair(&FilterLane::filterVolume, 0, 2);
    const __m256 volume13 = perPair(&FilterLane::filterVolume, 1, 3);
    // Lane pattern: the left lanes take -pan.
    const __m256 leftSign = _mm256_setr_ps(-0.0f, 0.0f, -0.0f, 0.0f, -0.0f, 0.0f, -0.0f, 0.0f);
    // Rows i..i + 3, or those from i to the end. This and the bus writes
    // below are inlined: as calls they saved and reloaded every value the
    // chain's loop holds, every four rows.
    auto prepare = [&](int i) VELTRANA_WIDE __attribute__((always_inline))
    {
        if (i + 4 > n)
        {
            for (; i < n; ++i)
            {
                const int j = from + i;
                for (int p = 0; p < 4; ++p)
                {
                    const FilterLane& lane = lanes[p];
                    const OutputSettings& s = settings[j / kTick][p];
                    inputs[i][2 * p] = lane.left[j];
                    inputs[i][2 * p + 1] = lane.right[j];
                    gains[i][2 * p] = gains[i][2 * p + 1] = lane.filterVolume * levels[j] * lane.filterAmplitude[j];
                    panWeights[i][2 * p] = 1.0f + -lane.pan[j];
                    panWeights[i][2 * p + 1] = 1.0f + lane.pan[j];
                    const double e = static_cast<double>(lane.e0[j]) * s.oscVolumeWide;
                    const double cut = std::clamp(s.hWide - 0.0032 * e, 0.0, 1.0);
                    double* fc = p < 2 ? fc01[i] + 2 * p : fc23[i] + 2 * (p - 2);
                    double* q = p < 2 ? q01[i] + 2 * p : q23[i] + 2 * (p - 2);
                    fc[0] = fc[1] = s.resonantTable[static_cast<size_t>(cut * 2047.45)];
                    q[0] = q[1] = s.qBase + 0.15 * e;
                }
            }
            return;
        }
        const int j = from + i;
        // Pairs 0 and 2 in the low and high half of one register, 1 and 3 of another.
        {
            const __m256 l02 = halves(lanes[0].left + j, lanes[2].left + j);
            const __m256 r02 = halves(lanes[0].right + j, lanes[2].right + j);
            const __m256 l13 = halves(lanes[1].left + j, lanes[3].left + j);
            const __m256 r13 = halves(lanes[1].right + j, lanes[3].right + j);
            const __m256 lo02 = _mm256_unpacklo_ps(l02, r02), hi02 = _mm256_unpackhi_ps(l02, r02);
            const __m256 lo13 = _mm256_unpacklo_ps(l13, r13), hi13 = _mm256_unpackhi_ps(l13, r13);
            _mm256_store_ps(inputs[i], _mm256_shuffle_ps(lo02, lo13, _MM_SHUFFLE(1, 0, 1, 0)));
            _mm256_store_ps(inputs[i + 1], _mm256_shuffle_ps(lo02, lo13, _MM_SHUFFLE(3, 2, 3, 2)));
            _mm256_store_ps(inputs[i + 2], _mm256_shuffle_ps(hi02, hi13, _MM_SHUFFLE(1, 0, 1, 0)));
            _mm256_store_ps(inputs[i + 3], _mm256_shuffle_ps(hi02, hi13, _MM_SHUFFLE(3, 2, 3, 2)));
        }
        {
            const __m256 level = _mm256_broadcast_ps(reinterpret_cast<const __m128*>(levels + j));
            const __m256 g02 = _mm256_mul_ps(_mm256_mul_ps(volume02, level),
                                             halves(lanes[0].filterAmplitude + j, lanes[2].filterAmplitude + j));
            const __m256 g13 = _mm256_mul_ps(_mm256_mul_ps(volume13, level),
                                             halves(lanes[1].filterAmplitude + j, lanes[3].filterAmplitude + j));
            const __m256 lo = _mm256_unpacklo_ps(g02, g13), hi = _mm256_unpackhi_ps(g02, g13);
            _mm256_store_ps(gains[i], _mm256_permute_ps(lo, _MM_SHUFFLE(1, 1, 0, 0)));
            _mm256_store_ps(gains[i + 1], _mm256_permute_ps(lo, _MM_SHUFFLE(3, 3, 2, 2)));
            _mm256_store_ps(gains[i + 2], _mm256_permute_ps(hi, _MM_SHUFFLE(1, 1, 0, 0)));
            _mm256_store_ps(gains[i + 3], _mm256_permute_ps(hi, _MM_SHUFFLE(3, 3, 2, 2)));
        }
        {
            const __m256 p02 = halves(lanes[0].pan + j, lanes[2].pan + j);
            const __m256 p13 = halves(lanes[1].pan + j, lanes[3].pan + j);
            const __m256 lo = _mm256_unpacklo_ps(p02, p13), hi = _mm256_unpackhi_ps(p02, p13);
            // 1 - pan as 1 + (-pan): the same value.
            auto weights = [&](__m256 v) VELTRANA_WIDE { return _mm256_add_ps(one, _mm256_xor_ps(v, leftSign)); };
            _mm256_store_ps(panWeights[i], weights(_mm256_permute_ps(lo, _MM_SHUFFLE(1, 1, 0, 0))));
            _mm256_store_ps(panWeights[i + 1], weights(_mm256_permute_ps(lo, _MM_SHUFFLE(3, 3, 2, 2))));
            _mm256_store_ps(panWeights[i + 2], weights(_mm256_permute_ps(hi, _MM_SHUFFLE(1, 1, 0, 0))));
            _mm256_store_ps(panWeights[i + 3], weights(_mm256_permute_ps(hi, _MM_SHUFFLE(3, 3, 2, 2))));
        }
        __m256d fc[4], q[4];
        for (int p = 0; p < 4; ++p)
        {
            const OutputSettings& s = settings[j / kTick][p];
            const __m256d e = _mm256_mul_pd(_mm256_cvtps_pd(_mm_loadu_ps(lanes[p].e0 + j)), _mm256_set1_pd(s.oscVolumeWide));
            // Clamped to 0..1 as std::clamp does (a -0 gives the same index).
            const __m256d cut = _mm256_min_pd(
                _mm256_max_pd(_mm256_sub_pd(_mm256_set1_pd(s.hWide), _mm256_mul_pd(_mm256_set1_pd(0.0032), e)),
                              _mm256_setzero_pd()),
                _mm256_set1_pd(1.0));
            const __m128i index = _mm256_cvttpd_epi32(_mm256_mul_pd(cut, _mm256_set1_pd(2047.45)));
            fc[p] = _mm256_cvtps_pd(
                _mm_mask_i32gather_ps(_mm_setzero_ps(), s.resonantTable, index, _mm_castsi128_ps(_mm_set1_epi32(-1)), 4));
            q[p] = _mm256_add_pd(_mm256_set1_pd(s.qBase), _mm256_mul_pd(_mm256_set1_pd(0.15), e));
        }
        // Samples 0 and 2 of the group from the low lanes, 1 and 3 from the high ones.
        auto pairRows = [&](const __m256d* v, int a, double (*out)[4]) VELTRANA_WIDE
        {
            const __m256d evenA = _mm256_unpacklo_pd(v[a], v[a]), evenB = _mm256_unpacklo_pd(v[a + 1], v[a + 1]);
            const __m256d oddA = _mm256_unpackhi_pd(v[a], v[a]), oddB = _mm256_unpackhi_pd(v[a + 1], v[a + 1]);
            _mm256_store_pd(out[i], _mm256_permute2f128_pd(evenA, evenB, 0x20));
            _mm256_store_pd(out[i + 1], _mm256_permute2f128_pd(oddA, oddB, 0x20));
            _mm256_store_pd(out[i + 2], _mm256_permute2f128_pd(evenA, evenB, 0x31));
            _mm256_store_pd(out[i + 3], _mm256_permute2f128_pd(oddA, oddB, 0x31));
        };
        pairRows(fc, 0, fc01);
        pairRows(fc, 2, fc23);
        pairRows(q, 0, q01);
        pairRows(q, 2, q23);
    };
    // The bus writes, four samples at a time: each bus element still takes
    // its additions pair by pair, bus 1 before bus 2, as sample by sample.
    auto write = [&](int i) VELTRANA_WIDE __attribute__((always_inline))
    {
        if (i + 4 > n)
        {
            for (; i < n; ++i)
                for (int p = 0; p < 4; ++p)
                {
                    const float balance = lanes[p].balance[from + i];
                    const float w1 = 2.0f - balance;
                    const float w2 = balance;
                    float* const* bus = states[p].out;
                    bus[0][i] += w1 * mixed[i][2 * p];
                    bus[1][i] += w1 * mixed[i][2 * p + 1];
                    bus[2][i] += w2 * mixed[i][2 * p];
                    bus[3][i] += w2 * mixed[i][2 * p + 1];
                }
            return;
        }
        __m128 left[4], right[4];
        for (int half = 0; half < 2; ++half)
        {
            const __m128 r0 = half ? _mm256_extractf128_ps(_mm256_load_ps(mixed[i]), 1) : _mm_load_ps(mixed[i]);
            const __m128 r1 = half ? _mm256_extractf128_ps(_mm256_load_ps(mixed[i + 1]), 1) : _mm_load_ps(mixed[i + 1]);
            const __m128 r2 = half ? _mm256_extractf128_ps(_mm256_load_ps(mixed[i + 2]), 1) : _mm_load_ps(mixed[i + 2]);
            const __m128 r3 = half ? _mm256_extractf128_ps(_mm256_load_ps(mixed[i + 3]), 1) : _mm_load_ps(mixed[i + 3]);
            const __m128 lo01 = _mm_unpacklo_ps(r0, r1), lo23 = _mm_unpacklo_ps(r2, r3);
            const __m128 hi01 = _mm_unpackhi_ps(r0, r1), hi23 = _mm_unpackhi_ps(r2, r3);
            left[2 * half] = _mm_movelh_ps(lo01, lo23);
            right[2 * half] = _mm_movehl_ps(lo23, lo01);
            left[2 * half + 1] = _mm_movelh_ps(hi01, hi23);
            right[2 * half + 1] = _mm_movehl_ps(hi23, hi01);
        }
        for (int p = 0; p < 4; ++p)
        {
            const __m128 w2 = _mm_loadu_ps(lanes[p].balance + from + i);
            const __m128 w1 = _mm_sub_ps(_mm_set1_ps(2.0f), w2);
            float* const* bus = states[p].out;
            _mm_storeu_ps(bus[0] + i, _mm_add_ps(_mm_loadu_ps(bus[0] + i), _mm_mul_ps(w1, left[p])));
            _mm_storeu_ps(bus[1] + i, _mm_add_ps(_mm_loadu_ps(bus[1] + i), _mm_mul_ps(w1, right[p])));
            _mm_storeu_ps(bus[2] + i, _mm_add_ps(_mm_loadu_ps(bus[2] + i), _mm_mul_ps(w2, left[p])));
            _mm_storeu_ps(bus[3] + i, _mm_add_ps(_mm_loadu_ps(bus[3] + i), _mm_mul_ps(w2, right[p])));
        }
    };
    // The serial chain: LP+ stages and resonant stages of the four pairs,
    // tick by tick with each tick's coefficients. The next rows' values and
    // the finished rows' bus writes go between its samples, where they fill
    // the time the chain waits for its own results.
    prepare(0);
    int written = 0;
    for (int tickStart = 0; tickStart < n;)
    {
        const OutputSettings* s = settings[(from + tickStart) / kTick];
        const int tickEnd = std::min(n, tickStart + kTick - (from + tickStart) % kTick);
        const __m256 c = pairLanes(s, &OutputSettings::c);
        const __m256 resonance = pairLanes(s, &OutputSettings::resonanceAmount);
        // The stages that run, entered at the first by constant index so
        // that the states stay in registers.
        auto chain = [&](auto firstStage) VELTRANA_WIDE
        {
            for (int r = tickStart; r < tickEnd; ++r)
            {
                if ((r & 3) == 0 && r + 4 < n)
                    prepare(r + 4);
                __m256 x = _mm256_load_ps(inputs[r]);
                auto stage = [&](int k) VELTRANA_WIDE
                {
                    lp[k] = _mm256_add_ps(lp[k], _mm256_mul_ps(_mm256_sub_ps(x, lp[k]), c));
                    x = lp[k];
                };
                if constexpr (decltype(firstStage)::value <= 0)
                    stage(0);
                if constexpr (decltype(firstStage)::value <= 1)
                    stage(1);
                if constexpr (decltype(firstStage)::value <= 2)
                    stage(2);
                if constexpr (decltype(firstStage)::value <= 3)
                    stage(3);
                const __m256 gain = _mm256_load_ps(gains[r]);
                __m256 o = _mm256_mul_ps(x, gain);
                const __m128 b01 = _mm256_castps256_ps128(resonantTwo(_mm256_castps256_ps128(x), band01, low01,
                                                                      _mm256_load_pd(fc01[r]), _mm256_load_pd(q01[r])));
                const __m128 b23 = _mm256_castps256_ps128(resonantTwo(_mm256_extractf128_ps(x, 1), band23, low23,
                                                                      _mm256_load_pd(fc23[r]), _mm256_load_pd(q23[r])));
                const __m256 bands =
                    _mm256_mul_ps(_mm256_insertf128_ps(_mm256_castps128_ps256(b01), b23, 1), resonance);
                bandLast = bands;
                o = _mm256_add_ps(o, _mm256_mul_ps(_mm256_mul_ps(bands, _mm256_load_ps(panWeights[r])), gain));
                _mm256_store_ps(mixed[r], o);
                if ((r & 3) == 3 && r >= 7)
                {
                    write(written);
                    written += 4;
                }
            }
        };
        if (!s[0].lpRuns)
            chain(std::integral_constant<int, 4>{});
        else if (s[0].firstStage == 0)
            chain(std::integral_constant<int, 0>{});
        else if (s[0].firstStage == 1)
            chain(std::integral_constant<int, 1>{});
        else if (s[0].firstStage == 2)
            chain(std::integral_constant<int, 2>{});
        else
            chain(std::integral_constant<int, 3>{});
        tickStart = tickEnd;
    }
    for (; written < n; written += 4)
        write(written);
    for (int p = 0; p < 4; ++p)
        for (int b = 0; b < 4; ++b)
            states[p].out[b] += n;
    for (int i = 0; i < 4; ++i)
    {
        states[0].lp[i] = _mm_movelh_ps(_mm256_castps256_ps128(lp[i]), _mm_setzero_ps());
        states[1].lp[i] = _mm_movehl_ps(_mm_setzero_ps(), _mm256_castps256_ps128(lp[i]));
        states[2].lp[i] = _mm_movelh_ps(_mm256_extractf128_ps(lp[i], 1), _mm_setzero_ps());
        states[3].lp[i] = _mm_movehl_ps(_mm_setzero_ps(), _mm256_extractf128_ps(lp[i], 1));
    }
    states[0].band = _mm256_castpd256_pd128(band01);
    states[1].band = _mm256_extractf128_pd(band01, 1);
    states[2].band = _mm256_castpd256_pd128(band23);
    states[3].band = _mm256_extractf128_pd(band23, 1);
    states[0].low = _mm_movelh_ps(low01, _mm_setzero_ps());
    states[1].low = _mm_movehl_ps(_mm_setzero_ps(), low01);
    states[2].low = _mm_movelh_ps(low23, _mm_setzero_ps());
    states[3].low = _mm_movehl_ps(_mm_setzero_ps(), low23);
    // The filter output the routes take, of the last sample.
    alignas(32) float b[8];
    _mm256_store_ps(b, bandLast);
    for (int p = 0; p < 4; ++p)
        lanes[p].lastFilter = b[2 * p] + b[2 * p + 1] + lanes[p].s0[to - 1];
}
#endif

} // namespace

void GenVeltrana_c::applyRoutes()
{
    for (int k = 0; k < kPairs; ++k)
    {
        destinations_[k][kDestAm] = 1.0f;
        destinations_[k][kDestFm] = destinations_[k][kDestPm] = 0.0f;
        destinations_[k][kDestFilterFm] = destinations_[k][kDestFilterRm] = 0.0f;
    }
    for (int i = 0; i < routeCount_; ++i)
    {
        const Route& route = routes_[i];
        const float source = route.source < kPairs ? pairs_[route.source].lastOsc
                                                   : pairs_[route.source - kPairs].lastFilter;
        float& d = destinations_[route.pair][route.destination];
        const float amount = route.amount[tick_];
        if (route.destination == kDestAm)
            d = ((source - 1.0f) * amount + 1.0f) * d;
        else
            d += amount * source;
    }
}

bool GenVeltrana_c::fmCoefficients(float* out, int n, int count)
{
    // A coefficient at its end value stays: one value serves every sample.
    if (!(fmCoefficient_ > fmEndCoefficient_))
    {
        out[0] = fmCoefficient_;
        return false;
    }
    // It decays once per active pair and sample, in the order they meet it.
    for (int j = 0; j < n; ++j)
        for (int a = 0; a < count; ++a)
        {
            out[j * count + a] = fmCoefficient_;
            if (fmCoefficient_ > fmEndCoefficient_)
                fmCoefficient_ *= fmDecay_;
        }
    return true;
}

void GenVeltrana_c::renderRun(int n, bool blockEnd)
{
    // Values shared by the pairs, taken in the order the pairs meet them: the
    // main level steps once per sample, the FM high-pass coefficient decays
    // once per active pair and sample.
    int active[kPairs];
    int count = 0;
    for (int k = 0; k < kPairs; ++k)
        if (pairs_[k].active)
            active[count++] = k;
    float levels[kTickSamples];
    for (int j = 0; j < n; ++j)
    {
        mainLevel_ += mainLevelStep_;
        levels[j] = mainLevel_;
    }
    float coefficients[kTickSamples * kPairs];
    const bool decaying = fmCoefficients(coefficients, n, count);
    // Routes take the previous sample's outputs of every pair.
    for (int j = 0; j < n; ++j)
    {
        applyRoutes();
        for (int a = 0; a < count; ++a)
            renderPair(active[a], destinations_[active[a]], levels + j, coefficients + (decaying ? j * count + a : 0),
                       blockEnd && j == n - 1);
    }
}

void GenVeltrana_c::renderPair(int k, const float* dest, const float* levels, const float* coefficients, bool blockEnd)
{
    Pair& p = pairs_[k];
    const bool spread = p.spreadCount > 1;
    if (p.filterOn)
    {
        if (spread)
            renderPairAs<true, true>(k, 1, dest, levels, coefficients, 0, blockEnd);
        else
            renderPairAs<true, false>(k, 1, dest, levels, coefficients, 0, blockEnd);
    }
    else
    {
        if (spread)
            renderPairAs<false, true>(k, 1, dest, levels, coefficients, 0, blockEnd);
        else
            renderPairAs<false, false>(k, 1, dest, levels, coefficients, 0, blockEnd);
    }
}

void GenVeltrana_c::renderTicks(int start, int n, bool first, bool blockEnd)
{
    // The main level and the FM high-pass coefficient for the whole pass, in
    // the order sample by sample rendering meets them.
    int active[kPairs];
    int count = 0;
    for (int k = 0; k < kPairs; ++k)
        if (pairs_[k].active)
            active[count++] = k;
    // The first pair steps the main level along with its own sums; with no
    // pair active it steps alone.
    float levels[kPassSamples];
    if (count == 0)
    {
        for (int t0 = 0; t0 < n; t0 += kTickSamples)
        {
            mainLevelTick(std::min((start + t0) / kTickSamples, stride_ - 1));
            const int end = std::min(n, t0 + kTickSamples);
            for (int j = t0; j < end; ++j)
                mainLevel_ += mainLevelStep_;
        }
    }
    float coefficients[kPassSamples * kPairs];
    const bool decaying = fmCoefficients(coefficients, n, count);
    const int stride = decaying ? count : 0;
    const int firstTick = start / kTickSamples;
    for (int a = 0; a < count; ++a)
    {
        const int k = active[a];
        const Pair& p = pairs_[k];
        const float* c = coefficients + (decaying ? a : 0);
        const float* d = kDefaultDestinations;
        const bool spread = p.spreadCount > 1;
        if (p.filterOn)
        {
            if (spread)
                renderStretch<true, true>(k, firstTick, n, d, levels, a == 0, c, stride, first, blockEnd);
            else
                renderStretch<true, false>(k, firstTick, n, d, levels, a == 0, c, stride, first, blockEnd);
        }
        else
        {
            if (spread)
                renderStretch<false, true>(k, firstTick, n, d, levels, a == 0, c, stride, first, blockEnd);
            else
                renderStretch<false, false>(k, firstTick, n, d, levels, a == 0, c, stride, first, blockEnd);
        }
    }
    filterPairs(active, count, n, kDefaultDestinations, levels);
}

template <bool kFilterOn, bool kSpread>
void GenVeltrana_c::renderPairAs(int k, int n, const float* dest, const float* levels, const float* coefficients,
                                 int coefficientStride, bool blockEnd)
{
    Pair& p = pairs_[k];
    // The running state lives in locals for the stretch: the bus writes cannot
    // alias it.
    double phase = p.phase, detunePhase = p.detunePhase, fmPhase = p.fmPhase;
    double pitchPosition = p.pitchPosition, phaseOffset = p.phaseOffset;
    double lastPitch = p.lastPitch, stepFraction = p.stepFraction;
    int lastPitchStep = p.lastPitchStep;
    float amplitude = p.amplitude, gain = p.gain, filterAmplitude = p.filterAmplitude;
    float panValue = p.panValue, balance = p.balance;
    OutputState<kSpread> st = loadOutputState<kSpread>(p);
    float fmHighPass = p.fmHighPass;
    float lastOsc = p.lastOsc, lastFilter = p.lastFilter;
    const float* tables[6];
    for (int t = 0; t < 6; ++t)
        tables[t] = p.tables[t];
    bool tablesOk = p.tablesOk && tables[0];

    const double pitchStep = p.pitchStep, phaseOffsetStep = p.phaseOffsetStep;
    const double increment = p.increment, detuneRate = p.detuneRate;
    const float amplitudeStep = p.amplitudeStep, gainStep = p.gainStep;
    const float filterAmplitudeStep = p.filterAmplitudeStep, panStep = p.panStep, balanceStep = p.balanceStep;
    const float a = p.weightA;
    const float stepFactor = static_cast<float>(p.stepFactor);
    const int mask = p.mask;
    const int count = p.spreadCount;
    const double* detune = p.detune;
    const float* pan = p.pan;
    const float splitPoint = p.splitPoint, slopeLow = p.slopeLow, slopeHigh = p.slopeHigh;
    const float spreadVolume = p.spreadVolume, stereoWidth = p.stereoWidth;
    const float filterVolume = p.filterVolume;
    const OutputSettings settings = outputSettings<kFilterOn>(p, dest, lpTable_.data(), resonantTable_.data());
    const bool resonant = settings.resonant;
    // The unfiltered sample of voice 0 is the pair's cross-modulation source
    // and the resonant stage's input; kept exact at the end of every block.
    const bool needOsc = !kFilterOn || resonant || oscSourceUsed_[k];
    // Per stretch: destinations are fixed, so is the AM law's factor.
    const float am = dest[kDestAm];
    const float amFactor = ((1.0f / (0.042213778f * am * am + 1.11111111111f)) + 0.1f) * am;
    const float pm = dest[kDestPm];
    const float filterFm = dest[kDestFilterFm];
    const float fmIn = 12.0f * dest[kDestFm];

    for (int j = 0; j < n; ++j)
    {
        if (phase > 2048.0)
            phase -= 2048.0;
        pitchPosition += pitchStep;
        const double b = pitchPosition - 48.0 * filterFm;
        if (b != lastPitch)
        {
            const int step = static_cast<int>(b);
            if (step != lastPitchStep && p.tablesOk)
            {
                waves_[k]->getTablePointers(b, p.levelOffset, tables);
                tablesOk = tables[0] != nullptr;
            }
            lastPitch = b;
            lastPitchStep = step;
            stepFraction = b - step;
        }
        amplitude += amplitudeStep;
        gain += gainStep;
        filterAmplitude += filterAmplitudeStep;
        panValue += panStep;
        balance += balanceStep;
        phaseOffset += phaseOffsetStep;

        const float level = amFactor * amplitude;
        const double base = phase + (8.0 * pm + phaseOffset) * 2048.0 + fmPhase + 204800000.0;
        const float f = static_cast<float>(stepFraction);
        const bool wantOsc = needOsc || (blockEnd && j == n - 1);
        float left = 0.0f, right = 0.0f, s0 = 0.0f, e0 = 0.0f;
        const float panSpan = (1.0f - std::fabs(panValue)) * stereoWidth;
        for (int l = count - 1; l >= 0; --l)
        {
            float e = 0.0f;
            float s = 0.0f;
            if (tablesOk)
            {
                const double x = (detunePhase * detune[l] + base) * (1.0 / 2048.0);
                const float h = static_cast<float>(fraction(x) * 2048.0);
                const float q = h >= splitPoint ? (h - splitPoint) * slopeHigh + 1024.0f : h * slopeLow;
                const float qs = q * stepFactor;
                const int i = static_cast<int>(qs);
                const float r = qs - static_cast<float>(i);
                const int i0 = i & mask;
                const int i1 = (i + 1) & mask;
                if (!kFilterOn || (l == 0 && wantOsc))
                    e = (a * readTable(tables[0], i0, i1, r) + (1.0f - a) * readTable(tables[1], i0, i1, r)) * level;
                if constexpr (kFilterOn)
                {
                    const float ab = readTable(tables[2], i0, i1, r);
                    const float ac = readTable(tables[3], i0, i1, r);
                    const float bb = readTable(tables[4], i0, i1, r);
                    const float bc = readTable(tables[5], i0, i1, r);
                    s = (a * (f * ac + (1.0f - f) * ab) + (1.0f - a) * (f * bc + (1.0f - f) * bb)) * level;
                }
                else
                {
                    s = e;
                }
                s *= gain;
            }
            if (l == 0)
            {
                s0 = s;
                e0 = e;
            }
            if constexpr (kSpread)
            {
                const float pos = panSpan * pan[l] + panValue;
                const float lv = l == 0 ? s * (1.0f - 1.12766f * spreadVolume) : s * spreadVolume;
                left += (1.0f - pos) * lv;
                right += (1.0f + pos) * lv;
            }
            else
            {
                left = s;
            }
        }
        if (wantOsc)
            lastOsc = e0;

        // Filter and output stage.
        const float g = filterVolume * levels[j] * filterAmplitude;
        lastFilter = outputSample<kSpread>(settings, st, left, right, s0, e0, panValue, g, balance);

        // FM through the high-pass.
        const float y = fmIn - fmHighPass;
        fmHighPass += coefficients[j * coefficientStride] * y;
        phase += increment;
        detunePhase += detuneRate * increment;
        fmPhase += static_cast<double>(y) * increment;
    }

    p.phase = phase;
    p.detunePhase = detunePhase;
    p.fmPhase = fmPhase;
    p.pitchPosition = pitchPosition;
    p.phaseOffset = phaseOffset;
    p.lastPitch = lastPitch;
    p.stepFraction = stepFraction;
    p.lastPitchStep = lastPitchStep;
    p.amplitude = amplitude;
    p.gain = gain;
    p.filterAmplitude = filterAmplitude;
    p.panValue = panValue;
    p.balance = balance;
    storeOutputState<kSpread>(p, st);
    p.fmHighPass = fmHighPass;
    p.lastOsc = lastOsc;
    p.lastFilter = lastFilter;
    for (int t = 0; t < 6; ++t)
        p.tables[t] = tables[t];
}

void GenVeltrana_c::stepMainLevel(float* levels, int from, int to)
{
    float mainLevel = mainLevel_;
    const float step = mainLevelStep_;
    if (step == 0.0f)
    {
        // x + 0 is x but for -0, once: the held value fills whole groups of four.
        mainLevel += step;
        const __m128 held = _mm_set1_ps(mainLevel);
        for (int j = from; j < to; j += 4)
            _mm_storeu_ps(levels + j, held);
    }
    else
    {
        for (int j = from; j < to; ++j)
        {
            mainLevel += step;
            levels[j] = mainLevel;
        }
    }
    mainLevel_ = mainLevel;
}

namespace
{
// Lanes from..to of each row take the row's value at t0.
template <int kRows>
[[gnu::always_inline]] inline void fillLanes(int t0, int from, int to, float* const (&rows)[kRows])
{
    __m128 v[kRows];
    for (int r = 0; r < kRows; ++r)
        v[r] = _mm_set1_ps(rows[r][t0]);
    for (int j = from; j < to; j += 4)
        for (int r = 0; r < kRows; ++r)
            _mm_storeu_ps(rows[r] + j, v[r]);
}
} // namespace

template <bool kSpread>
void GenVeltrana_c::holdRest(Stretch& w, int t0, int from, int to, int ticks)
{
    fillLanes(t0, from, to, {w.filterAmplitude, w.pan, w.balance});
    if (!w.heldReads)
        fillLanes(t0, from, to, {w.weightA, w.level, w.gain, w.stepFractions});
    if constexpr (kSpread)
        fillLanes(t0, from, to, {w.spreadVolume, w.panSpan});
    const int tick = t0 / kTickSamples;
    for (int t = 1; t <= ticks; ++t)
        w.filter[tick + t] = w.filter[tick];
}

template <bool kFilterOn, bool kSpread>
void GenVeltrana_c::renderStretch(int k, int firstTick, int n, const float* dest, float* levels, bool leadLevels,
                                  const float* coefficients, int coefficientStride, bool first, bool blockEnd)
{
    // The same arithmetic as renderPairAs, in three passes: the ramps and
    // phases sample by sample; the table reads four samples at a time; the
    // filters and bus writes, in filterPairs with the other pairs. Each value
    // goes through the same operations in the same order, so the sound is
    // unchanged.
    Pair& p = pairs_[k];
    // Scratch of the pass: lanes past what the pass has written may hold
    // another voice's values or anything; what they give is never used.
    Stretch& w = stretch_[k];
    const float am = dest[kDestAm];
    const float amFactor = ((1.0f / (0.042213778f * am * am + 1.11111111111f)) + 0.1f) * am;
    const float pm = dest[kDestPm];
    const float filterFm = dest[kDestFilterFm];
    const float fmIn = 12.0f * dest[kDestFm];
    // Values that stay for the pass are worked out once: the phase
    // modulation term, the fraction's float while b holds. A still offset
    // gives the same sum every sample, cheaper than choosing a stored one.
    const double pmTerm = 8.0 * pm;
    const double pitchShift = 48.0 * filterFm;

    ReadSettings rs;
    for (int t = 0; t < 6; ++t)
        rs.tables[t] = p.tables[t];
    auto read = [&](int from, int to, bool atBlockEnd)
    {
        if (p.plainReads)
            readStretch<kFilterOn, kSpread, true>(k, from, to, rs, atBlockEnd);
        else
            readStretch<kFilterOn, kSpread, false>(k, from, to, rs, atBlockEnd);
    };
    int from = 0;
    w.detuneSkipped = false;
    w.heldReads = false;
    bool holdTried = true; // a pass checks its inputs for a hold once
    for (int t0 = 0; t0 < n; t0 += kTickSamples)
    {
        const int tick = std::min(firstTick + t0 / kTickSamples, stride_ - 1);
        if (t0 == 0 && p.held && !first && holdCarries(k, tick, (n + kTickSamples - 1) / kTickSamples))
        {
            // The last tick rendered was held and every tick of this pass
            // repeats its inputs and note values: each derives and fills what
            // it did, from the values it left.
            p.mipFresh = false;
            rs.tablesOk = p.tablesOk && rs.tables[0];
            rs.needOsc = !kFilterOn || p.resonanceAmount > 0.01f || oscSourceUsed_[k];
            rs.splitPoint = p.splitPoint;
            rs.slopeLow = p.slopeLow;
            rs.slopeHigh = p.slopeHigh;
            rs.stepFactor = p.stepFactor;
            rs.mask = p.mask;
            FilterTick& ft = w.filter[0];
            ft.cutoff = p.cutoff;
            ft.lpOffset = p.lpOffset;
            ft.resonanceAmount = p.resonanceAmount;
            ft.damping = p.damping;
            ft.oscVolumeGain = p.oscVolumeGain;
            ft.lpEnabled = p.lpEnabled;
            ft.lpPoles = p.lpPoles;
            w.weightA[0] = p.weightA;
            w.level[0] = amFactor * p.amplitude;
            w.gain[0] = p.gain;
            w.filterAmplitude[0] = p.filterAmplitude;
            w.pan[0] = p.panValue;
            w.balance[0] = p.balance;
            w.stepFractions[0] = static_cast<float>(p.stepFraction);
            w.spreadVolume[0] = p.spreadVolume;
            w.panSpan[0] = (1.0f - std::fabs(p.panValue)) * p.stereoWidth;
            // One voice's reads take the held values as they are, without lanes.
            w.heldReads = !kSpread;
            holdRest<kSpread>(w, 0, 0, n, (n - 1) / kTickSamples);
            const __m128d offset = _mm_set1_pd((pmTerm + p.phaseOffset) * 2048.0);
            // One voice without detune reads its detune phase only to learn
            // whether it has left the finite numbers, which these bounds
            // rule out for the whole pass.
            const double detuneStep = p.detuneRate * p.increment;
            w.detuneSkipped = !kSpread && p.detune[0] == 0.0 && std::fabs(p.detunePhase) < 1e300 &&
                              std::fabs(detuneStep) < 1e300;
            const __m128d phases = stillPhases(_mm_setr_pd(p.phase, p.detunePhase), _mm_setr_pd(p.increment, detuneStep),
                                               offset, _mm_set1_pd(p.fmPhase), w.phaseBase,
                                               w.detuneSkipped ? nullptr : w.detunePhases, 0, n);
            p.phase = _mm_cvtsd_f64(phases);
            p.detunePhase = _mm_cvtsd_f64(_mm_unpackhi_pd(phases, phases));
            if (leadLevels)
                for (int t1 = 0; t1 < n; t1 += kTickSamples)
                {
                    mainLevelTick(std::min(firstTick + t1 / kTickSamples, stride_ - 1));
                    stepMainLevel(levels, t1, std::min(n, t1 + kTickSamples));
                }
            break;
        }
        if (leadLevels)
            mainLevelTick(tick);
        // What the tick's derivations carry on, as it stands before them.
        const float spreadVolumeBefore = p.spreadVolume, stereoWidthBefore = p.stereoWidth;
        const float cutoffBefore = p.cutoff, lpOffsetBefore = p.lpOffset, weightABefore = p.weightA;
        const double fmPhaseBefore = p.fmPhase;
        const bool firstTick0 = first && t0 == 0;
        const bool keptLevel = pairTick(k, tick, firstTick0);
        const int end = std::min(n, t0 + kTickSamples);

        // The tick's read settings; samples before a change read with the
        // old. Field by field: a copy of the whole record through memory
        // stalled on its own narrow stores.
        const bool tablesOk = p.tablesOk && rs.tables[0];
        const bool needOsc = !kFilterOn || p.resonanceAmount > 0.01f || oscSourceUsed_[k];
        if (t0 > from &&
            (tablesOk != rs.tablesOk || needOsc != rs.needOsc || p.splitPoint != rs.splitPoint ||
             p.slopeLow != rs.slopeLow || p.slopeHigh != rs.slopeHigh || p.stepFactor != rs.stepFactor || p.mask != rs.mask))
        {
            read(from, t0, false);
            from = t0;
        }
        rs.tablesOk = tablesOk;
        rs.needOsc = needOsc;
        rs.splitPoint = p.splitPoint;
        rs.slopeLow = p.slopeLow;
        rs.slopeHigh = p.slopeHigh;
        rs.stepFactor = p.stepFactor;
        rs.mask = p.mask;
        FilterTick& ft = w.filter[t0 / kTickSamples];
        ft.cutoff = p.cutoff;
        ft.lpOffset = p.lpOffset;
        ft.resonanceAmount = p.resonanceAmount;
        ft.damping = p.damping;
        ft.oscVolumeGain = p.oscVolumeGain;
        ft.lpEnabled = p.lpEnabled;
        ft.lpPoles = p.lpPoles;
        double phase = p.phase, detunePhase = p.detunePhase, fmPhase = p.fmPhase;
        double pitchPosition = p.pitchPosition, phaseOffset = p.phaseOffset;
        double lastPitch = p.lastPitch, stepFraction = p.stepFraction;
        int lastPitchStep = p.lastPitchStep;
        float amplitude = p.amplitude, gain = p.gain, filterAmplitude = p.filterAmplitude;
        float panValue = p.panValue, balance = p.balance;
        float fmHighPass = p.fmHighPass;
        const double pitchStep = p.pitchStep, phaseOffsetStep = p.phaseOffsetStep;
        const double increment = p.increment, detuneRate = p.detuneRate;
        const float amplitudeStep = p.amplitudeStep, gainStep = p.gainStep;
        const float filterAmplitudeStep = p.filterAmplitudeStep, panStep = p.panStep, balanceStep = p.balanceStep;
        const float stereoWidth = p.stereoWidth;
        // Without FM and with the high-pass at rest the phase offset stays put.
        const bool fmQuiet = fmIn == 0.0f && fmHighPass == 0.0f;
        const double detuneStep = detuneRate * increment;

        // A step of zero leaves its value as the first addition gives it (x +
        // 0 is x, and only -0 turns into +0, once), so a value that holds
        // over the tick fills its lanes with that sum, without the additions;
        // all such lanes are filled in one loop below. Whole groups of four:
        // a tick's lanes past its end are the next tick's or spare.
        //
        // Amplitude, gain, filter amplitude and pan step side by side in one
        // register, each lane taking its own additions as a scalar would; the
        // rows then turn into lanes four samples at a time.
        const __m128 one = _mm_set1_ps(1.0f);
        const __m128 widths = _mm_set1_ps(stereoWidth);
        const __m128 sign = _mm_set1_ps(-0.0f);
        const __m128 amFactors = _mm_set1_ps(amFactor);
        const __m128 steps = _mm_setr_ps(amplitudeStep, gainStep, filterAmplitudeStep, panStep);
        __m128 values = _mm_setr_ps(amplitude, gain, filterAmplitude, panValue);
        const bool rampsHeld = _mm_movemask_ps(_mm_cmpeq_ps(steps, _mm_setzero_ps())) == 15;
        if (rampsHeld)
        {
            values = _mm_add_ps(values, steps);
        }
        else
        {
            float (*rows)[4] = w.ramps - t0;
            for (int j = t0; j < end; ++j)
            {
                values = _mm_add_ps(values, steps);
                _mm_store_ps(rows[j], values);
            }
            int j = t0;
            for (; j + 4 <= end; j += 4)
            {
                __m128 r0 = _mm_load_ps(rows[j]);
                __m128 r1 = _mm_load_ps(rows[j + 1]);
                __m128 r2 = _mm_load_ps(rows[j + 2]);
                __m128 r3 = _mm_load_ps(rows[j + 3]);
                _MM_TRANSPOSE4_PS(r0, r1, r2, r3);
                _mm_storeu_ps(w.level + j, _mm_mul_ps(amFactors, r0));
                _mm_storeu_ps(w.gain + j, r1);
                _mm_storeu_ps(w.filterAmplitude + j, r2);
                _mm_storeu_ps(w.pan + j, r3);
                if constexpr (kSpread)
                    _mm_storeu_ps(w.panSpan + j, _mm_mul_ps(_mm_sub_ps(one, _mm_andnot_ps(sign, r3)), widths));
            }
            for (; j < end; ++j)
            {
                w.level[j] = amFactor * rows[j][0];
                w.gain[j] = rows[j][1];
                w.filterAmplitude[j] = rows[j][2];
                w.pan[j] = rows[j][3];
                if constexpr (kSpread)
                    w.panSpan[j] = (1.0f - std::fabs(rows[j][3])) * stereoWidth;
            }
        }
        {
            alignas(16) float last[4];
            _mm_store_ps(last, values);
            amplitude = last[0];
            gain = last[1];
            filterAmplitude = last[2];
            panValue = last[3];
        }
        const bool balanceHeld = balanceStep == 0.0f;
        if (balanceHeld)
        {
            balance += balanceStep;
        }
        else
        {
            for (int j = t0; j < end; ++j)
            {
                balance += balanceStep;
                w.balance[j] = balance;
            }
        }
        if (leadLevels)
            stepMainLevel(levels, t0, end);
        {
            const __m128 weightAs = _mm_set1_ps(p.weightA);
            const __m128 spreadVolumes = _mm_set1_ps(p.spreadVolume);
            const __m128 level = _mm_mul_ps(amFactors, _mm_shuffle_ps(values, values, _MM_SHUFFLE(0, 0, 0, 0)));
            const __m128 gains = _mm_shuffle_ps(values, values, _MM_SHUFFLE(1, 1, 1, 1));
            const __m128 filterAmplitudes = _mm_shuffle_ps(values, values, _MM_SHUFFLE(2, 2, 2, 2));
            const __m128 pans = _mm_shuffle_ps(values, values, _MM_SHUFFLE(3, 3, 3, 3));
            const __m128 panSpan = _mm_mul_ps(_mm_sub_ps(one, _mm_andnot_ps(sign, pans)), widths);
            const __m128 balances = _mm_set1_ps(balance);
            for (int j = t0; j < end; j += 4)
            {
                _mm_storeu_ps(w.weightA + j, weightAs);
                if constexpr (kSpread)
                    _mm_storeu_ps(w.spreadVolume + j, spreadVolumes);
                if (rampsHeld)
                {
                    _mm_storeu_ps(w.level + j, level);
                    _mm_storeu_ps(w.gain + j, gains);
                    _mm_storeu_ps(w.filterAmplitude + j, filterAmplitudes);
                    _mm_storeu_ps(w.pan + j, pans);
                    if constexpr (kSpread)
                        _mm_storeu_ps(w.panSpan + j, panSpan);
                }
                if (balanceHeld)
                    _mm_storeu_ps(w.balance + j, balances);
            }
        }

        // The phase and the detune phase step side by side in one register.
        // Without FM the loop carries no high-pass; with a still offset as
        // well, the phase sums are formed two samples at a time.
        {
            __m128d phases = _mm_setr_pd(phase, detunePhase);
            const __m128d phaseSteps = _mm_setr_pd(increment, detuneStep);
            const __m128d wrap = _mm_setr_pd(2048.0, 0.0);
            if (fmQuiet && phaseOffsetStep == 0.0)
            {
                // A tick's length is even.
                phaseOffset += phaseOffsetStep;
                const __m128d offset = _mm_set1_pd((pmTerm + phaseOffset) * 2048.0);
                phases = stillPhases(phases, phaseSteps, offset, _mm_set1_pd(fmPhase), w.phaseBase, w.detunePhases, t0, end);
            }
            else
            {
                auto phaseSums = [&](auto fm)
                {
                    for (int j = t0; j < end; ++j)
                    {
                        if (_mm_cvtsd_f64(phases) > 2048.0)
                            phases = _mm_sub_pd(phases, wrap);
                        phaseOffset += phaseOffsetStep;
                        // Stored through the scratch itself: one base register
                        // for both instead of a pointer each, which the loop
                        // would reload.
                        const double offset = (pmTerm + phaseOffset) * 2048.0;
                        w.phaseBase[j] = _mm_cvtsd_f64(phases) + offset + fmPhase + 204800000.0;
                        _mm_storeh_pd(w.detunePhases + j, phases);
                        if constexpr (decltype(fm)::value)
                        {
                            const float y = fmIn - fmHighPass;
                            fmHighPass += coefficients[j * coefficientStride] * y;
                            fmPhase += static_cast<double>(y) * increment;
                        }
                        phases = _mm_add_pd(phases, phaseSteps);
                    }
                };
                if (fmQuiet)
                    phaseSums(std::false_type{});
                else
                    phaseSums(std::true_type{});
            }
            phase = _mm_cvtsd_f64(phases);
            detunePhase = _mm_cvtsd_f64(_mm_unpackhi_pd(phases, phases));
        }
        // The pitch step: tables change where it moves to another step, and
        // the samples before read the old ones. A still pitch position holds
        // every sample of the tick at the first's value, so the first tells
        // for all.
        float fraction = static_cast<float>(stepFraction);
        const int pitchEnd = pitchStep == 0.0 ? t0 + 1 : end;
        for (int j = t0; j < pitchEnd; ++j)
        {
            pitchPosition += pitchStep;
            const double b = pitchPosition - pitchShift;
            if (b != lastPitch)
            {
                const int step = static_cast<int>(b);
                if (step != lastPitchStep && p.tablesOk)
                {
                    // Samples so far read the tables they started with.
                    if (j > from)
                    {
                        read(from, j, false);
                        from = j;
                    }
                    waves_[k]->getTablePointers(b, p.levelOffset, rs.tables);
                    rs.tablesOk = rs.tables[0] != nullptr;
                }
                lastPitch = b;
                lastPitchStep = step;
                stepFraction = b - step;
                fraction = static_cast<float>(stepFraction);
            }
            w.stepFractions[j] = fraction;
        }
        for (int j = pitchEnd; j < end; j += 4)
            _mm_storeu_ps(w.stepFractions + j, _mm_set1_ps(fraction));

        // A held tick: its ramps and phase offset still, and every value it
        // carries on left as it found it, so that a tick with the same
        // inputs derives the same values again.
        const bool held = keptLevel && !firstTick0 && rampsHeld && balanceHeld &&
                          pitchStep == 0.0 && fmQuiet && phaseOffsetStep == 0.0 &&
                          sameBits(amplitude, p.amplitude) && sameBits(gain, p.gain) &&
                          sameBits(filterAmplitude, p.filterAmplitude) && sameBits(panValue, p.panValue) &&
                          sameBits(balance, p.balance) && sameBits(pitchPosition, p.pitchPosition) &&
                          sameBits(phaseOffset, p.phaseOffset) && sameBits(fmPhase, fmPhaseBefore) &&
                          sameBits(fmHighPass, p.fmHighPass) && sameBits(p.spreadVolume, spreadVolumeBefore) &&
                          sameBits(p.stereoWidth, stereoWidthBefore) && sameBits(p.cutoff, cutoffBefore) &&
                          sameBits(p.lpOffset, lpOffsetBefore) && sameBits(p.weightA, weightABefore);
        p.phase = phase;
        p.detunePhase = detunePhase;
        p.fmPhase = fmPhase;
        p.pitchPosition = pitchPosition;
        p.phaseOffset = phaseOffset;
        p.lastPitch = lastPitch;
        p.stepFraction = stepFraction;
        p.lastPitchStep = lastPitchStep;
        p.amplitude = amplitude;
        p.gain = gain;
        p.filterAmplitude = filterAmplitude;
        p.panValue = panValue;
        p.balance = balance;
        p.fmHighPass = fmHighPass;
        p.held = false;
        if (held)
        {
            // With the rest of the pass repeating its inputs, its ticks derive
            // and fill what this one did; only the phases and the main level
            // step on. The hold carries on into the next pass.
            const int ticks = (n - end + kTickSamples - 1) / kTickSamples;
            if (ticks == 0)
                keepHold(k, tick);
            else if (holdTried && inputsRepeat(k, tick, ticks + 1))
            {
                keepHold(k, tick);
                holdRest<kSpread>(w, t0, end, n, ticks);
                const __m128d offset = _mm_set1_pd((pmTerm + phaseOffset) * 2048.0);
                const __m128d phases = stillPhases(_mm_setr_pd(phase, detunePhase), _mm_setr_pd(increment, detuneStep),
                                                   offset, _mm_set1_pd(fmPhase), w.phaseBase, w.detunePhases, end, n);
                p.phase = _mm_cvtsd_f64(phases);
                p.detunePhase = _mm_cvtsd_f64(_mm_unpackhi_pd(phases, phases));
                if (leadLevels)
                    for (int t1 = end; t1 < n; t1 += kTickSamples)
                    {
                        mainLevelTick(std::min(firstTick + t1 / kTickSamples, stride_ - 1));
                        stepMainLevel(levels, t1, std::min(n, t1 + kTickSamples));
                    }
                break;
            }
            holdTried = false;
        }
    }
    read(from, n, blockEnd);
    if (rs.needOsc || blockEnd)
        p.lastOsc = w.e0[n - 1];
    for (int t = 0; t < 6; ++t)
        p.tables[t] = rs.tables[t];
}

namespace {

// Four interpolated reads: r x T[i1] + (1 - r) x T[i0]. Plain: the table is
// plain memory and i1 = i0 + 1 in every lane, so each lane's two samples come
// in one 64-bit load.
template <bool kPlain>
inline __m128 gather(const float* table, const int* i0, const int* i1, __m128 r, __m128 oneMinusR)
{
    if constexpr (kPlain)
    {
        // Masked indices are never negative: as unsigned they need no sign
        // extension before the address.
        auto pair = [table](int i) { return reinterpret_cast<const __m64*>(table + static_cast<uint32_t>(i)); };
        const __m128 zero = _mm_setzero_ps();
        const __m128 v01 = _mm_loadh_pi(_mm_loadl_pi(zero, pair(i0[0])), pair(i0[1]));
        const __m128 v23 = _mm_loadh_pi(_mm_loadl_pi(zero, pair(i0[2])), pair(i0[3]));
        const __m128 lo = _mm_shuffle_ps(v01, v23, _MM_SHUFFLE(2, 0, 2, 0));
        const __m128 hi = _mm_shuffle_ps(v01, v23, _MM_SHUFFLE(3, 1, 3, 1));
        return _mm_add_ps(_mm_mul_ps(r, hi), _mm_mul_ps(oneMinusR, lo));
    }
    const __m128 lo = _mm_setr_ps(WavetableSet_c::readSample(table + i0[0]), WavetableSet_c::readSample(table + i0[1]),
                                  WavetableSet_c::readSample(table + i0[2]), WavetableSet_c::readSample(table + i0[3]));
    const __m128 hi = _mm_setr_ps(WavetableSet_c::readSample(table + i1[0]), WavetableSet_c::readSample(table + i1[1]),
                                  WavetableSet_c::readSample(table + i1[2]), WavetableSet_c::readSample(table + i1[3]));
    return _mm_add_ps(_mm_mul_ps(r, hi), _mm_mul_ps(oneMinusR, lo));
}

// x - trunc(x) for two values; lanes beyond the integer range take the
// library's trunc.
inline __m128d fraction2(__m128d x)
{
    const __m128d limit = _mm_set1_pd(2147483648.0);
    const __m128d magnitude = _mm_andnot_pd(_mm_set1_pd(-0.0), x);
    if (_mm_movemask_pd(_mm_cmplt_pd(magnitude, limit)) == 3)
        return _mm_sub_pd(x, _mm_cvtepi32_pd(_mm_cvttpd_epi32(x)));
    alignas(16) double v[2];
    _mm_store_pd(v, x);
    return _mm_setr_pd(fraction(v[0]), fraction(v[1]));
}

#ifdef VELTRANA_WIDE_READS

// What the spread reads of one call hold fixed, and their lanes.
struct SpreadReads
{
    const float* const* tables;
    bool needOsc, oscAtEnd, symmetric, scaled;
    float splitPoint, slopeLow, slopeHigh, stepFactor;
    int mask, count;
    const double* detune;
    const float* panPattern;
    const double* phaseBase;
    const double* detunePhases;
    const float* stepFractions;
    const float* level;
    const float* gain;
    const float* pan;
    const float* panSpan;
    const float* weightA;
    const float* spreadVolume;
    float* left;
    float* right;
    float* s0;
    float* e0;
};

[[gnu::always_inline]] VELTRANA_WIDE inline __m256d fraction4(__m256d x)
{
    const __m256d magnitude = _mm256_andnot_pd(_mm256_set1_pd(-0.0), x);
    if (_mm256_movemask_pd(_mm256_cmp_pd(magnitude, _mm256_set1_pd(2147483648.0), _CMP_LT_OQ)) == 15)
        return _mm256_sub_pd(x, _mm256_cvtepi32_pd(_mm256_cvttpd_epi32(x)));
    alignas(32) double v[4];
    _mm256_store_pd(v, x);
    return _mm256_setr_pd(fraction(v[0]), fraction(v[1]), fraction(v[2]), fraction(v[3]));
}

// Eight lanes' table indices either side of the position and the fraction
// between them.
struct TableIndex8
{
    __m256i i0, mask; // i1 = (i0 + 1) & mask
    __m128i pairsLow, pairsHigh; // i0 of lanes 0, 1, 4, 5 and of lanes 2, 3, 6, 7
    __m256 r, oneMinusR;
    bool adjacent; // every lane's two samples lie side by side
};

// What turns eight cycle positions into table indices, fixed for a call: the
// symmetry's two slopes and the mip level's step factor and mask.
struct IndexShape8
{
    __m256 split, slopeHigh, slopeLow, half, stepFactor, one;
    __m256i mask, pairOrder;
    bool symmetric; // the plain shape: both halves map a position to itself
    bool scaled;    // a step factor other than one
};

VELTRANA_WIDE inline IndexShape8 indexShape8(bool symmetric, bool scaled, float splitPoint, float slopeLow,
                                             float slopeHigh, float stepFactor, int mask)
{
    return IndexShape8{_mm256_set1_ps(splitPoint),
                       _mm256_set1_ps(slopeHigh),
                       _mm256_set1_ps(slopeLow),
                       _mm256_set1_ps(1024.0f),
                       _mm256_set1_ps(stepFactor),
                       _mm256_set1_ps(1.0f),
                       _mm256_set1_epi32(mask),
                       _mm256_setr_epi32(0, 1, 4, 5, 2, 3, 6, 7),
                       symmetric,
                       scaled};
}

// Eight lanes' indices for the cycle positions h (0..2048).
[[gnu::always_inline]] VELTRANA_WIDE inline void tableIndex8(__m256 h, const IndexShape8& s, TableIndex8& t)
{
    __m256 qs = h;
    if (!s.symmetric)
    {
        const __m256 above = _mm256_cmp_ps(h, s.split, _CMP_GE_OQ);
        qs = _mm256_or_ps(_mm256_and_ps(above, _mm256_add_ps(_mm256_mul_ps(_mm256_sub_ps(h, s.split), s.slopeHigh), s.half)),
                          _mm256_andnot_ps(above, _mm256_mul_ps(h, s.slopeLow)));
    }
    if (s.scaled)
        qs = _mm256_mul_ps(qs, s.stepFactor);
    const __m256i i = _mm256_cvttps_epi32(qs);
    t.r = _mm256_sub_ps(qs, _mm256_cvtepi32_ps(i));
    t.oneMinusR = _mm256_sub_ps(s.one, t.r);
    t.i0 = _mm256_and_si256(i, s.mask);
    t.mask = s.mask;
    const __m256i paired = _mm256_permutevar8x32_epi32(t.i0, s.pairOrder);
    t.pairsLow = _mm256_castsi256_si128(paired);
    t.pairsHigh = _mm256_extracti128_si256(paired, 1);
    // A lane at the table's last sample wraps to its first.
    t.adjacent = _mm256_movemask_epi8(_mm256_cmpeq_epi32(t.i0, s.mask)) == 0;
}

// Eight interpolated reads r x T[i1] + (1 - r) x T[i0] from plain memory;
// with adjacent samples each lane's two come in one 64-bit element.
[[gnu::always_inline]] VELTRANA_WIDE inline __m256 gather8(const float* table, const TableIndex8& t)
{
    __m256 lo, hi;
    if (t.adjacent)
    {
        // The gathers take any float alignment for their 64-bit elements;
        // the masked form with every lane on has a defined start value.
        const double* base = reinterpret_cast<const double*>(table);
        const __m256d zero = _mm256_setzero_pd();
        const __m256d all = _mm256_castsi256_pd(_mm256_set1_epi32(-1));
        const __m256 x = _mm256_castpd_ps(_mm256_mask_i32gather_pd(zero, base, t.pairsLow, all, 4));
        const __m256 y = _mm256_castpd_ps(_mm256_mask_i32gather_pd(zero, base, t.pairsHigh, all, 4));
        lo = _mm256_shuffle_ps(x, y, _MM_SHUFFLE(2, 0, 2, 0));
        hi = _mm256_shuffle_ps(x, y, _MM_SHUFFLE(3, 1, 3, 1));
    }
    else
    {
        const __m256 zero = _mm256_setzero_ps();
        const __m256 all = _mm256_castsi256_ps(_mm256_set1_epi32(-1));
        const __m256i i1 = _mm256_and_si256(_mm256_add_epi32(t.i0, _mm256_set1_epi32(1)), t.mask);
        lo = _mm256_mask_i32gather_ps(zero, table, t.i0, all, 4);
        hi = _mm256_mask_i32gather_ps(zero, table, i1, all, 4);
    }
    return _mm256_add_ps(_mm256_mul_ps(t.r, hi), _mm256_mul_ps(t.oneMinusR, lo));
}

// The unfiltered and filtered samples of eight lanes, as unfiltered4 and
// filtered4 form them.
[[gnu::always_inline]] VELTRANA_WIDE inline __m256 unfiltered8(const float* const* tables, const TableIndex8& t, __m256 a,
                                                                __m256 oneMinusA, __m256 level)
{
    return _mm256_mul_ps(
        _mm256_add_ps(_mm256_mul_ps(a, gather8(tables[0], t)), _mm256_mul_ps(oneMinusA, gather8(tables[1], t))), level);
}

[[gnu::always_inline]] VELTRANA_WIDE inline __m256 filtered8(const float* const* tables, const TableIndex8& t, __m256 a,
                                                              __m256 oneMinusA, __m256 f, __m256 oneMinusF, __m256 level)
{
    // A pitch step that repeats the one below comes as the same table: read once.
    const __m256 ab = gather8(tables[2], t);
    const __m256 ac = tables[3] == tables[2] ? ab : gather8(tables[3], t);
    const __m256 bb = gather8(tables[4], t);
    const __m256 bc = tables[5] == tables[4] ? bb : gather8(tables[5], t);
    const __m256 waveA = _mm256_add_ps(_mm256_mul_ps(f, ac), _mm256_mul_ps(oneMinusF, ab));
    const __m256 waveB = _mm256_add_ps(_mm256_mul_ps(f, bc), _mm256_mul_ps(oneMinusF, bb));
    return _mm256_mul_ps(_mm256_add_ps(_mm256_mul_ps(a, waveA), _mm256_mul_ps(oneMinusA, waveB)), level);
}

// Whether every voice's phase y (table samples) over samples from..to
// lies well inside 0..2^31: then its place in the cycle, (x - trunc(x)) x
// 2048 with x = y / 2048, is y less its 32-bit integer part with the low
// eleven bits cleared, the same value exactly, with no check per voice.
VELTRANA_WIDE bool phasesInRange(const SpreadReads& a, int from, int to)
{
    double largestDetune = 0.0;
    for (int l = 0; l < a.count; ++l)
        largestDetune = std::max(largestDetune, std::fabs(a.detune[l]));
    const __m256d sign = _mm256_set1_pd(-0.0);
    __m256d lowest = _mm256_set1_pd(2147483648.0);
    __m256d highest = _mm256_setzero_pd();
    __m256d widest = _mm256_setzero_pd();
    for (int j = from; j + 4 <= to; j += 4)
    {
        const __m256d base = _mm256_loadu_pd(a.phaseBase + j);
        // A NaN lane answers false below: max and min pass their second operand on.
        lowest = _mm256_min_pd(base, lowest);
        highest = _mm256_max_pd(base, highest);
        widest = _mm256_max_pd(_mm256_andnot_pd(sign, _mm256_loadu_pd(a.detunePhases + j)), widest);
    }
    alignas(32) double low[4], high[4], wide[4];
    _mm256_store_pd(low, lowest);
    _mm256_store_pd(high, highest);
    _mm256_store_pd(wide, widest);
    const double span = std::max(std::max(wide[0], wide[1]), std::max(wide[2], wide[3])) * largestDetune;
    const double least = std::min(std::min(low[0], low[1]), std::min(low[2], low[3])) - span;
    const double most = std::max(std::max(high[0], high[1]), std::max(high[2], high[3])) + span;
    // Margins far beyond the rounding of the voices' products and sums.
    return least >= 1.0 && most <= 2147483648.0 - 4096.0;
}

// Samples from.. in groups of eight while a whole group fits before to;
// answers where it stopped. kInRange: phasesInRange holds.
template <bool kFilterOn, bool kInRange>
VELTRANA_WIDE int readSpreadGroups(const SpreadReads& a, int from, int to)
{
    const IndexShape8 shape =
        indexShape8(a.symmetric, a.scaled, a.splitPoint, a.slopeLow, a.slopeHigh, a.stepFactor, a.mask);
    const __m256 one = shape.one;
    const __m256d scale = _mm256_set1_pd(1.0 / 2048.0);
    const __m256d tableLength = _mm256_set1_pd(2048.0);
    const float* const* tables = a.tables;
    int j = from;
    for (; j + 8 <= to; j += 8)
    {
        __m256 left = _mm256_setzero_ps();
        __m256 right = _mm256_setzero_ps();
        const __m256 wa = _mm256_loadu_ps(a.weightA + j);
        const __m256 oneMinusA = _mm256_sub_ps(one, wa);
        const __m256 level = _mm256_loadu_ps(a.level + j);
        const __m256 gain = _mm256_loadu_ps(a.gain + j);
        const __m256 f = _mm256_loadu_ps(a.stepFractions + j);
        const __m256 oneMinusF = _mm256_sub_ps(one, f);
        const __m256d base0 = _mm256_loadu_pd(a.phaseBase + j);
        const __m256d base1 = _mm256_loadu_pd(a.phaseBase + j + 4);
        const __m256d detune0 = _mm256_loadu_pd(a.detunePhases + j);
        const __m256d detune1 = _mm256_loadu_pd(a.detunePhases + j + 4);
        const __m256 panSpan = _mm256_loadu_ps(a.panSpan + j);
        const __m256 pan = _mm256_loadu_ps(a.pan + j);
        const __m256 spreadVolume = _mm256_loadu_ps(a.spreadVolume + j);
        // The last group of the block keeps the cross-modulation source exact.
        const bool oscHere = a.needOsc || (a.oscAtEnd && to - j <= 8);
        // Voice 0 last, on its own: it alone stores its samples and reads
        // the unfiltered sample.
        auto voice = [&](int l, auto isFirst) VELTRANA_WIDE __attribute__((always_inline))
        {
            constexpr bool kFirst = decltype(isFirst)::value;
            const __m256d d = _mm256_set1_pd(a.detune[l]);
            const __m256d y0 = _mm256_add_pd(_mm256_mul_pd(detune0, d), base0);
            const __m256d y1 = _mm256_add_pd(_mm256_mul_pd(detune1, d), base1);
            __m256 h;
            if constexpr (kInRange)
            {
                const __m128i cycleMask = _mm_set1_epi32(~2047);
                const __m256d start0 = _mm256_cvtepi32_pd(_mm_and_si128(_mm256_cvttpd_epi32(y0), cycleMask));
                const __m256d start1 = _mm256_cvtepi32_pd(_mm_and_si128(_mm256_cvttpd_epi32(y1), cycleMask));
                h = _mm256_insertf128_ps(_mm256_castps128_ps256(_mm256_cvtpd_ps(_mm256_sub_pd(y0, start0))),
                                         _mm256_cvtpd_ps(_mm256_sub_pd(y1, start1)), 1);
            }
            else
            {
                h = _mm256_insertf128_ps(
                    _mm256_castps128_ps256(_mm256_cvtpd_ps(_mm256_mul_pd(fraction4(_mm256_mul_pd(y0, scale)), tableLength))),
                    _mm256_cvtpd_ps(_mm256_mul_pd(fraction4(_mm256_mul_pd(y1, scale)), tableLength)), 1);
            }
            TableIndex8 t;
            tableIndex8(h, shape, t);
            __m256 e = _mm256_setzero_ps();
            if (!kFilterOn || (kFirst && oscHere))
                e = unfiltered8(tables, t, wa, oneMinusA, level);
            __m256 s;
            if constexpr (kFilterOn)
                s = filtered8(tables, t, wa, oneMinusA, f, oneMinusF, level);
            else
                s = e;
            s = _mm256_mul_ps(s, gain);
            if constexpr (kFirst)
            {
                _mm256_storeu_ps(a.s0 + j, s);
                _mm256_storeu_ps(a.e0 + j, e);
            }
            const __m256 pos = _mm256_add_ps(_mm256_mul_ps(panSpan, _mm256_set1_ps(a.panPattern[l])), pan);
            const __m256 lv = _mm256_mul_ps(
                s, kFirst ? _mm256_sub_ps(one, _mm256_mul_ps(_mm256_set1_ps(1.12766f), spreadVolume)) : spreadVolume);
            left = _mm256_add_ps(left, _mm256_mul_ps(_mm256_sub_ps(one, pos), lv));
            right = _mm256_add_ps(right, _mm256_mul_ps(_mm256_add_ps(one, pos), lv));
        };
        for (int l = a.count - 1; l >= 1; --l)
            voice(l, std::false_type{});
        voice(0, std::true_type{});
        _mm256_storeu_ps(a.left + j, left);
        _mm256_storeu_ps(a.right + j, right);
    }
    return j;
}

template <bool kFilterOn>
VELTRANA_WIDE int readSpreadWide(const SpreadReads& a, int from, int to)
{
    const int end = from + (to - from) / 8 * 8;
    return phasesInRange(a, from, end) ? readSpreadGroups<kFilterOn, true>(a, from, to)
                                       : readSpreadGroups<kFilterOn, false>(a, from, to);
}
#endif

// (x - trunc(x)) x 2048 of four values as floats, with one range check for
// all four.
inline __m128 cyclePosition4(__m128d x0, __m128d x1)
{
    const __m128d limit = _mm_set1_pd(2147483648.0);
    const __m128d sign = _mm_set1_pd(-0.0);
    const __m128d tableLength = _mm_set1_pd(2048.0);
    const __m128d inRange =
        _mm_and_pd(_mm_cmplt_pd(_mm_andnot_pd(sign, x0), limit), _mm_cmplt_pd(_mm_andnot_pd(sign, x1), limit));
    __m128d f0, f1;
    if (_mm_movemask_pd(inRange) == 3)
    {
        f0 = _mm_sub_pd(x0, _mm_cvtepi32_pd(_mm_cvttpd_epi32(x0)));
        f1 = _mm_sub_pd(x1, _mm_cvtepi32_pd(_mm_cvttpd_epi32(x1)));
    }
    else
    {
        f0 = fraction2(x0);
        f1 = fraction2(x1);
    }
    return _mm_movelh_ps(_mm_cvtpd_ps(_mm_mul_pd(f0, tableLength)), _mm_cvtpd_ps(_mm_mul_pd(f1, tableLength)));
}

// What turns a cycle position into table indices, fixed for a call: the
// symmetry's two slopes and the mip level's step factor and mask.
struct IndexShape
{
    __m128 split, slopeHigh, slopeLow, half, stepFactor, one;
    __m128i mask, oneInt;
    bool symmetric; // the plain shape: both halves map a position to itself
    bool scaled;    // a step factor other than one
};

// Four lanes' table indices either side of the position, the fraction
// between them, and whether every lane's two samples lie side by side.
struct TableIndex4
{
    alignas(16) int i0[4];
    alignas(16) int i1[4];
    __m128 r, oneMinusR;
    bool adjacent;
};

template <bool kPlain>
[[gnu::always_inline]] inline void tableIndex4(__m128 h, const IndexShape& s, TableIndex4& t)
{
    __m128 qs = h;
    if (!s.symmetric)
    {
        const __m128 above = _mm_cmpge_ps(h, s.split);
        qs = _mm_or_ps(_mm_and_ps(above, _mm_add_ps(_mm_mul_ps(_mm_sub_ps(h, s.split), s.slopeHigh), s.half)),
                       _mm_andnot_ps(above, _mm_mul_ps(h, s.slopeLow)));
    }
    if (s.scaled)
        qs = _mm_mul_ps(qs, s.stepFactor);
    const __m128i i = _mm_cvttps_epi32(qs);
    t.r = _mm_sub_ps(qs, _mm_cvtepi32_ps(i));
    t.oneMinusR = _mm_sub_ps(s.one, t.r);
    const __m128i first = _mm_and_si128(i, s.mask);
    _mm_store_si128(reinterpret_cast<__m128i*>(t.i0), first);
    _mm_store_si128(reinterpret_cast<__m128i*>(t.i1), _mm_and_si128(_mm_add_epi32(i, s.oneInt), s.mask));
    // A lane at the table's last sample wraps to its first.
    t.adjacent = kPlain && _mm_movemask_epi8(_mm_cmpeq_epi32(first, s.mask)) == 0;
}

[[gnu::always_inline]] inline __m128 read4(const float* table, const TableIndex4& t)
{
    return t.adjacent ? gather<true>(table, t.i0, t.i1, t.r, t.oneMinusR)
                      : gather<false>(table, t.i0, t.i1, t.r, t.oneMinusR);
}

// The unfiltered sample: Wave A and Wave B blended, times the level.
[[gnu::always_inline]] inline __m128 unfiltered4(const float* const* tables, const TableIndex4& t, __m128 a, __m128 oneMinusA, __m128 level)
{
    return _mm_mul_ps(_mm_add_ps(_mm_mul_ps(a, read4(tables[0], t)), _mm_mul_ps(oneMinusA, read4(tables[1], t))),
                      level);
}

// The filtered sample: each wave between its two pitch steps' tables by f,
// then blended, times the level.
[[gnu::always_inline]] inline __m128 filtered4(const float* const* tables, const TableIndex4& t, __m128 a, __m128 oneMinusA, __m128 f,
                        __m128 oneMinusF, __m128 level)
{
    const __m128 ab = read4(tables[2], t);
    const __m128 ac = tables[3] == tables[2] ? ab : read4(tables[3], t);
    const __m128 bb = read4(tables[4], t);
    const __m128 bc = tables[5] == tables[4] ? bb : read4(tables[5], t);
    const __m128 waveA = _mm_add_ps(_mm_mul_ps(f, ac), _mm_mul_ps(oneMinusF, ab));
    const __m128 waveB = _mm_add_ps(_mm_mul_ps(f, bc), _mm_mul_ps(oneMinusF, bb));
    return _mm_mul_ps(_mm_add_ps(_mm_mul_ps(a, waveA), _mm_mul_ps(oneMinusA, waveB)), level);
}

#ifdef VELTRANA_WIDE_READS
// What the one-voice reads of one call hold fixed, and their lanes.
struct OneVoiceReads
{
    const float* tables[6];
    bool symmetric, scaled;
    float splitPoint, slopeLow, slopeHigh, stepFactor;
    int mask;
    int eFrom; // groups of four from here on read the unfiltered sample
    const double* phaseBase;
    const float* stepFractions;
    const float* level;
    const float* gain;
    const float* weightA;
    float* left;
    float* s0;
    float* e0;
};

// The one-voice reads eight samples at a time while a whole group fits
// before to, each half as the four-sample loop reads it; answers where it
// stopped. Held: each lane of weightA, level, gain and stepFractions holds
// the first's value, which alone is written.
template <bool kFilterOn, bool kHeld>
VELTRANA_WIDE int readOneWide(const OneVoiceReads& a, int from, int to)
{
    const IndexShape8 shape =
        indexShape8(a.symmetric, a.scaled, a.splitPoint, a.slopeLow, a.slopeHigh, a.stepFactor, a.mask);
    const __m256 one = shape.one;
    const __m256d scale = _mm256_set1_pd(1.0 / 2048.0);
    const __m256d tableLength = _mm256_set1_pd(2048.0);
    const __m256 lowHalf = _mm256_castsi256_ps(_mm256_setr_epi32(0, 0, 0, 0, -1, -1, -1, -1));
    const float* const* tables = a.tables;
    int j = from;
    for (; j + 8 <= to; j += 8)
    {
        const __m256 h = _mm256_insertf128_ps(
            _mm256_castps128_ps256(
                _mm256_cvtpd_ps(_mm256_mul_pd(fraction4(_mm256_mul_pd(_mm256_loadu_pd(a.phaseBase + j), scale)), tableLength))),
            _mm256_cvtpd_ps(_mm256_mul_pd(fraction4(_mm256_mul_pd(_mm256_loadu_pd(a.phaseBase + j + 4), scale)), tableLength)),
            1);
        TableIndex8 t;
        tableIndex8(h, shape, t);
        const __m256 wa = kHeld ? _mm256_broadcast_ss(a.weightA) : _mm256_loadu_ps(a.weightA + j);
        const __m256 oneMinusA = _mm256_sub_ps(one, wa);
        const __m256 level = kHeld ? _mm256_broadcast_ss(a.level) : _mm256_loadu_ps(a.level + j);
        __m256 e = _mm256_setzero_ps();
        if (j + 4 >= a.eFrom)
        {
            e = unfiltered8(tables, t, wa, oneMinusA, level);
            if (j < a.eFrom)
                e = _mm256_and_ps(e, lowHalf);
        }
        __m256 s;
        if constexpr (kFilterOn)
        {
            const __m256 f = kHeld ? _mm256_broadcast_ss(a.stepFractions) : _mm256_loadu_ps(a.stepFractions + j);
            s = filtered8(tables, t, wa, oneMinusA, f, _mm256_sub_ps(one, f), level);
        }
        else
        {
            s = e;
        }
        s = _mm256_mul_ps(s, kHeld ? _mm256_broadcast_ss(a.gain) : _mm256_loadu_ps(a.gain + j));
        _mm256_storeu_ps(a.s0 + j, s);
        _mm256_storeu_ps(a.e0 + j, e);
        _mm256_storeu_ps(a.left + j, s);
    }
    return j;
}
#endif

} // namespace

void GenVeltrana_c::allowWideReads(bool allowed)
{
#ifdef VELTRANA_WIDE_READS
    wideReadsAllowed.store(allowed, std::memory_order_relaxed);
#else
    (void)allowed;
#endif
}

template <bool kFilterOn, bool kSpread, bool kPlain>
void GenVeltrana_c::readStretch(int k, int from, int to, const ReadSettings& rs, bool blockEnd)
{
    const Pair& p = pairs_[k];
    Stretch& w = stretch_[k];
    const double* phaseBase = w.phaseBase;
    const double* detunePhases = w.detunePhases;
    const float* stepFractions = w.stepFractions;
    const float* levelOf = w.level;
    const float* gainOf = w.gain;
    const float* panOf = w.pan;
    const float* panSpanOf = w.panSpan;
    const float* weightAOf = w.weightA;
    const float* spreadVolumeOf = w.spreadVolume;
    float* leftOf = w.left;
    float* rightOf = w.right;
    float* s0Of = w.s0;
    float* e0Of = w.e0;
    if (!rs.tablesOk)
    {
        for (int j = from; j < to; ++j)
            leftOf[j] = rightOf[j] = s0Of[j] = e0Of[j] = 0.0f;
        return;
    }
    const float* const* tables = rs.tables;
    const bool needOsc = rs.needOsc;
    // The last sample of the block keeps the cross-modulation source exact.
    const bool oscAtEnd = !needOsc && blockEnd;
    const int count = p.spreadCount;
    const __m128 one = _mm_set1_ps(1.0f);
    // At the plain shape both halves map h to itself exactly ((h - 1024) is
    // exact there), and a factor of one leaves it too: both steps can go.
    const bool symmetric = rs.splitPoint == 1024.0f && rs.slopeLow == 1.0f && rs.slopeHigh == 1.0f;
    const bool scaled = static_cast<float>(rs.stepFactor) != 1.0f;
    const IndexShape shape{_mm_set1_ps(rs.splitPoint),
                           _mm_set1_ps(rs.slopeHigh),
                           _mm_set1_ps(rs.slopeLow),
                           _mm_set1_ps(1024.0f),
                           _mm_set1_ps(static_cast<float>(rs.stepFactor)),
                           one,
                           _mm_set1_epi32(rs.mask),
                           _mm_set1_epi32(1),
                           symmetric,
                           scaled};
    const __m128d scale = _mm_set1_pd(1.0 / 2048.0);
    const __m128d tableLength = _mm_set1_pd(2048.0);
    if constexpr (!kSpread)
    {
        // One voice, whose detune is 0: its term adds a zero to the phase
        // while the detune phase is finite (a value that is not stays so,
        // so the last sample tells for all of them).
        const bool detuned = p.detune[0] != 0.0 || (!w.detuneSkipped && !std::isfinite(detunePhases[to - 1]));
        const __m128d d = _mm_set1_pd(p.detune[0]);
        // The groups from here on read the unfiltered sample too.
        const int eFrom = !kFilterOn || needOsc ? from : oscAtEnd ? to - 4 : to;
        // In locals: the lane stores may alias anything, so pointers read
        // through rs would be loaded again for every group.
        const float* const tableOf[6] = {tables[0], tables[1], tables[2], tables[3], tables[4], tables[5]};
        int j = from;
#ifdef VELTRANA_WIDE_READS
        if constexpr (kPlain)
        {
            if (!detuned && wideReadsAtLoad && wideReadsAllowed.load(std::memory_order_relaxed))
            {
                const OneVoiceReads reads{{tables[0], tables[1], tables[2], tables[3], tables[4], tables[5]},
                                          symmetric, scaled, rs.splitPoint, rs.slopeLow, rs.slopeHigh,
                                          static_cast<float>(rs.stepFactor), rs.mask, eFrom, phaseBase,
                                          stepFractions, levelOf, gainOf, weightAOf, leftOf, s0Of, e0Of};
                j = w.heldReads ? readOneWide<kFilterOn, true>(reads, from, to)
                                : readOneWide<kFilterOn, false>(reads, from, to);
            }
        }
#endif
        // Held: every lane of weightA, level, gain and stepFractions holds
        // the first's value, which alone is written.
        auto fourAtATime = [&](auto heldTag)
        {
            auto lanes = [](const float* of, int at)
            {
                if constexpr (decltype(heldTag)::value)
                    return _mm_set1_ps(*of);
                else
                    return _mm_loadu_ps(of + at);
            };
            for (; j < to; j += 4)
            {
                __m128d x0 = _mm_loadu_pd(phaseBase + j);
                __m128d x1 = _mm_loadu_pd(phaseBase + j + 2);
                if (detuned)
                {
                    x0 = _mm_add_pd(_mm_mul_pd(_mm_loadu_pd(detunePhases + j), d), x0);
                    x1 = _mm_add_pd(_mm_mul_pd(_mm_loadu_pd(detunePhases + j + 2), d), x1);
                }
                const __m128 h = cyclePosition4(_mm_mul_pd(x0, scale), _mm_mul_pd(x1, scale));
                TableIndex4 t;
                tableIndex4<kPlain>(h, shape, t);
                const __m128 a = lanes(weightAOf, j);
                const __m128 oneMinusA = _mm_sub_ps(one, a);
                const __m128 level = lanes(levelOf, j);
                __m128 e = _mm_setzero_ps();
                if (j >= eFrom)
                    e = unfiltered4(tableOf, t, a, oneMinusA, level);
                __m128 s;
                if constexpr (kFilterOn)
                {
                    const __m128 f = lanes(stepFractions, j);
                    s = filtered4(tableOf, t, a, oneMinusA, f, _mm_sub_ps(one, f), level);
                }
                else
                {
                    s = e;
                }
                s = _mm_mul_ps(s, lanes(gainOf, j));
                _mm_storeu_ps(s0Of + j, s);
                _mm_storeu_ps(e0Of + j, e);
                _mm_storeu_ps(leftOf + j, s);
            }
        };
        if (w.heldReads)
            fourAtATime(std::true_type{});
        else
            fourAtATime(std::false_type{});
        return;
    }
    int j = from;
#ifdef VELTRANA_WIDE_READS
    if constexpr (kPlain)
    {
        if (wideReadsAtLoad && wideReadsAllowed.load(std::memory_order_relaxed))
        {
            const SpreadReads reads{tables, needOsc, oscAtEnd, symmetric, scaled, rs.splitPoint, rs.slopeLow,
                                    rs.slopeHigh, static_cast<float>(rs.stepFactor), rs.mask, count, p.detune, p.pan,
                                    phaseBase, detunePhases, stepFractions, levelOf, gainOf, panOf, panSpanOf,
                                    weightAOf, spreadVolumeOf, leftOf, rightOf, s0Of, e0Of};
            j = readSpreadWide<kFilterOn>(reads, from, to);
        }
    }
#endif
    for (; j < to; j += 4)
    {
        __m128 left = _mm_setzero_ps();
        __m128 right = _mm_setzero_ps();
        const __m128 a = _mm_loadu_ps(weightAOf + j);
        const __m128 oneMinusA = _mm_sub_ps(one, a);
        const __m128 level = _mm_loadu_ps(levelOf + j);
        const __m128 gain = _mm_loadu_ps(gainOf + j);
        const __m128 f = _mm_loadu_ps(stepFractions + j);
        const __m128 oneMinusF = _mm_sub_ps(one, f);
        const __m128d base0 = _mm_loadu_pd(phaseBase + j);
        const __m128d base1 = _mm_loadu_pd(phaseBase + j + 2);
        const __m128d detune0 = _mm_loadu_pd(detunePhases + j);
        const __m128d detune1 = _mm_loadu_pd(detunePhases + j + 2);
        for (int l = count - 1; l >= 0; --l)
        {
            const __m128d d = _mm_set1_pd(p.detune[l]);
            const __m128d x0 = _mm_mul_pd(_mm_add_pd(_mm_mul_pd(detune0, d), base0), scale);
            const __m128d x1 = _mm_mul_pd(_mm_add_pd(_mm_mul_pd(detune1, d), base1), scale);
            const __m128 h = _mm_movelh_ps(_mm_cvtpd_ps(_mm_mul_pd(fraction2(x0), tableLength)),
                                           _mm_cvtpd_ps(_mm_mul_pd(fraction2(x1), tableLength)));
            TableIndex4 t;
            tableIndex4<kPlain>(h, shape, t);
            __m128 e = _mm_setzero_ps();
            if (!kFilterOn || (l == 0 && (needOsc || (oscAtEnd && to - j <= 4))))
                e = unfiltered4(tables, t, a, oneMinusA, level);
            __m128 s;
            if constexpr (kFilterOn)
                s = filtered4(tables, t, a, oneMinusA, f, oneMinusF, level);
            else
            {
                s = e;
            }
            s = _mm_mul_ps(s, gain);
            if (l == 0)
            {
                _mm_storeu_ps(s0Of + j, s);
                _mm_storeu_ps(e0Of + j, e);
            }
            if constexpr (kSpread)
            {
                const __m128 pos = _mm_add_ps(_mm_mul_ps(_mm_loadu_ps(panSpanOf + j), _mm_set1_ps(p.pan[l])),
                                              _mm_loadu_ps(panOf + j));
                const __m128 spreadVolume = _mm_loadu_ps(spreadVolumeOf + j);
                const __m128 lv = _mm_mul_ps(
                    s, l == 0 ? _mm_sub_ps(one, _mm_mul_ps(_mm_set1_ps(1.12766f), spreadVolume)) : spreadVolume);
                left = _mm_add_ps(left, _mm_mul_ps(_mm_sub_ps(one, pos), lv));
                right = _mm_add_ps(right, _mm_mul_ps(_mm_add_ps(one, pos), lv));
            }
            else
            {
                left = s;
            }
        }
        _mm_storeu_ps(leftOf + j, left);
        _mm_storeu_ps(rightOf + j, right);
    }
}

template <bool kFilterOn, bool kSpread>
void GenVeltrana_c::filterStretch(int k, int from, int n, const float* dest, const float* levels)
{
    Pair& p = pairs_[k];
    const Stretch& w = stretch_[k];
    const float* panOf = w.pan;
    const float* filterAmplitudeOf = w.filterAmplitude;
    const float* balanceOf = w.balance;
    const float* leftOf = w.left;
    const float* rightOf = w.right;
    const float* s0Of = w.s0;
    const float* e0Of = w.e0;
    OutputState<kSpread> st = loadOutputState<kSpread>(p);
    const float filterVolume = p.filterVolume;
    float lastFilter = p.lastFilter;
    auto settingsOf = [&](int tick)
    { return outputSettings<kFilterOn>(w.filter[tick], dest, lpTable_.data(), resonantTable_.data()); };
    for (int j = from; j < n;)
    {
        // Each tick has its settings; ticks in a row whose stage holds no
        // state run as one.
        const OutputSettings settings = settingsOf(j / kTickSamples);
        const bool stateless = !settings.lpRuns && !settings.resonant;
        int to = std::min(n, (j / kTickSamples + 1) * kTickSamples);
        while (stateless && to < n)
        {
            const OutputSettings next = settingsOf(to / kTickSamples);
            if (next.lpRuns || next.resonant)
                break;
            to = std::min(n, to + kTickSamples);
        }
        if (stateless)
        {
            // No state to carry: eight or four samples at a time, each bus
            // element taking its additions in the same order as sample by sample.
            const outputstage::Stateless in{filterVolume, levels, filterAmplitudeOf, leftOf,
                                            rightOf, panOf, balanceOf};
            const int start = j;
#ifdef VELTRANA_WIDE_READS
            if (wideReadsAtLoad && wideReadsAllowed.load(std::memory_order_relaxed))
                j = outputstage::addStatelessAvx<kSpread>(j, to, in, st.out);
#endif
            j = outputstage::addStateless<simd::Sse2, kSpread>(j, to, in, st.out);
            if (j > start)
                lastFilter = s0Of[j - 1];
        }
        for (; j < to; ++j)
        {
            const float g = filterVolume * levels[j] * filterAmplitudeOf[j];
            lastFilter = outputSample<kSpread>(settings, st, leftOf[j], rightOf[j], s0Of[j], e0Of[j], panOf[j], g,
                                               balanceOf[j]);
        }
    }
    storeOutputState<kSpread>(p, st);
    p.lastFilter = lastFilter;
}

void GenVeltrana_c::filterPairs(const int* pairs, int count, int n, const float* dest, const float* levels)
{
    auto settingsOf = [&](int k, int tick)
    {
        const FilterTick& ft = stretch_[k].filter[tick];
        return pairs_[k].filterOn ? outputSettings<true>(ft, dest, lpTable_.data(), resonantTable_.data())
                                  : outputSettings<false>(ft, dest, lpTable_.data(), resonantTable_.data());
    };
    auto chained = [&](int k, int tick)
    {
        const OutputSettings s = settingsOf(k, tick);
        return s.lpRuns || s.resonant;
    };
    // Samples from..to of pair k on its own.
    auto alone = [&](int k, int from, int to)
    {
        const Pair& p = pairs_[k];
        const bool spread = p.spreadCount > 1;
        if (p.filterOn)
        {
            if (spread)
                filterStretch<true, true>(k, from, to, dest, levels);
            else
                filterStretch<true, false>(k, from, to, dest, levels);
        }
        else
        {
            if (spread)
                filterStretch<false, true>(k, from, to, dest, levels);
            else
                filterStretch<false, false>(k, from, to, dest, levels);
        }
    };
    // Side by side only where a tick has two stateful pairs in a row.
    const int ticks = (n + kTickSamples - 1) / kTickSamples;
    bool together = false;
    for (int t = 0; t < ticks && !together; ++t)
        for (int a = 0; a + 1 < count && !together; ++a)
            together = chained(pairs[a], t) && chained(pairs[a + 1], t);
    if (!together)
    {
        for (int a = 0; a < count; ++a)
            alone(pairs[a], 0, n);
        return;
    }

#ifdef VELTRANA_WIDE_READS
    const bool wide = wideReadsAtLoad && wideReadsAllowed.load(std::memory_order_relaxed);
#else
    const bool wide = false;
#endif
    FilterLane lanes[kPairs];
    OutputState<true> spreadStates[kPairs];
    OutputState<false> plainStates[kPairs];
    auto bind = [&](FilterLane& lane, int k)
    {
        const Pair& p = pairs_[k];
        const Stretch& w = stretch_[k];
        lane.spread = p.spreadCount > 1;
        lane.filterVolume = p.filterVolume;
        lane.lastFilter = p.lastFilter;
        lane.left = w.left;
        lane.right = w.right;
        lane.s0 = w.s0;
        lane.e0 = w.e0;
        lane.pan = w.pan;
        lane.filterAmplitude = w.filterAmplitude;
        lane.balance = w.balance;
    };
#ifdef VELTRANA_WIDE_READS
    if (wide && count == kPairs)
    {
        // Four spread pairs whose stages fit 256-bit registers in every
        // tick run the whole pass in one call.
        OutputSettings passSettings[kPassTicks][kPairs];
        bool uniform = true;
        for (int a = 0; a < kPairs && uniform; ++a)
            uniform = pairs_[pairs[a]].spreadCount > 1;
        for (int t = 0; t < ticks && uniform; ++t)
        {
            for (int a = 0; a < kPairs; ++a)
                passSettings[t][a] = settingsOf(pairs[a], t);
            uniform = uniformFour(passSettings[t]);
        }
        if (uniform)
        {
            for (int a = 0; a < kPairs; ++a)
            {
                bind(lanes[a], pairs[a]);
                spreadStates[a] = loadOutputState<true>(pairs_[pairs[a]]);
            }
            fourSpreadLanesWide(lanes, passSettings, spreadStates, 0, n, levels);
            for (int a = 0; a < kPairs; ++a)
            {
                Pair& p = pairs_[pairs[a]];
                storeOutputState<true>(p, spreadStates[a]);
                p.lastFilter = lanes[a].lastFilter;
            }
            return;
        }
    }
#endif
    for (int t = 0; t < ticks; ++t)
    {
        const int t0 = t * kTickSamples;
        const int t1 = std::min(n, t0 + kTickSamples);
        int a = 0;
        while (a < count)
        {
            // The next stateful pairs in a row, two at a time (their chains
            // keep their states in registers; more would spill them), four
            // where they fit 256-bit registers; one renders alone.
            int end = a;
            while (end < count && end - a < (wide ? 4 : 2) && chained(pairs[end], t))
                ++end;
            if (end - a < 2)
            {
                alone(pairs[a], t0, t1);
                ++a;
                continue;
            }
            const int used = end - a;
            bool allSpread = true;
            for (int i = 0; i < used; ++i)
            {
                const int k = pairs[a + i];
                const Pair& p = pairs_[k];
                FilterLane& lane = lanes[i];
                bind(lane, k);
                lane.settings = settingsOf(k, t);
                allSpread = allSpread && lane.spread;
                if (lane.spread)
                    spreadStates[i] = loadOutputState<true>(p);
                else
                    plainStates[i] = loadOutputState<false>(p);
            }
#ifdef VELTRANA_WIDE_READS
            OutputSettings tickSettings[kPassTicks][kPairs];
            for (int i = 0; i < used; ++i)
                tickSettings[t][i] = lanes[i].settings;
            if (used == 4 && allSpread && uniformFour(tickSettings[t]))
                fourSpreadLanesWide(lanes, tickSettings, spreadStates, t0, t1, levels);
            else
#endif
            if (allSpread)
            {
                // Two by two; a third renders after them.
                for (int i = 0; i + 1 < used; i += 2)
                    spreadLanes(lanes + i, spreadStates + i, t0, t1, levels);
                if (used & 1)
                    for (int j = t0; j < t1; ++j)
                        laneSample<true>(lanes[used - 1], spreadStates[used - 1], j, levels[j]);
            }
            else
            {
                for (int j = t0; j < t1; ++j)
                    for (int i = 0; i < used; ++i)
                    {
                        if (lanes[i].spread)
                            laneSample<true>(lanes[i], spreadStates[i], j, levels[j]);
                        else
                            laneSample<false>(lanes[i], plainStates[i], j, levels[j]);
                    }
            }
            for (int i = 0; i < used; ++i)
            {
                Pair& p = pairs_[pairs[a + i]];
                if (lanes[i].spread)
                    storeOutputState<true>(p, spreadStates[i]);
                else
                    storeOutputState<false>(p, plainStates[i]);
                p.lastFilter = lanes[i].lastFilter;
            }
            a = end;
        }
    }
}

void GenVeltrana_c::latchActivePairs()
{
    const Parameter_c* row = paramRow();
    for (int k = 0; k < kPairs; ++k)
        latched_[k] = row && row[kOscOn + k].isOn();
    activeLatched_ = true;
}

int GenVeltrana_c::render(int n)
{
    takeSettings();
    if (!ready_ || n <= 0 || !beginBlock())
        return 0;
    const Parameter_c* row = paramRow();
    if (!row)
    {
        endBlock();
        return 0;
    }
    if (!activeLatched_)
        latchActivePairs();
    activeLatched_ = false;
    const float hostRate = getSampleRate();
    for (int k = 0; k < kPairs; ++k)
    {
        Pair& p = pairs_[k];
        p.active = latched_[k];
        p.filterVolume += 0.02f * (row[kFilVolume + k].getGain() - p.filterVolume);
        if (!p.active)
        {
            p.held = false;
            continue; // its pitch and poles are taken when it is switched on
        }
        p.lpPoles = std::clamp(row[kLpType + k].getValue(), 0, 3) + 1;
        const float f = noteFrequency(static_cast<float>(note_.key), kOscTrack + k, -1, kOscSemitone + k, kOscCent + k);
        p.baseIncrement = static_cast<double>(f) / hostRate * 1024.0;
        p.basePitchPosition = noteNumber(static_cast<float>(note_.key), kOscTrack + k, -1, kOscSemitone + k) + 96.0 - 15.5;
    }
    if (routesDirty_)
        buildRoutes();

    // Every active pair needs both of its buses, with room for the block;
    // otherwise nothing sounds.
    const int samples = 2 * n;
    auto fits = [samples](const InBuffer2_c* b)
    { return b && b->getWriteOffset() >= 0 && samples <= b->getCapacity() - b->getWriteOffset(); };
    int opened = 0;
    bool missing = false;
    for (int k = 0; k < kPairs && !missing; ++k)
    {
        Pair& p = pairs_[k];
        if (!p.active)
            continue;
        if (!fits(p.bus1) || !fits(p.bus2) || !p.bus1->getStereoWrite(&p.out[0], &p.out[1]))
        {
            missing = true;
            break;
        }
        if (!p.bus2->getStereoWrite(&p.out[2], &p.out[3]))
        {
            p.bus1->endStereoWrite();
            missing = true;
            break;
        }
        opened = k + 1;
    }
    if (missing)
    {
        for (int k = 0; k < opened; ++k)
            if (pairs_[k].active)
            {
                pairs_[k].bus1->endStereoWrite();
                pairs_[k].bus2->endStereoWrite();
            }
        endBlock();
        return 0;
    }

    // Table pointers are fetched anew in every call, so plain reads end with it.
    const float velocity = static_cast<float>(std::clamp(note_.velocity, 0, 127)) * (1.0f / 127.0f);
    for (int k = 0; k < kPairs; ++k)
    {
        Pair& p = pairs_[k];
        p.plainReads = p.active && waves_[k];
        if (p.plainReads)
            p.readSlot = waves_[k]->beginReads();
        if (!p.active)
            continue;
        // Kept pointers may belong to a table that a rewrite has since
        // replaced and let go: fetched anew.
        if (waves_[k])
        {
            const uint32_t rewrites = waves_[k]->tables().rewritesDone();
            if (rewrites != p.rewritesSeen)
            {
                p.rewritesSeen = rewrites;
                if (p.tablesOk && p.lastPitchStep != -999999)
                    waves_[k]->getTablePointers(p.lastPitch, p.levelOffset, p.tables);
            }
        }
        p.mipFresh = true;
        p.keyVelocityOffset = velocity * p.velocityTrack * 0.5f +
                              static_cast<float>(note_.key - 60) * p.keyTrack * (1.0f / 120.0f);
    }

    const bool first = firstBlock_;
    if (first)
    {
        const float mainLevel = inputs_[kMainLevelInput][0];
        if (mainLevel > 0.5f)
            mainLevel_ = mainLevel;
        for (int k = 0; k < kPairs; ++k)
        {
            Pair& p = pairs_[k];
            if (!p.active)
                continue;
            const float amplitude = input(k, kInAmplitude, 0);
            const float filterAmplitude = input(k, kInFilterAmplitude, 0);
            if (amplitude > 0.5f)
                p.amplitude = std::min(amplitude, 32.0f);
            if (filterAmplitude > 0.5f)
                p.filterAmplitude = filterAmplitude;
            p.gain = input(k, kInGain, 0);
            p.panValue = std::clamp(input(k, kInPan, 0), -1.0f, 1.0f);
            p.spreadVolume = input(k, kInSpreadVolume, 0) * 0.47f;
            p.stereoWidth = std::clamp(input(k, kInStereo, 0), 0.0f, 1.0f);
            p.cutoff = std::clamp(input(k, kInCutoff, 0), 0.0f, 1.0f);
            p.lpOffset = std::clamp(input(k, kInLpOffset, 0) * 0.5f, -0.5f, 0.5f);
            p.balance = input(k, kInRouteBalance, 0) + 1.0f;
        }
        firstBlock_ = false;
    }

    // A stream holds `stride` ticks; a longer call keeps reading the last.
    if (routeCount_ == 0)
    {
        Stretch scratch[kPairs];
        stretch_ = scratch;
        for (int i = 0; i < samples; i += kPassSamples)
        {
            const int run = std::min(kPassSamples, samples - i);
            renderTicks(i, run, first && i == 0, i + run == samples);
        }
        stretch_ = nullptr;
    }
    else
    {
        // Sample by sample the holds are not tracked.
        for (Pair& p : pairs_)
            p.held = false;
        for (int i = 0; i < samples; i += kTickSamples)
        {
            controlTick(std::min(i / kTickSamples, stride_ - 1), first && i == 0);
            const int run = std::min(kTickSamples, samples - i);
            renderRun(run, i + run == samples);
        }
    }
    for (int k = 0; k < kPairs; ++k)
    {
        Pair& p = pairs_[k];
        if (p.plainReads)
        {
            waves_[k]->endReads(p.readSlot);
            p.plainReads = false;
        }
        if (p.active)
        {
            p.bus1->endStereoWrite();
            p.bus2->endStereoWrite();
        }
    }
    endBlock();
    return 0;
}
