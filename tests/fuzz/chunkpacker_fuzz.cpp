// Fuzzes the program compressor: any byte string is expanded (it must fail
// cleanly or stay within its stated bounds), and compressing the same bytes
// must expand back to them exactly.
#include "shell/ChunkPacker.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size)
{
    if (size > 70000) return 0;
    ChunkPacker packer;
    const uint8_t* data = bytes;
    int32_t length = static_cast<int32_t>(size);
    if (packer.expand(data, length))
    {
        const int32_t stated = size >= 2 ? bytes[0] | (bytes[1] << 8) : 0;
        if (length > stated + 513) std::abort();
    }
    else if (data != bytes || length != static_cast<int32_t>(size))
        std::abort();

    data = bytes;
    length = static_cast<int32_t>(size);
    packer.compress(data, length);
    if (size > 65535) return 0;
    if (!data || !packer.expand(data, length) || length != static_cast<int32_t>(size) ||
        (size > 0 && std::memcmp(data, bytes, size) != 0))
        std::abort();
    return 0;
}
