// Module presets: one module's parameter set saved to and loaded from a
// ".mod" file (one tagged parameter block), copied to and pasted from two
// clipboards that every plug-in instance of the process shares, or reset to
// its defaults. The same operations exist for a null-terminated list of
// modules as one group (".mgp": their blocks one after another).
//
// A block loads into any module of the same type code; the order word is
// not checked, so Envelope 1's file loads into Envelope 3. Files are read
// whole and checked before anything is applied, so a refused file leaves
// the module as it was. Every write into a module's set holds the part's
// program-loading lock, which rendering only tries.
#pragma once

#include "core/ModuleHost.h"
#include "services/FilePath_c.h"

#include <cstdint>
#include <vector>

class File_c;
class Instrument_c;
class Part_c;
class Synth;

class ModuleManager_c
{
public:
    static constexpr int kClipboardBytes = 0x4000;
    static constexpr int kGroupClipboardLimit = 0x3000;
    enum Command : int
    {
        kLoad = ModuleHost::kModuleLoad,
        kSave = ModuleHost::kModuleSave,
        kCopyA = 2,
        kPasteA = 3,
        kReset = 4,
        kCopyB = 5,
        kPasteB = 6,
    };

    // The process's two clipboards of kClipboardBytes each, zero at start.
    static uint8_t* processClipboardA();
    static uint8_t* processClipboardB();

    ModuleManager_c(Synth* owner, uint8_t* clipboardA, uint8_t* clipboardB);
    virtual ~ModuleManager_c();
    ModuleManager_c(const ModuleManager_c&) = delete;
    ModuleManager_c& operator=(const ModuleManager_c&) = delete;

    // name: the module kind shown in the dialog ("Envelope"); folder: where
    // the dialog starts, or null for the folder remembered under
    // "<product>_MOD_<name>". True when the command did its work.
    bool moduleCommand(Part_c* module, int set, int command, const char* name,
                       const FilePath_c* folder);
    // Commands 0 load, 1 save, 2 copy to clipboard A, 3 paste from it, 4 reset.
    bool groupCommand(Part_c* const* modules, int set, int command, const char* name);

    FilePath_c chooseFile(bool load, const char* name, const char* masks, const FilePath_c* folder);
    bool loadModuleFile(Part_c* module, const FilePath_c& path, int set);
    bool saveModuleFile(Part_c* module, const FilePath_c& path, int set);
    bool copyTo(Part_c* module, int set, uint8_t* clipboard);
    // The type code of the block on clipboard A (0 while it is empty).
    uint32_t clipboardACode() const;
    bool pasteFrom(Part_c* module, int set, const uint8_t* clipboard);
    bool writeFile(const FilePath_c& path, const uint8_t* bytes, int64_t n);

    // Reads the block of a ".mod" file for a module of typeCode: the tag
    // must match, the size word must be positive and within the file.
    static bool readModuleFile(const FilePath_c& path, uint32_t typeCode,
                               std::vector<uint8_t>& block);

private:
    bool copyGroup(Part_c* const* modules, int set);
    bool pasteGroup(Part_c* const* modules, int set);
    bool resetGroup(Part_c* const* modules, int set);
    bool saveGroup(Part_c* const* modules, int set, const char* name);
    bool loadGroup(Part_c* const* modules, int set, const char* name);
    // The block at the file's position for a module of typeCode, at most
    // bytesLeft long.
    static bool readBlock(File_c& file, uint32_t typeCode, int64_t bytesLeft,
                          std::vector<uint8_t>& block);
    // Switches the part's MIDI input off and lets its voices go.
    bool silencePart(Instrument_c* instrument, int set);
    void applyBlock(Part_c* module, int set, const std::vector<uint8_t>& block);
    void refreshEditor();

    Synth* owner_;
    uint8_t* clipboardA_; // kClipboardBytes, shared by the process
    uint8_t* clipboardB_;
};
