// Resume against a running audio thread: re-initialising the parts never
// overlaps a rendered block or an event delivery.
#include "shell/Synth.h"
#include "support/RenderDriverProbe.h"
#include "support/FakeHost.h"
#include "support/MidiMessage.h"
#include "support/UiLockHeld.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

using testsupport::FakeHost;

namespace
{

// Detects overlap with two flags. Each side raises its own flag before reading the other's, so a
// side that enters while the other is still inside finds that flag up and counts it. The hooks do
// no real work, only this check.
class WatchedSynth : public Synth
{
public:
    explicit WatchedSynth(audioMasterCallback host)
        : Synth(host, 1, 0, 8, 100, 50, 4096, 1, 4, 0, 1, 0, 0, "Watched", "WAT1", "1.0", true,
                true)
    {
    }
    void open() override
    {
        // Makes a repeated open() do nothing, so the instruments are not set up again.
        if (lifeCycle().isOpen) return;
        Synth::open();
        if (openTables().instruments()) openTables().standInForMissingInstruments();
        lifeCycle().isOpen = lifeCycle().hasResources();
    }
    ~WatchedSynth() override { close(); }
    void outputsChanged() override {}
    void dispatchMidiMessage(VstInt32, const unsigned char*) override { touchAudio(); }

    std::atomic<int> overlaps{0};
    std::atomic<int> blocksRendered{0};
    std::atomic<int> reinitialisations{0};

protected:
    void initVoicesInstrumentsEffects() override
    {
        reinitialising = true;
        if (inAudio) ++overlaps;
        // The sleep widens the window in which the audio thread could slip in, and the second
        // check catches one that entered meanwhile.
        std::this_thread::sleep_for(std::chrono::microseconds(200));
        if (inAudio) ++overlaps;
        reinitialising = false;
        ++reinitialisations;
    }
    void renderInstrumentsAndEffects(VstInt32) override
    {
        touchAudio();
        ++blocksRendered;
    }

private:
    // Shared by event delivery and rendering, so both are checked against re-initialisation. The
    // yield gives the other thread a chance to run between the two checks.
    void touchAudio()
    {
        inAudio = true;
        if (reinitialising) ++overlaps;
        std::this_thread::yield();
        if (reinitialising) ++overlaps;
        inAudio = false;
    }
    std::atomic<bool> reinitialising{false};
    std::atomic<bool> inAudio{false};
};

} // namespace

TEST(SynthLoading, ResumeNeverOverlapsABlockOrEventDelivery)
{
    FakeHost host;
    WatchedSynth synth(FakeHost::callback());
    // Each resume holds the user-interface lock, as the host's dispatcher
    // call does, so the idle timer's flush never runs beside it.
    const auto resume = [&synth]
    {
        testsupport::UiLockHeld held(synth);
        synth.resume();
    };
    // Starts the synth before the audio thread exists. With the 40 in the loop this makes the 41
    // re-initialisations expected at the end.
    resume();
    std::atomic<bool> stop{false};
    std::thread audio(
        [&]
        {
            std::vector<float> left(64), right(64);
            float* outputs[2] = {left.data(), right.data()};
            testsupport::MidiMessage note(0x90, 0, 0);
            // Events and blocks alternate, so a resume can meet either of them.
            while (!stop)
            {
                synth.processEvents(note.events());
                synth.processReplacing(nullptr, outputs, 64);
            }
        });
    // A loaded machine may start the audio thread late: let it render once first.
    for (int wait = 0; synth.blocksRendered == 0 && wait < 5000; ++wait)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    for (int i = 0; i < 40; ++i)
    {
        resume();
        // Leaves the audio thread time to render between resumes.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // The thread uses the synth and local buffers, so it must be joined before the counters are
    // read and the synth is destroyed.
    stop = true;
    audio.join();
    EXPECT_EQ(synth.overlaps, 0);
    EXPECT_EQ(synth.reinitialisations, 41);
    EXPECT_GT(synth.blocksRendered, 0);
    // Both busy counts must be back at 0, which shows that every entry was matched by an exit.
    EXPECT_EQ(RenderDriverProbe::audioBusyCount(synth.renderDriver()), 0);
    EXPECT_EQ(synth.lifeCycle().hostBusyCount, 0);
}
