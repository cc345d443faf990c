// Feeds arbitrary text through the hexadecimal block reader, as a stored
// registry value would arrive, and checks the reader's promises.
#include "services/HexText.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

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
    return 0;
}
