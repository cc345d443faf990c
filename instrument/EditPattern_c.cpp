// Edit-pattern selection; see the header for the modes.
#include "instrument/EditPattern_c.h"

void EditPattern_c::setPattern(int on, int off, bool firstRun, int phase)
{
    if (on <= 0 || off <= 0 || phase < 0) return;
    length_ = on + off;
    if (length_ > kMaxLength) return;
    mode_ = kPattern;
    bits_ = 0;
    int position = phase;
    while (position > 0)
        position -= length_;
    for (int period = 0; period < 2; ++period)
    {
        for (int run = 0; run < 2; ++run)
        {
            const int runLength = run == 0 ? on : off;
            const bool selected = (run == 0) == firstRun;
            for (int i = 0; i < runLength; ++i, ++position)
                if (selected && position >= 0 && position < length_)
                    bits_ |= uint32_t{1} << position;
        }
    }
}

bool EditPattern_c::isSelected(int k) const
{
    switch (mode_)
    {
    case kAll:
    case kSingle:
        return true;
    case kPattern:
        // The remainder's low five bits pick the bit, so k = -1 tests bit 31
        // and a stored period above 32 never shifts past the word.
        if (length_ <= 0) return false;
        return (bits_ >> ((k % length_) & 31)) & 1u;
    case kEven:
        return k == 0 || (k > 0 && k % 2 == 1);
    case kOdd:
        return k >= 0 && k % 2 == 0;
    default:
        return false;
    }
}
