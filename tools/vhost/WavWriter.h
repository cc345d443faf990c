// Writes 32-bit float stereo WAV files (IEEE float format with a fact chunk),
// every field little-endian whatever the machine.
#pragma once

#include <string>
#include <vector>

namespace vhost
{

// left and right hold the same number of frames. False when the file cannot
// be written completely.
bool writeFloatWav(const std::string& path, const std::vector<float>& left,
                   const std::vector<float>& right, int sampleRateHz);

} // namespace vhost
