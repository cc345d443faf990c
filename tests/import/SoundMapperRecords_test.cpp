// The module records of a Brunholt sound after its patch globals: the
// oscillators and wave set land on the oscillators and wave objects of
// their generator's routes, the filters on the filters of theirs, the LFOs,
// envelopes, chorus and delay on their slots; each only where the patch
// globals made its slot of the matching kind.
#include "engine/EnvAHDSFR_c.h"
#include "engine/LFO5_c.h"
#include "effects/DelayMd6_c.h"
#include "import/ImportRig.h"
#include "support/MidiMessage.h"
#include "support/UiLockHeld.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

using B = BrunholtGlo_c;
using G = GenVeltrana_c;
using importrig::Bytes;
using importrig::Patch;
using importrig::Record;
using importrig::operator+;
using importrig::withGenerator;
using SoundMapperRecords = importrig::ProductRig;

namespace
{

constexpr const char* kDigital = " Digital      ";

// dB of a wave object's entry (wave 0, 1) relative to its first partial.
float relativeLevel(const WaveROMVeltrana_c& wave, int target, int partial)
{
    return wave.getLevel(target, partial) - wave.getLevel(target, 1);
}

} // namespace

TEST_F(SoundMapperRecords, AnAnalogOscillatorLandsOnItsRouteOnly)
{
    const int semitone = genInt(G::kOscSemitone + 1);
    Patch p;
    withGenerator(p, 0, 0, -30);
    Record<OscAnalog3_c> osc;
    osc.num(OscAnalog3_c::kSemitone, 5)
        .num(OscAnalog3_c::kOctave, 1)
        .num(OscAnalog3_c::kCent, -20)
        .num(OscAnalog3_c::kFreeRun, 1)
        .num(OscAnalog3_c::kWaveform, 70);
    EXPECT_TRUE(load(p.bytes() + osc.bytes(0)));
    EXPECT_TRUE(gen().isOn(0, G::kOscOn));
    EXPECT_EQ(genInt(G::kFilVolume), -30);
    EXPECT_EQ(genInt(G::kOscSemitone), semitone + 17);
    EXPECT_EQ(genInt(G::kOscCent), -20);
    EXPECT_EQ(genInt(G::kOscFreeRunSwitch), 1);
    EXPECT_EQ(plugin.waveObject(0)->getInt(0, WaveROMVeltrana_c::kParamWaveMix), 70);
    EXPECT_EQ(genInt(G::kOscSemitone + 1), semitone);
    // The same record for a digital generator changes nothing.
    Patch digital;
    withGenerator(digital, 0, 0, -30, kDigital);
    EXPECT_TRUE(load(digital.bytes() + osc.bytes(0)));
    EXPECT_EQ(genInt(G::kOscSemitone), semitone);
    // A sub-oscillator: an octave lower, the waves an octave up, A alone.
    osc.num(OscAnalog3_c::kSubOscVolume, 60);
    EXPECT_TRUE(load(p.bytes() + osc.bytes(0)));
    EXPECT_EQ(genInt(G::kOscSemitone), semitone + 5);
    EXPECT_EQ(plugin.waveObject(0)->getInt(0, WaveROMVeltrana_c::kParamWaveMix), 0);
    EXPECT_LT(plugin.waveObject(0)->getLevel(0, 1), plugin.waveObject(0)->getLevel(0, 2) - 20.0f);
}

TEST_F(SoundMapperRecords, TheWaveSetsRangesSplitBetweenOscillatorAndWaves)
{
    const int semitone = genInt(G::kOscSemitone);
    Patch p;
    withGenerator(p, 0, 0, -30, kDigital);
    using W = WaveROM3C_c;
    const struct
    {
        int balance, rangeA, rangeB, semitones, shiftB;
    } cases[] = {{50, -1, 1, -12, 2}, {0, 2, -1, 24, 0}, {100, 2, -1, -12, 0}};
    for (const auto& c : cases)
    {
        Record<WaveROM3C_c> waves;
        waves.num(W::kWave1, 0).num(W::kWave2, 0).num(W::kBalance, c.balance);
        waves.num(W::kRange1, c.rangeA).num(W::kRange2, c.rangeB);
        Record<OscDigital3_c> osc;
        osc.num(OscDigital3_c::kOctave, 0);
        EXPECT_TRUE(load(p.bytes() + waves.bytes(0) + osc.bytes(0)));
        EXPECT_EQ(genInt(G::kOscSemitone), semitone + c.semitones) << c.balance;
        const WaveROMVeltrana_c& wave = *plugin.waveObject(0);
        EXPECT_EQ(wave.getInt(0, WaveROMVeltrana_c::kParamWaveMix), c.balance);
        // Profile 0's fundamental sits at partial 1, or 4 after two octaves.
        const int loudest = c.shiftB == 2 ? 4 : 1;
        EXPECT_GT(wave.getLevel(1, loudest), wave.getLevel(1, loudest == 1 ? 4 : 1) + 20.0f)
            << c.balance;
    }
}

TEST_F(SoundMapperRecords, PanAndSaturatorOfAGeneratorOnBothFilters)
{
    Patch p;
    withGenerator(p, 0, 2, -30);
    Record<Pan_c> pan;
    pan.num(Pan_c::kPan, 30);
    EXPECT_TRUE(load(p.bytes() + pan.bytes(0)));
    EXPECT_EQ(genInt(G::kFilVolume + 0), -30 - 15);
    EXPECT_EQ(genInt(G::kFilVolume + 1), -30 + 11);
    const size_t before = log().size();
    // Half way toward odd partials at 1/n: the sine gains a third partial.
    Record<FilterSaturator_c> saturator;
    saturator.num(FilterSaturator_c::kIntense, 50);
    const float thirdBefore = relativeLevel(*plugin.waveObject(0), 0, 3);
    EXPECT_TRUE(load(p.bytes() + saturator.bytes(0)));
    EXPECT_GT(relativeLevel(*plugin.waveObject(0), 0, 3), thirdBefore + 20.0f);
    EXPECT_LT(relativeLevel(*plugin.waveObject(0), 0, 3), -9.5f);
    const std::vector<std::string> lines = log();
    ASSERT_EQ(lines.size(), before + 2);
    EXPECT_NE(lines.back().find("<Manual Check: Using Filter 0 Saturation (Matrix?)>"),
              std::string::npos);
}

TEST_F(SoundMapperRecords, FilterRecordsLandWhereTheirKindMatches)
{
    struct Case
    {
        const char* type;
        int kind;
        bool on;
        int expectedLogs;
    };
    const Case cases[] = {
        {" Silk           ", 0, true, 0},  {" Cream          ", 1, true, 0},
        {" Scream         ", 2, true, 0},  {" Comb           ", 3, true, 1},
        {" Comb           ", 3, false, 0}, // an idle comb filter is not copied
    };
    for (const Case& c : cases)
    {
        Patch p;
        withGenerator(p, 0, 0, -30);
        p.text(B::kVar0Type, c.type).num(B::kVar0On, c.on ? 1 : 0);
        Record<FilterMoog_c> moog;
        moog.num(FilterMoog_c::kCutoff, 1000)
            .num(FilterMoog_c::kResonance, 40)
            .num(FilterMoog_c::kCutKeyF, 50);
        Record<FilterSV3_c> sv;
        sv.num(FilterSV3_c::kCutoff, 2000)
            .num(FilterSV3_c::kResonance, 41)
            .num(FilterSV3_c::kCutKeyF, 51);
        Record<FilterXM_c> xm;
        xm.num(FilterXM_c::kCutoff, 3000)
            .num(FilterXM_c::kResonance, 42)
            .num(FilterXM_c::kCutKeyF, 52);
        Record<FilterCM_c> comb;
        comb.num(FilterCM_c::kCutoff, 4000)
            .num(FilterCM_c::kResonance, 43)
            .num(FilterCM_c::kCutKeyF, 53);
        const size_t before = log().size();
        const int freqDefault = gen().getParam(0, G::kFilFreq)->getDefault();
        EXPECT_TRUE(load(p.bytes() + moog.bytes(0) + sv.bytes(0) + xm.bytes(0) + comb.bytes(0)));
        const int expectedFreq[] = {1000, 2000, 3000, 4000};
        const int expectedRes[] = {40, 41, 42, 43};
        const bool copied = c.kind != 3 || c.on;
        EXPECT_EQ(genInt(G::kFilFreq), copied ? expectedFreq[c.kind] : freqDefault) << c.type;
        if (copied)
        {
            EXPECT_EQ(genInt(G::kFilResonance), expectedRes[c.kind]) << c.type;
        }
        EXPECT_EQ(log().size() - before, static_cast<size_t>(c.expectedLogs)) << c.type;
    }
    // A filter record without patch globals in its load converts against
    // the routes of the sound before.
    Record<FilterMoog_c> moog;
    moog.num(FilterMoog_c::kCutoff, 555);
    Patch silk;
    withGenerator(silk, 0, 0, -30);
    silk.text(B::kVar0Type, " Silk           ");
    EXPECT_TRUE(load(silk.bytes()));
    EXPECT_TRUE(load(moog.bytes(0)));
    EXPECT_EQ(genInt(G::kFilFreq), 555);
}

TEST_F(SoundMapperRecords, TheFilterTypeChoosesTheCurve)
{
    Patch p;
    withGenerator(p, 0, 0, -30);
    p.text(B::kVar0Type, " Silk           ");
    const float flat =
        plugin.waveObject(0)->getLevel(-1, 200) - plugin.waveObject(0)->getLevel(-1, 40);
    Record<FilterMoog_c> lowpass;
    lowpass.num(FilterMoog_c::kType, 0);
    EXPECT_TRUE(load(p.bytes() + lowpass.bytes(0)));
    const float low =
        plugin.waveObject(0)->getLevel(-1, 200) - plugin.waveObject(0)->getLevel(-1, 40);
    Record<FilterMoog_c> highpass;
    highpass.num(FilterMoog_c::kType, 2);
    EXPECT_TRUE(load(p.bytes() + highpass.bytes(0)));
    const float high =
        plugin.waveObject(0)->getLevel(-1, 200) - plugin.waveObject(0)->getLevel(-1, 40);
    EXPECT_NEAR(flat, 0.0f, 0.01f);
    EXPECT_LT(low, -20.0f);
    EXPECT_GT(high, 20.0f);
}

TEST_F(SoundMapperRecords, NoiseAndFiveStageEnvelopesAreReportedWhereTheyMatter)
{
    Patch p;
    withGenerator(p, 0, 0, -30);
    withGenerator(p, 2, 1, -30, " Noise        ");
    p.text(B::kFirstEnvType + 0, " 5 Stage      ").text(B::kFirstEnvType + 4, " 5 Stage      ");
    Record<OscNoiseWPB_c> noise;
    Record<Env5s_c> env;
    const size_t before = log().size();
    EXPECT_TRUE(load(p.bytes() + noise.bytes(2) + noise.bytes(0) + env.bytes(0) + env.bytes(4)));
    const std::vector<std::string> lines = log();
    ASSERT_EQ(lines.size(), before + 2);
    EXPECT_NE(lines[before].find("<Incompatible: Using Noise Gen 2>"), std::string::npos);
    EXPECT_NE(lines[before + 1].find("<Incompatible: Using 5 Stage Envelope Osc 1>"),
              std::string::npos);
}

TEST_F(SoundMapperRecords, LfoRecordsKeepTheirRateAndShiftNoise)
{
    using A = AdvLFO_c;
    using L = LFO5_c;
    // A rate of -1 is not compared: with a synced rate the LFO's "Frequency"
    // in hertz follows its note value.
    const struct
    {
        int order, wave, rate, note;
        int lfo, expectedWave, expectedRate, expectedNote, logs;
    } cases[] = {
        {0, 4, 250, 0, 0, 6, -1, 6, 0},       // Noise: sync 0 -> 6
        {0, 5, 100, 12, 0, 7, -1, 18, 0},     // Sam&Ho: 1/16 dotted -> 1/64, the fastest
        {2, 4, 250, -13, 2, 6, 1000, -13, 0}, // Noise: 2.50 Hz -> 10.00 Hz
        {1, 0, 250, 20, 1, 0, -1, 20, 0},     // Sine keeps a fractional sync
        {7, 5, 100, 20, 3, 7, -1, 20, 1},     // Sam&Ho cannot
        {-1, 1, 100, -13, 0, 1, 100, -13, 0}, // Triangle, free
    };
    for (const auto& c : cases)
    {
        Record<AdvLFO_c> lfo;
        lfo.num(A::kWaveform, c.wave).num(A::kFrequencyHz, c.rate).num(A::kNoteValue, c.note);
        lfo.num(A::kDelay, 1500).num(A::kSymmetry, 30).num(A::kPhase, 25);
        const size_t before = log().size();
        EXPECT_TRUE(load(lfo.bytes(c.order)));
        LFO5_c& target = plugin.voice(0).lfo(c.lfo);
        EXPECT_EQ(target.getInt(0, L::kWaveform), c.expectedWave) << c.order;
        if (c.expectedRate >= 0)
        {
            EXPECT_EQ(target.getInt(0, L::kFrequencyHz), c.expectedRate) << c.order;
        }
        EXPECT_EQ(target.getInt(0, L::kFrequencyNotes), c.expectedNote) << c.order;
        EXPECT_EQ(target.getInt(0, L::kDelay), 1500);
        EXPECT_EQ(target.getInt(0, L::kSymmetry), 30);
        EXPECT_EQ(target.getInt(0, L::kPhase), 250); // 0.25 of a cycle: 25.0 %
        EXPECT_EQ(log().size() - before, static_cast<size_t>(c.logs)) << c.order;
    }
}

TEST_F(SoundMapperRecords, AdsfrEnvelopesLandOnTheEnvelopesOfTheirSlot)
{
    Patch p;
    withGenerator(p, 0, 0);
    withGenerator(p, 1, 1);
    withGenerator(p, 2, 0);
    p.text(B::kFirstEnvType + 6, " 5 Stage      ");
    using E = EnvADSFR_c;
    Record<EnvADSFR_c> env;
    env.num(E::kATime, 1234).num(E::kSLevel, 55).num(E::kASync, 3).num(E::kRCurve, 70);
    const int aTime = plugin.voice(0).envelope(5).getInt(0, 1);
    // Slot 5 (filter 0): routes 0 and 2 pass it. Slot 4: "Mod 1". Slot 6 is
    // of the five-stage kind, so its ADSFR record is ignored.
    EXPECT_TRUE(load(p.bytes() + env.bytes(5) + env.bytes(4) + env.bytes(6)));
    for (int k : {4, 6, 8})
    {
        EnvAHDSFR_c& target = plugin.voice(0).envelope(k);
        EXPECT_EQ(target.getInt(0, 1), 1234) << k;
        EXPECT_EQ(target.getInt(0, 4), 55) << k;
        EXPECT_EQ(target.getInt(0, 14), 6) << k; // "A Sync" counts twice as fine
        EXPECT_EQ(target.getInt(0, 12), 70) << k;
    }
    EXPECT_EQ(plugin.voice(0).envelope(5).getInt(0, 1), aTime);
}

TEST_F(SoundMapperRecords, ChorusAndDelayRecordsLandOnTheirSlotsEffects)
{
    Record<Chorus2_c> chorus;
    chorus.num(Chorus2_c::kTime, 321).num(Chorus2_c::kSpeed, 1234);
    Record<Delay2_c> delay;
    delay.num(Delay2_c::kTime, 2500)
        .num(Delay2_c::kFeed, 60)
        .num(Delay2_c::kWet, 70)
        .num(Delay2_c::kFilter, -40);
    EXPECT_TRUE(load(chorus.bytes(5) + delay.bytes(7) + delay.bytes(-1)));
    VariatorInst_c* chorus2 = plugin.effectModule(1, 3);
    EXPECT_EQ(chorus2->getInt(0, 1), 321);
    EXPECT_EQ(chorus2->getInt(0, 2), 1234);
    for (int slot : {5, 0})
    {
        VariatorInst_c* fx = plugin.effectModule(4, slot);
        EXPECT_EQ(fx->getInt(0, DelayMd6_c::kTime), 2500) << slot;
        EXPECT_EQ(fx->getInt(0, DelayMd6_c::kFeed), 60) << slot;
        EXPECT_EQ(fx->getInt(0, DelayMd6_c::kWet), 70) << slot;
        // The older filter value becomes the delay's low-pass cutoff.
        EXPECT_LT(fx->getInt(0, DelayMd6_c::kCutLo), 15000) << slot;
        EXPECT_EQ(fx->getInt(0, DelayMd6_c::kCutHi), 10) << slot;
    }
}

namespace
{

// A note of 40 blocks from an opened product object, left channel.
std::vector<float> playNote(Veltrana_c& plugin)
{
    AEffect* effect = plugin.getAeffect();
    testsupport::MidiMessage on(0x90, 45, 100);
    effect->dispatcher(effect, effProcessEvents, 0, 0, on.events(), 0.0f);
    std::vector<float> heard;
    std::vector<float> left(256), right(256);
    float* outputs[2] = {left.data(), right.data()};
    for (int b = 0; b < 40; ++b)
    {
        effect->processReplacing(effect, nullptr, outputs, 256);
        heard.insert(heard.end(), left.begin(), left.end());
    }
    return heard;
}

} // namespace

TEST_F(SoundMapperRecords, AConvertedSoundPlaysAsTheProgramItBecomes)
{
    // The records change the wave objects' arrays step by step (profiles,
    // octave shifts, the sub-octave's sum, filter curves); whatever they
    // leave must be what the voices play, exactly as a fresh instance plays
    // the program the load became.
    ASSERT_GT(importrig::loadProgram(plugin, brunholt::fourGeneratorSound()), 0);
    void* data = nullptr;
    const VstIntPtr size = plugin.dispatcher(effGetChunk, 1, 0, &data, 0.0f);
    ASSERT_GT(size, 0);
    std::vector<uint8_t> program(static_cast<const uint8_t*>(data),
                                 static_cast<const uint8_t*>(data) + size);
    const std::vector<float> imported = playNote(plugin);

    Veltrana_c fresh{testsupport::FakeHost::callback()};
    testsupport::UiLockHeld freshHeld{fresh}; // as the host's dispatcher holds it
    importrig::start(fresh);
    ASSERT_GT(fresh.dispatcher(effSetChunk, 1, size, program.data(), 0.0f), 0);
    const std::vector<float> converted = playNote(fresh);
    fresh.close();

    double energy = 0.0;
    for (float x : imported)
        energy += static_cast<double>(x) * x;
    EXPECT_GT(energy, 1.0);
    EXPECT_EQ(imported, converted);
}
