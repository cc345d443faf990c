// The voice measured on its rendered audio: pitch of a key, transposition,
// note drift ("Exactness") and its keeping on a reused voice, velocity to
// main volume, pitch bend, glide, and the doubling of matrix amounts.
#include "VoiceRig.h"

#include "instrument/LevelArray_c.h"
#include "support/AudioAnalysis.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace
{
using voicerig::kBusRateHz;
using voicerig::VoiceRig;
using G = GenVeltrana_c;
using V = VeltranaTone_c;

double keyHz(double key)
{
    return 440.0 * std::exp2((key - 69.0) / 12.0);
}

double cents(double hz, double referenceHz)
{
    return 1200.0 * std::log2(hz / referenceHz);
}

std::vector<float> slice(const std::vector<float>& x, double fromSec, double toSec)
{
    const size_t a = static_cast<size_t>(fromSec * kBusRateHz);
    const size_t b = std::min(x.size(), static_cast<size_t>(toSec * kBusRateHz));
    return std::vector<float>(x.begin() + static_cast<std::ptrdiff_t>(a),
                              x.begin() + static_cast<std::ptrdiff_t>(b));
}

// Pitch of a held note after its attack.
double notePitchHz(VoiceRig& rig, int key, int velocity = 100, bool reuse = false)
{
    rig.start(0, key, velocity, reuse);
    const std::vector<float> out = rig.render(0, static_cast<int>(0.15 * voicerig::kRateHz));
    return testsupport::peakFrequencyHz(slice(out, 0.05, 0.15), kBusRateHz);
}

std::string sawProfile()
{
    LevelArray_c p(WavetableSet_c::kWaveEntries, true);
    for (int k = 1; k < WavetableSet_c::kWaveEntries; ++k)
        p.setLevel(k, static_cast<float>(-20.0 * std::log10(k)));
    return p.toString();
}

TEST(VeltranaTone, KeysSoundAtTheirPitch)
{
    struct Case
    {
        int key;
        int semitone;
        double hz;
    };
    for (const Case c :
         {Case{69, 0, 440.0}, Case{60, 0, 261.6256}, Case{69, 12, 880.0}, Case{57, -12, 110.0}})
    {
        VoiceRig rig;
        rig.setGenerator(G::kOscSemitone, c.semitone);
        EXPECT_NEAR(notePitchHz(rig, c.key), c.hz, 0.05)
            << "key " << c.key << " semitone " << c.semitone;
    }
}

TEST(VeltranaTone, GlobalSetDeclaredAfterBindingStillServesTheNotes)
{
    VoiceRig rig(1, false, true);
    EXPECT_NEAR(notePitchHz(rig, 69), 440.0, 0.05);
}

TEST(VeltranaTone, ExactnessScattersNotesWithinItsRange)
{
    VoiceRig exact;
    for (int n = 0; n < 4; ++n)
        EXPECT_NEAR(notePitchHz(exact, 69), 440.0, 0.01) << "note " << n;

    VoiceRig loose;
    loose.setGlobal(V::kGloExactness, 90);
    double lowest = 1e9, highest = -1e9;
    for (int n = 0; n < 8; ++n)
    {
        const double c = cents(notePitchHz(loose, 69), 440.0);
        EXPECT_LE(std::fabs(c), 7.6 + 0.05) << "note " << n;
        lowest = std::min(lowest, c);
        highest = std::max(highest, c);
    }
    EXPECT_GT(highest - lowest, 1.0); // the notes do scatter
}

TEST(VeltranaTone, ReusedVoiceKeepsItsDrift)
{
    VoiceRig rig;
    rig.setGlobal(V::kGloExactness, 90);
    for (int n = 0; n < 2; ++n)
    {
        const double first = notePitchHz(rig, 69);
        EXPECT_NEAR(notePitchHz(rig, 69, 100, true), first, 0.005) << "note " << n;
    }
}

TEST(VeltranaTone, VelocitySetsTheMainVolume)
{
    // Main volume 1 + velocity (bipolar) x "Vel->Vol": velocity 127 is
    // bipolar 1, velocity 1 close to -1.
    auto level = [](int velocity, int velToVol)
    {
        VoiceRig rig;
        rig.setGlobal(V::kGloVelToVol, velToVol);
        rig.start(0, 69, velocity);
        return testsupport::rms(rig.render(0, 8820), 2000);
    };
    EXPECT_NEAR(level(127, 0) / level(1, 0), 1.0, 1e-3);
    const double lowBipolar = 2.0 * std::exp((1.0 - 127.0) * 0.05) - 1.0;
    EXPECT_NEAR(level(127, 73) / level(1, 73), 1.73 / (1.0 + lowBipolar * 0.73), 0.01);
}

TEST(VeltranaTone, PitchBendFollowsItsRangeAndSwitch)
{
    struct Case
    {
        float bend;
        int up, down;
        bool toGenerator;
        double semitones;
    };
    for (const Case c : {Case{1.0f, 2, 2, true, 2.0}, Case{-1.0f, 2, 12, true, -12.0},
                         Case{0.5f, 24, 2, true, 12.0}, Case{1.0f, 12, 12, false, 0.0}})
    {
        VoiceRig rig;
        rig.controllers.setBend(c.bend);
        rig.setGlobal(V::kGloPitchBendUp, c.up);
        rig.setGlobal(V::kGloPitchBendDown, c.down);
        rig.setGlobal(V::kGloFirstBendToGen, c.toGenerator ? 1 : 0);
        // The oscillator turns pitch offsets into rates with a cubic
        // approximation of 2^t, a few cents off over an octave.
        EXPECT_NEAR(cents(notePitchHz(rig, 69), keyHz(69 + c.semitones)), 0.0, 8.0)
            << "bend " << c.bend;
    }
}

// Pitch over the first 0.4 s of key 60 played after key 48.
std::vector<double> glidePitches(VoiceRig& rig)
{
    rig.start(0, 48);
    rig.render(0, 2048);
    rig.firstNote = false;
    rig.start(0, 60);
    const std::vector<float> out = rig.render(0, static_cast<int>(0.45 * voicerig::kRateHz));
    std::vector<double> hz;
    for (double t : {0.01, 0.1, 0.35}) // window centres
        hz.push_back(testsupport::peakFrequencyHz(slice(out, t - 0.01, t + 0.01), kBusRateHz));
    return hz;
}

TEST(VeltranaTone, GlideMovesThePitchFromThePreviousKey)
{
    VoiceRig rig;
    rig.setGlide(RampGlide_c::kGlideMode, RampGlide_c::kOn);
    rig.setGlide(RampGlide_c::kTime, 200); // 0.2 s
    const std::vector<double> hz = glidePitches(rig);
    EXPECT_LT(hz[0], keyHz(49.0));                       // starts near key 48
    EXPECT_NEAR(hz[1], keyHz(54.0), keyHz(54.0) * 0.03); // half-way in pitch
    EXPECT_NEAR(hz[2], keyHz(60.0), 1.0);
}

TEST(VeltranaTone, GlideOfTheKeyLevelOffKeepsThePitchStill)
{
    VoiceRig rig;
    rig.setGlide(RampGlide_c::kGlideMode, RampGlide_c::kOn);
    rig.setGlide(RampGlide_c::kTime, 200);
    rig.setGlobal(V::kGloGlideKeyLevel, 0);
    for (double hz : glidePitches(rig))
        EXPECT_NEAR(hz, keyHz(60.0), 1.0);
}

TEST(VeltranaTone, GlideReachesAnUntrackedOscillatorOnlyInBendMode)
{
    VoiceRig rig;
    rig.setGlide(RampGlide_c::kGlideMode, RampGlide_c::kOn);
    rig.setGlide(RampGlide_c::kTime, 200);
    rig.setGenerator(G::kOscTrack, 0);
    rig.start(0, 48);
    rig.render(0, 2048);
    rig.firstNote = false;
    rig.start(0, 60);
    const std::vector<float> out = rig.render(0, static_cast<int>(0.45 * voicerig::kRateHz));
    // The fixed note throughout, not gliding.
    EXPECT_NEAR(testsupport::peakFrequencyHz(slice(out, 0.0, 0.15), kBusRateHz),
                testsupport::peakFrequencyHz(slice(out, 0.3, 0.45), kBusRateHz), 0.3);
}

TEST(VeltranaTone, BendModeStartsEveryNoteAwayAndBendsHome)
{
    for (bool track : {true, false})
    {
        VoiceRig rig;
        rig.setGlide(RampGlide_c::kGlideMode, RampGlide_c::kBendMode);
        rig.setGlide(RampGlide_c::kBend, 12);
        rig.setGlide(RampGlide_c::kTime, 200);
        rig.setGenerator(G::kOscTrack, track ? 1 : 0);
        rig.start(0, 69);
        const std::vector<float> out = rig.render(0, static_cast<int>(0.45 * voicerig::kRateHz));
        const double end = testsupport::peakFrequencyHz(slice(out, 0.35, 0.45), kBusRateHz);
        const double start = testsupport::peakFrequencyHz(slice(out, 0.0, 0.02), kBusRateHz);
        // Without key tracking the oscillator plays its fixed note, and the
        // bend still reaches it.
        EXPECT_NEAR(start / end, 2.0, 0.12) << "track " << track;
    }
}

// Level of partial 2 against partial 1 of key 57 (220 Hz).
double secondPartialRatio(const std::vector<float>& out)
{
    const std::vector<float> held = slice(out, 0.05, 0.25);
    return testsupport::componentAmplitude(held, kBusRateHz, 440.0) /
           testsupport::componentAmplitude(held, kBusRateHz, 220.0);
}

TEST(VeltranaTone, ModWheelAmountIsDoubledOnTheWaveMixButNotOnPitch)
{
    // Wave A a sine, Wave B a saw; "Wave Mix" 0 % plays A alone.
    VoiceRig rig(1, true);
    WaveROMVeltrana_c& wave = *rig.waveSet.waves[0];
    rig.waveSet.holders[0]->getRow(0)[WaveROMVeltrana_c::kParamWaveB].setString(sawProfile());
    wave.renderTarget(1);
    auto render = [&rig, &wave](int mixPercent, float wheel, float amount, int destination)
    {
        wave.setInt(0, WaveROMVeltrana_c::kParamWaveMix, mixPercent); // raw 0..100 = 0..1
        rig.controllers.setModWheel(wheel);
        rig.matrix.route(0, V::kSrcModWheel, amount, destination);
        rig.start(0, 57);
        return rig.render(0, static_cast<int>(0.25 * voicerig::kRateHz));
    };
    const double half = secondPartialRatio(render(50, 0.0f, 0.0f, -1));
    const double quarter = secondPartialRatio(render(25, 0.0f, 0.0f, -1));
    ASSERT_GT(half, quarter * 1.5);
    // 0.5 of the full wheel moves the mix by 1.0, from A alone to the middle.
    EXPECT_NEAR(secondPartialRatio(render(0, 1.0f, 0.5f, V::kDstOscFirst + V::kOscWaveMix)), half,
                half * 0.05);

    // On pitch 0.5 is 24 semitones (up to the oscillator's approximation of 2^t), not 48.
    const std::vector<float> pitched = render(0, 1.0f, 0.5f, V::kDstOscFirst + V::kOscPitch);
    EXPECT_NEAR(cents(testsupport::peakFrequencyHz(slice(pitched, 0.05, 0.25), kBusRateHz), 880.0),
                0.0, 12.0);
}

TEST(VeltranaTone, DoubledAmountsFollowSourcesDestinationsAndChains)
{
    const int lfo = V::kSrcFirstLfo;
    const int wheel = V::kSrcModWheel;
    const int wheelSub = V::kSrcModWheelSub;
    const int depth1 = V::kDstFirstAmount;
    struct Route
    {
        int slot, source, destination;
    };
    struct Case
    {
        const char* name;
        std::vector<Route> routes;
        std::vector<bool> doubled; // slots 0..
    };
    const std::vector<Case> cases = {
        {"wheel to wave mix", {{0, wheel, V::kOscWaveMix}}, {true}},
        {"wheel to pitch", {{0, wheel, V::kOscPitch}}, {false}},
        {"wheel to main pitch", {{0, wheel, V::kDstMainPitch}}, {false}},
        {"sub source", {{0, wheelSub, V::kOscWaveMix}}, {false}},
        {"bipolar source", {{0, lfo, V::kOscWaveMix}}, {false}},
        {"multiplicative destination", {{0, wheel, V::kOscVolume}}, {false}},
        {"amount of a later doubled slot",
         {{0, lfo, depth1 + 1}, {1, wheel, V::kDstFilterFirst}},
         {true, true}},
        {"amount of an earlier plain slot",
         {{0, lfo, V::kDstFilterFirst}, {1, wheel, depth1}},
         {false, false}},
        {"chain to a doubled end",
         {{0, lfo, depth1 + 1}, {1, lfo, depth1 + 2}, {2, wheel, V::kOscWaveMix}},
         {true, true, true}},
        {"mutual loop", {{0, wheel, depth1 + 1}, {1, wheel, depth1}}, {false, false}},
    };
    for (const Case& c : cases)
    {
        VoiceRig rig;
        for (const Route& r : c.routes)
            rig.matrix.route(r.slot, r.source, 0.5f, r.destination);
        rig.start(0, 60);
        for (size_t s = 0; s < c.doubled.size(); ++s)
            EXPECT_EQ(rig.voice().isDoubled(static_cast<int>(s)), c.doubled[s])
                << c.name << ", slot " << s;
    }
}

TEST(VeltranaTone, MonLfoTakesThePartsSharedPhase)
{
    // LFO 1 (a triangle: 1 at a quarter cycle, -1 at three quarters) moves
    // the main pan; a note that is not the channel's first starts the LFO
    // where the part's phase channel stands in "Mon" mode, at its own
    // "Phase" otherwise.
    for (int mode : {0, V::kLfoModeMon})
    {
        VoiceRig rig;
        rig.setGlobal(V::kGloFirstLfoMode, mode);
        rig.setLfo(0, LFO5_c::kPhase, 250); // 25 %
        rig.matrix.route(0, V::kSrcFirstLfo, 0.5f, V::kDstMainPan);
        rig.voice().syncPhases[0] = 0.75;
        rig.firstNote = false;
        rig.start(0, 69);
        rig.renderCall(0, 8);
        const float pan = rig.stream(G::kInPan, 0);
        EXPECT_NEAR(pan, mode == V::kLfoModeMon ? -0.5f : 0.5f, 0.01f) << "mode " << mode;
    }
}

} // namespace
