// PNG encoding of an opaque cairo surface into memory (8-bit RGB, no
// time or text chunks, so equal pixels give equal bytes).
#pragma once

#include <cairo.h>

#include <vector>

namespace art
{

// The generator's zlib level: a moderate one, most of the size for little time.
constexpr int kPngLevel = 6;

// Encodes an RGB24 image surface; compression level 0..9.
std::vector<unsigned char> encodePng(cairo_surface_t* surface, int level);

} // namespace art
