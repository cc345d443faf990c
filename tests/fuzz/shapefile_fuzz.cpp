// Waveform and filter-shape file bytes in every load mode: a file is either
// taken whole, with blocks that load as valid level arrays, or refused with
// nothing taken.
#include "engine/ShapeFile.h"
#include "instrument/LevelArray_c.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view file(reinterpret_cast<const char*>(data), size);
    for (int mode = -2; mode <= 3; ++mode)
    {
        ShapeFile::Content content;
        if (!ShapeFile::parse(file, mode, content))
        {
            if (!content.curve.empty() || !content.waveA.empty() || !content.waveB.empty() ||
                content.waveMix != -1)
                std::abort();
            continue;
        }
        LevelArray_c curve(241, false), wave(257, true);
        if (!content.curve.empty() && !(curve.setFromString(content.curve) && curve.isValid()))
            std::abort();
        for (const std::string* block : {&content.waveA, &content.waveB})
            if (!block->empty() && !(wave.setFromString(*block) && wave.isValid())) std::abort();
        if (size < ShapeFile::bytesNeeded(mode)) std::abort();
    }
    return 0;
}
