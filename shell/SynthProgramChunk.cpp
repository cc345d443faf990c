// Program memories and the program form of the state chunk. A program is the
// parameter values of one part: one tagged block per member row of the
// module table, from row 2 on in table order, with no header and no
// terminator. The writer sizes every member row's set first and writes into
// a memory of exactly that size; the reader resets the member sets of the
// part and then matches each block to a row by tag (or its upgraded tag) and
// order, handing unmatched blocks to the product's hooks. A block nothing
// takes ends the load and is reported later on the user-interface side.
//
// Programs leave the plug-in compressed when compressPrograms is set. The
// compressed form starts with the expanded length as 16 bits, so a program
// of more than 65535 bytes leaves uncompressed. A received program longer
// than the longest compressed one is therefore taken as it stands; an
// uncompressed one short enough to be mistaken for compressed bytes is
// padded with zero words up to that length, which the reader takes for the
// end of the blocks.
#include "shell/Synth.h"

#include "instrument/Instrument_c.h"
#include "instrument/Tone_c.h"
#include "platform/os/Clock.h"
#include "platform/os/NumberText.h"
#include "services/GloLog_c.h"
#include "shell/ChunkRecordReader.h"
#include "shell/MemC_c.h"
#include "core/ParaSet_c.h"
#include "core/Part_c.h"
#include "shell/SynGloIns_c.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>

namespace
{

constexpr uint32_t kPartSettingsTag = Part_c::makeTypeCode("SYG1");
constexpr int kMessageBytes = 321;
constexpr const char* kLoadErrorTitle = "Korbeth Load Error";
constexpr const char* kLoadErrorFormat = "format mismatch %s (%s) Order %d";
// Longest compressed program: the length bytes, every byte as a literal and
// one token byte per 128 bytes.
constexpr int32_t kMaxPackedProgramBytes = 2 + ChunkPacker::kMaxPackableBytes + 512;
// An uncompressed program no longer than that leaves padded to this length.
constexpr int32_t kPaddedProgramBytes = (kMaxPackedProgramBytes + 4) & ~3;
constexpr int kAllParameters = -1;

int clampInto(int value, int count)
{
    return count <= 0 ? 0 : std::clamp(value, 0, count - 1);
}

} // namespace

void Synth::tagText(uint32_t tag, char text[5])
{
    for (int i = 0; i < 4; ++i)
        text[i] = static_cast<char>(tag >> (24 - 8 * i));
    text[4] = '\0';
}

// ---------------------------------------------------------------- memories

int Synth::programMemoryCount(int kind) const
{
    if (kind == kInstrumentProgram) return instrumentPrograms ? instrumentProgramParts : 0;
    if (kind == kEffectProgram) return effectPrograms ? effectProgramSlots : 0;
    return 0;
}

std::unique_ptr<MemC_c>* Synth::programMemorySlot(int index, int kind) const
{
    if (index < 0 || index >= programMemoryCount(kind)) return nullptr;
    return kind == kInstrumentProgram ? &instrumentPrograms[index] : &effectPrograms[index];
}

const MemC_c* Synth::getProgramMemory(int index, int kind) const
{
    const std::unique_ptr<MemC_c>* slot = programMemorySlot(index, kind);
    return slot ? slot->get() : nullptr;
}

bool Synth::isProgramMember(const ModuleRow& row, int kind) const
{
    if (row.setCountKind != kind || !row.objects) return false;
    if (row.membership == kStoredInPrograms) return true;
    // "Active" here is switched on (requestReset .. stopAndWait), as for an
    // effect that is its slot's current one; every effect object passes its
    // own activation test whether its slot uses it or not.
    return row.membership == kStoredWhileActive && row.objects[0] && row.objects[0]->isEnabled();
}

// ----------------------------------------------------------------- writing

void Synth::storeInstrumentProgram(int part)
{
    writePartChunk(clampInto(part, instrumentProgramParts), kInstrumentProgram);
}

void Synth::storeEffectProgram(int slot)
{
    writePartChunk(clampInto(slot, effectProgramSlots), kEffectProgram);
}

void Synth::writePartChunk(int index, int kind)
{
    std::unique_ptr<MemC_c>* slot = programMemorySlot(index, kind);
    if (!slot) return;
    slot->reset();
    if (kind == kInstrumentProgram && !mayStoreInstrumentProgram(index)) return;

    // A row without a set (a module that declares no parameters, or a row
    // whose columns are not all filled yet) has nothing to store; it does not
    // cost the part its program.
    int64_t total = 0;
    for (int row = kFirstProgramRow; row < moduleRowCount; ++row)
    {
        const ModuleRow& r = moduleRows[row];
        if (isProgramMember(r, kind) && r.sharedSet) total += r.sharedSet->sizeOfSet(index);
    }
    if (total > std::numeric_limits<int32_t>::max() - 1) return;
    auto memory = std::make_unique<MemC_c>(static_cast<int32_t>(total));
    if (!memory->getData()) return;

    uint8_t* const start = memory->getData();
    const int64_t end = total & ~int64_t{3};
    int64_t position = 0;
    for (int row = kFirstProgramRow; row < moduleRowCount && position < end; ++row)
    {
        const ModuleRow& r = moduleRows[row];
        if (!isProgramMember(r, kind) || !r.sharedSet) continue;
        // A set whose size changed since the size pass is not written past the memory.
        if (r.sharedSet->sizeOfSet(index) > total - position) break;
        position += r.sharedSet->writeSet(start + position, index) & ~int64_t{3};
    }
    *slot = std::move(memory);
}

bool Synth::packProgram(const uint8_t*& data, int32_t& length)
{
    if (!compressPrograms) return true;
    if (length <= ChunkPacker::kMaxPackableBytes)
    {
        chunkPacker.compress(data, length);
        return data != nullptr;
    }
    if (length > kMaxPackedProgramBytes) return true;
    // Short enough to be taken for compressed bytes: zero words follow, which
    // end the reading of blocks.
    if (!paddedProgram) paddedProgram.reset(new (std::nothrow) uint8_t[kPaddedProgramBytes]);
    if (!paddedProgram) return false;
    std::memcpy(paddedProgram.get(), data, static_cast<size_t>(length));
    std::memset(paddedProgram.get() + length, 0, static_cast<size_t>(kPaddedProgramBytes - length));
    data = paddedProgram.get();
    length = kPaddedProgramBytes;
    return true;
}

bool Synth::unpackProgram(const uint8_t*& data, int32_t& length)
{
    if (!compressPrograms || length > kMaxPackedProgramBytes) return true;
    return chunkPacker.expand(data, length);
}

int Synth::getInstrumentProgramChunk(int part, const uint8_t** data)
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

int Synth::getEffectProgramChunk(int slot, const uint8_t** data)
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

int Synth::setInstrumentProgramChunk(int part, const void* data, int size, const char* path)
{
    (void)path;
    if (!data || size <= 0) return -1;
    if (part < 0 || part >= programMemoryCount(kInstrumentProgram) || !instruments ||
        part >= partCount || !instrumentPresent(part))
        return 0;
    Instrument_c* instrument = instruments[part];
    // The voice table changes under the queue lock, which rendering only tries.
    const bool queueHeld = instrument && instrument->midiQueueLock().lock();
    if (instrument) instrument->setMidiActive(false);
    if (queueHeld || !instrument) releasePartVoices(part);
    if (queueHeld) instrument->midiQueueLock().unlock();
    if (paramService.undoRecording) paramService.getParamHistory().clear();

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

int Synth::setEffectProgramChunk(int slot, const void* data, int size)
{
    if (!data || size <= 0) return -1;
    if (slot < 0 || slot >= effectSlotCount || !effects || !effects[slot]) return 0;
    Part_c* module = dynamic_cast<Part_c*>(effects[slot]);
    if (module) module->stopAndWait();
    const int result = restorePartProgram(slot, kEffectProgram, data, size);
    if (module) module->requestReset();
    return result;
}

int Synth::restorePartProgram(int index, int kind, const void* data, int size)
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
        initInstrumentAfterProgram(index);
        instrumentProgramChanged(index);
    }
    else
    {
        setEffectParaFromPrg(index);
        initEffectAfterProgram(index);
        effectProgramChanged(index);
    }
    if (refreshAfterRestore)
    {
        refreshEditor();
        if (hostKind != kHostCubase) updateDisplayIfOpen();
    }
    updateReadyState();
    return size;
}

void Synth::dropPartProgram(int index, int kind)
{
    std::unique_ptr<MemC_c>* slot = programMemorySlot(index, kind);
    if (!slot) return;
    slot->reset();
    resetMemberSets(index, kind);
    resetPartModules(index, kind);
    if (kind == kInstrumentProgram)
        instrumentProgramChanged(index);
    else
        effectProgramChanged(index);
}

void Synth::setParaFromPrg(int part)
{
    gloLog().log("Synth::setParaFromPrg()", "S");
    if (!instruments || !instrumentPrograms) return;
    part = clampInto(part, std::min(partCount, instrumentProgramParts));
    if (!instrumentPresent(part)) return;
    Instrument_c* instrument = instruments[part];
    // Rendering skips the part while its program lock is held. When the
    // lock cannot be had the memory stays for a later read.
    if (instrument && !instrument->programLock().lock()) return;
    readPartChunk(part, kInstrumentProgram);
    if (instrument) instrument->programLock().unlock();
    gloLog().log("Synth::setParaFromPrg()", "F");
}

void Synth::setEffectParaFromPrg(int slot)
{
    if (!effects || !effectPrograms) return;
    readPartChunk(clampInto(slot, effectProgramSlots), kEffectProgram);
}

void Synth::resetMemberSets(int index, int kind)
{
    for (int row = kFirstProgramRow; row < moduleRowCount; ++row)
    {
        ModuleRow& r = moduleRows[row];
        if (r.sharedSet && r.setCountKind == kind && r.sharedSet->isValidSet(index))
            r.sharedSet->resetSet(index);
    }
}

ParaSet_c* Synth::findProgramRowSet(uint32_t tag, uint32_t upgradedTag, int order, int kind) const
{
    for (int row = kFirstProgramRow; row < moduleRowCount; ++row)
    {
        const ModuleRow& r = moduleRows[row];
        if (r.setCountKind == kind && (r.tag == tag || r.tag == upgradedTag) && r.order == order &&
            r.sharedSet)
            return r.sharedSet;
    }
    return nullptr;
}

bool Synth::holdsProgramRecord(const uint8_t* data, int32_t size, int kind)
{
    if (!data || size < 4) return false;
    ChunkRecordReader reader(data, size);
    ChunkRecordReader::Record record;
    while (reader.next(record))
    {
        if (findProgramRowSet(record.tag, upgradeModuleTypeId(record.tag), record.order, kind))
            return true;
        reader.skip(int64_t{record.size} & ~int64_t{3});
    }
    return false;
}

void Synth::readPartChunk(int index, int kind)
{
    const MemC_c* memory = getProgramMemory(index, kind);
    if (!memory) return;
    resetMemberSets(index, kind);
    if (memory->getSize() < 4) return;
    ChunkRecordReader reader(memory->getData(), memory->getSize());
    ChunkRecordReader::Record record;
    while (reader.next(record))
    {
        const uint32_t upgraded = upgradeModuleTypeId(record.tag);
        const int size = static_cast<int>(record.size);
        int64_t consumed = 0;
        if (ParaSet_c* set = findProgramRowSet(record.tag, upgraded, record.order, kind))
        {
            consumed = set->readSet(record.data, size, index);
        }
        else
        {
            consumed = readExtraRecord(record.tag, record.order, record.data, size, index);
            if (consumed < 0)
            {
                if (!ignoreUnknownRecord(record.tag, record.order))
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

void Synth::postLoadError(int index, uint32_t tag, uint32_t upgradedTag, int order)
{
    char text[5], upgradedText[5];
    tagText(tag, text);
    tagText(upgradedTag, upgradedText);
    char* message = new (std::nothrow) char[kMessageBytes];
    if (!message) return;
    os::formatTo(message, kMessageBytes, kLoadErrorFormat, text, upgradedText, order);
    commandQueues().postIdleCommand(CommandQueues::kCmdMessageBox, index, index, message,
                                    kLoadErrorTitle, CommandQueues::kPushRemoveEqual);
}

int Synth::readExtraRecord(uint32_t, int, const uint8_t*, int, int)
{
    return -1;
}

bool Synth::ignoreUnknownRecord(uint32_t, int)
{
    return false;
}

// ------------------------------------------------------ after a program load

void Synth::initInstrumentAfterProgram(int part)
{
    part = clampInto(part, partCount);
    onParameterChanged(part, nullptr, kAllParameters);
    for (int row = 0; row < 2 && row < moduleRowCount; ++row)
        if (moduleRows[row].objects && moduleRows[row].objects[0])
            moduleRows[row].objects[0]->onParamChanged(part, kAllParameters);
    if (!mainModule) return;
    resetPartModules(part, kSetsPerPart);
    if (voices && voices[0]) voices[0]->paramsChanged(part);
    if (instruments && instruments[part]) instruments[part]->paramsChanged(part);
    afterInstrumentReload(part, nullptr, kAllParameters);
    evaluatePatchRoutes(part);
    refreshEditor();
}

void Synth::initEffectAfterProgram(int slot)
{
    onEffectParameterChanged(slot, nullptr, kAllParameters);
    resetPartModules(slot, kSetsPerEffectSlot);
    if (effects && slot >= 0 && slot < effectSlotCount && effects[slot])
        effects[slot]->paramsChanged(slot);
    refreshEditor();
}

// ------------------------------------------------------------- host chunks

VstInt32 Synth::getChunk(void** data, bool isPreset)
{
    if (!isOpen || !data) return 0;
    HostBusyScope busy(*this);
    if (hostKind == kHostKore) commandQueues().flushIdleQueue();
    if (!isPreset) return getBankChunk(data);
    const uint8_t* bytes = nullptr;
    const int size = getInstrumentProgramChunk(currentPart, &bytes);
    if (size <= 0) return 0;
    *data = const_cast<uint8_t*>(bytes);
    return size;
}

VstInt32 Synth::setChunk(void* data, VstInt32 byteSize, bool isPreset)
{
    if (!isPreset) return setBankChunk(data, byteSize);
    HostBusyScope busy(*this);
    commandQueues().flushIdleQueue();
    const uint64_t loadOrder = paramService.drawWriteOrder();
    const int result = setInstrumentProgramChunk(currentPart, data, byteSize, nullptr);
    // A refused chunk changed nothing: automation held before it still holds.
    if (result > 0) paramService.markAllMade(loadOrder, clampInto(currentPart, partCount));
    if (Part_c* settings = firstObjectOfTag(kPartSettingsTag))
        settings->setInt(clampInto(currentPart, partCount), SynGloIns_c::kNotesOn, 0);
    instrumentProgramChanged(currentPart);
    // The host's own sound: the start-up program no longer loads over it.
    if (result > 0) stateEstablished = true;
    lastSetChunkTime = os::milliseconds();
    return result;
}

// ---------------------------------------------------------- compare snapshot

void Synth::beginSnapshot(int part)
{
    if (const Part_c* settings = firstObjectOfTag(kPartSettingsTag))
    {
        const int p = clampInto(part, partCount);
        snapshotList = settings->getInt(p, SynGloIns_c::kBank);
        snapshotProgramNumber = settings->getInt(p, SynGloIns_c::kProgram);
    }
    snapshotProgram();
    snapshotTaken = true;
    compareActive = false;
    programFileRead = false;
}

void Synth::snapshotProgram()
{
    const uint8_t* bytes = nullptr;
    const int size = getInstrumentProgramChunk(0, &bytes);
    if (size > 0 && bytes)
        snapshotBytes.assign(bytes, bytes + size);
    else
        snapshotBytes.clear();
}

void Synth::restoreSnapshot()
{
    if (snapshotBytes.empty()) return;
    // The bytes are copied first: the load may take a new snapshot.
    const std::vector<uint8_t> bytes = snapshotBytes;
    setInstrumentProgramChunk(0, bytes.data(), static_cast<int>(bytes.size()), nullptr);
}

void Synth::clearSnapshot(int)
{
    snapshotList = -1;
    snapshotProgramNumber = -1;
    snapshotTaken = false;
    compareActive = false;
    programFileRead = false;
}
