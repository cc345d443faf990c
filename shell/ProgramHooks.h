// What the program store asks of the plug-in object around a save or a load,
// and the program operations a product extends. Each default does the
// store's own work (or nothing); Synth derives from this class, so a product
// overrides a hook on its plug-in object and the store, which calls every
// hook through the object, always runs the override.
//
// Threads: the store's, the user-interface side.
#pragma once

#include <cstdint>

class FilePath_c;
class ProgramStore;

class ProgramHooks
{
public:
    virtual ~ProgramHooks() = default;
    ProgramHooks(const ProgramHooks&) = delete;
    ProgramHooks& operator=(const ProgramHooks&) = delete;

    // Stores a part's program (kind: ProgramStore::ProgramKind).
    virtual void writePartChunk(int index, int kind);
    // The bank chunk of these parts and slots.
    virtual int writeBankChunk(void** data, int firstPart, int lastPart, int firstSlot,
                               int lastSlot, bool withSynthSettings, bool withGlobalRows,
                               bool withTuning);
    // Loads a program as it enters the plug-in into a part (path: the
    // program file it came from, or null).
    virtual int setInstrumentProgramChunk(int part, const void* data, int size, const char* path);
    virtual void saveProgramFile(int part, const FilePath_c& path);
    virtual int loadProgramFile(int part, const FilePath_c& path);
    virtual bool selectBank(int part, int bank);
    virtual bool selectProgram(int part, int program);
    virtual void clearSnapshot(int part);

    // Hooks of the reader: the current tag of an old one; the bytes a block
    // that no row takes was read as (-1: not read); blocks of obsolete tags
    // that are skipped silently.
    virtual uint32_t upgradeModuleTypeId(uint32_t tag) { return tag; }
    virtual int readExtraRecord(uint32_t tag, int order, const uint8_t* record, int size,
                                int index);
    virtual bool ignoreUnknownRecord(uint32_t tag, int order);

protected:
    // The store is a member of the derived object: it is only kept here, and
    // used once the object is built.
    explicit ProgramHooks(ProgramStore& store) : store_(store) {}

private:
    ProgramStore& store_;
};
