// Base of every audio processor (effects, decimators, equaliser, limiter,
// voice filters): a module with an input bus (its active input buffer) and an
// output bus (the first buffer of its active side pair), a render hook the
// subclasses fill in, a bypass that passes the input through, and a tail:
// switched off, a variator keeps rendering getTailSeconds() more so delays and
// reverbs fade out, and switched on again within the tail it carries on
// without clearing its state.
#pragma once

#include "core/Part_c.h"

#include <cstdint>

class VariatorBase_c : public Part_c
{
public:
    VariatorBase_c();

    void resetState() override { onSuspend(); }

    // Renders when on, or while the tail after switching off lasts; true when
    // anything was rendered.
    virtual bool processWithTail(bool on, int n);
    virtual void renderEffect(int n) { (void)n; }
    // The tail only when nobody wrote into the input bus in this sub-block.
    virtual void processInput(int n);
    // Passes the input bus's content on to the output bus, without the block
    // handshake (see the definition).
    virtual void bypass(int n);
    virtual void setAuxiliary(void* auxiliary) { auxiliary_ = auxiliary; }
    virtual float getTailSeconds() const { return 0.1f; }
    // Called before the variator renders again after silence.
    virtual void clearEffectState() { markInitialised(); }
    // The master equaliser and the limiter store their samples instead of
    // adding them; asked once per block, so render loops need no per-sample
    // dispatch.
    virtual bool storesSamples() const { return false; }

    // Valid between beginBlock and endBlock.
    InBuffer2_c* inputBus() const { return input_; }
    InBuffer2_c* outputBus() const { return sideInput_; }
    bool wasOn() const { return wasOn_; }
    int32_t getTailRemaining() const { return tailRemaining_; }
    void* getAuxiliary() const { return auxiliary_; }

protected:
    bool wasOn_ = false;        // rendered as switched on in the previous sub-block
    int32_t tailRemaining_ = 0; // samples of tail still to render
    void* auxiliary_ = nullptr; // for the subclass
};
