// Program loads on the product object: programs stored by older versions
// come back with their values brought up to date (through effSetChunk, as
// a host loads them), old effect codes load into today's modules, records
// nothing takes are skipped quietly, and the load frame keeps the editor's
// page, holds MIDI off while the program changes and refreshes the host.
#include "instrument/Matrix_c.h"
#include "product/Veltrana_c.h"
#include "core/SynGloIns_c.h"
#include "shell/ChunkPacker.h"
#include "shell/ChunkRecordReader.h"
#include "support/AudioAnalysis.h"
#include "support/FakeHost.h"
#include "support/HostIdentityProbe.h"
#include "support/MidiMessage.h"
#include "support/ModuleFixture.h"
#include "support/ScopedEnv.h"
#include "support/ScriptedPresenter.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

using testsupport::FakeHost;

namespace
{

using Bytes = std::vector<uint8_t>;
constexpr int kFrames = 256;

void start(Veltrana_c& p)
{
    p.open();
    p.setSampleRate(44100.0f);
    p.setBlockSize(kFrames);
    p.resume();
}

// The type goes in twice, as the value in the global set and as the switch of the slot's module. A
// failed lock ends only this helper, since ASSERT_TRUE returns from the function it stands in; the
// test then goes on with a failure recorded.
void setSlotType(Veltrana_c& p, int slot, int type)
{
    p.globalSet().setInt(0, VeltranaGlo_c::kFirstFxType + VeltranaGlo_c::kFxSlotStride * slot,
                         type);
    // Under the user-interface lock, as a dispatcher call: off it the switch
    // would wait for the next idle flush.
    ASSERT_TRUE(p.getUiLock().lock());
    p.setEffectType(slot, type);
    p.getUiLock().unlock();
}

// Index 1 asks for the current program, where 0 would ask for the bank. The plug-in hands out a
// pointer to memory it keeps, so the bytes are copied before another call can change them.
Bytes programChunk(Veltrana_c& p)
{
    void* data = nullptr;
    const VstIntPtr size = p.dispatcher(effGetChunk, 1, 0, &data, 0.0f);
    const auto* bytes = static_cast<const uint8_t*>(data);
    return size > 0 ? Bytes(bytes, bytes + size) : Bytes{};
}

// Taken by value because the dispatcher wants a writable pointer: the caller's program stays as it
// was and can be loaded again. The result is 0 when nothing was read.
VstIntPtr loadProgram(Veltrana_c& p, Bytes bytes)
{
    return p.dispatcher(effSetChunk, 1, static_cast<VstIntPtr>(bytes.size()), bytes.data(), 0.0f);
}

Bytes expanded(const Bytes& packed)
{
    ChunkPacker packer;
    const uint8_t* data = packed.data();
    int32_t length = static_cast<int32_t>(packed.size());
    // The call moves data and length on to the expanded bytes, which are copied into the result
    // while the packer still exists. A failure gives an empty vector.
    if (!packer.expand(data, length)) return {};
    return Bytes(data, data + length);
}

Bytes packed(const Bytes& raw)
{
    ChunkPacker packer;
    const uint8_t* data = raw.data();
    int32_t length = static_cast<int32_t>(raw.size());
    packer.compress(data, length);
    return Bytes(data, data + length);
}

void putWord(Bytes& bytes, size_t at, uint32_t word)
{
    // Lowest byte first, whatever the machine: 0x01020304 is stored as 04 03 02 01. The caller
    // makes sure that four bytes exist at this position.
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = static_cast<uint8_t>(word >> (8 * i));
}

// The expanded program with the record (tag, order) renamed.
Bytes renamed(const Bytes& raw, uint32_t tag, int order, uint32_t newTag)
{
    Bytes out = raw;
    ChunkRecordReader reader(raw.data(), static_cast<int64_t>(raw.size()));
    ChunkRecordReader::Record r;
    while (reader.next(r))
    {
        // The reader walks the untouched input while the copy is changed, so the new tag cannot
        // upset the walk. A record begins with its tag, and its distance from the start is the
        // same in both vectors. With no match the result equals the input.
        if (r.tag == tag && r.order == order)
            putWord(out, static_cast<size_t>(r.data - raw.data()), newTag);
        reader.skip(r.size);
    }
    return out;
}

// The record (tag, order) of an expanded program; empty when absent.
Bytes recordOf(const Bytes& raw, uint32_t tag, int order)
{
    ChunkRecordReader reader(raw.data(), static_cast<int64_t>(raw.size()));
    ChunkRecordReader::Record r;
    while (reader.next(r))
    {
        if (r.tag == tag && r.order == order) return Bytes(r.data, r.data + r.size);
        reader.skip(r.size);
    }
    return {};
}

Bytes foreignRecord(const char (&tag)[5], int order)
{
    // Twelve bytes of header (tag, size, order) and eight of filler. The size of 20 counts the
    // header too, so a reader can step over the record without knowing its tag.
    Bytes bytes(20, 0x5A);
    putWord(bytes, 0, Part_c::makeTypeCode(tag));
    putWord(bytes, 4, 20);
    putWord(bytes, 8, static_cast<uint32_t>(order));
    return bytes;
}

class ProgramLoads : public ::testing::Test
{
protected:
    ProgramLoads() { start(plugin); }
    ~ProgramLoads() override { plugin.close(); }

    VeltranaMatrix_c& matrix(Veltrana_c& p)
    {
        return static_cast<VeltranaMatrix_c&>(*p.matrixModule());
    }
    // k counts from 0 while the texts count from 1: the amount of slot k = 0 is the one "Matrix
    // $Depth 1" names.
    void setSlot(Veltrana_c& p, int k, const char* source, const char* destination, int amount)
    {
        matrix(p).setString(0, Matrix_c::kFirstSource + k, source);
        matrix(p).setString(0, Matrix_c::kFirstDestination + k, destination);
        matrix(p).setInt(0, Matrix_c::kFirstAmount + k, amount);
    }
    int amount(Veltrana_c& p, int k) { return matrix(p).getInt(0, Matrix_c::kFirstAmount + k); }
    std::string destination(Veltrana_c& p, int k)
    {
        std::string text;
        matrix(p).getString(0, Matrix_c::kFirstDestination + k, text);
        return text;
    }
    int dspVersion(Veltrana_c& p) { return p.globalSet().getInt(0, VeltranaGlo_c::kDspVersion); }
    // The program of `from` as stored at `version`, loaded into `into`.
    VstIntPtr storeAndLoad(Veltrana_c& from, int version, Veltrana_c& into)
    {
        // The version is written into the live object first, so the chunk carries it. Both
        // references may name the same object, as the chunk is a finished copy before the load
        // begins. A separate source keeps the old version afterwards.
        from.globalSet().setInt(0, VeltranaGlo_c::kDspVersion, version);
        return loadProgram(into, programChunk(from));
    }

    // The directory and the environment variables are declared before the plug-in, so they are in
    // place when it is built and last until it is gone.
    testsupport::TempDir temp;
    testsupport::ScopedEnv config{"XDG_CONFIG_HOME", (temp.path() / "cfg").string()};
    testsupport::ScopedEnv machine{"XDG_CONFIG_DIRS", (temp.path() / "etc").string()};
    testsupport::ScriptedPresenter presenter;
    FakeHost host;
    Veltrana_c plugin{FakeHost::callback()};
};

} // namespace

TEST_F(ProgramLoads, MatrixAmountsAreRewrittenByTheStepsTheStoredVersionIsBelow)
{
    struct Slot
    {
        const char* source;
        const char* destination;
        int stored;
        int loaded;
    };
    struct Case
    {
        int version;
        std::vector<Slot> slots;
    };
    // In numbers: 7000 doubled is 14000 and stops at 10000; -3333 halved drops its fraction and
    // gives -1666; 3333 becomes 3332, as when it is halved to 1666 and doubled again. The rows of
    // versions 964, 1072 and 1080 are the counterparts, where the same kinds of slot come back
    // unchanged.
    const Case cases[] = {
        // Unipolar source on another slot's amount: doubled, clamped.
        {950, {{"Mod Wheel", "Matrix   $Depth 3", 7000, 10000}}},
        {950, {{"LFO 1", "Mod 1 Env$Attack", -3333, -1666}}},
        {950, {{"LFO 1", "Main Env $Release", 5000, 2500}}},
        {969, {{"Mod Wheel Sub", "Filter 1 $Frequency", 3333, 3332}}},
        // A slot aimed at slot 1's amount, whose own amount is doubled in
        // the voice: halved (the flags come from the loaded program).
        {960,
         {{"Mod Wheel", "Filter 1 $Frequency", 4000, 4000},
          {"LFO 2", "Matrix   $Depth 1", 5000, 2500}}},
        // Nothing changes from 964 on for these.
        {964,
         {{"Mod Wheel", "Filter 1 $Frequency", 4000, 4000},
          {"LFO 2", "Matrix   $Depth 1", 5000, 5000}}},
        {1072,
         {{"Mod Wheel", "Matrix   $Depth 3", 7000, 7000},
          {"LFO 1", "Mod 1 Env$Attack", -3333, -3333}}},
        {1080, {{"Mod Wheel Sub", "Filter 1 $Frequency", 3333, 3333}}},
    };
    for (const Case& c : cases)
    {
        // A fresh pair for each case, since a matrix slot left over from the case before would be
        // stored too and could change how the others are rewritten.
        Veltrana_c source(FakeHost::callback());
        start(source);
        for (size_t k = 0; k < c.slots.size(); ++k)
            setSlot(source, static_cast<int>(k), c.slots[k].source, c.slots[k].destination,
                    c.slots[k].stored);
        Veltrana_c loaded(FakeHost::callback());
        start(loaded);
        EXPECT_GT(storeAndLoad(source, c.version, loaded), 0);
        for (size_t k = 0; k < c.slots.size(); ++k)
            EXPECT_EQ(amount(loaded, static_cast<int>(k)), c.slots[k].loaded)
                << "version " << c.version << ", " << c.slots[k].source << " on "
                << c.slots[k].destination;
        // The loaded program is marked 1072 whatever it was stored with, even for 1080, which is
        // higher.
        EXPECT_EQ(dspVersion(loaded), 1072);
        source.close();
        loaded.close();
    }
}

TEST_F(ProgramLoads, OldEffectDestinationsBecomeTheWetLevelOfTheirSlotsEffect)
{
    // Slot 2 starts on the crusher, slot 6 on the phaser.
    const struct
    {
        // Only the beginning is compared, so a short expected text leaves the effect's name open.
        // A number is brought into range, 7 landing on Fx6 and 0 on Fx1, and a text that ends
        // before its digit goes to Fx1 as well.
        const char* stored;
        std::string loaded;
    } cases[] = {
        {"Effects  $Fx 2 Wet  ", "Fx2 Crush$Wet       "},
        {"Effects  $Fx 7 Wet  ", "Fx6 Phasr$Wet       "},
        {"Effects  $Fx 0 Wet  ", "Fx1 "},
        {"Effects  $Fx ", "Fx1 "}, // ends before the digit
    };
    for (int k = 0; k < 4; ++k)
        setSlot(plugin, k, "LFO 1", cases[k].stored, 5000);
    EXPECT_GT(storeAndLoad(plugin, 1010, plugin), 0);
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(destination(plugin, k).substr(0, cases[k].loaded.size()), cases[k].loaded)
            << cases[k].stored;
    EXPECT_EQ(destination(plugin, 0).size(), 20u);
}

TEST_F(ProgramLoads, WetLevelsOfVersionsBefore1070MoveToTheHalfScale)
{
    constexpr int kReverb = 12, kUnusedWet = 6, kWet = 11;
    for (int slot = 0; slot < Veltrana_c::kFxSlots; ++slot)
    {
        setSlotType(plugin, slot, kReverb);
        auto* reverb = dynamic_cast<Part_c*>(plugin.effectModule(kReverb, slot));
        ASSERT_NE(reverb, nullptr);
        // The indices above are plain numbers, so the name is checked first: were the parameters
        // reordered, the test would stop here and not write into some other value.
        char name[64] = {};
        reverb->getName(0, kUnusedWet, name);
        ASSERT_STREQ(name, "Unused Wet");
        // 150 is stored in the old parameter and expected as 75 in the one at index 11. A second
        // instance takes the load, so the 75 cannot be left over from this one.
        reverb->setInt(0, kUnusedWet, 150);
    }
    Veltrana_c loaded(FakeHost::callback());
    start(loaded);
    EXPECT_GT(storeAndLoad(plugin, 1069, loaded), 0);
    for (int slot = 0; slot < Veltrana_c::kFxSlots; ++slot)
        EXPECT_EQ(dynamic_cast<Part_c*>(loaded.effectModule(kReverb, slot))->getInt(0, kWet), 75)
            << "slot " << slot;
    loaded.close();
}

TEST_F(ProgramLoads, GlideRatesOfVersion1071AreDividedBy48)
{
    // 30 / 48 is 0.625 and comes back as 1, not 0; 96 / 48 gives 2. The division needs both the
    // constant-rate setting and a mode of held or on; the last three rows each lack one of these
    // and keep their time.
    const struct
    {
        int mode, constMode, stored, loaded;
    } cases[] = {
        {RampGlide_c::kHeld, RampGlide_c::kConstRate, 30, 1},
        {RampGlide_c::kOn, RampGlide_c::kConstRate, 96, 2},
        {RampGlide_c::kOff, RampGlide_c::kConstRate, 30, 30},
        {RampGlide_c::kBendMode, RampGlide_c::kConstRate, 96, 96},
        {RampGlide_c::kHeld, RampGlide_c::kConstTime, 96, 96},
    };
    RampGlide_c& glide = plugin.voice(0).glide();
    for (const auto& c : cases)
    {
        glide.setInt(0, RampGlide_c::kGlideMode, c.mode);
        glide.setInt(0, RampGlide_c::kConst, c.constMode);
        glide.setInt(0, RampGlide_c::kTime, c.stored);
        EXPECT_GT(storeAndLoad(plugin, 1071, plugin), 0);
        EXPECT_EQ(glide.getInt(0, RampGlide_c::kTime), c.loaded)
            << "mode " << c.mode << ", const " << c.constMode;
    }
}

TEST_F(ProgramLoads, OldEffectCodesLoadIntoTodaysModules)
{
    const struct
    {
        const char old[5];
        const char current[5];
        int slot;
    } cases[] = {
        {"VR01", "VR05", 3}, {"VEQ3", "VEQ5", 0}, {"VCH2", "VCH3", 5}, {"VCH0", "VCH5", 1}};
    for (const auto& c : cases)
    {
        Veltrana_c source(FakeHost::callback());
        start(source);
        const uint32_t current = Part_c::makeTypeCode(c.current);
        int type = 0;
        // The type is found by the code of its module in this slot, so the table needs no type
        // numbers. The bound ends the search when no module has the code, and the assertion below
        // reports it.
        while (type < Veltrana_c::kFxTypes &&
               dynamic_cast<Part_c*>(source.effectModule(type, c.slot))->getTypeId() != current)
            ++type;
        ASSERT_LT(type, Veltrana_c::kFxTypes) << c.current;
        setSlotType(source, c.slot, type);
        auto* effect = dynamic_cast<Part_c*>(source.effectModule(type, c.slot));
        for (int i = 1; i < effect->getParaSet()->getParamsPerSet(); ++i)
            effect->setNormalized(0, i, 0.37f);
        const Bytes saved = programChunk(source);
        const Bytes raw = expanded(saved);
        ASSERT_FALSE(raw.empty());
        const Bytes old = renamed(raw, current, c.slot, Part_c::makeTypeCode(c.old));
        // Had no record matched the code and slot, renamed() would return an equal copy and the
        // load would prove nothing about old codes.
        ASSERT_NE(old, raw) << c.current;

        Veltrana_c loaded(FakeHost::callback());
        start(loaded);
        EXPECT_EQ(loadProgram(loaded, packed(old)), static_cast<VstIntPtr>(packed(old).size()));
        // Written back under today's code with every value it was stored with.
        const Bytes record = recordOf(raw, current, c.slot);
        ASSERT_FALSE(record.empty());
        EXPECT_EQ(recordOf(expanded(programChunk(loaded)), current, c.slot), record)
            << c.old << " read as " << c.current;
        source.close();
        loaded.close();
    }
}

TEST_F(ProgramLoads, RecordsNothingTakesAreSkippedWithoutABoxAndClearTheImportFlag)
{
    plugin.voice(0).glide().setInt(0, RampGlide_c::kTime, 77);
    const Bytes raw = expanded(programChunk(plugin));
    ASSERT_FALSE(raw.empty());
    // A load that stopped at the foreign record would leave this 5 in place of the stored 77. It
    // is set again after each round for the same reason.
    plugin.voice(0).glide().setInt(0, RampGlide_c::kTime, 5);
    for (const Bytes& foreign : {foreignRecord("BRH1", 0), foreignRecord("GOI2", 0)})
    {
        // The foreign record goes first, so the program's own follow it.
        Bytes withForeign = foreign;
        withForeign.insert(withForeign.end(), raw.begin(), raw.end());
        plugin.setImportComplete(true);
        EXPECT_GT(loadProgram(plugin, packed(withForeign)), 0);
        EXPECT_FALSE(plugin.isImportComplete());
        EXPECT_EQ(plugin.voice(0).glide().getInt(0, RampGlide_c::kTime), 77);
        plugin.voice(0).glide().setInt(0, RampGlide_c::kTime, 5);
    }
    // A message box may be posted for idle time instead of shown at once, so the queue is run
    // before the presenter is checked.
    plugin.commandQueues().flushIdleQueue();
    EXPECT_TRUE(presenter.shown.empty());
}

namespace
{

// Watches the load frame from inside: what holds while the indicators are
// refreshed, and which refreshes a load asks for.
class FrameWatch : public Veltrana_c
{
public:
    using Veltrana_c::Veltrana_c;
    // Closed before this part goes, as the product closes in its own
    // destructor: the idle timer may call the overrides until then.
    ~FrameWatch() override { close(); }
    void setHostKind(int kind) { HostIdentityProbe::setHostKind(hostIdentity(), kind); }
    // The base call comes first, so the values are read after its work and still inside the load.
    // Until `watching` is set, calls made while starting up leave the members alone.
    void instrumentProgramsChanged(int start, int end) override
    {
        Veltrana_c::instrumentProgramsChanged(start, end);
        if (!watching) return;
        midiActiveInside = instrument().isMidiActive();
        lockFreeInside = testsupport::lockFreeForOthers(instrument().programLock());
        versionInside = globalSet().getInt(0, VeltranaGlo_c::kDspVersion);
        if (noteInside) noteInside();
    }
    void updateUsageIndicators() override
    {
        Veltrana_c::updateUsageIndicators();
        ++indicatorRefreshes;
    }
    void showSoundInfo() override { ++soundInfoFills; }
    void updateDisplayIfOpen() override { ++displayUpdates; }

    bool watching = false;
    // These three start with values the test does not expect, so a load that never reaches the
    // hook fails it.
    bool midiActiveInside = true;
    bool lockFreeInside = true;
    int versionInside = 0;
    std::function<void()> noteInside;
    int indicatorRefreshes = 0, soundInfoFills = 0, displayUpdates = 0;
};

} // namespace

TEST_F(ProgramLoads, TheFrameKeepsTheEditorPageAndHoldsMidiOffWhileTheProgramChanges)
{
    FrameWatch p(FakeHost::callback());
    start(p);
    // Saved before the changes below, so the program holds neither the 950 nor the cleared
    // velocity switch, and what the test finds afterwards is the load's work. The two editor pages
    // are also set after the save and must survive the load.
    const Bytes saved = programChunk(p);
    p.editorState().setInt(0, VeltranaTmp_c::kGuiEditPage, 5);
    p.editorState().setInt(0, VeltranaTmp_c::kLoadPageTitle, 2);
    p.globalSet().setInt(0, VeltranaGlo_c::kDspVersion, 950);
    p.settingsSets().partSettings()->setBool(0, SynGloIns_c::kUsageVelocity, false);
    p.watching = true;
    // A note sent while the program changes is dropped.
    testsupport::MidiMessage note(0x90, 60, 100);
    p.noteInside = [&] { p.processEvents(note.events()); };
    EXPECT_GT(loadProgram(p, saved), 0);
    EXPECT_EQ(p.editorState().getInt(0, VeltranaTmp_c::kGuiEditPage), 5);
    EXPECT_EQ(p.editorState().getInt(0, VeltranaTmp_c::kLoadPageTitle), 2);
    EXPECT_FALSE(p.midiActiveInside);
    EXPECT_FALSE(p.lockFreeInside);
    EXPECT_EQ(p.versionInside, 1072);
    EXPECT_TRUE(p.instrument().isMidiActive());
    EXPECT_TRUE(testsupport::lockFreeForOthers(p.instrument().programLock()));
    EXPECT_GE(p.indicatorRefreshes, 1); // the frame's own, and one per effect-type switch
    // The usage switches were worked out again for the loaded program.
    EXPECT_TRUE(p.settingsSets().partSettings()->isOn(0, SynGloIns_c::kUsageVelocity));

    auto renderRms = [&p]
    {
        std::vector<float> left(kFrames), right(kFrames);
        float* outputs[2] = {left.data(), right.data()};
        double sum = 0.0;
        for (int i = 0; i < 40; ++i)
        {
            p.processReplacing(nullptr, outputs, kFrames);
            sum += testsupport::rms(left);
        }
        return sum;
    };
    // Exact zero over 40 blocks, 10240 frames or about 0.23 s, means the note was dropped and not
    // merely held back. The same note must sound below, which rules out a program that is silent
    // anyway.
    EXPECT_EQ(renderRms(), 0.0);
    p.processEvents(note.events());
    EXPECT_GT(renderRms(), 0.0); // the same note after the load sounds
    p.close();
}

TEST_F(ProgramLoads, ALoadThatReadsNothingUpgradesNothingButStillRefreshes)
{
    const Bytes garbage = {0x40, 0x00, 0xFF, 0x01};
    for (const int kind : {0, static_cast<int>(HostIdentity::kHostOther)})
    {
        FrameWatch p(FakeHost::callback());
        start(p);
        p.setHostKind(kind);
        p.globalSet().setInt(0, VeltranaGlo_c::kDspVersion, 950);
        p.editorState().setInt(0, VeltranaTmp_c::kGuiEditPage, 9);
        p.settingsSets().partSettings()->setBool(0, SynGloIns_c::kUsageVelocity, false);
        EXPECT_EQ(loadProgram(p, garbage), 0);
        // Nothing was read, so the version must stay 950: marking it 1072 would claim upgrades
        // that never ran.
        EXPECT_EQ(dspVersion(p), 950);
        EXPECT_GE(p.indicatorRefreshes, 1);
        EXPECT_TRUE(p.settingsSets().partSettings()->isOn(0, SynGloIns_c::kUsageVelocity));
        EXPECT_EQ(p.soundInfoFills, 1);
        EXPECT_EQ(p.displayUpdates, kind == 0 ? 0 : 1) << "host kind " << kind;
        EXPECT_TRUE(p.instrument().isMidiActive());
        p.close();
    }
}

TEST_F(ProgramLoads, CutAndDamagedProgramsLoadWhatTheyHoldAndLeaveAPlayableInstrument)
{
    // An old program, so every upgrade step reads what the damaged bytes left.
    setSlot(plugin, 0, "Mod Wheel Sub", "Effects  $Fx 7 Wet  ", 5000);
    plugin.globalSet().setInt(0, VeltranaGlo_c::kDspVersion, 900);
    const Bytes raw = expanded(programChunk(plugin));
    ASSERT_GT(raw.size(), 64u);
    std::vector<Bytes> damaged;
    // 3 ends within the first tag, and 13 one byte past the first record's twelve header bytes;
    // the others cut further in, the last of them losing a single byte.
    for (size_t cut : {size_t{3}, size_t{13}, raw.size() / 3, raw.size() / 2, raw.size() - 1})
        damaged.emplace_back(raw.begin(), raw.begin() + static_cast<std::ptrdiff_t>(cut));
    // Bytes 4 and 5 belong to the size of the first record, so the reader meets a wrong length at
    // once. XOR with 0xFF turns over the eight bits, so the byte is sure to change.
    for (size_t at : {size_t{4}, size_t{5}, raw.size() / 2, raw.size() - 8})
    {
        Bytes flipped = raw;
        flipped[at] ^= 0xFF;
        damaged.push_back(flipped);
    }
    for (const Bytes& bytes : damaged)
    {
        // The result is not checked, since it may differ with the damage. One plug-in takes the
        // programs in turn, so each load also starts from what the one before it left.
        loadProgram(plugin, packed(bytes));
        EXPECT_EQ(dspVersion(plugin), 1072) << bytes.size() << " bytes";
        std::vector<float> left(kFrames), right(kFrames);
        float* outputs[2] = {left.data(), right.data()};
        testsupport::MidiMessage note(0x90, 60, 100);
        plugin.processEvents(note.events());
        for (int i = 0; i < 8; ++i)
        {
            plugin.processReplacing(nullptr, outputs, kFrames);
            for (float x : left)
                ASSERT_TRUE(std::isfinite(x));
        }
        testsupport::MidiMessage off(0x80, 60, 0);
        // Released before the next program is loaded, so held notes do not pile up over the nine
        // rounds.
        plugin.processEvents(off.events());
    }
}
