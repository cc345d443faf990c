// The product's reactions through the built plug-in: a chunk taken right
// after a host sets a slot's type outside the dispatcher, before any idle,
// already carries the new effect.
#include "support/SlotPlugin.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace
{
constexpr int kGatorType = 10;

class ReactionsPlugin : public testsupport::SlotPluginTest
{
};
} // namespace

TEST_F(ReactionsPlugin, AChunkTakenBeforeTheNextIdleCarriesTheNewEffect)
{
    ASSERT_TRUE(orders(programRecords(), "VGT5").empty());
    set(kFx1Type, (static_cast<float>(kGatorType) + 0.3f) / (kFxTypes - 1));
    EXPECT_EQ(orders(programRecords(), "VGT5"), std::multiset<int32_t>{0});

    set(kFx1Type + kSlotStride, (static_cast<float>(kGatorType) + 0.3f) / (kFxTypes - 1));
    void* data = nullptr;
    const auto size = plugin->dispatch(effGetChunk, 0, 0, &data);
    ASSERT_GT(size, 0);
    const std::vector<uint8_t> bank(static_cast<const uint8_t*>(data),
                                    static_cast<const uint8_t*>(data) + size);
    // The bank carries slot 1's gator too: a fresh instance loaded from it
    // shows both.
    reopen();
    plugin->dispatch(effSetChunk, 0, static_cast<VstIntPtr>(bank.size()),
                     const_cast<uint8_t*>(bank.data()));
    plugin->dispatch(effIdle);
    EXPECT_EQ(orders(programRecords(), "VGT5"), (std::multiset<int32_t>{0, 1}));
}
