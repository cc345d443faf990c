// The reverb and the modulated delay of the effect slots through the built
// plug-in: their "Wet" host parameters reach the slot's objects whatever the
// slot shows, and the program chunk carries their records only while the
// slot shows them.
#include "shell/ChunkPacker.h"
#include "shell/ChunkRecordReader.h"
#include "shell/Part_c.h"
#include "support/FakeHost.h"
#include "support/PluginLibrary.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

using testsupport::FakeHost;
using testsupport::PluginInstance;
using testsupport::PluginLibrary;

namespace
{
constexpr VstInt32 kSlotStride = 117;
constexpr VstInt32 kFx1Type = 492;
constexpr VstInt32 kDelayMod1Wet = 494;
constexpr VstInt32 kReverb2Wet = 651;
constexpr int kFxTypes = 14;

struct Record
{
    uint32_t tag;
    int32_t order;
    std::vector<uint8_t> payload; // after the 12 header bytes
};

int32_t lastWord(const std::vector<uint8_t>& p)
{
    const uint8_t* w = p.data() + p.size() - 4;
    return static_cast<int32_t>(static_cast<uint32_t>(w[0]) | static_cast<uint32_t>(w[1]) << 8 |
                                static_cast<uint32_t>(w[2]) << 16 | static_cast<uint32_t>(w[3]) << 24);
}

class DelayReverbParameters : public ::testing::Test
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
    void setSlotType(int slot, int type)
    {
        set(kFx1Type + kSlotStride * slot, (static_cast<float>(type) + 0.3f) / (kFxTypes - 1));
    }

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

    const Record* find(const std::vector<Record>& records, uint32_t code, int32_t order)
    {
        for (const Record& r : records)
            if (r.tag == code && r.order == order)
                return &r;
        return nullptr;
    }

    PluginLibrary library;
    FakeHost host;
    std::unique_ptr<PluginInstance> plugin;
};
} // namespace

TEST_F(DelayReverbParameters, WetTagsReachTheSlotsObjectsAndTheirRecordsTravelOnlyWhileShown)
{
    struct Case
    {
        VstInt32 tag;
        const char* name;
        int slot;
        int type;
        uint32_t code; // "Wet" is the last parameter of its block
    } cases[] = {{kDelayMod1Wet, "Delay Mod 1 Wet", 0, 4, Part_c::makeTypeCode("VDM5")},
                   {kReverb2Wet, "Reverb 2 Wet", 1, 12, Part_c::makeTypeCode("VR05")}};
    for (const Case& c : cases)
    {
        EXPECT_EQ(plugin->text(effGetParamName, c.tag), std::string(c.name));
        setSlotType(c.slot, c.type == 4 ? 9 : 7); // showing another effect
        set(c.tag, 0.37f);
        EXPECT_NEAR(get(c.tag), 0.37f, 0.006f) << c.name;
        EXPECT_EQ(find(programRecords(), c.code, c.slot), nullptr) << c.name;

        setSlotType(c.slot, c.type);
        std::vector<Record> records = programRecords();
        const Record* shown = find(records, c.code, c.slot);
        ASSERT_NE(shown, nullptr) << c.name;
        ASSERT_GE(shown->payload.size(), 4u) << c.name;
        EXPECT_EQ(lastWord(shown->payload), 37) << c.name;

        setSlotType(c.slot, 2);
        EXPECT_EQ(find(programRecords(), c.code, c.slot), nullptr) << c.name;
    }
}
