// Base of the harmonic wave objects. It holds the process-wide sine tables
// (one holder per object; the first builds them, the last frees them) and the
// pointer to the one-cycle waveform (2048 floats) that the editor's waveform
// display reads at every redraw.
#pragma once

#include "instrument/WaveBase_c.h"

class WaveROM4_c : public WaveBase_c
{
public:
    WaveROM4_c();
    ~WaveROM4_c() override;
    WaveROM4_c(const WaveROM4_c&) = delete;
    WaveROM4_c& operator=(const WaveROM4_c&) = delete;

    // Null until a wave is shown, and while the tables are missing.
    const float* getDisplayedWave() const { return displayedWave_; }
    // Where that pointer is kept, for a display that reads it at every redraw.
    const float* const* displayedWaveSource() const { return &displayedWave_; }
    bool sineTablesComplete() const { return sineTablesComplete_; }

protected:
    const float* displayedWave_ = nullptr; // 2048 floats, read with WavetableSet_c::readSample
    bool sineTablesComplete_ = false;
};
