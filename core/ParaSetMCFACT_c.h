// A parameter set whose whole-set writer scrambles the block header: the size
// word becomes a fixed bit rotation of the size combined with a fixed mask, and
// the order word its bitwise complement, so that the order word is negative.
// Chunk readers recognise the negative order word and undo both with
// unscrambleHeader before using the record.
#pragma once

#include "core/ParaSet_c.h"

class ParaSetMCFACT_c : public ParaSet_c
{
public:
    // The scrambling of the size word: rotate left by kRotation bits, then
    // exclusive-or with kMask. Both are fixed for every stored block.
    static constexpr int kRotation = 11;
    static constexpr uint32_t kMask = 0x6B3A91C5u;

    using ParaSet_c::ParaSet_c;
    ~ParaSetMCFACT_c() override = default;

    // Writes the block with a scrambled header; returns the plain size.
    int64_t writeSet(uint8_t* block, int s) const override;

    static uint32_t scrambleSize(uint32_t size);
    static uint32_t unscrambleSize(uint32_t scrambled);
    // For a record header read from a chunk: when the order word is negative,
    // the order becomes its complement and the size is unscrambled; returns
    // whether the header was scrambled. A non-negative order changes nothing.
    static bool unscrambleHeader(int32_t& order, uint32_t& size);
};
