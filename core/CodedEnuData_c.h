// Builds an enumeration's entry names and its older alternative names from a
// row table, so that entries renamed over time still read back from old
// programs. Row table: one row per entry - the current name, one text per
// alternative column, a null pointer - ended by a row whose first pointer is
// null. Every text has the cell width, the length of the very first name.
// The results are handed to Parameter_c::defineEnum.
#pragma once

#include <vector>

class CodedEnuData_c
{
public:
    static constexpr int kMaxRows = 256;
    static constexpr int kMaxColumns = 10;

    CodedEnuData_c() = default;
    explicit CodedEnuData_c(const char* const* table) { parse(table, 0); }
    virtual ~CodedEnuData_c() = default;
    CodedEnuData_c(const CodedEnuData_c&) = delete;
    CodedEnuData_c& operator=(const CodedEnuData_c&) = delete;

    // Builds names and alternative names with room for `extraRows` appended entries.
    virtual void parse(const char* const* table, int extraRows);
    // Adds one entry; refused when full or when a text has not exactly the cell width.
    virtual bool append(const char* name, const char* altName);
    virtual const char* getNames() const { return names_.empty() ? nullptr : names_.data(); }
    virtual int getCount() const { return rows_; }
    // Null-terminated list of alternative cell strings; null without alternative columns.
    virtual const char* const* getAltNames() const
    {
        return columns_ > 0 ? altPointers_.data() : nullptr;
    }
    virtual void clear();
    virtual void initFields();
    virtual void freeAll();
    // Rows before the terminating row (at most kMaxRows); also stores the column count.
    virtual int countRows(const char* const* table);
    // Non-null texts after the first name of row 0 (at most kMaxColumns).
    virtual int countColumns(const char* const* table) const;

    int getCellWidth() const { return cellWidth_; }

private:
    void putCell(std::vector<char>& cells, int row, const char* text) const;

    std::vector<char> names_;              // capacity x cell width + 1 characters
    std::vector<std::vector<char>> alts_;  // one cell string per alternative column
    std::vector<const char*> altPointers_; // alts_ data pointers, null-terminated
    int columns_ = 0;                      // alternative columns, 0..kMaxColumns
    int rows_ = 0;                         // entries, 1..kMaxRows once parsed
    int capacity_ = 0;                     // rows_ plus the extra rows asked for
    int cellWidth_ = 0;
};
