// An input and an output bus around one processor, as the rack gives them:
// each sub-block both buses begin anew, the input is written (or left
// unwritten), the processor runs, and the output arrays are read.
#pragma once

#include "instrument/InBuffer2_c.h"
#include "core/Part_c.h"

#include <algorithm>
#include <vector>

namespace effecttest
{

inline const float* silenceBlock()
{
    static const float kSilence[2 * InBuffer2_c::kBlockFrames] = {};
    return kSilence;
}

class BusRig
{
public:
    // inPlace: the processor's output bus is its input bus.
    BusRig(int inputFrames, int outputFrames, bool inPlace = false) : inPlace_(inPlace)
    {
        in.init("in", inputFrames, 2, silenceBlock(), false, true);
        out.init("out", outputFrames, 2, silenceBlock(), false, true);
    }
    void bind(Part_c& p)
    {
        p.setPendingInput(&in);
        p.setPendingSideBuffers(inPlace_ ? &in : &out, nullptr);
    }
    // Begins a sub-block; writes the stereo input unless left is null.
    void begin(int inputFrames, int outputFrames, const float* left, const float* right)
    {
        in.beginBlock(inputFrames);
        out.beginBlock(outputFrames);
        if (!left) return;
        float *l = nullptr, *r = nullptr;
        in.getStereoWrite(&l, &r);
        std::copy(left, left + inputFrames, l);
        std::copy(right, right + inputFrames, r);
        in.endStereoWrite();
    }
    // The processor's output channel (0 left, 1 right).
    const float* output(int channel) const
    {
        return (inPlace_ ? in : out).getArray(InBuffer2_c::kChannelArray[channel]);
    }
    InBuffer2_c& outputBus() { return inPlace_ ? in : out; }

    InBuffer2_c in;
    InBuffer2_c out;

private:
    bool inPlace_;
};

} // namespace effecttest
