// The host parameters: the names the host sees, the module each one
// reaches, and host automation arriving at the product's reactions.
#include "product/Veltrana_c.h"
#include "shell/EPAS_c.h"
#include "core/SynGlo_c.h"
#include "support/FakeHost.h"
#include "support/UiLockHeld.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using testsupport::FakeHost;

namespace
{

// The lock holder is declared after the plug-in because it needs the finished object. Members are
// built before the constructor body runs, so resume() is already called with the lock held, and on
// the way out the holder goes before the plug-in.
class HostParameters : public ::testing::Test
{
protected:
    HostParameters() : plugin(std::make_unique<Veltrana_c>(FakeHost::callback()))
    {
        plugin->resume();
    }

    // Gives "(none)" for a missing entry or a null name, so a gap in the map appears as a failed
    // comparison instead of a null pointer reaching std::string.
    std::string name(int tag)
    {
        const EPAS_c* entry = plugin->parameterService().parameterMapEntry(tag);
        return entry && entry->getName() ? entry->getName() : "(none)";
    }

    FakeHost host;
    std::unique_ptr<Veltrana_c> plugin;
    // The test's thread plays the host's user-interface thread and holds the
    // user-interface lock throughout, as the dispatcher holds it around each
    // call, so the idle timer's flush never runs beside a direct call.
    testsupport::UiLockHeld held{*plugin};
};

} // namespace

// The tags run in blocks of equal size per module: 15 for an oscillator, 13 for a filter, 23 for
// an envelope, 11 for an LFO and 117 for an effect slot. Effect slot 2 thus starts at 491 + 117 =
// 608. The cases mostly sit on block edges, where a wrong size would show first. The blank after a
// matrix amount's number belongs to the name.
TEST_F(HostParameters, NamesAreComposedPerBlock)
{
    struct Case
    {
        int tag;
        const char* name;
    };
    const Case cases[] = {
        {0, "Osc 1 On/Off"},       {59, "Osc 4 Gain"},
        {60, "Fil 1 On/Bypass"},   {111, "Fil 4 Route Balance"},
        {112, "Amp 1 Env Attack"}, {387, "Main Env Release Curve"},
        {388, "LFO 1 Sync"},       {442, "LFO 5 Smooth"},
        {443, "Matrix Amount 1 "}, {466, "Matrix Amount 24 "},
        {467, "Reserved"},         {491, "Fx 1 On/Off"},
        {494, "Delay Mod 1 Wet"},  {511, "Chorus 1 1 Stereo"},
        {608, "Fx 2 On/Off"},      {1192, "Crush 6 Fil.Auto"},
        {1193, "Glide Time"},      {1198, "Glide to Pitch"},
        {1201, "Glide to Pitch"},  {1208, "Glide Alternate Source"},
        {1222, "Main Volume"},     {1228, "-"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(name(c.tag), c.name) << "tag " << c.tag;
}

// Checks entries whose owner is not the module their block suggests. Tag 22 is 7 + 15, the same
// position one oscillator on, and tag 435 is 391 + 4 * 11, the mode of LFO 5. Effect slot 6 starts
// at 491 + 5 * 117 = 1076, so its type and route are 1077 and 1078.
TEST_F(HostParameters, EntriesReachTheirModules)
{
    struct Case
    {
        int tag;
        const Part_c* owner;
        int parameter;
        bool display;
    };
    VeltranaGlo_c* glo = &plugin->globalSet();
    const Case cases[] = {
        {7, plugin->waveObject(0), WaveROMVeltrana_c::kParamWaveMix, true}, // not the oscillator
        {22, plugin->waveObject(1), WaveROMVeltrana_c::kParamWaveMix, true},
        {391, glo, VeltranaGlo_c::kFirstLfoMode, false}, // "Mode" is the global set's
        {435, glo, VeltranaGlo_c::kFirstLfoMode + 4, false},
        {491, glo, VeltranaGlo_c::kFirstFxOn, false},
        {1077, glo, VeltranaGlo_c::kFirstFxType + 4 * 5, false},
        {1078, glo, VeltranaGlo_c::kFirstFxRoute + 4 * 5, false},
        {1211, glo, VeltranaGlo_c::kMasterEqOn, false},
        {1225, glo, VeltranaGlo_c::kVoices, false},
        {1228, plugin->settingsSets().synthSettings(), SynGlo_c::kSavedOrLoadedPresets, false},
    };
    for (const Case& c : cases)
    {
        const EPAS_c* entry = plugin->parameterService().parameterMapEntry(c.tag);
        // Stops the test here, since the checks below dereference the entry.
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->getOwner(), c.owner) << "tag " << c.tag;
        EXPECT_EQ(entry->getParamIndex(), c.parameter) << "tag " << c.tag;
        EXPECT_EQ(entry->getDisplay(), c.display) << "tag " << c.tag;
    }
}

// Tag order is not parameter order: tags 0 and 1 are neighbours but reach parameters 5 and 13 of
// the generator. A map entry therefore needs its own parameter index and cannot derive it from the
// tag.
TEST_F(HostParameters, VoiceBlocksReachTheFirstVoicesModules)
{
    struct Case
    {
        int tag;
        const Part_c* owner;
        int parameter;
    };
    VeltranaTone_c& first = plugin->voice(0);
    const Case cases[] = {
        {0, &first.generator(), 5},     {1, &first.generator(), 13},
        {59, &first.generator(), 52},   {60, &first.generator(), 77},
        {111, &first.generator(), 144}, {112, &first.envelope(0), 1},
        {387, &first.envelope(11), 12}, {388, &first.lfo(0), 3},
        {442, &first.lfo(4), 10},       {1193, &first.glide(), 3},
        {1210, &first.glide(), 2},
    };
    for (const Case& c : cases)
    {
        const EPAS_c* entry = plugin->parameterService().parameterMapEntry(c.tag);
        EXPECT_EQ(entry->getOwner(), c.owner) << "tag " << c.tag;
        EXPECT_EQ(entry->getParamIndex(), c.parameter) << "tag " << c.tag;
    }
    // Offsets 3 and 16 of an envelope are both its "S Level".
    plugin->setParameter(112 + 3, 0.25f);
    // Two tags share one parameter, so a change through one must be read back through the other.
    // The next check allows 0.01 for the rounding of the stored value.
    EXPECT_FLOAT_EQ(plugin->getParameter(112 + 16), plugin->getParameter(112 + 3));
    EXPECT_NEAR(plugin->getParameter(112 + 16), 0.25f, 0.01f);
}

// Tags 443 to 466 and 467 to 490 are two views of the same 24 amounts, the second one for reading.
TEST_F(HostParameters, ReservedEntriesShowTheMatrixAmountsButTakeNoChange)
{
    const Part_c* matrix = plugin->matrixModule();
    for (int n = 0; n < 24; ++n)
    {
        EXPECT_EQ(plugin->parameterService().parameterMapEntry(443 + n)->getOwner(), matrix);
        EXPECT_EQ(plugin->parameterService().parameterMapEntry(467 + n)->getOwner(), matrix);
        EXPECT_EQ(plugin->parameterService().parameterMapEntry(467 + n)->getParamIndex(), 26 + n);
    }
    plugin->setParameter(443, 0.75f);
    EXPECT_NEAR(plugin->getParameter(443), 0.75f, 0.001f) << "matrix amount 1";
    EXPECT_FLOAT_EQ(plugin->getParameter(467), plugin->getParameter(443))
        << "read through \"Reserved\"";
    // Writes through the second view and reads through the first, which must still give the 0.75
    // set above.
    plugin->setParameter(467, 0.1f);
    EXPECT_NEAR(plugin->getParameter(443), 0.75f, 0.001f) << "\"Reserved\" changes nothing";
    plugin->setParameter(444 + 5, 0.2f);
    // The tag written above, 444 + 5 = 449, is 443 + 6, the seventh amount, so its twin is 467 + 6
    // = 473.
    EXPECT_FLOAT_EQ(plugin->getParameter(467 + 6), plugin->getParameter(443 + 6));
}

// Looks at the stored value and at the instrument, because a change that only reached the set
// would leave polyphony and legato as they were.
TEST_F(HostParameters, HostAutomationReachesTheGlobalSetAndItsReactions)
{
    plugin->setParameter(1225, 0.0f); // "Voices" to mono
    EXPECT_EQ(plugin->globalSet().getInt(0, VeltranaGlo_c::kVoices), 0);
    EXPECT_EQ(plugin->instrument().getPolyphony(), 1);
    EXPECT_TRUE(plugin->instrument().isLegato());
    // Going back up shows that the legato switched on by mono is taken off again.
    plugin->setParameter(1225, 1.0f);
    EXPECT_EQ(plugin->instrument().getPolyphony(), 32);
    EXPECT_FALSE(plugin->instrument().isLegato());

    plugin->setParameter(391, 0.5f); // LFO 1 "Mode" to "Mon"
    EXPECT_EQ(plugin->globalSet().getInt(0, VeltranaGlo_c::kFirstLfoMode), 1);
}
