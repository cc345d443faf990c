// The library's embedded resources: numbered byte blocks of a type ("PNG"),
// as a Windows module carries them. The table itself is generated at build
// time below resources/; tests may put a table of their own in its place.
#pragma once

#include <cstddef>

namespace gui
{

struct ResourceEntry
{
    int id;
    const char* type; // "PNG"
    const unsigned char* bytes;
    std::size_t size;
};

struct ResourceTable
{
    const ResourceEntry* entries = nullptr;
    std::size_t count = 0;
};

// The table compiled into the library (resources/).
ResourceTable builtInResources();

// The entry with this number and type, or nullptr when there is none.
const ResourceEntry* findResource(int id, const char* type);

// Tests: look resources up in this table instead of the built-in one;
// an empty table puts the built-in one back. Not for use while an editor is open.
void useResourceTableForTests(ResourceTable table);

} // namespace gui
