/*
 * Declares the columns of the per-part settings and fits some of their ranges to the instance.
 * declareParameters applies a constant table for the columns with fixed ranges, then defines
 * columns 1, 7, 18 and 31, which the table leaves out, from the constructor's counts and from two
 * name lists built on the spot. The name lists must be ready before the columns that take them,
 * and finishDeclaration comes after the last column. A set that is already declared is left as it
 * is.
 */
#include "core/SynGloIns_c.h"

#include "core/ParaDecl.h"
#include "core/ParaSet_c.h"

#include "core/SynGlo_c.h"

namespace
{

constexpr uint32_t kSyg1 = Part_c::makeTypeCode("SYG1");

// Current cell, older cell, end of row. Older programs stored "0", "X", "P",
// "N" for the first four entries and "5xx".."9xx" for the last five.
const char* const kChokeRows[] = {
    " - ",   "0  ",   nullptr, "me ",   "X  ",   nullptr, "prv",   "P  ",   nullptr, "nxt",
    "N  ",   nullptr, "1  ",   "1  ",   nullptr, "2  ",   "2  ",   nullptr, "3  ",   "3  ",
    nullptr, "4  ",   "4  ",   nullptr, "5  ",   "5xx",   nullptr, "6  ",   "6xx",   nullptr,
    "7  ",   "7xx",   nullptr, "8  ",   "8xx",   nullptr, "9  ",   "9xx",   nullptr, nullptr};

} // namespace

SynGloIns_c::SynGloIns_c(int programCount, int stereoPairs, int monoOutputs, int programCount2)
    : programCount(programCount), programCount2(programCount2),
      totalOutputs(stereoPairs + monoOutputs), stereoPairs(stereoPairs), monoOutputs(monoOutputs)
{
}

uint32_t SynGloIns_c::getTypeId() const
{
    return kSyg1;
}

void SynGloIns_c::buildOutputNames()
{
    outputNames.clear();
    // Two decimal digits are written whatever the number, so each cell stays three characters
    // wide: 7 gives "07" and 12 gives "12". The tens are taken modulo 10, so 100 would come out as
    // "00".
    auto add = [this](char kind, int n)
    {
        outputNames += kind;
        outputNames += static_cast<char>('0' + n / 10 % 10);
        outputNames += static_cast<char>('0' + n % 10);
    };
    // Stereo pairs come first, so the cell position is the output index: two pairs and one mono
    // output give "S01S02M01", where index 2 is the mono output.
    for (int j = 1; j <= stereoPairs; ++j)
        add('S', j);
    for (int k = 1; k <= monoOutputs; ++k)
        add('M', k);
}

void SynGloIns_c::declareParameters(ParaSet_c*& holder, int setCount)
{
    static constexpr ParaDecl kColumns[] = {
        pd::numeric(0, "Version", "", 0.0f, 200, 9900, 2, 200),
        pd::onOff(2, "Unused", 1),
        pd::numeric(3, "Unused", "", 0.0f, 0, 99, 0, 0),
        pd::onOff(4, "Mute", 0),
        pd::onOff(5, "Solo", 0),
        pd::numeric(6, "NotesOn", "", 0.0f, 0, 8, 0, 0),
        pd::integer(8, "InsChIdx", 0, 16, 16),
        pd::numeric(9, "Unused", "", 0.0f, -99999999, 99999999, 0, 0),
        pd::onOff(10, "Edited", 0),
        pd::onOff(11, "Legato", 0),
        pd::numeric(12, "Pitch Bend Up Amount", "semitones", 0.0f, 0, 24, 0, 2),
        pd::text(13, "Unused", false, false),
        pd::text(14, "Preset Load Path", false, false),
        pd::text(15, "Preset Save Path", false, false),
        pd::text(16, "Global Display", false, false),
        pd::note(17, "Trigger", 0, 127, 0, 36),
        pd::note(19, "Note Lo", 0, 127, 0, 0),
        pd::note(20, "Note Lo", 0, 127, 0, 127), // the highest key, under the same name
        pd::numeric(21, "Velo Lo", "", 0.0f, 1, 127, 0, 1),
        pd::numeric(22, "Velo Hi", "", 0.0f, 1, 127, 0, 127),
        pd::numeric(23, "Unused", "", 0.0f, -24, 24, 0, 0),
        pd::numeric(24, "Unused", "", 0.0f, -127, 127, 0, 0),
        pd::enumeration(25, "Pitch Bend Down Amount", "semitones", -1, 24, 4, -1,
                        kPitchBendDownCells),
        pd::onOff(26, "Unused", 1).forColumns(4),
        pd::decibel(30, "Master Vol", -24, 6, 0, true),
        pd::numeric(32, "MIDI Mod Wheel", "", 0.0f, 0, 127, 0, 0),
        pd::onOff(33, "Usage Velocity", 0),
        pd::onOff(34, "Usage ModWheel", 0),
        pd::onOff(35, "Usage PitWheel", 0),
        pd::onOff(36, "Usage AT/Pressure", 0),
        pd::onOff(37, "Indicator Any-MIDI-Received", 0),
        pd::onOff(38, "Glo Display Active", 0),
    };
    static_assert(pd::fitsColumns(kColumns, kParameterCount));
    createParaSet(holder, setCount, kParameterCount);
    ParaSet_c* set = getParaSet();
    // Returning here also skips buildOutputNames, so outputNames keeps whatever it held before the
    // call.
    if (!set || set->isDeclared()) return;
    buildOutputNames();
    const int outputCount = totalOutputs;
    pd::apply(*set, kColumns);
    // The ranges of these follow the instance: its program count, the choke
    // list built at run time and its outputs.
    Parameter_c* p = set->getRow(0);
    // Ranges include both ends, so 128 programs give 0 to 127. Program and Bank share this top.
    const int lastProgram = programCount - 1;
    p[1].defineNumeric("Program", "", 0.0f, 0, lastProgram, 0, 0);
    // The parse has to precede the next definition, which takes its top from the parsed count and
    // its two texts from the same list. The table holds thirteen rows: the four special entries,
    // then 1 to 9.
    chokeNames.parse(kChokeRows, 0);
    p[7].defineEnum("Choke", "", 0, chokeNames.getCount() - 1, 3, 0, chokeNames.getNames(),
                    chokeNames.getAltNames());
    p[18].defineNumeric("Bank", "", 0.0f, 0, lastProgram, 0, 0);
    // The top matches the last cell of outputNames, because totalOutputs is the sum of the two
    // counts the names are built from: three outputs give 0 to 2.
    p[31].defineEnum("Output Selection", "", 0, outputCount - 1, 3, 0, outputNames.c_str(),
                     nullptr);
    set->finishDeclaration();
}
