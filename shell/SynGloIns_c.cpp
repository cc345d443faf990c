/*
 * Describes the parameters each part has: their names, ranges, defaults and, for choices, the
 * texts shown. The constructor only keeps the program and output counts, and declareParameters
 * later turns them into upper limits. The output and choke texts are built during the declaration,
 * each before the parameter that uses it. A set that is already declared is left alone, so asking
 * again changes nothing. Other code addresses these parameters by index, which makes their order
 * part of the contract.
 */
#include "shell/SynGloIns_c.h"

#include "core/ParaSet_c.h"

#include "shell/SynGlo_c.h"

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

// Joins fixed cells of three characters without separators, stereo pairs first: two pairs and one
// mono output give "S01S02M01". The width has to match the 3 given to "Output Selection".
void SynGloIns_c::buildOutputNames()
{
    // Starting from empty keeps a second call from appending the names twice.
    outputNames.clear();
    auto add = [this](char kind, int n)
    {
        outputNames += kind;
        // Keeps the last two digits only, so 7 becomes "07" and 100 would become "00".
        outputNames += static_cast<char>('0' + n / 10 % 10);
        outputNames += static_cast<char>('0' + n % 10);
    };
    for (int j = 1; j <= stereoPairs; ++j)
        add('S', j);
    for (int k = 1; k <= monoOutputs; ++k)
        add('M', k);
}

void SynGloIns_c::declareParameters(ParaSet_c*& holder, int setCount)
{
    createParaSet(holder, setCount, kParameterCount);
    ParaSet_c* set = getParaSet();
    // Returns before the texts are rebuilt, so names handed to an earlier declaration are not
    // disturbed.
    if (!set || set->isDeclared()) return;
    buildOutputNames();
    const int outputCount = totalOutputs;
    Parameter_c* p = set->getRow(0);
    // Programs count from 0: with 128 programs the highest value is 127.
    const int lastProgram = programCount - 1;
    p[0].defineNumeric("Version", "", 0.0f, 200, 9900, 2, 200);
    p[1].defineNumeric("Program", "", 0.0f, 0, lastProgram, 0, 0);
    p[2].defineOnOff("Unused", 1);
    p[3].defineNumeric("Unused", "", 0.0f, 0, 99, 0, 0);
    p[4].defineOnOff("Mute", 0);
    p[5].defineOnOff("Solo", 0);
    p[6].defineNumeric("NotesOn", "", 0.0f, 0, 8, 0, 0);
    // Has to run before the next definition, which takes its upper limit and both name lists from
    // the parsed rows.
    chokeNames.parse(kChokeRows, 0);
    p[7].defineEnum("Choke", "", 0, chokeNames.getCount() - 1, 3, 0, chokeNames.getNames(),
                    chokeNames.getAltNames());
    p[8].defineInteger("InsChIdx", 0, 16, 16);
    p[9].defineNumeric("Unused", "", 0.0f, -99999999, 99999999, 0, 0);
    p[10].defineOnOff("Edited", 0);
    p[11].defineOnOff("Legato", 0);
    p[12].defineNumeric("Pitch Bend Up Amount", "semitones", 0.0f, 0, 24, 0, 2);
    p[13].defineText("Unused", false, false);
    p[14].defineText("Preset Load Path", false, false);
    p[15].defineText("Preset Save Path", false, false);
    p[16].defineText("Global Display", false, false);
    p[17].defineNote("Trigger", 0, 127, 0, 36);
    p[18].defineNumeric("Bank", "", 0.0f, 0, lastProgram, 0, 0);
    p[19].defineNote("Note Lo", 0, 127, 0, 0);
    p[20].defineNote("Note Lo", 0, 127, 0, 127); // the highest key, under the same name
    p[21].defineNumeric("Velo Lo", "", 0.0f, 1, 127, 0, 1);
    p[22].defineNumeric("Velo Hi", "", 0.0f, 1, 127, 0, 127);
    p[23].defineNumeric("Unused", "", 0.0f, -24, 24, 0, 0);
    // The range -1 to 24 makes 26 choices of four characters, so the cell text needs 104
    // characters in step with it.
    p[24].defineNumeric("Unused", "", 0.0f, -127, 127, 0, 0);
    p[25].defineEnum("Pitch Bend Down Amount", "semitones", -1, 24, 4, -1, kPitchBendDownCells,
                     nullptr);
    // These places stay filled so that "Master Vol" and everything after it keep their indexes.
    for (int i = 26; i <= 29; ++i)
        p[i].defineOnOff("Unused", 1);
    p[30].defineDecibel("Master Vol", -24, 6, 0, true);
    // The value picks a cell by position: with two pairs and one mono output, 0 and 1 are the
    // pairs and 2 is "M01".
    p[31].defineEnum("Output Selection", "", 0, outputCount - 1, 3, 0, outputNames.c_str(),
                     nullptr);
    p[32].defineNumeric("MIDI Mod Wheel", "", 0.0f, 0, 127, 0, 0);
    p[33].defineOnOff("Usage Velocity", 0);
    p[34].defineOnOff("Usage ModWheel", 0);
    p[35].defineOnOff("Usage PitWheel", 0);
    p[36].defineOnOff("Usage AT/Pressure", 0);
    p[37].defineOnOff("Indicator Any-MIDI-Received", 0);
    p[38].defineOnOff("Glo Display Active", 0);
    set->finishDeclaration();
}
