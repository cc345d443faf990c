// Feeds arbitrary text through the hexadecimal block reader into the system
// settings set, as a stored registry value arrives at start-up, and checks
// the reader's promises and that the set can still be written afterwards.
#include "services/HexText.h"
#include "core/ParaSet_c.h"
#include "core/SysGlo_c.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace
{

ParaSet_c* systemSet()
{
    static SysGlo_c settings("Veltrana", true);
    static ParaSet_c* holder = nullptr;
    if (!holder) settings.declareGlobalParameters(holder);
    return holder;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::vector<uint8_t> block = bytesFromHexText(text);
    if (block.size() != size / 2) std::abort();
    // Writing the block back gives the text with every non-digit as '0'.
    const std::string again = hexTextFromBytes(block);
    for (size_t i = 0; i < again.size(); ++i)
    {
        const char c = text[i];
        const bool digit = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
        if (again[i] != (digit ? c : '0')) std::abort();
    }

    ParaSet_c* set = systemSet();
    set->resetAll();
    set->readSet(block.data(), static_cast<int64_t>(block.size()), 0);
    std::vector<uint8_t> written(static_cast<size_t>(set->sizeOfSet(0)));
    if (set->writeSet(written.data(), 0) != static_cast<int64_t>(written.size())) std::abort();
    return 0;
}
