/*
 * Encodes pixels into PNG bytes with libpng, writing to memory rather than to a file, and serves
 * such bytes as GUI resources. makePng picks colour type and depth from the layout, writes the
 * header, then repacks one row at a time, while appendBytes collects what libpng produces.
 * PngResources only points at the callers' vectors.
 */
#include "support/TestPng.h"

#include <png.h>

#include <stdexcept>

namespace testsupport
{

namespace
{

void appendBytes(png_structp png, png_bytep data, png_size_t length)
{
    // The I/O pointer is makePng's out vector; libpng delivers the file in pieces, so each one
    // goes at the end.
    auto* out = static_cast<std::vector<unsigned char>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

void noFlush(png_structp) {}

} // namespace

std::vector<unsigned char> makePng(int width, int height, const std::vector<Rgba>& pixels,
                                   PngLayout layout)
{
    if (pixels.size() != size_t(width) * size_t(height)) throw std::invalid_argument("pixels");
    std::vector<unsigned char> out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng reports an error by jumping back here, so its structures are freed before the
    // exception leaves.
    if (setjmp(png_jmpbuf(png)))
    {
        png_destroy_write_struct(&png, &info);
        throw std::runtime_error("png write failed");
    }
    png_set_write_fn(png, &out, appendBytes, noFlush);

    int colorType = PNG_COLOR_TYPE_RGBA;
    int depth = 8;
    int channels = 4;
    std::vector<png_color> palette;
    std::vector<png_byte> paletteAlpha;
    std::vector<unsigned char> indices;
    switch (layout)
    {
    case PngLayout::rgba8:
        break;
    case PngLayout::rgb8:
        colorType = PNG_COLOR_TYPE_RGB;
        channels = 3;
        break;
    case PngLayout::gray8:
        colorType = PNG_COLOR_TYPE_GRAY;
        channels = 1;
        break;
    case PngLayout::rgba16:
        depth = 16;
        break;
    case PngLayout::palette:
        colorType = PNG_COLOR_TYPE_PALETTE;
        channels = 1;
        // Colours enter the palette in order of first use, and alpha counts in the match: opaque
        // red, half-clear red, opaque red gives two entries and the indices 0, 1, 0.
        for (const Rgba& p : pixels)
        {
            size_t i = 0;
            while (i < palette.size() && !(palette[i].red == p.r && palette[i].green == p.g &&
                                           palette[i].blue == p.b && paletteAlpha[i] == p.a))
                ++i;
            if (i == palette.size())
            {
                palette.push_back({p.r, p.g, p.b});
                paletteAlpha.push_back(p.a);
            }
            // The index is kept in one byte, so a picture may hold at most 256 distinct
            // combinations of colour and alpha.
            indices.push_back(static_cast<unsigned char>(i));
        }
        break;
    }
    png_set_IHDR(png, info, width, height, depth, colorType, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (layout == PngLayout::palette)
    {
        png_set_PLTE(png, info, palette.data(), static_cast<int>(palette.size()));
        png_set_tRNS(png, info, paletteAlpha.data(), static_cast<int>(paletteAlpha.size()),
                     nullptr);
    }
    png_write_info(png, info);

    // Three pixels take 3 * 4 * 2 = 24 bytes as rgba16, but 3 bytes as palette.
    const size_t rowBytes = size_t(width) * channels * (depth / 8);
    std::vector<unsigned char> row(rowBytes);
    for (int y = 0; y < height; ++y)
    {
        unsigned char* o = row.data();
        for (int x = 0; x < width; ++x)
        {
            const size_t at = size_t(y) * width + x;
            const Rgba& p = pixels[at];
            switch (layout)
            {
            case PngLayout::rgba8:
                *o++ = p.r, *o++ = p.g, *o++ = p.b, *o++ = p.a;
                break;
            case PngLayout::rgb8:
                *o++ = p.r, *o++ = p.g, *o++ = p.b;
                break;
            case PngLayout::gray8:
                *o++ = p.r;
                break;
            case PngLayout::rgba16:
                // Doubling the byte maps 0..255 onto the full 0..65535: 128 becomes 0x8080 =
                // 32896. Byte order cannot matter, as both halves are equal.
                for (uint8_t c : {p.r, p.g, p.b, p.a})
                    *o++ = c, *o++ = c; // c * 257
                break;
            case PngLayout::palette:
                *o++ = indices[at];
                break;
            }
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

PngResources::PngResources(std::vector<Item> items)
{
    for (const Item& item : items)
        entries.push_back({item.id, "PNG", item.bytes->data(), item.bytes->size()});
    // The pointer is taken after the loop, as a growing vector may move its entries.
    gui::useResourceTableForTests({entries.data(), entries.size()});
}

PngResources::~PngResources()
{
    gui::useResourceTableForTests({});
}

} // namespace testsupport
