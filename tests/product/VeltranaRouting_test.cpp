// The product's module rows and audio routing as open builds them: the
// order of the rows (the order of records in program chunks) with their
// program membership, and where each effect slot sends its output.
#include "product/Veltrana_c.h"
#include "support/FakeHost.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using testsupport::FakeHost;

namespace
{

std::string typeText(uint32_t tag)
{
    std::string text;
    for (int shift = 24; shift >= 0; shift -= 8)
    {
        const char c = static_cast<char>(tag >> shift);
        text += c >= ' ' && c <= '~' ? c : '.';
    }
    return text;
}

class Routing : public ::testing::Test
{
protected:
    Routing() : plugin(std::make_unique<Veltrana_c>(FakeHost::callback())) { plugin->resume(); }

    // Which bus an effect module writes into: its output side buffer, taken
    // over at the start of a block.
    static InBuffer2_c* outputOf(VariatorInst_c* effect)
    {
        effect->requestReset();
        if (!effect->beginBlock()) return nullptr;
        InBuffer2_c* bus = effect->getSideBuffer(true);
        effect->endBlock();
        return bus;
    }
    void setRoute(int slot, int route)
    {
        const int index = VeltranaGlo_c::kFirstFxRoute + VeltranaGlo_c::kFxSlotStride * slot;
        plugin->globalSet().setInt(0, index, route);
        plugin->onParameterChanged(0, &plugin->globalSet(), index);
    }

    FakeHost host;
    std::unique_ptr<Veltrana_c> plugin;
};

} // namespace

TEST_F(Routing, ProductRowsFollowTheSettingsInChunkOrder)
{
    ASSERT_TRUE(plugin->isOpen);
    int first = -1;
    for (int row = 0; row < plugin->getModuleRowCount() && first < 0; ++row)
        if (plugin->getModuleRow(row)->tag == Part_c::makeTypeCode("SYG3")) first = row;
    ASSERT_GE(first, 0);
    EXPECT_EQ(first, 2) << "the framework's settings rows come first";

    struct Row
    {
        const char* tag;
        int membership;
        int order;
    };
    const Row expected[] = {
        {"SYG3", Synth::kStoredInPrograms, 0}, {"STG3", Synth::kNeverInPrograms, 0},
        {"PMX0", Synth::kStoredInPrograms, 0}, {"SAW1", Synth::kStoredInPrograms, 0},
        {"SAW1", Synth::kStoredInPrograms, 1}, {"SAW1", Synth::kStoredInPrograms, 2},
        {"SAW1", Synth::kStoredInPrograms, 3},
    };
    for (size_t i = 0; i < std::size(expected); ++i)
    {
        const Synth::ModuleRow* row = plugin->getModuleRow(first + static_cast<int>(i));
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(typeText(row->tag), expected[i].tag) << "row " << first + static_cast<int>(i);
        EXPECT_EQ(row->membership, expected[i].membership) << expected[i].tag;
        EXPECT_EQ(row->order, expected[i].order) << expected[i].tag;
    }
    std::vector<std::string> rest;
    for (int row = first + static_cast<int>(std::size(expected)); row < plugin->getModuleRowCount();
         ++row)
        if (plugin->getModuleRow(row)->membership == Synth::kStoredInPrograms)
            rest.push_back(typeText(plugin->getModuleRow(row)->tag));
    std::vector<std::string> expectedRest = {"VEQ4", "VL01", "SEQ2", "CMM1"};
    expectedRest.insert(expectedRest.end(), 5, "ML05");
    expectedRest.insert(expectedRest.end(), 12, "ME05");
    expectedRest.insert(expectedRest.end(), {"GOS0", "MRG0"});
    EXPECT_EQ(rest, expectedRest)
        << "then the master equaliser, limiter, arpeggiator, chord memory and the "
           "voices' LFOs, envelopes, oscillators and glide";
}

TEST_F(Routing, OpenAppliesTheGlobalSet)
{
    for (int s = 0; s < Veltrana_c::kFxSlots; ++s)
        EXPECT_NE(plugin->instrument().getCurrentEffect(s), nullptr)
            << "slot " << s << " has its effect";
    EXPECT_EQ(plugin->instrument().getPolyphony(), 16) << "\"Voices\" starts at 16";
}

TEST_F(Routing, EveryVoiceFillsItsColumnOfTheVoiceRows)
{
    int rows = 0;
    for (int row = 0; row < plugin->getModuleRowCount(); ++row)
    {
        const Synth::ModuleRow* r = plugin->getModuleRow(row);
        if (r->objects[0] != &plugin->voice(0).generator() &&
            r->objects[0] != &plugin->voice(0).lfo(2))
            continue;
        ++rows;
        ASSERT_EQ(r->count, Veltrana_c::kVoices);
        for (int v = 0; v < Veltrana_c::kVoices; ++v)
            EXPECT_EQ(r->objects[v], r->objects[0] == &plugin->voice(0).generator()
                                         ? static_cast<Part_c*>(&plugin->voice(v).generator())
                                         : static_cast<Part_c*>(&plugin->voice(v).lfo(2)))
                << "voice " << v;
        EXPECT_EQ(r->sharedSet, r->objects[Veltrana_c::kVoices - 1]->getParaSet())
            << "one set for the row";
    }
    EXPECT_EQ(rows, 2);
}

TEST_F(Routing, EachSlotFeedsTheBusItsRouteNames)
{
    for (int s = 0; s < Veltrana_c::kFxSlots; ++s)
        EXPECT_EQ(outputOf(plugin->effectModule(0, s)), &plugin->effectBus(s + 1))
            << "slot " << s << " by default";
    setRoute(0, 6);
    setRoute(2, 4);
    EXPECT_EQ(outputOf(plugin->effectModule(0, 0)), &plugin->effectBus(Veltrana_c::kMixBus));
    EXPECT_EQ(outputOf(plugin->effectModule(0, 2)), &plugin->effectBus(4));
    EXPECT_EQ(outputOf(plugin->effectModule(0, 5)), &plugin->effectBus(Veltrana_c::kMixBus))
        << "the last slot";
    setRoute(0, 1);
    EXPECT_EQ(outputOf(plugin->effectModule(0, 0)), &plugin->effectBus(1));
}

TEST_F(Routing, MasterEqualiserWorksInPlaceAndTheLimiterWritesTheHostBus)
{
    EQ4R_c& eq = plugin->instrument().masterEqualiser();
    LimiterR_c& limiter = plugin->instrument().limiter();
    for (Part_c* module : {static_cast<Part_c*>(&eq), static_cast<Part_c*>(&limiter)})
    {
        module->requestReset();
        ASSERT_TRUE(module->beginBlock());
        EXPECT_EQ(module->getMainBuffer(true), &plugin->effectBus(Veltrana_c::kMixBus));
        EXPECT_EQ(module->getSideBuffer(true), module == &eq
                                                   ? &plugin->effectBus(Veltrana_c::kMixBus)
                                                   : &plugin->hostOutputBus());
        module->endBlock();
    }
    for (int j = 0; j < Veltrana_c::kBuses; ++j)
    {
        Downsample_c& decimator = plugin->instrument().decimator(j);
        decimator.requestReset();
        ASSERT_TRUE(decimator.beginBlock());
        EXPECT_EQ(decimator.getMainBuffer(true), plugin->voiceBus(j));
        EXPECT_EQ(decimator.getSideBuffer(true), &plugin->effectBus(j));
        decimator.endBlock();
    }
}
