// Resource lookup by number and type over the active table.
#include "platform/gui/Resources.h"

#include <atomic>
#include <cstring>

namespace gui
{
namespace
{
std::atomic<const ResourceEntry*> testEntries{nullptr};
std::atomic<std::size_t> testCount{0};
} // namespace

const ResourceEntry* findResource(int id, const char* type)
{
    // The pointer is loaded before the count, the reverse of the order in which they are stored.
    ResourceTable table{testEntries.load(), testCount.load()};
    if (table.entries == nullptr) table = builtInResources();
    for (std::size_t i = 0; i < table.count; ++i)
    {
        const ResourceEntry& e = table.entries[i];
        if (e.id == id && std::strcmp(e.type, type) == 0) return &e;
    }
    return nullptr;
}

void useResourceTableForTests(ResourceTable table)
{
    testCount.store(table.entries ? table.count : 0);
    // A table with no entries stores a null pointer, which sends findResource back to the built-in
    // table. Entries are not copied, so they must outlive their use.
    testEntries.store(table.count ? table.entries : nullptr);
}

} // namespace gui
