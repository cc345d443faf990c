// A small table of module-row numbers that a product fills while it registers
// its rows: count places (plus one spare), all -1 until written.
#pragma once

#include <cstdint>
#include <memory>

class RowIndexTable
{
public:
    explicit RowIndexTable(int count);

    // Address of place i, null outside 0..count-1 or after release.
    int32_t* at(int i);
    // Value of place i, 0 outside 0..count-1 or after release.
    int32_t get(int i) const;
    void release();
    int size() const { return count; }

private:
    int count;                       // places in use, 0 after release
    std::unique_ptr<int32_t[]> rows; // count + 1 places
};
