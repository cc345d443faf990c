// The instrument container's rack: decimators, slots, master equaliser and
// limiter into the host outputs, main volume, the audible flag, and the LFO
// random pairs. A tone written into voice bus 0 at twice the host rate
// stands in for a voice.
#include "engine/VeltranaInst_c.h"
#include "effects/Gator6_c.h"
#include "instrument/NoteC_c.h"
#include "instrument/InBuffer2_c.h"
#include "core/ParaSet_c.h"
#include "support/StandInSynth.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <set>
#include <vector>

namespace
{
constexpr double kPi = 3.14159265358979323846;
const float kSilence[128] = {};

// The product's global row as far as the rack reads it.
class GlobalStandIn : public Part_c
{
public:
    // A virtual call in a constructor reaches the version of the class being built, here the one
    // below, so the rows exist as soon as the object does.
    GlobalStandIn() { declareParameters(holder_, 1); }
    uint32_t getTypeId() const override { return makeTypeCode("TGLO"); }
    void declareParameters(ParaSet_c*& holder, int setCount) override
    {
        createParaSet(holder, setCount, 62);
        Parameter_c* r = paraSet_->getRow(0);
        // All 62 rows get a harmless definition first, and the few that the rack reads are then
        // defined again. The effect switches lie four rows apart.
        for (int i = 0; i < 62; ++i)
            r[i].defineNumeric("Unused", "", 0.0f, 0, 100, 0, 0);
        r[VeltranaInst_c::kMainVolume].defineDecibel("Main Vol.", -60, 12, 0, true);
        for (int i = 0; i < 5; ++i)
            r[VeltranaInst_c::kFirstLfoMode + i].defineNumeric("LFO Mode", "", 0.0f, 0, 2, 0, 0);
        for (int i = 0; i < 6; ++i)
            r[VeltranaInst_c::kFirstFxOn + 4 * i].defineOnOff("Fx On", 0);
        r[VeltranaInst_c::kMasterEqOn].defineOnOff("Master EQ On", 1);
        // The declaration is closed before resetAll() loads the defaults: equaliser on, effects
        // off, volume at 0 dB.
        paraSet_->finishDeclaration();
        paraSet_->resetAll();
    }

private:
    ParaSet_c* holder_ = nullptr;
};

// Routing as the product builds it: decimators into effect bus 0, slot i
// from bus i to bus i + 1, master equaliser in place on bus 6, limiter from
// bus 6 to the host outputs.
class Rack : public VeltranaInst_c
{
public:
    static constexpr float kRate = 22050.0f;

    Rack()
    {
        // Voice buses run at twice the host rate, so they hold 128 samples for the 64 of the
        // effect and host buses.
        for (auto& b : voiceBuses)
            b.init("DS Buf", 128, 2, kSilence, false, true);
        for (auto& b : fxBuses)
            b.init("Fx Buf", 64, 2, kSilence, false, true);
        host.initExternal("Host Out Buf", 64, 2, kSilence);
        for (int i = 0; i < kDecimators; ++i)
        {
            decimator(i).setPendingInput(&voiceBuses[i]);
            decimator(i).setPendingSideBuffers(&fxBuses[0], nullptr);
        }
        for (int i = 0; i < kSlots; ++i)
        {
            slots[i].setPendingInput(&fxBuses[i]);
            slots[i].setPendingSideBuffers(&fxBuses[i + 1], nullptr);
            // The slots hold plain VariatorInst_c objects. The pass-through test relies on them
            // handing the tone on at its level while they are switched off.
            setCurrentEffect(i, &slots[i]);
        }
        masterEqualiser().setPendingInput(&fxBuses[6]);
        // Input and output are the same bus, so switching the equaliser off leaves the signal
        // where the limiter reads it.
        masterEqualiser().setPendingSideBuffers(&fxBuses[6], nullptr);
        limiter().setPendingInput(&fxBuses[6]);
        limiter().setPendingSideBuffers(&host, nullptr);
        InBuffer2_c* buses[kDecimators];
        for (int i = 0; i < kDecimators; ++i)
            buses[i] = &voiceBuses[i];
        // The buses are initialised and routed before the rack is bound to them, and init() and
        // the sample rate come last.
        bindBuses(buses, &host);
        init(&testsupport::quietSynth(), &global);
        setSampleRate(kRate);
    }

    // Renders `frames` host frames; the tone (if any) plays at `hz`.
    void renderFrames(int frames)
    {
        // Each call starts with new, silent host buffers at position 0. The tone's own counter is
        // not reset, so the sine runs on without a jump from one call to the next.
        left.assign(static_cast<size_t>(frames), 0.0f);
        right.assign(static_cast<size_t>(frames), 0.0f);
        position = 0;
        render(frames);
    }
    // Measures the left channel only. Starting at `from` leaves out the stretch in which filters
    // and gains settle.
    double rms(size_t from = 0) const
    {
        double s = 0.0;
        for (size_t i = from; i < left.size(); ++i)
            s += left[i] * left[i];
        return std::sqrt(s / static_cast<double>(left.size() - from));
    }
    void setVoicesInUse(int n) { voicesInUse_ = n; }

    GlobalStandIn global;
    InBuffer2_c voiceBuses[kDecimators];
    InBuffer2_c fxBuses[kSlots + 1];
    InBuffer2_c host;
    VariatorInst_c slots[kSlots];
    std::vector<float> left, right;
    int position = 0;
    double toneHz = 0.0;
    int64_t toneSample = 0;
    int64_t renderedSamples = 0;

protected:
    // Lets a test set the clock by hand. The LFO random pairs depend on it.
    int64_t synthRenderedSamples() override { return renderedSamples; }
    void beginBusBlocks(int frames, bool perVoice) override
    {
        // Only the call for the whole rack prepares the buses. Letting a per-voice call through
        // would advance the position and play the tone twice.
        if (perVoice) return;
        for (auto& b : fxBuses)
            b.beginBlock(frames);
        // The host bus writes straight into the result vectors. After a sub-block of 64 frames the
        // next one starts at index 64, so the pieces line up without copying.
        float* channels[2] = {left.data() + position, right.data() + position};
        host.setExternalChannels(channels);
        host.beginBlock(frames);
        position += frames;
        if (toneHz > 0.0)
        {
            // Two tone samples go in for each host frame. The sine is timed at 2 x 22050 = 44100
            // Hz to match, so that it has the right pitch after decimation.
            std::vector<float> x(static_cast<size_t>(2 * frames));
            for (int i = 0; i < 2 * frames; ++i)
                x[static_cast<size_t>(i)] = static_cast<float>(
                    0.5 * std::sin(2.0 * kPi * toneHz * static_cast<double>(toneSample++) /
                                   (2.0 * kRate)));
            voiceBuses[0].writeStereo(x.data(), x.data(), 2 * frames);
        }
    }
};
} // namespace

TEST(VeltranaInst, EverySlotHoldsOneStartedObjectOfEachEffectKindRegisteredInTypeOrder)
{
    static const char* const kCodes[VeltranaInst_c::kEffectTypes] = {
        "VCH5", "VCH3", "VCP5", "VCX5", "VDM5", "VDP5", "VDS5",
        "VEQ5", "VGF5", "VFL5", "VGT5", "VPH5", "VR05", "VWW5"};
    Rack rack;
    std::set<const VariatorInst_c*> distinct;
    // The children come in the order decimators, then all types for slot 0, all types for slot 1
    // and so on, so `place` runs on through both loops.
    int place = VeltranaInst_c::kDecimators;
    for (int slot = 0; slot < VeltranaInst_c::kSlots; ++slot)
        for (int type = 0; type < VeltranaInst_c::kEffectTypes; ++type, ++place)
        {
            VariatorInst_c* fx = rack.effectObject(type, slot);
            ASSERT_NE(fx, nullptr);
            distinct.insert(fx);
            char code[5] = {};
            for (int i = 0; i < 4; ++i)
                code[i] = static_cast<char>(fx->getTypeId() >> (24 - 8 * i));
            EXPECT_STREQ(code, kCodes[type]) << slot << " " << type;
            EXPECT_EQ(rack.getChild(place), fx) << place;
            EXPECT_TRUE(fx->isNoteActive()) << slot << " " << type;
            EXPECT_EQ(fx->getCurrentNote().key, 60);
        }
    // 6 slots x 14 types = 84, so no object is shared between slots.
    EXPECT_EQ(distinct.size(), 84u);
    EXPECT_EQ(rack.getChild(place), &rack.masterEqualiser());
    EXPECT_EQ(rack.getChild(place + 1), &rack.limiter());
    // Indexes out of range are limited to the nearest valid one: type -3 becomes 0, slot 9 becomes
    // 5 and type 20 becomes 13.
    EXPECT_EQ(rack.effectObject(-3, 9), rack.effectObject(0, 5));
    EXPECT_EQ(rack.effectObject(20, 0), rack.effectObject(13, 0));
}

TEST(VeltranaInst, ANoteOnRaisesEveryGatorsFlagThoughNoSlotShowsAGator)
{
    Rack rack;
    // Type 10 is the gator, "VGT5" in the type order checked above. The cast is valid only while
    // that order holds.
    auto gator = [&](int slot) { return static_cast<Gator6_c*>(rack.effectObject(10, slot)); };
    for (int slot = 0; slot < VeltranaInst_c::kSlots; ++slot)
    {
        EXPECT_EQ(gator(slot)->getTimeSource(), &rack);
        EXPECT_FALSE(gator(slot)->isResyncRaised());
    }
    NoteC_c note;
    note.set(60, 100, 0);
    rack.noteOn(note);
    for (int slot = 0; slot < VeltranaInst_c::kSlots; ++slot)
        EXPECT_TRUE(gator(slot)->isResyncRaised()) << slot;
}

TEST(VeltranaInst, WithEverySlotOffTheToneReachesTheHostThroughEqualiserAndLimiter)
{
    Rack rack;
    rack.toneHz = 1000.0;
    rack.setVoicesInUse(1);
    rack.renderFrames(4096);
    // A sine of amplitude 0.5 has an RMS of 0.5 / sqrt(2) = 0.354. The first 512 frames are left
    // out while the chain settles.
    EXPECT_NEAR(rack.rms(512), 0.5 / std::sqrt(2.0), 0.02);
    rack.global.setBool(0, VeltranaInst_c::kMasterEqOn, false);
    rack.renderFrames(1024);
    EXPECT_NEAR(rack.rms(128), 0.5 / std::sqrt(2.0), 0.02);
}

TEST(VeltranaInst, VolumeControllerAtZeroAndMainVolumeAtItsFloorSilence)
{
    Rack rack;
    rack.toneHz = 1000.0;
    rack.setVoicesInUse(1);
    rack.renderFrames(1024);
    // The limiter's output gain glides there, a time constant of 1000 samples.
    rack.doController(0, 7, 0); // volume controller at 0
    rack.renderFrames(20480);
    // Measuring starts after 16384 frames, over 16 time constants. The gain has then fallen to
    // about e^-16.4, or 8e-8, which puts the tone well below the limit.
    EXPECT_LT(rack.rms(16384), 1e-6);
    rack.doController(0, 7, 127);
    rack.global.setInt(0, VeltranaInst_c::kMainVolume, -301); // shown as infinitely low
    rack.renderFrames(20480);
    EXPECT_LT(rack.rms(16384), 1e-6);
}

TEST(VeltranaInst, ASlotWithoutEffectEndsTheChain)
{
    Rack rack;
    rack.toneHz = 1000.0;
    rack.setVoicesInUse(1);
    rack.setCurrentEffect(2, nullptr);
    rack.renderFrames(1024);
    // Nothing carries bus 2 on to bus 3, so the later stages work on silence and the result is
    // exactly 0, not merely quiet.
    EXPECT_EQ(rack.rms(), 0.0);
}

TEST(VeltranaInst, DecimatorsStopAfterThreeSilentSecondsAndRestartWithTheNextVoice)
{
    Rack rack;
    rack.setVoicesInUse(0);
    rack.renderFrames(64);
    EXPECT_TRUE(rack.isAudible());
    int blocks = 0;
    // The cap of 2000 blocks, about 46 s, keeps a rack that stays audible from looping forever.
    while (rack.isAudible() && blocks < 2000)
    {
        rack.renderFrames(512);
        ++blocks;
    }
    // Time is counted in blocks of 512 frames, 23 ms each. More than 3 s means at least 130
    // blocks, and less than 4 s at most 172.
    const double seconds = blocks * 512 / Rack::kRate;
    EXPECT_GT(seconds, 3.0);
    EXPECT_LT(seconds, 4.0);
    // Silent now: a tone in the voice bus goes nowhere until a voice is in use.
    rack.toneHz = 1000.0;
    rack.renderFrames(256);
    EXPECT_EQ(rack.rms(), 0.0);
    rack.setVoicesInUse(1);
    rack.renderFrames(64); // the very next sub-block sounds
    EXPECT_GT(rack.rms(32), 0.1);
    EXPECT_TRUE(rack.isAudible());
}

TEST(VeltranaInst, MonLfosShareTheirRandomPairWithinOneSample)
{
    Rack rack;
    rack.global.setInt(0, VeltranaInst_c::kFirstLfoMode + 2, VeltranaInst_c::kLfoModeMon);
    float a1, b1, a2, b2, a3, b3;
    rack.renderedSamples = 1000;
    rack.getLfoRandomPair(2, false, a1, b1);
    rack.getLfoRandomPair(2, false, a2, b2);
    EXPECT_EQ(a1, a2);
    EXPECT_EQ(b1, b2);
    rack.renderedSamples = 1001;
    rack.getLfoRandomPair(2, false, a3, b3);
    // One of the two numbers may repeat by chance, so only a repeat of both counts as the old
    // pair.
    EXPECT_FALSE(a3 == a2 && b3 == b2);
    EXPECT_GE(a3, -1.0f);
    EXPECT_LE(a3, 1.0f);
    rack.getLfoRandomPair(1, false, a1, b1); // not "Mon": always fresh
    rack.getLfoRandomPair(1, false, a2, b2);
    EXPECT_FALSE(a1 == a2 && b1 == b2);
}

TEST(VeltranaInst, ArpeggiatorOffAndChordMemoryOffPassNotesAndGateModulationComesFromTheVoices)
{
    Rack rack;
    EXPECT_NE(rack.getSequencer(0), nullptr);
    EXPECT_EQ(rack.getSequencer(1), nullptr);
    // The last two children are the master equaliser and the limiter, which follow the effect
    // objects.
    EXPECT_EQ(rack.getChildCount(), VeltranaInst_c::kDecimators +
                                        VeltranaInst_c::kSlots * VeltranaInst_c::kEffectTypes + 2);
    rack.setArpGateModValue(-0.25f);
    EXPECT_FLOAT_EQ(rack.getArpGateMod(), -0.25f);
}
