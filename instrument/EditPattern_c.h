// Which entries of a level array an edit touches: all of them, a single one
// (the caller limits the range), a repeating on/off pattern of up to 32
// positions, or every other entry. Callers pass k = entry index - 1, so k
// counts partials from the fundamental and entry 0 (k = -1) is never picked by
// the even and odd modes.
#pragma once

#include <cstdint>

class EditPattern_c
{
public:
    enum Mode : int
    {
        kAll = 0,
        kSingle = 1,
        kPattern = 2,
        kEven = 3,
        kOdd = 4,
    };
    // The editor's option texts, one 7-character cell per mode.
    static constexpr const char* kModeNames = "all    single patterneven   odd    ";
    static constexpr int kMaxLength = 32;

    void setMode(int mode) { mode_ = mode; }
    int mode() const { return mode_; }
    int length() const { return length_; }
    uint32_t bits() const { return bits_; }

    // Lays out two periods of `on` positions then `off` positions starting at
    // the phase folded to 0 or below; the first-run flag picks the on runs,
    // otherwise the off runs. Ignored for on <= 0, off <= 0 or phase < 0; a
    // period above 32 only stores its length.
    void setPattern(int on, int off, bool firstRun, int phase);

    bool isSelected(int k) const;

    void assign(const EditPattern_c& other) { *this = other; }

private:
    int mode_ = kAll;
    uint32_t bits_ = 0; // bit p selects pattern position p
    int length_ = 0;    // pattern period in entries
};
