// Host detection: the host's product and vendor texts pick the host kind
// that later steers host-specific behaviour. Prefixes are tested in a fixed
// order and the last match wins.
#include "shell/Synth.h"

#include <cstring>

namespace
{

struct HostPrefix
{
    const char* text;
    bool vendor; // compared with the vendor text instead of the product text
    int kind;
};

constexpr HostPrefix kHostPrefixes[] = {
    {"Cubase", false, Synth::kHostCubase},
    {"Cubasis", false, Synth::kHostCubase},
    {"Nuendo", false, Synth::kHostCubase},
    {"ProTools", false, Synth::kHostProTools},
    {"Live", false, Synth::kHostLive},
    {"Fruity", false, Synth::kHostFruity},
    {"Orion", false, Synth::kHostOrion},
    {"Logic", false, Synth::kHostLogic},
    {"Making Waves", false, Synth::kHostMakingWaves},
    {"MultitrackStudio", false, Synth::kHostMultitrackStudio},
    {"SingerSongWriter", false, Synth::kHostSingerSongWriter},
    {"Cakewalk", false, Synth::kHostCakewalk},
    {"Samplitude", false, Synth::kHostSamplitude},
    {"Tracktion", false, Synth::kHostTracktion},
    {"GarageBand", false, Synth::kHostGarageBand},
    {"Receptor", false, Synth::kHostReceptor},
    {"Muse Research", true, Synth::kHostReceptor},
    {"REAPER", false, Synth::kHostReaper},
    {"Chainer", false, Synth::kHostChainer},
    {"FX Teleport Server", false, Synth::kHostFxTeleport},
    {"Kore", false, Synth::kHostKore},
};

bool startsWith(const std::string& text, const char* prefix)
{
    return text.compare(0, std::strlen(prefix), prefix) == 0;
}

} // namespace

void Synth::detectHost()
{
    char text[kVstMaxProductStrLen];
    getHostProductString(text);
    hostProductText = text;
    getHostVendorString(text);
    hostVendorText = text;

    hostKind = kHostOther;
    for (const HostPrefix& prefix : kHostPrefixes)
        if (startsWith(prefix.vendor ? hostVendorText : hostProductText, prefix.text))
            hostKind = prefix.kind;
}
