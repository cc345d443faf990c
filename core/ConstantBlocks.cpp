// The constant silence and unity blocks.
#include "core/ConstantBlocks.h"

const float* silenceBlock()
{
    static const float block[kConstantBlockFrames] = {};
    return block;
}

const float* unityBlock()
{
    static const auto block = []
    {
        // A lambda cannot return a bare array, so a struct carries the filled block out into the
        // static.
        struct Ones
        {
            float v[kConstantBlockFrames];
        } ones;
        for (float& x : ones.v)
            x = 1.0f;
        return ones;
    }();
    return block.v;
}
