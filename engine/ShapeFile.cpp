// Shape-file blocks: fixed offsets, checked before anything is taken.
#include "engine/ShapeFile.h"

#include "services/FilePath_c.h"

#include <algorithm>
#include <fstream>

namespace
{

// Tells whether a block lies wholly inside the file and holds no zero byte; one zero anywhere in
// it rejects the block.
bool blockUsable(std::string_view file, std::size_t offset, std::size_t length)
{
    // Tested first, since substr throws when the offset lies beyond the end.
    if (file.size() < offset + length) return false;
    return file.substr(offset, length).find('\0') == std::string_view::npos;
}

} // namespace

int ShapeFile::clampMode(int mode)
{
    return std::clamp(mode, kModeFilter, kModeBoth);
}

std::size_t ShapeFile::bytesNeeded(int mode)
{
    switch (clampMode(mode))
    {
    case kModeFilter:
        return kCurveFileBytes;
    case kModeBoth:
        return kWaveFileBytes;
    default:
        // The single-wave modes need both blocks but not the mix byte behind them.
        return 1 + 2 * kWaveBlockBytes;
    }
}

// Every check comes before the first assignment, so a false answer leaves out as it was. On
// success, members the mode does not cover keep their old content.
bool ShapeFile::parse(std::string_view file, int mode, Content& out)
{
    mode = clampMode(mode);
    if (mode == kModeFilter)
    {
        if (!blockUsable(file, 1, kCurveBlockBytes)) return false;
        out.curve.assign(file.substr(1, kCurveBlockBytes));
        return true;
    }
    const std::size_t offsetA = 1;
    const std::size_t offsetB = 1 + kWaveBlockBytes;
    // Both blocks must pass even when the mode takes just one of them.
    if (!blockUsable(file, offsetA, kWaveBlockBytes) ||
        !blockUsable(file, offsetB, kWaveBlockBytes))
        return false;
    if (mode == kModeBoth && file.size() < kWaveFileBytes) return false;
    if (mode != 1) out.waveA.assign(file.substr(offsetA, kWaveBlockBytes));
    if (mode != 0) out.waveB.assign(file.substr(offsetB, kWaveBlockBytes));
    // Through unsigned char, a stored 200 comes back as 200, not -56.
    if (mode == kModeBoth) out.waveMix = static_cast<unsigned char>(file[kWaveFileBytes - 1]);
    return true;
}

std::string ShapeFile::makeWaveFile(std::string_view waveA, std::string_view waveB, int waveMixRaw)
{
    std::string file;
    file.reserve(kWaveFileBytes);
    file.push_back(static_cast<char>(kVersion));
    file.append(waveA.substr(0, kWaveBlockBytes));
    // Fills a short wave up to the fixed block length, so the second block starts where parse
    // looks for it. The filler is 1 because parse refuses zeros.
    file.resize(1 + kWaveBlockBytes, '\x01');
    file.append(waveB.substr(0, kWaveBlockBytes));
    file.resize(1 + 2 * kWaveBlockBytes, '\x01');
    // Keeps the low eight bits: 256 is stored as 0, -1 as 255.
    file.push_back(static_cast<char>(waveMixRaw & 0xFF));
    return file;
}

std::string ShapeFile::makeCurveFile(std::string_view curve)
{
    std::string file;
    file.reserve(kCurveFileBytes);
    file.push_back(static_cast<char>(kVersion));
    file.append(curve.substr(0, kCurveBlockBytes));
    file.resize(kCurveFileBytes, '\x01');
    return file;
}

bool ShapeFile::read(const char* path, int mode, Content& out)
{
    if (path == nullptr || *path == '\0') return false;
    auto in = openInputStream(path, true);
    if (!in || !in->is_open()) return false;
    // Never more than the needed bytes: a longer file's tail is ignored.
    std::string bytes(bytesNeeded(mode), '\0');
    in->read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Cut to what was really read; otherwise a missing mix byte would pass the size check and read
    // as 0.
    bytes.resize(static_cast<std::size_t>(std::max<std::streamsize>(in->gcount(), 0)));
    return parse(bytes, mode, out);
}

bool ShapeFile::write(const char* path, std::string_view bytes)
{
    if (path == nullptr || *path == '\0') return false;
    auto outFile = openOutputStream(path, true);
    if (!outFile || !outFile->is_open()) return false;
    outFile->write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Closing flushes the buffer, so a late write error still shows in fail() below.
    outFile->close();
    return !outFile->fail();
}
