#include "import/LFOSimp_c.h"

#include "shell/NoteLengths.h"
#include "shell/ParaSet_c.h"

const char LFOSimp_c::kNoteValueCells[] = "Off  16/1*16/1 16/1T 8/1* 8/1  8/1T 4/1* 4/1  4/1T"
                                          " 2/1* 2/1  2/1T 1/1* 1/1  1/1T 1/2* 1/2  1/2T 1/4*"
                                          " 1/4  1/4T 1/8* 1/8  1/8T1/16*1/16 1/16T1/32*1/32 "
                                          "1/32T 1/64 5/16 7/16 9/16 5/8 11/1613/16 7/8 15/16";
static_assert(sizeof LFOSimp_c::kNoteValueCells == (LFOSimp_c::kNoteLast - LFOSimp_c::kNoteOff + 1) * kNoteCellWidth + 1);

const ModParamDecl LFOSimp_c::kParams[kParamCount] = {
    {"Version", "", 200, 9900, 2, 200, 0},
    {"S0 On/Off", "", 0, 1, 0, 1, 0, nullptr, 0, true},
    {"Waveform", "", 0, kWaveformCount - 1, 0, kTriangle, 0, "Sine  TriangSawtooSquareNoise Sam&Ho", 6},
    {"Frequency", "Hz", 1, 3200, 2, 100, 4},
    {"Sync", "", 0, 1, 0, 1, 0, nullptr, 0, true},
    {"Frequency", "Notes", kNoteOff, kNoteLast, 0, kNoteOff, 0, kNoteValueCells, kNoteCellWidth},
    {"Unused", "", 0, 96, 0, 0, 0},
    {"Reserve", "", 0, 1, 0, 0, 0},
    {"Reserve", "", 0, 1, 0, 0, 0},
    {"Unused", "", 0, 1, 0, 0, 0},
    {"Symmetry", "%", 4, 96, 2, 50, 0},
};

LFOSimp_c::LFOSimp_c() = default;
LFOSimp_c::~LFOSimp_c() = default;

void LFOSimp_c::declareParameters(ParaSet_c*& holder, int setCount)
{
    declareFrom(holder, setCount, kParams, kParamCount);
}

void LFOSimp_c::applySyncRule(Part_c& module, int set, int parameter)
{
    if (parameter != kSync && parameter != -1) return;
    if (module.getParaSet() == nullptr || module.isOn(set, kSync)) return;
    module.setInt(set, kNoteValue, kNoteOff);
    module.setBool(set, kSync, true);
}

void LFOSimp_c::onParamChanged(int set, int parameter)
{
    Part_c::onParamChanged(set, parameter);
    applySyncRule(*this, set, parameter);
}
