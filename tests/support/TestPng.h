// PNG files made in memory for the GUI kit's tests, and a resource table that
// serves them under numbers.
#pragma once

#include "platform/gui/Resources.h"

#include <cstdint>
#include <vector>

namespace testsupport
{

struct Rgba
{
    uint8_t r, g, b, a;
};

enum class PngLayout
{
    rgba8,  // colour and alpha, 8 bits each
    rgb8,   // colour only (opaque)
    gray8,  // grey levels only (opaque; takes r)
    rgba16, // colour and alpha, 16 bits each
    palette // indexed colours with a transparency table
};

// A PNG of width x height pixels, row by row, in the given layout.
std::vector<unsigned char> makePng(int width, int height, const std::vector<Rgba>& pixels,
                                   PngLayout layout = PngLayout::rgba8);

// Puts a resource table of "PNG" entries (number, bytes) in place of the
// built-in one while it lives. The byte vectors must outlive it.
class PngResources
{
public:
    struct Item
    {
        int id;
        const std::vector<unsigned char>* bytes;
    };
    explicit PngResources(std::vector<Item> items);
    ~PngResources();
    PngResources(const PngResources&) = delete;
    PngResources& operator=(const PngResources&) = delete;

private:
    std::vector<gui::ResourceEntry> entries;
};

} // namespace testsupport
