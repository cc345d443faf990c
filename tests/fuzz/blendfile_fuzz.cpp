// Blend-source files in every target: a file fills the wanted source whole
// with a valid level array, or leaves both sources exactly as they were.
#include "instrument/LevelArray_c.h"
#include "product/Veltrana_c.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view file(reinterpret_cast<const char*>(data), size);
    for (int target = -2; target <= 3; ++target)
    {
        LevelArray_c wave(257, true), curve(241, false);
        wave.setLevel(1, 0.0f);
        curve.setLevel(120, -3.0f);
        const std::string waveBefore = wave.toString(), curveBefore = curve.toString();
        const bool taken = Veltrana_c::takeBlendFile(file, target, wave, curve);
        const bool filter = target < 0;
        if (!taken && (wave.toString() != waveBefore || curve.toString() != curveBefore))
            std::abort();
        if (taken && !(filter ? curve : wave).isValid()) std::abort();
        if (taken && (filter ? wave.toString() != waveBefore : curve.toString() != curveBefore))
            std::abort();
    }
    return 0;
}
