// Builds one plug-in object for a host that has answered its version.
#include "product/PluginEntry.h"

#include "product/Veltrana_c.h"

#include <new>

extern "C" void* veltranaPluginMain(void* hostCallback)
{
    const auto audioMaster = reinterpret_cast<audioMasterCallback>(hostCallback);
    if (!audioMaster) return nullptr;
    try
    {
        if (audioMaster(nullptr, audioMasterVersion, 0, 0, nullptr, 0.0f) == 0) return nullptr;
        auto* effect = new (std::nothrow) Veltrana_c(audioMaster);
        return effect ? effect->getAeffect() : nullptr;
    }
    catch (...)
    {
        return nullptr;
    }
}
