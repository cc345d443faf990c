// The declaration record of one parameter column: name, unit, range, default,
// response curve and display rules. One record is shared by every row of a
// parameter set; a parameter that changes its own range first takes a private
// copy whose `source` points back at the shared record.
#pragma once

#include <cstdint>

struct ParaInfo
{
    // Parameter kinds; 0 means "not declared".
    enum Type : int32_t
    {
        kUndeclared = 0,
        kNumeric = 1,
        kEnum = 2,
        kInteger = 3,
        kNote = 4,
        kDecibel = 5,
        kOnOff = 6,
        kText = 7,
        kFloatArray = 8,
        kBalance = 9,
        kNone = 10,
        kStringObject = 11,
    };

    // Bits of `flags`.
    static constexpr uint32_t kMinIsMinusInfinity = 1;
    static constexpr uint32_t kMaxIsInfinite = 2;
    static constexpr uint32_t kNoteNames = 4;
    static constexpr uint32_t kFileNameOnly = 8;
    static constexpr uint32_t kNoExtension = 16;

    int32_t type = kUndeclared;
    const char* name = nullptr; // not owned
    const char* unit = nullptr; // not owned; null when there is none
    int32_t minimum = 0;        // raw units
    int32_t maximum = 0;
    int32_t defaultValue = 0;
    float curve =
        0.0f; // response-curve factor of the normalized mapping; |curve| <= 0.01 is linear
    // Enumeration: the entry texts as one string of `width`-character cells.
    // Text type: the default text. Not owned.
    const char* names = nullptr;
    // Null-terminated list of older cell strings laid out like `names`; read only.
    const char* const* altNames = nullptr;
    // Decimals (numeric, integer, note, decibel, balance; 0..8), cell width in
    // characters (enumeration, on/off) or element count (float array).
    int16_t width = 0;
    int32_t powerOfTen = 1; // 10^decimals; 1 for kinds without decimals
    float step = 1.0f;      // 1 / powerOfTen
    uint32_t flags = 0;
    const ParaInfo* source =
        nullptr; // null in the shared record; the shared record in a private copy

    bool hasFlag(uint32_t mask) const { return (flags & mask) != 0; }
    void setFlag(uint32_t mask, bool on) { flags = on ? (flags | mask) : (flags & ~mask); }
};
