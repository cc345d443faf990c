/*
 * Reads and writes the maker's values through a store object obtained anew for each operation.
 * Blocks pass through the string functions as hexadecimal text and so share their failure results.
 */
#include "services/RegistryValues.h"

#include "platform/os/Registry.h"
#include "services/HexText.h"

namespace
{

// The store of the key "Software\Korbeth".
os::Registry makerStore()
{
    return os::Registry::forMaker("Korbeth");
}

} // namespace

bool readRegistryString(std::string_view name, std::string& out)
{
    out.clear();
    return makerStore().readString(name, out);
}

bool writeRegistryString(std::string_view name, std::string_view text)
{
    return makerStore().writeString(name, text);
}

bool readRegistryDword(std::string_view name, uint32_t& out)
{
    out = 0;
    return makerStore().readDword(name, out);
}

bool writeRegistryDword(std::string_view name, uint32_t value)
{
    return makerStore().writeDword(name, value);
}

bool readRegistryBlob(std::string_view name, std::vector<uint8_t>& out)
{
    // Cleared here because a failed string read returns before out is assigned.
    out.clear();
    std::string text;
    if (!readRegistryString(name, text)) return false;
    // Decoding cannot fail, so true means the value was found, not that its text was well formed.
    out = bytesFromHexText(text);
    return true;
}

bool writeRegistryBlob(std::string_view name, std::span<const uint8_t> bytes)
{
    return writeRegistryString(name, hexTextFromBytes(bytes));
}
