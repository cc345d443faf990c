// The product's plug-in object in process: readiness in every order of
// resume and sample rate, and the host kinds found from the host's texts.
#include "product/Veltrana_c.h"
#include "instrument/VoiceTable_c.h"
#include "support/FakeHost.h"
#include "support/MidiMessage.h"

#include <gtest/gtest.h>

#include <vector>

using testsupport::FakeHost;

namespace
{

// Renders one block (which settles the outputs) and tells whether every
// sample came out silent.
bool renderSilent(Veltrana_c& plugin, VstInt32 frames = 256)
{
    // Both buffers start at 0.5, so a render call that leaves them untouched counts as not silent.
    // A true result therefore means that exact zeros were written over the whole block.
    std::vector<float> left(frames, 0.5f), right(frames, 0.5f);
    float* outputs[2] = {left.data(), right.data()};
    // The input pointer can be null because the plug-in declares no inputs; the figures test
    // further down checks numInputs for 0.
    plugin.processReplacing(nullptr, outputs, frames);
    for (VstInt32 i = 0; i < frames; ++i)
        if (left[i] != 0.0f || right[i] != 0.0f) return false;
    return true;
}

} // namespace

// Neither open nor setSampleRate is called first, so resume has to do the work of both. Readiness
// is read after one rendered block, because the outputs settle there.
TEST(VeltranaReady, ResumeWithoutARateSets44100AndBecomesReady)
{
    FakeHost host;
    Veltrana_c plugin(FakeHost::callback());
    EXPECT_FALSE(plugin.lifeCycle().isOpen);
    plugin.resume();
    EXPECT_TRUE(plugin.lifeCycle().isOpen) << "resume opens on demand";
    // The rate can be read in two places, from the render driver and from the plug-in itself, and
    // both have to show the fallback.
    EXPECT_FLOAT_EQ(plugin.renderDriver().getOwnSampleRate(), 44100.0f);
    EXPECT_FLOAT_EQ(plugin.getSampleRate(), 44100.0f);
    EXPECT_TRUE(renderSilent(plugin));
    EXPECT_TRUE(plugin.lifeCycle().isReady);
}

// The lower limit excludes its own value: 11000 leaves the plug-in not ready, while 11001 makes it
// ready after one block, without a second resume.
TEST(VeltranaReady, ARateOf11000AfterResumeIsNeverReady)
{
    FakeHost host;
    Veltrana_c plugin(FakeHost::callback());
    plugin.resume();
    EXPECT_TRUE(renderSilent(plugin));
    ASSERT_TRUE(plugin.lifeCycle().isReady);
    plugin.setSampleRate(11000.0f);
    // Readiness has to drop inside setSampleRate itself, before another block is rendered.
    EXPECT_FALSE(plugin.lifeCycle().isReady);
    // Rendering raises readiness at a usable rate, so several blocks in a row show that it does
    // not do so at this one.
    for (int block = 0; block < 3; ++block)
    {
        EXPECT_TRUE(renderSilent(plugin));
        EXPECT_FALSE(plugin.lifeCycle().isReady);
    }
    plugin.setSampleRate(11001.0f);
    EXPECT_TRUE(renderSilent(plugin));
    EXPECT_TRUE(plugin.lifeCycle().isReady);
}

// Setting 8000 opens the plug-in, yet a rendered block leaves it not ready. It takes the later
// resume to put 44100 in place of the low rate.
TEST(VeltranaReady, ALowRateBeforeResumeIsReplacedBy44100)
{
    FakeHost host;
    Veltrana_c plugin(FakeHost::callback());
    plugin.setSampleRate(8000.0f);
    EXPECT_TRUE(plugin.lifeCycle().isOpen) << "setSampleRate opens on demand";
    EXPECT_TRUE(renderSilent(plugin));
    EXPECT_FALSE(plugin.lifeCycle().isReady);
    plugin.resume();
    EXPECT_FLOAT_EQ(plugin.renderDriver().getOwnSampleRate(), 44100.0f);
    EXPECT_TRUE(renderSilent(plugin));
    EXPECT_TRUE(plugin.lifeCycle().isReady);
}

TEST(VeltranaReady, AUsableRateBeforeResumeIsKept)
{
    FakeHost host;
    Veltrana_c plugin(FakeHost::callback());
    plugin.setSampleRate(48000.0f);
    plugin.resume();
    // A second resume on a plug-in that is already running must leave the 48000 alone as well.
    plugin.resume();
    EXPECT_FLOAT_EQ(plugin.renderDriver().getOwnSampleRate(), 48000.0f);
    EXPECT_TRUE(renderSilent(plugin));
    EXPECT_TRUE(plugin.lifeCycle().isReady);
}

TEST(VeltranaReady, CloseReturnsToTheStateBeforeOpen)
{
    FakeHost host;
    Veltrana_c plugin(FakeHost::callback());
    plugin.resume();
    EXPECT_TRUE(renderSilent(plugin));
    ASSERT_TRUE(plugin.lifeCycle().isReady);
    plugin.close();
    EXPECT_FALSE(plugin.lifeCycle().isOpen);
    EXPECT_FALSE(plugin.lifeCycle().isReady);
    // Rendering a closed plug-in still has to overwrite the 0.5 fill with zeros, and the block
    // must not raise readiness again. Opening and resuming afterwards starts the cycle anew.
    EXPECT_TRUE(renderSilent(plugin));
    EXPECT_FALSE(plugin.lifeCycle().isReady);
    plugin.open();
    plugin.resume();
    EXPECT_TRUE(renderSilent(plugin));
    EXPECT_TRUE(plugin.lifeCycle().isReady);
}

// All values are read straight after construction, with no open, resume or sample rate, so the
// constructor alone has to set them.
TEST(VeltranaFigures, ConstructionSetsTheProductsFigures)
{
    FakeHost host;
    Veltrana_c plugin(FakeHost::callback());
    EXPECT_EQ(plugin.figures().getPartCount(), 1);
    EXPECT_EQ(plugin.figures().getVoiceCount(), 32);
    EXPECT_EQ(plugin.figures().getStride(), 4096);
    EXPECT_EQ(plugin.figures().getTotalParameters(), 2559);
    EXPECT_EQ(plugin.renderDriver().getStereoPairCount(), 1);
    EXPECT_EQ(plugin.renderDriver().getMonoOutputCount(), 0);
    EXPECT_EQ(plugin.figures().getProductName(), "Veltrana");
    EXPECT_EQ(plugin.figures().getVersionText(),
              sizeof(void*) == 8 ? std::string("1.1.1 64 bit") : std::string("1.1.1 32 bit"));
    EXPECT_EQ(plugin.getAeffect()->numOutputs, 2);
    EXPECT_EQ(plugin.getAeffect()->numInputs, 0);
}

// With a null callback there is nobody to ask for texts. Construction, resume and rendering still
// have to work, and the host kind falls back to kHostOther.
TEST(VeltranaFigures, WithoutAHostTheFlagsStayClear)
{
    Veltrana_c plugin(nullptr);
    EXPECT_EQ(plugin.getAeffect()->flags, 0);
    EXPECT_EQ(plugin.hostIdentity().getHostKind(), HostIdentity::kHostOther);
    plugin.resume();
    EXPECT_TRUE(renderSilent(plugin));
}

TEST(VeltranaHostDetection, TheLastMatchingPrefixWins)
{
    // Each row gives the host's two texts and the expected kind. The last rows fix the limits of
    // the match: it is case-sensitive ("cubase" gives 20), and a text shorter than the prefix does
    // not count ("Liv" gives 20, "Live 9" gives 5).
    const struct
    {
        const char* product;
        const char* vendor;
        int kind;
    } cases[] = {
        {"Cubase VST", "Steinberg", 0},
        {"Cubasis", "", 0},
        {"Nuendo 4", "", 0},
        {"ProTools", "", 1},
        {"Logic Pro", "", 2},
        {"Orion Platinum", "", 4},
        {"Live 9", "Ableton", 5},
        {"Fruity Wrapper", "", 6},
        {"Making Waves", "", 8},
        {"MultitrackStudio", "", 9},
        {"SingerSongWriter", "", 10},
        {"Cakewalk Sonar", "", 11},
        {"Samplitude", "", 12},
        {"Tracktion", "", 13},
        {"GarageBand", "", 14},
        {"REAPER", "Cockos", 15},
        {"Receptor", "", 16},
        {"Anything", "Muse Research and Development", 16},
        {"Chainer", "", 17},
        {"FX Teleport Server", "", 18},
        {"Kore Player", "", 19},
        // The vendor test sits between GarageBand and REAPER.
        {"Logic", "Muse Research", 16},
        {"REAPER", "Muse Research", 15},
        {"Kore", "Muse Research", 19},
        {"Ardour", "Paul Davis", 20},
        {"", "", 20},
        {"cubase", "", 20},
        {"Liv", "", 20},
        {"Some Host", "Muse", 20},
    };
    for (const auto& c : cases)
    {
        FakeHost host;
        // The texts have to be in place before the plug-in is constructed, because the kind is
        // already checked before open.
        host.productText = c.product;
        host.vendorText = c.vendor;
        Veltrana_c plugin(FakeHost::callback());
        EXPECT_EQ(plugin.hostIdentity().getHostKind(), c.kind) << c.product << " / " << c.vendor;
        plugin.open();
        // Opening must not change the kind found by the constructor.
        EXPECT_EQ(plugin.hostIdentity().getHostKind(), c.kind) << c.product << " / " << c.vendor;
        EXPECT_EQ(plugin.hostIdentity().getHostProductText(), c.product);
    }
}

// The fake host reports each pin as unconnected. Ardour is asked during the block, Cubase and Live
// are not, and all three keep both outputs.
TEST(VeltranaHostDetection, CubaseAndLiveAreNotProbedForPins)
{
    for (const char* product : {"Cubase", "Live", "Ardour"})
    {
        FakeHost host;
        host.productText = product;
        host.pinConnected = [](VstInt32) { return false; };
        Veltrana_c plugin(FakeHost::callback());
        plugin.resume();
        // Calls made during construction and resume are dropped here, so the count below covers
        // the rendered block alone.
        host.clearCalls();
        EXPECT_TRUE(renderSilent(plugin));
        EXPECT_TRUE(plugin.lifeCycle().isReady);
        const bool probed = host.count(audioMasterPinConnected) > 0;
        EXPECT_EQ(probed, std::string(product) == "Ardour") << product;
        EXPECT_EQ(plugin.renderDriver().getOutputCount(), 2) << product;
    }
}

TEST(VeltranaVoices, ArpeggiatorValueChangesMoveTheSoundingVoicesCopies)
{
    FakeHost host;
    Veltrana_c plugin(FakeHost::callback());
    plugin.resume();
    // Status 0x90 is a note-on for the first MIDI channel, here key 69 at velocity 100.
    testsupport::MidiMessage note(0x90, 69, 100);
    plugin.processEvents(note.events());
    EXPECT_FALSE(renderSilent(plugin)) << "the note sounds";

    VoiceTable_c* table = &plugin.noteRouter().voiceTable();
    ASSERT_NE(table, nullptr);
    int v = -1;
    // The callback keeps the first index it is given: once v is 0 or more, later voices leave it
    // alone. If none is reported, v stays -1 and the check below stops the test before it is used
    // as an index.
    table->forEachOfPart(0, -1, [&v](int e) { v = v < 0 ? e : v; });
    ASSERT_GE(v, 0);
    VeltranaTone_c& tone = plugin.voice(v);
    // One note was played, so a voice other than v serves as the silent one: voice 1 if v is 0,
    // otherwise voice 0.
    VeltranaTone_c& idle = plugin.voice(v == 0 ? 1 : 0);
    const float before = tone.glidableValue(VeltranaTone_c::kGlideArpTranspose);
    const float idleBefore = idle.glidableValue(VeltranaTone_c::kGlideArpTranspose);

    plugin.instrument().setArpModValue(1, 0.25f, true);
    // The new value replaces the old one instead of adding to it. After 0.25 and then 0.75 the
    // voice stands 0.75 above its start, not 1.0, so the second call moves it by the difference of
    // 0.5.
    plugin.instrument().setArpModValue(1, 0.75f, true);
    EXPECT_FLOAT_EQ(tone.glidableValue(VeltranaTone_c::kGlideArpTranspose), before + 0.75f);
    plugin.instrument().setArpModValue(1, 0.0f, false);
    EXPECT_FLOAT_EQ(tone.glidableValue(VeltranaTone_c::kGlideArpTranspose), before + 0.75f)
        << "a change not applied to the voices leaves them";
    EXPECT_FLOAT_EQ(idle.glidableValue(VeltranaTone_c::kGlideArpTranspose), idleBefore);
    plugin.instrument().setArpModValue(3, 1.0f, true); // no voice copy of the fourth value
}

TEST(VeltranaVoices, LfosInMonModeDriveThePartsPhaseChannel)
{
    FakeHost host;
    Veltrana_c plugin(FakeHost::callback());
    plugin.resume();
    renderSilent(plugin);
    // The host's parameter calls come from its user-interface side, which
    // holds the lock; without it this rendering thread's changes would wait
    // for a block whenever the idle timer holds the lock.
    ASSERT_TRUE(plugin.getUiLock().lock());
    const double still = plugin.instrument().getSyncPhase(1);
    // Host parameter 402 is "LFO2 Mode" ("Nrm", "Mon", "One").
    plugin.setParameter(402, 0.5f);
    ASSERT_EQ(plugin.globalSet().getInt(0, VeltranaGlo_c::kFirstLfoMode + 1),
              VeltranaGlo_c::kLfoModeMon);
    // The starting phase is read after the mode change, so a jump caused by the change itself
    // would not count as progress.
    const double start = plugin.instrument().getSyncPhase(1);
    // LFO 2 runs at its default 1 Hz: a quarter second is a quarter cycle.
    for (int block = 0; block < 11025 / 245; ++block)
        renderSilent(plugin, 245);
    // The loop renders 45 blocks of 245 frames, which is 11025 frames or 0.25 seconds at 44100. At
    // 1 Hz the phase moves by 0.25, well short of wrapping round if it starts near zero.
    EXPECT_NEAR(plugin.instrument().getSyncPhase(1) - start, 0.25, 1e-3);
    EXPECT_EQ(plugin.instrument().getSyncPhase(0), still) << "LFO 1 stays in its own mode";

    plugin.setParameter(402, 0.0f);
    const double stopped = plugin.instrument().getSyncPhase(1);
    // 4410 frames are a tenth of a second, in which a running 1 Hz LFO would move by 0.1. The
    // exact comparison below therefore shows that the channel has stopped.
    renderSilent(plugin, 4410);
    EXPECT_EQ(plugin.instrument().getSyncPhase(1), stopped);
    plugin.getUiLock().unlock();
}

// The mode arrives through a stored program instead of a parameter call, so loading has to start
// the phase channel by itself.
TEST(VeltranaVoices, AProgramLoadedWithAMonLfoDrivesThePhaseChannel)
{
    std::vector<char> program;
    {
        FakeHost host;
        Veltrana_c source(FakeHost::callback());
        source.resume();
        source.setParameter(402, 0.5f); // "LFO2 Mode" Mon
        void* data = nullptr;
        const VstInt32 size = source.getChunk(&data, true);
        ASSERT_GT(size, 0);
        // The bytes are copied while the source plug-in still exists, so the load below does not
        // depend on its memory.
        program.assign(static_cast<char*>(data), static_cast<char*>(data) + size);
    }
    FakeHost host;
    Veltrana_c plugin(FakeHost::callback());
    plugin.resume();
    ASSERT_GT(plugin.setChunk(program.data(), static_cast<VstInt32>(program.size()), true), 0);
    ASSERT_EQ(plugin.globalSet().getInt(0, VeltranaGlo_c::kFirstLfoMode + 1),
              VeltranaGlo_c::kLfoModeMon);
    // Loading comes first and the phase is read afterwards, so the difference measures the 45
    // rendered blocks and nothing the load did to the phase.
    const double start = plugin.instrument().getSyncPhase(1);
    for (int block = 0; block < 11025 / 245; ++block)
        renderSilent(plugin, 245);
    EXPECT_NEAR(plugin.instrument().getSyncPhase(1) - start, 0.25, 1e-3);
}
