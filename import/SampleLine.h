// The sample lines of the Brunholt comb filter and delay: a power-of-two
// line addressed through a mask, and its linear read at a fractional
// position.
#pragma once

#include "instrument/DspMath.h"
#include "shell/Part_c.h"

#include <cstdint>
#include <memory>

// Replaces `line` by one of `size` samples (a power of two) and sets its
// length and mask; when the allocation fails the line stays empty with
// length and mask 0.
inline bool allocateLine(std::unique_ptr<float[]>& line, int& length, int& mask, int size)
{
    length = size;
    mask = size - 1;
    line.reset();
    line = Part_c::allocSampleBuffer(size);
    if (line)
        return true;
    length = 0;
    mask = 0;
    return false;
}

// The sample at a fractional position; the position is cut towards zero, so
// a negative one leans on the next sample up.
inline double readLineTruncated(const float* line, double position, int mask)
{
    const int32_t k = fastTrunc(position);
    const double g = position - static_cast<double>(k);
    return (1.0 - g) * line[k & mask] + g * line[(k + 1) & mask];
}
