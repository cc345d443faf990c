// Shape-file blocks: fixed offsets, checked before anything is taken.
#include "engine/ShapeFile.h"

#include <algorithm>

namespace
{

bool blockUsable(std::string_view file, std::size_t offset, std::size_t length)
{
    if (file.size() < offset + length)
        return false;
    return file.substr(offset, length).find('\0') == std::string_view::npos;
}

} // namespace

int ShapeFile::clampMode(int mode) { return std::clamp(mode, kModeFilter, kModeBoth); }

std::size_t ShapeFile::bytesNeeded(int mode)
{
    switch (clampMode(mode))
    {
    case kModeFilter:
        return kCurveFileBytes;
    case kModeBoth:
        return kWaveFileBytes;
    default:
        return 1 + 2 * kWaveBlockBytes;
    }
}

bool ShapeFile::parse(std::string_view file, int mode, Content& out)
{
    mode = clampMode(mode);
    if (mode == kModeFilter)
    {
        if (!blockUsable(file, 1, kCurveBlockBytes))
            return false;
        out.curve.assign(file.substr(1, kCurveBlockBytes));
        return true;
    }
    const std::size_t offsetA = 1;
    const std::size_t offsetB = 1 + kWaveBlockBytes;
    if (!blockUsable(file, offsetA, kWaveBlockBytes) || !blockUsable(file, offsetB, kWaveBlockBytes))
        return false;
    if (mode == kModeBoth && file.size() < kWaveFileBytes)
        return false;
    if (mode != 1)
        out.waveA.assign(file.substr(offsetA, kWaveBlockBytes));
    if (mode != 0)
        out.waveB.assign(file.substr(offsetB, kWaveBlockBytes));
    if (mode == kModeBoth)
        out.waveMix = static_cast<unsigned char>(file[kWaveFileBytes - 1]);
    return true;
}

std::string ShapeFile::makeWaveFile(std::string_view waveA, std::string_view waveB, int waveMixRaw)
{
    std::string file;
    file.reserve(kWaveFileBytes);
    file.push_back(static_cast<char>(kVersion));
    file.append(waveA.substr(0, kWaveBlockBytes));
    file.resize(1 + kWaveBlockBytes, '\x01');
    file.append(waveB.substr(0, kWaveBlockBytes));
    file.resize(1 + 2 * kWaveBlockBytes, '\x01');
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
