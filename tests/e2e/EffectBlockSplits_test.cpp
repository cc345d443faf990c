// Every effect type of the slots heard through the built plug-in with the
// host's blocks cut differently: a held chord rendered in blocks of 256, of
// other multiples of 8 and of odd lengths, with one slot showing the type and
// the others off. Blocks of multiples of 8 keep every control tick of the
// effects on the same sample (the voices' block sums still round apart, far
// below hearing); odd blocks move the ticks by a few samples, which changes
// nothing a listener hears.
#include "support/EffectRig.h"
#include "support/MidiMessage.h"
#include "support/SlotPlugin.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
class EffectBlockSplits : public testsupport::SlotPluginTest
{
protected:
    // A fresh instance with slot 0 alone on showing `type` renders a held
    // chord for 0.75 s in host blocks of the given lengths, taken in turn.
    effectrig::Stereo render(int type, const std::vector<int>& blocks)
    {
        reopen();
        onlySlotShows(0, type);
        for (int key : {57, 64, 69})
        {
            testsupport::MidiMessage on(0x90, key, 100);
            plugin->dispatch(effProcessEvents, 0, 0, on.events());
        }
        const size_t frames = static_cast<size_t>(0.75 * kRate);
        effectrig::Stereo out;
        for (size_t k = 0; out.size() < frames; ++k)
        {
            const auto block = plugin->render(blocks[k % blocks.size()], 0.0f);
            out.left.insert(out.left.end(), block[0].begin(), block[0].end());
            out.right.insert(out.right.end(), block[1].begin(), block[1].end());
        }
        out.left.resize(frames);
        out.right.resize(frames);
        return out;
    }
};

TEST_F(EffectBlockSplits, EveryTypeSoundsTheSameHoweverTheHostCutsItsBlocks)
{
    for (int type = 0; type < kFxTypes; ++type)
    {
        const effectrig::Stereo whole = render(type, {256});
        ASSERT_GT(effectrig::energy(whole), 1.0) << type;
        const effectrig::Stereo grid = render(type, {64, 8, 24, 512, 40});
        EXPECT_LT(effectrig::differenceDb(whole, grid), -90.0) << type;
        const effectrig::Stereo odd = render(type, {1, 7, 255, 13, 100, 3});
        EXPECT_LT(effectrig::differenceDb(whole, odd), -40.0) << type;
        EXPECT_LT(effectrig::heardDifference(whole, odd, kRate).rmsDb, 0.5) << type;
    }
}
} // namespace
