#include "import/EnvDAD_c.h"

// Both times are called "D Time": the delay (1) and the decay (3).
const ModParamDecl EnvDAD_c::kParams[kParamCount] = {
    {"Version", "", 200, 9900, 2, 200, 0},
    {"D Time", "sec", 0, 10000, 3, 0, 4},
    {"A Time", "sec", 0, 10000, 3, 0, 4},
    {"D Time", "sec", 1, 10001, 3, 10001, 4},
    {"Pitch Scal", "%", -100, 100, 0, 0, 0},
    {"Veloc.Scal", "%", -100, 100, 0, 0, 0},
};

EnvDAD_c::EnvDAD_c() = default;
EnvDAD_c::~EnvDAD_c() = default;

void EnvDAD_c::declareParameters(ParaSet_c*& holder, int setCount)
{
    declareFrom(holder, setCount, kParams, kParamCount, kDecayTime);
}
