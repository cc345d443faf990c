// A set of 128 flags in four words; bit n (0..127) is bit n mod 32 of word
// n / 32. Numbers outside 0..127 are ignored and test false.
#pragma once

#include <cstdint>

class FlagSet128
{
public:
    void clear() { words_[0] = words_[1] = words_[2] = words_[3] = 0; }
    void set(int n)
    {
        if (inRange(n)) words_[n >> 5] |= 1u << (n & 31);
    }
    void unset(int n)
    {
        if (inRange(n)) words_[n >> 5] &= ~(1u << (n & 31));
    }
    bool test(int n) const { return inRange(n) && (words_[n >> 5] & (1u << (n & 31))) != 0; }

private:
    static bool inRange(int n) { return n >= 0 && n < 128; }

    uint32_t words_[4] = {0, 0, 0, 0};
};
