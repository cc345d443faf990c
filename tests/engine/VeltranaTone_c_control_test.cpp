// The voice's control loop: modulator timing and per-tick values that do not
// depend on how a block is split into render calls, the end of a voice after
// its release, the filter envelope's direction, and what only the lead voice
// writes.
#include "VoiceRig.h"

#include "support/AudioAnalysis.h"

#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

namespace
{
using voicerig::kRateHz;
using voicerig::VoiceRig;
using E = EnvAHDSFR_c;
using G = GenVeltrana_c;
using V = VeltranaTone_c;

constexpr int kMainLevelStream = G::kMainLevelInput;

// Sample time at which the "Main" envelope's attack first reaches the top,
// read from the main level the voice hands the oscillators, one value per tick.
int attackTopSample(int callSamples)
{
    VoiceRig rig;
    rig.setGlobal(V::kGloVelToVol, 0);                 // main volume 1
    rig.setEnvelope(V::kMainEnvelope, E::kATime, 100); // 0.1 s, straight
    rig.start(0, 69);
    for (int time = 0; time < 2 * 4410; time += callSamples)
    {
        rig.renderCall(0, callSamples);
        const int ticks = (callSamples + V::kTickSamples - 1) / V::kTickSamples;
        for (int t = 0; t < ticks; ++t)
            if (rig.stream(kMainLevelStream, t) >= 0.999f)
                return time + std::min((t + 1) * V::kTickSamples, callSamples);
    }
    return -1;
}

TEST(VeltranaToneControl, ModulatorTimingDoesNotDependOnTheCallSize)
{
    const int reference = attackTopSample(64);
    ASSERT_NEAR(reference, 4410, 16);
    // 61 leaves a partial tick of 5 samples in every call: the envelopes count
    // it as a tick and get one back every third call. 4 samples is half a tick.
    for (int call : {61, 4, 13, 37, 1})
        EXPECT_NEAR(attackTopSample(call), reference, 2 * V::kTickSamples)
            << call << "-sample calls";
}

constexpr int kTickValueSamples = 12480;
constexpr int kNoteOffSample = 8640;

// Per tick: the pitch, the "Amp 1" level and the main level the voice hands
// the first oscillator, through attack, decay, sustain and release.
std::vector<float> tickValues(int callSamples)
{
    VoiceRig rig;
    for (int e : {0, V::kMainEnvelope})
    {
        rig.setEnvelope(e, E::kATime, 20 + e);
        rig.setEnvelope(e, E::kDTime, 50);
        rig.setEnvelope(e, E::kSLevel, 60);
        rig.setEnvelope(e, E::kRTime, 30);
    }
    rig.setLfo(0, LFO5_c::kFrequencyHz, 3700); // steps within most calls
    rig.start(0, 57);
    std::vector<float> values;
    const int ticks = callSamples / V::kTickSamples;
    // Both lengths divide by every call size.
    for (int call = 0; call < kTickValueSamples / callSamples; ++call)
    {
        if (call == kNoteOffSample / callSamples) rig.noteOff(0);
        rig.renderCall(0, callSamples);
        for (int t = 0; t < ticks; ++t)
            for (int s : {int{G::kInPitch}, int{G::kInAmplitude}, kMainLevelStream})
                values.push_back(rig.stream(s, t));
    }
    return values;
}

TEST(VeltranaToneControl, TickValuesDoNotDependOnTheCallSize)
{
    // One tick per call against whole calls and the sizes between: the
    // modulators take the same steps, whether they move within a call or hold.
    const std::vector<float> oneTick = tickValues(8);
    ASSERT_EQ(oneTick.size(), 3u * kTickValueSamples / 8);
    for (int call : {16, 24, 40, 64})
    {
        const std::vector<float> values = tickValues(call);
        ASSERT_EQ(values.size(), oneTick.size());
        for (size_t i = 0; i < values.size(); ++i)
            ASSERT_EQ(values[i], oneTick[i])
                << call << "-sample calls, tick " << i / 3 << ", value " << i % 3;
    }
}

TEST(VeltranaToneControl, PartialTicksAddUpToATickBackOnTheThirdCall)
{
    VoiceRig rig;
    rig.start(0, 69);
    const int expected[] = {3, 6, 1, 4, 7, 2};
    for (int debt : expected)
    {
        rig.renderCall(0, 61);
        EXPECT_EQ(rig.voice().subTickDebt(), debt);
    }
}

TEST(VeltranaToneControl, VoiceEndsAfterItsReleaseAndTheNextCallIsSilent)
{
    for (int releaseMs : {40, 250})
    {
        VoiceRig rig;
        rig.setEnvelope(V::kMainEnvelope, E::kRTime, releaseMs);
        rig.setEnvelope(0, E::kRTime, releaseMs); // "Amp 1" lasts as long
        rig.start(0, 69);
        rig.render(0, 4096);
        rig.noteOff(0);
        std::vector<float> audio;
        int samples = 0;
        while (!rig.voice().hasEnded() && samples < 44100)
        {
            audio.clear();
            EXPECT_FALSE(rig.renderCall(0, 64, &audio));
            samples += 64;
        }
        ASSERT_TRUE(rig.voice().hasEnded());
        // The release curve is planned in ticks; it ends within a call of its time.
        EXPECT_NEAR(samples, releaseMs * kRateHz / 1000.0, 128) << releaseMs << " ms";
        EXPECT_GT(testsupport::rms(audio), 0.0) << "the call in which it ends still sounds";
        audio.clear();
        EXPECT_TRUE(rig.renderCall(0, 64, &audio));
        EXPECT_EQ(testsupport::rms(audio), 0.0);
    }
}

TEST(VeltranaToneControl, FilterEnvelopeDepthMovesTheCutoffUpOrDown)
{
    // The "Cut 1" envelope holds 1 (its defaults); the cutoff the oscillator
    // gets moves from the unmodulated cutoff F toward 1 (positive depth) or
    // toward 0 (negative), by the depth's share.
    auto cutoff = [](int depthRaw)
    {
        VoiceRig rig;
        rig.setGenerator(G::kFilEnvDepth, depthRaw);
        rig.start(0, 69);
        rig.render(0, 640);
        return rig.stream(G::kInCutoff, 7);
    };
    const float f = cutoff(0);
    ASSERT_GT(f, 0.05f);
    ASSERT_LT(f, 0.95f);
    EXPECT_NEAR(cutoff(-50), f * 0.5f, 1e-4f);
    EXPECT_NEAR(cutoff(50), f + (1.0f - f) * 0.5f, 1e-4f);
    EXPECT_NEAR(cutoff(-100), 0.0f, 1e-4f);
}

TEST(VeltranaToneControl, PitchBendMovesTheCutoffByTheFiltersKeyTracking)
{
    // A bend of 12 semitones (0.25 pitch units) moves the cutoff by
    // 0.4 x "Fil Pit Track" of it, unless "Pitch Bend to Filter" is off.
    auto cutoff = [](float bend, int pitchTrackRaw, bool toFilter)
    {
        VoiceRig rig;
        rig.controllers.setBend(bend);
        rig.setGlobal(V::kGloPitchBendUp, 12);
        rig.setGlobal(V::kGloFirstBendToFilter, toFilter ? 1 : 0);
        rig.setGenerator(G::kFilPitTrack, pitchTrackRaw);
        rig.start(0, 69);
        rig.render(0, 640);
        return rig.stream(G::kInCutoff, 7);
    };
    const float still = cutoff(0.0f, 100, true);
    EXPECT_NEAR(cutoff(1.0f, 100, true) - still, 0.1f, 1e-4f);
    EXPECT_NEAR(cutoff(1.0f, -50, true) - cutoff(0.0f, -50, true), -0.05f, 1e-4f);
    EXPECT_NEAR(cutoff(1.0f, 100, false), still, 1e-6f);
}

TEST(VeltranaToneControl, OnlyTheLeadVoiceWritesEffectStreamsAndTheArpGate)
{
    for (bool lead : {true, false})
    {
        VoiceRig rig;
        rig.voice().registerAuxDestination(V::kDstFirstEffect, 0, true);
        rig.matrix.route(0, V::kSrcConstant, 0.25f, V::kDstFirstEffect);
        rig.matrix.route(1, V::kSrcConstant, 0.5f, V::kDstArpGate);
        rig.instrument.setArpGateModValue(-1.0f);
        const int effectStream = V::kGeneratorStreams;
        std::fill_n(rig.streams.begin() + effectStream * V::kTickStreamFloats, V::kTickStreamFloats,
                    -1.0f);
        rig.start(0, 69);
        rig.renderCall(0, 64, nullptr, lead);
        // A unipolar source's amount counts double on these additive destinations.
        EXPECT_FLOAT_EQ(rig.stream(effectStream, 3), lead ? 0.5f : -1.0f) << "lead " << lead;
        EXPECT_FLOAT_EQ(rig.instrument.getArpGateMod(), lead ? 1.0f : -1.0f) << "lead " << lead;
    }
}

TEST(VeltranaToneControl, LeadVoicesTakingTurnsEachLeaveTheirOwnEffectStreamValues)
{
    // The effect streams are the plug-in's, not the voice's: a lead voice
    // whose last whole call wrote them writes them again once another lead
    // voice has, even when its own values have not moved. Each voice calls
    // under its own wheel position, so the two write different values.
    VoiceRig rig(2);
    const int effectStream = V::kGeneratorStreams;
    const float wheel[2] = {0.25f, -0.5f};
    float own[2] = {};
    rig.matrix.route(0, V::kSrcPitchWheel, 0.5f, V::kDstFirstEffect);
    for (int v = 0; v < 2; ++v)
    {
        rig.voice(v).registerAuxDestination(V::kDstFirstEffect, 0, true);
        rig.start(v, 60 + v);
        rig.controllers.setBend(wheel[v]);
        rig.renderCall(v, 32);
        own[v] = rig.stream(effectStream, 0);
    }
    ASSERT_NE(own[0], own[1]);
    const int turns[][2] = {{0, 32}, {0, 32}, {1, 32}, {1, 16}, {0, 16}, {1, 64}, {0, 8}, {0, 64}};
    for (const auto& [v, n] : turns)
    {
        rig.controllers.setBend(wheel[v]);
        rig.renderCall(v, n);
        for (int t = 0; t < (n + V::kTickSamples - 1) / V::kTickSamples; ++t)
            ASSERT_EQ(rig.stream(effectStream, t), own[v])
                << "voice " << v << ", " << n << "-sample call, slot " << t;
    }
}

TEST(VeltranaToneControl, VoicesTakingTurnsEachHandTheirGeneratorTheirOwnSteadyValues)
{
    // Each note draws its own resonance drift, so two voices hand different
    // steady resonances to their generators. Whole calls, short calls and
    // calls of one voice in a row take turns: after each call the slots it
    // filled hold the caller's own value, whatever the caller's own short
    // calls left there.
    const int resonance = G::kInResonance;
    VoiceRig rig(2);
    rig.setGlobal(V::kGloExactness, 90);
    float own[2] = {};
    for (int v = 0; v < 2; ++v)
    {
        rig.start(v, 60 + v);
        rig.renderCall(v, 64, nullptr, v == 0);
        own[v] = rig.stream(resonance, 0, v);
    }
    ASSERT_NE(own[0], own[1]);
    // Short calls of one voice in a row: a longer one after a shorter fills
    // slots the shorter left to the other voice.
    const int turns[][2] = {{0, 64}, {1, 64}, {0, 5},  {0, 64}, {1, 24}, {0, 5},  {0, 64}, {1, 64},
                            {1, 64}, {0, 64}, {0, 64}, {1, 5},  {1, 64}, {0, 24}, {0, 64}, {1, 64},
                            {0, 16}, {0, 40}, {1, 32}, {0, 32}, {0, 16}, {0, 32}, {1, 40}, {1, 64}};
    for (const auto& [v, n] : turns)
    {
        rig.renderCall(v, n, nullptr, v == 0);
        for (int t = 0; t < (n + V::kTickSamples - 1) / V::kTickSamples; ++t)
            ASSERT_EQ(rig.stream(resonance, t, v), own[v])
                << "voice " << v << ", " << n << "-sample call, slot " << t;
    }
}

// An LFO's speed follows the wheel routed to it from call to call while the
// note lasts; the next note of the voice without that routing runs the LFO
// at its own speed, wherever the wheel is.
TEST(VeltranaToneControl, AnLfoSpeedFollowsItsRoutingOnlyWhileANoteHasIt)
{
    VoiceRig rig;
    const struct
    {
        float amount;
        bool routed;
    } notes[] = {{0.5f, true}, {0.0f, false}, {-0.25f, true}, {0.0f, false}};
    for (const auto& [amount, routed] : notes)
    {
        rig.matrix.route(0, V::kSrcModWheel, amount, routed ? V::kDstFirstLfoSpeed + 2 : -1);
        rig.start(0, 60, 100, true);
        double last = 1.0;
        for (const auto& [wheel, call] : {std::pair{0.2f, 32}, {0.7f, 5}, {1.0f, 64}})
        {
            rig.controllers.setModWheel(wheel);
            rig.renderCall(0, call);
            const double factor = rig.voice().lfo(2).speedFactor();
            if (routed)
                EXPECT_NE(factor, last) << "amount " << amount << ", wheel " << wheel;
            else
                EXPECT_EQ(factor, 1.0) << "wheel " << wheel;
            last = factor;
        }
    }
}

} // namespace
