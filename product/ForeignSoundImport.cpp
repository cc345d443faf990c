/*
 * Holds the importer factory in one process-wide atomic pointer, null until the setter stores one.
 */
#include "product/ForeignSoundImport.h"

#include <atomic>

namespace
{
std::atomic<ForeignSoundImportMaker> makerSlot{nullptr};
}

void setForeignSoundImportMaker(ForeignSoundImportMaker maker)
{
    makerSlot.store(maker);
}

ForeignSoundImportMaker getForeignSoundImportMaker()
{
    return makerSlot.load();
}
