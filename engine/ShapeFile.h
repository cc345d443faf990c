// Byte layout of the waveform files (".vkg": a version byte, the Wave A and
// Wave B blocks of 771 bytes each, the "Wave Mix" byte; 1544 bytes) and the
// filter-shape files (".vkf": a version byte and the 482-byte curve block;
// 483 bytes). The blocks are the level arrays' own zero-free byte strings.
//
// Reading is all or nothing: every block the load mode needs must be there
// in full and hold no zero byte, or nothing is taken. Bytes after the last
// block a mode needs are ignored, and the version byte is not checked.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

class ShapeFile
{
public:
    static constexpr int kVersion = 2;
    static constexpr std::size_t kWaveBlockBytes = 771;  // 257 level codes + 257 phase codes
    static constexpr std::size_t kCurveBlockBytes = 482; // 241 level codes
    static constexpr std::size_t kWaveFileBytes = 1 + 2 * kWaveBlockBytes + 1;
    static constexpr std::size_t kCurveFileBytes = 1 + kCurveBlockBytes;
    static constexpr int kModeFilter = -1;
    static constexpr int kModeBoth = 2;

    // Load modes: -1 (and below) the curve, 0 the file's Wave A, 1 its Wave B,
    // 2 (and above) both waves and the mix.
    static int clampMode(int mode);
    // Bytes from the file's start that a mode needs.
    static std::size_t bytesNeeded(int mode);

    struct Content
    {
        std::string curve; // mode -1
        std::string waveA; // modes 0 and 2
        std::string waveB; // modes 1 and 2
        int waveMix = -1;  // mode 2: the stored byte, 0..255
    };
    // Takes the blocks a mode needs from the first bytes of a file; false,
    // and `out` untouched, when any needed block is short or holds a zero.
    static bool parse(std::string_view file, int mode, Content& out);

    static std::string makeWaveFile(std::string_view waveA, std::string_view waveB, int waveMixRaw);
    static std::string makeCurveFile(std::string_view curve);

    // Reads at most the bytes a mode needs from a file (a program path) and
    // parses them; false when the file cannot be opened or parse refuses.
    static bool read(const char* path, int mode, Content& out);
    // Writes the bytes in binary; false when the file cannot be opened or a
    // byte did not reach it.
    static bool write(const char* path, std::string_view bytes);
};
