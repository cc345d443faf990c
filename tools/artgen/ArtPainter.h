// Draws one image of the list at one GUI size. Every picture is drawn as
// vectors at its own scale (x1, x1.5, x2), never resampled from another size,
// into an opaque surface: the pictures are stacked top to bottom.
#pragma once

#include "ArtCatalog.h"

#include <cairo.h>

#include <memory>

namespace art
{

struct SurfaceDeleter
{
    void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
using Surface = std::unique_ptr<cairo_surface_t, SurfaceDeleter>;

// Width of one picture at a size index (0, 1, 2): x1, x1.5, x2 of the x1 size.
constexpr int scaled(int base, int sizeIndex)
{
    return base * kScaleHalves[sizeIndex] / 2;
}

// The whole strip of an image: an RGB24 image surface of scaled(width) by
// scaled(height) * pictures pixels.
Surface paint(const ImageSpec& spec, int sizeIndex);

} // namespace art
