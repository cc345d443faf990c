// Brunholt sounds converted by the product object: records reach the import
// model through a program load (effSetChunk), the patch globals build the
// routes and land in the first voice's oscillators and filters, the matrix,
// the global set and the effect slots, records nobody bears are skipped,
// and problems are lines of "Mapper.log".
#include "engine/GenVeltrana_c.h"
#include "engine/LFO5_c.h"
#include "import/ImportRig.h"
#include "support/UiLockHeld.h"
#include "instrument/Matrix_c.h"
#include "instrument/StepSeq2_c.h"
#include "platform/os/Clock.h"

#include <gtest/gtest.h>

#include <cstring>
#include <regex>

using B = BrunholtGlo_c;
using G = GenVeltrana_c;
using V = VeltranaGlo_c;
using importrig::Bytes;
using importrig::Patch;
using importrig::operator+;
using importrig::withGenerator;
using SoundMapper = importrig::ProductRig;
using testsupport::FakeHost;

namespace
{

// Generator g on with route value r and volume v; the others off.

} // namespace

// A record offered before the product is open has to be turned down, and the same record accepted
// afterwards. The return value is the number of bytes consumed, with 0 for a refusal.
TEST(ImportModel, RefusesRecordsUntilTheProductIsOpen)
{
    FakeHost host;
    Veltrana_c plugin(FakeHost::callback());
    testsupport::UiLockHeld held{plugin}; // as the host's dispatcher holds it
    Patch p;
    const Bytes record = p.bytes();
    EXPECT_FALSE(importrig::model(plugin).isBound());
    // Set to true first, so that the refusal can be seen to clear it. The flag reports whether the
    // records since then were all taken.
    plugin.setImportComplete(true);
    EXPECT_EQ(plugin.readExtraRecord(p.module.getTypeId(), 0, record.data(),
                                     static_cast<int>(record.size()), 0),
              0);
    EXPECT_FALSE(plugin.isImportComplete());
    // Opening the product is what binds the import model to its modules.
    importrig::start(plugin);
    EXPECT_TRUE(importrig::model(plugin).isBound());
    plugin.setImportComplete(true);
    EXPECT_EQ(plugin.readExtraRecord(p.module.getTypeId(), 0, record.data(),
                                     static_cast<int>(record.size()), 0),
              static_cast<int>(record.size()));
    EXPECT_TRUE(plugin.isImportComplete());
    plugin.close();
}

// Built while no importer is hooked up, the product stays whole: open, it
// refuses a foreign record as an unbound importer does and its exports carry
// no sound label.
TEST(ImportModel, WithoutAnImporterTheOpenProductRefusesForeignRecords)
{
    FakeHost host;
    const ForeignSoundImportMaker hookedUp = getForeignSoundImportMaker();
    // The maker is global and is consulted while the product is being constructed. It is taken
    // away for just that one line and put back at once, so that later tests get their importer;
    // opening the product afterwards does not fetch it again.
    setForeignSoundImportMaker(nullptr);
    Veltrana_c plugin(FakeHost::callback());
    setForeignSoundImportMaker(hookedUp);
    testsupport::UiLockHeld held{plugin};
    importrig::start(plugin);
    EXPECT_EQ(plugin.importModel(), nullptr);
    Patch p;
    const Bytes record = p.bytes();
    plugin.setImportComplete(true);
    EXPECT_EQ(plugin.readExtraRecord(p.module.getTypeId(), 0, record.data(),
                                     static_cast<int>(record.size()), 0),
              0);
    EXPECT_FALSE(plugin.isImportComplete());
    EXPECT_EQ(plugin.importSoundLabel(), "");
    plugin.close();
}

TEST_F(SoundMapper, OnlyPatchGlobalsConvertTheStructureAndLeaveTheRestAtDefaults)
{
    // Defaults are read before the load, so the checks below don't depend on their actual numbers.
    const int defaultSemitone = genInt(G::kOscSemitone);
    const int defaultFreq = genInt(G::kFilFreq + 1);
    Patch p;
    withGenerator(p, 0, 0, -30);
    EXPECT_TRUE(load(p.bytes()));
    EXPECT_EQ(model().routeGenerator[0], 0);
    EXPECT_EQ(model().routeFilter[0], 0);
    EXPECT_EQ(model().routeGenerator[1], -1);
    EXPECT_TRUE(gen().isOn(0, G::kOscOn));
    // The generator's volume arrives as the volume of the filter on its route.
    EXPECT_EQ(genInt(G::kFilVolume), -30);
    EXPECT_TRUE(gen().isOn(0, G::kFilOn)); // "Var 0 On" is on by default
    EXPECT_EQ(genInt(G::kFilRoute1), 0);   // "Var 0 Route" 1: the first effect slot
    // -100 puts the balance wholly on the first of the two filter routes.
    EXPECT_EQ(genInt(G::kFilRouteBalance), -100);
    EXPECT_EQ(genInt(G::kOscSemitone), defaultSemitone);
    EXPECT_EQ(genInt(G::kFilFreq + 1), defaultFreq);
    EXPECT_EQ(gloInt(V::kMainVolume), -30);
    EXPECT_EQ(gloInt(V::kVoices), 13);
    EXPECT_EQ(matrixText(Matrix_c::kFirstDestination).substr(0, 5), "- - -");
    EXPECT_TRUE(log().empty());
    EXPECT_TRUE(presenter.shown.empty());
}

// A record that no module claims makes the load as a whole report false, yet the records behind it
// are still read and converted. Nothing is logged or shown to the user.
TEST_F(SoundMapper, RecordsNoModuleBearsAreSkippedAndTheLoadGoesOn)
{
    Patch p;
    withGenerator(p, 0, 0, -50);
    for (const char* tag : {"GOI2", "ML02", "ME06", "XYZ0"})
    {
        const char code[5] = {tag[0], tag[1], tag[2], tag[3], 0};
        Bytes foreign = importrig::rawRecord(code, 0, {1, 2, 3});
        EXPECT_FALSE(load(foreign + p.bytes())) << tag;
        // The patch globals after it were still converted.
        EXPECT_EQ(genInt(G::kFilVolume), -50) << tag;
    }
    // Runs whatever the load left for idle time, so that a message waiting there would have
    // reached the presenter before the check.
    plugin.commandQueues().flushIdleQueue();
    EXPECT_TRUE(presenter.shown.empty());
    EXPECT_TRUE(log().empty());
}

// Route value 0 leads into the first filter, 1 into the second and 2 into both, which takes two
// route entries. Entries are filled from the front in generator order, and unused ones hold -1 for
// generator and filter.
TEST_F(SoundMapper, RoutesFollowTheGeneratorsRouteValues)
{
    struct Case
    {
        std::vector<std::pair<int, int>> generators; // (generator, route value)
        std::vector<std::pair<int, int>> routes;     // (generator, filter) of entries 0..
        int logLines;
    };
    // The order of the cases matters: the log is read once more after the loop, and its last line
    // must come from the final case. There four generators feed both filters, which fills eight
    // entries and ends with the complaint about the routing.
    const Case cases[] = {
        {{{0, 0}}, {{0, 0}}, 0},
        {{{1, 1}}, {{1, 1}}, 0},
        {{{0, 2}}, {{0, 0}, {0, 1}}, 1},
        {{{0, 1}, {2, 0}, {3, 1}}, {{0, 1}, {2, 0}, {3, 1}}, 0},
        {{{0, 2}, {1, 2}, {2, 2}, {3, 2}},
         {{0, 0}, {0, 1}, {1, 0}, {1, 1}, {2, 0}, {2, 1}, {3, 0}, {3, 1}},
         5},
    };
    for (const Case& c : cases)
    {
        Patch p;
        // Generator 0 is on by default, so it is switched off before the case turns on the ones it
        // names.
        p.num(B::kFirstGenOn, 0);
        for (const auto& [g, r] : c.generators)
            withGenerator(p, g, r);
        // The log keeps growing from case to case, so the lines are counted as a difference.
        const size_t before = log().size();
        EXPECT_TRUE(load(p.bytes()));
        for (size_t n = 0; n < ImportSourceModel::kRoutes; ++n)
        {
            const bool used = n < c.routes.size();
            EXPECT_EQ(model().routeGenerator[n], used ? c.routes[n].first : -1) << n;
            EXPECT_EQ(model().routeFilter[n], used ? c.routes[n].second : -1) << n;
        }
        EXPECT_EQ(log().size() - before, static_cast<size_t>(c.logLines));
    }
    const std::vector<std::string> lines = log();
    ASSERT_FALSE(lines.empty());
    EXPECT_NE(lines.back().find("<Too complex Gen Fil Routing to map. Mapping unsuccessful.>"),
              std::string::npos);
}

// A generator of the audio input type counts as off even though its switch is on. The next
// generator therefore moves up to route entry 0 and its volume lands there.
TEST_F(SoundMapper, AnAudioInputIsNoGeneratorOfTheConvertedSound)
{
    Patch p;
    withGenerator(p, 0, 0, -30, " Audio Input  ");
    withGenerator(p, 1, 0, -20);
    EXPECT_TRUE(load(p.bytes()));
    EXPECT_FALSE(model().generatorOn[0]);
    EXPECT_EQ(model().routeGenerator[0], 1);
    EXPECT_EQ(genInt(G::kFilVolume), -20);
}

// Route values 3 and 4 send a generator into another module as frequency or amplitude modulation.
// Generator 0 modulates the oscillator of generator 1, while generator 1 modulates the first
// filter, so the parameters to look at depend on the source.
TEST_F(SoundMapper, CrossModulationBecomesAnOscillatorOrFilterModulation)
{
    const int silent = gen().getParam(0, G::kFilVolume)->getMin();
    const struct
    {
        int source, route, volume;
        bool filter;
        const char* type;
        // The amount is on a scale up to 1000. Frequency modulation of an oscillator divides it by
        // 24 and drops the fraction, 41.67 becoming 41; that of a filter keeps the full 1000.
        // Volumes count in fifths of a decibel, so -30 is -6 dB.
        int amount;
    } cases[] = {
        {0, 3, 0, false, " FM ", 41}, // 1000 / 24
        {0, 4, 0, false, " AM ", 1000},
        {0, 4, -30, false, " AM ", 500}, // -6 dB: half the gain
        {1, 3, 0, true, " FM ", 1000},
    };
    for (const auto& c : cases)
    {
        Patch p;
        p.num(B::kFirstGenOn, 0);
        withGenerator(p, c.source, c.route, c.volume);
        // The target needs a route of its own, so the other generator is switched on and sent into
        // the first filter.
        withGenerator(p, c.source == 0 ? 1 : 0, 0);
        EXPECT_TRUE(load(p.bytes()));
        // The modulating generator's route is not heard; the other gets the
        // modulation from it.
        const int j = model().generatorRoute(c.source, 0);
        const int target = c.filter ? model().filterRoute(0, 0) : model().generatorRoute(1, 0);
        ASSERT_GE(j, 0);
        // Both indices are added to parameter numbers below. A negative one would read a
        // neighbouring parameter, so the test stops here instead.
        ASSERT_GE(target, 0);
        // The modulator still occupies a route entry, since its oscillator has to run, but that
        // entry's volume is at the minimum.
        EXPECT_EQ(genInt(G::kFilVolume + j), silent);
        std::string type, source;
        gen().getString(0, (c.filter ? G::kFilXMod1Type : G::kOscXMod1Type) + target, type);
        gen().getString(0, (c.filter ? G::kFilXMod1Src : G::kOscXMod1Src) + target, source);
        EXPECT_EQ(type, c.type);
        // The names count from 1 and the route entries from 0, so entry 0 is "OSC 1".
        EXPECT_EQ(source, "OSC " + std::to_string(j + 1));
        EXPECT_EQ(genInt((c.filter ? G::kFilXMod1Amt : G::kOscXMod1Amt) + target), c.amount);
    }
}

// Generator 0 wants to modulate generator 1, which has no route because it is off. The conversion
// stops at that step and the load reports false, but what was set before it stays: there is no
// rollback.
TEST_F(SoundMapper, ACrossModulationWithoutItsRouteEndsThePatchGlobals)
{
    Patch p;
    withGenerator(p, 0, 3, 0); // frequency modulation of generator 1, which is off
    p.num(B::kMainVol, -50).num(B::kFirstSpread, 1234);
    EXPECT_FALSE(load(p.bytes()));
    // Steps before the generators ran, later ones did not.
    EXPECT_EQ(gloInt(V::kMainVolume), -50);
    EXPECT_NE(genInt(G::kOscSpread), 1234);
}

TEST_F(SoundMapper, FilterKindsSwitchesAndRoutes)
{
    // In the expected columns -2 for route1 and balance and -1 for route2 mean that the parameter
    // keeps its default. Route values 1 to 4 name one effect slot, counted from 0 after
    // conversion, with the balance fully on it. 5 feeds slots 0 and 2 equally. 0 has no
    // counterpart, so nothing is set and one line is logged.
    const struct
    {
        const char* type;
        int kind;
        int route;
        int route1, route2, balance;
        int logLines;
    } cases[] = {
        {" Silk           ", 0, 3, 2, -1, -100, 0}, {" Brivex         ", 0, 1, 0, -1, -100, 0},
        {" Scream         ", 2, 5, 0, 2, 0, 0},     {" Cream          ", 1, 4, 3, -1, -100, 0},
        {" Tovan3         ", 1, 2, 1, -1, -100, 0}, {" Comb           ", 3, 0, -2, -1, -2, 1},
    };
    for (const auto& c : cases)
    {
        // Every load starts from the defaults.
        const int route1 = gen().getParam(0, G::kFilRoute1)->getDefault();
        const int route2 = gen().getParam(0, G::kFilRoute2)->getDefault();
        const int balance = gen().getParam(0, G::kFilRouteBalance)->getDefault();
        Patch p;
        withGenerator(p, 0, 0);
        // The filter is switched off here to show that kind and routes are converted regardless of
        // the switch.
        p.text(B::kVar0Type, c.type).num(B::kVar0Route, c.route).num(B::kVar0On, 0);
        const size_t before = log().size();
        EXPECT_TRUE(load(p.bytes()));
        EXPECT_EQ(model().variatorKind[0], c.kind) << c.type;
        EXPECT_FALSE(gen().isOn(0, G::kFilOn));
        EXPECT_EQ(genInt(G::kFilRoute1), c.route1 == -2 ? route1 : c.route1) << c.type;
        EXPECT_EQ(genInt(G::kFilRoute2), c.route2 == -1 ? route2 : c.route2) << c.type;
        EXPECT_EQ(genInt(G::kFilRouteBalance), c.balance == -2 ? balance : c.balance) << c.type;
        EXPECT_EQ(log().size() - before, static_cast<size_t>(c.logLines));
    }
}

// The generators cross over: route entry 0 runs through the second filter and entry 1 through the
// first. Settings that belong to a filter must therefore appear at the entry that uses it, not at
// the filter's own number.
TEST_F(SoundMapper, FilterSettingsFollowTheirRoutes)
{
    Patch p;
    withGenerator(p, 0, 1, -30); // into the second filter
    withGenerator(p, 1, 0, -30); // into the first
    p.num(B::kEnvDepth0 + B::kEnvStride, 60)
        .num(B::kEnvInv0 + B::kEnvStride, 1)
        .num(B::kEnvDepth0, 25)
        .num(B::kVar0Pan + 1, -70)
        .num(B::kVelToF1Cut, 33)
        .num(B::kFirstSpread + 2, 777)
        .num(B::kVarBalance, 30); // first filter x0.7, second x1.3
    EXPECT_TRUE(load(p.bytes()));
    // The second filter's depth of 60 has its invert switch on, so it comes out as -60, at entry
    // 0.
    EXPECT_EQ(genInt(G::kFilEnvDepth + 0), -60);
    EXPECT_EQ(genInt(G::kFilEnvDepth + 1), 25);
    EXPECT_EQ(genInt(G::kFilPan + 0), -70);
    EXPECT_EQ(genInt(G::kFilVelTrack + 1), 33);
    EXPECT_EQ(genInt(G::kOscSpread + 2), 777); // by position, not by route
    // Gains turn into fifths of a decibel: 1.3 is +2.28 dB, or 11 steps, and 0.7 is -3.10 dB, or
    // -15 steps. Both are added to the generator's -30.
    EXPECT_EQ(genInt(G::kFilVolume + 0), -30 + 11);
    EXPECT_EQ(genInt(G::kFilVolume + 1), -30 - 15);
}

// Used slots close up, so older slots 0, 2, 4 and 5 become 0, 1, 2 and 3. A destination that
// points at another matrix slot must be renumbered along with them.
TEST_F(SoundMapper, TheFirstSixteenUsedMatrixSlotsAreConvertedInOrder)
{
    Patch p;
    auto slot = [&p](int k, const char* source, int amount, const char* destination)
    {
        p.text(B::kFirstModSource + k, source)
            .num(B::kFirstModAmount + k, amount)
            .text(B::kFirstModDest + k, destination);
    };
    slot(0, "LFO 2           ", 5000, "Osc 1$Pitch     ");
    slot(1, "Velocity        ", 0, "Osc 1$Pitch     "); // no amount: dropped
    // The older "Depth 3" means this very slot, which moves to second place, so it becomes "Depth
    // 2". The source has no counterpart and turns into "- - -", while amount and destination
    // survive.
    slot(2, "BreathController", -2500, "Matrix$Depth 3  ");
    // Its target no longer exists after the slots close up, so the destination becomes "- - -"
    // instead of pointing at whichever slot took that place.
    slot(4, "Aftertouch(poly)", 100, "Matrix$Depth 2  "); // slot 1 was dropped
    slot(5, "Amp-Envelope    ", 700, "EnvF1 $Release  ");
    slot(16, "Velocity        ", 900, "Main $Pitch     "); // beyond 16
    EXPECT_TRUE(load(p.bytes()));
    // The fifth row checks that the slot after the last converted one is empty, so nothing from
    // slot 16 has slipped in.
    const struct
    {
        const char* source;
        int amount;
        const char* destination;
    } expected[] = {
        {"LFO 2", 5000, "Osc 1    $Pitch"},
        {"- - -", -2500, "Matrix   $Depth 2"},
        {"Aftertouch", 100, "- - -"},
        {"Main Envelope", 700, "Cut 1 Env$Release"},
        {"- - -", 0, "- - -"},
    };
    for (int j = 0; j < 5; ++j)
    {
        std::string source, destination;
        plugin.matrixModule()->formatCurrent(0, Matrix_c::kFirstSource + j, source);
        plugin.matrixModule()->formatCurrent(0, Matrix_c::kFirstDestination + j, destination);
        // Compared by prefix, as the formatted texts may carry padding behind the name.
        EXPECT_EQ(source.substr(0, std::strlen(expected[j].source)), expected[j].source) << j;
        EXPECT_EQ(plugin.matrixModule()->getInt(0, Matrix_c::kFirstAmount + j), expected[j].amount)
            << j;
        EXPECT_EQ(destination.substr(0, std::strlen(expected[j].destination)),
                  expected[j].destination)
            << j;
    }
}

TEST_F(SoundMapper, EffectSlotsVoicesAndGlobals)
{
    Patch p;
    withGenerator(p, 0, 0);
    p.text(B::kEff0Type, "StDelay       ")
        .num(B::kEff0On, 1)
        .text(B::kEff1Type, "Chorus 2      ")
        .text(B::kEff2Type, "Gator         ")
        .num(B::kEff2On, 1)
        .text(B::kEff3Type, "XXXXXXXXXXXXXX")
        .text(B::kFirstFxRoute, "Out ")
        .text(B::kFirstFxRoute + 1, "Fx 3")
        .num(B::kExactness, 95)
        .num(B::kVoices, 8)
        .num(B::kVelToVol, 44)
        .num(B::kFirstLfoPerm + 2, 1)
        .num(B::kMainVol, -151);
    // Set before the load so that the later check for 0 shows the old sound's setting being
    // cleared, not just left at its default.
    plugin.globalSet().setBool(0, V::kFirstPitchBendToFilter + 1, true);
    EXPECT_TRUE(load(p.bytes()));
    // The parameters of one effect slot lie together, so the same setting of slot s is s strides
    // further on.
    auto fx = [this](int base, int s) { return gloInt(base + V::kFxSlotStride * s); };
    EXPECT_EQ(fx(V::kFirstFxType, 0), 6); // DELAY STEREO
    EXPECT_EQ(fx(V::kFirstFxOn, 0), 1);
    EXPECT_EQ(fx(V::kFirstFxType, 1), 1);  // CHORUS 2
    EXPECT_EQ(fx(V::kFirstFxType, 2), 10); // GATOR
    EXPECT_EQ(fx(V::kFirstFxOn, 2), 1);
    // A type name without a counterpart leaves the slot's effect type at its default.
    EXPECT_EQ(fx(V::kFirstFxType, 3),
              plugin.globalSet().getParam(0, V::kFirstFxType + 12)->getDefault());
    EXPECT_EQ(fx(V::kFirstFxRoute, 0), V::kRouteToOutput);
    EXPECT_EQ(fx(V::kFirstFxRoute, 1), 2); // "FX 3"
    EXPECT_EQ(fx(V::kFirstFxRoute, 2), 3); // "Fx 4" by default
    EXPECT_EQ(gloInt(V::kExactness), 95);
    EXPECT_EQ(gloInt(V::kVoices), 8); // Brunholt "8" is this instrument's "10"
    EXPECT_EQ(gloInt(V::kVelToVol), 44);
    EXPECT_EQ(gloInt(V::kFirstLfoMode + 2), 1); // "Mon"
    EXPECT_EQ(plugin.voice(0).lfo(2).getInt(0, LFO5_c::kFreeRun), LFO5_c::kFreeRunFree);
    EXPECT_EQ(gloInt(V::kFirstPitchBendToFilter + 1), 0);
    // -151 in the older sound means silence here: the main volume goes to the bottom of its range.
    EXPECT_EQ(gloInt(V::kMainVolume), plugin.globalSet().getParam(0, V::kMainVolume)->getMin());
    // A single voice maps to two different entries of the voices parameter: 1 without envelope
    // legato and 0 with it.
    for (const auto& [legato, expected] : {std::pair{0, 1}, std::pair{1, 0}})
    {
        Patch mono;
        mono.num(B::kVoices, 1).num(B::kEnvLegato, legato);
        EXPECT_TRUE(load(mono.bytes()));
        EXPECT_EQ(gloInt(V::kVoices), expected) << legato;
    }
}

// The first sound fills three entries, two for generator 0 on both filters and one for generator
// 1. The second needs one, so the check covers leftovers: the entries behind it must be back at -1
// and the mark for "both filters" must be gone.
TEST_F(SoundMapper, AnotherSoundRebuildsTheRoutesOfTheFirst)
{
    Patch first;
    withGenerator(first, 0, 2);
    withGenerator(first, 1, 0);
    EXPECT_TRUE(load(first.bytes()));
    EXPECT_EQ(model().routeGenerator[2], 1);
    Patch second;
    second.num(B::kFirstGenOn, 0);
    withGenerator(second, 3, 1);
    // Both loads go through the same product, so the model still holds the first sound's routes
    // when this one begins.
    EXPECT_TRUE(load(second.bytes()));
    EXPECT_EQ(model().routeGenerator[0], 3);
    EXPECT_EQ(model().routeFilter[0], 1);
    for (size_t n = 1; n < ImportSourceModel::kRoutes; ++n)
        EXPECT_EQ(model().routeGenerator[n], -1);
    EXPECT_FALSE(model().generatorToBoth[0]);
}

// A record may end before the block it describes does. Parameters past its end must take their
// defaults and not the values of the sound loaded before, which is why a full record with
// generator 2 on goes first.
TEST_F(SoundMapper, AShortRecordKeepsTheDefaultsOfWhatItLacks)
{
    Patch full;
    withGenerator(full, 2, 1);
    EXPECT_TRUE(load(full.bytes()));
    EXPECT_TRUE(model().generatorOn[2]);
    // Only the first words of a block: generator 2 is back at its default (off).
    Bytes cut = full.bytes();
    // Keeps the 12 bytes of header and four 32-bit words, 28 bytes together.
    cut.resize(12 + 4 * 4);
    // Bytes 4 to 7 hold the record's length, low byte first. It has to agree with the shortened
    // data, and 28 fits into the lowest byte, so the other three are cleared.
    cut[4] = static_cast<uint8_t>(cut.size());
    cut[5] = cut[6] = cut[7] = 0;
    EXPECT_TRUE(load(cut));
    EXPECT_FALSE(model().generatorOn[2]);
    // Generator 0 is on by default, which shows that defaults were restored and the generators not
    // simply switched off.
    EXPECT_TRUE(model().generatorOn[0]);
}

TEST_F(SoundMapper, TheArpeggiatorTakesTheOlderOnesSettingsAndStepVelocities)
{
    // The argument 100 matches the one used for the default step text below, so record and text
    // describe the same layout.
    importrig::Record<StepSeq_c> seq(100);
    std::string steps = StepSeq_c::defaultStepData(100);
    // The older text has three leading characters and then two per step, the first being the
    // velocity plus one. Step 0 is at index 3 and step 5 at 3 + 2 * 5 = 13.
    steps[3] = static_cast<char>(41);          // step 0: velocity 40
    steps[3 + 2 * 5] = static_cast<char>(128); // step 5: velocity 127
    seq.num(StepSeq_c::kLength, 12)
        .num(StepSeq_c::kOctaves, 3)
        .num(StepSeq_c::kSwing, 20)
        .num(StepSeq_c::kPlayedVeloc, 70)
        .num(StepSeq_c::kNoteLength, 80)
        .num(StepSeq_c::kRestartSwitch, 0)
        .text(StepSeq_c::kStepData, steps.c_str());
    EXPECT_TRUE(load(seq.bytes()));
    StepSeq2_c& arp = *plugin.instrument().getSequencer(0);
    EXPECT_EQ(arp.getInt(0, StepSeq2_c::kLength), 12);
    EXPECT_EQ(arp.getInt(0, StepSeq2_c::kOctaves), 3);
    EXPECT_EQ(arp.getInt(0, StepSeq2_c::kSwing), 20);
    EXPECT_EQ(arp.getInt(0, StepSeq2_c::kVeloBlend), 70);
    EXPECT_EQ(arp.getInt(0, StepSeq2_c::kNoteLength), 80);
    EXPECT_FALSE(arp.isOn(0, StepSeq2_c::kRestartSwitch));
    // Step 1 was not edited and shows the default, stored as 101 for a velocity of 100. 0 and 5
    // show the two edited values carried over with the same offset of one.
    for (const auto& [step, velocity] : {std::pair{0, 41}, std::pair{1, 101}, std::pair{5, 128}})
    {
        std::string text;
        arp.getString(0, StepSeq2_c::kFirstStepData + step, text);
        // The newer step has seven characters, of which the fourth is the velocity; the other six
        // are the same for the three steps checked. The cast to char matters for 128, which is
        // negative where char is signed, so both sides must be made the same way.
        const std::string expected = {1, 13, 61, static_cast<char>(velocity), 51, 1, 1};
        EXPECT_EQ(text, expected) << step;
    }
}

TEST_F(SoundMapper, LogLinesCarryTheSecondsTheSoundAndTheMessage)
{
    // The line's time is in whole seconds, so the clock is read before and after the write and the
    // logged number must lie between the two. The division matches the unit of the log.
    const int before = static_cast<int32_t>(os::millisecondsSinceBoot()) / 1000;
    model().writeMapperLog("first message");
    const int after = static_cast<int32_t>(os::millisecondsSinceBoot()) / 1000;
    const std::string longName = name + std::string(50, 'x');
    // The second line goes out under another sound name, so log() still finds just the first one
    // and the new name has to be searched for separately.
    model().soundName = longName;
    model().writeMapperLog("second");
    std::vector<std::string> lines = log();
    ASSERT_EQ(lines.size(), 1u);
    std::smatch m;
    ASSERT_TRUE(std::regex_match(lines[0], m, std::regex(R"(( *)(\d+) (.{40}) <first message>)")));
    // The seconds are right-aligned in at least five places: 42 has three spaces in front, while a
    // number of six digits has none and widens the field.
    EXPECT_EQ(m[1].length() + m[2].length(), std::max<long>(5, m[2].length()));
    const int seconds = std::stoi(m[2]);
    EXPECT_GE(seconds, before);
    EXPECT_LE(seconds, after);
    // Shorter names are filled with spaces to 40 characters, which keeps the messages in one
    // column.
    std::string padded = name;
    padded.resize(40, ' ');
    EXPECT_EQ(m[3].str(), padded);
    // A longer name is written whole.
    const std::vector<std::string> longer = importrig::logLinesOf(plugin, longName);
    ASSERT_EQ(longer.size(), 1u);
    EXPECT_NE(longer[0].find(" " + longName + " <second>"), std::string::npos);
}

TEST(ImportModel, EffectTypesAreMatchedByTheirFirstKey)
{
    // Names that share a word have to be told apart, such as "StDelay" from "Delay" and "Chorus 2"
    // from " Chorus". Lower case and a leading space don't stop a match, and a name without a
    // counterpart comes back unchanged.
    const struct
    {
        const char* brunholt;
        const char* ours;
    } cases[] = {
        {"StDelay       ", "DELAY STEREO   "}, {"Delay         ", "DELAY (MOD)    "},
        {"Chorus 2      ", "CHORUS 2       "}, {" Chorus       ", "CHORUS 1       "},
        {"Phaser        ", "PHASER         "}, {"Filter        ", "FILTER         "},
        {"Reverb        ", "REVERB         "}, {"gator         ", "GATOR          "},
        {"WahWah        ", "WAH-WAH        "}, {"Compressor    ", "COMPRESSOR     "},
        {"LoFi          ", "CRUSHER        "}, {"Flanger       ", "FLANGER        "},
        {"XXXXXXXXXXXXXX", "XXXXXXXXXXXXXX"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ImportSourceModel::mapEffectName(c.brunholt), c.ours) << c.brunholt;
}

TEST_F(SoundMapper, OrdinaryProgramsLeaveTheModelAlone)
{
    Patch p;
    withGenerator(p, 1, 2);
    EXPECT_TRUE(load(p.bytes()));
    // Copied by value, since the model is compared with it after the second load.
    const auto routes = model().routeGenerator;
    void* data = nullptr;
    const VstIntPtr size = plugin.dispatcher(effGetChunk, 1, 0, &data, 0.0f);
    ASSERT_GT(size, 0);
    // The chunk's memory belongs to the product, so it is copied before being handed back to the
    // same product, which could otherwise overwrite it while reading.
    Bytes own(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + size);
    // An ordinary program offers no foreign record to refuse, so the flag must still be true
    // afterwards.
    plugin.setImportComplete(true);
    EXPECT_EQ(plugin.dispatcher(effSetChunk, 1, size, own.data(), 0.0f), size);
    EXPECT_TRUE(plugin.isImportComplete());
    EXPECT_EQ(model().routeGenerator, routes);
}

TEST_F(SoundMapper, ValuesAtTheirOlderPlacesMoveToTheCurrentOnesDuringAnImport)
{
    // The older balance 0.60 is the current -0.60: the first filter's share
    // is 1.6, 20 fifths of a decibel up.
    Patch p;
    withGenerator(p, 0, 0, -30);
    // The older balance runs the opposite way from the current one, so the value changes sign as
    // it moves.
    p.num(B::kOldVarBalance, 60);
    EXPECT_TRUE(load(p.bytes()));
    EXPECT_EQ(genInt(G::kFilVolume), -10);
    // The older place is emptied by the move, leaving a single place that holds the balance.
    EXPECT_EQ(model().glo.getInt(0, B::kOldVarBalance), 0);
    EXPECT_EQ(model().glo.getInt(0, B::kVarBalance), -60);
}
