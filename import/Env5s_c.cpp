#include "import/Env5s_c.h"

const ModParamDecl Env5s_c::kParams[kParamCount] = {
    {"Version", "", 200, 9900, 2, 200, 0},
    {"P0 Time", "sec", 1, 10000, 3, 1, 4},
    {"P0 Level", "%", 0, 100, 0, 100, 0},
    {"P1 Time", "sec", 1, 10000, 3, 1, 4},
    {"P1 Level", "%", 0, 100, 0, 100, 0},
    {"P2 Time", "sec", 1, 10000, 3, 1, 4},
    {"P2 Level", "%", 0, 100, 0, 100, 0},
    {"P3 Time", "sec", 1, 10000, 3, 1, 4},
    {"P3 Level", "%", 0, 100, 0, 100, 0},
    {"Rel.Time", "sec", 1, 10000, 3, 1, 4},
    {"Rel.Level", "%", 0, 100, 0, 0, 0},
    {"Pitch Scal", "%", -100, 100, 0, 0, 0},
    {"Veloc.Scal", "%", -100, 100, 0, 0, 0},
    {"", "", 0, 1, 0, 0, 0, "11", 1},
    {"Loop", "", 0, 1, 0, 0, 0, nullptr, 0, true},
    {"Sync", "", 0, 1, 0, 0, 0, nullptr, 0, true},
    {"P0 Sync", "16th", 0, 9600, 2, 100, 0},
    {"P1 Sync", "16th", 0, 9600, 2, 100, 0},
    {"P2 Sync", "16th", 0, 9600, 2, 100, 0},
    {"P3 Sync", "16th", 0, 9600, 2, 100, 0},
    {"Rel.Sync", "16th", 0, 9600, 2, 100, 0},
};

Env5s_c::Env5s_c() = default;
Env5s_c::~Env5s_c() = default;

void Env5s_c::declareParameters(ParaSet_c*& holder, int setCount)
{
    declareFrom(holder, setCount, kParams, kParamCount);
}
