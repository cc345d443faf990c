// The stereo read of a variator's input bus and the stereo write of its
// output bus that the rack's processors open around one block.
#pragma once

#include "instrument/InBuffer2_c.h"
#include "instrument/VariatorBase_c.h"

struct StereoPass
{
    float* inLeft = nullptr;
    float* inRight = nullptr;
    float* outLeft = nullptr;
    float* outRight = nullptr;
    InBuffer2_c* out = nullptr;

    // Between the variator's beginBlock and endBlock: true when both buses
    // are open and the input holds at least `inputFrames` samples.
    bool open(const VariatorBase_c& v, int inputFrames)
    {
        InBuffer2_c* in = v.inputBus();
        out = v.outputBus();
        return in && out && in->getCapacity() >= inputFrames &&
               in->getStereoRead(&inLeft, &inRight) && out->getStereoWrite(&outLeft, &outRight);
    }
    void close() { out->endStereoWrite(); }
};
