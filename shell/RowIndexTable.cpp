// Module-row numbers kept by a product during registration.
#include "shell/RowIndexTable.h"

#include <new>

RowIndexTable::RowIndexTable(int count) : count(count > 0 ? count : 0)
{
    // The spare place keeps the size at least 1. A failed allocation gives null, which turns the
    // table into an empty one.
    rows.reset(new (std::nothrow) int32_t[static_cast<size_t>(this->count) + 1]);
    if (!rows)
    {
        this->count = 0;
        return;
    }
    for (int i = 0; i <= this->count; ++i)
        rows[i] = -1;
}

int32_t* RowIndexTable::at(int i)
{
    return rows && i >= 0 && i < count ? &rows[i] : nullptr;
}

int32_t RowIndexTable::get(int i) const
{
    // A refused index reads as 0, but an unwritten place reads as -1.
    return rows && i >= 0 && i < count ? rows[i] : 0;
}

void RowIndexTable::release()
{
    rows.reset();
    count = 0;
}
