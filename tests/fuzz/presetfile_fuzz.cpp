// The command-line host's program and bank file reader on arbitrary bytes:
// it reads nothing past the end, and whatever it accepts is written back in
// the same form and read again to the same content.
#include "PresetFile.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    vhost::PresetFile preset;
    std::string error;
    if (!vhost::readPresetFile(data, size, preset, error))
    {
        if (error.empty()) std::abort();
        return 0;
    }
    const std::vector<uint8_t> written = vhost::writePresetFile(preset);
    vhost::PresetFile again;
    if (!vhost::readPresetFile(written.data(), written.size(), again, error)) std::abort();
    if (again.bank != preset.bank || again.opaque != preset.opaque ||
        again.pluginId != preset.pluginId || again.chunk != preset.chunk ||
        again.programs.size() != preset.programs.size())
        std::abort();
    for (size_t i = 0; i < preset.programs.size(); ++i)
        if (again.programs[i].values.size() != preset.programs[i].values.size() ||
            std::memcmp(again.programs[i].values.data(), preset.programs[i].values.data(),
                        preset.programs[i].values.size() * sizeof(float)) != 0)
            std::abort();
    return 0;
}
