// The editor's art: drawing every image of the list at its three sizes (444
// images), alone and with PNG encoding as the build-time generator does it.
// Goal: the whole set in under 10 seconds per build tree on one core.
#include "ArtCatalog.h"
#include "ArtPainter.h"
#include "PngEncoder.h"

#include <benchmark/benchmark.h>

namespace
{

void DrawAllImages(benchmark::State& state)
{
    const bool encode = state.range(0) != 0;
    std::size_t bytes = 0;
    int images = 0;
    for (auto _ : state)
    {
        bytes = 0;
        images = 0;
        for (const art::ImageSpec& spec : art::catalog())
            for (int size = 0; size < 3; ++size)
            {
                const art::Surface surface = art::paint(spec, size);
                if (encode) bytes += art::encodePng(surface.get(), art::kPngLevel).size();
                ++images;
            }
        benchmark::DoNotOptimize(bytes);
    }
    state.counters["images"] = images;
    state.counters["png_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(DrawAllImages)
    ->Arg(0)
    ->Arg(1)
    ->ArgNames({"encode"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);

} // namespace
