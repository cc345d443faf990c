/*
 * Keeps one parameter set in step with a registry value. A change passes through onParamChanged,
 * which loads the set if needed, marks the parameter and saves. saveSettings then either merges
 * the marked parameters into a fresh copy of the stored block, held by a scratch module, or writes
 * the whole set when no merge is possible.
 */
#include "core/SysGloBase_c.h"

#include "core/ParaSet_c.h"

#include "services/RegistryValues.h"

#include <algorithm>
#include <span>
#include <vector>

SysGloBase_c::SysGloBase_c(const char* productName, const char* setName)
{
    valueName = std::string(productName ? productName : "") + (setName ? setName : "");
    // The cut is made at the end, so an overlong product name costs the set name first.
    if (valueName.size() > kMaxValueNameChars) valueName.resize(kMaxValueNameChars);
}

bool SysGloBase_c::loadSettings()
{
    ParaSet_c* set = getParaSet();
    // Without a set the flag stays false, so a later call tries again. Once loaded, further calls
    // return true even if the first one found nothing stored.
    if (!set) return false;
    if (loaded) return true;
    bool result = false;
    std::vector<uint8_t> block;
    if (readRegistryBlob(valueName, block))
    {
        set->readSet(block.data(), static_cast<int64_t>(block.size()), 0);
        result = !block.empty();
    }
    loaded = true;
    return result;
}

void SysGloBase_c::markChanged(int parameter)
{
    if (parameter < 0)
    {
        wholeSetChanged = true;
        return;
    }
    if (static_cast<size_t>(parameter) >= changed.size())
        changed.resize(static_cast<size_t>(parameter) + 1);
    changed[static_cast<size_t>(parameter)] = true;
}

namespace
{

// Parameter i of one set copied into another set of the same declaration.
void copyParameter(const ParaSet_c& from, ParaSet_c& to, int i)
{
    // The copy goes through the serialised form, so numbers and texts take the same route.
    std::vector<uint8_t> one(static_cast<size_t>(from.sizeOfRange(0, i, i, 1)) + 65);
    const int64_t n = from.writeRange(one.data(), 0, i, i, 1);
    if (n > 0) to.readRange(one.data(), n, 0, i, i, 1);
}

} // namespace

void SysGloBase_c::saveSettings()
{
    ParaSet_c* set = getParaSet();
    if (!set) return;
    const ParaSet_c* source = set;
    std::unique_ptr<SysGloBase_c> scratch;
    const bool someMarked = std::find(changed.begin(), changed.end(), true) != changed.end();
    std::vector<uint8_t> stored;
    if (someMarked && !wholeSetChanged && readRegistryBlob(valueName, stored) && !stored.empty())
        scratch = makeScratch();
    // Parameters are copied by index, so a scratch set with another parameter count is passed over
    // and the whole set is written.
    if (ParaSet_c* merged = scratch ? scratch->getParaSet() : nullptr;
        merged && merged->getParamsPerSet() == set->getParamsPerSet())
    {
        merged->readSet(stored.data(), static_cast<int64_t>(stored.size()), 0);
        for (size_t i = 0; i < changed.size() && static_cast<int>(i) < set->getParamsPerSet(); ++i)
            if (changed[i]) copyParameter(*set, *merged, static_cast<int>(i));
        source = merged;
    }
    // The writer fills exactly sizeOfSet bytes; the margin keeps the layout
    // the block has always been written with.
    std::vector<uint8_t> block(static_cast<size_t>(source->sizeOfSet(0)) + 65);
    const int64_t n = source->writeSet(block.data(), 0);
    // Marks are cleared after a successful write alone; after a failed one they stay and go out
    // with the next save.
    if (writeRegistryBlob(valueName,
                          std::span<const uint8_t>(block.data(), static_cast<size_t>(n))))
    {
        changed.assign(changed.size(), false);
        wholeSetChanged = false;
    }
    loaded = true;
}

void SysGloBase_c::onParamChanged(int set, int parameter)
{
    if (!loaded) loadSettings();
    Part_c::onParamChanged(set, parameter);
    // Marking must precede saving: with nothing marked, saveSettings would write the whole set
    // over what other instances stored.
    markChanged(parameter);
    saveSettings();
}
