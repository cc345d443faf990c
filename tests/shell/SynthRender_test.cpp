// The render driver: tempo from the host and its fan-out to each instance,
// transport changes, the bar position, the processor's denormal settings
// during a block, the peak meter, and blocks that must do nothing.
#include "support/RenderDriverProbe.h"
#include "support/FakeHost.h"
#include "support/StandInSynth.h"
#include "core/HostTempo.h"

#include <gtest/gtest.h>

#include <vector>
#include <xmmintrin.h>

using testsupport::FakeHost;

namespace
{

// Feeds made-up host time information to the render driver and observes what one block does with
// it. A test sets the fake host's tempo, position and flags, calls render(), and the driver calls
// back into the overrides here, which note tempo changes, transport changes and the processor
// state inside the block. The tempo read through sharedTempoBpm() is common to all instances,
// while each instance also follows a tempo of its own. The bar position tests render nothing and
// query the driver directly.
class RenderSynth : public testsupport::StandInSynth
{
public:
    explicit RenderSynth(audioMasterCallback host) : StandInSynth(host) {}
    // The argument is minutes per beat, so its reciprocal is noted as beats per minute: 1/120
    // becomes 120. The tests compare these doubles exactly, so a new test tempo has to survive
    // both divisions. The base call keeps the normal tempo handling in place.
    void setTempo(double beatPeriod) override
    {
        tempoCalls.push_back(1.0 / beatPeriod);
        Synth::setTempo(beatPeriod);
    }
    void transportStarted() override { ++starts; }
    void transportStopped() override { ++stops; }
    // Takes the place of the instruments and effects inside the block, which is where the
    // processor's control register has to be read. Only the first left sample is written, enough
    // to give the peak meter a known value.
    void renderInstrumentsAndEffects(VstInt32 frames) override
    {
        csrWhileRendering = _mm_getcsr();
        renderedFrames += frames;
        if (float* left = renderDriver().outputPointerTable()[0]) left[0] = peakToWrite;
    }

    std::vector<double> tempoCalls;
    int starts = 0;
    int stops = 0;
    uint32_t csrWhileRendering = 0;
    int renderedFrames = 0;
    float peakToWrite = 0.0f;
};

// Buffers have at least one sample, so a count of 0 or -5 still gives valid pointers and never
// becomes a huge vector size; the count itself is passed on unchanged. The 0.25 fill lies below
// the 0.5 peak that the meter test expects.
void render(Synth& synth, VstInt32 frames = 64)
{
    std::vector<float> left(frames > 0 ? frames : 1, 0.25f), right(frames > 0 ? frames : 1, 0.25f);
    float* outputs[2] = {left.data(), right.data()};
    synth.processReplacing(nullptr, outputs, frames);
}

// Replaces all the flags, so nothing set by an earlier call or by the test itself stays on.
void setHostTempo(FakeHost& host, double bpm, bool playing = false)
{
    host.timeInfo.tempo = bpm;
    host.timeInfo.flags =
        kVstTempoValid | kVstTimeSigValid | kVstPpqPosValid | (playing ? kVstTransportPlaying : 0);
}

} // namespace

TEST(SynthRender, EachTempoChangeCallsSetTempoOnce)
{
    FakeHost host;
    RenderSynth synth(FakeHost::callback());
    synth.resume();
    for (double bpm : {120.0, 90.0, 90.0})
    {
        setHostTempo(host, bpm);
        render(synth);
    }
    EXPECT_EQ(synth.tempoCalls, (std::vector<double>{120.0, 90.0}));
    EXPECT_DOUBLE_EQ(sharedTempoBpm(), 90.0);
    EXPECT_DOUBLE_EQ(sharedBeatPeriod(), 1.0 / 90.0);
}

// Four blocks try four refusals: tempo 0, tempo 1 exactly, 140 without its valid flag, and no time
// information at all.
TEST(SynthRender, TemposAtOrBelowOneAndInvalidTemposAreNeverTaken)
{
    FakeHost host;
    RenderSynth synth(FakeHost::callback());
    synth.resume();
    setHostTempo(host, 0.0);
    render(synth);
    setHostTempo(host, 1.0);
    render(synth);
    host.timeInfo.tempo = 140.0;
    host.timeInfo.flags = kVstTransportPlaying; // tempo not valid: transport not read either
    render(synth);
    host.provideTime = false;
    render(synth);
    EXPECT_TRUE(synth.tempoCalls.empty());
    EXPECT_EQ(synth.starts, 0);
    EXPECT_GT(sharedTempoBpm(), 1.0);
}

TEST(SynthRender, EveryInstanceFollowsItsOwnTempoAndRepairsTheSharedOne)
{
    FakeHost host;
    RenderSynth a(FakeHost::callback());
    RenderSynth b(FakeHost::callback());
    a.resume();
    b.resume();
    setHostTempo(host, 100.0, true);
    render(a);
    render(b);
    EXPECT_EQ(a.tempoCalls, (std::vector<double>{100.0}));
    EXPECT_EQ(b.tempoCalls, (std::vector<double>{100.0}));
    setHostTempo(host, 140.0, true);
    // The order is reversed so that each instance once renders second, when the shared tempo
    // already holds the new value; comparing with the shared tempo alone would miss the change
    // there.
    render(b);
    render(a);
    EXPECT_EQ(a.tempoCalls.size(), 2u);
    EXPECT_EQ(b.tempoCalls.size(), 2u);

    // A host scanning plug-ins constructs another instance: the shared tempo
    // falls back to 120 until a playing instance renders its next block.
    {
        RenderSynth scanned(FakeHost::callback());
        EXPECT_DOUBLE_EQ(sharedTempoBpm(), 120.0);
    }
    render(a);
    EXPECT_DOUBLE_EQ(sharedTempoBpm(), 140.0);
    EXPECT_EQ(a.tempoCalls.size(), 2u); // its own tempo did not change
}

TEST(SynthRender, TransportStartAndStopAreReportedOncePerChange)
{
    FakeHost host;
    RenderSynth synth(FakeHost::callback());
    synth.resume();
    setHostTempo(host, 120.0, false);
    render(synth);
    setHostTempo(host, 120.0, true);
    render(synth);
    render(synth);
    EXPECT_EQ(synth.starts, 1);
    // The first block was already stopped, and that must not count as a stop.
    EXPECT_EQ(synth.stops, 0);
    setHostTempo(host, 120.0, false);
    render(synth);
    EXPECT_EQ(synth.stops, 1);
}

TEST(SynthRender, DenormalsAreFlushedWhileABlockRendersAndTheHostSettingReturns)
{
    FakeHost host;
    RenderSynth synth(FakeHost::callback());
    synth.resume();
    const uint32_t saved = _mm_getcsr();
    // The mask is 0x8000 (flush to zero), 0x0800 (underflow exception masked) and 0x0040
    // (denormals are zero). Clearing them first means that finding them set during the block
    // proves the driver set them.
    const uint32_t hostCsr = saved & ~0x8840u;
    _mm_setcsr(hostCsr);
    render(synth);
    const uint32_t after = _mm_getcsr();
    // Restored before the assertions, since a failing ASSERT returns at once and would leave the
    // changed register to later tests.
    _mm_setcsr(saved);
    // Without a rendered block, csrWhileRendering would still be its initial 0 and not a reading.
    ASSERT_GT(synth.renderedFrames, 0);
    EXPECT_EQ(synth.csrWhileRendering & 0x8840u, 0x8840u);
    EXPECT_EQ(after, hostCsr);
}

// The host reports a new tempo and a running transport, yet neither is taken over: an empty block
// leaves even the host's time unused.
TEST(SynthRender, FramesOfZeroOrLessDoNothing)
{
    FakeHost host;
    RenderSynth synth(FakeHost::callback());
    synth.resume();
    setHostTempo(host, 130.0, true);
    for (VstInt32 frames : {0, -5})
        render(synth, frames);
    EXPECT_EQ(synth.renderedFrames, 0);
    EXPECT_EQ(synth.renderDriver().getRenderedSamples(), 0);
    EXPECT_TRUE(synth.tempoCalls.empty());
    EXPECT_EQ(synth.starts, 0);
}

TEST(SynthRender, PeakMeterHoldsTheLargestSampleUntilRead)
{
    FakeHost host;
    RenderSynth synth(FakeHost::callback());
    synth.resume();
    // Larger in size than the later samples, so it would show up if blocks before arming were
    // counted.
    synth.peakToWrite = -0.75f;
    render(synth); // not armed
    synth.renderDriver().armPeakMeter();
    synth.peakToWrite = 0.5f;
    render(synth);
    synth.peakToWrite = -0.25f;
    render(synth);
    EXPECT_FLOAT_EQ(synth.renderDriver().readPeakMeter(), 0.5f);
    synth.peakToWrite = 0.9f;
    render(synth); // disarmed by the read
    synth.renderDriver().armPeakMeter();
    // Arming starts again from zero: neither the old 0.5 nor the 0.9 rendered while disarmed may
    // appear.
    EXPECT_FLOAT_EQ(synth.renderDriver().readPeakMeter(), 0.0f);
}

TEST(SynthRender, BarPositionFollowsTheHostsSignatureAndPosition)
{
    struct Case
    {
        const char* name;
        double rate, tempo, ppq;
        int num, den;
        bool tempoValid, playing;
        int samplesPerBar, offset, barIndex;
    };
    // Positions count quarter notes, also in eighth-based signatures. For 7/8 at 90 and 44100 Hz a
    // quarter is 44100 * 60 / 90 = 29400 samples and a bar 3.5 quarters = 102900; position 5.0 is
    // bar 1 with 1.5 quarters left, or 44100 samples. Before zero the bar number rounds down: -9 /
    // 4 = -2.25 gives bar -3, 3 quarters in, or 72000.
    const Case cases[] = {
        {"no tempo: a 2 s bar", 44100, 120, 0, 4, 4, false, false, 88200, 0, 77},
        {"4/4 at 120", 48000, 120, 5.5, 4, 4, true, true, 96000, 36000, 1},
        {"one beat before zero", 48000, 120, -1.0, 4, 4, true, true, 96000, 72000, -1},
        {"pre-roll of more than a bar", 48000, 120, -9.0, 4, 4, true, true, 96000, 72000, -3},
        {"3/4", 48000, 120, 4.0, 3, 4, true, true, 72000, 24000, 1},
        {"6/8: beats are eighths", 48000, 120, 3.5, 6, 8, true, true, 72000, 12000, 1},
        {"6/8 before zero", 48000, 120, -0.5, 6, 8, true, true, 72000, 60000, -1},
        {"7/8", 44100, 90, 5.0, 7, 8, true, true, 102900, 44100, 1},
    };
    for (const Case& c : cases)
    {
        FakeHost host;
        RenderSynth synth(FakeHost::callback());
        synth.setSampleRate(static_cast<float>(c.rate));
        host.timeInfo.tempo = c.tempo;
        host.timeInfo.ppqPos = c.ppq;
        host.timeInfo.timeSigNumerator = c.num;
        host.timeInfo.timeSigDenominator = c.den;
        host.timeInfo.flags = kVstTimeSigValid | kVstPpqPosValid |
                              (c.tempoValid ? kVstTempoValid : 0) |
                              (c.playing ? kVstTransportPlaying : 0);
        // The start values reveal unwritten results: -1 fails the range check on the offset, and
        // 77 must survive the case without a tempo.
        int samplesPerBar = 0, offset = -1, num = 0, den = 0, bar = 77;
        EXPECT_EQ(synth.renderDriver().getBarPosition(&samplesPerBar, &offset, &num, &den, &bar),
                  c.playing && c.tempoValid)
            << c.name;
        EXPECT_EQ(samplesPerBar, c.samplesPerBar) << c.name;
        EXPECT_EQ(offset, c.offset) << c.name;
        EXPECT_EQ(bar, c.barIndex) << c.name;
        EXPECT_GE(offset, 0) << c.name;
        EXPECT_LT(offset, samplesPerBar) << c.name;
        if (c.tempoValid)
        {
            EXPECT_EQ(num, c.num) << c.name;
            EXPECT_EQ(den, c.den) << c.name;
        }
    }
}

// The false result means the host's position was not used, not that the outputs are empty. At
// 48000 Hz and 120 a bar is 96000 samples, so a clock of 120000 gives bar 1 and offset 24000.
TEST(SynthRender, BarPositionWhileStoppedRunsOnTheSampleClock)
{
    FakeHost host;
    RenderSynth synth(FakeHost::callback());
    synth.setSampleRate(48000.0f);
    setHostTempo(host, 120.0, false);
    RenderDriverProbe::setSampleClock(synth.renderDriver(), 96000 + 24000); // one bar and one beat
    int samplesPerBar = 0, offset = 0, num = 0, den = 0, bar = 0;
    EXPECT_FALSE(synth.renderDriver().getBarPosition(&samplesPerBar, &offset, &num, &den, &bar));
    EXPECT_EQ(bar, 1);
    EXPECT_EQ(offset, 24000);
}
