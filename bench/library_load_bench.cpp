// Loading each starter-library sound as a host does (effSetChunk with the
// program chunk of its file), the library the build made beside the install
// image's plug-in. Reports the wall time of one load per sound in
// milliseconds; the goal is every load in under 100 ms.
#include "product/Veltrana_c.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace
{

namespace fs = std::filesystem;

VstIntPtr host(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void*, float)
{
    return opcode == audioMasterVersion ? 2400 : 0;
}

std::vector<uint8_t> programChunk(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.size() < 60) return {};
    const size_t n = size_t(bytes[56]) << 24 | size_t(bytes[57]) << 16 | size_t(bytes[58]) << 8 | bytes[59];
    if (bytes.size() < 60 + n) return {};
    return std::vector<uint8_t>(bytes.begin() + 60, bytes.begin() + 60 + static_cast<long>(n));
}

void loadSound(benchmark::State& state, const fs::path& file)
{
    std::vector<uint8_t> program = programChunk(file);
    if (program.empty())
    {
        state.SkipWithError("no program chunk");
        return;
    }
    auto plugin = std::make_unique<Veltrana_c>(&host);
    AEffect* e = plugin->getAeffect();
    e->dispatcher(e, effOpen, 0, 0, nullptr, 0.0f);
    e->dispatcher(e, effSetSampleRate, 0, 0, nullptr, 44100.0f);
    e->dispatcher(e, effMainsChanged, 0, 1, nullptr, 0.0f);
    for (auto _ : state)
        benchmark::DoNotOptimize(
            e->dispatcher(e, effSetChunk, 1, static_cast<VstIntPtr>(program.size()), program.data(), 0.0f));
    plugin->close();
}

// The library sits below the build tree's install image, one folder above
// this program's.
int registerSounds()
{
    const fs::path library = fs::canonical("/proc/self/exe").parent_path().parent_path() / "install" / "Veltrana" / "Library";
    std::vector<fs::path> files;
    if (fs::is_directory(library))
        for (const auto& entry : fs::recursive_directory_iterator(library))
            if (entry.path().extension() == ".fxp") files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    for (const fs::path& file : files)
        benchmark::RegisterBenchmark(
            ("BM_LibraryLoad/" + file.parent_path().filename().string() + "/" + file.stem().string()).c_str(),
            [file](benchmark::State& state) { loadSound(state, file); })
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
    return 0;
}

const int registered = registerSounds();

} // namespace
