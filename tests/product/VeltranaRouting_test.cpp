// The product's module rows and audio routing as open builds them: the
// order of the rows (the order of records in program chunks) with their
// program membership, and where each effect slot sends its output.
#include "product/Veltrana_c.h"
#include "support/FakeHost.h"
#include "support/UiLockHeld.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

using testsupport::FakeHost;

namespace
{

// Unpacks a 32-bit tag into text, most significant byte first, so 0x56455134 gives "VEQ4". A byte
// outside the printable range from space to tilde becomes a dot, so the result is four characters
// long for any tag and a mismatch stays readable in the test output.
std::string typeText(uint32_t tag)
{
    std::string text;
    for (int shift = 24; shift >= 0; shift -= 8)
    {
        // The cast keeps the low eight bits. A byte above 0x7F fails the range check whether char
        // is signed (below the space) or unsigned (above the tilde).
        const char c = static_cast<char>(tag >> shift);
        text += c >= ' ' && c <= '~' ? c : '.';
    }
    return text;
}

// The tests look at the object as the constructor leaves it. Members go in reverse order: the lock
// is released while the plug-in still exists, and the plug-in is gone before the host.
class Routing : public ::testing::Test
{
protected:
    // The body runs after all members are built, so resume() is already called with the lock in
    // `held` taken.
    Routing() : plugin(std::make_unique<Veltrana_c>(FakeHost::callback())) { plugin->resume(); }

    // Which bus an effect module writes into: its output side buffer, taken
    // over at the start of a block.
    static InBuffer2_c* outputOf(VariatorInst_c* effect)
    {
        // The reset is requested first so that the block start takes the current route over. The
        // bus is read between beginBlock and endBlock, and endBlock is only called for a block
        // that did begin. A refused block yields null, which equals no bus address and so fails
        // the caller's comparison.
        effect->requestReset();
        if (!effect->beginBlock()) return nullptr;
        InBuffer2_c* bus = effect->getSideBuffer(true);
        effect->endBlock();
        return bus;
    }
    void setRoute(int slot, int route)
    {
        // Slots lie a fixed stride apart in the global set, so slot 2's route is two strides after
        // the first. The value is stored before the change is reported, so that the reaction finds
        // the new route.
        const int index = VeltranaGlo_c::kFirstFxRoute + VeltranaGlo_c::kFxSlotStride * slot;
        plugin->globalSet().setInt(0, index, route);
        plugin->onParameterChanged(0, &plugin->globalSet(), index);
    }

    FakeHost host;
    std::unique_ptr<Veltrana_c> plugin;
    // The test's thread plays the host's user-interface thread and holds the
    // user-interface lock throughout, as the dispatcher holds it around each
    // call, so the idle timer's flush never runs beside a direct call.
    testsupport::UiLockHeld held{*plugin};
};

} // namespace

TEST_F(Routing, ProductRowsFollowTheSettingsInChunkOrder)
{
    ASSERT_TRUE(plugin->lifeCycle().isOpen);
    // Stays at -1 until the first SYG3 row is found, which also ends the loop. The assertion below
    // must stop a -1 from being used as a row index.
    int first = -1;
    for (int row = 0; row < plugin->moduleTable().getModuleRowCount() && first < 0; ++row)
        if (plugin->moduleTable().getModuleRow(row)->tag == Part_c::makeTypeCode("SYG3"))
            first = row;
    ASSERT_GE(first, 0);
    EXPECT_EQ(first, 2) << "the framework's settings rows come first";

    struct Row
    {
        const char* tag;
        int membership;
        int order;
    };
    // The four SAW1 rows share one tag, so only `order`, 0 to 3, tells them apart.
    const Row expected[] = {
        {"SYG3", ModuleTable::kStoredInPrograms, 0}, {"STG3", ModuleTable::kNeverInPrograms, 0},
        {"PMX0", ModuleTable::kStoredInPrograms, 0}, {"SAW1", ModuleTable::kStoredInPrograms, 0},
        {"SAW1", ModuleTable::kStoredInPrograms, 1}, {"SAW1", ModuleTable::kStoredInPrograms, 2},
        {"SAW1", ModuleTable::kStoredInPrograms, 3},
    };
    for (size_t i = 0; i < std::size(expected); ++i)
    {
        const ModuleTable::ModuleRow* row =
            plugin->moduleTable().getModuleRow(first + static_cast<int>(i));
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(typeText(row->tag), expected[i].tag) << "row " << first + static_cast<int>(i);
        EXPECT_EQ(row->membership, expected[i].membership) << expected[i].tag;
        EXPECT_EQ(row->order, expected[i].order) << expected[i].tag;
    }
    std::vector<std::string> rest;
    // Starts behind the rows just compared: with first at 2 and seven expected rows, at row 9.
    // Only rows stored in every program are collected, so the effect rows, which are stored while
    // active, drop out.
    for (int row = first + static_cast<int>(std::size(expected));
         row < plugin->moduleTable().getModuleRowCount(); ++row)
        if (plugin->moduleTable().getModuleRow(row)->membership == ModuleTable::kStoredInPrograms)
            rest.push_back(typeText(plugin->moduleTable().getModuleRow(row)->tag));
    // The comparison covers order and number: 4 + 5 + 12 + 2 = 23 rows.
    std::vector<std::string> expectedRest = {"VEQ4", "VL01", "SEQ2", "CMM1"};
    expectedRest.insert(expectedRest.end(), 5, "ML05");
    expectedRest.insert(expectedRest.end(), 12, "ME05");
    expectedRest.insert(expectedRest.end(), {"GOS0", "MRG0"});
    EXPECT_EQ(rest, expectedRest)
        << "then the master equaliser, limiter, arpeggiator, chord memory and the "
           "voices' LFOs, envelopes, oscillators and glide";
}

TEST_F(Routing, EachSlotHoldsOneObjectPerEffectTypeWithItsCode)
{
    // Indexed by effect type, the number a slot's type parameter holds: type 5 is VDP5 and type 12
    // is VR05.
    const char* const codes[Veltrana_c::kFxTypes] = {"VCH5", "VCH3", "VCP5", "VCX5", "VDM5",
                                                     "VDP5", "VDS5", "VEQ5", "VGF5", "VFL5",
                                                     "VGT5", "VPH5", "VR05", "VWW5"};
    std::set<VariatorInst_c*> distinct;
    for (int s = 0; s < Veltrana_c::kFxSlots; ++s)
        for (int type = 0; type < Veltrana_c::kFxTypes; ++type)
        {
            VariatorInst_c* effect = plugin->effectModule(type, s);
            ASSERT_NE(effect, nullptr);
            distinct.insert(effect);
            EXPECT_EQ(typeText(effect->getTypeId()), codes[type]) << "slot " << s;
        }
    // 6 slots times 14 types. An object shared between two slots or types would make the set
    // smaller.
    EXPECT_EQ(distinct.size(), 84u);
    // Out-of-range arguments are clamped to the nearest valid one: type -3 becomes 0, slot 9
    // becomes 5 and type 20 becomes 13.
    EXPECT_EQ(plugin->effectModule(-3, 9), plugin->effectModule(0, 5));
    EXPECT_EQ(plugin->effectModule(20, 0), plugin->effectModule(13, 0));
}

TEST_F(Routing, EffectRowsOfEachSlotLieBetweenTheWavesAndTheMasterEqualiser)
{
    EXPECT_EQ(plugin->moduleTable().getModuleRowCount(), 123);
    int row =
        2 + 3 + Veltrana_c::kWaveObjects; // the framework's two, global, editor, matrix, waves
    // The row order is not the type numbering: a slot's first row is VDM5, which is type 4. Rows
    // set the record order in chunks, so the two tables can't stand in for each other.
    const char* const rowCodes[Veltrana_c::kFxTypes] = {"VDM5", "VDS5", "VDP5", "VCH5", "VCH3",
                                                        "VFL5", "VPH5", "VR05", "VCX5", "VGF5",
                                                        "VWW5", "VGT5", "VCP5", "VEQ5"};
    for (int s = 0; s < Veltrana_c::kFxSlots; ++s)
        for (const char* code : rowCodes)
        {
            // Runs on across slots, so code j of slot s is 14 * s + j rows after the start, and
            // after the loops `row` points just behind the last effect.
            const ModuleTable::ModuleRow* r = plugin->moduleTable().getModuleRow(row++);
            ASSERT_NE(r, nullptr);
            EXPECT_EQ(typeText(r->tag), code) << "slot " << s;
            EXPECT_EQ(r->order, s);
            EXPECT_EQ(r->count, 1);
            EXPECT_EQ(r->membership, ModuleTable::kStoredWhileActive);
            EXPECT_EQ(r->objects[0]->getTypeId(), r->tag);
        }
    EXPECT_EQ(typeText(plugin->moduleTable().getModuleRow(row)->tag), "VEQ4");
}

TEST_F(Routing, AfterOpenOnlyEachSlotsChosenEffectIsOn)
{
    for (int s = 0; s < Veltrana_c::kFxSlots; ++s)
    {
        const int chosen = plugin->globalSet().getInt(0, VeltranaGlo_c::kFirstFxType +
                                                             VeltranaGlo_c::kFxSlotStride * s);
        EXPECT_EQ(plugin->instrument().getCurrentEffect(s), plugin->effectModule(chosen, s));
        // Checks all 14 objects of the slot, so a second effect left on would fail as well as a
        // chosen one left off.
        for (int type = 0; type < Veltrana_c::kFxTypes; ++type)
            EXPECT_EQ(plugin->effectModule(type, s)->isEnabled(), type == chosen)
                << "slot " << s << " type " << type;
    }
    EXPECT_TRUE(plugin->effectModule(5, 2)->isEnabled()) << "slot 2 starts on the ping-pong delay";
    EXPECT_EQ(typeText(plugin->instrument().getCurrentEffect(2)->getTypeId()), "VDP5");
}

// The test changes no parameter itself, so the effects and polyphony seen here come from opening
// alone.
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
    for (int row = 0; row < plugin->moduleTable().getModuleRowCount(); ++row)
    {
        const ModuleTable::ModuleRow* r = plugin->moduleTable().getModuleRow(row);
        // Picks the rows to check by their voice 0 object: the generator's and that of the LFO
        // with index 2.
        if (r->objects[0] != &plugin->voice(0).generator() &&
            r->objects[0] != &plugin->voice(0).lfo(2))
            continue;
        ++rows;
        ASSERT_EQ(r->count, Veltrana_c::kVoices);
        // Column v must hold voice v's own object. The casts give both branches the common base
        // type, so that the pointers can be compared.
        for (int v = 0; v < Veltrana_c::kVoices; ++v)
            EXPECT_EQ(r->objects[v], r->objects[0] == &plugin->voice(0).generator()
                                         ? static_cast<Part_c*>(&plugin->voice(v).generator())
                                         : static_cast<Part_c*>(&plugin->voice(v).lfo(2)))
                << "voice " << v;
        // Compared with the last voice's set, since the first voice's would not show that the
        // voices share it.
        EXPECT_EQ(r->sharedSet, r->objects[Veltrana_c::kVoices - 1]->getParaSet())
            << "one set for the row";
    }
    // Without this count the test would pass even if neither row were found.
    EXPECT_EQ(rows, 2);
}

TEST_F(Routing, EachSlotFeedsTheBusItsRouteNames)
{
    // Every effect object of a slot reads the slot's bus and follows its route.
    const auto expectRoute = [&](int s, int bus)
    {
        // Includes the effects that are switched off, so a newly chosen type already has the
        // slot's route.
        for (int type = 0; type < Veltrana_c::kFxTypes; ++type)
        {
            VariatorInst_c* effect = plugin->effectModule(type, s);
            EXPECT_EQ(outputOf(effect), &plugin->effectBus(bus))
                << "slot " << s << " type " << type;
            EXPECT_EQ(effect->getMainBuffer(true), &plugin->effectBus(s));
        }
    };
    // Slot 0 writes bus 1, which slot 1 reads, and so on. Slot 5 writes bus 6, the mix bus.
    for (int s = 0; s < Veltrana_c::kFxSlots; ++s)
        expectRoute(s, s + 1); // by default
    // Both routes change before either is checked, and slot 5 is checked too, so a change that
    // spilled over into another slot would show.
    setRoute(0, 6);
    setRoute(2, 4);
    expectRoute(0, Veltrana_c::kMixBus);
    expectRoute(2, 4);
    expectRoute(5, Veltrana_c::kMixBus); // the last slot
    // Going back shows that the route is taken over again after earlier blocks have run.
    setRoute(0, 1);
    expectRoute(0, 1);
}

TEST_F(Routing, MasterEqualiserWorksInPlaceAndTheLimiterWritesTheHostBus)
{
    EQ4R_c& eq = plugin->instrument().masterEqualiser();
    LimiterR_c& limiter = plugin->instrument().limiter();
    // Both modules read the mix bus. The equaliser writes back to it, while the limiter's output
    // goes to the host's bus.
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
        // Decimator j joins voice bus j to the effect bus of the same number, which for a slot's
        // number is the bus that slot reads.
        Downsample_c& decimator = plugin->instrument().decimator(j);
        decimator.requestReset();
        ASSERT_TRUE(decimator.beginBlock());
        EXPECT_EQ(decimator.getMainBuffer(true), plugin->voiceBus(j));
        EXPECT_EQ(decimator.getSideBuffer(true), &plugin->effectBus(j));
        decimator.endBlock();
    }
}
