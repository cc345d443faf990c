// Feeds arbitrary bytes as a program file to the plug-in object's loader: it
// must never crash, overread or allocate past the file, and it must hand the
// chunk reader exactly the chunk the file holds when (and only when) the
// identifier matches and the chunk is there whole.
#include "shell/Synth.h"

#include "services/FilePath_c.h"
#include "platform/os/FileSystem.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{

class LoaderSynth : public Synth
{
public:
    LoaderSynth()
        : Synth(nullptr, 1, 0, 8, 100, 50, 4096, 1, 4, 0, 1, 0, 0, "Fuzz", "KVT9 ABCD", "1.0", true,
                false)
    {
    }
    void outputsChanged() override {}
    int setInstrumentProgramChunk(int, const void* data, int size, const char*) override
    {
        handed.assign(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + size);
        ++calls;
        return size;
    }
    std::vector<uint8_t> handed;
    int calls = 0;
};

uint32_t bigEndian(const uint8_t* at)
{
    return uint32_t(at[0]) << 24 | uint32_t(at[1]) << 16 | uint32_t(at[2]) << 8 | uint32_t(at[3]);
}

bool acceptedId(const uint8_t* at)
{
    const std::string id(reinterpret_cast<const char*>(at), 4);
    return id == "KVT9" || id == "9TVK" || id == "ABCD" || id == "DCBA";
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size)
{
    static LoaderSynth synth;
    static const std::string file = "/tmp/veltrana_programfile_fuzz_" + std::to_string(::getpid());
    if (std::FILE* out = std::fopen(file.c_str(), "wb"))
    {
        if (size > 0) std::fwrite(bytes, 1, size, out);
        std::fclose(out);
    }
    else
        return 0;
    synth.calls = 0;
    const int result = synth.loadProgramFile(0, FilePath_c(*os::programPath(file)));

    const bool complete = size >= 60 && acceptedId(bytes + 16) &&
                          static_cast<int32_t>(bigEndian(bytes + 56)) > 0 &&
                          bigEndian(bytes + 56) <= size - 60;
    if (complete != (result > 0) || synth.calls != (complete ? 1 : 0)) std::abort();
    if (complete && (synth.handed.size() != bigEndian(bytes + 56) ||
                     std::memcmp(synth.handed.data(), bytes + 60, synth.handed.size()) != 0))
        std::abort();
    return 0;
}
