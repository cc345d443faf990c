// The parametric equaliser, flanger and gator of the effect slots through
// the built plug-in: their host parameters reach the slot's objects whatever
// effect the slot shows, and the program chunk carries the records of the
// effects the slots show.
#include "shell/ChunkPacker.h"
#include "shell/ChunkRecordReader.h"
#include "shell/Part_c.h"
#include "support/FakeHost.h"
#include "support/PluginLibrary.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <set>
#include <vector>

using testsupport::FakeHost;
using testsupport::PluginInstance;
using testsupport::PluginLibrary;

namespace
{
constexpr VstInt32 kFx1Type = 492;
constexpr VstInt32 kEq1Wet = 564;
constexpr VstInt32 kFlanger1Wet = 584;
constexpr VstInt32 kGator1Wet = 593;
constexpr int kFxTypes = 14;
constexpr int kGatorType = 10;

struct Record
{
    uint32_t tag;
    int32_t order;
    std::vector<uint8_t> payload; // after the 12 header bytes
};

int32_t word(const uint8_t* p)
{
    return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                                static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24);
}

class SlotEffectParameters : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(library.loaded()) << library.error();
        testsupport::PluginEntry entry = library.entry("VSTPluginMain");
        ASSERT_NE(entry, nullptr);
        AEffect* effect = entry(FakeHost::callback());
        ASSERT_NE(effect, nullptr);
        plugin = std::make_unique<PluginInstance>(effect);
        plugin->dispatch(effOpen);
        plugin->dispatch(effSetSampleRate, 0, 0, nullptr, 44100.0f);
        plugin->dispatch(effMainsChanged, 0, 1);
    }

    void set(VstInt32 tag, float value) { plugin->get()->setParameter(plugin->get(), tag, value); }
    float get(VstInt32 tag) { return plugin->get()->getParameter(plugin->get(), tag); }
    void setSlot0Type(int type) { set(kFx1Type, (static_cast<float>(type) + 0.3f) / (kFxTypes - 1)); }

    // The records of the program chunk.
    std::vector<Record> programRecords()
    {
        void* data = nullptr;
        const auto size = plugin->dispatch(effGetChunk, 1, 0, &data);
        std::vector<Record> records;
        if (size <= 0 || !data)
            return records;
        const uint8_t* bytes = static_cast<const uint8_t*>(data);
        int32_t length = static_cast<int32_t>(size);
        ChunkPacker packer;
        if (!packer.expand(bytes, length))
            return records;
        ChunkRecordReader reader(bytes, length);
        ChunkRecordReader::Record r;
        while (reader.next(r))
        {
            records.push_back({r.tag, r.order,
                               std::vector<uint8_t>(r.data + ChunkRecordReader::kHeaderBytes, r.data + r.size)});
            reader.skip(r.size);
        }
        return records;
    }

    // Orders of the records with this code.
    std::multiset<int32_t> orders(const std::vector<Record>& records, const char (&code)[5])
    {
        std::multiset<int32_t> found;
        for (const Record& r : records)
            if (r.tag == Part_c::makeTypeCode(code))
                found.insert(r.order);
        return found;
    }

    const Record* find(const std::vector<Record>& records, const char (&code)[5], int32_t order)
    {
        for (const Record& r : records)
            if (r.tag == Part_c::makeTypeCode(code) && r.order == order)
                return &r;
        return nullptr;
    }

    PluginLibrary library;
    FakeHost host;
    std::unique_ptr<PluginInstance> plugin;
};
} // namespace

TEST_F(SlotEffectParameters, TheDefaultProgramCarriesTheEqualiserOfSlot3AndTheFlangerOfSlot4)
{
    const std::vector<Record> records = programRecords();
    EXPECT_EQ(orders(records, "VEQ5"), std::multiset<int32_t>{3});
    EXPECT_EQ(orders(records, "VFL5"), std::multiset<int32_t>{4});
    EXPECT_TRUE(orders(records, "VGT5").empty());
}

TEST_F(SlotEffectParameters, WetTagsReachSlot0sObjectsWhateverTheSlotShows)
{
    // Slot 0 shows "Chorus 2": the values still land in the equaliser, the
    // flanger and the gator of slot 0, and show once the slot shows them.
    set(kEq1Wet, 0.37f);
    set(kFlanger1Wet, 0.62f);
    set(kGator1Wet, 0.15f);
    EXPECT_NEAR(get(kEq1Wet), 0.37f, 0.006f);
    EXPECT_NEAR(get(kFlanger1Wet), 0.62f, 0.006f);
    EXPECT_NEAR(get(kGator1Wet), 0.15f, 0.006f);

    setSlot0Type(7);
    std::vector<Record> records = programRecords();
    const Record* eq = find(records, "VEQ5", 0);
    ASSERT_NE(eq, nullptr);
    ASSERT_EQ(eq->payload.size(), 12u * 4u);
    EXPECT_EQ(word(eq->payload.data() + 11 * 4), 37); // "Wet", parameter 11

    setSlot0Type(9);
    records = programRecords();
    const Record* flanger = find(records, "VFL5", 0);
    ASSERT_NE(flanger, nullptr);
    // Parameter 12 ("Wet") is the block's last word.
    EXPECT_EQ(word(flanger->payload.data() + flanger->payload.size() - 4), 62);
    EXPECT_EQ(find(records, "VEQ5", 0), nullptr);
}

TEST_F(SlotEffectParameters, TheGatorsRecordTravelsOnlyWhileSlot0ShowsIt)
{
    set(kGator1Wet, 0.15f);
    EXPECT_TRUE(orders(programRecords(), "VGT5").empty());
    setSlot0Type(kGatorType);
    std::vector<Record> records = programRecords();
    EXPECT_EQ(orders(records, "VGT5"), std::multiset<int32_t>{0});
    const Record* gator = find(records, "VGT5", 0);
    ASSERT_NE(gator, nullptr);
    EXPECT_EQ(word(gator->payload.data() + gator->payload.size() - 4), 15); // "Wet", parameter 7
    setSlot0Type(12);
    EXPECT_TRUE(orders(programRecords(), "VGT5").empty());
}
