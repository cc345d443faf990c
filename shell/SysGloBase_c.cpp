/*
 * Keeps one parameter set in the registry store. Loading reads the stored block into set 0 at most
 * once; a parameter change loads first if that has not happened, runs the base class's reaction,
 * then writes the whole set back. Because loadSettings is virtual, a change can also trigger a
 * derived class's loading.
 */
#include "shell/SysGloBase_c.h"

#include "shell/ParaSet_c.h"

#include "services/RegistryValues.h"

#include <vector>

SysGloBase_c::SysGloBase_c(const char* productName, const char* setName)
{
    valueName = std::string(productName ? productName : "") + (setName ? setName : "");
    if (valueName.size() > kMaxValueNameChars) valueName.resize(kMaxValueNameChars);
}

bool SysGloBase_c::loadSettings()
{
    ParaSet_c* set = getParaSet();
    if (!set) return false;
    if (loaded) return true;
    bool result = false;
    std::vector<uint8_t> block;
    if (readRegistryBlob(valueName, block))
    {
        set->readSet(block.data(), static_cast<int64_t>(block.size()), 0);
        result = !block.empty();
    }
    // Set even when no value was found, so later calls return true without reading again. Without
    // a set the flag stays false and a later call retries.
    loaded = true;
    return result;
}

void SysGloBase_c::saveSettings()
{
    ParaSet_c* set = getParaSet();
    if (!set) return;
    // The writer fills exactly sizeOfSet bytes; the margin keeps the layout
    // the block has always been written with.
    std::vector<uint8_t> block(static_cast<size_t>(set->sizeOfSet(0)) + 65);
    const int64_t n = set->writeSet(block.data(), 0);
    writeRegistryBlob(valueName, std::span<const uint8_t>(block.data(), static_cast<size_t>(n)));
    loaded = true;
}

void SysGloBase_c::onParamChanged(int set, int parameter)
{
    if (!loaded) loadSettings();
    Part_c::onParamChanged(set, parameter);
    saveSettings();
}
