/*
 * Adds two linked paths to the registry-backed settings: the default preset path and the library
 * folder above its bank. When the constructor's switch is on, the full program path has a registry
 * value of its own, and the settings hold it split into "bank\program" and the library folder.
 * When it is off, the library folder is worked out from the preset path. loadSettings sets up both
 * paths after the base class has read the block, onParamChanged renews them before the base class
 * saves, and the path getters load first if that has not happened yet.
 */
#include "core/SysGlo_c.h"

#include "core/ParaDecl.h"
#include "core/ParaSet_c.h"

#include "services/FileList_c.h"
#include "services/FileMaskList_c.h"
#include "services/RegistryValues.h"

namespace
{

constexpr uint32_t kSyps = Part_c::makeTypeCode("SYPS");
constexpr int kFactoryListed = 160; // as many as the bank and program lists hold

constexpr char kControllerSources[] = "Mod Wheel    "
                                      "Aftertouch   "
                                      "Breath Contr."
                                      "Expression C."
                                      "Foot Contr.  "
                                      "MIDI CC 16   "
                                      "MIDI CC 17   "
                                      "MIDI CC 18   "
                                      "MIDI CC 19   ";
static_assert(sizeof(kControllerSources) == 9 * 13 + 1);

} // namespace

SysGlo_c::SysGlo_c(const char* productName, bool startupSwitch)
    : SysGloBase_c(productName, "SysGlo")
{
    // An empty startupValueName stands for the switch being off; the other methods test the name
    // and keep no separate flag.
    if (startupSwitch) startupValueName = std::string(productName ? productName : "") + "_VPP";
}

std::unique_ptr<SysGloBase_c> SysGlo_c::makeScratch() const
{
    // The switch is off here, so the scratch module has no startup value. It serves as a container
    // for merging and is declared and reset before the stored block is read into it.
    auto scratch = std::make_unique<SysGlo_c>("", false);
    ParaSet_c* set = nullptr;
    scratch->declareGlobalParameters(set);
    if (set) set->resetAll();
    return scratch;
}

uint32_t SysGlo_c::getTypeId() const
{
    return kSyps;
}

void SysGlo_c::declareGlobalParameters(ParaSet_c*& holder)
{
    // No column depends on the instance, so a scratch set has the same columns as the live one,
    // which copying by index relies on. Both controller source entries share one list of nine
    // 13-character cells, hence their top of 8.
    static constexpr ParaDecl kColumns[] = {
        pd::numeric(0, "Version", "", 0.0f, 200, 9900, 2, 200),
        pd::text(1, "", false, false), // reserved
        pd::enumeration(2, "unused", "", 0, 1, 8, 1, "CircularLinear  "),
        pd::onOff(3, "NoteDisplayType", 0),
        pd::onOff(4, "Pad Velocity", 1),
        pd::enumeration(5, "PanMode", "", 0, 1, 5, 1, "EqVolEqPow"),
        pd::onOff(6, "Jump To Save Dir", 1),
        pd::enumeration(7, "unused", "", 0, 2, 8, 0, "Red     LightRedWhite   "),
        pd::text(8, "Default Preset Path", false, false),
        pd::text(9, "", false, false), // reserved
        pd::numeric(10, "unused", "", 0.0f, 0, 9, 0, 0),
        pd::text(11, "Data Path", true, true),
        pd::text(12, "Version string to display", false, false),
        pd::onOff(13, "", 0), // reserved
        pd::onOff(14, "EditIns follows Morp", 0),
        pd::onOff(15, "ECS follows EditIns", 0),
        pd::stringObject(16, "Default Library Path", false, false),
        pd::onOff(17, "Unused", 1),
        pd::onOff(18, "Close on Preset Select", 1),
        pd::enumeration(19, "GUI Resolution", "", 0, 2, 2, 0, "M L XL"),
        pd::onOff(20, "Switch Env With Gen", 1),
        pd::onOff(21, "Allow Host to set program", 1),
        pd::numeric(22, "Vel Curve", "", 0.0f, 0, 9, 0, 9),
        pd::enumeration(23, "MW Source", "", 0, 8, 13, 0, kControllerSources),
        pd::enumeration(24, "AT Source", "", 0, 8, 13, 1, kControllerSources),
        pd::onOff(25, "Accept Program Change", 1),
        pd::onOff(26, "Accept MIDI Vol CC 7", 1),
        pd::onOff(27, "Load Startup Patch", 1),
    };
    static_assert(pd::fitsColumns(kColumns, kParameterCount));
    createParaSet(holder, 1, kParameterCount);
    ParaSet_c* set = getParaSet();
    if (!set || set->isDeclared()) return;
    pd::apply(*set, kColumns);
    set->finishDeclaration();
}

bool SysGlo_c::loadSettings()
{
    // The startup path is resolved once, along with the first load; later calls leave the paths
    // alone.
    if (!isLoaded())
    {
        SysGloBase_c::loadSettings();
        if (!startupValueName.empty())
        {
            std::string stored;
            readRegistryString(startupValueName, stored);
            if (!stored.empty())
            {
                // The full path is put in the preset entry first because splitPresetPath reads it
                // from there. That call also saves, so loading can write to the registry.
                if (ParaSet_c* set = getParaSet())
                    set->setText(0, kDefaultPresetPath, FilePath_c(stored).c_str());
                splitPresetPath();
            }
            else if (ParaSet_c* set = getParaSet())
            {
                // A fresh install: the factory library, in memory only.
                const FilePath_c program = storedOrFactoryStartup();
                // Neither path is marked changed here, so a merged save of other parameters leaves
                // them out.
                if (!program.isEmpty())
                {
                    const FilePath_c bank = program.parent();
                    const std::string preset = bank.fileName().text() + "\\" +
                                               program.fileName().withoutExtension().text();
                    set->setText(0, kDefaultPresetPath, preset.c_str());
                    set->setString(0, kDefaultLibraryPath, bank.parent().text());
                }
                else
                    set->setText(0, kDefaultPresetPath, "");
            }
        }
        else
        {
            deriveLibraryPath();
        }
    }
    // This is true even when nothing was stored, since the base class counts a missing value as
    // loaded; it is false when there is no set.
    return isLoaded();
}

void SysGlo_c::splitPresetPath()
{
    ParaSet_c* set = getParaSet();
    if (!set || startupValueName.empty()) return;
    std::string text;
    set->getString(0, kDefaultPresetPath, text);
    const FilePath_c program(text);
    // After a split the entry holds a relative path such as "Bank\Prog", so a repeated call stops
    // here and the startup value keeps its full path.
    if (!program.isAbsolute()) return;
    const FilePath_c bank = program.parent();
    // For "C:\Lib\Bank\Prog.fxp" the preset becomes "Bank\Prog" and the library "C:\Lib". The
    // extension is dropped here but kept in the startup value.
    const std::string preset =
        bank.fileName().text() + "\\" + program.fileName().withoutExtension().text();
    set->setText(0, kDefaultPresetPath, preset.c_str());
    set->setString(0, kDefaultLibraryPath, bank.parent().text());
    // Both entries need a mark, because a merged save carries over marked parameters and the
    // library path was changed as a side effect.
    markChanged(kDefaultPresetPath);
    markChanged(kDefaultLibraryPath);
    saveSettings();
    writeRegistryString(startupValueName, program.text());
}

void SysGlo_c::deriveLibraryPath()
{
    ParaSet_c* set = getParaSet();
    if (!set || !isLoaded()) return;
    std::string text;
    set->getString(0, kDefaultPresetPath, text);
    // Two steps up drop the program and its bank: "C:\Lib\Bank\Prog.fxp" gives "C:\Lib". The
    // result is not marked changed, as loadSettings derives it again.
    set->setString(0, kDefaultLibraryPath, FilePath_c(text).parent().parent().text());
}

void SysGlo_c::onParamChanged(int set, int parameter)
{
    // Before the first load this is skipped: the base call below then runs loadSettings, which
    // sets up the paths itself.
    if (isLoaded() && parameter == kDefaultPresetPath)
    {
        if (!startupValueName.empty())
            splitPresetPath();
        else
            deriveLibraryPath();
    }
    // Coming last lets the base class save the set with the renewed paths in it.
    SysGloBase_c::onParamChanged(set, parameter);
}

FilePath_c SysGlo_c::getLibraryPath()
{
    if (!isLoaded()) loadSettings();
    std::string text;
    if (ParaSet_c* set = getParaSet()) set->getString(0, kDefaultLibraryPath, text);
    libraryPath = FilePath_c(text);
    return libraryPath;
}

FilePath_c SysGlo_c::getStartupPresetPath()
{
    if (!isLoaded()) loadSettings();
    startupPath = startupValueName.empty() ? FilePath_c() : storedOrFactoryStartup();
    return startupPath;
}

FilePath_c SysGlo_c::storedOrFactoryStartup() const
{
    std::string stored;
    readRegistryString(startupValueName, stored);
    // A stored path wins over the factory library. With neither, the stored text is empty and so
    // is the returned path.
    if (!stored.empty() || factoryLibrary.isEmpty()) return FilePath_c(stored);
    FileList_c banks;
    banks.setMasks(FileMaskList_c(), kFactoryListed);
    banks.setFolder(factoryLibrary, true);
    // Just the first listed bank is searched: if it holds no "fxp" file the result is empty, even
    // when a later bank has some.
    if (banks.count() == 0) return FilePath_c();
    FileList_c programs;
    programs.setMasks(FileMaskList_c("fxp"), kFactoryListed);
    programs.setFolder(banks.entry(0, true), false);
    return programs.count() > 0 ? programs.entry(0, true) : FilePath_c();
}
