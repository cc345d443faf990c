// The variator's tail, input processing and bypass.
#include "instrument/VariatorBase_c.h"

#include "instrument/InBuffer2_c.h"

VariatorBase_c::VariatorBase_c() { setWantsSideBuffers(true); }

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
        tailRemaining_ = rate > 0.0f ? static_cast<int32_t>(static_cast<double>(getTailSeconds()) * rate) : 0;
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
    // An unwritten input passes nothing: no handshake either.
    const InBuffer2_c* pending = pendingInput_.load();
    if (!pending || pending->getLastAccess() == InBuffer2_c::kAccessNone)
        return;
    if (beginBlock())
    {
        InBuffer2_c* in = inputBus();
        InBuffer2_c* out = outputBus();
        if (in && out && in->getLastAccess() != InBuffer2_c::kAccessNone)
            out->moveFrom(*in, n); // nothing reads the input after its slot
    }
    endBlock();
}
