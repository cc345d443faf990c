// The analog oscillator measured on its rendered output: pitch, waveform,
// pulse width, sub octave, spread, sync and the modulation inputs.
#include "core/ConstantBlocks.h"
#include "import/OscAnalog3_c.h"

#include "instrument/InBuffer2_c.h"
#include "core/NoteFreqTable_c.h"
#include "platform/os/Rand15.h"
#include "core/ParaSet_c.h"
#include "shell/Synth.h"
#include "support/AudioAnalysis.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

namespace
{

// An oscillator converting notes through a tuning table, as the plug-in
// object's attach would.
class TunedAnalog : public OscAnalog3_c
{
public:
    // Only the pointer is stored, so the table has to outlive the oscillator.
    void useTuning(NoteFreqTable_c* table) { tuning_ = table; }
};

// The oscillator keeps pointers to the rig's own streams, tuning table and buses. A copied or
// moved rig would leave them aimed at the old object, so a rig stays where it was built.
struct AnalogRig
{
    // The largest block a rig renders. The control streams carry one value per eight samples, so
    // each needs 64 / 8 = 8 entries.
    static constexpr int kBlock = 64;

    explicit AnalogRig(float rateHz = 44100.0f) : rate(rateHz)
    {
        tuning.declareGlobalParameters();
        osc.declareParameters(holder, 1);
        osc.useTuning(&tuning);
        osc.attach(nullptr, level.data(), pitch.data(), width.data());
        osc.setSampleRate(rateHz);
        out.init("out", kBlock, 1, silenceBlock(), false, true);
        in.init("in", kBlock, 1, silenceBlock(), false, true);
        osc.setPendingOutput(&out);
        osc.setPendingInput(&in);
        // Neutral streams: full level, no pitch offset and no width offset.
        streams(1.0f, 0.0f, 0.0f);
    }
    // Overwrites the arrays in place. The oscillator was handed their addresses when attached, so
    // new values count from the next block without attaching again.
    void streams(float l, float p, float w)
    {
        level.fill(l);
        pitch.fill(p);
        width.fill(w);
    }
    void set(int index, int value) { osc.setInt(0, index, value); }
    void start(int key, bool reuse = false, bool legato = false)
    {
        Note_c note;
        note.setKeyVelocity(key, 100);
        osc.noteOn(0, note, reuse ? 1 : 0, legato ? 1 : 0);
    }
    // Renders through one of the generator's entries: voice 0 alone, or the
    // five voices at a spread.
    std::vector<float> render(int samples, float input = 1.0f, int block = kBlock,
                              float spread = -1.0f)
    {
        std::vector<float> result;
        // The modulation input is a constant, held for the whole block.
        const std::vector<float> inputBlock(static_cast<size_t>(block), input);
        while (static_cast<int>(result.size()) < samples)
        {
            // Both buses open the block before the input is written and the oscillator runs. The
            // output is read only afterwards.
            out.beginBlock(block);
            in.beginBlock(block);
            in.writeMono(inputBlock.data(), block);
            // A negative spread is the mark for voice 0 alone. A spread of 0 still takes the other
            // branch and renders five voices, all at one pitch.
            if (spread < 0.0f)
                osc.renderGate(block);
            else
                osc.renderAll(block, spread);
            const float* o = out.getArray(0);
            result.insert(result.end(), o, o + block);
        }
        // Whole blocks are rendered and the excess is cut off, so the oscillator may be ahead of
        // the result: 2000 samples take 32 blocks, or 2048 samples. Calls that must join without a
        // gap need multiples of the block size.
        result.resize(static_cast<size_t>(samples));
        return result;
    }
    double hz(const std::vector<float>& x, double lo = 5.0, double hi = 20000.0) const
    {
        return testsupport::peakFrequencyHz(x, rate, lo, std::min(hi, rate / 2.0));
    }
    double amplitude(const std::vector<float>& x, double f) const
    {
        return testsupport::componentAmplitude(x, rate, f);
    }

    float rate;
    // Declared before the oscillator that points to it, and therefore destroyed after it.
    NoteFreqTable_c tuning;
    TunedAnalog osc;
    ParaSet_c* holder = nullptr;
    InBuffer2_c out, in;
    std::array<float, kBlock / 8> level{}, pitch{}, width{};
};

// The second half of a rendered second: past the start and the DC settling.
std::vector<float> steady(AnalogRig& r, int samples)
{
    std::vector<float> x = r.render(samples);
    return std::vector<float>(x.begin() + samples / 2, x.end());
}

// Share of samples above the mean: the duty cycle of a pulse.
double duty(const std::vector<float>& x)
{
    double mean = 0.0;
    for (float v : x)
        mean += v;
    mean /= static_cast<double>(x.size());
    size_t high = 0;
    for (float v : x)
        if (v > mean) ++high;
    return static_cast<double>(high) / static_cast<double>(x.size());
}

TEST(OscAnalog3, PlaysThePitchOfTheNoteAtEveryRate)
{
    struct Case
    {
        float rate;
        int oversampling;
    };
    // Twofold oversampling still applies at 48000 Hz and is gone at 50000 Hz, so these two cases
    // close in on the switch from both sides.
    for (Case c : {Case{44100.0f, 2}, Case{48000.0f, 2}, Case{50000.0f, 1}, Case{96000.0f, 1}})
    {
        SCOPED_TRACE(c.rate);
        AnalogRig r(c.rate);
        EXPECT_EQ(r.osc.oversampling(), c.oversampling);
        for (int waveform : {0, 50, 100})
        {
            r.set(OscAnalog3_c::kWaveform, waveform);
            r.start(69);
            EXPECT_NEAR(r.hz(steady(r, static_cast<int>(c.rate) * 2)), 440.0, 0.05) << waveform;
        }
    }
}

TEST(OscAnalog3, OctaveSemitoneCentAndTrackSetTheFrequency)
{
    struct Case
    {
        int octave, semitone, cent, track, key;
        double note;
    };
    // The sounding note is key + 12 x octave + semitone + cent / 100: 69 - 11 + 0.5 = 58.5. With
    // tracking off, key 100 has no influence and note 24 sounds.
    const Case cases[] = {
        {1, 0, 0, 1, 69, 81.0},    {-2, 0, 0, 1, 69, 45.0}, {0, 7, 0, 1, 60, 67.0},
        {0, -11, 50, 1, 69, 58.5}, {0, 0, 0, 0, 100, 24.0}, // "Track" off: the fixed note
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.note);
        AnalogRig r;
        r.set(OscAnalog3_c::kOctave, c.octave);
        r.set(OscAnalog3_c::kSemitone, c.semitone);
        r.set(OscAnalog3_c::kCent, c.cent);
        r.set(OscAnalog3_c::kTrack, c.track);
        r.start(c.key);
        const double expected = r.tuning.noteToFreq(c.note);
        // The tuning table is first held against equal temperament, then the sound against the
        // table. The second check is tighter, about a third of a cent.
        EXPECT_NEAR(expected, 440.0 * std::exp2((c.note - 69.0) / 12.0), expected * 1e-3);
        EXPECT_NEAR(r.hz(steady(r, 88200)), expected, expected * 2e-4);
    }
}

TEST(OscAnalog3, ThePitchStreamMovesAboutFourOctavesAndHighPitchesFoldDown)
{
    struct Case
    {
        int key;
        float pitch;
        double expected;
    };
    const Case cases[] = {
        {57, 0.25f, 440.0},  // an octave up
        {81, -0.25f, 440.0}, // an octave down
        {45, 0.5f, 440.0},   // two up
        // 8372 Hz times 16 is far beyond a quarter of the rate: octaves are
        // dropped until it fits.
        {120, 1.0f, 8372.02 * 16.0 / 16.0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.key);
        AnalogRig r;
        r.streams(1.0f, c.pitch, 0.0f);
        r.start(c.key);
        const double f = r.hz(steady(r, 88200), 20.0, 20000.0);
        // The cubic approximates 2 to the power of the stream value, and its fourth power spans
        // four octaves. At 0.25 it gives 1.1901, whose fourth power is 2.006 instead of 2. That is
        // why the plain expected pitch gets a 1 % tolerance.
        const double q =
            ((0.05362607007876781 * c.pitch + 0.2480732860777168) * c.pitch + 0.695218770961068) *
                c.pitch +
            1.0;
        double folded = r.osc.baseFrequencyHz() * q * q * q * q;
        // For key 120 the factor is about 15.9, giving some 133 kHz. Four halvings bring it to
        // about 8.3 kHz, below the limit of 11025 Hz, so the four octaves up and the four dropped
        // cancel.
        while (folded > 44100.0 / 4.0)
            folded *= 0.5;
        EXPECT_NEAR(f, folded, folded * 2e-4);
        EXPECT_NEAR(f, c.expected, c.expected * 0.01);
    }
}

TEST(OscAnalog3, MorphBlendsASawtoothIntoAPulse)
{
    const double f = 110.0;
    struct Case
    {
        int waveform;
        double second, third; // harmonics against the fundamental
    };
    const Case cases[] = {
        {0, 0.5, 1.0 / 3.0},   // sawtooth: 1/n
        {100, 0.0, 1.0 / 3.0}, // square: odd harmonics only
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.waveform);
        AnalogRig r;
        r.set(OscAnalog3_c::kWaveform, c.waveform);
        r.start(45);
        const std::vector<float> x = steady(r, 88200);
        const double h1 = r.amplitude(x, f);
        // A square between -1 and 1 has a fundamental of 4 / pi = 1.27, a sawtooth of the same
        // height half of that.
        EXPECT_NEAR(h1, 4.0 / M_PI * (c.waveform == 100 ? 1.0 : 0.5), 0.1) << "full level";
        EXPECT_NEAR(r.amplitude(x, 2 * f) / h1, c.second, 0.03);
        EXPECT_NEAR(r.amplitude(x, 3 * f) / h1, c.third, 0.03);
    }
}

TEST(OscAnalog3, PulseWidthSetsTheDutyCycleAndFoldsAtItsEnds)
{
    struct Case
    {
        int pulseWidth; // hundredths
        float stream;
        double duty;
    };
    // The duty is half the effective width, which is the parameter plus 0.95 times the stream;
    // dividing by 0.95 makes the offset exact. The width is mirrored at 1 and at 0.05: 1.3 becomes
    // 2 - 1.3 = 0.7, and 0.02 becomes 0.1 - 0.02 = 0.08.
    const Case cases[] = {
        {100, 0.0f, 0.5},          // equal segments
        {50, 0.0f, 0.25},          // segment A lasts half the width
        {100, 0.3f / 0.95f, 0.35}, // 1.3 folds to 0.7
        {5, -0.03f / 0.95f, 0.04}, // 0.02 folds to 0.08
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.pulseWidth);
        AnalogRig r;
        r.set(OscAnalog3_c::kWaveform, 100);
        r.set(OscAnalog3_c::kPulseWidth, c.pulseWidth);
        r.streams(1.0f, 0.0f, c.stream);
        r.start(33); // 55 Hz: long flat parts
        EXPECT_NEAR(duty(steady(r, 88200)), c.duty, 0.01);
    }
}

TEST(OscAnalog3, AHighNoteRaisesThePulseWidthFloor)
{
    // At about 4.2 kHz the floor is 2 x 4186 / 44100 = 0.19: a width of 0.05
    // sounds like 0.19, while at a low note the two differ.
    auto fundamental = [](int key, int width)
    {
        AnalogRig r;
        r.set(OscAnalog3_c::kWaveform, 100);
        r.set(OscAnalog3_c::kPulseWidth, width);
        r.start(key);
        const std::vector<float> x = steady(r, 88200);
        return r.amplitude(x, r.osc.baseFrequencyHz());
    };
    EXPECT_NEAR(fundamental(108, 5) / fundamental(108, 19), 1.0, 0.03);
    // A pulse's fundamental grows with sin(pi x duty). Widths of 0.05 and 0.19 mean duties of
    // 0.025 and 0.095, a ratio of about 0.27 as long as the floor does not lift the narrower one.
    EXPECT_LT(fundamental(48, 5) / fundamental(48, 19), 0.5);
}

TEST(OscAnalog3, TheSubOscillatorAddsASquareAnOctaveDown)
{
    for (int volume : {0, 50, 100})
    {
        SCOPED_TRACE(volume);
        AnalogRig r;
        r.set(OscAnalog3_c::kSubOscVolume, volume);
        r.start(57); // 220 Hz
        const std::vector<float> x = steady(r, 88200);
        // The volume acts squared, so 50 gives a level of 0.25. The main oscillator at 220 Hz has
        // no partials at 110 or 330 Hz, so both measurements see the sub alone.
        const double level = (volume / 100.0) * (volume / 100.0);
        EXPECT_NEAR(r.amplitude(x, 110.0), 4.0 / M_PI * level, 0.05);
        EXPECT_NEAR(r.amplitude(x, 330.0), 4.0 / M_PI / 3.0 * level, 0.05)
            << "odd harmonics of the sub";
    }
}

TEST(OscAnalog3, FreeRunSpreadsTheStartPhasesOfTheFiveVoices)
{
    // Without spread the five voices play one pitch: in phase they add up to
    // five times one voice, at free-running phases they partly cancel.
    double sums[2] = {};
    for (int freeRun : {0, 1})
    {
        AnalogRig r;
        r.set(OscAnalog3_c::kFreeRun, freeRun);
        r.start(57);
        // Spread 0 renders all five voices. The single rig below uses the negative default and
        // gives the level of one voice to compare with.
        sums[freeRun] = testsupport::rms(r.render(22050, 1.0f, 64, 0.0f));
        AnalogRig single;
        single.set(OscAnalog3_c::kFreeRun, freeRun);
        single.start(57);
        const double one = testsupport::rms(single.render(22050));
        if (freeRun == 0)
            EXPECT_NEAR(sums[0] / one, 5.0, 0.01);
        else
            EXPECT_LT(sums[1] / one, 4.0);
    }
    // Two notes without free run start alike.
    AnalogRig r;
    r.start(57);
    const std::vector<float> a = r.render(2000);
    r.start(57);
    const std::vector<float> b = r.render(2000);
    // The comparison is exact, so no state of the first note, phase or DC removal, may leak into
    // the second.
    EXPECT_EQ(a, b);
}

TEST(OscAnalog3, ALegatoNoteOnAReusedVoiceKeepsThePhaseRunning)
{
    // Voice 0 alone, and the five voices free-running (without "FreeRun" a
    // legato note lines voices 1 to 4 up with voice 0 again).
    for (float spread : {-1.0f, 20.0f})
    {
        SCOPED_TRACE(spread);
        const int freeRun = spread > 0.0f ? 1 : 0;
        AnalogRig held;
        held.set(OscAnalog3_c::kFreeRun, freeRun);
        // Seeded right before the note, as for the other rig below. Other draws in between would
        // give the two rigs different phases and make the comparison meaningless.
        os::srand15(7); // the same free-running start phases in both rigs
        held.start(57);
        // 1024 samples are exactly 16 blocks, so nothing is cut off and the next render continues
        // at sample 1024 of the uninterrupted rig.
        held.render(1024, 1.0f, 64, spread);
        held.start(57, true, true);
        const std::vector<float> b = held.render(1024, 1.0f, 64, spread);
        AnalogRig through;
        through.set(OscAnalog3_c::kFreeRun, freeRun);
        os::srand15(7);
        through.start(57);
        const std::vector<float> c = through.render(2048, 1.0f, 64, spread);
        for (size_t k = 0; k < 1024; ++k)
            ASSERT_FLOAT_EQ(b[k], c[1024 + k]) << k;
        // Without legato the note starts over.
        held.start(57, true, false);
        const std::vector<float> d = held.render(1024, 1.0f, 64, spread);
        // The restarted note must differ from the running one: voice 0 goes back to its start
        // phase.
        EXPECT_NE(d, std::vector<float>(c.begin() + 1024, c.end()));
    }
}

TEST(OscAnalog3, SpreadDetunesTheFourOuterVoices)
{
    AnalogRig r;
    r.set(OscAnalog3_c::kWaveform, 100);
    r.start(57);
    const std::vector<float> x = r.render(44100 * 4, 1.0f, 64, 50.0f);
    // Three seconds remain for the measurement, long enough to tell the detuned voices apart. At
    // 220 Hz voice 1 lies near 232 Hz and voice 4 near 207 Hz.
    const std::vector<float> tail(x.begin() + 44100, x.end());
    const double f = r.osc.baseFrequencyHz();
    for (int v = 0; v < OscAnalog3_c::kVoices; ++v)
        EXPECT_NEAR(r.amplitude(tail, f * OscAnalog3_c::spreadFactor(v, 50.0f)), 4.0 / M_PI, 0.15)
            << v;
    EXPECT_NEAR(OscAnalog3_c::spreadFactor(1, 50.0f), 1.055, 1e-9);
    EXPECT_NEAR(OscAnalog3_c::spreadFactor(4, 50.0f), 1.0 - 0.0585, 1e-9);
    EXPECT_NEAR(r.osc.baseFrequencyHz(), f, 1e-9) << "restored after the voices";
}

TEST(OscAnalog3, SyncBitsMarkCycleStartsAndResetTheFollower)
{
    constexpr int kBlock = 64;
    // Both rigs share this row: the source writes one bit per sample and the follower reads them.
    // A block of 64 samples fills eight bytes. Row and pointer table are declared before the rigs
    // and so outlive them.
    std::array<uint8_t, 16> row{};
    uint8_t* rows[6] = {row.data(), nullptr, nullptr, nullptr, nullptr, nullptr};

    AnalogRig source;
    source.osc.attach(nullptr, rows);
    source.osc.setGateBuffersOn(true);
    source.osc.setRenderMode(3); // sync source only
    source.start(45);            // 110 Hz

    AnalogRig follower;
    follower.osc.attach(nullptr, rows);
    follower.osc.setSyncInput(true);
    // Its own 329.6 Hz is slightly off three times 110 Hz, so without resets its waveform would
    // slide against the source's period.
    follower.start(64); // about 330 Hz of its own

    std::vector<float> x;
    int bits = 0;
    for (int block = 0; block < 44100 / kBlock; ++block)
    {
        // The source has to render first in each block, or the follower would read the bits of the
        // block before.
        source.render(kBlock);
        for (uint8_t b :
             std::array<uint8_t, 8>{row[0], row[1], row[2], row[3], row[4], row[5], row[6], row[7]})
            bits += __builtin_popcount(b);
        const std::vector<float> y = follower.render(kBlock);
        x.insert(x.end(), y.begin(), y.end());
    }
    EXPECT_NEAR(bits, 110, 2) << "one bit per source cycle";
    EXPECT_TRUE(source.out.isSilent()) << "a sync source alone writes no sound";
    // The follower repeats with the source's period.
    const std::vector<float> tail(x.begin() + 22050, x.end());
    EXPECT_NEAR(follower.hz(tail, 50.0, 20000.0) / 110.0,
                std::round(follower.hz(tail, 50.0, 20000.0) / 110.0), 0.01);
    // One source cycle is 400.9 samples. Ten cycles come to 4009.09, so a shift by 4009 whole
    // samples lines up far better than a shift by a single cycle.
    const int period =
        static_cast<int>(std::lround(44100.0 / 110.0 * 10.0)); // ten cycles: 4009 samples
    double diff = 0.0, level = 0.0;
    for (size_t k = 0; k + period < tail.size(); ++k)
    {
        diff += std::fabs(tail[k + period] - tail[k]);
        level += std::fabs(tail[k]);
    }
    // The mean difference between the signal and its shifted copy is taken relative to the mean
    // level, so the limit does not depend on loudness.
    EXPECT_LT(diff / level, 0.05);
}

TEST(OscAnalog3, FrequencyInputScalesThePitchAndNeverRunsBackwards)
{
    for (bool sync : {false, true})
    {
        SCOPED_TRACE(sync);
        // Rigs are handed out through a pointer because the oscillator inside holds addresses of
        // the rig's members.
        auto rig = [sync]
        {
            auto r = std::make_unique<AnalogRig>();
            r->osc.setRenderMode(1);
            r->osc.setSyncInput(sync); // without sync rows no bit arrives
            r->start(57);
            return r;
        };
        auto doubled = rig();
        const std::vector<float> x = doubled->render(88200, 2.0f);
        // The segment timing mixes modulated and plain steps: close, not exact.
        EXPECT_NEAR(doubled->hz(std::vector<float>(x.begin() + 44100, x.end())), 440.0, 2.2);

        auto stopped = rig();
        stopped->render(4410, 1.0f);
        const std::vector<float> y = stopped->render(44100, -1.0f);
        // With an input of -1 the phase has to stand still. The output is then constant, and the
        // last tenth of a second shows it faded away; a phase running backwards would still sound
        // at 220 Hz.
        EXPECT_LT(testsupport::rms(std::vector<float>(y.end() - 4410, y.end())), 1e-3)
            << "a stopped phase leaves only DC, which is removed";
    }
}

TEST(OscAnalog3, AmplitudeInputScalesTheLevel)
{
    AnalogRig plain;
    plain.start(57);
    const double full = testsupport::rms(steady(plain, 44100));
    AnalogRig am;
    am.osc.setRenderMode(2);
    am.start(57);
    std::vector<float> x = am.render(44100, 0.5f);
    // Both levels come from the same stretch, samples 22050 to 44100, so settling at the start
    // affects neither.
    EXPECT_NEAR(testsupport::rms(std::vector<float>(x.begin() + 22050, x.end())) / full, 0.5, 0.01);
}

TEST(OscAnalog3, NothingRendersWithoutBusesOrWhileInactive)
{
    {
        AnalogRig r;
        r.osc.setRenderMode(2);
        // The rig still fills its input bus, but this oscillator no longer has it, and in this
        // mode it cannot render without one.
        r.osc.setPendingInput(nullptr);
        r.start(57);
        EXPECT_EQ(testsupport::rms(r.render(256)), 0.0);
        EXPECT_FALSE(r.osc.isBusy());
    }
    {
        AnalogRig r;
        r.osc.setPendingOutput(nullptr);
        r.start(57);
        // Called directly, since with no output bus connected there is nothing for the rig to
        // collect.
        r.osc.renderGate(64);
        EXPECT_FALSE(r.osc.isBusy());
    }
    {
        // Both buses are connected here. The low sample rate alone keeps the oscillator silent.
        AnalogRig r(22000.0f);
        r.start(57);
        EXPECT_EQ(testsupport::rms(r.render(256)), 0.0);
    }
}

TEST(AnaDrift, DriftsWithinItsDepthAtItsRate)
{
    AnaDrift_c drift;
    drift.setSampleRate(44100.0);
    drift.setRate(2.0);
    // The drift ticks once per eight samples, 5512.5 times a second. At 2 targets a second that
    // leaves 2756 whole ticks for each.
    EXPECT_EQ(drift.ticksLeft, static_cast<int>(5512.5 / 2.0));
    double lo = 0.0, hi = 0.0;
    for (int k = 0; k < 100000; ++k)
    {
        // The test does the owner's stepping by hand: add the increment, count down, and pick a
        // new target only at zero. Picking it earlier would cut the glide short of its target.
        drift.value += drift.increment;
        if (--drift.ticksLeft <= 0) drift.newTarget();
        lo = std::min(lo, drift.value);
        hi = std::max(hi, drift.value);
    }
    // The tiny allowance covers rounding from adding the increment thousands of times.
    EXPECT_LE(hi, 0.002 * 1.0001);
    EXPECT_GE(lo, -0.002 * 1.0001);
    EXPECT_GT(hi - lo, 0.001);
    // A new depth rescales the running drift.
    const double before = drift.value;
    drift.setDepth(0.004);
    // Doubling the depth from 0.002 to 0.004 doubles the current value too, so the drift keeps its
    // relative position within the range.
    EXPECT_NEAR(drift.value, 2.0 * before, 1e-12);
    drift.setDepth(5.0);
    // Depths are capped at 0.1.
    EXPECT_DOUBLE_EQ(drift.depth(), 0.1);
    drift.setRate(0.0);
    // A rate of 0 is raised to a tiny positive one, which keeps the division of ticks by rate
    // defined.
    EXPECT_DOUBLE_EQ(drift.rate(), 1e-7);
}

} // namespace
