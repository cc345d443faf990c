// The plug-in object's programs: one memory per instrument part and per
// effect slot holding the part's program chunk, the program and bank forms
// of the state chunk with the compressor and the bank buffer, the compare
// snapshot of part 0's program, program files (".fxp") and the per-part
// bank and program lists.
//
// Threads: everything here runs on the user-interface side (host chunk and
// program calls, the editor, the idle flush), under the user-interface lock
// where the dispatcher or the timer holds it. Rendering never reads these
// fields; a load reaches the renderer through the modules' parameter sets
// and the program lock that rendering only tries.
//
// Several operations are the work behind a hook of the plug-in object's
// ProgramHooks that a product or a test may override (writePartChunk,
// writeBankChunk, setInstrumentProgramChunk, saveProgramFile, loadProgramFile,
// selectBank, selectProgram, clearSnapshot): they are called through the
// Synth, whose default comes here, so the override always runs. The store
// calls the other hooks the same way.
#pragma once

#include "platform/vst/VstAbi.h"
#include "services/FilePath_c.h"
#include "shell/ChunkPacker.h"
#include "shell/ChunkRecordReader.h"

#include <cstdint>
#include <memory>
#include <vector>

class FileList_c;
class MemC_c;
class ParaSet_c;
class Part_c;
class Synth;

class ProgramStore
{
public:
    // A program holds one tagged block per member row from this row on.
    static constexpr int kFirstProgramRow = 2;
    // Equal to the module table's set-count kinds of the rows they store.
    enum ProgramKind : int
    {
        kInstrumentProgram = 0,
        kEffectProgram = 1,
    };
    static constexpr int kBankBufferBytes = 4000000;

    explicit ProgramStore(Synth& synth);
    ProgramStore(const ProgramStore&) = delete;
    ProgramStore& operator=(const ProgramStore&) = delete;

    // Construction and open: the bank buffer and the lists (one per part)
    // live as long as the object, the memories from open to close.
    bool allocateBankBufferAndLists(int lists);
    void releaseLists();
    bool allocateMemories(int instrumentParts, int effectSlots);
    bool hasMemories(int effectSlots) const;
    void releaseMemories();

    // Programs leave the plug-in compressed while this is set, and enter it expanded.
    void setCompressPrograms(bool on) { compressPrograms_ = on; }
    bool compressesPrograms() const { return compressPrograms_; }
    // Whether a load refreshes the editor and the host's display.
    bool refreshesAfterRestore() const { return refreshAfterRestore_; }
    void setRefreshAfterRestore(bool on) { refreshAfterRestore_ = on; }

    // ---- program memories and the program chunk
    void storeInstrumentProgram(int part);
    void storeEffectProgram(int slot);
    // The work behind Synth::writePartChunk.
    void writePartChunk(int index, int kind);
    // The part's program as it leaves the plug-in, stored first: its size,
    // -1 outside the parts, -2 without a data pointer, 0 without a program.
    // The bytes stay valid until the next store or compression.
    int getInstrumentProgramChunk(int part, const uint8_t** data);
    int getEffectProgramChunk(int slot, const uint8_t** data);
    // The work behind Synth::setInstrumentProgramChunk: loads a program as it
    // enters the plug-in into a part. The size given; -1 without bytes; 0
    // when the part takes no program or the bytes do not expand, which
    // leaves the program unchanged.
    int setInstrumentProgramChunk(int part, const void* data, int size, const char* path);
    int setEffectProgramChunk(int slot, const void* data, int size);
    // Keeps a copy of the bytes as the part's program and loads it.
    int restorePartProgram(int index, int kind, const void* data, int size);
    void dropPartProgram(int index, int kind);
    void setParaFromPrg(int part);
    void setEffectParaFromPrg(int slot);
    void readPartChunk(int index, int kind);
    const MemC_c* getProgramMemory(int index, int kind) const;
    // The four letters of a tag, first letter from the most significant byte.
    static void tagText(uint32_t tag, char text[5]);

    // ---- compare snapshot of part 0's program
    void beginSnapshot(int part);
    void snapshotProgram();
    void restoreSnapshot();
    // The work behind Synth::clearSnapshot.
    void clearSnapshot(int part);
    bool isSnapshotTaken() const { return snapshotTaken_; }
    bool isCompareActive() const { return compareActive_; }
    void setCompareActive(bool active) { compareActive_ = active; }
    int getSnapshotBank() const { return snapshotList_; }
    int getSnapshotProgram() const { return snapshotProgramNumber_; }

    // ---- bank: settings, global rows, tuning and every program as one
    // sequence of records, written into the bank buffer.
    // The work behind Synth::writeBankChunk: bytes written, 0 on failure;
    // data points into the bank buffer.
    int writeBankChunk(void** data, int firstPart, int lastPart, int firstSlot, int lastSlot,
                       bool withSynthSettings, bool withGlobalRows, bool withTuning);
    // The size given (0 when the per-part settings or the tuning table have
    // no set); records before a bad one stay loaded, the ones after it are
    // not read.
    int readBankChunk(const void* data, int size, int partBase, int slotBase, bool firstPartOnly);
    uint8_t* getBankBuffer() const { return bankBuffer_.get(); }
    // The host's bank chunk, both ways.
    VstInt32 getBankChunk(void** data);
    VstInt32 setBankChunk(void* data, VstInt32 size);

    // ---- program files and program lists. loadProgramFile answers above 0 on success.
    // The work behind Synth::saveProgramFile.
    void saveProgramFile(int part, const FilePath_c& path);
    // The work behind Synth::loadProgramFile.
    int loadProgramFile(int part, const FilePath_c& path);
    // id is one of text's 4-character identifiers (one separator character
    // between them), in either byte order.
    bool isAcceptedFxId(const char* text, int32_t id) const;
    void loadStartupProgram();
    void locateProgramInLists(int part, const FilePath_c& path);
    // The work behind Synth::selectBank.
    bool selectBank(int part, int bank);
    // The work behind Synth::selectProgram.
    bool selectProgram(int part, int program);
    // A browsing page over the part's bank or program list closed: list both
    // folders again and let the host read the program names anew.
    void programListChanged(int part, int value);
    void revertToSnapshot(int part);
    void rebaseOnLibraryFolder(FilePath_c& path);
    void setPresetPath(const FilePath_c& path, bool keep);
    void initProgramLists(const FilePath_c& folder, bool keep);
    void handlePresetFolder(const FilePath_c& folder);
    // The default program path shared by every instance in the process.
    FilePath_c defaultPresetPath(const FilePath_c& path, bool keep);
    FilePath_c getPresetLoadPath(int part) const;
    void setPresetLoadPath(int part, const FilePath_c& path);
    // The part's sorted listings (the part clamped); the product sets their masks.
    FileList_c* getBankList(int part) const;
    FileList_c* getProgramList(int part) const;
    // The host names the current part's program.
    void setProgramNameParameter(const char* name);
    // Identifier word of the last program file read; whether one was read
    // since the snapshot began.
    int32_t getLastFxIdRead() const { return lastFxIdRead_; }
    bool wasProgramFileRead() const { return programFileRead_; }

private:
    int programMemoryCount(int kind) const;
    std::unique_ptr<MemC_c>* programMemorySlot(int index, int kind) const;
    bool isProgramMember(int row, int kind) const;
    void resetMemberSets(int index, int kind);
    ParaSet_c* findProgramRowSet(uint32_t tag, uint32_t upgradedTag, int order, int kind) const;
    // True when the bytes hold at least one record of a module of this kind.
    bool holdsProgramRecord(const uint8_t* data, int32_t size, int kind);
    void postLoadError(int index, uint32_t tag, uint32_t upgradedTag, int order);
    // Program bytes as they leave and enter the plug-in; false on failure.
    bool packProgram(const uint8_t*& data, int32_t& length);
    bool unpackProgram(const uint8_t*& data, int32_t& length);
    const ParaSet_c* settingsRowSet(int row) const;
    bool readBankRecordIntoRows(const ChunkRecordReader::Record& record);
    void reselectPartAfterBank();
    Part_c* programSettings() const; // the per-part settings row: "Bank", "Program", paths
    int clampedPart(int part) const;
    int readProgramFile(int part, const FilePath_c& path);
    void pulseChangeMarker();
    void setUpPresetFolder(int part);

    // set at construction, read-only after
    Synth& synth_;
    // user-interface side (under the user-interface lock)
    bool compressPrograms_ = false;
    bool refreshAfterRestore_ = true;
    ChunkPacker chunkPacker_;                                       // the compressor's work buffers
    std::unique_ptr<std::unique_ptr<MemC_c>[]> instrumentPrograms_; // parts + 1, from open
    std::unique_ptr<std::unique_ptr<MemC_c>[]> effectPrograms_;     // slots, from open
    std::unique_ptr<uint8_t[]> paddedProgram_;   // an uncompressed program padded to leave
    std::unique_ptr<uint8_t[]> bankBuffer_;      // kBankBufferBytes
    std::unique_ptr<FileList_c[]> bankLists_;    // per part: the sibling folders of its bank
    std::unique_ptr<FileList_c[]> programLists_; // per part: the bank folder's program files
    int32_t lastFxIdRead_ = -1;
    bool programFileRead_ = false; // since the snapshot began
    std::vector<uint8_t> snapshotBytes_;
    int snapshotList_ = -1; // the part's "Bank" and "Program" at the snapshot
    int snapshotProgramNumber_ = -1;
    bool snapshotTaken_ = false;
    bool compareActive_ = false;
};
