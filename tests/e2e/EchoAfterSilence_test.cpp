// A delay's echo that comes after the note has ended, through the built
// plug-in: at full wet the output stays silent until the echo, and the echo
// is the same whether the instance had been silent for a second or for four.
#include "support/AudioAnalysis.h"
#include "support/SlotPlugin.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{

class EchoAfterSilence : public testsupport::SlotPluginTest
{
protected:
    // The left output of `seconds`, with a 0.1 s note of key 60 starting at `noteAt`.
    std::vector<float> renderWithNoteAt(double noteAt, double seconds)
    {
        std::vector<float> out;
        const size_t start = static_cast<size_t>(noteAt * kRate);
        const size_t stop = start + static_cast<size_t>(0.1 * kRate);
        const size_t frames = static_cast<size_t>(seconds * kRate);
        while (out.size() < frames)
        {
            // Notes land on block edges; the block is small enough for this test.
            const size_t at = out.size();
            if (at <= start && start < at + kBlock)
            {
                testsupport::MidiMessage on(0x90, 60, 100, static_cast<int>(start - at));
                plugin->dispatch(effProcessEvents, 0, 0, on.events());
            }
            if (at <= stop && stop < at + kBlock)
            {
                testsupport::MidiMessage off(0x80, 60, 0, static_cast<int>(stop - at));
                plugin->dispatch(effProcessEvents, 0, 0, off.events());
            }
            const auto block = plugin->render(kBlock, 0.0f);
            out.insert(out.end(), block[0].begin(), block[0].end());
        }
        return out;
    }

    static double peakDb(const std::vector<float>& x, size_t from,
                         size_t to = static_cast<size_t>(-1))
    {
        float peak = 0.0f;
        for (size_t i = from; i < std::min(to, x.size()); ++i)
            peak = std::max(peak, std::fabs(x[i]));
        return 20.0 * std::log10(std::max(peak, 1e-12f));
    }
};

TEST_F(EchoAfterSilence, TheEchoSoundsAfterAnyStretchOfSilence)
{
    struct Case
    {
        const char* name;
        int type;
        VstInt32 wet;                // offsets within the slot
        std::vector<VstInt32> syncs; // switched off
        std::vector<VstInt32> times; // 500 ms
    } cases[] = {
        {"modulated delay", 4, 3, {5}, {4}},
        {"stereo delay", 6, 50, {53, 55}, {52, 54}},
        {"ping-pong delay", 5, 61, {63, 66, 68}, {62, 65, 67}},
    };
    constexpr int kSlot = kFxSlots - 1; // the last slot: its output is the rack's
    const VstInt32 base = kFx1On + kSlotStride * kSlot;
    for (const Case& c : cases)
    {
        double peaks[2] = {};
        const double noteAt[2] = {1.0, 4.0};
        for (int run = 0; run < 2; ++run)
        {
            reopen();
            onlySlotShows(kSlot, c.type);
            set(base + c.wet, 1.0f);
            for (const VstInt32 sync : c.syncs)
                set(base + sync, 0.0f);
            for (const VstInt32 time : c.times)
                setShown(base + time, 500.0);
            const std::vector<float> out = renderWithNoteAt(noteAt[run], noteAt[run] + 1.5);
            const size_t echoFrom = static_cast<size_t>((noteAt[run] + 0.45) * kRate);
            peaks[run] = peakDb(out, echoFrom);
            // Full wet: nothing before the echo.
            EXPECT_LT(peakDb(out, 0, echoFrom), peaks[run] - 20.0)
                << c.name << " at " << noteAt[run];
        }
        EXPECT_GT(peaks[0], -30.0) << c.name << ": the echo after one second";
        EXPECT_NEAR(peaks[1], peaks[0], 0.5) << c.name << ": the echo after four seconds";
    }
}

} // namespace
