// Harmonic wave object base: holds the shared sine tables for its lifetime.
#include "engine/WaveROM4_c.h"

#include "engine/SharedSineTables.h"

WaveROM4_c::WaveROM4_c()
{
    sineTablesComplete_ = SharedSineTables::acquire();
}

WaveROM4_c::~WaveROM4_c()
{
    SharedSineTables::release();
}
