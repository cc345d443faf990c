// Feeds arbitrary bytes to the tagged parameter block reader as a record of a
// set holding every stored kind, then checks that what the set writes back has
// the size the sizer announced. The first byte picks the row, the range step
// and the lock state, so short, strided and locked reads are exercised too.
#include "core/ParaSet_c.h"
#include "core/ParaSetMCFACT_c.h"
#include "tests/core/EveryKindSet.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static ParaSet_c* set = []
    {
        auto* s = new ParaSet_c(0x54455354u, 2, everykind::kColumns);
        everykind::declare(*s);
        return s;
    }();
    if (size < 1) return 0;
    const uint8_t control = data[0];
    const int row = control & 1;
    const int step = 1 + ((control >> 1) & 3);
    const int first = (control >> 3) & 7;
    // The record follows the control byte; copy it so reads past it are caught.
    std::vector<uint8_t> record(data + 1, data + size);
    int32_t order = record.size() >= 12 ? static_cast<int32_t>(ParaSet_c::getWord(&record[8])) : 0;
    uint32_t sizeWord = record.size() >= 8 ? ParaSet_c::getWord(&record[4]) : 0;
    ParaSetMCFACT_c::unscrambleHeader(order, sizeWord);

    set->setLocked((control & 0xC0) == 0xC0);
    set->resetSet(row);
    set->readRange(record.data(), static_cast<int64_t>(record.size()), row, first,
                   everykind::kColumns - 1, step);
    set->setLocked(false);

    std::vector<uint8_t> out(static_cast<size_t>(set->sizeOfSet(row)));
    if (set->writeSet(out.data(), row) != static_cast<int64_t>(out.size())) std::abort();
    std::string shown;
    for (int i = 0; i < everykind::kColumns; ++i)
        set->formatCurrent(row, i, shown);
    return 0;
}
