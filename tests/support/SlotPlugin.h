// The built plug-in, loaded as a host loads it and driven through its AEffect
// only, for tests of the effect slots: host parameters by tag, a slot's type
// and switch, the records of the program chunk, and a held note rendered at
// the left output.
#pragma once

#include "shell/ChunkPacker.h"
#include "shell/ChunkRecordReader.h"
#include "core/Part_c.h"
#include "support/FakeHost.h"
#include "support/MidiMessage.h"
#include "support/PluginLibrary.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace testsupport
{

class SlotPluginTest : public ::testing::Test
{
public:
    static constexpr float kRate = 44100.0f;
    static constexpr int kBlock = 256;
    static constexpr VstInt32 kFx1On = 491;
    static constexpr VstInt32 kFx1Type = 492;
    static constexpr VstInt32 kSlotStride = 117; // host parameters per slot
    static constexpr int kFxSlots = 6;
    static constexpr int kFxTypes = 14;

    struct Record
    {
        uint32_t tag;
        int32_t order;
        std::vector<uint8_t> payload; // after the 12 header bytes
    };

    static int32_t word(const uint8_t* p)
    {
        return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                                    static_cast<uint32_t>(p[2]) << 16 |
                                    static_cast<uint32_t>(p[3]) << 24);
    }
    // The payload's word for parameter i.
    static int32_t parameterWord(const Record& r, int i) { return word(r.payload.data() + 4 * i); }
    static int32_t lastWord(const Record& r)
    {
        return word(r.payload.data() + r.payload.size() - 4);
    }

protected:
    void SetUp() override
    {
        plugin = startInstance(library, kRate, kBlock);
        ASSERT_NE(plugin, nullptr);
    }

    // A fresh instance in place of the current one.
    void reopen()
    {
        plugin.reset();
        SetUp();
    }

    void set(VstInt32 tag, float value) { plugin->get()->setParameter(plugin->get(), tag, value); }
    float get(VstInt32 tag) { return plugin->get()->getParameter(plugin->get(), tag); }
    // A type set outside a dispatcher call switches at the next idle.
    void setSlotType(int slot, int type)
    {
        set(kFx1Type + kSlotStride * slot, (static_cast<float>(type) + 0.3f) / (kFxTypes - 1));
        plugin->dispatch(effIdle);
    }
    // Slot `slot` on showing `type`, every other slot off: the whole voice
    // signal passes that slot alone.
    void onlySlotShows(int slot, int type)
    {
        for (int s = 0; s < kFxSlots; ++s)
            set(kFx1On + kSlotStride * s, s == slot ? 1.0f : 0.0f);
        setSlotType(slot, type);
    }

    // The parameter's shown value as a number; whole hertz from 1000 up show
    // in thousands ("1.328").
    double shown(VstInt32 tag)
    {
        const std::string text = plugin->text(effGetParamDisplay, tag);
        const double x = std::atof(text.c_str());
        const bool thousands =
            plugin->text(effGetParamLabel, tag) == "Hz" && text.find('.') != std::string::npos;
        return thousands ? 1000.0 * x : x;
    }
    // Sets a parameter whose shown value rises with its position to the first
    // position that shows at least `value`.
    void setShown(VstInt32 tag, double value)
    {
        float lo = 0.0f, hi = 1.0f;
        for (int i = 0; i < 30; ++i)
        {
            const float mid = 0.5f * (lo + hi);
            set(tag, mid);
            (shown(tag) >= value ? hi : lo) = mid;
        }
        set(tag, hi);
        ASSERT_NEAR(shown(tag), value, 1e-6) << tag;
    }

    // `seconds` of the left output with `key` held from the start.
    std::vector<float> renderNote(double seconds, int key = 69, int velocity = 100)
    {
        MidiMessage on(0x90, key, velocity);
        plugin->dispatch(effProcessEvents, 0, 0, on.events());
        std::vector<float> out;
        const size_t frames = static_cast<size_t>(seconds * kRate);
        while (out.size() < frames)
        {
            const auto block = plugin->render(kBlock, 0.0f);
            out.insert(out.end(), block[0].begin(), block[0].end());
        }
        out.resize(frames);
        return out;
    }

    // The records of the program chunk, in order.
    std::vector<Record> programRecords()
    {
        void* data = nullptr;
        const auto size = plugin->dispatch(effGetChunk, 1, 0, &data);
        std::vector<Record> records;
        if (size <= 0 || !data) return records;
        const uint8_t* bytes = static_cast<const uint8_t*>(data);
        int32_t length = static_cast<int32_t>(size);
        ChunkPacker packer;
        if (!packer.expand(bytes, length)) return records;
        ChunkRecordReader reader(bytes, length);
        ChunkRecordReader::Record r;
        while (reader.next(r))
        {
            records.push_back(
                {r.tag, r.order,
                 std::vector<uint8_t>(r.data + ChunkRecordReader::kHeaderBytes, r.data + r.size)});
            reader.skip(r.size);
        }
        return records;
    }

    // Orders of the records with this code.
    static std::multiset<int32_t> orders(const std::vector<Record>& records, const char (&code)[5])
    {
        std::multiset<int32_t> found;
        for (const Record& r : records)
            if (r.tag == Part_c::makeTypeCode(code)) found.insert(r.order);
        return found;
    }

    static const Record* find(const std::vector<Record>& records, uint32_t code, int32_t order)
    {
        for (const Record& r : records)
            if (r.tag == code && r.order == order) return &r;
        return nullptr;
    }
    static const Record* find(const std::vector<Record>& records, const char (&code)[5],
                              int32_t order)
    {
        return find(records, Part_c::makeTypeCode(code), order);
    }

    PluginLibrary library;
    FakeHost host;
    std::unique_ptr<PluginInstance> plugin;
};

} // namespace testsupport
