// Writes the state chunks of the built plug-in to files, or loads chunks from
// files and writes back what the plug-in then holds, so the test script can
// compare the chunks of the 64-bit and the 32-bit build both ways.
//   chunkcheck write OUT          OUT.bank and OUT.program after a few changes
//   chunkcheck reload IN OUT      loads IN.bank and IN.program, writes OUT.*
#include "support/FakeHost.h"
#include "support/PluginLibrary.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

using testsupport::FakeHost;
using testsupport::PluginInstance;
using testsupport::PluginLibrary;

namespace
{

using Bytes = std::vector<char>;

Bytes chunkOf(PluginInstance& plugin, bool program)
{
    void* data = nullptr;
    const auto size = plugin.dispatch(effGetChunk, program ? 1 : 0, 0, &data);
    if (size <= 0 || !data) return {};
    const char* bytes = static_cast<const char*>(data);
    return Bytes(bytes, bytes + size);
}

bool writeFile(const std::string& path, const Bytes& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return !bytes.empty() && static_cast<bool>(out);
}

Bytes readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace

int main(int argc, char** argv)
{
    const std::string mode = argc > 1 ? argv[1] : "";
    if (!((mode == "write" && argc == 3) || (mode == "reload" && argc == 4)))
    {
        std::fprintf(stderr, "usage: chunkcheck write OUT | chunkcheck reload IN OUT\n");
        return 2;
    }
    PluginLibrary library;
    testsupport::PluginEntry entry = library.loaded() ? library.entry("VSTPluginMain") : nullptr;
    if (!entry)
    {
        std::fprintf(stderr, "chunkcheck: %s\n", library.error().c_str());
        return 1;
    }
    FakeHost host;
    AEffect* effect = entry(FakeHost::callback());
    if (!effect) return 1;
    PluginInstance plugin(effect);
    plugin.dispatch(effOpen);
    plugin.dispatch(effSetSampleRate, 0, 0, nullptr, 44100.0f);
    plugin.dispatch(effMainsChanged, 0, 1);

    if (mode == "write")
    {
        for (VstInt32 i = 0; i < effect->numParams; i += 5)
            effect->setParameter(effect, i, static_cast<float>(i % 10) / 9.0f);
        // Effect-type changes made off the editor wait for the idle pass;
        // run it, as a host's idle loop does, so the chunk is taken after them.
        plugin.dispatch(effIdle);
    }
    else
    {
        for (const char* kind : {".bank", ".program"})
        {
            Bytes bytes = readFile(argv[2] + std::string(kind));
            if (bytes.empty() ||
                plugin.dispatch(effSetChunk, kind[1] == 'p' ? 1 : 0,
                                static_cast<VstIntPtr>(bytes.size()), bytes.data()) <= 0)
            {
                std::fprintf(stderr, "chunkcheck: %s%s did not load\n", argv[2], kind);
                return 1;
            }
        }
    }
    const std::string out = argv[argc - 1];
    if (!writeFile(out + ".bank", chunkOf(plugin, false)) ||
        !writeFile(out + ".program", chunkOf(plugin, true)))
    {
        std::fprintf(stderr, "chunkcheck: no chunk written\n");
        return 1;
    }
    return 0;
}
