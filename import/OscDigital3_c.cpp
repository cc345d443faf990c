/*
 * Reads a wave from a wave memory with a phase counted in table samples, bends it at a knee and
 * mixes it into the output bus. attach() has to bind the wave memory and the three streams before
 * the object can turn active. startNote() then sets the base increment and the note number, and
 * the three render modes share one template that scales this increment by the pitch stream. The
 * phases are kept between render calls, so consecutive blocks join without a jump.
 */
#include "import/OscDigital3_c.h"

#include "import/WaveROM3_c.h"
#include "instrument/InBuffer2_c.h"
#include "core/ParaDecl.h"
#include "core/ParaSet_c.h"
#include "core/Parameter_c.h"
#include "shell/Synth.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace
{
constexpr int kTableMask = OscDigital3_c::kTableSamples - 1;
constexpr float kTable = static_cast<float>(OscDigital3_c::kTableSamples);
constexpr int kHalvings = 40; // enough to fold any finite increment below one table

// Halves a step while it is longer than one table; a step that is not a
// finite number does not move the phase.
float foldStep(float step)
{
    // A wrap in render() takes back one table per sample, so a longer step would let the phase run
    // away. Halving lowers the pitch by whole octaves: 3000 becomes 1500, then 750.
    if (!std::isfinite(step)) return 0.0f;
    for (int k = 0; k < kHalvings && std::fabs(step) > kTable; ++k)
        step *= 0.5f;
    return step;
}
} // namespace

// Each stream must hold a value for every started group of 8 frames: a render of 65 frames reads 9
// values.
void OscDigital3_c::attach(Synth* synth, WaveROM3_c* waves, const float* levelStream,
                           const float* pitchStream, const float* pulseWidthStream)
{
    Generator_c::attach(moduleHostOf(synth), static_cast<uint8_t**>(nullptr));
    waves_ = waves;
    levelStream_ = levelStream;
    pitchStream_ = pitchStream;
    pulseWidthStream_ = pulseWidthStream;
    activateAndNotify(kNotifyInit);
}

void OscDigital3_c::activate()
{
    // startNote() and render() use these pointers without testing them again, so this condition
    // has to cover each one.
    active_ = levelStream_ && pitchStream_ && pulseWidthStream_ && paraSet_ && waves_ &&
              sampleRateHz_ > kLowestRateHz;
}

void OscDigital3_c::declareParameters(ParaSet_c*& holder, int setCount)
{
    static constexpr ParaDecl kColumns[] = {
        pd::numeric(kVersion, "Version", "", 0.0f, 200, 9900, 2, 200),
        pd::onOff(kOnOff, "S0 On/Off", 1),
        pd::numeric(kCent, "Cent", "cent", 0.0f, -100, 100, 0, 0),
        pd::numeric(kOctave, "Octave", "", 0.0f, -2, 7, 0, 0),
        pd::numeric(kSemitone, "Semitone", "", 0.0f, -11, 11, 0, 0),
        pd::onOff(kTrack, "Track", 1),
        pd::onOff(kFreeRun, "FreeRun", 0),
        pd::numeric(kPulseWidth, "PW", "", 0.0f, 1, 99, 2, 50),
        pd::numeric(kPhase, "Phase", "", 0.0f, 0, 100, 2, 0),
    };
    static_assert(pd::fitsColumns(kColumns, kParamCount));
    createParaSet(holder, setCount, kParamCount);
    pd::declareSet(paraSet_, kColumns);
}

double OscDigital3_c::getPhase(int copy) const
{
    return phases_[std::clamp(copy, 0, kCopies - 1)];
}

void OscDigital3_c::startNote(int row, Note_c note, int reused)
{
    if (!isActive()) return;
    Generator_c::startNote(row, note, reused);
    if (!currentRow_) return;
    const auto key = static_cast<float>(note_.key);
    // Table samples per output sample: 440 Hz at a rate of 44100 Hz gives about 10.2.
    baseIncrement_ =
        noteFrequency(key, kTrack, kOctave, kSemitone, kCent) * sampleRateReciprocal_ * kTable;
    // The cents are left out here, so fine tuning changes the pitch but not the zone the wave
    // comes from.
    noteNumber_ = static_cast<int>(std::lround(noteNumber(key, kTrack, kOctave, kSemitone)));
    float unusedFactor = 1.0f;
    waves_->getWaveForKey(rowIndex_, noteNumber_, wave_, unusedFactor);
    if (reused) return;
    const bool freeRun = currentRow_[kFreeRun].isOn();
    // "Phase" shows 0.00..1.00 of a cycle.
    const double start = currentRow_[kPhase].getScaled() * kTable;
    // With "FreeRun" on, each copy draws its own start; otherwise all copies start together, a
    // "Phase" of 0.25 at table sample 256.
    for (double& phase : phases_)
        phase = freeRun ? std::rand() % kTableSamples : start;
}

bool OscDigital3_c::renderMode0(int frames, int copy)
{
    return render<Input::plain>(frames, copy);
}
bool OscDigital3_c::renderMode1(int frames, int copy)
{
    return render<Input::frequency>(frames, copy);
}
bool OscDigital3_c::renderMode2(int frames, int copy)
{
    return render<Input::amplitude>(frames, copy);
}

template <OscDigital3_c::Input mode> bool OscDigital3_c::render(int frames, int copy)
{
    if (!beginBlock()) return false;
    copy = std::clamp(copy, 0, kCopies - 1);
    float* in = nullptr;
    float* out = nullptr;
    if (!isActive() || frames <= 0 || !output_ ||
        (mode != Input::plain && (!input_ || !input_->getMonoRead(&in, true))) ||
        !output_->getMonoWrite(&out, false))
    {
        endBlock();
        return false;
    }
    // Sync bits are written in plain mode only, and only when the generator has rows for them.
    uint8_t* syncRow =
        mode == Input::plain && gateBuffersOn_ && gateBuffers_ ? gateBuffers_[copy] : nullptr;
    const float copyIncrement = baseIncrement_ * driftFactor_;
    double phase = phases_[copy];
    const float* wave = wave_;
    float level = 0.0f;
    float increment = 0.0f;
    double knee = 512.0;
    double belowKnee = 1.0; // reciprocal of the pulse width A
    double aboveKnee = 1.0; // reciprocal of 2 - A
    for (int s = 0; s < frames; ++s)
    {
        if ((s & 7) == 0)
        {
            const int tick = s >> 3;
            level = levelStream_[tick];
            const float p = std::clamp(pitchStream_[tick], -1.0f, 1.0f);
            // One step is three semitones, so p = 0.5 gives 8 steps or 24 semitones, matching the
            // factor of about 4 from q^4. The extra 0.01 keeps a value just below a step from
            // being cut to the one before.
            const int zoneStep = static_cast<int>(p * 16.01f);
            float pitchFactor = 1.0f;
            waves_->getWaveForKey(rowIndex_, noteNumber_ + 3 * zoneStep, wave, pitchFactor);
            // q^4 is close to 2^(4p): p = +-1 moves about four octaves.
            const double pd = p;
            const double q =
                ((0.05362607007876781 * pd + 0.2480732860777168) * pd + 0.695218770961068) * pd +
                1.0;
            increment = static_cast<float>(q * q * q * q * pitchFactor * copyIncrement);
            // In frequency mode the fold has to wait until the input sample has been multiplied
            // in.
            if (mode != Input::frequency) increment = foldStep(increment);
            // The limits keep both segments at least 25.6 table samples long, so neither
            // reciprocal divides by zero. A stream value of 0 puts the knee at 512 and leaves the
            // wave unbent.
            const float a = std::clamp(pulseWidthStream_[tick] + 1.0f, 0.05f, 1.95f);
            knee = a * 512.0f;
            belowKnee = 1.0f / a;
            aboveKnee = 1.0f / (2.0f - a);
        }
        if (phase > kTable)
        {
            phase -= kTable;
            // One bit per output sample, lowest bit first: a wrap at sample 13 sets bit 5 of byte
            // 1.
            if (syncRow) syncRow[s >> 3] |= static_cast<uint8_t>(1u << (s & 7));
        }
        // With a = 1.5 the knee is 768: phase 384 reads position 256, and phase 896 reads (896 -
        // 768) * 2 + 512 = 768. Phase 1024 gives position 1024, which the mask turns into entry 0.
        const double u = phase < knee ? phase * belowKnee : (phase - knee) * aboveKnee + 512.0;
        const double whole = std::floor(u);
        const auto i = static_cast<int>(whole);
        const auto f = static_cast<float>(u - whole);
        if (wave)
        {
            const float v = (1.0f - f) * WaveROM3_c::mixedSample(wave, i & kTableMask) +
                            f * WaveROM3_c::mixedSample(wave, (i + 1) & kTableMask);
            out[s] += mode == Input::amplitude ? v * in[s] * level : v * level;
        }
        if constexpr (mode == Input::frequency)
        {
            // The input scales the step: 0 holds the phase and a negative sample runs it
            // backwards, hence the wrap at the lower end too.
            phase += foldStep(in[s] * increment);
            if (phase < 0.0) phase += kTable;
        }
        else
        {
            phase += increment;
        }
    }
    wave_ = wave;
    // Outside amplitude mode the stored phase may lie beyond 1024; the first sample of the next
    // block wraps it, and in plain mode sets the sync bit then.
    phases_[copy] = mode == Input::amplitude ? std::fmod(static_cast<float>(phase), kTable) : phase;
    output_->endMonoWrite();
    endBlock();
    return false;
}
