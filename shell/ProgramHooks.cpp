// The program hooks' defaults: the program store's own work.
#include "shell/ProgramHooks.h"

#include "services/FilePath_c.h"
#include "shell/ProgramStore.h"

void ProgramHooks::writePartChunk(int index, int kind)
{
    // An index outside the part or slot memories does nothing; otherwise the old program is
    // dropped before the new one is sized.
    store_.writePartChunk(index, kind);
}

int ProgramHooks::writeBankChunk(void** data, int firstPart, int lastPart, int firstSlot,
                                 int lastSlot, bool withSynthSettings, bool withGlobalRows,
                                 bool withTuning)
{
    // The bytes stay in the store's own bank buffer, so the next bank write overwrites them; 0
    // means no bank was written.
    return store_.writeBankChunk(data, firstPart, lastPart, firstSlot, lastSlot, withSynthSettings,
                                 withGlobalRows, withTuning);
}

int ProgramHooks::setInstrumentProgramChunk(int part, const void* data, int size, const char* path)
{
    // Gives the given size on success, not the expanded length.
    return store_.setInstrumentProgramChunk(part, data, size, path);
}

void ProgramHooks::saveProgramFile(int part, const FilePath_c& path)
{
    store_.saveProgramFile(part, path);
}

int ProgramHooks::loadProgramFile(int part, const FilePath_c& path)
{
    return store_.loadProgramFile(part, path);
}

bool ProgramHooks::selectBank(int part, int bank)
{
    return store_.selectBank(part, bank);
}

bool ProgramHooks::selectProgram(int part, int program)
{
    return store_.selectProgram(part, program);
}

void ProgramHooks::clearSnapshot(int part)
{
    store_.clearSnapshot(part);
}

int ProgramHooks::readExtraRecord(uint32_t, int, const uint8_t*, int, int)
{
    // Zero would count as taken and skip the block; -1 makes readPartChunk ask ignoreUnknownRecord
    // next.
    return -1;
}

bool ProgramHooks::ignoreUnknownRecord(uint32_t, int)
{
    // False ends the load there with a posted message; sets of blocks not yet read keep their
    // reset values.
    return false;
}
