// The framework's plug-in object with figures other than the product's:
// output configurations and their pin labels, pin probing, the vendor
// version, the wheel request with an editor, and rejected figures.
#include "editor/SynthEditor_c.h"
#include "shell/Synth.h"
#include "support/FakeHost.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using testsupport::FakeHost;

namespace
{

// Builds the plug-in object from small, freely chosen figures and checks what it then tells the
// host. Tests about identity and labels query a freshly constructed object, while output tests
// call resume() and render blocks, after which the driver's counts and the host-visible effect
// structure must agree. The class fills in missing instruments when opening, counts output
// changes, and keeps the user-interface lock from construction until its destructor has closed it.
class TestSynth : public Synth
{
public:
    TestSynth(audioMasterCallback host, int pairs, int mono, const char* version = "1.1.1 64 bit",
              int total = 100, int automatable = 50, int parts = 1)
        : Synth(host, 1, 0, 8, total, automatable, 4096, parts, 4, 0, pairs, mono, 0, "TestSynth",
                "TSY1", version, true, true),
          // Held as the dispatcher holds it around each call, so the idle
          // timer runs no flush beside the test's direct calls.
          holdsUiLock(getUiLock().lock())
    {
    }
    void open() override
    {
        // A repeated open() must not run the base opening again on an object that is already open.
        if (lifeCycle().isOpen) return;
        Synth::open();
        if (openTables().instruments()) openTables().standInForMissingInstruments();
        lifeCycle().isOpen = lifeCycle().hasResources();
    }
    // Closing happens here and not in the base destructor, where virtual calls no longer reach
    // this class. The lock is released last, while the object that provides it still exists, and
    // only if the constructor obtained it.
    ~TestSynth() override
    {
        close();
        if (holdsUiLock) getUiLock().unlock();
    }
    void outputsChanged() override { ++outputChanges; }
    int outputChanges = 0;

private:
    bool holdsUiLock;
};

struct Pin
{
    std::string label;
    VstInt32 flags;
};

// Asks for one pin's properties in a structure filled with 0x7F bytes, so a zero found in the
// label must have been written by the call, as must the flags.
Pin pinOf(Synth& synth, VstInt32 index)
{
    VstPinProperties pin;
    std::memset(&pin, 0x7F, sizeof(pin));
    EXPECT_TRUE(synth.getOutputProperties(index, &pin));
    EXPECT_NE(std::memchr(pin.label, 0, sizeof(pin.label)), nullptr);
    return {pin.label, pin.flags};
}

// Needs the channel count in force before the block, two per stereo pair plus the mono outputs.
// The pointers are collected only when all buffers exist, so none of them can move afterwards.
void renderBlock(Synth& synth, int channels, VstInt32 frames = 64)
{
    std::vector<std::vector<float>> buffers(channels, std::vector<float>(frames, 0.5f));
    std::vector<float*> pointers;
    for (auto& b : buffers)
        pointers.push_back(b.data());
    synth.processReplacing(nullptr, pointers.data(), frames);
}

} // namespace

TEST(SynthOutputs, TwoPairsAndOneMonoOutputAreLabelledByPairAndMonoNumber)
{
    FakeHost host;
    TestSynth synth(FakeHost::callback(), 2, 1);
    EXPECT_EQ(synth.renderDriver().getOutputCount(), 5);
    EXPECT_EQ(synth.getAeffect()->numOutputs, 5);
    // In the VST pin flags, 1 means active and 2 stereo, so pairs give 3 and mono outputs 1.
    // Indexes outside 0 to 4 are answered with the nearest end: 9 as pin 4, -2 as pin 0.
    const Pin expected[] = {{"Te S01", 3}, {"Te S01", 3}, {"Te S02", 3}, {"Te S02", 3},
                            {"Te M01", 1}, {"Te M01", 1}, {"Te S01", 3}};
    const VstInt32 indexes[] = {0, 1, 2, 3, 4, 9, -2};
    for (size_t i = 0; i < std::size(indexes); ++i)
    {
        const Pin pin = pinOf(synth, indexes[i]);
        EXPECT_EQ(pin.label, expected[i].label) << "index " << indexes[i];
        EXPECT_EQ(pin.flags, expected[i].flags) << "index " << indexes[i];
    }
    EXPECT_FALSE(synth.getOutputProperties(0, nullptr));
}

TEST(SynthOutputs, OneStereoPairIsLabelledWithTheProductName)
{
    FakeHost host;
    TestSynth synth(FakeHost::callback(), 1, 0);
    for (VstInt32 index : {0, 1, 7})
    {
        const Pin pin = pinOf(synth, index);
        // A single pair needs no number, so the label is the first six characters of the product
        // name, also for index 7, which is past the two outputs.
        EXPECT_EQ(pin.label, "TestSy");
        EXPECT_EQ(pin.flags, 3);
    }
}

TEST(SynthOutputs, ProbingKeepsTheConnectedPinsOnly)
{
    // In the fifth case pair 2 is lost because pin 3 is unconnected, so the mono outputs are
    // looked up from pin 2 on: pin 2 is connected and pin 3 is not, which leaves one pair and one
    // mono output, three in all.
    const struct
    {
        int pairs, mono;
        std::vector<bool> connected;
        int expectPairs, expectMono;
    } cases[] = {
        {2, 1, {true, true, true, true, true}, 2, 1},
        {2, 1, {true, true, true, false, true}, 1, 1}, // pair 2 half connected
        {2, 1, {true, true, true, true, false}, 2, 0}, // mono pin missing
        {2, 2, {true, true, false, true, true}, 1, 0}, // mono pins move down after the pairs
        {2, 2, {true, true, true, false, true, true}, 1, 1},
        {2, 1, {false, true, true, true, true}, 1, 0},    // fewer than two outputs: one pair
        {2, 1, {false, false, true, false, false}, 1, 0}, // nothing usable: one pair
        {1, 0, {false, false}, 1, 0},
    };
    for (const auto& c : cases)
    {
        FakeHost host;
        // Captured by reference in the host's callback, so it is declared before the synth and
        // outlives it. Pins past the end of the list count as not connected.
        const std::vector<bool> connected = c.connected;
        host.pinConnected = [&](VstInt32 pin)
        { return pin >= 0 && pin < static_cast<int>(connected.size()) && connected[pin]; };
        TestSynth synth(FakeHost::callback(), c.pairs, c.mono);
        synth.resume();
        renderBlock(synth, c.pairs * 2 + c.mono);
        EXPECT_EQ(synth.renderDriver().getStereoPairCount(), c.expectPairs);
        EXPECT_EQ(synth.renderDriver().getMonoOutputCount(), c.expectMono);
        EXPECT_EQ(synth.getAeffect()->numOutputs, 2 * c.expectPairs + c.expectMono);
        EXPECT_TRUE(synth.renderDriver().outputsAreConfigured());
        EXPECT_TRUE(synth.lifeCycle().isReady);
    }
}

TEST(SynthOutputs, OutputsChangedOncePerPointerChange)
{
    FakeHost host;
    TestSynth synth(FakeHost::callback(), 1, 0);
    synth.resume();
    std::vector<float> a(64), b(64), c(64);
    float* first[2] = {a.data(), b.data()};
    // Only the right channel's buffer differs, which is enough to count as a change.
    float* second[2] = {a.data(), c.data()};
    synth.processReplacing(nullptr, first, 64);
    synth.processReplacing(nullptr, first, 64);
    // The first block counts as a change too, since no pointers were known before it.
    EXPECT_EQ(synth.outputChanges, 1);
    synth.processReplacing(nullptr, second, 64);
    synth.processReplacing(nullptr, second, 64);
    EXPECT_EQ(synth.outputChanges, 2);
}

// Up to four digits are taken, dots are skipped, and missing places are filled with zeros: "2.0"
// gives 2000 and "1.2.3.4.5" gives 1234. Reading ends at any other character; otherwise "1.1.1 64
// bit" would give 1116 and "3beta7" 3700.
TEST(SynthIdentity, VendorVersionFromTheVersionText)
{
    const struct
    {
        const char* text;
        VstInt32 version;
    } cases[] = {{"1.1.1 64 bit", 1110}, {"1.1.1 32 bit", 1110}, {"2.0", 2000}, {"1.2.3.4.5", 1234},
                 {"3beta7", 3000},       {"12345", 1234},        {"", 0},       {"version", 0}};
    for (const auto& c : cases)
    {
        FakeHost host;
        TestSynth synth(FakeHost::callback(), 1, 0, c.text);
        EXPECT_EQ(synth.getVendorVersion(), c.version) << c.text;
    }
}

TEST(SynthIdentity, NullBuffersAnswerFalse)
{
    FakeHost host;
    TestSynth synth(FakeHost::callback(), 1, 0);
    EXPECT_FALSE(synth.getEffectName(nullptr));
    EXPECT_FALSE(synth.getProductString(nullptr));
    EXPECT_FALSE(synth.getVendorString(nullptr));
    // In VST terms 0 is "don't know", not a refusal, which would be -1.
    EXPECT_EQ(synth.canDo(nullptr), 0);
}

TEST(SynthIdentity, ParameterCountFollowsTheParts)
{
    FakeHost host;
    TestSynth one(FakeHost::callback(), 1, 0, "1", 2559, 1229, 1);
    EXPECT_EQ(one.getAeffect()->numParams, 1229);
    TestSynth two(FakeHost::callback(), 1, 0, "1", 2559, 1229, 2);
    // With two parts the count comes from the 4096 that the TestSynth constructor passes on, 12287
    // here, and no longer from 1229; a change to one 4096 needs the other changed too.
    EXPECT_EQ(two.getAeffect()->numParams, 4096 * 3 - 1);
}

TEST(SynthWheel, TheEditorDeclinesTheWheelRequest)
{
    FakeHost host;
    TestSynth synth(FakeHost::callback(), 1, 0);
    const VstInt32 index = vstFourCC('s', 't', 'C', 'A');
    const VstIntPtr value = vstFourCC('W', 'h', 'e', 'e');
    EXPECT_EQ(synth.vendorSpecific(index, value, nullptr, 1.0f), 0);
    // The new editor is handed to the synth and not deleted by the test.
    synth.setEditor(new SynthEditor_c(&synth, 100, 1, 1, -1, true));
    EXPECT_NE(synth.getAeffect()->flags & effFlagsHasEditor, 0);
    EXPECT_EQ(synth.vendorSpecific(index, value, nullptr, 1.0f), 0);
    EXPECT_EQ(synth.vendorSpecific(index, 0, nullptr, 1.0f), 0);
    // The request must leave the busy count as balanced as it found it, also when declined.
    EXPECT_EQ(synth.lifeCycle().hostBusyCount, 0);
}

// One round has a total of 10 below its 50 automatable parameters, the other asks for 440 parts.
// The host's usual calls follow in order, and each must be harmless on an object that never
// opened.
TEST(SynthFigures, RejectedFiguresGiveAnObjectThatNeverOpens)
{
    FakeHost host;
    for (int parts : {1, 440})
    {
        const bool tooFewTotal = parts == 1;
        TestSynth synth(FakeHost::callback(), 1, 0, "1", tooFewTotal ? 10 : 100, 50, parts);
        EXPECT_EQ(synth.lifeCycle().initialising, 0);
        synth.open();
        synth.setSampleRate(48000.0f);
        synth.resume();
        std::vector<float> left(32, 0.5f), right(32, 0.5f);
        float* outputs[2] = {left.data(), right.data()};
        synth.processReplacing(nullptr, outputs, 32);
        EXPECT_FALSE(synth.lifeCycle().isOpen);
        EXPECT_FALSE(synth.lifeCycle().isReady);
        VstPinProperties pin{};
        EXPECT_TRUE(synth.getOutputProperties(3, &pin));
        // The destructor closes once more, so close() has to accept a second call, even on an
        // object that was never open.
        synth.close();
    }
}
