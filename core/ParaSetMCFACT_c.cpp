/*
 * Disguises the size and order words of a block after the base class has written it, and restores
 * them for readers, with the sign of the order word telling both forms apart.
 */
#include "core/ParaSetMCFACT_c.h"

#include <bit>

uint32_t ParaSetMCFACT_c::scrambleSize(uint32_t size)
{
    return std::rotl(size, kRotation) ^ kMask;
}

uint32_t ParaSetMCFACT_c::unscrambleSize(uint32_t scrambled)
{
    // Undoes the steps in reverse order: mask first, then the rotation.
    return std::rotr(scrambled ^ kMask, kRotation);
}

bool ParaSetMCFACT_c::unscrambleHeader(int32_t& order, uint32_t& size)
{
    if (order >= 0) return false;
    order = ~order;
    size = unscrambleSize(size);
    return true;
}

int64_t ParaSetMCFACT_c::writeSet(uint8_t* block, int s) const
{
    const int64_t size = ParaSet_c::writeSet(block, s);
    if (size <= 0) return size;
    putWord(block + 4, scrambleSize(static_cast<uint32_t>(size)));
    // Order 0 becomes -1, so even the smallest order is recognised.
    putWord(block + 8, ~getWord(block + 8));
    return size;
}
