// Host detection: the host's product and vendor texts pick the host kind
// that later steers host-specific behaviour. Prefixes are tested in a fixed
// order and the last match wins.
#include "shell/HostIdentity.h"

#include "platform/vst/AudioEffectX.h"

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
    {"Cubase", false, HostIdentity::kHostCubase},
    {"Cubasis", false, HostIdentity::kHostCubase},
    {"Nuendo", false, HostIdentity::kHostCubase},
    {"ProTools", false, HostIdentity::kHostProTools},
    {"Live", false, HostIdentity::kHostLive},
    {"Fruity", false, HostIdentity::kHostFruity},
    {"Orion", false, HostIdentity::kHostOrion},
    {"Logic", false, HostIdentity::kHostLogic},
    {"Making Waves", false, HostIdentity::kHostMakingWaves},
    {"MultitrackStudio", false, HostIdentity::kHostMultitrackStudio},
    {"SingerSongWriter", false, HostIdentity::kHostSingerSongWriter},
    {"Cakewalk", false, HostIdentity::kHostCakewalk},
    {"Samplitude", false, HostIdentity::kHostSamplitude},
    {"Tracktion", false, HostIdentity::kHostTracktion},
    {"GarageBand", false, HostIdentity::kHostGarageBand},
    {"Receptor", false, HostIdentity::kHostReceptor},
    {"Muse Research", true, HostIdentity::kHostReceptor},
    {"REAPER", false, HostIdentity::kHostReaper},
    {"Chainer", false, HostIdentity::kHostChainer},
    {"FX Teleport Server", false, HostIdentity::kHostFxTeleport},
    {"Kore", false, HostIdentity::kHostKore},
};

bool startsWith(const std::string& text, const char* prefix)
{
    return text.compare(0, std::strlen(prefix), prefix) == 0;
}

} // namespace

void HostIdentity::detectHost()
{
    char text[kVstMaxProductStrLen];
    plugIn.getHostProductString(text);
    hostProductText = text;
    plugIn.getHostVendorString(text);
    hostVendorText = text;

    hostKind = kHostOther;
    for (const HostPrefix& prefix : kHostPrefixes)
        if (startsWith(prefix.vendor ? hostVendorText : hostProductText, prefix.text))
            hostKind = prefix.kind;
}
