// Declaration tables applied to parameters: each record calls the define
// function of its kind with its arguments, so a table declares exactly what
// the same calls written out would.
#include "core/ParaDecl.h"

#include "core/ParaSet_c.h"
#include "core/Parameter_c.h"

#include <algorithm>

namespace pd
{

void apply(Parameter_c& p, const ParaDecl& d)
{
    // On/off, bipolar and ratio records pass no range on, so a minimum or maximum set in one of
    // them has no effect.
    switch (d.kind)
    {
    case ParaDecl::kNumeric:
        p.defineNumeric(d.name, d.unit, d.curve, d.minimum, d.maximum, d.decimals, d.defaultValue);
        break;
    case ParaDecl::kEnum:
        p.defineEnum(d.name, d.unit, d.minimum, d.maximum, d.width, d.defaultValue, d.names,
                     d.altNames);
        break;
    case ParaDecl::kOnOff:
        p.defineOnOff(d.name, d.defaultValue);
        break;
    case ParaDecl::kDecibel:
        p.defineDecibel(d.name, d.minimum, d.maximum, d.defaultValue, d.minusInfinity);
        break;
    case ParaDecl::kInteger:
        p.defineInteger(d.name, d.minimum, d.maximum, d.defaultValue);
        break;
    case ParaDecl::kNote:
        p.defineNote(d.name, d.minimum, d.maximum, d.decimals, d.defaultValue);
        break;
    case ParaDecl::kText:
        p.defineText(d.name, d.fileNameOnly, d.noExtension, d.names);
        break;
    case ParaDecl::kFloatArray:
        p.defineFloatArray(d.name, d.width);
        break;
    case ParaDecl::kBipolar:
        p.defineBipolar(d.name, d.defaultValue);
        break;
    case ParaDecl::kStringObject:
        p.defineStringObject(d.name, d.fileNameOnly, d.noExtension);
        break;
    case ParaDecl::kNone:
        p.defineNone(d.name, d.minimum, d.maximum, d.defaultValue);
        break;
    case ParaDecl::kRatio:
        p.defineRatio(d.name, d.defaultValue);
        break;
    }
    // Flags are only raised here, never cleared, and just these three bits are taken from the
    // record. The file-name and extension options travel as arguments of the text and
    // string-object calls instead.
    if (d.flags & ParaInfo::kMaxIsInfinite) p.setMaxIsInfinite(true);
    if (d.flags & ParaInfo::kMinIsMinusInfinity) p.setMinIsMinusInfinity(true);
    if (d.flags & ParaInfo::kNoteNames) p.setShowNoteNames(true);
}

void apply(Parameter_c* first, int count, std::span<const ParaDecl> table)
{
    if (!first) return;
    // Columns are clipped to 0..count-1: with count 8, a record at index 6 for 4 columns declares
    // 6 and 7. Records run in table order, so of two that overlap the later one is applied last.
    for (const ParaDecl& d : table)
        for (int i = std::max(d.index, 0); i < d.index + d.columns && i < count; ++i)
            apply(first[i], d);
}

void apply(ParaSet_c& set, std::span<const ParaDecl> table, int s)
{
    // For a row that does not exist getRow gives null, and the pointer overload then does nothing.
    apply(set.getRow(s), set.getParamsPerSet(), table);
}

bool declareSet(ParaSet_c* set, std::span<const ParaDecl> table)
{
    if (!set || set->isDeclared()) return false;
    // The order matters: finishDeclaration copies row 0 to the other rows, so the table must be
    // applied before it, and the reset comes last so that it works on declared columns.
    apply(*set, table);
    set->finishDeclaration();
    set->resetAll();
    return true;
}

} // namespace pd
