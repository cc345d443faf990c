#include "import/EnvADSFR_c.h"

const ModParamDecl EnvADSFR_c::kParams[kParamCount] = {
    {"Version", "", 200, 9900, 2, 200, 0},
    {"A Time", "sec", 1, 10000, 3, 1, 4},
    {"D Time", "sec", 1, 10000, 3, 1, 4},
    {"S Level", "", 0, 1000, 3, 1000, 2},
    {"F Time", "", -1000, 1000, 2, 0, 0},
    {"R Time", "sec", 1, 10000, 3, 1, 4},
    {"Pitch Scal", "%", -100, 100, 0, 0, 0},
    {"Veloc.Scal", "%", -100, 100, 0, 0, 0},
    {"Velocity Attack", "", 0, 1, 0, 1, 0, nullptr, 0, true},
    {"Log Decay", "", 0, 1, 0, 1, 0, nullptr, 0, true},
    {"A c", "", 15, 185, 2, 71, 0},
    {"D c", "", 15, 185, 2, 33, 0},
    {"F c", "", 15, 185, 2, 90, 0},
    {"R c", "", 15, 185, 2, 33, 0},
    {"Sync", "", 0, 1, 0, 0, 0, nullptr, 0, true},
    {"ASync", "16th", 0, 9600, 2, 100, 0},
    {"DSync", "16th", 0, 9600, 2, 100, 0},
    {"FSync", "16th", -9600, 9600, 2, 0, 0},
    {"RSync", "16th", 0, 9600, 2, 100, 0},
};

EnvADSFR_c::EnvADSFR_c() = default;
EnvADSFR_c::~EnvADSFR_c() = default;

void EnvADSFR_c::declareParameters(ParaSet_c*& holder, int setCount)
{
    declareFrom(holder, setCount, kParams, kParamCount);
}
