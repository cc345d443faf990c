// Drives one Brunholt modulator as a voice's control loop would: the
// modulator's outputs live here, every control tick adds the step to the
// value and counts down, and run() is called when the count has run out.
// Every tick's value is recorded, so the tests measure the output.
#pragma once

#include "instrument/Modulator_c.h"
#include "core/ParaSet_c.h"
#include "core/HostTempo.h"

#include <vector>

template <class M> struct SourceModulatorRig
{
    static constexpr float kSampleRateHz = 44100.0f; // control rate 5512.5 Hz

    M module;
    ParaSet_c* holder = nullptr;
    float value = 0.0f;
    float step = 0.0f;
    int count = 0;
    std::vector<float> trace;

    SourceModulatorRig()
    {
        module.declareParameters(holder, 1);
        module.setSampleRate(kSampleRateHz);
        module.bindOutputs(&value, &step, &count);
    }
    ~SourceModulatorRig() { resetSharedTempo(); }

    void set(int index, int v) { module.setInt(0, index, v); }
    static Note_c note(int key, int velocity)
    {
        Note_c n;
        n.key = key;
        n.velocity = velocity;
        return n;
    }
    void noteOn(int key = 60, int velocity = 64, bool reuse = false, bool legato = false)
    {
        module.noteOn(0, note(key, velocity), reuse ? 1 : 0, legato ? 1 : 0);
    }
    void noteOff(int key = 60) { module.noteOff(0, note(key, 0)); }
    // n control ticks; the value after each goes to the trace.
    void ticks(int n)
    {
        for (int k = 0; k < n; ++k)
        {
            value += step;
            if (--count <= 0) module.run();
            trace.push_back(value);
        }
    }
    // Ticks until the count is at least `beyond` (a hold) or `limit` ticks passed.
    int ticksUntilHold(int limit, int beyond = 1000000)
    {
        int k = 0;
        while (k < limit && count < beyond)
        {
            ticks(1);
            ++k;
        }
        return k;
    }
};
