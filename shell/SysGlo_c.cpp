/*
 * Declares the program-wide settings and keeps three things in step: the preset path, the library
 * path derived from it, and, with the startup switch, a separate registry string holding the
 * startup program's full path. Loading first reads the base class's block, then lets the startup
 * string override the preset path, or falls back to the first program of the factory library. A
 * later change of the preset path takes the same splitting step before the set is saved. Whether
 * startupValueName is empty selects between the two ways of handling paths.
 */
#include "shell/SysGlo_c.h"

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
// Labels are found by fixed width: nine of 13 characters plus the terminator make 118. A label
// padded wrongly would shift those after it.
static_assert(sizeof(kControllerSources) == 9 * 13 + 1);

} // namespace

SysGlo_c::SysGlo_c(const char* productName, bool startupSwitch)
    : SysGloBase_c(productName, "SysGlo")
{
    // Product "Abc" gives "Abc_VPP". Without the switch the name stays empty, which the other
    // methods test before touching the startup string.
    if (startupSwitch) startupValueName = std::string(productName ? productName : "") + "_VPP";
}

// The scratch object has its own declared and reset set, an empty product name and no startup
// string. It is not loaded here, so a parameter change sent to it would load and then save under
// the plain name "SysGlo".
std::unique_ptr<SysGloBase_c> SysGlo_c::makeScratch() const
{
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
    createParaSet(holder, 1, kParameterCount);
    ParaSet_c* set = getParaSet();
    // A set that is already declared keeps its rows and values, so calling this again is harmless
    // to them.
    if (!set || set->isDeclared()) return;
    Parameter_c* p = set->getRow(0);
    p[0].defineNumeric("Version", "", 0.0f, 200, 9900, 2, 200);
    p[1].defineText("", false, false); // reserved
    p[2].defineEnum("unused", "", 0, 1, 8, 1, "CircularLinear  ", nullptr);
    p[3].defineOnOff("NoteDisplayType", 0);
    p[4].defineOnOff("Pad Velocity", 1);
    // The label text is cut by the width argument: width 5 splits this one into "EqVol" and
    // "EqPow", for values 0 and 1.
    p[5].defineEnum("PanMode", "", 0, 1, 5, 1, "EqVolEqPow", nullptr);
    p[6].defineOnOff("Jump To Save Dir", 1);
    p[7].defineEnum("unused", "", 0, 2, 8, 0, "Red     LightRedWhite   ", nullptr);
    p[8].defineText("Default Preset Path", false, false);
    p[9].defineText("", false, false); // reserved
    p[10].defineNumeric("unused", "", 0.0f, 0, 9, 0, 0);
    p[11].defineText("Data Path", true, true);
    p[12].defineText("Version string to display", false, false);
    p[13].defineOnOff("", 0); // reserved
    p[14].defineOnOff("EditIns follows Morp", 0);
    p[15].defineOnOff("ECS follows EditIns", 0);
    p[16].defineStringObject("Default Library Path", false, false);
    p[17].defineOnOff("Unused", 1);
    p[18].defineOnOff("Close on Preset Select", 1);
    p[19].defineEnum("GUI Resolution", "", 0, 2, 2, 0, "M L XL", nullptr);
    p[20].defineOnOff("Switch Env With Gen", 1);
    p[21].defineOnOff("Allow Host to set program", 1);
    p[22].defineNumeric("Vel Curve", "", 0.0f, 0, 9, 0, 9);
    p[23].defineEnum("MW Source", "", 0, 8, 13, 0, kControllerSources, nullptr);
    p[24].defineEnum("AT Source", "", 0, 8, 13, 1, kControllerSources, nullptr);
    p[25].defineOnOff("Accept Program Change", 1);
    p[26].defineOnOff("Accept MIDI Vol CC 7", 1);
    p[27].defineOnOff("Load Startup Patch", 1);
    set->finishDeclaration();
}

bool SysGlo_c::loadSettings()
{
    if (!isLoaded())
    {
        // Must come first: it marks the settings loaded, which deriveLibraryPath requires, and its
        // block would otherwise overwrite the paths set below.
        SysGloBase_c::loadSettings();
        if (!startupValueName.empty())
        {
            std::string stored;
            readRegistryString(startupValueName, stored);
            if (!stored.empty())
            {
                // The full path goes in whole, and splitPresetPath then reads it back from the
                // set. A relative path stays as stored and leaves the library path alone.
                if (ParaSet_c* set = getParaSet())
                    set->setText(0, kDefaultPresetPath, FilePath_c(stored).c_str());
                splitPresetPath();
            }
            else if (ParaSet_c* set = getParaSet())
            {
                // A fresh install: the factory library, in memory only.
                const FilePath_c program = storedOrFactoryStartup();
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
    // Tells whether the settings count as loaded, not whether a stored block was found as the base
    // class does.
    return isLoaded();
}

// Turns an absolute preset path into a short name and a library folder, then saves both.
// "C:\Lib\Bank\Lead.fxp" becomes preset "Bank\Lead" and library "C:\Lib".
void SysGlo_c::splitPresetPath()
{
    ParaSet_c* set = getParaSet();
    if (!set || startupValueName.empty()) return;
    std::string text;
    set->getString(0, kDefaultPresetPath, text);
    const FilePath_c program(text);
    // The short form written below is itself relative, so a second call stops here instead of
    // splitting it again.
    if (!program.isAbsolute()) return;
    const FilePath_c bank = program.parent();
    const std::string preset =
        bank.fileName().text() + "\\" + program.fileName().withoutExtension().text();
    set->setText(0, kDefaultPresetPath, preset.c_str());
    set->setString(0, kDefaultLibraryPath, bank.parent().text());
    markChanged(kDefaultPresetPath);
    markChanged(kDefaultLibraryPath);
    saveSettings();
    // The set now holds only the pieces, without the extension, so the full path is kept here for
    // the next load and for getStartupPresetPath.
    writeRegistryString(startupValueName, program.text());
}

// Used without a startup string: the preset path stays whole and the library is two levels up, so
// "C:\Lib\Bank\Lead.fxp" gives "C:\Lib". Nothing is saved here.
void SysGlo_c::deriveLibraryPath()
{
    ParaSet_c* set = getParaSet();
    if (!set || !isLoaded()) return;
    std::string text;
    set->getString(0, kDefaultPresetPath, text);
    set->setString(0, kDefaultLibraryPath, FilePath_c(text).parent().parent().text());
}

void SysGlo_c::onParamChanged(int set, int parameter)
{
    // The paths are updated before the base class saves, so the block it writes already has the
    // matching library path. If nothing is loaded yet, the base class loads first and that load
    // sets the paths.
    if (isLoaded() && parameter == kDefaultPresetPath)
    {
        if (!startupValueName.empty())
            splitPresetPath();
        else
            deriveLibraryPath();
    }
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
    // Read from the registry on each call, not from the set, whose preset path may be the short
    // form. Without a startup string the result is an empty path.
    startupPath = startupValueName.empty() ? FilePath_c() : storedOrFactoryStartup();
    return startupPath;
}

// A stored path wins, and is returned without checking that the file exists. Otherwise the result
// is the first "fxp" entry in the factory library's first bank; if that bank has none, the path is
// empty and later banks are not tried.
FilePath_c SysGlo_c::storedOrFactoryStartup() const
{
    std::string stored;
    readRegistryString(startupValueName, stored);
    if (!stored.empty() || factoryLibrary.isEmpty()) return FilePath_c(stored);
    FileList_c banks;
    banks.setMasks(FileMaskList_c(), kFactoryListed);
    banks.setFolder(factoryLibrary, true);
    if (banks.count() == 0) return FilePath_c();
    FileList_c programs;
    programs.setMasks(FileMaskList_c("fxp"), kFactoryListed);
    programs.setFolder(banks.entry(0, true), false);
    return programs.count() > 0 ? programs.entry(0, true) : FilePath_c();
}
