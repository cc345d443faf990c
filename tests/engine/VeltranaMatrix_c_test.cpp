// The product's matrix: its source and destination lists with their older
// names, the effect rows of the rack and their re-pointing when an effect
// type changes, effect destinations shared through one record and stream,
// the cross-modulation flags, and "File IO".
#include "core/ConstantBlocks.h"
#include "engine/VeltranaMatrix_c.h"
#include "engine/GenVeltrana_c.h"
#include "engine/WaveROMVeltrana_c.h"
#include "instrument/InBuffer2_c.h"
#include "core/Note_c.h"
#include "instrument/Tone_c.h"
#include "instrument/VariatorInst_c.h"
#include "core/ParaSet_c.h"
#include "support/FakeHost.h"
#include "support/ScriptedPresenter.h"
#include "support/StandInSynth.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace
{

using testsupport::FakeHost;

// An effect type as Plugin::fxType holds it. 14 is one past the last row of Plugin::effects, so a
// rack slot set to kNone has no module to index.
constexpr int kNone = 14;
constexpr int kChorus = 0;
constexpr int kCompressor = 2;
constexpr int kDelay = 4;
constexpr int kGator = 10;
constexpr int kReverb = 12;
// A value of the source list, unrelated to kReverb, which is also 12 but counts effect types.
constexpr int kLfo1 = 12;
// The fixed destinations take the values -1 to 174, so the first row an effect adds has the value
// 175.
constexpr int kFirstFxRow = 175;

// An effect whose first input ("Wet") multiplies and the others add.
class TestEffect : public VariatorInst_c
{
public:
    // Opens the full range of inputs, so the tests can read back getInput() for whichever
    // parameter a slot is bound to.
    TestEffect() { inputCount_ = kMaxInputs; }
    // The answer decides which constant an input gets once no slot drives it: unityBlock() for the
    // multiplying input 0, silenceBlock() for an adding one.
    bool isModulationAdditive(int i) const override { return i != 0; }
};

// Stands in for both the synth and the matrix's host. Its arrays are public so that a test can set
// the rack directly and compare the matrix's pointers and flags with them.
class Plugin : public testsupport::StandInSynth, public VeltranaMatrix_c::Host
{
public:
    static constexpr int kVoices = 3;

    Plugin() : StandInSynth(FakeHost::callback())
    {
        // The array starts as zeros, and 0 is kChorus. Without this fill each rack slot would add
        // chorus rows to the destination list.
        fxType.fill(kNone);
        for (auto& v : voices)
            v = std::make_unique<Tone_c>(false);
        for (auto& row : effects)
            for (auto& e : row)
                e.setSynth(&moduleHost());
        open(); // module presets lock the instrument's program
    }

    int matrixFxType(int rackSlot) const override { return fxType[static_cast<size_t>(rackSlot)]; }
    VariatorInst_c* effectModule(int type, int rackSlot) override
    {
        // With withEffects off the rack still reports its effect types but has no module behind
        // them, the state EffectRowOfAMissingModuleBindsNothing needs.
        return withEffects ? &effects[static_cast<size_t>(type)][static_cast<size_t>(rackSlot)]
                           : nullptr;
    }
    int matrixVoiceCount() const override { return kVoices; }
    Tone_c* matrixVoice(int i) override { return voices[static_cast<size_t>(i)].get(); }
    const float* effectTickStream(int n) override { return streams[static_cast<size_t>(n)].data(); }
    uint8_t* crossModFlagTable() override { return crossMod.data(); }

    std::array<int, 6> fxType{};
    bool withEffects = true;
    // Indexed by type, then rack slot, so the same effect type in two rack slots gives two
    // separate modules.
    std::array<std::array<TestEffect, 6>, 14> effects;
    std::array<std::unique_ptr<Tone_c>, kVoices> voices;
    // One stream for each of the 24 matrix slots, enough even if each slot drives a different
    // effect parameter.
    std::array<std::array<float, 10>, 24> streams{};
    // Four flags per oscillator and filter pair: number n starts at 4 * (n - 1), the filter adds 2
    // and "XMod Amt 2" adds 1. "Filter 3 $XMod Amt 2" is 8 + 2 + 1 = 11.
    std::array<uint8_t, 16> crossMod{};
};

class Matrix : public VeltranaMatrix_c
{
public:
    explicit Matrix(Synth* synth)
    {
        // The synth is set before the parameters are declared and the matrix is activated, so both
        // steps can already reach the host.
        setSynth(moduleHostOf(synth));
        declareParameters(holder_, 1);
        activate();
    }

    std::string text(int index) const
    {
        std::string out;
        formatCurrent(0, index, out);
        return out;
    }
    // Returns the list value, where -1 stands for the "- - -" row.
    int source(int slot) const { return getInt(0, kFirstSource + slot); }
    int destination(int slot) const { return getInt(0, kFirstDestination + slot); }
    // The audio thread takes the effect destinations at its next sub-block.
    void setDestination(int slot, const char* text)
    {
        setText(0, kFirstDestination + slot, text);
        takeFxDestinations();
    }
    // Amounts are stored in steps of 1/10000, so 0.5 becomes 5000. The destination goes last
    // because setDestination() also takes the effect destinations, which then happens with the
    // slot's source and amount in place.
    void slot(int i, int source, double amount, const char* destination)
    {
        setInt(0, kFirstSource + i, source);
        setInt(0, kFirstAmount + i, static_cast<int>(amount * 10000.0));
        setDestination(i, destination);
    }

private:
    ParaSet_c* holder_ = nullptr;
};

// The member order matters: matrix is built from &plugin, so plugin must be declared before it.
// Destruction runs in reverse, so the matrix goes while its host still exists.
struct VeltranaMatrix : ::testing::Test
{
    FakeHost host;
    Plugin plugin;
    Matrix matrix{&plugin};

    // Formats a value without selecting it, so looking up a row's text leaves the slots as they
    // are.
    std::string destinationName(int value)
    {
        std::string out;
        matrix.getParam(0, Matrix_c::kFirstDestination)->formatValue(value, out);
        return out;
    }
    // Writing fxType alone tells the matrix nothing. The toggle makes it read the rack again and
    // rebuild its rows, so it has to follow the write, and the effect destinations are taken after
    // that.
    void setRack(int rackSlot, int type)
    {
        plugin.fxType[static_cast<size_t>(rackSlot)] = type;
        matrix.toggleDestinationPage();
        matrix.takeFxDestinations();
    }
};

struct Entry
{
    int value;
    const char* text;
};

TEST_F(VeltranaMatrix, SourceListHasItsRowsAndReadsOlderNames)
{
    const Parameter_c* p = matrix.getParam(0, Matrix_c::kFirstSource);
    // 39 rows for the values -1 to 37: the "- - -" row counts as one.
    EXPECT_EQ(matrix.getSourceNames().getCount(), 39);
    EXPECT_EQ(p->getMin(), -1);
    EXPECT_EQ(p->getMax(), 37);
    const Entry shown[] = {
        {-1, "- - -          "}, {0, "Note           "},  {2, "Mod Wheel      "},
        {3, "Mod Wheel Sub  "},  {12, "LFO 1          "}, {17, "Amp 1 Envelope "},
        {28, "Main Envelope  "}, {33, "Constant       "}, {37, "MIDI CC 19     "}};
    for (const Entry& e : shown)
    {
        std::string out;
        p->formatValue(e.value, out);
        EXPECT_EQ(out, e.text) << e.value;
    }
    // The older "Osc n" and "Fil n" envelopes are today's "Amp n" and "Cut n", and the older "Amp
    // Envelope" is the main one. With "Amp 1" at 17, "Osc 3" gives 17 + 2 = 19. The unknown name
    // comes last, when the slot holds 24, so reading -1 shows that it resets the slot rather than
    // leaving it alone.
    const Entry older[] = {{2, "Modulat Wheel"}, {19, "Osc 3 Envelope"}, {21, "Fil 1 Envelope"},
                           {28, "Amp Envelope"}, {24, "Cut 4 Envelope"}, {-1, "No Such Source"}};
    for (const Entry& e : older)
    {
        matrix.setText(0, Matrix_c::kFirstSource + 4, e.text);
        EXPECT_EQ(matrix.source(4), e.value) << e.text;
    }
}

TEST_F(VeltranaMatrix, StoredOlderSourceNameLoadsAsTheCurrentOne)
{
    // Gives the written block exactly one slot with the "Mod Wheel" name, so the search below
    // can't hit another slot's text.
    matrix.setInt(0, Matrix_c::kFirstSource + 6, 2);
    ParaSet_c* set = matrix.getParaSet();
    std::vector<uint8_t> block(static_cast<size_t>(set->sizeOfSet(0)));
    ASSERT_EQ(set->writeSet(block.data(), 0), static_cast<int64_t>(block.size()));
    // Both names are padded to 15 characters, so the overwrite keeps the block's length and the
    // position of what follows.
    const std::string current = "Mod Wheel      ", older = "Modulat Wheel  ";
    auto at = std::search(block.begin(), block.end(), current.begin(), current.end());
    // Also shows that the block stores a source by its text; with a stored number there would be
    // no name to find.
    ASSERT_NE(at, block.end());
    std::copy(older.begin(), older.end(), at);

    Matrix loaded(&plugin);
    loaded.getParaSet()->readSet(block.data(), static_cast<int64_t>(block.size()), 0);
    // The index -1 names no single parameter: the matrix is told that the set as a whole has
    // changed.
    loaded.onParamChanged(0, -1);
    EXPECT_EQ(loaded.source(6), 2);
    EXPECT_EQ(loaded.source(5), -1);
}

TEST_F(VeltranaMatrix, DestinationListHasItsRowsAndReadsOlderNames)
{
    const Parameter_c* p = matrix.getParam(0, Matrix_c::kFirstDestination + 23);
    EXPECT_EQ(matrix.getDestinationNames().getCount(), 176);
    EXPECT_EQ(p->getMin(), -1);
    EXPECT_EQ(p->getMax(), 174);
    // Texts are 20 characters: a group of 9, a "$" and a name of 10. Each oscillator has 11 rows
    // and each filter 9, so the filters start at 4 * 11 = 44 and "Main" at 44 + 4 * 9 = 80.
    const Entry shown[] = {
        {-1, "- - -               "},  {0, "Osc 1    $Pitch     "},   {7, "Osc 1    $XMod Amt 1"},
        {10, "Osc 1    $Gain      "},  {43, "Osc 4    $Gain      "},  {44, "Filter 1 $Frequency "},
        {79, "Filter 4 $Route Bal "},  {80, "Main     $Pitch     "},  {83, "Main     $Route Bal "},
        {84, "LFO Speed$LFO 1     "},  {88, "LFO Speed$LFO 5     "},  {89, "Amp 1 Env$Attack    "},
        {109, "Cut 1 Env$Attack    "}, {129, "Mod 1 Env$Attack    "}, {148, "Main Env $Release   "},
        {149, "Glide    $Time      "}, {150, "Matrix   $Depth 1   "}, {173, "Matrix   $Depth 24  "},
        {174, "Arp      $Gate      "}};
    for (const Entry& e : shown)
        EXPECT_EQ(destinationName(e.value), e.text) << e.value;
    // "Osc 2" starts at 11 and its older "Amplitude" is the row now called "Gain", 10 rows in,
    // less one: the list expects 20. The older "Osc 4 Env" is "Amp 4 Env", which starts at 89 + 3
    // * 5 = 104, and its decay is two rows on.
    const Entry older[] = {{20, "Osc 2    $Amplitude "},  {68, "Filter 3 $Amplitude "},
                           {81, "Main     $Amplitude "},  {106, "Osc 4 Env$Decay     "},
                           {117, "Fil 2 Env$Sustain   "}, {148, "Amp Env  $Release   "}};
    for (const Entry& e : older)
    {
        matrix.setDestination(9, e.text);
        EXPECT_EQ(matrix.destination(9), e.value) << e.text;
    }
}

TEST_F(VeltranaMatrix, ParameterDeclarations)
{
    const Parameter_c* version = matrix.getParam(0, Matrix_c::kVersion);
    std::string out;
    version->formatCurrent(out);
    EXPECT_EQ(out, "2.00");
    EXPECT_EQ(matrix.text(Matrix_c::kFileIo), "Copy ");
    const Parameter_c* fileIo = matrix.getParam(0, Matrix_c::kFileIo);
    EXPECT_EQ(fileIo->getMin(), 2);
    EXPECT_EQ(fileIo->getMax(), 5);
    const Parameter_c* amount = matrix.getParam(0, Matrix_c::kFirstAmount + 5);
    amount->formatValue(-10000, out);
    EXPECT_EQ(out, "-1.0000");
    amount->formatValue(2500, out);
    EXPECT_EQ(out, "0.2500");
    // The extra character is for the terminating zero.
    char name[ParaSet_c::kNameChars + 1];
    // Slots 23, 0 and 7 are picked to show that the names carry no slot number.
    for (const auto& [index, expected] : {std::pair{Matrix_c::kFirstSource + 23, "Mod Source"},
                                          std::pair{Matrix_c::kFirstAmount, "Mod.Amount"},
                                          std::pair{Matrix_c::kFirstDestination + 7, "Mod Dest"}})
    {
        matrix.getName(0, index, name);
        EXPECT_STREQ(name, expected);
    }
    EXPECT_EQ(matrix.getTypeId(), Part_c::makeTypeCode("PMX0"));
    EXPECT_STREQ(matrix.moduleName(), "Modulation_Matrix");
}

TEST_F(VeltranaMatrix, EffectSlotAddsItsRowsAndATypeChangeRepointsByText)
{
    // Rack slots count from 0 here and from 1 in the texts, so slot 1 shows as "Fx2". The chorus
    // adds four rows: 176 + 4 = 180.
    setRack(1, kChorus);
    EXPECT_EQ(matrix.getDestinationNames().getCount(), 180);
    EXPECT_EQ(matrix.getParam(0, Matrix_c::kFirstDestination)->getMax(), 178);
    EXPECT_EQ(destinationName(kFirstFxRow), "Fx2 Cho 1$Wet       ");
    EXPECT_EQ(destinationName(kFirstFxRow + 1), "Fx2 Cho 1$Time      ");
    EXPECT_EQ(destinationName(kFirstFxRow + 2), "Fx2 Cho 1$Rate      ");
    EXPECT_EQ(destinationName(kFirstFxRow + 3), "Fx2 Cho 1$Stereo    ");
    // The older text names only the rack slot, not the effect in it, and must find the "Wet" row
    // of whatever effect is there.
    matrix.setDestination(0, "Effects  $Fx 2 Wet  ");
    EXPECT_EQ(matrix.destination(0), kFirstFxRow);
    matrix.setDestination(0, "Fx2 Cho 1$Time      ");
    matrix.setDestination(1, "Filter 2 $Pan       ");
    EXPECT_EQ(matrix.destination(0), kFirstFxRow + 1);

    // The reverb also has four rows, so value 176 stays valid but now means "Pre-Delay". Slot 0
    // must therefore be looked up by its text; keeping the number would silently move it to
    // another parameter.
    setRack(1, kReverb);
    EXPECT_EQ(matrix.getDestinationNames().getCount(), 180);
    EXPECT_EQ(destinationName(kFirstFxRow), "Fx2 Revrb$Wet       ");
    EXPECT_EQ(destinationName(kFirstFxRow + 1), "Fx2 Revrb$Pre-Delay ");
    EXPECT_EQ(destinationName(kFirstFxRow + 2), "Fx2 Revrb$Room-Size ");
    EXPECT_EQ(destinationName(kFirstFxRow + 3), "Fx2 Revrb$Damp      ");
    EXPECT_EQ(matrix.destination(0), -1); // the chorus row is gone
    EXPECT_EQ(matrix.destination(1), 60); // "Filter 2 $Pan" stays

    // Rows follow the rack order; a row of a later slot keeps its entry when
    // an earlier slot's rows change in number.
    setRack(0, kGator);
    setRack(3, kDelay);
    EXPECT_EQ(destinationName(kFirstFxRow), "Fx1 Gator$Wet       ");
    EXPECT_EQ(destinationName(kFirstFxRow + 1), "Fx1 Gator$Smooth    ");
    EXPECT_EQ(destinationName(kFirstFxRow + 2), "Fx2 Revrb$Wet       ");
    matrix.setDestination(2, "Fx4 Delay$Feedback  ");
    // Two gator rows and four reverb rows come first, and "Feedback" is the delay's third row: 175
    // + 2 + 4 + 2 = 183.
    EXPECT_EQ(matrix.destination(2), kFirstFxRow + 2 + 4 + 2);
    setRack(0, kCompressor);
    // The compressor has six rows where the gator had two, so the same text moves from 183 to 187.
    EXPECT_EQ(matrix.destination(2), kFirstFxRow + 6 + 4 + 2);
    EXPECT_EQ(matrix.text(Matrix_c::kFirstDestination + 2), "Fx4 Delay$Feedback  ");

    // The delay entry moves to 181, then 177, as the slots before it empty, and becomes -1 once
    // its own slot does.
    setRack(0, kNone);
    setRack(1, kNone);
    setRack(3, kNone);
    EXPECT_EQ(matrix.getDestinationNames().getCount(), 176);
    EXPECT_EQ(matrix.destination(2), -1);
}

TEST_F(VeltranaMatrix, SlotsOnOneEffectParameterShareARecordAndStream)
{
    setRack(1, kDelay);
    TestEffect& delay = plugin.effects[kDelay][1];
    // Slots 0 and 5 meet on "Time" and share record 0, while slot 7 opens record 1 for "Wet". A
    // record's number is thus neither the slot's nor the parameter's: record 0 holds parameter 1.
    // It does pick the stream, since record n uses streams[n].
    matrix.slot(0, kLfo1, 0.5, "Fx2 Delay$Time      ");
    matrix.slot(5, kLfo1, -0.5, "Fx2 Delay$Time      ");
    matrix.slot(7, kLfo1, 0.5, "Fx2 Delay$Wet       ");
    const int timeId = matrix.destination(0);
    const int wetId = matrix.destination(7);

    EXPECT_STREQ(matrix.fxDestination(0).text, "Fx2 Delay$Time      ");
    EXPECT_EQ(matrix.fxDestination(0).rackSlot, 1);
    EXPECT_EQ(matrix.fxDestination(0).effectType, kDelay);
    EXPECT_EQ(matrix.fxDestination(0).parameter, 1);
    EXPECT_EQ(matrix.fxDestination(1).parameter, 0);
    EXPECT_STREQ(matrix.fxDestination(2).text, "");
    EXPECT_EQ(delay.getInput(1), plugin.streams[0].data());
    EXPECT_EQ(delay.getInput(0), plugin.streams[1].data());
    EXPECT_EQ(matrix.fxBinding(0).module, &delay);
    for (auto& voice : plugin.voices)
    {
        EXPECT_EQ(voice->auxCount(), 24);
        EXPECT_NE(voice->destinationPointer(timeId), voice->destinationPointer(wetId));
        // Follows TestEffect::isModulationAdditive(): "Time" is input 1 and adds, "Wet" is input 0
        // and multiplies.
        EXPECT_TRUE(voice->isAdditiveDestination(timeId));
        EXPECT_FALSE(voice->isAdditiveDestination(wetId));
    }

    // Leaving an effect parameter hands its input back to a constant stream.
    matrix.setDestination(7, "Main     $Pan       ");
    EXPECT_EQ(delay.getInput(0), unityBlock());
    EXPECT_EQ(delay.getInput(1), plugin.streams[0].data());
    matrix.setDestination(0, "- - -");
    EXPECT_EQ(delay.getInput(1), plugin.streams[0].data()); // slot 5 still holds it
    // Slot 5 is already without a source when it leaves "Time", so releasing the record must not
    // depend on the slot being active.
    matrix.setInt(0, Matrix_c::kFirstSource + 5, -1);
    matrix.setDestination(5, "Osc 1    $Pitch     ");
    EXPECT_EQ(delay.getInput(1), silenceBlock());
    EXPECT_EQ(matrix.fxBinding(0).module, nullptr);
    EXPECT_STREQ(matrix.fxDestination(0).text, "");
}

TEST_F(VeltranaMatrix, EffectRowOfAMissingModuleBindsNothing)
{
    // Must come before the rack change and the slot, since those are what make the matrix ask for
    // the module.
    plugin.withEffects = false;
    setRack(2, kChorus);
    matrix.slot(3, kLfo1, 0.5, "Fx3 Cho 1$Rate      ");
    // The record is still filled in from the list's row; only the binding to a module stays empty.
    EXPECT_STREQ(matrix.fxDestination(0).text, "Fx3 Cho 1$Rate      ");
    EXPECT_EQ(matrix.fxDestination(0).parameter, 2);
    EXPECT_EQ(matrix.fxBinding(0).module, nullptr);
    const int id = matrix.destination(3);
    for (auto& voice : plugin.voices)
        EXPECT_EQ(voice->destinationPointer(id), voice->destinationPointer(255)); // still scratch
}

TEST_F(VeltranaMatrix, ActiveSlotsOnCrossModulationAmountsSetTheirFlags)
{
    const std::pair<const char*, int> cases[] = {
        {"Osc 1    $XMod Amt 1", 0},  {"Osc 1    $XMod Amt 2", 1},  {"Filter 1 $XMod Amt 1", 2},
        {"Filter 3 $XMod Amt 2", 11}, {"Osc 4    $XMod Amt 2", 13}, {"Filter 4 $XMod Amt 2", 15}};
    for (const auto& [destination, flag] : cases)
    {
        SCOPED_TRACE(destination);
        // Slot 4 moves from case to case, so comparing the whole table also catches a flag left
        // behind by the previous destination.
        matrix.slot(4, kLfo1, 0.5, destination);
        std::array<uint8_t, 16> expected{};
        expected[static_cast<size_t>(flag)] = 1;
        EXPECT_EQ(plugin.crossMod, expected);
    }

    // An inactive slot drives nothing; an amount-0 slot woken by another
    // slot drives its route.
    matrix.setInt(0, Matrix_c::kFirstAmount + 4, 0);
    EXPECT_EQ(plugin.crossMod, (std::array<uint8_t, 16>{}));
    // Depth rows count from 1, so "Depth 5" drives slot index 4. That slot still points at "Filter
    // 4 $XMod Amt 2" from the last case, hence flag 15.
    matrix.slot(9, kLfo1, 0.3, "Matrix   $Depth 5   ");
    EXPECT_EQ(plugin.crossMod[15], 1);
    // Slot 9 goes on waking slot 4, but slot 4 no longer points at a cross-modulation amount, so
    // the flag has to fall.
    matrix.setDestination(4, "Filter 4 $Pan       ");
    EXPECT_EQ(plugin.crossMod, (std::array<uint8_t, 16>{}));

    // The source chosen last wakes the slot, and taking it away silences it.
    matrix.slot(6, -1, 0.5, "Osc 2    $XMod Amt 2");
    EXPECT_EQ(plugin.crossMod[5], 0);
    matrix.setInt(0, Matrix_c::kFirstSource + 6, kLfo1);
    EXPECT_EQ(plugin.crossMod[5], 1);
    matrix.setInt(0, Matrix_c::kFirstSource + 6, -1);
    EXPECT_EQ(plugin.crossMod[5], 0);
}

TEST_F(VeltranaMatrix, DrivenCrossModulationRouteRunsWithItsOwnAmountAtZero)
{
    GenVeltrana_c gen;
    ParaSet_c* holder = nullptr;
    gen.declareParameters(holder, 1);
    gen.setSampleRate(44100.0f);
    // The streams stay at zero and the generator's own amount is 0, so a counted route can come
    // only from the flag table.
    std::vector<float> streams(GenVeltrana_c::kInputs * 10, 0.0f);
    WaveROMVeltrana_c* waves[4] = {};
    InBuffer2_c* buses[GenVeltrana_c::kBuses] = {};
    // The generator gets the plugin's own table, so a flag the matrix sets later reaches it
    // without binding again.
    gen.bindInputs(nullptr, waves, streams.data(), 10, buses, plugin.crossMod.data());
    ASSERT_TRUE(gen.isReady());
    ASSERT_EQ(gen.getInt(0, GenVeltrana_c::kOscXMod2Amt), 0);
    // Starts a new note for each count, so the result reflects the flags as they stand at that
    // moment and not those of an earlier note.
    auto routesAtNextNote = [&gen]
    {
        Note_c note;
        note.setKeyVelocity(60, 100);
        gen.startNote(0, note, 0);
        gen.render(32);
        return gen.getRouteCount();
    };
    EXPECT_EQ(routesAtNextNote(), 0);
    matrix.slot(0, kLfo1, 0.5, "Osc 1    $XMod Amt 2");
    EXPECT_EQ(routesAtNextNote(), 1);
    // An amount of 0 makes slot 0 inactive, which clears flag 1 again and takes the route away
    // from the next note.
    matrix.setInt(0, Matrix_c::kFirstAmount, 0);
    EXPECT_EQ(routesAtNextNote(), 0);
}

TEST_F(VeltranaMatrix, InitAsksFirstAndNoChangesNothing)
{
    testsupport::ScriptedPresenter presenter;
    matrix.slot(2, kLfo1, 0.75, "Main     $Pitch     ");
    // The answer is queued first because the question comes up inside the setInt() call.
    presenter.answer(os::MessageAnswer::No);
    matrix.setInt(0, Matrix_c::kFileIo, VeltranaMatrix_c::kInit);
    // Asserted rather than expected, because the next lines index shown[0].
    ASSERT_EQ(presenter.shown.size(), 1u);
    EXPECT_EQ(presenter.shown[0].caption, "Initialize");
    EXPECT_EQ(presenter.shown[0].text, "Initialize the whole Matrix ?");
    EXPECT_EQ(matrix.source(2), kLfo1);
    EXPECT_EQ(matrix.getInt(0, Matrix_c::kFirstAmount + 2), 7500);
    EXPECT_EQ(matrix.destination(2), 80);
    EXPECT_TRUE(matrix.isSlotActive(2));

    presenter.answer(os::MessageAnswer::Yes);
    // Sends the same value a second time. The command must still run, which the second message
    // shows.
    matrix.setInt(0, Matrix_c::kFileIo, VeltranaMatrix_c::kInit);
    EXPECT_EQ(presenter.shown.size(), 2u);
    EXPECT_EQ(matrix.source(2), -1);
    EXPECT_EQ(matrix.getInt(0, Matrix_c::kFirstAmount + 2), 0);
    EXPECT_EQ(matrix.destination(2), -1);
    EXPECT_FALSE(matrix.isSlotActive(2));
}

TEST_F(VeltranaMatrix, PasteBringsBackTheSlotsWithTheirBindingsAndFlags)
{
    setRack(1, kDelay);
    const TestEffect& delay = plugin.effects[kDelay][1];
    matrix.slot(0, kLfo1, 0.5, "Fx2 Delay$Time      ");
    matrix.slot(1, kLfo1, 0.5, "Osc 3    $XMod Amt 1");
    matrix.setInt(0, Matrix_c::kFileIo, VeltranaMatrix_c::kCopy);
    // Clearing both slots and checking the result first makes sure that what is seen after the
    // paste comes from the paste.
    matrix.setDestination(0, "- - -");
    matrix.setDestination(1, "- - -");
    EXPECT_EQ(delay.getInput(1), silenceBlock());
    EXPECT_EQ(plugin.crossMod[8], 0);

    matrix.setInt(0, Matrix_c::kFileIo, VeltranaMatrix_c::kPaste);
    // The paste doesn't go through the setDestination() helper, so the effect destinations have to
    // be taken here before the delay's input can be checked.
    matrix.takeFxDestinations();
    // "Osc 3" starts at 2 * 11 = 22 and "XMod Amt 1" is 7 rows in; its flag is 4 * 2 = 8.
    EXPECT_EQ(matrix.destination(1), 29);
    EXPECT_TRUE(matrix.isSlotActive(0));
    EXPECT_EQ(delay.getInput(1), plugin.streams[0].data());
    EXPECT_EQ(plugin.crossMod[8], 1);
}

TEST_F(VeltranaMatrix, FileIoCleanClearsSlotsThatDoNothing)
{
    // Slot 0 has a source and a destination, but its amount is 0 and no slot drives "Depth 1", so
    // it has no effect. Slot 1 differs in having an amount, and must survive.
    matrix.slot(0, kLfo1, 0.0, "Main     $Pan       ");
    matrix.slot(1, kLfo1, 0.5, "Main     $Volume    ");
    matrix.setInt(0, Matrix_c::kFileIo, VeltranaMatrix_c::kClean);
    EXPECT_EQ(matrix.source(0), -1);
    EXPECT_EQ(matrix.destination(0), -1);
    EXPECT_EQ(matrix.source(1), kLfo1);
}

} // namespace
