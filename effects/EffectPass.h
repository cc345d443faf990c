// The render pass every slot effect shares, the handshake that guards it, and
// the wet/dry ramp most effects mix with.
//
// Use, in an effect derived from VariatorInst_c (the effect's constructor sets
// inputCount_ and calls resetInputs, so every input reads a block):
//
//   void MyFx_c::renderEffect(int n)
//   {
//       runEffectPass(*this, n,
//           [&] { wet_.pass(); },                      // once per pass
//           [&](const EffectTick& t) {                 // first sample, then every 8th
//               wet_.tick(t.input(0));                 // one value per tick per input
//               lfo_.advance(t.samples);               // min(samples left, 8)
//           },
//           [&](float inL, float inR, float& outL, float& outR) {  // every sample
//               wet_.sample();
//               outL = wet_.dry() * inL + wet_.wet() * processL(inL);
//               outR = ...;
//           });
//   }
//
// The three callables are inlined into the loop: no virtual call per sample.
// The outputs are added into the output bus, or stored over it when the
// effect's storesSamples() says so (asked once per pass). When the pass does
// not run (stopped, inactive, a bus missing) nothing is written and no
// callable but possibly the first is called.
//
// Work outside the pass (an idle call, a pass of a shape of its own) guards
// itself the same way with EffectBlock, or uses runEffectIdle.
//
// Buffers a pass reads are freed or replaced only with the pass shut out:
// Part_c::deactivateAndWait, change them, then the activation (the base
// setSampleRate runs it).
#pragma once

#include "effects/EffectMath.h"
#include "instrument/InBuffer2_c.h"
#include "instrument/VariatorInst_c.h"
#include "core/TakeFlag.h"

#include <algorithm>
#include <atomic>

// The render handshake: beginBlock first (raises busy, backs out when the
// module is stopped), then the active flag. A module that deactivates and
// waits while busy therefore never has a pass inside its buffers.
class EffectBlock
{
public:
    explicit EffectBlock(Part_c& part) : part_(part), running_(part.beginBlock())
    {
        if (running_ && !part.isActive())
        {
            part.endBlock();
            running_ = false;
        }
    }
    ~EffectBlock()
    {
        if (running_) part_.endBlock();
    }
    EffectBlock(const EffectBlock&) = delete;
    EffectBlock& operator=(const EffectBlock&) = delete;

    explicit operator bool() const { return running_; }

private:
    Part_c& part_;
    bool running_;
};

// What a control tick sees.
struct EffectTick
{
    const VariatorInst_c& fx;
    int samples; // min(samples left in the pass including this one, 8)
    bool first;  // the pass's first tick

    // The value of modulation input i for this tick.
    float input(int i) const { return fx.readInput(i); }
};

// One control tick's share of the way from current to goal, limited to
// +-limit per sample: the wet ramp's step, and the delays' other ramps.
inline float wetRampStep(float goal, float current, float limit = 0.01f)
{
    return std::clamp((goal - current) * 0.125f, -limit, limit);
}

// Wet and dry levels: the target (wet parameter x 0.01) is written by the
// parameter reaction on any thread; the base follows it by 1 % per pass; each
// control tick aims the wet level at base + 0.5 x modulation (clamped to 0..1)
// in steps of at most 0.01 per sample; dry is 1 - wet. A restart starts the
// wet level at 0 with the base at the target, so the effect fades in. A
// settle (a program load) puts base and wet level at the target at once: the
// first note after a load hears the program as it stays, not a fade from dry.
class EffectWetDry
{
public:
    // Any thread.
    void setTarget(float wet) { target_.store(wet, std::memory_order_relaxed); }
    float getTarget() const { return target_.load(std::memory_order_relaxed); }
    void restart() { restart_.store(true, std::memory_order_relaxed); }
    void settle() { settle_.store(true, std::memory_order_release); }

    // Audio thread: once per pass, before the first tick.
    void pass()
    {
        const float target = target_.load(std::memory_order_relaxed);
        if (restart_.exchange(false, std::memory_order_relaxed))
        {
            base_ = target;
            wet_ = 0.0f;
            dry_ = 1.0f;
            step_ = 0.0f;
        }
        // Taken after a restart of the same load, which it overrides.
        if (takeFlag(settle_))
        {
            base_ = target;
            wet_ = std::clamp(target, 0.0f, 1.0f);
            dry_ = 1.0f - wet_;
            step_ = 0.0f;
            return;
        }
        smoothTowards(base_, target);
    }
    void tick(float modulation)
    {
        const float goal = std::clamp(base_ + 0.5f * modulation, 0.0f, 1.0f);
        step_ = wetRampStep(goal, wet_);
    }
    void sample()
    {
        wet_ += step_;
        dry_ = 1.0f - wet_;
    }

    float wet() const { return wet_; }
    float dry() const { return dry_; }
    float base() const { return base_; }

private:
    // shared: atomics
    std::atomic<float> target_{0.0f};
    std::atomic<bool> restart_{true};
    std::atomic<bool> settle_{false};
    // audio thread only
    float base_ = 0.0f;
    float wet_ = 0.0f;
    float dry_ = 1.0f;
    float step_ = 0.0f; // per sample, -0.01 .. 0.01
};

namespace effectpass_detail
{
template <bool Store, class OnTick, class OnSample>
inline void loop(VariatorInst_c& fx, int n, const float* inL, const float* inR, float* outL,
                 float* outR, OnTick& onTick, OnSample& onSample)
{
    for (int i = 0; i < n; ++i)
    {
        if ((i & 7) == 0)
        {
            onTick(EffectTick{fx, std::min(n - i, 8), i == 0});
            fx.advanceInputs();
        }
        float l = 0.0f;
        float r = 0.0f;
        onSample(inL[i], inR[i], l, r);
        if constexpr (Store)
        {
            Part_c::writeSample(outL, l);
            Part_c::writeSample(outR, r);
        }
        else
        {
            Part_c::accumulateSample(outL, l);
            Part_c::accumulateSample(outR, r);
        }
    }
}

inline bool fits(const InBuffer2_c& bus, int n)
{
    return n <= bus.getCapacity() - bus.getWriteOffset();
}
} // namespace effectpass_detail

// One render pass of n samples (at most one sub-block): the handshake,
// onPass(), the output bus opened for writing and the input bus for reading,
// the inputs rewound, then per sample a tick on every 8th (the first
// included), onSample, and the output added (or stored).
template <class OnPass, class OnTick, class OnSample>
inline void runEffectPass(VariatorInst_c& fx, int n, OnPass&& onPass, OnTick&& onTick,
                          OnSample&& onSample)
{
    if (n <= 0) return;
    EffectBlock block(fx);
    if (!block) return;
    onPass();
    InBuffer2_c* out = fx.outputBus();
    InBuffer2_c* in = fx.inputBus();
    if (!out || !in || !effectpass_detail::fits(*out, n) || !effectpass_detail::fits(*in, n))
        return;
    float* outL = nullptr;
    float* outR = nullptr;
    if (!out->getStereoWrite(&outL, &outR)) return;
    float* inL = nullptr;
    float* inR = nullptr;
    if (in->getStereoRead(&inL, &inR) && inL && inR && outL && outR)
    {
        fx.snapshotInputs();
        if (fx.storesSamples())
            effectpass_detail::loop<true>(fx, n, inL, inR, outL, outR, onTick, onSample);
        else
            effectpass_detail::loop<false>(fx, n, inL, inR, outL, outR, onTick, onSample);
    }
    out->endStereoWrite();
}

// The same timing without buses, for idle calls that keep oscillators and
// ramps running while the rack is silent: the handshake, onPass(), the inputs
// rewound, then per sample a tick on every 8th and onStep().
template <class OnPass, class OnTick, class OnStep>
inline void runEffectIdle(VariatorInst_c& fx, int n, OnPass&& onPass, OnTick&& onTick,
                          OnStep&& onStep)
{
    if (n <= 0) return;
    EffectBlock block(fx);
    if (!block) return;
    onPass();
    fx.snapshotInputs();
    for (int i = 0; i < n; ++i)
    {
        if ((i & 7) == 0)
        {
            onTick(EffectTick{fx, std::min(n - i, 8), i == 0});
            fx.advanceInputs();
        }
        onStep();
    }
}
