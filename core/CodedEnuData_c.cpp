/*
 * Packs a pointer table of equal-width texts into contiguous cell strings, one for the names and
 * one per alternative column. parse measures the table, sizes the strings for their final capacity
 * and fills them in row order; append then fills the next spare cell. No string grows after parse,
 * so the pointers behind getAltNames stay valid until freeAll or the next parse.
 */
#include "core/CodedEnuData_c.h"

#include <cstring>

int CodedEnuData_c::countColumns(const char* const* table) const
{
    if (!table || !table[0]) return 0;
    int n = 0;
    while (n < kMaxColumns && table[1 + n])
        ++n;
    return n;
}

int CodedEnuData_c::countRows(const char* const* table)
{
    // Must come first, as the stride depends on it: two alternatives give 4, so row 3 starts at
    // table[12].
    columns_ = countColumns(table);
    if (!table) return 0;
    const int stride = columns_ + 2; // name, alternatives, null
    int rows = 0;
    while (rows < kMaxRows && table[static_cast<size_t>(rows) * stride])
        ++rows;
    return rows;
}

void CodedEnuData_c::putCell(std::vector<char>& cells, int row, const char* text) const
{
    // A text shorter than the cell is blank-padded rather than read past.
    char* cell = cells.data() + static_cast<size_t>(row) * cellWidth_;
    const size_t n = text ? strnlen(text, static_cast<size_t>(cellWidth_)) : 0;
    std::memcpy(cell, text, n);
    std::memset(cell + n, ' ', static_cast<size_t>(cellWidth_) - n);
    // The terminator lands on the first byte of the following cell, so cells must be written in
    // ascending row order.
    cell[cellWidth_] = 0;
}

void CodedEnuData_c::parse(const char* const* table, int extraRows)
{
    // Rejected input returns before freeAll, so the previous entries survive.
    if (!table || !table[0] || table[0][0] == 0 || extraRows < 0) return;
    freeAll();
    initFields();
    cellWidth_ = static_cast<int>(std::strlen(table[0]));
    const int rows = countRows(table);
    if (rows == 0) return;
    rows_ = rows;
    capacity_ = rows + extraRows;
    const int stride = columns_ + 2;
    const size_t size = static_cast<size_t>(cellWidth_) * capacity_ + 1;
    names_.assign(size, 0);
    alts_.assign(static_cast<size_t>(columns_), std::vector<char>(size, 0));
    for (int r = 0; r < rows; ++r)
    {
        const char* const* row = table + static_cast<size_t>(r) * stride;
        putCell(names_, r, row[0]);
        for (int c = 0; c < columns_; ++c)
            putCell(alts_[static_cast<size_t>(c)], r, row[1 + c]);
    }
    for (auto& column : alts_)
        altPointers_.push_back(column.data());
    altPointers_.push_back(nullptr);
}

bool CodedEnuData_c::append(const char* name, const char* altName)
{
    if (!name || rows_ + 1 > capacity_ || static_cast<int>(std::strlen(name)) != cellWidth_)
        return false;
    if (altName && static_cast<int>(std::strlen(altName)) != cellWidth_) return false;
    putCell(names_, rows_, name);
    // Only the first alternative column takes altName; further columns repeat the name, which
    // keeps them at the same row count.
    for (int c = 0; c < columns_; ++c)
        putCell(alts_[static_cast<size_t>(c)], rows_, c == 0 && altName ? altName : name);
    ++rows_;
    return true;
}

void CodedEnuData_c::clear()
{
    freeAll();
    initFields();
}

void CodedEnuData_c::initFields()
{
    columns_ = 0;
    rows_ = 0;
    capacity_ = 0;
    cellWidth_ = 0;
}

void CodedEnuData_c::freeAll()
{
    // Swapping with an empty vector releases the storage, which vector::clear would keep as
    // capacity.
    std::vector<char>().swap(names_);
    std::vector<std::vector<char>>().swap(alts_);
    std::vector<const char*>().swap(altPointers_);
}
