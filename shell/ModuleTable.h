// The plug-in object's module table: one row per kind of module with its
// objects, type code, order word, set-count kind and program membership, and
// the parameter set the row's objects share; the audio bus buffers handed to
// the rows' objects; the patch bay's routes over the rows.
//
// Threads: rows, bus buffers and routes are written on the user-interface
// side while the plug-in opens (loading raised, so no block runs) and
// emptied when it closes; after that both threads read the table (the set
// path notifies a row's objects from whichever thread wrote). Route
// evaluation only hands buffers to modules as pending, which each takes
// at its own next block.
#pragma once

#include "core/ModuleHost.h"
#include "instrument/AudioPatchBay_c.h"

#include <array>
#include <cstdint>
#include <memory>
#include <span>

class InBuffer2_c;
class ParaSet_c;
class Part_c;
class Synth;

class ModuleTable
{
public:
    static constexpr int kMaxModuleRows = 1024;
    static constexpr int kMaxBusBuffers = 128;
    enum SetCountKind : int
    {
        kSetsPerPart = 0,       // one set per instrument part with program memory
        kSetsPerEffectSlot = 1, // one set per effect slot
        kSingleSet = 2,
    };
    enum Membership : int
    {
        kStoredInPrograms = 0,
        kNeverInPrograms = 1,
        kStoredWhileActive = 2, // only while the row's first object is switched on
    };
    static constexpr uint32_t kEmptyRowTag = 0x20202020; // "    "

    struct ModuleRow
    {
        std::unique_ptr<Part_c*[]> objects; // count + 1 places, column 0 first
        uint32_t tag = kEmptyRowTag;        // the first object's type code
        int32_t order = -1;                 // written into the row's chunk records
        int32_t count = 0;                  // columns
        int32_t setCountKind = 0;           // SetCountKind
        int32_t membership = 0;             // Membership
        ParaSet_c* sharedSet = nullptr;     // created by the first object at init
    };

    explicit ModuleTable(Synth& synth);
    ModuleTable(const ModuleTable&) = delete;
    ModuleTable& operator=(const ModuleTable&) = delete;

    // A row is initialised (objects attached, their shared set declared,
    // tuning and rate handed over) once its last column is filled.
    bool registerModuleRow(int* row, Part_c* object, int order, int count, int setCountKind,
                           int membership);
    bool registerModuleRowStrided(int* row, Part_c* first, int strideBytes, int order, int count,
                                  int setCountKind);
    bool setModuleRowObject(int row, int column, Part_c* object);
    bool registerOrSetModuleRow(int* row, int column, Part_c* object, int order, int count,
                                int setCountKind);
    void initModuleRow(int row);
    int getModuleRowCount() const { return moduleRowCount; }
    // Null outside the table.
    const ModuleRow* getModuleRow(int row) const;
    int getModuleKindOfParaSet(const ParaSet_c* set) const;
    // Column 0 of every row is searched before the further columns, so a
    // row's first object is always found in its own row.
    int findRowOfObject(const Part_c* object) const;
    Part_c* firstObjectOfTag(uint32_t tag) const;
    bool nextRowObjectOfPart(int part, Part_c** object, int row, int* position) const;
    bool forEachObjectOfParameter(bool* firstCall, int part, int localIndex, Part_c** object,
                                  int* row, int* position) const;
    bool forEachObjectOfSet(bool* firstCall, int part, const Part_c* key, Part_c** object, int* row,
                            int* position) const;
    void notifyObjectsOfParameter(int kind, int part, int localIndex, int parameterIndex);
    void notifyObjectsOfSet(int kind, int part, Part_c* object, int parameterIndex);
    void resetPartModules(int part, int setCountKind);
    void clearModuleTable();
    void handRateToModuleRows(float rateHz);

    // Bus buffers: every buffer handed to a row, listed once.
    void connectBufferToRow(int row, InBuffer2_c* buffer, bool output, int column);
    int getBusBufferCount() const { return busBufferCount; }
    InBuffer2_c* getBusBuffer(int i) const
    {
        return i >= 0 && i < busBufferCount ? busBuffers[i] : nullptr;
    }
    std::span<InBuffer2_c* const> getBusBuffers() const
    {
        return {busBuffers.data(), static_cast<size_t>(busBufferCount)};
    }

    // Patch bay: audio routes handed to the objects of a row. A route
    // without condition reaches the row at once; a conditional one at the
    // next evaluation for a part.
    void addPatchRoute(const char* label, int row, InBuffer2_c* bufferA, InBuffer2_c* bufferB);
    void addConditionalPatchRoute(const char* label, int row, int indexLow, int indexHigh,
                                  InBuffer2_c* bufferA, InBuffer2_c* bufferB, Part_c* module,
                                  int paramIndex, int paramValue);
    void evaluatePatchRoutes(int part);
    void evaluatePatchRoutesFor(Part_c* module, int part);
    const AudioPatchBay_c& getPatchBay() const { return patchBay; }

private:
    static constexpr int kPatchRoutes = 700; // places of each route table

    // set at construction, read-only after
    Synth& synth_;
    // user-interface side while opening and closing; read by both threads after
    std::array<ModuleRow, kMaxModuleRows> moduleRows;
    int moduleRowCount = 0;
    std::array<InBuffer2_c*, kMaxBusBuffers> busBuffers{};
    int busBufferCount = 0;
    // The rows as the patch bay sees them: each row's objects and count.
    std::array<AudioPatchBay_c::ListenerRow, kMaxModuleRows> patchListeners{};
    AudioPatchBay_c patchBay{kPatchRoutes, kPatchRoutes};
};
