// Modulation inputs of the instrument-level variators.
#include "instrument/VariatorInst_c.h"

#include "core/ConstantBlocks.h"

void VariatorInst_c::setModulationInput(int i, const float* stream)
{
    // Both limits matter, as subclasses set inputCount_ themselves.
    if (owner_ && i >= 0 && i < inputCount_ && i < kMaxInputs) inputs_[i] = stream;
}

void VariatorInst_c::resetInputs()
{
    // Neutral streams: adding 0 or multiplying by 1 changes nothing.
    for (int i = 0; i < kMaxInputs; ++i)
        inputs_[i] = savedInputs_[i] = isModulationAdditive(i) ? silenceBlock() : unityBlock();
}

void VariatorInst_c::snapshotInputs()
{
    // readInput uses this copy, so rebinding an input waits for the next snapshot.
    for (int i = 0; i < kMaxInputs; ++i)
        savedInputs_[i] = inputs_[i];
    inputPosition_ = 0;
}
