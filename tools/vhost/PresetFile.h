// Program (.fxp) and bank (.fxb) files in the standard VST 2.4 layouts:
// a big-endian header "CcnK", byte size, kind, version, plug-in id, plug-in
// version, count; then either regular parameters as big-endian floats
// ("FxCk" program, "FxBk" bank of "FxCk" programs) or one opaque chunk
// ("FPCh" program, "FBCh" bank). The reader treats the bytes as hostile:
// every size is checked against what the file holds.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vhost
{

struct PresetProgram
{
    std::string name;          // at most 27 characters
    std::vector<float> values; // regular form: normalized parameter values
};

struct PresetFile
{
    bool bank = false;   // .fxb
    bool opaque = false; // chunk form (FPCh/FBCh)
    int32_t pluginId = 0;
    int32_t pluginVersion = 0;
    int32_t count = 0;           // parameters (program) or programs (bank)
    int32_t currentProgram = -1; // banks of version 2; -1 when not given
    std::string name;            // program name (program files)
    std::vector<uint8_t> chunk;  // opaque form
    // Regular form: one entry for a program file, `count` for a bank.
    std::vector<PresetProgram> programs;
};

// False, with the reason, for anything that is not a whole preset file.
bool readPresetFile(const uint8_t* data, size_t size, PresetFile& preset, std::string& error);

std::vector<uint8_t> writePresetFile(const PresetFile& preset);

std::string fourCharText(int32_t id);

} // namespace vhost
