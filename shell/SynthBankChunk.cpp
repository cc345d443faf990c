// The bank form of the state chunk: the whole plug-in as a sequence of
// records, each with the little-endian header tag, size (header included)
// and order. In writing order: the synth-wide settings "SYG0", the per-part
// settings "SYG1" of each part, the global rows, the tuning table "TUN0",
// the program of each part "PROG" (compressed like a program chunk) and of
// each effect slot "FXPG". The reader loads record by record; a record that
// no row knows shows a box and stops the load where it stands, and a record
// whose size cannot be right ends the reading quietly.
#include "shell/Synth.h"

#include "core/NoteFreqTable_c.h"
#include "platform/os/Clock.h"
#include "platform/os/NumberText.h"
#include "services/MessageBoxes.h"
#include "shell/ChunkRecordReader.h"
#include "shell/MemC_c.h"
#include "core/ParaSet_c.h"
#include "core/Part_c.h"
#include "shell/SynGloIns_c.h"
#include "shell/SynGlo_c.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace
{

constexpr uint32_t kSynthSettingsTag = Part_c::makeTypeCode("SYG0");
constexpr uint32_t kPartSettingsTag = Part_c::makeTypeCode("SYG1");
constexpr uint32_t kTuningTag = Part_c::makeTypeCode("TUN0");
constexpr uint32_t kProgramTag = Part_c::makeTypeCode("PROG");
constexpr uint32_t kEffectProgramTag = Part_c::makeTypeCode("FXPG");
constexpr uint32_t kLearnMapTag = Part_c::makeTypeCode("ECS1");
constexpr uint32_t kMidiMapTag = Part_c::makeTypeCode("MID1");
constexpr int kHeaderBytes = static_cast<int>(ChunkRecordReader::kHeaderBytes);
constexpr int kMessageBytes = 321;
constexpr const char* kBankErrorTitle = "Bank Load Error";
constexpr const char* kBankErrorFormat = "format mismatch %s Order %d Size %d";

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
        if (size < kHeaderBytes || size > capacity - used) return false;
        uint8_t* at = buffer + used;
        used += set.writeSet(at, s) & ~int64_t{3};
        if (order >= 0) ParaSet_c::putWord(at + 8, static_cast<uint32_t>(order));
        return true;
    }

    bool putRecord(uint32_t tag, int order, const uint8_t* payload, int64_t length)
    {
        if (length < 0 || length > capacity - used - kHeaderBytes ||
            length > INT32_MAX - kHeaderBytes)
            return false;
        uint8_t* at = buffer + used;
        ParaSet_c::putWord(at, tag);
        ParaSet_c::putWord(at + 4, static_cast<uint32_t>(length + kHeaderBytes));
        ParaSet_c::putWord(at + 8, static_cast<uint32_t>(order));
        if (length > 0) std::memcpy(at + kHeaderBytes, payload, static_cast<size_t>(length));
        used += kHeaderBytes + length;
        return true;
    }

    int64_t size() const { return used; }

private:
    uint8_t* buffer;
    int64_t capacity;
    int64_t used = 0;
};

} // namespace

const ParaSet_c* Synth::settingsRowSet(int row) const
{
    return row < moduleRowCount ? moduleRows[row].sharedSet : nullptr;
}

// ----------------------------------------------------------------- writing

int Synth::writeBankChunk(void** data, int firstPart, int lastPart, int firstSlot, int lastSlot,
                          bool withSynthSettings, bool withGlobalRows, bool withTuning)
{
    if (!data || !bankBuffer) return 0;
    *data = bankBuffer.get();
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
    const ParaSet_c* tuning = withTuning ? tuningSet : nullptr;
    int64_t total = 0;
    if (synthSet) total += synthSet->sizeOfSet(0);
    for (int part = firstPart; partSet && part <= lastPart; ++part)
        total += partSet->sizeOfSet(part);
    for (int row = kFirstProgramRow; withGlobalRows && row < moduleRowCount; ++row)
        if (moduleRows[row].setCountKind == kSingleSet && moduleRows[row].sharedSet)
            total += moduleRows[row].sharedSet->sizeOfSet(0);
    if (tuning) total += tuning->sizeOfSet(0);
    for (int part = firstPart; part <= lastPart; ++part)
        if (const MemC_c* memory = getProgramMemory(part, kInstrumentProgram))
            total += memory->getSize() + kHeaderBytes;
    for (int slot = firstSlot; slot <= lastSlot; ++slot)
        if (const MemC_c* memory = getProgramMemory(slot, kEffectProgram))
            total += memory->getSize() + kHeaderBytes;
    if (total >= kBankBufferBytes) return 0;

    BankWriter out(bankBuffer.get(), kBankBufferBytes);
    if (synthSet && !out.putSet(*synthSet, 0, -1)) return 0;
    for (int part = firstPart; partSet && part <= lastPart; ++part)
        if (!out.putSet(*partSet, part, part - firstPart)) return 0;
    for (int row = kFirstProgramRow; withGlobalRows && row < moduleRowCount; ++row)
        if (moduleRows[row].setCountKind == kSingleSet && moduleRows[row].sharedSet &&
            !out.putSet(*moduleRows[row].sharedSet, 0, -1))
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

int Synth::readBankChunk(const void* data, int size, int partBase, int slotBase, bool firstPartOnly)
{
    if (!data || size <= 0) return 0;
    ChunkRecordReader reader(static_cast<const uint8_t*>(data), size);
    ChunkRecordReader::Record record;
    bool stopped = false; // by a record that no row knows
    while (!stopped && reader.next(record))
    {
        const uint8_t* payload = record.data + kHeaderBytes;
        const int payloadSize = static_cast<int>(record.size) - kHeaderBytes;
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
            setInstrumentProgramChunk(clampToInt(int64_t{partBase} + record.order), payload,
                                      payloadSize, nullptr);
            break;
        case kPartSettingsTag:
            if (moduleRowCount < 2 || !moduleRows[1].sharedSet) return 0;
            if (firstPartOnly && record.order != 0) break;
            moduleRows[1].sharedSet->readSet(record.data, record.size,
                                             clampToInt(int64_t{partBase} + record.order));
            break;
        case kTuningTag:
            if (!tuningSet) return 0;
            tuningSet->readSet(record.data, record.size, record.order);
            break;
        default:
            stopped = !readBankRecordIntoRows(record);
            break;
        }
        // Records follow each other byte for byte (a compressed program
        // need not fill its last word), so the reader moves on by the size.
        reader.skip(record.size);
    }
    if (!stopped) reselectPartAfterBank();
    updateReadyState();
    return size;
}

bool Synth::readBankRecordIntoRows(const ChunkRecordReader::Record& record)
{
    bool matched = false;
    for (int row = 0; row < moduleRowCount; ++row)
    {
        ModuleRow& r = moduleRows[row];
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
void Synth::reselectPartAfterBank()
{
    const bool wasLoading = isLoading;
    if (!wasLoading) beginLoading();
    const Part_c* synthSettingsModule = firstObjectOfTag(kSynthSettingsTag);
    const Part_c* partSettingsModule = firstObjectOfTag(kPartSettingsTag);
    const int part = clampInto(
        synthSettingsModule ? synthSettingsModule->getInt(0, SynGlo_c::kEditIns) : 0, partCount);
    setCurrentPart(part);
    if (partSettingsModule) curProgram = partSettingsModule->getInt(part, SynGloIns_c::kProgram);
    int soloed = 0;
    for (int p = 0; partSettingsModule && p < partCount; ++p)
        soloed += partSettingsModule->isOn(p, SynGloIns_c::kSolo) ? 1 : 0;
    soloCount = soloed;
    if (!wasLoading) endLoading();
}

// ------------------------------------------------------------- host chunks

VstInt32 Synth::getBankChunk(void** data)
{
    return writeBankChunk(data, 0, partCount - 1, 0, effectSlotCount - 1, true, true, true);
}

VstInt32 Synth::setBankChunk(void* data, VstInt32 size)
{
    // A bank cut short is refused before anything is reset, so the sound
    // stays as it was.
    if (!ChunkRecordReader::holdsWholeRecords(static_cast<const uint8_t*>(data), size)) return 0;
    HostBusyScope busy(*this);
    commandQueues().flushIdleQueue();
    // Automation held before the load is older than the values it brings.
    const uint64_t loadOrder = paramService.drawWriteOrder();
    initModules();
    const int result = readBankChunk(data, size, 0, 0, false);
    paramService.markAllMade(loadOrder);
    render.forgetOutputConfiguration();
    Part_c* partSettingsModule = firstObjectOfTag(kPartSettingsTag);
    for (int part = 0; part < partCount; ++part)
    {
        if (partSettingsModule) partSettingsModule->setInt(part, SynGloIns_c::kNotesOn, 0);
        setUpPresetFolder(part);
    }
    stateEstablished = true;
    instrumentProgramsChanged(0, partCount);
    effectProgramsChanged(0, effectSlotCount);
    if (tuning)
    {
        tuning->validate();
        tuning->onParamChanged(0, -1);
    }
    lastSetChunkTime = os::milliseconds();
    return result;
}
