// One Brunholt voice filter on a VoiceRig: parameters declared at a rate, the
// buses bound, note starts, the gain of a steady sine, and a table of
// per-type gain ranges.
#pragma once

#include "core/ParaSet_c.h"

#include "VoiceModuleRig.h"

#include <gtest/gtest.h>

#include <vector>

namespace importtest
{

template <class Filter> struct FilterRig
{
    Filter filter;
    ParaSet_c* holder = nullptr;
    VoiceRig rig;

    // The fixture attaches the streams next, then calls bind or bindTyped.
    explicit FilterRig(float rate)
    {
        filter.declareParameters(holder, 1);
        filter.setSampleRate(rate);
    }
    void bind() { rig.bind(filter); }
    // Binds, sets the type parameter and starts a note.
    void bindTyped(int typeIndex, int type)
    {
        rig.bind(filter);
        filter.setInt(0, typeIndex, type);
        start();
    }
    void start(bool legato = false, int key = 60)
    {
        Note_c note;
        note.setKeyVelocity(key, 100);
        filter.startNote(0, note, legato ? 1 : 0);
    }
    // Gain of a steady sine of `hz` through a fresh note (the second input
    // moving the cutoff when given).
    double gain(double hz, float amplitude = 0.1f, const std::vector<float>* second = nullptr)
    {
        start();
        const auto x = sine(8192, hz, 44100.0, amplitude);
        return sineGain(x, rig.run(filter, x, kFrames, second));
    }
};

struct TypeGain
{
    int type;
    double hz, low, high;
};

// Each case through a fresh Fixture(type) at a steady cutoff value.
template <class Fixture, size_t N> void expectTypeGains(const TypeGain (&table)[N], float cutoff)
{
    for (const TypeGain& t : table)
    {
        Fixture f(t.type);
        f.rig.cutoff = steady(cutoff);
        const double g = f.gain(t.hz);
        EXPECT_GE(g, t.low) << t.type << " at " << t.hz;
        EXPECT_LE(g, t.high) << t.type << " at " << t.hz;
    }
}

} // namespace importtest
