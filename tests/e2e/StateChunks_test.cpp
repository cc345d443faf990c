// The state chunks through the built plug-in, as a host moves them: the
// program and the bank come back byte for byte after the host has changed
// parameters in between, so every stored value was restored.
#include "shell/ChunkPacker.h"
#include "shell/ChunkRecordReader.h"
#include "core/Part_c.h"
#include "support/FakeHost.h"
#include "support/PluginLibrary.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

using testsupport::FakeHost;
using testsupport::PluginInstance;
using testsupport::PluginLibrary;

namespace
{

using Bytes = std::vector<uint8_t>;

class StateChunks : public ::testing::Test
{
protected:
    void SetUp() override
    {
        plugin = testsupport::startInstance(library, 44100.0f, 0);
        ASSERT_NE(plugin, nullptr);
    }

    Bytes chunk(bool program)
    {
        void* data = nullptr;
        const auto size = plugin->dispatch(effGetChunk, program ? 1 : 0, 0, &data);
        if (size <= 0 || !data) return {};
        const auto* bytes = static_cast<const uint8_t*>(data);
        return Bytes(bytes, bytes + size);
    }

    VstIntPtr setChunk(bool program, Bytes bytes)
    {
        return plugin->dispatch(effSetChunk, program ? 1 : 0, static_cast<VstIntPtr>(bytes.size()),
                                bytes.data());
    }

    // Moves every seventh host parameter away from where it is.
    void changeParameters()
    {
        AEffect* e = plugin->get();
        for (VstInt32 i = 0; i < e->numParams; i += 7)
        {
            const float v = e->getParameter(e, i);
            e->setParameter(e, i, v < 0.5f ? 0.83f : 0.17f);
        }
    }

    PluginLibrary library;
    FakeHost host;
    std::unique_ptr<PluginInstance> plugin;
};

} // namespace

TEST_F(StateChunks, TheProgramComesBackByteForByteWithItsExpandedLengthFirst)
{
    const Bytes saved = chunk(true);
    ASSERT_GE(saved.size(), 2u);
    const uint8_t* expanded = saved.data();
    int32_t length = static_cast<int32_t>(saved.size());
    ChunkPacker packer;
    ASSERT_TRUE(packer.expand(expanded, length));
    EXPECT_EQ(length, saved[0] | saved[1] << 8);

    // A loaded program gains its sound identity once; from then on it comes
    // back as it went.
    ASSERT_EQ(setChunk(true, saved), static_cast<VstIntPtr>(saved.size()));
    const Bytes loaded = chunk(true);
    changeParameters();
    EXPECT_EQ(setChunk(true, loaded), static_cast<VstIntPtr>(loaded.size()));
    EXPECT_EQ(chunk(true), loaded);
}

TEST_F(StateChunks, TheBankComesBackByteForByteWithItsRecordsInOrder)
{
    const Bytes saved = chunk(false);
    ASSERT_FALSE(saved.empty());
    std::vector<uint32_t> tags;
    ChunkRecordReader reader(saved.data(), static_cast<int64_t>(saved.size()));
    ChunkRecordReader::Record r;
    while (reader.next(r))
    {
        tags.push_back(r.tag);
        EXPECT_EQ(r.order, 0);
        reader.skip(r.size);
    }
    EXPECT_EQ(reader.position(), static_cast<int64_t>(saved.size()));
    EXPECT_EQ(tags,
              (std::vector<uint32_t>{Part_c::makeTypeCode("SYG0"), Part_c::makeTypeCode("SYG1"),
                                     Part_c::makeTypeCode("TUN0"), Part_c::makeTypeCode("PROG")}));

    ASSERT_EQ(setChunk(false, saved), static_cast<VstIntPtr>(saved.size()));
    const Bytes loaded = chunk(false);
    changeParameters();
    EXPECT_EQ(setChunk(false, loaded), static_cast<VstIntPtr>(loaded.size()));
    EXPECT_EQ(chunk(false), loaded);
}

// A chunk cut short anywhere is refused whole: the host is told nothing was
// loaded and the sound stays as it was, for the program and for the bank.
TEST_F(StateChunks, AChunkCutShortIsRefusedAndChangesNothing)
{
    for (const bool program : {true, false})
    {
        SCOPED_TRACE(program ? "program" : "bank");
        changeParameters();
        const Bytes other = chunk(program);
        ASSERT_GE(setChunk(program, chunk(program)), 1);
        // A second sound to cut: the first with every seventh parameter moved again.
        changeParameters();
        const Bytes whole = chunk(program);
        ASSERT_NE(whole, other);
        ASSERT_GT(setChunk(program, other), 0);
        const Bytes before = chunk(program);
        for (const size_t keep : {size_t{3}, whole.size() / 4, whole.size() / 2, whole.size() - 1})
        {
            SCOPED_TRACE(keep);
            EXPECT_LE(
                setChunk(program, Bytes(whole.begin(), whole.begin() + static_cast<long>(keep))),
                0);
            EXPECT_EQ(chunk(program), before);
        }
    }
}
