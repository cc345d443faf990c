// Stands in render-driver state a test cannot reach through a block: a
// position of the sample clock, a first rendered block, a measured peak.
#pragma once

#include "shell/RenderDriver.h"

struct RenderDriverProbe
{
    static void setSampleClock(RenderDriver& driver, int32_t frames)
    {
        driver.sampleClock = frames;
    }
    static void setRenderedSamples(RenderDriver& driver, int32_t frames)
    {
        driver.samplesRendered = frames;
    }
    static void setHeldPeak(RenderDriver& driver, float peak) { driver.heldPeak.store(peak); }
    static int audioBusyCount(const RenderDriver& driver) { return driver.audioBusyCount; }
};
