// Feeds arbitrary bytes as a module preset file: the reader must refuse or
// return a block no longer than the file, never crash, overread or allocate
// past it, and the set must take the block it returns.
#include "platform/os/FileSystem.h"
#include "shell/ModuleManager_c.h"
#include "core/ParaSet_c.h"
#include "tests/core/EveryKindSet.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static constexpr uint32_t kType = 0x54455354u;
    static ParaSet_c* set = []
    {
        auto* s = new ParaSet_c(kType, 1, everykind::kColumns);
        everykind::declare(*s);
        return s;
    }();
    static const std::string name = "modfile_fuzz_" + std::to_string(::getpid()) + ".mod";
    static const FilePath_c path(std::string("C:\\temp\\") + name);
    static const int cleanup =
        std::atexit([] { std::remove((os::tempFolder() + "/" + name).c_str()); });
    (void)cleanup;
    {
        std::ofstream out(os::tempFolder() + "/" + name, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    std::vector<uint8_t> block;
    if (!ModuleManager_c::readModuleFile(path, kType, block)) return 0;
    if (block.empty() || block.size() > size) std::abort();
    set->resetSet(0);
    set->readSet(block.data(), static_cast<int64_t>(block.size()), 0);
    return 0;
}
