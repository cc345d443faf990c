// A set of 32 flags in one word; bit n is 1 << (n mod 32). Parameter
// declaration flags and note sets use it.
#pragma once

#include <cstdint>

class FlagSet32
{
public:
    void clear() { bits_ = 0; }
    void setMask(uint32_t mask) { bits_ |= mask; }
    void clearMask(uint32_t mask) { bits_ &= ~mask; }
    // True when any bit of the mask is set.
    bool testMask(uint32_t mask) const { return (bits_ & mask) != 0; }

    void setBitOn(int n) { bits_ |= bitOf(n); }
    void setBitOff(int n) { bits_ &= ~bitOf(n); }
    bool testBit(int n) const { return (bits_ & bitOf(n)) != 0; }
    void setBit(int n, bool on) { on ? setBitOn(n) : setBitOff(n); }

    uint32_t bits() const { return bits_; }

private:
    static uint32_t bitOf(int n) { return 1u << (static_cast<uint32_t>(n) & 31u); }

    uint32_t bits_ = 0;
};
