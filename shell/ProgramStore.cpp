// The program store. A program is the parameter values of one part: one
// tagged block per member row of the module table, from row 2 on in table
// order, with no header and no terminator. The writer sizes every member
// row's set first and writes into a memory of exactly that size; the reader
// resets the member sets of the part and then matches each block to a row by
// tag (or its upgraded tag) and order, handing unmatched blocks to the
// product's hooks. A block nothing takes ends the load and is reported later
// on the user-interface side.
//
// Programs leave the plug-in compressed when compression is on. The
// compressed form starts with the expanded length as 16 bits, so a program
// of more than 65535 bytes leaves uncompressed. A received program longer
// than the longest compressed one is therefore taken as it stands; an
// uncompressed one short enough to be mistaken for compressed bytes is
// padded with zero words up to that length, which the reader takes for the
// end of the blocks.
//
// The bank is the whole plug-in as a sequence of records, each with the
// little-endian header tag, size (header included) and order. In writing
// order: the synth-wide settings "SYG0", the per-part settings "SYG1" of each
// part, the global rows, the tuning table "TUN0", the program of each part
// "PROG" (compressed like a program chunk) and of each effect slot "FXPG".
// The reader loads record by record; a record that no row knows shows a box
// and stops the load where it stands, and a record whose size cannot be
// right ends the reading quietly.
//
// A program file is a standard single-program file (".fxp", opaque-chunk
// form, every number big-endian):
//   0 "CcnK"   4 byte size (0)   8 "FPCh"   12 format version (1)
//   16 fxID    20 plug-in version (1)      24 program count (1)
//   28 name (28 bytes, zero-filled)        56 chunk size n   60 n chunk bytes
// The reader checks only the fxID (in either byte order) and that a chunk of
// positive size is there whole; the chunk reader decides the rest.
//
// Each part browses its programs through two sorted listings: the bank list
// (the sibling folders of the folder holding the current program) and the
// program list (the program files of the selected bank folder). Their
// positions are the part's "Bank" and "Program" settings, and the program
// list names the host's programs.
#include "shell/ProgramStore.h"

#include "instrument/Instrument_c.h"
#include "core/NoteFreqTable_c.h"
#include "platform/os/Clock.h"
#include "platform/os/NumberText.h"
#include "platform/os/Utf16.h"
#include "services/FileList_c.h"
#include "services/File_c.h"
#include "services/GloLog_c.h"
#include "services/MessageBoxes.h"
#include "shell/MemC_c.h"
#include "core/ParaInfo.h"
#include "core/ParaSet_c.h"
#include "core/Parameter_c.h"
#include "core/Part_c.h"
#include "core/SynGloIns_c.h"
#include "core/SynGlo_c.h"
#include "core/SysGlo_c.h"
#include "shell/Synth.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>
#include <mutex>
#include <new>
#include <string>

namespace
{

constexpr uint32_t kSynthSettingsTag = Part_c::makeTypeCode("SYG0");
constexpr uint32_t kPartSettingsTag = Part_c::makeTypeCode("SYG1");
constexpr uint32_t kTuningTag = Part_c::makeTypeCode("TUN0");
constexpr uint32_t kProgramTag = Part_c::makeTypeCode("PROG");
constexpr uint32_t kEffectProgramTag = Part_c::makeTypeCode("FXPG");
constexpr uint32_t kLearnMapTag = Part_c::makeTypeCode("ECS1");
constexpr uint32_t kMidiMapTag = Part_c::makeTypeCode("MID1");
constexpr int kRecordHeaderBytes = static_cast<int>(ChunkRecordReader::kHeaderBytes);
constexpr int kMessageBytes = 321;
constexpr const char* kLoadErrorTitle = "Korbeth Load Error";
constexpr const char* kLoadErrorFormat = "format mismatch %s (%s) Order %d";
constexpr const char* kBankErrorTitle = "Bank Load Error";
constexpr const char* kBankErrorFormat = "format mismatch %s Order %d Size %d";
// Longest compressed program: the length bytes, every byte as a literal and
// one token byte per 128 bytes.
constexpr int32_t kMaxPackedProgramBytes = 2 + ChunkPacker::kMaxPackableBytes + 512;
// An uncompressed program no longer than that leaves padded to this length.
constexpr int32_t kPaddedProgramBytes = (kMaxPackedProgramBytes + 4) & ~3;
constexpr int kAllParameters = -1;

constexpr int kFxpHeaderBytes = 60;
constexpr int kFxIdOffset = 16;
constexpr int kNameOffset = 28;
constexpr int kNameBytes = 28;
constexpr int kChunkSizeOffset = 56;
const char* const kPlaceholderProgram = "NotExistentPreset.FXP";

int clampInto(int value, int count)
{
    return count <= 0 ? 0 : std::clamp(value, 0, count - 1);
}

int clampToInt(int64_t value)
{
    return static_cast<int>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

// Writes into the bank buffer, refusing anything that would not fit.
class BankWriter
{
public:
    BankWriter(uint8_t* buffer, int64_t capacity) : buffer(buffer), capacity(capacity) {}

    // A set's block; its order word replaced when order >= 0.
    bool putSet(const ParaSet_c& set, int s, int order)
    {
        const int64_t size = set.sizeOfSet(s);
        if (size < kRecordHeaderBytes || size > capacity - used) return false;
        uint8_t* at = buffer + used;
        used += set.writeSet(at, s) & ~int64_t{3};
        if (order >= 0) ParaSet_c::putWord(at + 8, static_cast<uint32_t>(order));
        return true;
    }

    bool putRecord(uint32_t tag, int order, const uint8_t* payload, int64_t length)
    {
        if (length < 0 || length > capacity - used - kRecordHeaderBytes ||
            length > INT32_MAX - kRecordHeaderBytes)
            return false;
        uint8_t* at = buffer + used;
        ParaSet_c::putWord(at, tag);
        ParaSet_c::putWord(at + 4, static_cast<uint32_t>(length + kRecordHeaderBytes));
        ParaSet_c::putWord(at + 8, static_cast<uint32_t>(order));
        if (length > 0) std::memcpy(at + kRecordHeaderBytes, payload, static_cast<size_t>(length));
        used += kRecordHeaderBytes + length;
        return true;
    }

    int64_t size() const { return used; }

private:
    uint8_t* buffer;
    int64_t capacity;
    int64_t used = 0;
};

void putBigEndian(uint8_t* at, uint32_t word)
{
    at[0] = static_cast<uint8_t>(word >> 24);
    at[1] = static_cast<uint8_t>(word >> 16);
    at[2] = static_cast<uint8_t>(word >> 8);
    at[3] = static_cast<uint8_t>(word);
}

uint32_t getBigEndian(const uint8_t* at)
{
    return uint32_t(at[0]) << 24 | uint32_t(at[1]) << 16 | uint32_t(at[2]) << 8 | uint32_t(at[3]);
}

// The default preset path shared by every instance in the process.
struct DefaultPresetCache
{
    std::mutex mutex;
    FilePath_c path;
    bool read = false;
};

DefaultPresetCache& defaultPresetCache()
{
    static DefaultPresetCache cache;
    return cache;
}

} // namespace

ProgramStore::ProgramStore(Synth& synth) : synth_(synth) {}

// ------------------------------------------------------------- allocation

bool ProgramStore::allocateBankBufferAndLists(int lists)
{
    bankBuffer_.reset(new (std::nothrow) uint8_t[kBankBufferBytes]);
    const size_t count = static_cast<size_t>(lists > 0 ? lists : 1);
    bankLists_.reset(new (std::nothrow) FileList_c[count]);
    programLists_.reset(new (std::nothrow) FileList_c[count]);
    return bankLists_ && programLists_;
}

void ProgramStore::releaseLists()
{
    bankLists_.reset();
    programLists_.reset();
}

bool ProgramStore::allocateMemories(int instrumentParts, int effectSlots)
{
    instrumentPrograms_.reset(new (std::nothrow) std::unique_ptr<MemC_c>[instrumentParts + 1]);
    if (!instrumentPrograms_) return false;
    if (effectSlots > 0)
    {
        effectPrograms_.reset(new (std::nothrow) std::unique_ptr<MemC_c>[effectSlots]);
        if (!effectPrograms_) return false;
    }
    return true;
}

bool ProgramStore::hasMemories(int effectSlots) const
{
    return instrumentPrograms_ && (effectSlots == 0 || effectPrograms_);
}

void ProgramStore::releaseMemories()
{
    instrumentPrograms_.reset();
    effectPrograms_.reset();
    snapshotBytes_ = {};
}

void ProgramStore::tagText(uint32_t tag, char text[5])
{
    for (int i = 0; i < 4; ++i)
        text[i] = static_cast<char>(tag >> (24 - 8 * i));
    text[4] = '\0';
}

// ---------------------------------------------------------------- memories

int ProgramStore::programMemoryCount(int kind) const
{
    if (kind == kInstrumentProgram)
        return instrumentPrograms_ ? synth_.figures().getInstrumentProgramParts() : 0;
    if (kind == kEffectProgram)
        return effectPrograms_ ? synth_.figures().getEffectProgramSlots() : 0;
    return 0;
}

std::unique_ptr<MemC_c>* ProgramStore::programMemorySlot(int index, int kind) const
{
    if (index < 0 || index >= programMemoryCount(kind)) return nullptr;
    return kind == kInstrumentProgram ? &instrumentPrograms_[index] : &effectPrograms_[index];
}

const MemC_c* ProgramStore::getProgramMemory(int index, int kind) const
{
    const std::unique_ptr<MemC_c>* slot = programMemorySlot(index, kind);
    return slot ? slot->get() : nullptr;
}

bool ProgramStore::isProgramMember(int row, int kind) const
{
    const ModuleTable::ModuleRow& r = *synth_.moduleTable().getModuleRow(row);
    if (r.setCountKind != kind || !r.objects) return false;
    if (r.membership == ModuleTable::kStoredInPrograms) return true;
    // "Active" here is switched on (requestReset .. stopAndWait), as for an
    // effect that is its slot's current one; every effect object passes its
    // own activation test whether its slot uses it or not.
    return r.membership == ModuleTable::kStoredWhileActive && r.objects[0] &&
           r.objects[0]->isEnabled();
}

// ----------------------------------------------------------------- writing

void ProgramStore::storeInstrumentProgram(int part)
{
    synth_.writePartChunk(clampInto(part, synth_.figures().getInstrumentProgramParts()),
                          kInstrumentProgram);
}

void ProgramStore::storeEffectProgram(int slot)
{
    synth_.writePartChunk(clampInto(slot, synth_.figures().getEffectProgramSlots()),
                          kEffectProgram);
}

void ProgramStore::writePartChunk(int index, int kind)
{
    std::unique_ptr<MemC_c>* slot = programMemorySlot(index, kind);
    if (!slot) return;
    slot->reset();

    // A row without a set (a module that declares no parameters, or a row
    // whose columns are not all filled yet) has nothing to store; it does not
    // cost the part its program.
    int64_t total = 0;
    for (int row = kFirstProgramRow; row < synth_.moduleTable().getModuleRowCount(); ++row)
    {
        const ModuleTable::ModuleRow& r = *synth_.moduleTable().getModuleRow(row);
        if (isProgramMember(row, kind) && r.sharedSet) total += r.sharedSet->sizeOfSet(index);
    }
    if (total > std::numeric_limits<int32_t>::max() - 1) return;
    auto memory = std::make_unique<MemC_c>(static_cast<int32_t>(total));
    if (!memory->getData()) return;

    uint8_t* const start = memory->getData();
    const int64_t end = total & ~int64_t{3};
    int64_t position = 0;
    for (int row = kFirstProgramRow;
         row < synth_.moduleTable().getModuleRowCount() && position < end; ++row)
    {
        const ModuleTable::ModuleRow& r = *synth_.moduleTable().getModuleRow(row);
        if (!isProgramMember(row, kind) || !r.sharedSet) continue;
        // A set whose size changed since the size pass is not written past the memory.
        if (r.sharedSet->sizeOfSet(index) > total - position) break;
        position += r.sharedSet->writeSet(start + position, index) & ~int64_t{3};
    }
    *slot = std::move(memory);
}

bool ProgramStore::packProgram(const uint8_t*& data, int32_t& length)
{
    if (!compressPrograms_) return true;
    if (length <= ChunkPacker::kMaxPackableBytes)
    {
        chunkPacker_.compress(data, length);
        return data != nullptr;
    }
    if (length > kMaxPackedProgramBytes) return true;
    // Short enough to be taken for compressed bytes: zero words follow, which
    // end the reading of blocks.
    if (!paddedProgram_) paddedProgram_.reset(new (std::nothrow) uint8_t[kPaddedProgramBytes]);
    if (!paddedProgram_) return false;
    std::memcpy(paddedProgram_.get(), data, static_cast<size_t>(length));
    std::memset(paddedProgram_.get() + length, 0,
                static_cast<size_t>(kPaddedProgramBytes - length));
    data = paddedProgram_.get();
    length = kPaddedProgramBytes;
    return true;
}

bool ProgramStore::unpackProgram(const uint8_t*& data, int32_t& length)
{
    if (!compressPrograms_ || length > kMaxPackedProgramBytes) return true;
    return chunkPacker_.expand(data, length);
}

int ProgramStore::getInstrumentProgramChunk(int part, const uint8_t** data)
{
    if (part < 0 || part >= programMemoryCount(kInstrumentProgram)) return -1;
    if (!data) return -2;
    storeInstrumentProgram(part);
    const MemC_c* memory = getProgramMemory(part, kInstrumentProgram);
    if (!memory) return 0;
    const uint8_t* bytes = memory->getData();
    int32_t length = memory->getSize();
    if (!packProgram(bytes, length)) return 0;
    *data = bytes;
    return length;
}

int ProgramStore::getEffectProgramChunk(int slot, const uint8_t** data)
{
    if (slot < 0 || slot >= programMemoryCount(kEffectProgram)) return -1;
    if (!data) return -2;
    storeEffectProgram(slot);
    const MemC_c* memory = getProgramMemory(slot, kEffectProgram);
    if (!memory) return 0;
    *data = memory->getData();
    return memory->getSize();
}

// ----------------------------------------------------------------- loading

int ProgramStore::setInstrumentProgramChunk(int part, const void* data, int size, const char* path)
{
    (void)path;
    if (!data || size <= 0) return -1;
    const OpenTables& tables = synth_.openTables();
    if (part < 0 || part >= programMemoryCount(kInstrumentProgram) || !tables.instruments() ||
        part >= synth_.figures().getPartCount() || !tables.instrumentPresent(part))
        return 0;
    Instrument_c* instrument = tables.instruments()[part];
    // The voice table changes under the queue lock, which rendering only tries.
    const bool queueHeld = instrument && instrument->midiQueueLock().lock();
    if (instrument) instrument->setMidiActive(false);
    if (queueHeld || !instrument) synth_.noteRouter().releasePartVoices(part);
    if (queueHeld) instrument->midiQueueLock().unlock();
    if (synth_.paramService.undoRecording) synth_.paramService.getParamHistory().clear();

    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    int32_t length = size;
    const uint8_t* const given = bytes;
    if (!unpackProgram(bytes, length))
    {
        if (instrument) instrument->setMidiActive(true);
        return 0;
    }
    // Plain bytes (not expanded) without a single record of this instrument
    // are no program: the part keeps the one it has.
    if (bytes == given && !holdsProgramRecord(bytes, length, kInstrumentProgram))
    {
        if (instrument) instrument->setMidiActive(true);
        return 0;
    }
    restorePartProgram(part, kInstrumentProgram, bytes, length);
    if (instrument) instrument->setMidiActive(true);
    return size;
}

int ProgramStore::setEffectProgramChunk(int slot, const void* data, int size)
{
    if (!data || size <= 0) return -1;
    PartGroup_c* const* effects = synth_.openTables().effects();
    if (slot < 0 || slot >= synth_.figures().getEffectSlotCount() || !effects || !effects[slot])
        return 0;
    Part_c* module = dynamic_cast<Part_c*>(effects[slot]);
    if (module) module->stopAndWait();
    const int result = restorePartProgram(slot, kEffectProgram, data, size);
    if (module) module->requestReset();
    return result;
}

int ProgramStore::restorePartProgram(int index, int kind, const void* data, int size)
{
    if (!data || size <= 0) return -1;
    std::unique_ptr<MemC_c>* slot = programMemorySlot(index, kind);
    if (!slot) return 0;
    auto memory = std::make_unique<MemC_c>(size);
    if (!memory->getData()) return 0;
    memory->setData(data, size);
    *slot = std::move(memory);
    if (kind == kInstrumentProgram)
    {
        setParaFromPrg(index);
        synth_.initInstrumentAfterProgram(index);
        synth_.instrumentProgramChanged(index);
    }
    else
    {
        setEffectParaFromPrg(index);
        synth_.parameterService().initEffectAfterProgram(index);
    }
    if (refreshAfterRestore_)
    {
        synth_.editorConnection().refreshEditor();
        if (synth_.hostIdentity().getHostKind() != HostIdentity::kHostCubase)
            synth_.updateDisplayIfOpen();
    }
    synth_.lifeCycle().updateReadyState();
    return size;
}

void ProgramStore::dropPartProgram(int index, int kind)
{
    std::unique_ptr<MemC_c>* slot = programMemorySlot(index, kind);
    if (!slot) return;
    slot->reset();
    resetMemberSets(index, kind);
    synth_.moduleTable().resetPartModules(index, kind);
    if (kind == kInstrumentProgram) synth_.instrumentProgramChanged(index);
}

void ProgramStore::setParaFromPrg(int part)
{
    gloLog().log("ProgramStore::setParaFromPrg()", "S");
    const OpenTables& tables = synth_.openTables();
    if (!tables.instruments() || !instrumentPrograms_) return;
    part = clampInto(part, std::min(synth_.figures().getPartCount(),
                                    synth_.figures().getInstrumentProgramParts()));
    if (!tables.instrumentPresent(part)) return;
    Instrument_c* instrument = tables.instruments()[part];
    // Rendering skips the part while its program lock is held. When the
    // lock cannot be had the memory stays for a later read.
    if (instrument && !instrument->programLock().lock()) return;
    readPartChunk(part, kInstrumentProgram);
    if (instrument) instrument->programLock().unlock();
    gloLog().log("ProgramStore::setParaFromPrg()", "F");
}

void ProgramStore::setEffectParaFromPrg(int slot)
{
    if (!synth_.openTables().effects() || !effectPrograms_) return;
    readPartChunk(clampInto(slot, synth_.figures().getEffectProgramSlots()), kEffectProgram);
}

void ProgramStore::resetMemberSets(int index, int kind)
{
    for (int row = kFirstProgramRow; row < synth_.moduleTable().getModuleRowCount(); ++row)
    {
        const ModuleTable::ModuleRow& r = *synth_.moduleTable().getModuleRow(row);
        if (r.sharedSet && r.setCountKind == kind && r.sharedSet->isValidSet(index))
            r.sharedSet->resetSet(index);
    }
}

ParaSet_c* ProgramStore::findProgramRowSet(uint32_t tag, uint32_t upgradedTag, int order,
                                           int kind) const
{
    for (int row = kFirstProgramRow; row < synth_.moduleTable().getModuleRowCount(); ++row)
    {
        const ModuleTable::ModuleRow& r = *synth_.moduleTable().getModuleRow(row);
        if (r.setCountKind == kind && (r.tag == tag || r.tag == upgradedTag) && r.order == order &&
            r.sharedSet)
            return r.sharedSet;
    }
    return nullptr;
}

bool ProgramStore::holdsProgramRecord(const uint8_t* data, int32_t size, int kind)
{
    if (!data || size < 4) return false;
    ChunkRecordReader reader(data, size);
    ChunkRecordReader::Record record;
    while (reader.next(record))
    {
        if (findProgramRowSet(record.tag, synth_.upgradeModuleTypeId(record.tag), record.order,
                              kind))
            return true;
        reader.skip(int64_t{record.size} & ~int64_t{3});
    }
    return false;
}

void ProgramStore::readPartChunk(int index, int kind)
{
    const MemC_c* memory = getProgramMemory(index, kind);
    if (!memory) return;
    resetMemberSets(index, kind);
    if (memory->getSize() < 4) return;
    ChunkRecordReader reader(memory->getData(), memory->getSize());
    ChunkRecordReader::Record record;
    while (reader.next(record))
    {
        const uint32_t upgraded = synth_.upgradeModuleTypeId(record.tag);
        const int size = static_cast<int>(record.size);
        int64_t consumed = 0;
        if (ParaSet_c* set = findProgramRowSet(record.tag, upgraded, record.order, kind))
        {
            consumed = set->readSet(record.data, size, index);
        }
        else
        {
            consumed = synth_.readExtraRecord(record.tag, record.order, record.data, size, index);
            if (consumed < 0)
            {
                if (!synth_.ignoreUnknownRecord(record.tag, record.order))
                {
                    postLoadError(index, record.tag, upgraded, record.order);
                    return;
                }
                consumed = 0;
            }
        }
        // Blocks are whole words: the reader moves on by whole words.
        reader.skip(std::max<int64_t>(consumed, record.size) & ~int64_t{3});
    }
}

void ProgramStore::postLoadError(int index, uint32_t tag, uint32_t upgradedTag, int order)
{
    char text[5], upgradedText[5];
    tagText(tag, text);
    tagText(upgradedTag, upgradedText);
    char* message = new (std::nothrow) char[kMessageBytes];
    if (!message) return;
    os::formatTo(message, kMessageBytes, kLoadErrorFormat, text, upgradedText, order);
    synth_.commandQueues().postIdleCommand(CommandQueues::kCmdMessageBox, index, index, message,
                                           kLoadErrorTitle, CommandQueues::kPushRemoveEqual);
}

// ---------------------------------------------------------- compare snapshot

void ProgramStore::beginSnapshot(int part)
{
    if (const Part_c* settings = synth_.moduleTable().firstObjectOfTag(kPartSettingsTag))
    {
        const int p = clampInto(part, synth_.figures().getPartCount());
        snapshotList_ = settings->getInt(p, SynGloIns_c::kBank);
        snapshotProgramNumber_ = settings->getInt(p, SynGloIns_c::kProgram);
    }
    snapshotProgram();
    snapshotTaken_ = true;
    compareActive_ = false;
    programFileRead_ = false;
}

void ProgramStore::snapshotProgram()
{
    const uint8_t* bytes = nullptr;
    const int size = getInstrumentProgramChunk(0, &bytes);
    if (size > 0 && bytes)
        snapshotBytes_.assign(bytes, bytes + size);
    else
        snapshotBytes_.clear();
}

void ProgramStore::restoreSnapshot()
{
    if (snapshotBytes_.empty()) return;
    // The bytes are copied first: the load may take a new snapshot.
    const std::vector<uint8_t> bytes = snapshotBytes_;
    synth_.setInstrumentProgramChunk(0, bytes.data(), static_cast<int>(bytes.size()), nullptr);
}

void ProgramStore::clearSnapshot(int)
{
    snapshotList_ = -1;
    snapshotProgramNumber_ = -1;
    snapshotTaken_ = false;
    compareActive_ = false;
    programFileRead_ = false;
}

const ParaSet_c* ProgramStore::settingsRowSet(int row) const
{
    const ModuleTable::ModuleRow* r = synth_.moduleTable().getModuleRow(row);
    return r ? r->sharedSet : nullptr;
}

// ----------------------------------------------------------------- writing

int ProgramStore::writeBankChunk(void** data, int firstPart, int lastPart, int firstSlot,
                                 int lastSlot, bool withSynthSettings, bool withGlobalRows,
                                 bool withTuning)
{
    if (!data || !bankBuffer_) return 0;
    *data = bankBuffer_.get();
    firstPart = std::max(firstPart, 0);
    lastPart = std::min(lastPart, programMemoryCount(kInstrumentProgram) - 1);
    firstSlot = std::max(firstSlot, 0);
    lastSlot = std::min(lastSlot, programMemoryCount(kEffectProgram) - 1);
    for (int part = firstPart; part <= lastPart; ++part)
        storeInstrumentProgram(part);
    for (int slot = firstSlot; slot <= lastSlot; ++slot)
        storeEffectProgram(slot);

    const ParaSet_c* synthSet = withSynthSettings ? settingsRowSet(0) : nullptr;
    const ParaSet_c* partSet = settingsRowSet(1);
    const ParaSet_c* tuning = withTuning ? synth_.settingsSets().tuningSet() : nullptr;
    int64_t total = 0;
    if (synthSet) total += synthSet->sizeOfSet(0);
    for (int part = firstPart; partSet && part <= lastPart; ++part)
        total += partSet->sizeOfSet(part);
    const ModuleTable& table = synth_.moduleTable();
    for (int row = kFirstProgramRow; withGlobalRows && row < table.getModuleRowCount(); ++row)
        if (const ModuleTable::ModuleRow* r = table.getModuleRow(row);
            r->setCountKind == ModuleTable::kSingleSet && r->sharedSet)
            total += r->sharedSet->sizeOfSet(0);
    if (tuning) total += tuning->sizeOfSet(0);
    for (int part = firstPart; part <= lastPart; ++part)
        if (const MemC_c* memory = getProgramMemory(part, kInstrumentProgram))
            total += memory->getSize() + kRecordHeaderBytes;
    for (int slot = firstSlot; slot <= lastSlot; ++slot)
        if (const MemC_c* memory = getProgramMemory(slot, kEffectProgram))
            total += memory->getSize() + kRecordHeaderBytes;
    if (total >= kBankBufferBytes) return 0;

    BankWriter out(bankBuffer_.get(), kBankBufferBytes);
    if (synthSet && !out.putSet(*synthSet, 0, -1)) return 0;
    for (int part = firstPart; partSet && part <= lastPart; ++part)
        if (!out.putSet(*partSet, part, part - firstPart)) return 0;
    for (int row = kFirstProgramRow; withGlobalRows && row < table.getModuleRowCount(); ++row)
        if (const ModuleTable::ModuleRow* r = table.getModuleRow(row);
            r->setCountKind == ModuleTable::kSingleSet && r->sharedSet &&
            !out.putSet(*r->sharedSet, 0, -1))
            return 0;
    if (tuning && !out.putSet(*tuning, 0, 0)) return 0;
    for (int part = firstPart; part <= lastPart; ++part)
    {
        const MemC_c* memory = getProgramMemory(part, kInstrumentProgram);
        if (!memory) continue;
        // An empty program still travels (as its compressed form when
        // compressing), so the settings are not lost with it.
        const uint8_t* bytes = memory->getData();
        int32_t length = memory->getSize();
        if (!bytes || !packProgram(bytes, length)) return 0;
        if (!out.putRecord(kProgramTag, part - firstPart, bytes, length)) return 0;
    }
    for (int slot = firstSlot; slot <= lastSlot; ++slot)
    {
        const MemC_c* memory = getProgramMemory(slot, kEffectProgram);
        if (!memory) continue;
        if (!memory->getData() || !out.putRecord(kEffectProgramTag, slot - firstSlot,
                                                 memory->getData(), memory->getSize()))
            return 0;
    }
    return static_cast<int>(out.size());
}

// ----------------------------------------------------------------- reading

int ProgramStore::readBankChunk(const void* data, int size, int partBase, int slotBase,
                                bool firstPartOnly)
{
    if (!data || size <= 0) return 0;
    ChunkRecordReader reader(static_cast<const uint8_t*>(data), size);
    ChunkRecordReader::Record record;
    bool stopped = false; // by a record that no row knows
    while (!stopped && reader.next(record))
    {
        const uint8_t* payload = record.data + kRecordHeaderBytes;
        const int payloadSize = static_cast<int>(record.size) - kRecordHeaderBytes;
        switch (record.tag)
        {
        case kLearnMapTag:
        case kMidiMapTag:
            break;
        case kEffectProgramTag:
            setEffectProgramChunk(clampToInt(int64_t{slotBase} + record.order), payload,
                                  payloadSize);
            break;
        case kProgramTag:
            if (firstPartOnly && record.order != 0) break;
            synth_.setInstrumentProgramChunk(clampToInt(int64_t{partBase} + record.order), payload,
                                             payloadSize, nullptr);
            break;
        case kPartSettingsTag:
            if (!settingsRowSet(1)) return 0;
            if (firstPartOnly && record.order != 0) break;
            synth_.moduleTable().getModuleRow(1)->sharedSet->readSet(
                record.data, record.size, clampToInt(int64_t{partBase} + record.order));
            break;
        case kTuningTag:
        {
            ParaSet_c* tuning = synth_.settingsSets().tuningSet();
            if (!tuning) return 0;
            tuning->readSet(record.data, record.size, record.order);
            break;
        }
        default:
            stopped = !readBankRecordIntoRows(record);
            break;
        }
        // Records follow each other byte for byte (a compressed program
        // need not fill its last word), so the reader moves on by the size.
        reader.skip(record.size);
    }
    if (!stopped) reselectPartAfterBank();
    synth_.lifeCycle().updateReadyState();
    return size;
}

bool ProgramStore::readBankRecordIntoRows(const ChunkRecordReader::Record& record)
{
    bool matched = false;
    for (int row = 0; row < synth_.moduleTable().getModuleRowCount(); ++row)
    {
        const ModuleTable::ModuleRow& r = *synth_.moduleTable().getModuleRow(row);
        if (r.tag != record.tag || r.order != record.order || !r.sharedSet) continue;
        r.sharedSet->readSet(record.data, record.size, 0);
        matched = true;
    }
    if (matched) return true;
    char text[5];
    tagText(record.tag, text);
    char message[kMessageBytes];
    os::formatTo(message, sizeof message, kBankErrorFormat, text, record.order,
                 static_cast<int>(record.size));
    showError(kBankErrorTitle, message);
    return false;
}

// The wait keeps every block out while the current part changes.
void ProgramStore::reselectPartAfterBank()
{
    const bool wasLoading = synth_.lifeCycle().isLoading;
    if (!wasLoading) synth_.lifeCycle().beginLoading();
    const Part_c* synthSettingsModule = synth_.moduleTable().firstObjectOfTag(kSynthSettingsTag);
    const Part_c* partSettingsModule = synth_.moduleTable().firstObjectOfTag(kPartSettingsTag);
    const int part =
        clampInto(synthSettingsModule ? synthSettingsModule->getInt(0, SynGlo_c::kEditIns) : 0,
                  synth_.figures().getPartCount());
    synth_.setCurrentPart(part);
    if (partSettingsModule)
        synth_.curProgram = partSettingsModule->getInt(part, SynGloIns_c::kProgram);
    int soloed = 0;
    for (int p = 0; partSettingsModule && p < synth_.figures().getPartCount(); ++p)
        soloed += partSettingsModule->isOn(p, SynGloIns_c::kSolo) ? 1 : 0;
    synth_.midiInput().setSoloCount(soloed);
    if (!wasLoading) synth_.lifeCycle().endLoading();
}

// ------------------------------------------------------------- host chunks

VstInt32 ProgramStore::getBankChunk(void** data)
{
    return synth_.writeBankChunk(data, 0, synth_.figures().getPartCount() - 1, 0,
                                 synth_.figures().getEffectSlotCount() - 1, true, true, true);
}

VstInt32 ProgramStore::setBankChunk(void* data, VstInt32 size)
{
    // A bank cut short is refused before anything is reset, so the sound
    // stays as it was.
    if (!ChunkRecordReader::holdsWholeRecords(static_cast<const uint8_t*>(data), size)) return 0;
    LifeCycle::HostBusyScope busy(synth_.lifeCycle());
    synth_.commandQueues().flushIdleQueue();
    // Automation held before the load is older than the values it brings.
    const uint64_t loadOrder = synth_.paramService.drawWriteOrder();
    synth_.lifeCycle().initModules();
    const int result = readBankChunk(data, size, 0, 0, false);
    synth_.paramService.markAllMade(loadOrder);
    synth_.renderDriver().forgetOutputConfiguration();
    Part_c* partSettingsModule = synth_.moduleTable().firstObjectOfTag(kPartSettingsTag);
    for (int part = 0; part < synth_.figures().getPartCount(); ++part)
    {
        if (partSettingsModule) partSettingsModule->setInt(part, SynGloIns_c::kNotesOn, 0);
        setUpPresetFolder(part);
    }
    synth_.lifeCycle().stateEstablished = true;
    synth_.instrumentProgramsChanged(0, synth_.figures().getPartCount());
    if (NoteFreqTable_c* tuning = synth_.settingsSets().tuningTable())
    {
        tuning->validate();
        tuning->onParamChanged(0, -1);
    }
    synth_.hostIdentity().setLastSetChunkTime(os::milliseconds());
    return result;
}

Part_c* ProgramStore::programSettings() const
{
    return synth_.moduleTable().firstObjectOfTag(kPartSettingsTag);
}

int ProgramStore::clampedPart(int part) const
{
    return std::clamp(part, 0, std::max(synth_.figures().getPartCount() - 1, 0));
}

FileList_c* ProgramStore::getBankList(int part) const
{
    return bankLists_ ? &bankLists_[static_cast<size_t>(clampedPart(part))] : nullptr;
}

FileList_c* ProgramStore::getProgramList(int part) const
{
    return programLists_ ? &programLists_[static_cast<size_t>(clampedPart(part))] : nullptr;
}

FilePath_c ProgramStore::getPresetLoadPath(int part) const
{
    FilePath_c path;
    if (const Part_c* settings = programSettings())
        settings->getPath(clampedPart(part), SynGloIns_c::kPresetLoadPath, path);
    return path;
}

void ProgramStore::setPresetLoadPath(int part, const FilePath_c& path)
{
    Part_c* settings = programSettings();
    if (settings && !path.isEmpty())
        settings->setPath(clampedPart(part), SynGloIns_c::kPresetLoadPath, path);
}

void ProgramStore::pulseChangeMarker()
{
    synth_.setParameterAutomated(synth_.paramService.changeMarkerParameter, 1.0f);
    synth_.setParameterAutomated(synth_.paramService.changeMarkerParameter, 0.0f);
}

// ------------------------------------------------------------------ files

void ProgramStore::saveProgramFile(int part, const FilePath_c& path)
{
    const uint8_t* data = nullptr;
    const int size = getInstrumentProgramChunk(part, &data);
    if (!data || size <= 0 || path.isEmpty()) return;
    File_c file;
    if (!file.openForWriting(path.c_str())) return;

    uint8_t header[kFxpHeaderBytes] = {};
    std::memcpy(header, "CcnK", 4);
    std::memcpy(header + 8, "FPCh", 4);
    putBigEndian(header + 12, 1);
    putBigEndian(header + kFxIdOffset, static_cast<uint32_t>(synth_.cEffect.uniqueID));
    putBigEndian(header + 20, 1);
    putBigEndian(header + 24, 1);
    char name[kNameBytes + 64] = {};
    synth_.getProgramName(name);
    std::memcpy(header + kNameOffset, name, kNameBytes - 1);
    putBigEndian(header + kChunkSizeOffset, static_cast<uint32_t>(size));
    const bool written =
        file.write(header, kFxpHeaderBytes) == kFxpHeaderBytes && file.write(data, size) == size;
    file.close();
    // A file that could not be written whole is not made the part's program.
    if (!written) return;

    locateProgramInLists(part, path);
    setPresetLoadPath(synth_.currentPart, path);
    pulseChangeMarker();
}

int ProgramStore::readProgramFile(int part, const FilePath_c& path)
{
    File_c file;
    if (!file.openForReading(path.c_str())) return 0;
    uint8_t header[kFxpHeaderBytes] = {};
    const int got = std::max(file.read(header, kFxpHeaderBytes), 0);
    if (got >= kFxIdOffset + 4)
        lastFxIdRead_ = static_cast<int32_t>(ParaSet_c::getWord(header + kFxIdOffset));
    if (got < kFxpHeaderBytes ||
        !isAcceptedFxId(synth_.figures().getUniqueIdText().c_str(), lastFxIdRead_))
        return 0;

    // The size word is weighed against what the file holds before anything
    // is allocated for it.
    const int32_t size = static_cast<int32_t>(getBigEndian(header + kChunkSizeOffset));
    const int64_t remaining = fileSize(path) - kFxpHeaderBytes;
    if (size <= 0 || int64_t{size} > remaining) return 0;
    std::unique_ptr<uint8_t[]> bytes(new (std::nothrow) uint8_t[static_cast<size_t>(size) + 1]);
    if (!bytes || file.read(bytes.get(), size) != size) return 0;
    const int result = synth_.setInstrumentProgramChunk(part, bytes.get(), size, path.c_str());
    programFileRead_ = true;
    // A chosen program file (the host's program number, a load page) is the
    // sound from now on, also when it came before the first resume.
    if (result > 0) synth_.lifeCycle().stateEstablished = true;
    return result;
}

int ProgramStore::loadProgramFile(int part, const FilePath_c& path)
{
    if (path.isEmpty()) return 0;
    synth_.setParameterAutomated(synth_.paramService.changeMarkerParameter, 1.0f);
    const int result = readProgramFile(part, path);
    if (result > 0)
    {
        setPresetLoadPath(part, path);
        locateProgramInLists(part, path);
    }
    pulseChangeMarker();
    return result;
}

bool ProgramStore::isAcceptedFxId(const char* text, int32_t id) const
{
    if (!text) return false;
    const size_t length = std::strlen(text);
    for (size_t i = 0; i + 4 <= length; i += 5)
    {
        const auto c = [&](size_t k)
        { return static_cast<uint32_t>(static_cast<uint8_t>(text[i + k])); };
        const uint32_t forward = c(0) << 24 | c(1) << 16 | c(2) << 8 | c(3);
        const uint32_t reversed = c(3) << 24 | c(2) << 16 | c(1) << 8 | c(0);
        if (static_cast<uint32_t>(id) == forward || static_cast<uint32_t>(id) == reversed)
            return true;
        if (i + 4 == length) break;
    }
    return false;
}

void ProgramStore::loadStartupProgram()
{
    SysGlo_c* system = synth_.settingsSets().systemSettings();
    if (!synth_.figures().isStartupProgramEnabled() || !system)
    {
        synth_.lifeCycle().stateEstablished = true;
        return;
    }
    synth_.lifeCycle().stateEstablished =
        synth_.loadProgramFile(0, system->getStartupPresetPath()) > 0;
}

// ------------------------------------------------------------------ lists

void ProgramStore::locateProgramInLists(int part, const FilePath_c& path)
{
    if (path.isEmpty() || !bankLists_ || !programLists_) return;
    part = clampedPart(part);
    FileList_c& banks = bankLists_[static_cast<size_t>(part)];
    const int bank = std::max(banks.locate(path, true), 0);
    const FilePath_c folder = banks.entry(bank, true);
    // A path outside the bank folder names no program there.
    const FilePath_c program =
        path.isWithin(folder) ? path : FilePath_c::joinText(folder, kPlaceholderProgram);
    const int index = std::max(programLists_[static_cast<size_t>(part)].locate(program, false), 0);
    if (Part_c* settings = programSettings())
    {
        settings->setInt(part, SynGloIns_c::kBank, bank);
        settings->setInt(part, SynGloIns_c::kProgram, index);
    }
    if (part == synth_.currentPart) synth_.setProgramOfCurrentPart(index);
    if (refreshAfterRestore_)
    {
        synth_.editorConnection().refreshEditor();
        synth_.updateDisplayIfOpen();
    }
}

bool ProgramStore::selectBank(int part, int bank)
{
    Part_c* settings = programSettings();
    if (bank < 0 || part != synth_.currentPart || !bankLists_ || !programLists_ || !settings)
        return false;
    part = clampedPart(part);
    FileList_c& banks = bankLists_[static_cast<size_t>(part)];
    if (bank >= banks.count()) return false;
    settings->setInt(part, SynGloIns_c::kBank, bank);
    const FilePath_c folder = banks.entry(bank, true);
    settings->setInt(part, SynGloIns_c::kProgram, 0);
    FileList_c& programs = programLists_[static_cast<size_t>(part)];
    programs.setFolder(folder, false);
    if (programs.count() > 0)
    {
        const FilePath_c first = programs.entry(0, true);
        if (!first.isEmpty())
        {
            settings->setPath(part, SynGloIns_c::kPresetLoadPath, first);
            synth_.onParameterChanged(part, settings, SynGloIns_c::kPresetLoadPath);
            synth_.setProgramOfCurrentPart(0);
        }
    }
    synth_.editorConnection().refreshEditor();
    if (part == synth_.currentPart) synth_.currentBank = bank;
    return true;
}

void ProgramStore::programListChanged(int part, int)
{
    // Files may have been saved, renamed or removed while the page was synth_.open.
    if (!bankLists_ || !programLists_) return;
    part = clampedPart(part);
    bankLists_[static_cast<size_t>(part)].scan(true);
    programLists_[static_cast<size_t>(part)].scan(false);
    synth_.updateDisplayIfOpen();
}

bool ProgramStore::selectProgram(int part, int program)
{
    Part_c* settings = programSettings();
    if (part != synth_.currentPart || program < 0 ||
        program >= synth_.figures().getProgramCount() || !programLists_ || !settings)
        return false;
    part = clampedPart(part);
    FileList_c& programs = programLists_[static_cast<size_t>(part)];
    if (program >= programs.count()) return false;
    const bool refresh = refreshAfterRestore_;
    refreshAfterRestore_ = false;
    settings->setInt(part, SynGloIns_c::kProgram, program);
    const FilePath_c path = programs.entry(program, true);
    if (!path.isEmpty()) settings->setPath(part, SynGloIns_c::kPresetLoadPath, path);
    if (part == synth_.currentPart) synth_.setProgramOfCurrentPart(program);
    synth_.onParameterChanged(part, settings, SynGloIns_c::kPresetLoadPath);
    refreshAfterRestore_ = refresh;
    if (refresh && synth_.hostIdentity().getHostKind() != HostIdentity::kHostReaper)
        synth_.updateDisplayIfOpen();
    return true;
}

void ProgramStore::revertToSnapshot(int part)
{
    Part_c* settings = programSettings();
    if (!snapshotTaken_ || !programFileRead_ || !settings || !bankLists_ || !programLists_) return;
    part = clampedPart(part);
    if (snapshotList_ >= 0 && snapshotList_ != settings->getInt(part, SynGloIns_c::kBank))
    {
        settings->setInt(part, SynGloIns_c::kBank, snapshotList_);
        programLists_[static_cast<size_t>(part)].setFolder(
            bankLists_[static_cast<size_t>(part)].entry(snapshotList_, true), false);
    }
    if (snapshotProgramNumber_ >= 0) synth_.selectProgram(part, snapshotProgramNumber_);
    restoreSnapshot();
}

// The host names the program through the first product module: its text
// parameter 1 in the current part's set. Any other kind of parameter there
// keeps its value.
void ProgramStore::setProgramNameParameter(const char* name)
{
    constexpr int kNameParameter = 1;
    const ModuleTable::ModuleRow* row = synth_.moduleTable().getModuleRow(2);
    Part_c* module = row && row->objects ? row->objects[0] : nullptr;
    const ParaSet_c* set = module ? module->getParaSet() : nullptr;
    if (!name || !set || set->getParamsPerSet() <= kNameParameter) return;
    const Parameter_c* parameter = set->getParam(synth_.currentPart, kNameParameter);
    if (!parameter || parameter->getType() != ParaInfo::kText) return;
    module->setText(synth_.currentPart, kNameParameter, name);
    synth_.editorConnection().notifyModuleParameters(module, kNameParameter, synth_.currentPart,
                                                     false, true);
}

void ProgramStore::rebaseOnLibraryFolder(FilePath_c& path)
{
    SysGlo_c* system = synth_.settingsSets().systemSettings();
    if (!system || path.isEmpty()) return;
    const FilePath_c library = system->getLibraryPath();
    if (library.isEmpty()) return;
    path = FilePath_c::join(FilePath_c::join(library, path.parent().fileName()), path.fileName());
}

// A bank names each part's program by its stored path; the library may have
// moved since, so the path is looked up below the current library first.
void ProgramStore::setUpPresetFolder(int part)
{
    FilePath_c path = getPresetLoadPath(part);
    rebaseOnLibraryFolder(path);
    locateProgramInLists(part, path);
}

// ------------------------------------------------------------------ start-up folders

FilePath_c ProgramStore::defaultPresetPath(const FilePath_c& path, bool keep)
{
    DefaultPresetCache& cache = defaultPresetCache();
    std::lock_guard<std::mutex> lock(cache.mutex);
    const SettingsSets& settings = synth_.settingsSets();
    if (!cache.read && settings.systemSettingsSet())
    {
        std::string stored;
        settings.systemSettingsSet()->getString(0, SysGlo_c::kDefaultPresetPath, stored);
        cache.path = FilePath_c(stored);
        cache.read = true;
    }
    if (cache.path.isEmpty() || !keep)
    {
        if (SysGlo_c* system = settings.systemSettings())
            system->setPath(0, SysGlo_c::kDefaultPresetPath, path);
        cache.path = path;
    }
    return cache.path;
}

void ProgramStore::initProgramLists(const FilePath_c& folder, bool keep)
{
    synth_.midiInput().hostProgramChange(0);
    if (!programLists_) return;
    for (int part = 0; part < synth_.figures().getPartCount(); ++part)
    {
        FileList_c& programs = programLists_[static_cast<size_t>(part)];
        programs.setFolder(folder, false);
        FilePath_c first = programs.entry(0, true);
        if (first.text() == "empty") first = FilePath_c();
        const FilePath_c chosen = defaultPresetPath(first, keep);
        if (chosen.isEmpty()) continue;
        locateProgramInLists(part, chosen);
        synth_.loadProgramFile(part, chosen);
    }
}

void ProgramStore::setPresetPath(const FilePath_c& path, bool keep)
{
    if (SysGlo_c* system = synth_.settingsSets().systemSettings(); system && !system->isLoaded())
        system->loadSettings();
    initProgramLists(
        path.isAbsolute() ? path : FilePath_c::join(synth_.modulePresets().getPlugInFolder(), path),
        keep);
    synth_.lifeCycle().stateEstablished = true;
}

void ProgramStore::handlePresetFolder(const FilePath_c& folder)
{
    FilePath_c first;
    findFirstKitFile(FilePath_c::join(synth_.modulePresets().getPlugInFolder(), folder), first,
                     synth_.figures().getProgramCount());
    // The folder's first program becomes the default program path while
    // none is set.
    defaultPresetPath(first, true);
    synth_.lifeCycle().stateEstablished = true;
}
