// The editor's images as the library carries them: each embedded PNG is
// decoded with libpng and measured (sizes, opacity, differing states, knob
// pointer angles, level-strip columns). The expected sizes are the ones the
// editor's page builders place their controls by.
#include "platform/gui/CBitmap.h"
#include "platform/gui/Resources.h"

#include <cairo.h>
#include <gtest/gtest.h>
#include <png.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "support/TempDir.h"

namespace
{

// The shape decides which further test an image enters. Stack images are compared pairwise and
// Knob images have their pointer measured, while Single and Strip images get the size test; the
// strip's own test fetches it by number.
enum class Shape
{
    Single,
    Knob,
    Stack, // stacked states that must all differ
    Strip
};

// Pictures lie one below the other, so the file is one picture wide and height times pictures
// tall. Image 98, with 44 by 40 and 101 pictures, is 44 by 4040 at x1.
struct Expected
{
    int width, height; // one picture at x1
    int pictures;
    Shape shape;
};

// Base id -> picture size and count at x1.
std::map<int, Expected> expectedImages()
{
    std::map<int, Expected> m;
    // Assignment overwrites, so a number listed twice keeps the later entry and makes the map
    // smaller than planned. The count of 148 in the table test guards against that.
    auto add = [&](std::initializer_list<int> ids, int w, int h, int n, Shape s)
    {
        for (int id : ids)
            m[id] = {w, h, n, s};
    };
    // Both ends are included: 50 to 64 gives 15 numbers.
    auto range = [](int a, int b)
    {
        std::vector<int> v;
        for (int i = a; i <= b; ++i)
            v.push_back(i);
        return v;
    };
    auto addRange = [&](int a, int b, int w, int h, int n, Shape s)
    {
        for (int id : range(a, b))
            m[id] = {w, h, n, s};
    };
    const Shape one = Shape::Single, knob = Shape::Knob, stack = Shape::Stack;
    add({1, 2, 3, 4, 9}, 1056, 680, 1, one);
    add({14}, 360, 32, 1, one);
    add({15}, 58, 90, 1, one);
    add({18}, 116, 20, 1, one);
    add({19}, 478, 72, 1, one);
    add({21}, 998, 214, 1, one);
    add({24, 28, 29}, 1056, 394, 1, one);
    add({25, 26}, 336, 192, 1, one);
    add({31, 32, 33}, 274, 218, 1, one);
    add({34, 38}, 306, 144, 1, one);
    add({35, 36}, 274, 192, 1, one);
    add({39}, 50, 58, 1, one);
    add({40}, 44, 40, 1, one);
    add({41}, 44, 50, 1, one);
    add({42}, 130, 70, 1, one);
    add({44}, 114, 60, 1, one);
    addRange(50, 64, 360, 150, 1, one);
    add({91, 93}, 444, 174, 1, one);
    add({92}, 64, 74, 1, one);
    // The width of 384 holds twelve columns of 32, which the level-strip test cuts apart again.
    add({75}, 384, 284, 1, Shape::Strip);
    add({76}, 256, 12, 1, one);
    // Knobs.
    add({98}, 44, 40, 101, knob);
    addRange(99, 103, 44, 50, 101, knob);
    add({128}, 44, 50, 26, knob);
    add({106}, 52, 58, 101, knob);
    add({107}, 50, 46, 101, knob);
    add({108}, 44, 50, 6, knob);
    add({125, 126}, 20, 20, 51, knob);
    add({127}, 14, 14, 19, knob);
    // Two states.
    add({16, 17}, 156, 32, 2, stack);
    add({70}, 36, 16, 2, stack);
    addRange(81, 88, 26, 20, 2, stack);
    add({105, 110, 111, 129, 145, 151, 152, 182}, 40, 18, 2, stack);
    add({113, 114}, 60, 14, 2, stack);
    add({115}, 12, 12, 2, stack);
    addRange(116, 119, 26, 26, 2, stack);
    addRange(186, 189, 26, 26, 2, stack);
    add({133}, 26, 16, 2, stack);
    add({134}, 20, 20, 2, stack);
    add({137, 138}, 28, 26, 2, stack);
    add({139, 140}, 48, 20, 2, stack);
    add({141, 143, 144}, 30, 24, 2, stack);
    add({146, 147}, 28, 40, 2, stack);
    add({148}, 22, 22, 2, stack);
    add({149}, 48, 18, 2, stack);
    add({155, 156}, 18, 18, 2, stack);
    addRange(157, 159, 30, 18, 2, stack);
    add({160}, 52, 18, 2, stack);
    add({165}, 102, 30, 2, stack);
    addRange(166, 170, 20, 14, 2, stack);
    add({173}, 64, 24, 2, stack);
    // Three and four states.
    add({71}, 36, 16, 3, stack);
    add({112}, 40, 18, 3, stack);
    add({120}, 72, 32, 3, stack);
    add({153, 154}, 26, 20, 3, stack);
    add({179, 180}, 20, 18, 3, stack);
    add({183, 184}, 16, 16, 3, stack);
    add({49}, 240, 28, 4, stack);
    add({131}, 32, 20, 4, stack);
    add({132}, 38, 18, 4, stack);
    // Radio grids: columns x cells, rows x cells; whole grid off, then on.
    add({121}, 4 * 20, 16, 2, stack);
    // A grid counts as one picture, so the two states make this file 90 wide and 2 * 54 = 108 tall
    // at x1.
    add({122}, 3 * 30, 3 * 18, 2, stack);
    add({123}, 3 * 30, 18, 2, stack);
    add({124}, 2 * 34, 2 * 18, 2, stack);
    add({162}, 60, 3 * 18, 2, stack);
    add({163}, 3 * 38, 18, 2, stack);
    add({176}, 3 * 26, 16, 2, stack);
    add({177}, 2 * 30, 16, 2, stack);
    // Faces of the file and tools menus, and of the file openers.
    add({142, 161}, 22, 22, 1, one);
    add({150}, 36, 18, 2, stack);
    // Listed without a role.
    add({77, 109, 178, 192, 195, 196, 197, 198, 199}, 32, 32, 1, one);
    return m;
}

// Sizes 0, 1 and 2 stand for x1, x1.5 and x2, so 44 becomes 44, 66 and 88. Multiplying before
// dividing keeps the half step, but an odd base is rounded down at size 1: 15 would give 22.
int scaled(int base, int size)
{
    return base * (size + 2) / 2;
}

// An empty rgba with zero width and height means that the image was not found or did not decode.
// The opaque flag may still be true then, so callers have to look at rgba first.
struct Image
{
    int width = 0, height = 0;
    bool opaque = true;
    std::vector<unsigned char> rgba; // 4 bytes a pixel, rows top to bottom

    // There is no bounds check, so x and y must lie inside the picture. In an image 44 wide, pixel
    // (2, 1) starts at byte (44 + 2) * 4 = 184.
    const unsigned char* at(int x, int y) const
    {
        return &rgba[(static_cast<std::size_t>(y) * width + x) * 4];
    }
};

// Uses libpng's simplified reading: the first call reads the header, the caller then picks the
// output format, and the second call fills the buffer.
Image decode(const unsigned char* bytes, std::size_t size)
{
    Image img;
    png_image p{};
    p.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&p, bytes, size)) return img;
    // This has to be read before the next line replaces the file's own format with RGBA.
    img.opaque = (p.format & PNG_FORMAT_FLAG_ALPHA) == 0;
    p.format = PNG_FORMAT_RGBA;
    // The size macro works from the format field, so it has to follow the change to RGBA.
    img.rgba.resize(PNG_IMAGE_SIZE(p));
    // A row stride of 0 asks for tightly packed rows from top to bottom, which is the layout that
    // at() relies on.
    if (!png_image_finish_read(&p, nullptr, img.rgba.data(), 0, nullptr))
    {
        png_image_free(&p);
        // Clearing the buffer makes a failed read look the same as a missing image, since width
        // and height are not set yet.
        img.rgba.clear();
        return img;
    }
    img.width = static_cast<int>(p.width);
    img.height = static_cast<int>(p.height);
    // The loop starts at the first alpha byte and steps one pixel at a time. It can clear the flag
    // but never set it, so a file with an alpha channel counts as not opaque even if each value is
    // 255.
    for (std::size_t i = 3; i < img.rgba.size(); i += 4)
        img.opaque = img.opaque && img.rgba[i] == 255;
    return img;
}

Image load(int number)
{
    const gui::ResourceEntry* e = gui::findResource(number, "PNG");
    // A missing number gives an empty image, which callers notice in the same way as a failed
    // decode.
    if (e == nullptr) return {};
    return decode(e->bytes, e->size);
}

// Picture k of a vertical stack of h-pixel pictures, as bytes.
std::vector<unsigned char> picture(const Image& img, int h, int k)
{
    const auto* first = img.at(0, k * h);
    // Rows have no gaps, so one picture is a single run of bytes: 40 rows of 44 pixels make 7040
    // bytes. The stack must be at least (k + 1) * h rows tall.
    return {first, first + static_cast<std::ptrdiff_t>(h) * img.width * 4};
}

// The bytes of a column are not contiguous, so w pixels are copied from each row in turn. Two
// columns of equal width then compare as plain vectors.
std::vector<unsigned char> column(const Image& img, int x0, int w)
{
    std::vector<unsigned char> out;
    for (int y = 0; y < img.height; ++y)
        out.insert(out.end(), img.at(x0, y), img.at(x0, y) + w * 4);
    return out;
}

// Share of pixels whose colour differs by more than a faint shade.
double visiblyDifferentShare(const std::vector<unsigned char>& a,
                             const std::vector<unsigned char>& b)
{
    // Both vectors must have the same length, because the loop is bounded by the first alone.
    // Alpha is left out of the comparison.
    std::size_t differing = 0;
    for (std::size_t i = 0; i + 3 < a.size(); i += 4)
        for (int c = 0; c < 3; ++c)
            if (std::abs(a[i + c] - b[i + c]) > 32)
            {
                ++differing;
                // One differing channel is enough, and leaving the loop keeps a pixel from being
                // counted up to three times.
                break;
            }
    return a.empty() ? 0.0 : static_cast<double>(differing) / static_cast<double>(a.size() / 4);
}

TEST(EditorArt, TableHoldsEveryImageAtThreeSizesAndNoOtherNumber)
{
    const auto expected = expectedImages();
    ASSERT_EQ(expected.size(), 148u);
    EXPECT_EQ(gui::builtInResources().count, 444u);
    std::set<int> numbers;
    // Sizes are told apart by number: base, base + 200 and base + 400. The base numbers stay below
    // 200, so the three groups cannot overlap and 148 images give 444 entries.
    for (const auto& [id, spec] : expected)
        for (int s = 0; s < 3; ++s)
            numbers.insert(id + 200 * s);
    // The scan runs past both ends of the used range, so a stray number just outside it is found
    // too.
    for (int n = -1; n <= 601; ++n)
        EXPECT_EQ(gui::findResource(n, "PNG") != nullptr, numbers.count(n) == 1) << "number " << n;
    EXPECT_EQ(gui::findResource(1, "BMP"), nullptr);
}

TEST(EditorArt, EveryImageDecodesOpaqueAtItsScaledSize)
{
    for (const auto& [id, spec] : expectedImages())
        for (int s = 0; s < 3; ++s)
        {
            SCOPED_TRACE("image " + std::to_string(id + 200 * s));
            const Image img = load(id + 200 * s);
            ASSERT_FALSE(img.rgba.empty());
            // x1 sizes are even, so the larger sizes are exact.
            EXPECT_EQ(spec.width % 2, 0);
            EXPECT_EQ(spec.height % 2, 0);
            EXPECT_EQ(img.width, scaled(spec.width, s));
            // Only the height grows with the number of pictures; the width is that of one picture.
            EXPECT_EQ(img.height, scaled(spec.height, s) * spec.pictures);
            EXPECT_TRUE(img.opaque);

            // The kit's bitmap reads the same size and decodes the whole image.
            auto* bitmap = new VSTGUI::CBitmap(id + 200 * s);
            EXPECT_EQ(bitmap->getWidth(), img.width);
            EXPECT_EQ(bitmap->getHeight(), img.height);
            cairo_surface_t* surface = bitmap->getSurface();
            ASSERT_NE(surface, nullptr);
            EXPECT_EQ(cairo_image_surface_get_width(surface), img.width);
            EXPECT_EQ(cairo_image_surface_get_height(surface), img.height);
            // The bitmap is reference counted, so it is released with forget and not deleted. The
            // surface is read before this and is not destroyed separately.
            bitmap->forget();
        }
}

// Each pair must differ in at least 2 percent of its pixels. For the 12 by 12 image at x1 that is
// 2.88 of 144 pixels, so three have to change.
TEST(EditorArt, StackedStatesDifferVisiblyPairwise)
{
    for (const auto& [id, spec] : expectedImages())
    {
        if (spec.shape != Shape::Stack) continue;
        for (int s = 0; s < 3; ++s)
        {
            SCOPED_TRACE("image " + std::to_string(id + 200 * s));
            const Image img = load(id + 200 * s);
            // This has to stop the test, since cutting pictures out of a shorter image would read
            // past its end.
            ASSERT_EQ(img.height, scaled(spec.height, s) * spec.pictures);
            const int h = scaled(spec.height, s);
            for (int a = 0; a < spec.pictures; ++a)
                for (int b = a + 1; b < spec.pictures; ++b)
                    EXPECT_GE(visiblyDifferentShare(picture(img, h, a), picture(img, h, b)), 0.02)
                        << a << " vs " << b;
        }
    }
}

// Direction of the knob's pointer (the light pixels near its own colour),
// in degrees counter-clockwise from the right, seen from the picture's centre.
double pointerAngle(const Image& img, int h, int k)
{
    // The sums form the centroid of the matching pixels relative to the centre. Dividing by n is
    // not needed, because it would not change the direction.
    double sx = 0, sy = 0, n = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < img.width; ++x)
        {
            const unsigned char* p = img.at(x, k * h + y);
            if (std::abs(p[0] - 232) + std::abs(p[1] - 231) + std::abs(p[2] - 226) < 90)
            {
                sx += x + 0.5 - img.width / 2.0;
                // Image rows count downwards, so y is turned round to make angles grow
                // counter-clockwise. The added 0.5 measures from the middle of a pixel.
                sy += h / 2.0 - (y + 0.5);
                n += 1;
            }
        }
    // The value 1000 marks a picture without a pointer. It could match only at -80 or 280 degrees,
    // and the wanted angles run from -45 to 225, so the check with its tolerance of 6 fails.
    return n > 0 ? std::atan2(sy, sx) * 180.0 / 3.14159265358979 : 1000.0;
}

// Angles are compared on the circle, with a result from -180 to 180. The lower left comes out of
// atan2 as -135 while 225 is wanted; the difference of -360 becomes 0.
double angleDifference(double a, double b)
{
    double d = std::fmod(a - b, 360.0);
    if (d > 180) d -= 360;
    if (d < -180) d += 360;
    return d;
}

TEST(EditorArt, KnobPointersTurnThreeQuartersOfATurnAndEveryPictureDiffers)
{
    for (const auto& [id, spec] : expectedImages())
    {
        if (spec.shape != Shape::Knob) continue;
        for (int s = 0; s < 3; ++s)
        {
            SCOPED_TRACE("knob " + std::to_string(id + 200 * s));
            const Image img = load(id + 200 * s);
            const int h = scaled(spec.height, s);
            ASSERT_EQ(img.height, h * spec.pictures);
            // Neighbouring pictures need to differ in a single byte at least, a weaker demand than
            // for stacked states, since one knob step may be small.
            for (int k = 1; k < spec.pictures; ++k)
                EXPECT_NE(picture(img, h, k - 1), picture(img, h, k)) << "picture " << k;
            // From lower left (225 degrees) clockwise over the top to lower right.
            const int last = spec.pictures - 1;
            for (int q = 0; q <= 4; ++q)
            {
                // Five pictures are sampled, and the division rounds down: a knob with 6 pictures
                // gives 0, 1, 2, 3 and 5.
                const int k = last * q / 4;
                // The angle is worked out from the rounded k and not from q, so rounding adds no
                // error. Picture 1 of 6 should point to 225 - 54 = 171 degrees.
                const double want = 225.0 - 270.0 * k / last;
                EXPECT_NEAR(angleDifference(pointerAngle(img, h, k), want), 0.0, 6.0)
                    << "picture " << k;
            }
        }
    }
}

TEST(EditorArt, LevelStripHasTwelveDistinctColumnsTallEnoughForTheBars)
{
    // These are lower limits, one for each size; the strip's listed heights of 284, 426 and 568
    // leave a few rows to spare.
    const int minHeight[3] = {279, 419, 559};
    for (int s = 0; s < 3; ++s)
    {
        SCOPED_TRACE("size " + std::to_string(s));
        const Image img = load(75 + 200 * s);
        // The width check protects the cutting below, where twelve columns of 32, 48 or 64 pixels
        // have to fit in each row.
        ASSERT_EQ(img.width, scaled(384, s));
        EXPECT_GE(img.height, minHeight[s]);
        const int w = scaled(32, s);
        std::vector<std::vector<unsigned char>> columns;
        for (int c = 0; c < 12; ++c)
            columns.push_back(column(img, c * w, w));
        for (int a = 0; a < 12; ++a)
            for (int b = a + 1; b < 12; ++b)
                EXPECT_NE(columns[a], columns[b]) << "columns " << a << " and " << b;
    }
}

// Runs the generator as a separate process and compares its PNG files byte for byte with the
// embedded ones, so a change in either the drawing or the compression shows up.
TEST(EditorArt, GeneratorDrawsTheSameBytesAgain)
{
    testsupport::TempDir dir;
    const std::filesystem::path out = dir.path() / "again.cpp";
    std::filesystem::create_directories(dir.path() / "png");
    const std::string emulator = VELTRANA_EMULATOR;
    // The emulator is put in front only when its macro is not empty. The paths stand in single
    // quotes so that the shell keeps spaces in them.
    const std::string cmd = (emulator.empty() ? "" : emulator + " ") +
                            "'" VELTRANA_ARTGEN_PATH "' '" + out.string() + "' '" +
                            (dir.path() / "png").string() + "'";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
    const gui::ResourceTable table = gui::builtInResources();
    int compared = 0;
    for (std::size_t i = 0; i < table.count; ++i)
    {
        const gui::ResourceEntry& e = table.entries[i];
        std::ifstream f(dir.path() / "png" / (std::to_string(e.id) + ".png"), std::ios::binary);
        const std::vector<unsigned char> bytes{std::istreambuf_iterator<char>(f), {}};
        // The size is compared first, so std::equal cannot run past the embedded bytes. A file
        // that was not written reads as empty and fails here.
        EXPECT_TRUE(bytes.size() == e.size && std::equal(bytes.begin(), bytes.end(), e.bytes))
            << "image " << e.id;
        ++compared;
    }
    // Without this count an empty table would pass, as the loop would compare nothing.
    EXPECT_EQ(compared, 444);
}

} // namespace
