// The module table: one row per kind of module with its objects, type code,
// order word, set-count kind and program membership. Rows are registered
// while the plug-in opens; a row is initialised (objects attached, their
// shared parameter set declared, tuning and rate handed over) once its last
// column is filled. Lookups walk column 0 of every row before the further
// columns, so a row's first object is always found in its own row. The
// table also lists the audio bus buffers handed to the rows' objects and
// keeps the patch bay whose routes name its rows.
#include "shell/ModuleTable.h"

#include "shell/EPAS_c.h"
#include "core/ParaSet_c.h"
#include "core/Part_c.h"
#include "core/SynGloIns_c.h"
#include "core/SynGlo_c.h"
#include "shell/Synth.h"

#include <new>

namespace
{

// Parameter change of a whole set.
constexpr int kAllParameters = -1;

} // namespace

ModuleTable::ModuleTable(Synth& synth) : synth_(synth)
{
    // The patch bay is given the address of the table's own listener array, so rows registered
    // later are filled in behind that pointer. The table can't be copied, and the array is
    // declared before the patch bay, so it exists at this call and outlives the bay.
    patchBay.setListenerGroups(patchListeners.data(), kMaxModuleRows);
}

// Fills column 0 only and leaves the other count - 1 places null. The type code and any existing
// set are taken from this first object, so it must represent the whole row. A refused call changes
// neither the table nor *row.
bool ModuleTable::registerModuleRow(int* row, Part_c* object, int order, int count,
                                    int setCountKind, int membership)
{
    if (!object || count <= 0 || moduleRowCount < 0 || moduleRowCount >= kMaxModuleRows)
        return false;
    // The array is value-initialised, so unfilled columns read as null, and it has one place more
    // than count. It is allocated before the row is touched, so running out of memory leaves the
    // table unchanged.
    std::unique_ptr<Part_c*[]> objects(new (std::nothrow)
                                           Part_c*[static_cast<size_t>(count) + 1]());
    if (!objects) return false;
    objects[0] = object;
    const int number = moduleRowCount;
    ModuleRow& r = moduleRows[number];
    r.objects = std::move(objects);
    r.tag = object->getTypeId();
    r.order = order;
    r.count = count;
    r.setCountKind = setCountKind;
    r.membership = membership;
    // An object registered again after a close keeps the set it made, and
    // with it the values.
    r.sharedSet = object->ownsParaSet() ? object->getParaSet() : nullptr;
    // This entry borrows the row's array and doesn't own it. Columns filled later show through the
    // same pointer, and the entry must be dropped together with the row.
    patchListeners[number] = {r.objects.get(), count};
    if (row) *row = number;
    ++moduleRowCount;
    // With a single column the row is already complete. Wider rows wait for their last column.
    if (count == 1) initModuleRow(number);
    return true;
}

// Registers the row through its first object, then computes the other pointers instead of having
// them passed in. strideBytes is the distance in bytes between neighbouring objects, not a count
// of elements.
bool ModuleTable::registerModuleRowStrided(int* row, Part_c* first, int strideBytes, int order,
                                           int count, int setCountKind)
{
    int number = -1;
    if (!registerModuleRow(&number, first, order, count, setCountKind, kStoredInPrograms))
        return false;
    // The objects lie in one array: the same base object every strideBytes.
    char* base = reinterpret_cast<char*>(first);
    ModuleRow& r = moduleRows[number];
    // With a stride of 256, column 3 lies 768 bytes behind the first object. Widening to ptrdiff_t
    // before multiplying keeps a large array from overflowing int.
    for (int column = 1; column < count; ++column)
        r.objects[column] =
            reinterpret_cast<Part_c*>(base + static_cast<ptrdiff_t>(column) * strideBytes);
    // A row of one column was already initialised by registerModuleRow, so this avoids doing it
    // twice.
    if (count > 1) initModuleRow(number);
    if (row) *row = number;
    return true;
}

// Filling the last column triggers initialisation, whatever the state of the others. Columns
// therefore have to be set in ascending order: one still empty at that moment is skipped, and
// setting it later doesn't initialise it.
bool ModuleTable::setModuleRowObject(int row, int column, Part_c* object)
{
    if (row < 0 || row >= moduleRowCount || !object) return false;
    ModuleRow& r = moduleRows[row];
    if (!r.objects || column < 0 || column >= r.count) return false;
    r.objects[column] = object;
    if (column == r.count - 1) initModuleRow(row);
    return true;
}

// Lets a caller loop over columns with one row variable: column 0 creates the row and stores its
// number, and later columns read that number back. The order, count and set-count kind matter only
// for column 0.
bool ModuleTable::registerOrSetModuleRow(int* row, int column, Part_c* object, int order, int count,
                                         int setCountKind)
{
    if (column == 0)
        return registerModuleRow(row, object, order, count, setCountKind, kStoredInPrograms);
    return row && setModuleRowObject(*row, column, object);
}

void ModuleTable::initModuleRow(int row)
{
    if (row < 0 || row >= moduleRowCount) return;
    ModuleRow& r = moduleRows[row];
    if (!r.objects) return;
    // Stays 1 for kSingleSet; the two other kinds take their number from the product's figures.
    int sets = 1;
    if (r.setCountKind == kSetsPerPart)
        sets = synth_.figures().getInstrumentProgramParts();
    else if (r.setCountKind == kSetsPerEffectSlot)
        sets = synth_.figures().getEffectProgramSlots();
    for (int column = 0; column < r.count; ++column)
    {
        Part_c* object = r.objects[column];
        if (!object) continue;
        object->setSynth(&synth_.moduleHost());
        object->declareParameters(r.sharedSet, sets);
        object->attach(&synth_.moduleHost(), synth_.settingsSets().tuningTable());
        // Without a usable rate the objects are left without one here; handRateToModuleRows can
        // supply it later.
        if (synth_.lifeCycle().rateUsable)
            object->setSampleRate(synth_.renderDriver().getOwnSampleRate());
    }
    // Done after the loop because a new row has no shared set until its objects have declared
    // their parameters.
    if (r.sharedSet) r.sharedSet->setOrder(r.order);
}

const ModuleTable::ModuleRow* ModuleTable::getModuleRow(int row) const
{
    return row >= 0 && row < moduleRowCount ? &moduleRows[row] : nullptr;
}

// A null or unknown set gives 0, the same value as kSetsPerPart, so the result alone doesn't tell
// the two apart.
int ModuleTable::getModuleKindOfParaSet(const ParaSet_c* set) const
{
    if (!set) return 0;
    for (int row = 0; row < moduleRowCount; ++row)
        if (moduleRows[row].sharedSet == set) return moduleRows[row].setCountKind;
    return 0;
}

int ModuleTable::findRowOfObject(const Part_c* object) const
{
    if (!object) return -1;
    for (int row = 0; row < moduleRowCount; ++row)
    {
        if (!moduleRows[row].objects) return -1;
        if (moduleRows[row].objects[0] == object) return row;
    }
    // Reached only when no row starts with the object. An object in column 2 of row 1 that also
    // heads row 5 has therefore already been answered with 5.
    for (int row = 0; row < moduleRowCount; ++row)
    {
        const ModuleRow& r = moduleRows[row];
        for (int column = 1; column < r.count; ++column)
            if (r.objects[column] == object) return row;
    }
    return -1;
}

Part_c* ModuleTable::firstObjectOfTag(uint32_t tag) const
{
    for (int row = 0; row < moduleRowCount; ++row)
        if (moduleRows[row].tag == tag && moduleRows[row].objects)
            return moduleRows[row].objects[0];
    return nullptr;
}

// *position is the cursor: start it at 0 and pass it back unchanged. If columns 0 to 3 belong to
// parts 0, 1, 0, 1 and part 1 is asked for, the calls give column 1 (cursor 2), column 3 (cursor
// 4), then false. *object is written only on success.
bool ModuleTable::nextRowObjectOfPart(int part, Part_c** object, int row, int* position) const
{
    if (row < 0 || row >= moduleRowCount || !position) return false;
    const ModuleRow& r = moduleRows[row];
    if (!r.objects) return false;
    while (*position >= 0 && *position < r.count)
    {
        Part_c* candidate = r.objects[(*position)++];
        // An empty column ends the walk, so objects behind a gap are not reached.
        if (!candidate) return false;
        if (synth_.partOfObject(candidate) == part)
        {
            if (object) *object = candidate;
            return true;
        }
    }
    return false;
}

// An iterator whose state lives with the caller. The key is looked up only while *firstCall is
// true; an unknown key sets *row to -1, which nextRowObjectOfPart refuses.
bool ModuleTable::forEachObjectOfSet(bool* firstCall, int part, const Part_c* key, Part_c** object,
                                     int* row, int* position) const
{
    if (!firstCall || !row || !position || part < 0 || part >= synth_.figures().getPartCount())
        return false;
    if (*firstCall)
    {
        *firstCall = false;
        *row = findRowOfObject(key);
        *position = 0;
    }
    return nextRowObjectOfPart(part, object, *row, position);
}

// The parameter's owner serves as the key for finding the row. The map entry is checked on each
// call and must carry the very index asked for.
bool ModuleTable::forEachObjectOfParameter(bool* firstCall, int part, int localIndex,
                                           Part_c** object, int* row, int* position) const
{
    const EPAS_c* entry = synth_.parameterService().parameterMapEntry(localIndex);
    if (!entry || entry->getIndex() != localIndex || !entry->getOwner()) return false;
    return forEachObjectOfSet(firstCall, part, entry->getOwner(), object, row, position);
}

// The object only selects the row: each of the row's objects belonging to the part is notified,
// not just the one passed in.
void ModuleTable::notifyObjectsOfSet(int kind, int part, Part_c* object, int parameterIndex)
{
    bool first = true;
    int row = -1;
    int position = 0;
    Part_c* found = nullptr;
    while (forEachObjectOfSet(&first, part, object, &found, &row, &position))
        found->notify(kind, part, parameterIndex);
}

// localIndex selects the row, while parameterIndex is what the objects are told; the two may
// differ.
void ModuleTable::notifyObjectsOfParameter(int kind, int part, int localIndex, int parameterIndex)
{
    bool first = true;
    int row = -1;
    int position = 0;
    Part_c* found = nullptr;
    while (forEachObjectOfParameter(&first, part, localIndex, &found, &row, &position))
        found->notify(kind, part, parameterIndex);
}

void ModuleTable::resetPartModules(int part, int setCountKind)
{
    synth_.commandQueues().postAudioCommand('Y', -1, -1, nullptr, nullptr,
                                            CommandQueues::kPushAppend);
    for (int row = 0; row < moduleRowCount; ++row)
    {
        ModuleRow& r = moduleRows[row];
        if (r.setCountKind != setCountKind || !r.objects || !r.objects[0]) continue;
        // The first object acts for the whole row here, whichever part it belongs to. Only the
        // notifications below are limited to the part's active objects.
        r.objects[0]->resetState();
        r.objects[0]->onParamChanged(part, kAllParameters);
        int position = 0;
        Part_c* object = nullptr;
        while (nextRowObjectOfPart(part, &object, row, &position))
            if (object->isActive())
                object->notify(ModuleHost::kNotifyBlockReplaced, part, kAllParameters);
    }
}

// A row of -1 only lists the buffer. A negative column hands it to each object of the row,
// otherwise just that column gets it.
void ModuleTable::connectBufferToRow(int row, InBuffer2_c* buffer, bool output, int column)
{
    if (row < -1 || !buffer) return;
    int listed = -1;
    for (int i = 0; i < busBufferCount; ++i)
        if (busBuffers[i] == buffer) listed = i;
    if (listed < 0)
    {
        // When the list is full, a new buffer is not handed to the row either, so no object
        // receives an unlisted buffer from here.
        if (busBufferCount >= kMaxBusBuffers) return;
        busBuffers[busBufferCount++] = buffer;
    }
    if (row == -1 || row >= moduleRowCount) return;
    ModuleRow& r = moduleRows[row];
    if (!r.objects) return;
    for (int c = column < 0 ? 0 : column; c < r.count; ++c)
    {
        if (Part_c* object = r.objects[c])
        {
            if (output)
                object->setPendingOutput(buffer);
            else
                object->setPendingInput(buffer);
        }
        if (column >= 0) break;
    }
}

void ModuleTable::addPatchRoute(const char* label, int row, InBuffer2_c* bufferA,
                                InBuffer2_c* bufferB)
{
    patchBay.addRouteAnyRange(label, row, bufferA, bufferB, nullptr, -1, -1);
}

void ModuleTable::addConditionalPatchRoute(const char* label, int row, int indexLow, int indexHigh,
                                           InBuffer2_c* bufferA, InBuffer2_c* bufferB,
                                           Part_c* module, int paramIndex, int paramValue)
{
    patchBay.addRoute(label, row, indexLow, indexHigh, bufferA, bufferB, module, paramIndex,
                      paramValue);
}

void ModuleTable::evaluatePatchRoutes(int part)
{
    patchBay.evaluate(part);
}

void ModuleTable::evaluatePatchRoutesFor(Part_c* module, int part)
{
    patchBay.refreshListener(module, part);
}

// Frees the pointer arrays but not the modules, which the table doesn't own. The listener entries
// point into those arrays, so they are emptied in the same call.
void ModuleTable::clearModuleTable()
{
    for (ModuleRow& r : moduleRows)
        r = ModuleRow{};
    patchListeners.fill({});
    moduleRowCount = 0;
    busBuffers.fill(nullptr);
    busBufferCount = 0;
}

// Also reaches objects in rows whose last column is still missing, since it checks only for null
// places.
void ModuleTable::handRateToModuleRows(float rateHz)
{
    for (int row = 0; row < moduleRowCount; ++row)
    {
        const ModuleRow& r = moduleRows[row];
        if (!r.objects) continue;
        for (int column = 0; column < r.count; ++column)
            if (Part_c* object = r.objects[column]) object->setSampleRate(rateHz);
    }
}
