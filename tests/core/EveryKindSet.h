// A parameter set with one column of every stored kind, declared the way a
// module declares its set; shared by the block tests and the block fuzz target.
#pragma once

#include "core/ParaSet_c.h"

namespace everykind
{

constexpr int kColumns = 12;
inline const char* const kOldShapeNames[] = {"SinTriRmpSqu", nullptr};

inline void declare(ParaSet_c& set)
{
    Parameter_c* r = set.getRow(0);
    r[0].defineNumeric("Version", "", 0.0f, 0, 9900, 2, 200);
    r[1].defineEnum("Shape", "", 0, 3, 3, 0, "SinTriSawSqr", kOldShapeNames);
    r[2].defineInteger("Channel", 0, 16, 16);
    r[3].defineNote("Key", 0, 127, 0, 60);
    r[4].defineDecibel("Level", -54, 12, 0, true);
    r[5].defineOnOff("Active", 1);
    r[6].defineText("Path", true, false, "none");
    r[7].defineFloatArray("Curve", 3);
    r[8].defineBipolar("Pan", 0);
    r[9].defineNone("Scratch", 0, 10, 5);
    r[10].defineStringObject("File", false, false);
    r[11].defineNumeric("Cutoff", "Hz", 3.0f, 20, 20000, 0, 1000);
    set.finishDeclaration();
    set.resetAll();
}

} // namespace everykind
