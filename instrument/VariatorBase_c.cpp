// The variator's tail, input processing and bypass.
#include "instrument/VariatorBase_c.h"

#include "instrument/InBuffer2_c.h"

VariatorBase_c::VariatorBase_c()
{
    setWantsSideBuffers(true);
}

bool VariatorBase_c::processWithTail(bool on, int n)
{
    if (on)
    {
        if (!wasOn_ && tailRemaining_ < 1) clearEffectState(); // starts from silence
        wasOn_ = true;
        renderEffect(n);
        return true;
    }
    if (wasOn_)
    {
        const float rate = getSampleRate();
        tailRemaining_ =
            rate > 0.0f ? static_cast<int32_t>(static_cast<double>(getTailSeconds()) * rate) : 0;
    }
    const bool rendered = tailRemaining_ > 0;
    if (rendered)
    {
        renderEffect(n);
        tailRemaining_ -= n;
    }
    wasOn_ = false;
    return rendered;
}

void VariatorBase_c::processInput(int n)
{
    if (InBuffer2_c* in = inputBus())
        processWithTail(in->getLastAccess() != InBuffer2_c::kAccessNone, n);
}

void VariatorBase_c::bypass(int n)
{
    // Passing the input on touches none of the variator's own state, only
    // buses the audio thread owns, read through their published pointers:
    // no handshake, only the stop check (a stopped variator passes nothing).
    // An unwritten input passes nothing either.
    InBuffer2_c* in = pendingInput_.load(std::memory_order_acquire);
    if (!in || in->getLastAccess() == InBuffer2_c::kAccessNone ||
        !enabled_.load(std::memory_order_acquire))
        return;
    // The output bus is the one in the side-input slot, as outputBus() reads.
    if (InBuffer2_c* out = pendingSideInput_.load(std::memory_order_acquire))
        out->moveFrom(*in, n); // nothing reads the input after its slot
}
