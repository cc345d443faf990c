// Values under the maker's key "Software\Korbeth": strings, 32-bit numbers and
// binary blocks kept as hexadecimal text in string values. The current user's
// value is read first and always written; the machine's value is read when
// the user has none. Every operation reports failure as false and leaves no
// partial value behind.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// Clears out first. Values of any length are read.
bool readRegistryString(std::string_view name, std::string& out);
bool writeRegistryString(std::string_view name, std::string_view text);

// Sets out to 0 first.
bool readRegistryDword(std::string_view name, uint32_t& out);
bool writeRegistryDword(std::string_view name, uint32_t value);

// False when the value is missing; an empty value gives an empty block.
bool readRegistryBlob(std::string_view name, std::vector<uint8_t>& out);
bool writeRegistryBlob(std::string_view name, std::span<const uint8_t> bytes);
