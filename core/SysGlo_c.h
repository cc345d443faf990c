// The system settings ("SYPS"): one set for the whole machine, kept in the
// registry store as "<product>SysGlo". Beside the editor's preferences it
// holds the library folder, derived from the start-up program's path: with
// the start-up switch on, "<product>_VPP" keeps the program's absolute path,
// "Default Preset Path" becomes "<bank folder>\<program name>" and "Default
// Library Path" the folder above the bank folder.
#pragma once

#include "services/FilePath_c.h"
#include "core/SysGloBase_c.h"

#include <string>

class SysGlo_c : public SysGloBase_c
{
public:
    // Parameter indices (entries 1, 9 and 13 are reserved, "unused" ones keep
    // their places so stored blocks keep their layout).
    enum : int
    {
        kVersion = 0,
        kNoteDisplayType = 3,
        kPadVelocity = 4,
        kPanMode = 5,
        kJumpToSaveDir = 6,
        kDefaultPresetPath = 8,
        kDataPath = 11,
        kVersionStringToDisplay = 12,
        kEditInsFollowsMorp = 14,
        kEcsFollowsEditIns = 15,
        kDefaultLibraryPath = 16,
        kCloseOnPresetSelect = 18,
        kGuiResolution = 19,
        kSwitchEnvWithGen = 20,
        kAllowHostToSetProgram = 21,
        kVelCurve = 22,
        kMwSource = 23,
        kAtSource = 24,
        kAcceptProgramChange = 25,
        kAcceptMidiVolCc7 = 26,
        kLoadStartupPatch = 27,
        kParameterCount = 28
    };

    SysGlo_c(const char* productName, bool startupSwitch);

    uint32_t getTypeId() const override;
    void declareGlobalParameters(ParaSet_c*& holder) override;
    void onParamChanged(int set, int parameter) override;
    bool loadSettings() override;

    FilePath_c getLibraryPath();
    FilePath_c getStartupPresetPath();
    // The library that ships with the plug-in. While the store holds no
    // start-up program (a fresh install), the first program of its first
    // bank is the start-up program and the library path follows from it as
    // from a chosen one; nothing is written to the store for it.
    void setFactoryLibrary(const FilePath_c& folder) { factoryLibrary = folder; }

protected:
    std::unique_ptr<SysGloBase_c> makeScratch() const override;

private:
    void splitPresetPath();
    void deriveLibraryPath();
    // The stored start-up program, else the factory library's first one.
    FilePath_c storedOrFactoryStartup() const;

    FilePath_c libraryPath;
    FilePath_c startupPath;
    FilePath_c factoryLibrary;
    std::string startupValueName; // "<product>_VPP", empty without the start-up switch
};
