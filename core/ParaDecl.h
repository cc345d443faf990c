// A parameter column's declaration as a constant record, so that a module
// lists its columns as one constexpr table, one line per parameter, indexed by
// its own column constants:
//
//   constexpr ParaDecl kColumns[] = {
//       pd::numeric(kRatio, "Ratio", ":1", 4.0f, 100, 4000, 2, 100),
//       pd::decibel(kOutVol, "Out Vol.", -18, 6, 0, false),
//       pd::onOff(kFirstUsed, "Used", 0).forColumns(4), // four columns alike
//   };
//   static_assert(pd::fitsColumns(kColumns, kParamCount));
//
// Each maker takes the arguments of the Parameter_c::define* call of the same
// kind; pd::apply declares a set's row from a table, pd::declareSet a whole
// set once.
#pragma once

#include "core/ParaInfo.h"

#include <cstdint>
#include <span>

class ParaSet_c;
class Parameter_c;

struct ParaDecl
{
    enum Kind : uint8_t
    {
        kNumeric,
        kEnum,
        kOnOff,
        kDecibel,
        kInteger,
        kNote,
        kText,
        kFloatArray,
        kBipolar,
        kStringObject,
        kNone,
        kRatio,
    };

    int index = 0;   // first column
    int columns = 1; // consecutive columns declared alike
    Kind kind = kNumeric;
    const char* name = nullptr;
    const char* unit = nullptr; // not owned; null when there is none
    float curve = 0.0f;
    int minimum = 0; // raw units; decibel: lowest whole decibel
    int maximum = 0; // raw units; decibel: highest whole decibel
    int decimals = 0;
    int defaultValue = 0;
    int width = 0;                         // enumeration cell width; float-array element count
    const char* names = nullptr;           // enumeration cells; default text of a text
    const char* const* altNames = nullptr; // older enumeration cells, null-terminated
    bool fileNameOnly = false;             // text, string object
    bool noExtension = false;              // text, string object
    bool minusInfinity = false;            // decibel: one step below the range is silence
    uint32_t flags = 0;                    // ParaInfo flags raised after the declaration

    constexpr ParaDecl forColumns(int count) const
    {
        ParaDecl d = *this;
        d.columns = count;
        return d;
    }
    constexpr ParaDecl withFlags(uint32_t mask) const
    {
        ParaDecl d = *this;
        d.flags |= mask;
        return d;
    }
    // The top of the range shows as infinite.
    constexpr ParaDecl maxIsInfinite() const { return withFlags(ParaInfo::kMaxIsInfinite); }
};

namespace pd
{

namespace detail
{
// What every maker sets: the first column, the kind and the name (with the
// default value of the kinds that have one).
constexpr ParaDecl head(int index, ParaDecl::Kind kind, const char* name, int defaultValue = 0)
{
    ParaDecl d;
    d.index = index;
    d.kind = kind;
    d.name = name;
    d.defaultValue = defaultValue;
    return d;
}

// A head with a range, for the kinds that have one.
constexpr ParaDecl ranged(int index, ParaDecl::Kind kind, const char* name, int min, int max,
                          int defaultValue)
{
    ParaDecl d = head(index, kind, name, defaultValue);
    d.minimum = min;
    d.maximum = max;
    return d;
}
} // namespace detail

constexpr ParaDecl numeric(int index, const char* name, const char* unit, float curve, int min,
                           int max, int decimals, int defaultValue)
{
    ParaDecl d = detail::ranged(index, ParaDecl::kNumeric, name, min, max, defaultValue);
    d.unit = unit;
    d.curve = curve;
    d.decimals = decimals;
    return d;
}

constexpr ParaDecl enumeration(int index, const char* name, const char* unit, int min, int max,
                               int cellWidth, int defaultValue, const char* names,
                               const char* const* altNames = nullptr)
{
    ParaDecl d = detail::ranged(index, ParaDecl::kEnum, name, min, max, defaultValue);
    d.unit = unit;
    d.width = cellWidth;
    d.names = names;
    d.altNames = altNames;
    return d;
}

constexpr ParaDecl onOff(int index, const char* name, int defaultValue)
{
    return detail::head(index, ParaDecl::kOnOff, name, defaultValue);
}

constexpr ParaDecl decibel(int index, const char* name, int lowestDb, int highestDb,
                           int defaultValue, bool minusInfinity)
{
    ParaDecl d = detail::ranged(index, ParaDecl::kDecibel, name, lowestDb, highestDb, defaultValue);
    d.minusInfinity = minusInfinity;
    return d;
}

constexpr ParaDecl integer(int index, const char* name, int min, int max, int defaultValue)
{
    return detail::ranged(index, ParaDecl::kInteger, name, min, max, defaultValue);
}

constexpr ParaDecl note(int index, const char* name, int min, int max, int decimals,
                        int defaultValue)
{
    ParaDecl d = detail::ranged(index, ParaDecl::kNote, name, min, max, defaultValue);
    d.decimals = decimals;
    return d;
}

constexpr ParaDecl text(int index, const char* name, bool fileNameOnly, bool noExtension,
                        const char* defaultText = nullptr)
{
    ParaDecl d = detail::head(index, ParaDecl::kText, name);
    d.fileNameOnly = fileNameOnly;
    d.noExtension = noExtension;
    d.names = defaultText;
    return d;
}

constexpr ParaDecl floatArray(int index, const char* name, int count)
{
    ParaDecl d = detail::head(index, ParaDecl::kFloatArray, name);
    d.width = count;
    return d;
}

constexpr ParaDecl bipolar(int index, const char* name, int defaultValue)
{
    return detail::head(index, ParaDecl::kBipolar, name, defaultValue);
}

constexpr ParaDecl stringObject(int index, const char* name, bool fileNameOnly, bool noExtension)
{
    ParaDecl d = detail::head(index, ParaDecl::kStringObject, name);
    d.fileNameOnly = fileNameOnly;
    d.noExtension = noExtension;
    return d;
}

constexpr ParaDecl none(int index, const char* name, int min, int max, int defaultValue)
{
    return detail::ranged(index, ParaDecl::kNone, name, min, max, defaultValue);
}

constexpr ParaDecl ratio(int index, const char* name, int defaultValue)
{
    return detail::head(index, ParaDecl::kRatio, name, defaultValue);
}

// Every record's columns lie in 0..columnCount-1 and no column is declared
// twice: what a table's static_assert checks.
constexpr bool fitsColumns(std::span<const ParaDecl> table, int columnCount)
{
    for (size_t a = 0; a < table.size(); ++a)
    {
        const ParaDecl& d = table[a];
        if (d.index < 0 || d.columns < 1 || d.index + d.columns > columnCount) return false;
        for (size_t b = 0; b < a; ++b)
        {
            const ParaDecl& e = table[b];
            if (d.index < e.index + e.columns && e.index < d.index + d.columns) return false;
        }
    }
    return true;
}

// The define call of the record's kind, then the record's extra flags.
void apply(Parameter_c& p, const ParaDecl& d);
// Declares `count` columns from `first` on from a table whose indexes count
// from `first`; a set whose rows repeat one block of columns applies one table
// per block.
void apply(Parameter_c* first, int count, std::span<const ParaDecl> table);
// Declares row `s` of `set` from a table; columns outside the row are skipped.
// Row 0's declarations reach the other rows at ParaSet_c::finishDeclaration.
void apply(ParaSet_c& set, std::span<const ParaDecl> table, int s = 0);
// A set not declared yet: declares row 0 from the table, hands it to every
// row and resets every value to its default. True when it declared.
bool declareSet(ParaSet_c* set, std::span<const ParaDecl> table);

} // namespace pd
