/*
 * Turns a PNG resource held in memory into a cairo surface and paints parts of it pixel for pixel.
 * The constructor reads only the header, so the size is known early while decoding waits for the
 * first getSurface, which draw also uses. That decoding runs once, even when several threads ask
 * together. If it fails, the surface stays null, no later call tries again and draw paints
 * nothing. The resource bytes are kept by pointer, so they must stay in place until decoding is
 * done.
 */
#include "platform/gui/CBitmap.h"

#include "platform/gui/CDrawContext.h"
#include "platform/gui/Resources.h"

#include <cairo.h>
#include <png.h>

#include <cstring>
#include <vector>

namespace VSTGUI
{

namespace
{

// Larger pictures than any editor uses are refused before memory is taken.
constexpr uint32_t kMaxSide = 16384;

uint32_t readBigEndian32(const unsigned char* p)
{
    // Each byte is widened before its shift, as a plain int could overflow into its sign bit at
    // 24. The bytes 0, 0, 1, 64 give 320.
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}

// Width and height from the signature and the leading IHDR chunk.
bool readHeaderSize(const unsigned char* bytes, size_t count, uint32_t& w, uint32_t& h)
{
    static const unsigned char signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    // 33 bytes hold the signature (8) and the whole IHDR chunk: length 4, type 4, data 13 and
    // checksum 4. The reads below therefore stay inside the data.
    if (!bytes || count < 33 || std::memcmp(bytes, signature, 8) != 0) return false;
    if (readBigEndian32(bytes + 8) != 13 || std::memcmp(bytes + 12, "IHDR", 4) != 0) return false;
    w = readBigEndian32(bytes + 16);
    h = readBigEndian32(bytes + 20);
    return w > 0 && h > 0 && w <= kMaxSide && h <= kMaxSide;
}

// Position never passes count, because readFromMemory checks before it advances.
struct MemoryReader
{
    const unsigned char* bytes;
    size_t count;
    size_t position;
};

void readFromMemory(png_structp png, png_bytep out, png_size_t length)
{
    auto* reader = static_cast<MemoryReader*>(png_get_io_ptr(png));
    // Comparing with the remainder cannot overflow as position + length could. png_error does not
    // return; it jumps back to the setjmp in decodePng.
    if (length > reader->count - reader->position) png_error(png, "read past the end");
    std::memcpy(out, reader->bytes + reader->position, length);
    reader->position += length;
}

void ignoreWarning(png_structp, png_const_charp) {}

// Decodes into pixels (BGRA bytes, straight alpha) of the expected size.
// Plain data only between setjmp and a possible longjmp.
bool decodePng(const unsigned char* bytes, size_t count, uint32_t w, uint32_t h,
               unsigned char* pixels, png_bytep* rows)
{
    png_structp png =
        png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, ignoreWarning);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    if (!info)
    {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return false;
    }
    MemoryReader reader{bytes, count, 0};
    // Any png_error below lands here with a nonzero value. The pixel and row vectors belong to the
    // caller, so the jump skips no destructor.
    if (setjmp(png_jmpbuf(png)))
    {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_set_read_fn(png, &reader, readFromMemory);
    png_read_info(png, info);
    // The buffers were sized from the header read earlier; a different size here would make libpng
    // write past them.
    if (png_get_image_width(png, info) != w || png_get_image_height(png, info) != h)
        png_error(png, "size differs from the header");
    const int colorType = png_get_color_type(png, info);
    // Palettes become RGB, low-depth grey becomes 8 bits and a transparency chunk becomes alpha.
    // With the steps below, every colour type ends as four bytes a pixel, and they must all be set
    // before png_read_update_info.
    png_set_expand(png);
    png_set_strip_16(png);
    if (colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_GRAY_ALPHA)
        png_set_gray_to_rgb(png);
    // Adds an opaque alpha byte only to pictures that have no alpha by now.
    png_set_filler(png, 0xff, PNG_FILLER_AFTER);
    png_set_bgr(png);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    if (png_get_rowbytes(png, info) != size_t(w) * 4) png_error(png, "unexpected row layout");
    for (uint32_t y = 0; y < h; ++y)
        rows[y] = pixels + size_t(y) * w * 4;
    png_read_image(png, rows);
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

} // namespace

CBitmap::CBitmap(int32_t resourceId) : resourceId(resourceId)
{
    const gui::ResourceEntry* entry = gui::findResource(resourceId, "PNG");
    uint32_t w = 0, h = 0;
    if (!entry || !readHeaderSize(entry->bytes, entry->size, w, h)) return;
    bytes = entry->bytes;
    byteCount = entry->size;
    width = static_cast<CCoord>(w);
    height = static_cast<CCoord>(h);
}

CBitmap::~CBitmap()
{
    if (surface) cairo_surface_destroy(surface);
}

void CBitmap::decode()
{
    if (!isLoaded()) return;
    const uint32_t w = static_cast<uint32_t>(width);
    const uint32_t h = static_cast<uint32_t>(height);
    std::vector<unsigned char> pixels(size_t(w) * h * 4);
    std::vector<png_bytep> rows(h);
    if (!decodePng(bytes, byteCount, w, h, pixels.data(), rows.data())) return;

    cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    if (cairo_surface_status(image) != CAIRO_STATUS_SUCCESS)
    {
        cairo_surface_destroy(image);
        return;
    }
    // cairo needs a flush before its pixels are accessed directly and mark_dirty afterwards, or it
    // may work with stale contents.
    cairo_surface_flush(image);
    unsigned char* target = cairo_image_surface_get_data(image);
    const int stride = cairo_image_surface_get_stride(image);
    // cairo wants native-endian ARGB words with the colours premultiplied by alpha.
    for (uint32_t y = 0; y < h; ++y)
    {
        const unsigned char* in = pixels.data() + size_t(y) * w * 4;
        // Target rows advance by cairo's stride, while the decoded rows are packed.
        auto* out = reinterpret_cast<uint32_t*>(target + size_t(y) * stride);
        for (uint32_t x = 0; x < w; ++x, in += 4)
        {
            const uint32_t a = in[3];
            // Adding 127 rounds to nearest: colour 200 at alpha 128 gives 100. A colour never
            // exceeds its alpha, as premultiplied data requires.
            auto mul = [a](uint32_t c) { return (c * a + 127) / 255; };
            out[x] = (a << 24) | (mul(in[2]) << 16) | (mul(in[1]) << 8) | mul(in[0]);
        }
    }
    cairo_surface_mark_dirty(image);
    surface = image;
}

cairo_surface_t* CBitmap::getSurface()
{
    std::call_once(decodeOnce, [this] { decode(); });
    return surface;
}

void CBitmap::draw(CDrawContext* context, const CRect& rect, const CPoint& offset)
{
    if (!context) return;
    cairo_surface_t* image = getSurface();
    if (!image) return;
    CRect r = rect;
    r.normalize();
    if (r.isEmpty()) return;
    const CPoint& origin = context->getOffset();
    cairo_t* cr = context->getCairo();
    cairo_save(cr);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    // The picture is shifted so that its pixel at offset lands on the rectangle's corner: with
    // left 10 and offset 30, it starts at -20 and column 30 shows at 10.
    cairo_set_source_surface(cr, image, origin.x + r.left - offset.x, origin.y + r.top - offset.y);
    // Nearest filtering keeps pixels sharp, and without extension the area beyond the picture's
    // edge stays unpainted.
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
    cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_NONE);
    cairo_rectangle(cr, origin.x + r.left, origin.y + r.top, r.width(), r.height());
    cairo_fill(cr);
    cairo_restore(cr);
}

} // namespace VSTGUI
