// The harmonic oscillator's setup: parameters and their settings, binding,
// the filter tables and FM high-pass, note start and the route list.
#include "engine/GenVeltrana_c.h"

#include "engine/WaveROMVeltrana_c.h"
#include "instrument/InBuffer2_c.h"
#include "platform/os/Rand15.h"
#include "core/ParaDecl.h"
#include "core/CodedEnuData_c.h"
#include "core/NoteFreqTable_c.h"
#include "core/ParaSet_c.h"
#include "core/Parameter_c.h"
#include "shell/Synth.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace
{

constexpr double kDetuneP2[] = {1.0, -1.0, 0.5, -0.5};
constexpr double kDetuneP3[] = {0.0, 0.94, -1.0, -0.48145, 0.51145};
constexpr double kDetuneP4[] = {0.94, -1.0, -0.48145, 0.51145, 0.7521, -0.7333};
// A centre entry followed by mirrored left and right entries. Odd voice counts start at the centre
// and even ones at the second entry, so both stay balanced; six voices use the table to its end.
constexpr float kPanPattern[] = {0.0f, -1.0f, 1.0f, -0.5f, 0.5f, -0.82f, 0.82f};

// Pseudo-random start phases of the detune accumulator for free-running
// notes, so that spread voices never start in step.
const std::array<double, GenVeltrana_c::kStartPhases>& startPhases()
{
    // Built once, on the first call, and shared by all instances. The seed is fixed, so the table
    // is the same in every run; the variation between notes comes from the index into it.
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
            // The remainder gives 0 up to 0.999999, which is then stretched over the range that
            // starts at 13295.7 and ends just below 259500.7.
            const double u = static_cast<double>(x % 1000000u) / 1000000.0;
            t[i] = 13295.7 + u * (259500.7 - 13295.7);
        }
        return t;
    }();
    return table;
}

// Groups of name, alternate name and null, with one more null at the end. The order is the source
// numbering that buildRoutes and applyRoutes use: 0 to 3 are oscillators, 4 to 7 filters.
const char* const kSourceRows[] = {"Osc 1", "OSC 1", nullptr, "Osc 2", "OSC 2", nullptr, "Osc 3",
                                   "OSC 3", nullptr, "Osc 4", "OSC 4", nullptr, "Fil 1", "FIL 1",
                                   nullptr, "Fil 2", "FIL 2", nullptr, "Fil 3", "FIL 3", nullptr,
                                   "Fil 4", "FIL 4", nullptr, nullptr};

CodedEnuData_c& sourceNames()
{
    // A static object, so the name lists handed to the parameters in declareParameters outlive the
    // generator that declared them.
    static CodedEnuData_c names(kSourceRows);
    return names;
}

} // namespace

double GenVeltrana_c::startPhase(int index)
{
    // An index outside the table takes its nearest end, so -1 gives entry 0.
    return startPhases()[static_cast<size_t>(std::clamp(index, 0, kStartPhases - 1))];
}

GenVeltrana_c::GenVeltrana_c()
{
    // Amplitude modulation is a factor, so without routes it has to rest at 1 or the pairs would
    // be silent.
    for (auto& d : destinations_)
        d[kDestAm] = 1.0f;
    // A random place in the start phase table, from which startNote steps on by one for each
    // free-running pair.
    startIndex_ = os::rand15() % kStartPhases;
    for (auto& p : pairs_)
    {
        // Gives both pointers a valid pattern before the first note runs setSpreadPattern.
        p.detune = kDetuneP3;
        p.pan = kPanPattern;
    }
}

GenVeltrana_c::~GenVeltrana_c() = default;

// ------------------------------------------------------------------ parameters

void GenVeltrana_c::declareParameters(ParaSet_c*& holder, int setCount)
{
    // One column per oscillator-filter pair for each setting; the modulation
    // sources are declared below the table, their list is built at run time.
    static constexpr ParaDecl kColumns[] = {
        pd::numeric(0, "Version", "", 0.0f, 200, 9900, 2, 200),
        pd::numeric(1, "Reserved", "", 0.0f, -1, -1, 0, -1).forColumns(3),
        pd::stringObject(4, "Reserved", false, false),
        pd::onOff(kOscOn, "Osc On/Off", 1),
        pd::onOff(kOscOn + 1, "Osc On/Off", 0).forColumns(kPairs - 1),
        pd::numeric(kOscCent, "Osc Cent", "cent", 0.0f, -100, 100, 0, 0).forColumns(kPairs),
        pd::numeric(kOscSemitone, "Osc Semitone", "semitones", 0.0f, -72, 72, 0, 0)
            .forColumns(kPairs),
        pd::onOff(kOscTrack, "Osc Track", 1).forColumns(kPairs),
        pd::onOff(kOscFreeRunSwitch, "osc FreeRun", 0).forColumns(kPairs),
        pd::numeric(kOscSymmetry, "Osc Symmetry", "%", 0.0f, 4, 96, 2, 50).forColumns(kPairs),
        pd::numeric(kOscPhase, "Osc Phase", "%", 0.0f, 0, 999, 1, 0).forColumns(kPairs),
        pd::numeric(kOscSpread, "Osc Spread", "cent", 4.0f, 0, 5000, 2, 0).forColumns(kPairs),
        pd::numeric(kOscSpreadVol, "Osc Spread Vol", "%", 0.0f, 1, 100, 2, 100).forColumns(kPairs),
        pd::numeric(kOscStereo, "Osc Stereo", "%", 0.0f, 0, 100, 2, 50).forColumns(kPairs),
        pd::enumeration(kOscVoices, "Osc Voices/Mode", "", 2, 7, 3, 3, " 2  3  4a 4b 5  6 ")
            .forColumns(kPairs),
        pd::decibel(kOscVolume, "Osc Volume", -12, 12, 0, false).forColumns(kPairs),
        pd::enumeration(kOscXMod1Type, "Osc XMod 1 Type", "", 0, 2, 4, 0, " AM  FM  PM ")
            .forColumns(kPairs),
        pd::numeric(kOscXMod1Amt, "Osc XMod 1 Amt", "%", 4.0f, 0, 1000, 1, 0).forColumns(kPairs),
        pd::enumeration(kOscXMod2Type, "Osc XMod 2 Type", "", 0, 2, 4, 1, " AM  FM  PM ")
            .forColumns(kPairs),
        pd::numeric(kOscXMod2Amt, "Osc XMod 2 Amt", "%", 4.0f, 0, 1000, 1, 0).forColumns(kPairs),
        pd::onOff(kFilOn, "Fil On/Bypass", 1).forColumns(kPairs),
        pd::numeric(kFilFreq, "Fil Freq", "Hz", 5.0f, 20, 20480, 0, 640).forColumns(kPairs),
        pd::numeric(kFilPitTrack, "Fil Pit Track", "%", 0.0f, -100, 100, 2, 0).forColumns(kPairs),
        pd::numeric(kFilEnvDepth, "Fil Env Depth", "%", 0.0f, -100, 100, 2, 0).forColumns(kPairs),
        pd::numeric(kFilVelTrack, "Fil Vel Track", "%", 0.0f, -100, 100, 2, 0).forColumns(kPairs),
        pd::numeric(kFilResonance, "Fil Resonance", "%", 0.0f, 0, 100, 0, 0).forColumns(kPairs),
        pd::enumeration(kFilXMod1Type, "Fil XMod 1 Type", "", 3, 4, 4, 3, " FM  RM ")
            .forColumns(kPairs),
        pd::numeric(kFilXMod1Amt, "Fil XMod 1 Amt", "%", 4.0f, 0, 1000, 1, 0).forColumns(kPairs),
        pd::enumeration(kFilXMod2Type, "Fil XMod 2 Type", "", 3, 4, 4, 4, " FM  RM ")
            .forColumns(kPairs),
        pd::numeric(kFilXMod2Amt, "Fil XMod 2 Amt", "%", 4.0f, 0, 1000, 1, 0).forColumns(kPairs),
        pd::decibel(kFilVolume, "Fil Volume", -54, 12, -30, true).forColumns(kPairs),
        pd::bipolar(kFilPan, "Fil Pan", 0).forColumns(kPairs),
        pd::enumeration(kFilRoute1, "Fil Route 1", "", 0, 6, 4, 0, "FX 1FX 2FX 3FX 4FX 5FX 6OUT ")
            .forColumns(kPairs),
        pd::enumeration(kFilRoute2, "Fil Route 2", "", 0, 6, 4, 1, "FX 1FX 2FX 3FX 4FX 5FX 6OUT ")
            .forColumns(kPairs),
        pd::numeric(kFilRouteBalance, "Fil Route Balance", "%", 0.0f, -100, 100, 2, 0)
            .forColumns(kPairs),
        pd::numeric(kLpOffset, "LP Offset", "semitones", 0.0f, 0, 61, 0, 61)
            .maxIsInfinite()
            .forColumns(kPairs),
        pd::enumeration(kOscFreeRunMode, "Osc FreeRun", "", 0, 2, 5, 0, "PhaseFree Pha/M")
            .forColumns(kPairs),
        pd::enumeration(kLpType, "LP Type", "", 0, 3, 5, 2, "LP+ 6LP+12LP+18LP+24")
            .forColumns(kPairs),
    };
    // Stops the build when a column declaration reaches past the parameter count.
    static_assert(pd::fitsColumns(kColumns, kParams));
    createParaSet(holder, setCount, kParams);
    ParaSet_c* set = getParaSet();
    // The set may have been declared before, as the holder is passed in from outside; the
    // definitions are then left alone.
    if (!set || set->isDeclared()) return;
    Parameter_c* p = set->getRow(0);
    CodedEnuData_c& sources = sourceNames();
    pd::apply(*set, kColumns);
    for (int k = 0; k < kPairs; ++k)
    {
        // The range 0 to 7 covers four oscillators and four filters, and must grow with kPairs and
        // the name rows.
        p[kOscXMod1Src + k].defineEnum("Osx XMod 1 Src", "", 0, 7, 5, 0, sources.getNames(),
                                       sources.getAltNames());
        p[kOscXMod2Src + k].defineEnum("Osx XMod 2 Src", "", 0, 7, 5, 0, sources.getNames(),
                                       sources.getAltNames());
        p[kFilXMod1Src + k].defineEnum("Fil XMod 1 Src", "", 0, 7, 5, 0, sources.getNames(),
                                       sources.getAltNames());
        p[kFilXMod2Src + k].defineEnum("Fil XMod 2 Src", "", 0, 7, 5, 0, sources.getNames(),
                                       sources.getAltNames());
    }
    set->finishDeclaration();
    set->resetAll();
}

Parameter_c* GenVeltrana_c::paramRow() const
{
    // The row of the current note comes first, and the set's first row stands in while there is
    // none. Without a set the result is null, which callers have to test for.
    if (currentRow_) return currentRow_;
    return paraSet_ ? paraSet_->getRow(0) : nullptr;
}

void GenVeltrana_c::notify(int kind, int, int)
{
    // Only leaves a mark for the audio thread. A later kind replaces an earlier one not yet taken,
    // which loses nothing because applyParameters reads the whole row again for any kind but
    // kNotifyChange.
    if (kind != kNotifyChange) pendingKind_.store(kind, std::memory_order_release);
}

void GenVeltrana_c::takePendingSettings()
{
    // The exchange takes a request once and leaves 0 for none. It comes before the read of the
    // mode: its acquire pairs with the release in setFmHighPassMode, so the mode stored there is
    // visible here.
    const int kind = pendingKind_.exchange(0, std::memory_order_acquire);
    const int fmMode = requestedFmMode_.exchange(-1, std::memory_order_relaxed);
    if (fmMode >= 0) applyFmHighPassMode(fmMode);
    if (kind != 0) applyParameters(kind, 0, -1);
}

// Rereads the whole row into the pairs and baseValues_, then refreshes what depends on them: the
// key and velocity offsets at once, the routes at the next render call. Without a row nothing
// changes.
void GenVeltrana_c::applyParameters(int kind, int, int)
{
    if (kind == kNotifyChange) return;
    const Parameter_c* row = paramRow();
    if (!row) return;
    ++settingsTaken_;
    forgetKeptSettings();
    for (int k = 0; k < kPairs; ++k)
    {
        Pair& p = pairs_[k];
        // The base values are grouped by kind, with the pairs side by side: with four pairs, kind
        // 5 of pair 2 is entry 5 * 4 + 2 = 22.
        auto base = [&](int r) -> float&
        { return baseValues_[static_cast<size_t>(r * kPairs + k)]; };
        p.held = false;
        p.active = row[kOscOn + k].isOn();
        p.filterOn = row[kFilOn + k].isOn();
        p.freeRun = row[kOscFreeRunSwitch + k].isOn();
        // The top of the range, shown as infinite, means no low-pass; any lower offset switches it
        // on.
        p.lpEnabled = row[kLpOffset + k].getValue() < row[kLpOffset + k].getMax();
        // The stored type 0 to 3 becomes one to four poles, 6 dB per octave each, so type 2 gives
        // three poles.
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
        // The floor of 1 Hz keeps the logarithm finite.
        const float freqHz = std::max(row[kFilFreq + k].getScaled(), 1.0f);
        // Puts the cutoff on a scale where an octave is 0.1 and 640 Hz is 0.5. The range's ends of
        // 20 and 20480 Hz lie five octaves to either side and come out as 0 and 1.
        base(11) = static_cast<float>(
            (std::log(static_cast<double>(freqHz)) - 6.461468176) * 0.144269504088895 + 0.5);
        // Sixtieths of the offset in semitones, so 12 semitones give about 0.2.
        base(13) = static_cast<float>(row[kLpOffset + k].getValue()) * 0.01666666f;
        base(14) = row[kFilXMod1Amt + k].getScaled() * 0.00999f;
        base(15) = row[kFilXMod2Amt + k].getScaled() * 0.00999f;
        base(17) = row[kFilPan + k].getScaled();
        base(18) = row[kFilRouteBalance + k].getScaled();
        InBuffer2_c* buses[2] = {};
        for (int r = 0; r < 2; ++r)
        {
            const int index =
                std::clamp(row[(r == 0 ? kFilRoute1 : kFilRoute2) + k].getValue(), 0, kBuses - 1);
            // A bus that is not bound stays null here, and openBuses then keeps the whole
            // generator silent while this pair is active.
            buses[r] = buses_[index];
            if (buses[r]) buses[r]->setUserFlag(true);
        }
        p.bus1 = buses[0];
        p.bus2 = buses[1];
    }
    // Has to follow the loop, as it uses the velocityTrack and keyTrack just read.
    setKeyVelocityOffsets();
    routesDirty_ = true;
}

void GenVeltrana_c::setKeyVelocityOffsets()
{
    // Velocity 127 with full tracking adds 0.5. Key 60 is the neutral key: with a keyTrack of 1,
    // key 72 adds 12 / 120 = 0.1, the size of an octave on the cutoff scale in applyParameters.
    const float velocity = static_cast<float>(std::clamp(note_.velocity, 0, 127)) * (1.0f / 127.0f);
    for (Pair& p : pairs_)
        p.keyVelocityOffset = velocity * p.velocityTrack * 0.5f +
                              static_cast<float>(note_.key - 60) * p.keyTrack * (1.0f / 120.0f);
}

void GenVeltrana_c::onParamChanged(int set, int parameter)
{
    Part_c::onParamChanged(set, parameter);
    // Goes on only when the parameter is -1, meaning no single parameter, and the set is valid.
    if (!ready_ || parameter != -1 || !paraSet_ || !paraSet_->isValidSet(set)) return;
    for (int k = 0; k < kPairs; ++k)
    {
        // Mode 1 is carried over to the free-run switch, and the mode is then cleared in all
        // cases. If it stayed at 1, the next such change would switch free run on again after the
        // user had turned it off.
        if (paraSet_->getInt(set, kOscFreeRunMode + k) == 1)
            paraSet_->setBool(set, kOscFreeRunSwitch + k, true);
        paraSet_->setInt(set, kOscFreeRunMode + k, 0);
    }
}

// ------------------------------------------------------------------ binding

void GenVeltrana_c::bindInputs(Synth* plugin, WaveROMVeltrana_c* const* waves,
                               const float* firstInput, int stride, InBuffer2_c* const* buses,
                               const uint8_t* xmodFlags)
{
    // Stores the pointers it is given without copying what they point to, so waves, input streams,
    // buses and flags must live as long as the binding.
    Generator_c::attach(moduleHostOf(plugin), gateBuffers_);
    forgetKeptSettings();
    for (int k = 0; k < kPairs; ++k)
    {
        waves_[k] = waves ? waves[k] : nullptr;
        // Another wave object's tables: the level and pointers are chosen anew.
        Pair& p = pairs_[k];
        p.held = false;
        // An upper bound below the lower one is an empty range, so no pitch falls inside it.
        // Together with the impossible last pitch this makes the next render choose its tables
        // afresh; beginPairReads also takes the step -999999 to mean that nothing was fetched yet.
        p.upperBound = -2.0;
        p.lowerBound = -1.0;
        p.lastPitch = -999999.9;
        p.lastPitchStep = -999999;
    }
    for (int b = 0; b < kBuses; ++b)
        buses_[b] = buses ? buses[b] : nullptr;
    // At least one tick, because the renderer uses stride_ - 1 as the last readable index.
    stride_ = std::max(stride, 1);
    // The inputs lie one after another, stride_ values each: with a stride of 32, input 3 starts
    // at value 96. Without a first input all pointers are null and activate leaves the generator
    // not ready.
    for (int j = 0; j < kInputs; ++j)
        inputs_[j] = firstInput ? firstInput + static_cast<ptrdiff_t>(j) * stride_ : nullptr;
    xmodFlags_ = xmodFlags;
    routesDirty_ = true;
    // Comes last because readiness depends on the input and flag pointers set above.
    activateAndNotify(kNotifyInit);
}

void GenVeltrana_c::activate()
{
    // Ready means a usable sample rate, all inputs bound and the modulation flags present. The
    // render call and startNote rely on this flag instead of testing the pointers themselves.
    bool inputsBound = true;
    for (const float* in : inputs_)
        inputsBound = inputsBound && in != nullptr;
    ready_ = getSampleRate() > kLowestUsableRateHz && inputsBound && xmodFlags_ != nullptr;
    active_ = ready_;
    forgetKeptSettings();
}

void GenVeltrana_c::setSampleRate(float rateHz)
{
    Part_c::setSampleRate(rateHz);
    // The tables and the high-pass coefficients both depend on the rate, so they are renewed after
    // the base class has stored it. The high-pass is only requested here and takes effect with the
    // next settings.
    buildCutoffTables();
    activate(); // readiness follows the rate
    setFmHighPassMode(fmMode_);
}

// ------------------------------------------------------------------ filter tables and FM high-pass

void GenVeltrana_c::buildCutoffTables()
{
    // Higher rates need smaller coefficients for the same cutoff: at 88200 Hz rho is 0.5 and the
    // resonant scale about 0.525. Below 44100 Hz both stay at 1, and the inner maximum prevents a
    // division by zero.
    const double rho = std::min(1.0, 44100.0 / std::max(1.0, static_cast<double>(getSampleRate())));
    const double resonantScale = std::pow(rho, 0.93);
    for (int i = 0; i < kCutoffTableSize; ++i)
    {
        // Each entry is 10/2047 of an octave above the one before, so entry 2047 lies ten octaves
        // above entry 0.
        const double x = std::exp2(i * 0.004885197850512946 - 5.0) * 0.028444500640034676;
        const double s = std::sin(x * 1.570796);
        double boost = 1.0;
        // The resonant table is raised in its upper part, by at most 30 percent. With c = 10, high
        // is 0.8 and the boost is 1 + 0.041 + 0.071, about 1.11. The low-pass table below goes
        // without it.
        if (i > 1024)
        {
            const double c = 20.48 * x;
            const double high = std::max((c - 2.0) * 0.1, 0.0);
            boost = std::min(
                1.0 + 0.1 * high * high * high * high +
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
    // Stored after the mode and with release order, so a thread that sees the kind also sees the
    // mode. It also causes the parameters to be applied again.
    pendingKind_.store(kNotifyInit, std::memory_order_release);
}

void GenVeltrana_c::applyFmHighPassMode(int mode)
{
    if (!ready_) return;
    // Remembered so that setSampleRate can ask for the same mode at the new rate.
    fmMode_ = mode;
    const float rate = getSampleRate();
    switch (mode)
    {
    case 0:
        // A zero coefficient together with cleared states lets the modulation through unfiltered.
        fmStartCoefficient_ = fmEndCoefficient_ = 0.0f;
        fmDecay_ = 1.0f;
        for (auto& p : pairs_)
            p.fmHighPass = 0.0f;
        break;
    case 1:
        // A constant corner: with a decay of 1 the coefficient stays where it starts.
        fmStartCoefficient_ = fmEndCoefficient_ = 50.0f / rate;
        fmDecay_ = 1.0f;
        break;
    case 2:
        // Starts at 200 / rate and falls to 40 / rate. The ratio is 0.2, and the decay factor
        // reaches it after 0.36 seconds' worth of steps. In the routed passes each active pair
        // takes a step per sample, so more pairs get there sooner.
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
    // With the spread at zero a single voice remains, and the first entry of kDetuneP3 is 0.0, so
    // it sounds in tune.
    int count = 1;
    const double* detune = kDetuneP3;
    if (row[kOscSpread + k].getValue() > 0)
    {
        // The stored value is a menu position, not a voice count: 4 and 5 are both four voices
        // with different detunes, 6 is five voices and 7 is six. Value 3 goes through the default.
        switch (row[kOscVoices + k].getValue())
        {
        case 2:
            count = 2;
            detune = kDetuneP2;
            break;
        case 4:
            count = 4;
            detune = kDetuneP2;
            break;
        case 5:
            count = 4;
            detune = kDetuneP4;
            break;
        case 6:
            count = 5;
            detune = kDetuneP3;
            break;
        case 7:
            count = 6;
            detune = kDetuneP4;
            break;
        default:
            count = 3;
            detune = kDetuneP3;
            break;
        }
    }
    p.spreadCount = count;
    p.detune = detune;
    // An even count skips the centre entry, so its voices sit in left and right pairs.
    p.pan = (count & 1) ? kPanPattern : kPanPattern + 1;
}

void GenVeltrana_c::startNote(int row, Note_c note, int flag)
{
    forgetKeptSettings();
    // The base class goes first, as the steps below use the note and row of the new note.
    Generator_c::startNote(row, note, flag);
    takeSettings(); // the note's row, read on the audio thread
    // Needed even when no settings were waiting, because the key and velocity have changed.
    setKeyVelocityOffsets();
    const Parameter_c* r = currentRow_;
    if (!ready_ || !r) return;
    const bool legato = flag != 0;
    for (int k = 0; k < kPairs; ++k)
    {
        Pair& p = pairs_[k];
        p.held = false;
        p.pitchKnown = false; // the next call looks the pitch up with the note's inputs
        // The same formula as in takeEveryPairSetting; the two must agree. A note number of 60
        // gives 60 + 96 - 15.5 = 140.5.
        p.basePitchPosition =
            noteNumber(static_cast<float>(note_.key), kOscTrack + k, -1, kOscSemitone + k) + 96.0 -
            15.5;
        // A legato note only gets its new base pitch here. Phases, levels and filter memories
        // carry on, so the sound is not interrupted.
        if (legato) continue;
        if (!r[kOscFreeRunSwitch + k].isOn())
        {
            // Without free run the note starts at a repeatable place: a scaled phase of 50 gives
            // 1024, half of the 2048 cycle. The detune accumulator starts from it too, so the
            // voices also line up the same way each time.
            p.phase = r[kOscPhase + k].getScaled() * 20.48;
            p.detunePhase = p.phase * 0.5;
        }
        else
        {
            // Free run draws a whole-numbered phase from 0 to 2047 and moves to the next table
            // entry, going back to the first after the last.
            p.phase = os::rand15() % 2048;
            startIndex_ = (startIndex_ + 1) % kStartPhases;
            p.detunePhase = startPhases()[static_cast<size_t>(startIndex_)];
        }
    }
    if (legato) return;
    // Tells the next render call to run takeFirstValues, which lets levels start high instead of
    // rising from the zeros set below.
    firstBlock_ = true;
    fmCoefficient_ = fmStartCoefficient_;
    mainLevel_ = 0.0f;
    for (int k = 0; k < kPairs; ++k)
    {
        Pair& p = pairs_[k];
        // A new note starts directly at its pitch; only legato keeps the old position.
        p.pitchPosition = p.basePitchPosition;
        p.weightA = 0.5f;
        setSpreadPattern(p, r, k);
        p.phaseOffset = 0.0;
        p.fmPhase = 0.0;
        // Starts at the set gain, so the smoothing in takeEveryPairSetting has no distance to
        // cover at note start.
        p.filterVolume = r[kFilVolume + k].getGain();
        p.amplitude = p.gain = p.filterAmplitude = p.panValue = 0.0f;
        p.balance = 1.0f;
        // Clears the filter memories, so that nothing left from an earlier note rings into this
        // one.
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
    // Rebuilds the list from scratch for the active pairs. An empty list sends the render call
    // through the passes without routes, so a slot that does nothing is left out.
    routesDirty_ = false;
    routeCount_ = 0;
    std::fill(std::begin(oscSourceUsed_), std::end(oscSourceUsed_), false);
    const Parameter_c* row = paramRow();
    if (!row || !ready_) return;
    // The four arrays run in parallel: an index has to mean the same slot in each.
    static constexpr int kTypeIndex[kRouteSlots] = {kOscXMod1Type, kOscXMod2Type, kFilXMod1Type,
                                                    kFilXMod2Type};
    static constexpr int kSourceIndex[kRouteSlots] = {kOscXMod1Src, kOscXMod2Src, kFilXMod1Src,
                                                      kFilXMod2Src};
    static constexpr int kAmountIndex[kRouteSlots] = {kOscXMod1Amt, kOscXMod2Amt, kFilXMod1Amt,
                                                      kFilXMod2Amt};
    static constexpr int kAmountInput[kRouteSlots] = {kInOscXMod1, kInOscXMod2, kInFilXMod1,
                                                      kInFilXMod2};
    for (int k = 0; k < kPairs; ++k)
    {
        if (!pairs_[k].active) continue;
        for (int slot = 0; slot < kRouteSlots; ++slot)
        {
            // A slot counts when its set amount is more than negligible or its flag is set. Flags
            // are ordered by pair and then slot, so slot 1 of pair 2 is flag 2 * 4 + 1 = 9.
            const bool used = std::fabs(row[kAmountIndex[slot] + k].getScaled()) > 0.0001f ||
                              xmodFlag(k * kRouteSlots + slot);
            if (!used || routeCount_ >= kMaxRoutes) continue;
            Route& route = routes_[routeCount_++];
            route.source = std::clamp(row[kSourceIndex[slot] + k].getValue(), 0, 2 * kPairs - 1);
            route.pair = k;
            // The parameter value is used as the destination index directly: the oscillator types
            // are 0 to 2 and the filter types 3 and 4, so the menus and the destination order must
            // stay matched.
            route.destination =
                std::clamp(row[kTypeIndex[slot] + k].getValue(), 0, kDestinations - 1);
            // Points at the slot's input stream, which applyRoutes reads at the current tick, so
            // the amount can move during a block.
            route.amount = inputs_[k * kInputsPerPair + kAmountInput[slot]];
            // Makes routedSample produce the unfiltered sample of this pair at each step; without
            // it a filtered pair could leave an old value for the route to read.
            if (route.source < kPairs) oscSourceUsed_[route.source] = true;
        }
    }
    for (int i = routeCount_; i < kMaxRoutes; ++i)
        routes_[i] = Route{};
}

// ------------------------------------------------------------------ render call start

void GenVeltrana_c::latchPairs()
{
    const Parameter_c* row = paramRow();
    // Read before the switches: a write after it is taken at the next call.
    const uint32_t writes = Parameter_c::writeCount();
    // Set even when the kept result is used, so that the render call does not latch a second time.
    activeLatched_ = true;
#ifndef VELTRANA_CHECK_KEPT
    if (latchHolds(row, writes)) return;
#else
    // Checking builds latch anyway and stop where the kept pairs differ
    // and no other thread's write explains it.
    const bool kept = latchHolds(row, writes);
    const unsigned keptPairs = latchedPairs_;
#endif
    // Records what the result was based on, for the next latchHolds test. A missing row latches no
    // pairs.
    latchKept_ = true;
    latchRow_ = row;
    latchWrites_ = writes;
    unsigned pairs = 0;
    if (row)
    {
        // Unrolled: every voice asks before each call.
        const Parameter_c* on = row + kOscOn;
        // The lines below name four switches one by one, so a different pair count must stop the
        // build here.
        static_assert(kPairs == 4);
        // Bit k stands for pair k: with pairs 0 and 2 on, the mask is 5.
        pairs = static_cast<unsigned>(on[0].isOn()) | static_cast<unsigned>(on[1].isOn()) << 1 |
                static_cast<unsigned>(on[2].isOn()) << 2 | static_cast<unsigned>(on[3].isOn()) << 3;
    }
    latchedPairs_ = pairs;
#ifdef VELTRANA_CHECK_KEPT
    if (kept && pairs != keptPairs && Parameter_c::unwrittenSince(writes)) std::abort();
#endif
}

// Everything noteNumber and noteFrequency read besides a pair's own three
// parameters (pitchKey), read as they read it.
GenVeltrana_c::PitchCommon GenVeltrana_c::pitchCommon(float hostRate) const
{
    PitchCommon c;
    c.tuning = tuning_;
    c.row = currentRow_;
    c.rowLength = paraSet_ ? paraSet_->getParamsPerSet() : 0;
    c.key = note_.key;
    c.fixedNote = fixedNote_;
    // Catches edits inside the same tuning object, which a comparison of the pointer alone would
    // miss.
    c.tuningChanges = tuning_ ? tuning_->changeCount() : 0u;
    c.rateBits = std::bit_cast<uint32_t>(hostRate);
    return c;
}

// Compared where the inputs live, without building a copy.
inline bool GenVeltrana_c::pitchCommonMoved(float hostRate) const
{
    // Must test all that pitchCommon collects. A field added there and forgotten here could change
    // while the pairs kept their old pitch.
    const PitchCommon& c = pitchCommon_;
    if (c.tuning != tuning_ || c.row != currentRow_) return true;
    // Each exclusive-or below is zero only for equal values, so the combined result is nonzero as
    // soon as one of them differs.
    const int rowLength = paraSet_ ? paraSet_->getParamsPerSet() : 0;
    const uint32_t tuningChanges = tuning_ ? tuning_->changeCount() : 0u;
    // One branch for the rest: they all hold in the common case.
    return ((c.key ^ note_.key) | (c.fixedNote ^ fixedNote_) | (c.rowLength ^ rowLength) |
            static_cast<int>(c.tuningChanges ^ tuningChanges) |
            static_cast<int>(c.rateBits ^ std::bit_cast<uint32_t>(hostRate))) != 0;
}

GenVeltrana_c::PitchKey GenVeltrana_c::shortRowPitchKey(int k) const
{
    const Parameter_c* row = pitchCommon_.row;
    PitchKey key;
    auto has = [this, row](int i) { return row && i < pitchCommon_.rowLength; };
    key.track = has(kOscTrack + k) ? (row[kOscTrack + k].isOn() ? 1 : 0) : 2;
    key.semitone = has(kOscSemitone + k) ? row[kOscSemitone + k].getValue() : 0;
    key.centBits = has(kOscCent + k) ? std::bit_cast<uint32_t>(row[kOscCent + k].getScaled()) : 0u;
    return key;
}

[[gnu::always_inline]] inline void GenVeltrana_c::takePairSettings(const Parameter_c* row)
{
    const float hostRate = getSampleRate();
    // Read before the parameters, so a write that arrives while they are being taken makes the
    // next call take them again.
    const uint32_t writes = Parameter_c::writeCount();
    const bool moved = pitchCommonMoved(hostRate);
    // With no parameter written since, the same pairs and the "Fil Volume"
    // smoothing at rest, this would write what the last call left.
    if (pairSettingsKept_ && !moved && writes == pairSettingsWrites_ && row == pairSettingsRow_ &&
        latchedPairs_ == pairSettingsPairs_)
    {
#ifdef VELTRANA_CHECK_KEPT
        // Checking builds take them anyway and stop where that changed a
        // pair's values and no other thread's write explains it.
        const std::array<Pair, kPairs> kept = pairs_;
        takeEveryPairSetting(row, hostRate, false);
        for (int k = 0; k < kPairs; ++k)
        {
            const Pair& a = kept[k];
            const Pair& b = pairs_[k];
            const bool same = a.active == b.active && a.lpPoles == b.lpPoles &&
                              std::bit_cast<uint32_t>(a.filterVolume) ==
                                  std::bit_cast<uint32_t>(b.filterVolume) &&
                              a.pitchKnown == b.pitchKnown && a.pitchKey == b.pitchKey &&
                              std::bit_cast<uint64_t>(a.baseIncrement) ==
                                  std::bit_cast<uint64_t>(b.baseIncrement) &&
                              std::bit_cast<uint64_t>(a.basePitchPosition) ==
                                  std::bit_cast<uint64_t>(b.basePitchPosition) &&
                              a.held == b.held;
            if (!same && Parameter_c::unwrittenSince(writes)) std::abort();
        }
#endif
        return;
    }
    // The shortcut is allowed only once the volumes have settled; otherwise skipping the call
    // would freeze the smoothing part of the way.
    pairSettingsKept_ = takeEveryPairSetting(row, hostRate, moved);
    pairSettingsWrites_ = writes;
    pairSettingsRow_ = row;
    pairSettingsPairs_ = latchedPairs_;
}

bool GenVeltrana_c::takeEveryPairSetting(const Parameter_c* row, float hostRate, bool moved)
{
    // Becomes false as soon as one pair's filter volume still moves; switched-off pairs count too,
    // as theirs is smoothed as well. The row must not be null.
    bool settled = true;
    // The tuning table's lookup costs as much as the rest of this per call,
    // and a held note's pitch inputs rarely move.
    if (moved)
    {
        // Renewed before the pair keys are built, and with the pitches marked unknown, since a
        // change here affects them all.
        pitchCommon_ = pitchCommon(hostRate);
        for (Pair& p : pairs_)
            p.pitchKnown = false;
    }
    for (int k = 0; k < kPairs; ++k)
    {
        Pair& p = pairs_[k];
        p.active = (latchedPairs_ >> k) & 1u;
        const float filterVolume = p.filterVolume;
        // Covers 2 percent of the remaining distance per call: from 0 towards 1 it goes 0.02,
        // 0.0396 and so on. It has settled when a step no longer changes the stored bits.
        p.filterVolume += 0.02f * (row[kFilVolume + k].getGain() - p.filterVolume);
        settled = settled &&
                  std::bit_cast<uint32_t>(filterVolume) == std::bit_cast<uint32_t>(p.filterVolume);
        if (!p.active)
        {
            p.held = false;
            continue; // its pitch and poles are taken when it is switched on
        }
        p.lpPoles = std::clamp(row[kLpType + k].getValue(), 0, 3) + 1;
        const PitchKey key = pitchKey(k);
        // Note, tuning and rate are covered by pitchKnown and the pair's own parameters by the
        // key, so the costly lookups are skipped when neither moved.
        if (p.pitchKnown && key == p.pitchKey) continue;
        p.pitchKey = key;
        p.pitchKnown = true;
        const float f = noteFrequency(static_cast<float>(note_.key), kOscTrack + k, -1,
                                      kOscSemitone + k, kOscCent + k);
        // A cycle is 2048 long and the render call makes two samples per host sample, hence 1024
        // for each: 440 Hz at 44100 Hz gives about 10.22.
        p.baseIncrement = static_cast<double>(f) / hostRate * 1024.0;
        p.basePitchPosition =
            noteNumber(static_cast<float>(note_.key), kOscTrack + k, -1, kOscSemitone + k) + 96.0 -
            15.5;
    }
    return settled;
}

[[gnu::always_inline]] inline bool GenVeltrana_c::openBuses(int samples)
{
    // All or nothing: either each latched pair has both buses open on return, or none is left open
    // and the result is false. The opened mask records which pairs to undo.
    unsigned opened = 0;
    bool missing = false;
    // Walks through the set bits from the lowest: the mask 1010 in binary visits pairs 1 and 3.
    // The first failure ends the walk.
    for (unsigned pairs = latchedPairs_; pairs != 0 && !missing; pairs &= pairs - 1)
    {
        const int k = std::countr_zero(pairs);
        Pair& p = pairs_[k];
        // The second bus's room is known before the first opens: a pair
        // that cannot write leaves both as they were.
        if (!p.bus1 || !p.bus2 || !p.bus2->fitsVoiceWrite(samples) ||
            !p.bus1->getVoiceWrite(samples, &p.out[0], &p.out[1]))
        {
            missing = true;
        }
        else if (!p.bus2->getVoiceWrite(samples, &p.out[2], &p.out[3]))
        {
            // This pair is not yet in the opened mask, so its first bus has to be closed here.
            p.bus1->endVoiceWrite();
            missing = true;
        }
        else
        {
            opened |= 1u << k;
        }
    }
    if (!missing) return true;
    // Closes the buses of the pairs that had succeeded before the failure.
    for (; opened != 0; opened &= opened - 1)
    {
        const Pair& p = pairs_[std::countr_zero(opened)];
        p.bus1->endVoiceWrite();
        p.bus2->endVoiceWrite();
    }
    return false;
}

[[gnu::always_inline]] inline void GenVeltrana_c::beginPairReads()
{
    // Table pointers are fetched anew in every call, so plain reads end with
    // it; a pair that is not sounding holds no bracket.
    for (unsigned pairs = latchedPairs_; pairs != 0; pairs &= pairs - 1)
    {
        const int k = std::countr_zero(pairs);
        Pair& p = pairs_[k];
        const WaveROMVeltrana_c* wave = waves_[k];
        // Also remembers that a read bracket is open, which tells endPairReads whether there is
        // one to close.
        p.plainReads = wave != nullptr;
        p.mipFresh = true;
        if (!wave) continue;
        // The slot is kept because endReads needs the same one back.
        p.readSlot = wave->beginReads();
        // Kept pointers may belong to a table that a rewrite has since
        // replaced and let go: fetched anew.
        const uint32_t rewrites = wave->tables().rewritesDone();
        if (rewrites != p.rewritesSeen)
        {
            p.rewritesSeen = rewrites;
            // Fetched only if tables were in use before; a pair still at the initial step gets its
            // first ones from the render passes.
            if (p.tablesOk && p.lastPitchStep != -999999)
                wave->getTablePointers(p.lastPitch, p.levelOffset, p.tables);
        }
    }
}

[[gnu::always_inline]] inline void GenVeltrana_c::endPairReads()
{
    // Mirrors openBuses and beginPairReads, so latchedPairs_ must not change between them. Reads
    // end after the last sample, when the table pointers are no longer used.
    for (unsigned pairs = latchedPairs_; pairs != 0; pairs &= pairs - 1)
    {
        const int k = std::countr_zero(pairs);
        Pair& p = pairs_[k];
        if (p.plainReads)
        {
            waves_[k]->endReads(p.readSlot);
            p.plainReads = false;
        }
        p.bus1->endVoiceWrite();
        p.bus2->endVoiceWrite();
    }
}

// The render call: its start and end steps, defined above so they inline
// here, around the passes.
int GenVeltrana_c::render(int n, int unwrittenSlots)
{
    unwrittenSlots_ = unwrittenSlots;
    takeSettings();
    // From here on a successful beginBlock has to be matched by endBlock on each way out.
    if (!ready_ || n <= 0 || !beginBlock()) return 0;
    const Parameter_c* row = paramRow();
    if (!row)
    {
        endBlock();
        return 0;
    }
    // Skipped if the pairs were already latched for this call. The flag is then cleared, so that
    // the next call latches again.
    if (!activeLatched_) latchActivePairs();
    activeLatched_ = false;
    takePairSettings(row);
    // Waits until the settings are taken and the pairs latched, because the list holds only routes
    // into active pairs.
    if (routesDirty_) buildRoutes();

    // Every active pair needs both of its buses, with room for the block;
    // otherwise nothing sounds.
    const int samples = 2 * n;
    // Comes before the reads begin, so a failure has only the block to close.
    if (!openBuses(samples))
    {
        endBlock();
        return 0;
    }
    beginPairReads();
    const bool first = firstBlock_;
    if (first)
    {
        takeFirstValues();
        firstBlock_ = false;
    }

    // A stream holds `stride` ticks; a longer call keeps reading the last.
    if (routeCount_ == 0)
    {
        Stretch scratch[kPairs];
        // Points at an array on this stack frame, and is set back to null before the array goes
        // out of scope.
        stretch_ = scratch;
        for (int i = 0; i < samples; i += kPassSamples)
        {
            // The last pass may be shorter. Only the first pass of a note's first block is flagged
            // as first, and only the one that reaches the end as last.
            const int run = std::min(kPassSamples, samples - i);
            renderTicks(i, run, first && i == 0, i + run == samples);
        }
        stretch_ = nullptr;
    }
    else
    {
        renderRouted(samples, first);
    }
    endPairReads();
    endBlock();
    return 0;
}

void GenVeltrana_c::takeFirstValues()
{
    // Lets a note with a hard attack start at once. An input above 0.5 is taken over directly; a
    // lower one leaves the level at the 0 from startNote, to be ramped up, so 0.8 starts at 0.8
    // but 0.3 starts at 0.
    const float mainLevel = inputs_[kMainLevelInput][0];
    if (mainLevel > 0.5f) mainLevel_ = mainLevel;
    for (int k = 0; k < kPairs; ++k)
    {
        Pair& p = pairs_[k];
        if (!p.active) continue;
        const float amplitude = input(k, kInAmplitude, 0);
        const float filterAmplitude = input(k, kInFilterAmplitude, 0);
        // The amplitudes follow the same rule as the main level, with the oscillator's capped at
        // 32. The values below are taken whatever their size, as there is nothing sensible to ramp
        // from.
        if (amplitude > 0.5f) p.amplitude = std::min(amplitude, 32.0f);
        if (filterAmplitude > 0.5f) p.filterAmplitude = filterAmplitude;
        p.gain = input(k, kInGain, 0);
        p.panValue = std::clamp(input(k, kInPan, 0), -1.0f, 1.0f);
        p.spreadVolume = input(k, kInSpreadVolume, 0) * 0.47f;
        p.stereoWidth = std::clamp(input(k, kInStereo, 0), 0.0f, 1.0f);
        p.cutoff = std::clamp(input(k, kInCutoff, 0), 0.0f, 1.0f);
        // Halving brings the offset to the cutoff's scale: 12 semitones are 0.2 here and become
        // 0.1, one octave.
        p.lpOffset = std::clamp(input(k, kInLpOffset, 0) * 0.5f, -0.5f, 0.5f);
        // Shifts the balance so that its middle is 1, the value startNote uses as well.
        p.balance = input(k, kInRouteBalance, 0) + 1.0f;
    }
    firstBlock_ = false;
}
