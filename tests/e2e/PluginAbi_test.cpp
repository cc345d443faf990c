// The built plug-in loaded with dlopen and driven through its AEffect record
// only, as a host drives it.
#include "support/FakeHost.h"
#include "support/MidiMessage.h"
#include "support/PluginLibrary.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

using testsupport::FakeHost;
using testsupport::PluginInstance;
using testsupport::PluginLibrary;

namespace
{

// Drives the built plug-in through its two exported entries and the AEffect record they return,
// checking identity answers, buffer limits, null arguments, audio and events. The fixture gives
// each test its own library and host; create() wraps an entry's AEffect in an owned
// PluginInstance, to which the test sends opcodes or render calls. The callback handed over takes
// no host object, so tests steer its answers through the host member, and do so before the entry
// runs. Instances are locals of the test body and are destroyed before the library member.
class PluginAbi : public ::testing::Test
{
protected:
    // A fatal failure in SetUp makes GoogleTest skip the test body, so no test looks up entries in
    // a library that did not load.
    void SetUp() override { ASSERT_TRUE(library.loaded()) << library.error(); }

    // Fails with EXPECT because ASSERT cannot be used in a function that returns a value. A
    // missing entry or a refused host therefore yields null, and callers must check the result
    // before using it.
    std::unique_ptr<PluginInstance> create(const char* entryName = "VSTPluginMain")
    {
        testsupport::PluginEntry entry = library.entry(entryName);
        EXPECT_NE(entry, nullptr);
        AEffect* effect = entry ? entry(FakeHost::callback()) : nullptr;
        EXPECT_NE(effect, nullptr);
        return effect ? std::make_unique<PluginInstance>(effect) : nullptr;
    }

    PluginLibrary library;
    FakeHost host;
};

// Compares exactly, without tolerance. It is also true when there are no samples at all, so the
// answer says something only for a block that has frames.
bool allEqual(const std::vector<std::vector<float>>& channels, float value)
{
    for (const auto& channel : channels)
        for (float x : channel)
            if (x != value) return false;
    return true;
}

} // namespace

TEST_F(PluginAbi, BothEntriesBuildAnEffectWithTheFixedFigures)
{
    for (const char* name : {"main", "VSTPluginMain"})
    {
        SCOPED_TRACE(name);
        auto plugin = create(name);
        ASSERT_TRUE(plugin);
        const AEffect* e = plugin->get();
        EXPECT_EQ(e->magic, kEffectMagic);
        EXPECT_EQ(e->numPrograms, 160);
        EXPECT_EQ(e->numParams, 1229);
        EXPECT_EQ(e->numInputs, 0);
        EXPECT_EQ(e->numOutputs, 2);
        // In decimal this is 1263948857, the id that RealHost_test.cpp looks for in the scanner's
        // cache; the two must change together.
        EXPECT_EQ(e->uniqueID, 0x4B565439);
        // The whole flag word is compared, so an extra flag fails just as a missing one does.
        EXPECT_EQ(e->flags, effFlagsHasEditor | effFlagsCanReplacing | effFlagsProgramChunks |
                                effFlagsIsSynth);
        EXPECT_NE(e->processReplacing, nullptr);
        EXPECT_NE(e->process, nullptr);
    }
}

TEST_F(PluginAbi, DispatcherAnswersIdentityAndCapabilities)
{
    auto plugin = create();
    ASSERT_TRUE(plugin);
    EXPECT_EQ(plugin->text(effGetEffectName), "Veltrana");
    EXPECT_EQ(plugin->text(effGetProductString), "Veltrana");
    EXPECT_EQ(plugin->text(effGetVendorString), "Korbeth");
    EXPECT_EQ(plugin->dispatch(effGetVendorVersion), 1110);
    EXPECT_EQ(plugin->dispatch(effGetPlugCategory), kPlugCategSynth);
    EXPECT_EQ(plugin->dispatch(effGetVstVersion), 2400);
    EXPECT_EQ(plugin->dispatch(effGetNumMidiInputChannels), 16);
    EXPECT_EQ(plugin->dispatch(effGetNumMidiOutputChannels), 16);

    // 1 means yes and -1 means no. The near misses pin down whole-string, case-sensitive matching:
    // one letter more or less than "receiveVstEvents", or "midiProgramNames" in capitals, gets -1.
    const struct
    {
        const char* text;
        VstIntPtr answer;
    } canDos[] = {{"receiveVstEvents", 1}, {"receiveVstMidiEvent", 1},
                  {"sendVstEvents", 1},    {"sendVstMidiEvent", 1},
                  {"midiProgramNames", 1}, {"receiveVstEventsX", -1},
                  {"receiveVstEvent", -1}, {"", -1},
                  {"bypass", -1},          {"MIDIPROGRAMNAMES", -1}};
    for (const auto& c : canDos)
    {
        // The dispatcher takes a non-const pointer, so the literal is copied into a writable
        // array; the longest, "receiveVstMidiEvent", needs 20 of the 64 bytes.
        char text[64];
        std::strcpy(text, c.text);
        EXPECT_EQ(plugin->dispatch(effCanDo, 0, 0, text), c.answer) << c.text;
    }

    // Indices 5 and -3 lie outside the two outputs, yet they must get the same answer as 0 and 1.
    for (VstInt32 index : {0, 1, 5, -3})
    {
        VstPinProperties pin;
        // The non-zero fill ensures that the label's terminator and the exact flags were written
        // by the plug-in and not left over from a cleared record.
        std::memset(&pin, 0x55, sizeof(pin));
        EXPECT_EQ(plugin->dispatch(effGetOutputProperties, index, 0, &pin), 1);
        EXPECT_STREQ(pin.label, "Veltra");
        EXPECT_EQ(pin.flags, kVstPinIsActive | kVstPinIsStereo);
    }
    EXPECT_EQ(plugin->dispatch(effVendorSpecific, vstFourCC('s', 't', 'C', 'A'),
                               vstFourCC('W', 'h', 'e', 'e'), nullptr, 1.0f),
              0);
}

TEST_F(PluginAbi, EntryRefusesAHostWithoutAVersion)
{
    host.version = 0;
    for (const char* name : {"main", "VSTPluginMain"})
    {
        testsupport::PluginEntry entry = library.entry(name);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry(FakeHost::callback()), nullptr) << name;
        EXPECT_EQ(entry(nullptr), nullptr) << name;
    }
    // With a version reported again the same loaded library must build an instance, so the
    // refusals above may not leave it unusable.
    host.version = 2;
    auto plugin = create();
    EXPECT_TRUE(plugin);
}

TEST_F(PluginAbi, TextAnswersStayInsideTheHostsBuffer)
{
    auto plugin = create();
    ASSERT_TRUE(plugin);
    plugin->dispatch(effOpen);
    // Each capacity counts the terminating zero: 24 for a program name leaves 23 bytes of text.
    const struct
    {
        VstInt32 opcode;
        size_t capacity;
    } texts[] = {{effGetProgramName, 24},  {effGetProgramNameIndexed, 24}, {effGetEffectName, 32},
                 {effGetVendorString, 64}, {effGetProductString, 64},      {effGetParamName, 64},
                 {effGetParamLabel, 64},   {effGetParamDisplay, 64}};
    for (const auto& t : texts)
    {
        unsigned char buffer[300];
        // The fill marks untouched bytes. For a program name, bytes 24 to 299 must still hold
        // 0xAB, and a zero found in the first 24 can only have come from the plug-in.
        std::memset(buffer, 0xAB, sizeof(buffer));
        plugin->dispatch(t.opcode, 0, 0, buffer);
        for (size_t i = t.capacity; i < sizeof(buffer); ++i)
            ASSERT_EQ(buffer[i], 0xAB) << "opcode " << t.opcode << " wrote byte " << i;
        EXPECT_NE(std::memchr(buffer, 0, t.capacity), nullptr) << "opcode " << t.opcode;
        EXPECT_EQ(plugin->dispatch(t.opcode, 0, 0, nullptr), 0) << "opcode " << t.opcode;
    }
    // These opcodes also read or fill memory behind the pointer, so null must be answered with 0
    // before it is used.
    EXPECT_EQ(plugin->dispatch(effCanDo, 0, 0, nullptr), 0);
    EXPECT_EQ(plugin->dispatch(effGetOutputProperties, 0, 0, nullptr), 0);
    EXPECT_EQ(plugin->dispatch(effGetChunk, 0, 0, nullptr), 0);
    EXPECT_EQ(plugin->dispatch(effSetProgramName, 0, 0, nullptr), 0);
}

TEST_F(PluginAbi, TheEditorIsThereFromTheStart)
{
    auto plugin = create();
    ASSERT_TRUE(plugin);
    EXPECT_NE(plugin->get()->flags & effFlagsHasEditor, 0);
    ERect* rect = nullptr;
    ASSERT_EQ(plugin->dispatch(effEditGetRect, 0, 0, &rect), 1);
    ASSERT_NE(rect, nullptr);
    EXPECT_EQ(rect->right - rect->left, 1056);
    EXPECT_EQ(rect->bottom - rect->top, 680);
    EXPECT_EQ(plugin->dispatch(effEditGetRect, 0, 0, nullptr), 0);
    // Only the address matters: it is a non-null window pointer, so the refusal below cannot be
    // put down to a missing window.
    static int window;
    EXPECT_EQ(plugin->dispatch(effEditOpen, 0, 0, &window), 0); // the plug-in is not open yet
    plugin->dispatch(effOpen);
    EXPECT_EQ(plugin->dispatch(effEditOpen, 0, 0, nullptr), 0); // no window
    // Both opens above were refused, so idle and close must answer 1 with no editor showing.
    EXPECT_EQ(plugin->dispatch(effEditIdle), 1);
    EXPECT_EQ(plugin->dispatch(effEditClose), 1);
}

TEST_F(PluginAbi, UnconnectedPinsLeaveOneStereoPair)
{
    // Set before create() so that a pin query made while the instance is being built gets this
    // answer too.
    host.pinConnected = [](VstInt32) { return false; };
    auto plugin = create();
    ASSERT_TRUE(plugin);
    plugin->dispatch(effOpen);
    plugin->dispatch(effSetSampleRate, 0, 0, nullptr, 48000.0f);
    plugin->dispatch(effMainsChanged, 0, 1);
    EXPECT_TRUE(allEqual(plugin->render(128, 0.25f), 0.0f));
    EXPECT_GT(host.count(audioMasterPinConnected), 0);
    EXPECT_EQ(plugin->get()->numOutputs, 2);
    VstPinProperties pin{};
    plugin->dispatch(effGetOutputProperties, 1, 0, &pin);
    EXPECT_STREQ(pin.label, "Veltra");
    EXPECT_EQ(pin.flags, kVstPinIsActive | kVstPinIsStereo);
}

TEST_F(PluginAbi, ResumeAsksTheHostForMidiTwice)
{
    auto plugin = create();
    ASSERT_TRUE(plugin);
    // Drops the calls made during construction, so the count of two belongs to the single
    // switch-on below.
    host.clearCalls();
    plugin->dispatch(effMainsChanged, 0, 1);
    EXPECT_EQ(host.count(audioMasterWantMidi), 2);
}

TEST_F(PluginAbi, CallsInAnyOrderBeforeOpenAreHandled)
{
    // A host that never sends effOpen, sets the rate first, and switches on twice.
    auto plugin = create();
    ASSERT_TRUE(plugin);
    // Nothing has been opened, switched on or given a rate yet. The buffers start at 0.75, so
    // zeros show that the plug-in wrote them.
    EXPECT_TRUE(allEqual(plugin->render(64, 0.75f), 0.0f));
    plugin->dispatch(effSetSampleRate, 0, 0, nullptr, 96000.0f);
    plugin->dispatch(effSetBlockSize, 0, 512);
    plugin->dispatch(effMainsChanged, 0, 1);
    plugin->dispatch(effMainsChanged, 0, 1);
    plugin->dispatch(effOpen);
    EXPECT_TRUE(allEqual(plugin->render(512, 0.75f), 0.0f));
    plugin->dispatch(effMainsChanged, 0, 0);
    plugin->dispatch(effMainsChanged, 0, 0);
    EXPECT_EQ(plugin->dispatch(effIdle), 1);
    plugin->dispatch(effSetProgram, 0, 3);
    EXPECT_EQ(plugin->text(effGetProgramName), "unknown"); // nothing listed yet
}

TEST_F(PluginAbi, ProcessingWritesSilenceAndNothingOutsideItsFrames)
{
    auto plugin = create();
    ASSERT_TRUE(plugin);
    plugin->dispatch(effOpen);
    plugin->dispatch(effMainsChanged, 0, 1);

    EXPECT_TRUE(allEqual(plugin->render(1000, 0.5f), 0.0f)) << "replacing clears every sample";
    EXPECT_TRUE(allEqual(plugin->render(0, 0.5f), 0.5f)) << "0 frames touch nothing";
    EXPECT_TRUE(allEqual(plugin->render(-7, 0.5f), 0.5f)) << "negative frames touch nothing";
    // The output limiter writes the host outputs (it does not add), so the
    // accumulating form gives the rendered output too: silence without notes.
    EXPECT_TRUE(allEqual(plugin->render(256, 0.5f, false), 0.0f))
        << "accumulating renders the chain";

    AEffect* e = plugin->get();
    // Calls the record directly so that first the whole output array and then one of its two
    // channel pointers can be null. The input array may be null throughout because the effect has
    // no inputs.
    e->processReplacing(e, nullptr, nullptr, 64);
    e->process(e, nullptr, nullptr, 64);
    std::vector<float> left(64, 0.5f);
    float* oneMissing[2] = {left.data(), nullptr};
    e->processReplacing(e, nullptr, oneMissing, 64);
    float* firstMissing[2] = {nullptr, left.data()};
    e->processReplacing(e, nullptr, firstMissing, 64);
    EXPECT_TRUE(allEqual({left}, 0.0f)) << "the channel after a missing one is cleared";
    e->process(e, nullptr, oneMissing, 64);
    EXPECT_TRUE(allEqual(plugin->render(64, 0.5f), 0.0f)) << "still renders afterwards";
}

TEST_F(PluginAbi, EventsAreTakenInEveryState)
{
    auto plugin = create();
    ASSERT_TRUE(plugin);
    testsupport::MidiMessage note(0x90, 60, 100);
    VstEvents& events = *note.events();
    EXPECT_EQ(plugin->dispatch(effProcessEvents, 0, 0, &events), 1);
    plugin->dispatch(effMainsChanged, 0, 1);
    EXPECT_EQ(plugin->dispatch(effProcessEvents, 0, 0, &events), 1);
    // Reuses the same record with a count of zero. An empty list and, below, a null one still
    // answer 1, unlike the text opcodes, which answer 0 to null.
    events.numEvents = 0;
    EXPECT_EQ(plugin->dispatch(effProcessEvents, 0, 0, &events), 1);
    EXPECT_EQ(plugin->dispatch(effProcessEvents, 0, 0, nullptr), 1);
}

TEST_F(PluginAbi, ManyInstancesLiveSideBySide)
{
    std::vector<std::unique_ptr<PluginInstance>> plugins;
    for (int i = 0; i < 4; ++i)
    {
        // Odd i uses "main" and even i "VSTPluginMain", so two instances from each entry live
        // together.
        plugins.push_back(create(i % 2 ? "main" : "VSTPluginMain"));
        ASSERT_TRUE(plugins.back());
        plugins.back()->dispatch(effMainsChanged, 0, 1);
    }
    // Rendering waits until all four are switched on, so that an instance disturbed by a later one
    // can show up here.
    for (auto& plugin : plugins)
        EXPECT_TRUE(allEqual(plugin->render(100, 1.0f), 0.0f));
}
