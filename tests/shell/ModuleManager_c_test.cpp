// Module presets through the plug-in object: ".mod" files between modules of
// one kind, refused files, the process-wide clipboards with their size
// limit, reset, the module folders seeded in the store, and the locks and
// MIDI switching around each write. Dialogs are answered by a scripted
// presenter.
#include "shell/ModuleManager_c.h"

#include "platform/os/FileSystem.h"
#include "services/RegistryValues.h"
#include "core/ParaSet_c.h"
#include "support/FakeHost.h"
#include "support/ModuleFixture.h"
#include "support/ScopedEnv.h"
#include "support/ScriptedPresenter.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>

using testsupport::FakeHost;
using testsupport::FakeModule;
using testsupport::MapSynth;
using testsupport::typeCode;

namespace
{

namespace fs = std::filesystem;

constexpr uint32_t kEnvelopeType = typeCode("ME05");
constexpr uint32_t kLfoType = typeCode("ML05");

// A module with its own set, as every envelope of a voice has.
class OwnModule : public FakeModule
{
public:
    // holder starts as null and comes back pointing to the set, which belongs to this module
    // alone. The order number lets a test tell whether loading a file overwrites it.
    OwnModule(uint32_t tag, int order) : FakeModule(tag)
    {
        ParaSet_c* holder = nullptr;
        declareParameters(holder, 1);
        holder->setOrder(order);
    }
};

// A module whose block is 20 + 4 x width bytes.
class WideModule : public Part_c
{
public:
    explicit WideModule(int width) : width_(width)
    {
        ParaSet_c* holder = nullptr;
        declareParameters(holder, 1);
    }
    uint32_t getTypeId() const override { return typeCode("WIDE"); }
    void declareParameters(ParaSet_c*& holder, int setCount) override
    {
        createParaSet(holder, setCount, 2);
        // A set that has been declared before keeps its rows and its values.
        if (paraSet_->isDeclared()) return;
        Parameter_c* row = paraSet_->getRow(0);
        row[0].defineNumeric("Version", "", 0.0f, 0, 9900, 2, 100);
        row[1].defineFloatArray("Curve", width_);
        paraSet_->finishDeclaration();
        paraSet_->resetAll();
    }

private:
    int width_;
};

// Opens itself on construction and records the state of the instrument at the moment the program
// hook runs. The state has to be taken inside the hook, because MIDI is switched back on by the
// time the command returns.
class PresetSynth : public MapSynth
{
public:
    PresetSynth() : MapSynth(FakeHost::callback()) { open(); }

    struct Changed
    {
        bool midiActive;
        bool programLockHeld;
    };
    void instrumentProgramChanged(int part) override
    {
        Instrument_c* instrument = openTables().getInstrument(part);
        // The lock counts as held when lockFreeForOthers says that it is not free.
        changed.push_back({instrument->isMidiActive(),
                           !testsupport::lockFreeForOthers(instrument->programLock())});
    }

    std::vector<Changed> changed;
};

// A file that cannot be opened gives an empty vector, which the size checks in the tests then
// catch.
std::vector<uint8_t> fileBytes(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void writeBytes(const fs::path& file, const std::vector<uint8_t>& bytes)
{
    // The temporary stream closes at the end of this statement, so the bytes are on file before a
    // load opens it. Opening also truncates, so a shorter case leaves no tail of a longer one.
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

void putWord(std::vector<uint8_t>& bytes, size_t at, uint32_t word)
{
    ParaSet_c::putWord(bytes.data() + at, word);
}

// Turns a native path into the form the program stores. If that fails, the result is "?", which
// makes a later comparison fail instead of throwing.
std::string programPath(const fs::path& native)
{
    return os::programPath(native.string()).value_or("?");
}

class ModulePresetCommands : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(synth.lifeCycle().isOpen);
        // Gives each column its own value, 0.01 for column 1, 0.02 for column 2 and so on, so a
        // block that lands one column off is noticed.
        for (int i = 1; i < FakeModule::kColumns; ++i)
            envelope1.store(0, i, float(i) / 100.0f);
    }

    std::vector<float> values(const FakeModule& m) const
    {
        std::vector<float> v;
        for (int i = 0; i < FakeModule::kColumns; ++i)
            v.push_back(m.getNormalized(0, i));
        return v;
    }

    // Runs the command on part 0. The name ends up in the dialog titles and in the registry value
    // that remembers the folder.
    bool command(Part_c* module, int c, const char* name = "Envelope")
    {
        return synth.moduleCommand(module, 0, c, name);
    }

    // The order of these members matters. The folder and the two environment variables come before
    // synth, whose constructor opens it, so its settings go below the temporary folder.
    // Destruction runs backwards: synth goes first, then the variables are put back, then the
    // folder goes.
    testsupport::TempDir temp;
    testsupport::ScopedEnv home{"XDG_CONFIG_HOME", (temp.path() / "cfg").string()};
    testsupport::ScopedEnv dirs{"XDG_CONFIG_DIRS", (temp.path() / "etc").string()};
    testsupport::ScriptedPresenter presenter;
    FakeHost host;
    PresetSynth synth;
    // Same type but different order numbers, 1 and 3, so a load from one into the other can show
    // that the order stays with the module.
    OwnModule envelope1{kEnvelopeType, 1};
    OwnModule envelope3{kEnvelopeType, 3};
    OwnModule lfo{kLfoType, 1};
};

} // namespace

TEST_F(ModulePresetCommands, AFileSavedFromOneEnvelopeLoadsIntoAnother)
{
    const fs::path file = temp.path() / "soft.mod";
    // Dialogs take their answers from choose(), so the answer has to be in place before the
    // command that opens the dialog.
    presenter.choose(file.string());
    ASSERT_TRUE(command(&envelope1, ModuleManager_c::kSave));
    ASSERT_EQ(presenter.fileRequests.size(), 1u);
    EXPECT_EQ(presenter.fileRequests[0].title, "Save Envelope Parameters");
    EXPECT_EQ(presenter.fileRequests[0].filterName, "Envelope Parameters");
    EXPECT_EQ(presenter.fileRequests[0].masks, std::vector<std::string>{"*.mod"});
    EXPECT_EQ(presenter.fileRequests[0].choice, os::FileChoice::Save);

    // One tagged block: type code, size of the whole file, order word.
    const std::vector<uint8_t> bytes = fileBytes(file);
    ASSERT_GE(bytes.size(), 12u);
    EXPECT_EQ(ParaSet_c::getWord(bytes.data()), kEnvelopeType);
    // The size word counts the whole file, its own four bytes and the type code included.
    EXPECT_EQ(ParaSet_c::getWord(bytes.data() + 4), bytes.size());
    EXPECT_EQ(ParaSet_c::getWord(bytes.data() + 8), 1u);

    presenter.choose(file.string());
    ASSERT_TRUE(command(&envelope3, ModuleManager_c::kLoad));
    EXPECT_EQ(presenter.fileRequests[1].title, "Load Envelope Parameters");
    EXPECT_EQ(presenter.fileRequests[1].choice, os::FileChoice::Open);
    // Remembered: the second dialog opens where the first saved.
    EXPECT_EQ(presenter.fileRequests[1].initialFolder, temp.path().string());
    EXPECT_EQ(values(envelope3), values(envelope1));
    // The file carries order 1, but the receiving set keeps its own 3. Only the parameter values
    // travel.
    EXPECT_EQ(envelope3.getParaSet()->getOrder(), 3);

    // The reaction for the whole set, then the block-replaced notification;
    // the program hook saw MIDI off and the program lock held.
    ASSERT_FALSE(envelope3.changes.empty());
    // Parameter -1 stands for the whole set instead of one parameter.
    EXPECT_EQ(envelope3.changes.back().parameter, -1);
    ASSERT_FALSE(envelope3.notifications.empty());
    EXPECT_EQ(envelope3.notifications.back().kind, ModuleHost::kNotifyBlockReplaced);
    EXPECT_EQ(envelope3.notifications.back().parameter, -1);
    // Saving does not run the program hook, so the single entry comes from the load.
    ASSERT_EQ(synth.changed.size(), 1u);
    EXPECT_FALSE(synth.changed[0].midiActive);
    EXPECT_TRUE(synth.changed[0].programLockHeld);
    // MIDI is on again after the load, although the hook saw it off.
    EXPECT_TRUE(synth.openTables().getInstrument(0)->isMidiActive());
}

TEST_F(ModulePresetCommands, FilesOfAnotherKindOrWithABadSizeAreRefused)
{
    const fs::path lfoFile = temp.path() / "lfo.mod";
    presenter.choose(lfoFile.string());
    ASSERT_TRUE(command(&lfo, ModuleManager_c::kSave, "LFO"));
    const std::vector<uint8_t> good = fileBytes(lfoFile);

    struct Case
    {
        const char* what;
        uint32_t tag;
        // 64 bits wide so that 0xFFFFFFF0 stays positive here and gets written, while -1 can still
        // mean "as saved". Read as a signed 32-bit size it is -16.
        int64_t sizeWord; // -1: as saved
        size_t keep;      // bytes of the file kept
    };
    // All cases start from one good file and break one thing each. "One byte short" keeps its
    // saved size word, which then claims one byte more than the file has; "header only" ends
    // inside the size word.
    const Case cases[] = {
        {"an LFO's file", kLfoType, -1, good.size()},
        {"size 0", kEnvelopeType, 0, good.size()},
        {"negative size", kEnvelopeType, 0xFFFFFFF0u, good.size()},
        {"size past the file", kEnvelopeType, 0x7FFFFFF0, good.size()},
        {"one byte short", kEnvelopeType, -1, good.size() - 1},
        {"header only", kEnvelopeType, -1, 6},
        {"empty", kEnvelopeType, -1, 0},
    };
    const std::vector<float> before = values(envelope1);
    for (const Case& c : cases)
    {
        std::vector<uint8_t> bytes = good;
        // Except in the first case the type code is changed to the envelope's, so the refusal has
        // to come from the size and not from the kind.
        putWord(bytes, 0, c.tag);
        if (c.sizeWord >= 0) putWord(bytes, 4, uint32_t(c.sizeWord));
        // Cut last, because putWord needs the full 8 header bytes to write to.
        bytes.resize(c.keep);
        const fs::path file = temp.path() / "bad.mod";
        writeBytes(file, bytes);
        presenter.choose(file.string());
        EXPECT_FALSE(command(&envelope1, ModuleManager_c::kLoad)) << c.what;
        EXPECT_EQ(values(envelope1), before) << c.what;
        // Starts with three bytes so that the check below shows that a refused read empties the
        // block and leaves nothing of the caller's old data.
        std::vector<uint8_t> block{1, 2, 3};
        EXPECT_FALSE(
            ModuleManager_c::readModuleFile(FilePath_c(programPath(file)), kEnvelopeType, block));
        EXPECT_TRUE(block.empty()) << c.what;
    }
    // None of the refused loads got as far as the program hook, and MIDI was not left switched
    // off.
    EXPECT_TRUE(synth.changed.empty());
    EXPECT_TRUE(synth.openTables().getInstrument(0)->isMidiActive());

    // Cancelled dialogs change nothing.
    EXPECT_FALSE(command(&envelope1, ModuleManager_c::kLoad));
    EXPECT_FALSE(command(&envelope1, ModuleManager_c::kSave));
    EXPECT_EQ(values(envelope1), before);
}

TEST_F(ModulePresetCommands, ClipboardsAreSharedByTheProcessAndKeptApart)
{
    ASSERT_TRUE(command(&envelope1, ModuleManager_c::kCopyA));
    ASSERT_TRUE(command(&lfo, ModuleManager_c::kCopyB));

    // Another kind: refused, unchanged.
    const std::vector<float> lfoBefore = values(lfo);
    // Clipboard A holds an envelope block, whose type code does not match the LFO, so the paste
    // stops before any value is written.
    EXPECT_FALSE(command(&lfo, ModuleManager_c::kPasteA));
    EXPECT_EQ(values(lfo), lfoBefore);

    // A second instance of the process pastes what the first copied,
    // without switching MIDI off and without the module's reaction.
    PresetSynth second;
    OwnModule otherEnvelope(kEnvelopeType, 2);
    ASSERT_TRUE(second.moduleCommand(&otherEnvelope, 0, ModuleManager_c::kPasteA, "Envelope"));
    EXPECT_EQ(values(otherEnvelope), values(envelope1));
    // This is where a paste differs from a load: a load reports a change for the whole set, while
    // a paste leaves changes empty. Both run the program hook with the program lock held and both
    // send the block-replaced notification.
    EXPECT_TRUE(otherEnvelope.changes.empty());
    ASSERT_EQ(second.changed.size(), 1u);
    EXPECT_TRUE(second.changed[0].midiActive);
    EXPECT_TRUE(second.changed[0].programLockHeld);
    EXPECT_EQ(otherEnvelope.notifications.back().kind, ModuleHost::kNotifyBlockReplaced);

    // Clipboard B still holds the LFO.
    OwnModule otherLfo(kLfoType, 4);
    // Makes the target differ from the copied LFO, so equal values afterwards prove that the paste
    // wrote them.
    otherLfo.store(0, 3, 0.9f);
    EXPECT_TRUE(second.moduleCommand(&otherLfo, 0, ModuleManager_c::kPasteB, "LFO"));
    EXPECT_EQ(values(otherLfo), lfoBefore);
    second.close();
}

TEST_F(ModulePresetCommands, APastedSizeWordStaysInsideTheClipboard)
{
    ASSERT_TRUE(command(&envelope1, ModuleManager_c::kCopyA));
    uint8_t* clipboard = ModuleManager_c::processClipboardA();
    // Overwrites the size word of a valid block with the largest signed value. The paste still
    // succeeds with the right values, so how much is read must not depend on this word alone.
    ParaSet_c::putWord(clipboard + 4, 0x7FFFFFFF);
    EXPECT_TRUE(command(&envelope3, ModuleManager_c::kPasteA));
    EXPECT_EQ(values(envelope3), values(envelope1));
}

TEST_F(ModulePresetCommands, ABlockOfTheClipboardsSizeIsNotCopied)
{
    ModuleManager_c manager(&synth, ModuleManager_c::processClipboardA(),
                            ModuleManager_c::processClipboardB());
    // Filled with 0xAB so that a refused copy can be seen to have left the first byte alone.
    std::vector<uint8_t> clipboard(ModuleManager_c::kClipboardBytes, 0xAB);
    // 20 + 4 x 4090 = 16380 and 20 + 4 x 4091 = 16384, the size of the clipboard. A block has to
    // be smaller than the clipboard, so a block of exactly its size is refused.
    WideModule fits(4090), full(4091);
    ASSERT_EQ(fits.getParaSet()->sizeOfSet(0), ModuleManager_c::kClipboardBytes - 4);
    ASSERT_EQ(full.getParaSet()->sizeOfSet(0), ModuleManager_c::kClipboardBytes);
    EXPECT_FALSE(manager.copyTo(&full, 0, clipboard.data()));
    EXPECT_EQ(clipboard[0], 0xAB);
    EXPECT_TRUE(manager.copyTo(&fits, 0, clipboard.data()));
    EXPECT_EQ(ParaSet_c::getWord(clipboard.data()), fits.getTypeId());
}

TEST_F(ModulePresetCommands, ResetReturnsTheSetToItsDefaults)
{
    ASSERT_TRUE(command(&envelope1, ModuleManager_c::kReset));
    // SetUp gave these columns values from 0.01 up, so the zeros come from the reset.
    for (int i = 1; i < FakeModule::kColumns; ++i)
        EXPECT_EQ(envelope1.getNormalized(0, i), 0.0f) << i;
    EXPECT_EQ(envelope1.notifications.back().kind, ModuleHost::kNotifyBlockReplaced);
}

TEST_F(ModulePresetCommands, TheFirstUseSeedsTheModuleFolder)
{
    // The folder is compared in the program's own path form, the same form in which it is stored.
    const std::string plugin = programPath(os::pluginFolder());
    struct Case
    {
        bool banksSuffix;
        const char* name;
        const char* below;
    };
    // The two cases cover both settings of the suffix, which changes the first folder from
    // MapSynth to MapSynth Banks. They use different names because a value that exists already is
    // not seeded again.
    for (const Case& c : {Case{false, "Envelope", "\\MapSynth\\Modules\\Envelope"},
                          Case{true, "LFO", "\\MapSynth Banks\\Modules\\LFO"}})
    {
        synth.modulePresets().setModuleFolderBanksSuffix(c.banksSuffix);
        // The folder is seeded before the dialog is answered, so even a cancelled command leaves
        // the value behind.
        command(&envelope1, ModuleManager_c::kLoad, c.name); // cancelled
        std::string value;
        ASSERT_TRUE(readRegistryString(std::string("MapSynth_MOD_") + c.name, value));
        EXPECT_EQ(value, plugin + c.below);
        // The dialog opened in the seeded folder.
        EXPECT_EQ(presenter.fileRequests.back().initialFolder, os::nativePath(value).value_or("?"));
    }
    // A value the person changed is left alone.
    ASSERT_TRUE(writeRegistryString("MapSynth_MOD_Envelope", "D:\\Mine"));
    command(&envelope1, ModuleManager_c::kSave);
    std::string value;
    readRegistryString("MapSynth_MOD_Envelope", value);
    EXPECT_EQ(value, "D:\\Mine");
}

TEST_F(ModulePresetCommands, GroupsTravelAsBlocksInListOrder)
{
    ModuleManager_c manager(&synth, ModuleManager_c::processClipboardA(),
                            ModuleManager_c::processClipboardB());
    // A group is a list of modules that ends with a null pointer. The null is needed, as no length
    // is passed along.
    Part_c* const group[] = {&envelope1, &lfo, nullptr};
    // Sets the LFO apart from its defaults, so that 0 and 0.5 in column 2 tell an untouched copy
    // from a pasted one.
    lfo.store(0, 2, 0.5f);
    OwnModule envelopeCopy(kEnvelopeType, 5), lfoCopy(kLfoType, 6);
    Part_c* const copies[] = {&envelopeCopy, &lfoCopy, nullptr};
    Part_c* const swapped[] = {&lfoCopy, &envelopeCopy, nullptr};

    ASSERT_TRUE(manager.groupCommand(group, 0, ModuleManager_c::kCopyA, "Voice"));
    // The first block in the clipboard is the envelope's, but the first module in this list is an
    // LFO. Types are matched place by place, so the paste is refused and the LFO copy stays at 0.
    EXPECT_FALSE(manager.groupCommand(swapped, 0, ModuleManager_c::kPasteA, "Voice"));
    EXPECT_EQ(lfoCopy.getNormalized(0, 2), 0.0f);
    ASSERT_TRUE(manager.groupCommand(copies, 0, ModuleManager_c::kPasteA, "Voice"));
    EXPECT_EQ(values(envelopeCopy), values(envelope1));
    EXPECT_EQ(values(lfoCopy), values(lfo));

    // Back to the defaults, so that the load further down has to bring the values in again and
    // cannot pass on what the paste left.
    ASSERT_TRUE(manager.groupCommand(copies, 0, ModuleManager_c::kReset, "Voice"));
    EXPECT_EQ(lfoCopy.getNormalized(0, 2), 0.0f);

    const fs::path file = temp.path() / "voice.mgp";
    presenter.choose(file.string());
    ASSERT_TRUE(manager.groupCommand(group, 0, ModuleManager_c::kSave, "Voice"));
    // Group files have their own mask, *.mgp, in place of the *.mod used for a single module.
    EXPECT_EQ(presenter.fileRequests.back().masks, std::vector<std::string>{"*.mgp"});
    presenter.choose(file.string());
    ASSERT_TRUE(manager.groupCommand(copies, 0, ModuleManager_c::kLoad, "Voice"));
    EXPECT_EQ(values(envelopeCopy), values(envelope1));
    EXPECT_EQ(values(lfoCopy), values(lfo));
    EXPECT_TRUE(synth.openTables().getInstrument(0)->isMidiActive());

    // A truncated group file stops at the block that does not fit.
    std::vector<uint8_t> bytes = fileBytes(file);
    // Takes 4 bytes off the LFO's block, the last in the file. Its size word then asks for more
    // than is left, while the envelope's block in front is still whole.
    bytes.resize(bytes.size() - 4);
    writeBytes(file, bytes);
    // Set to 0 because the cut file still holds 0.5 for this column; a partly applied block would
    // show up in the last check.
    lfoCopy.store(0, 2, 0.0f);
    presenter.choose(file.string());
    EXPECT_FALSE(manager.groupCommand(copies, 0, ModuleManager_c::kLoad, "Voice"));
    EXPECT_EQ(lfoCopy.getNormalized(0, 2), 0.0f);
}
