// Bitmaps from the resource table: size from the header, decoding at the
// first draw, 1:1 blits from a source offset with alpha, and broken data.
#include "KitProbe.h"

#include "platform/gui/CBitmap.h"
#include "platform/gui/CFrame.h"
#include "platform/gui/OffscreenBackend.h"
#include "support/TestPng.h"

#include <gtest/gtest.h>

using namespace VSTGUI;
using kitprobe::argb;
using testsupport::makePng;
using testsupport::PngLayout;
using testsupport::PngResources;
using testsupport::Rgba;

namespace
{

// Two stacked 20 x 10 pictures: the upper one opaque blue-ish with a
// half-transparent pixel at (3, 4), the lower one opaque orange.
std::vector<Rgba> twoPictures()
{
    // The upper picture's colours change with x and y, so a shifted or mirrored draw shows up: the
    // pixel at (2, 4) is {12, 24, 200}. The lower one is a single colour.
    std::vector<Rgba> pixels;
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x)
            pixels.push_back(y < 10 ? Rgba{uint8_t(10 + x), uint8_t(20 + y), 200, 255}
                                    : Rgba{250, 120, 0, 255});
    pixels[4 * 20 + 3] = {200, 100, 50, 128};
    return pixels;
}

// A view that draws one bitmap from a source offset.
class BitmapView : public CView
{
public:
    // Stores the bare pointer without taking a reference, so whoever created the bitmap must keep
    // it alive for as long as this view may be drawn.
    BitmapView(const CRect& size, CBitmap* bitmap, CPoint offset)
        : CView(size), bitmap(bitmap), offset(offset)
    {
    }
    void draw(CDrawContext* context) override
    {
        // The offset is the point in the bitmap that lands on the view's top left corner; (0, 10)
        // skips the upper picture.
        bitmap->draw(context, size, offset);
        setDirty(false);
    }
    CBitmap* bitmap;
    CPoint offset;
};

struct Screen
{
    // Must stay declared before the image, which is constructed from this frame; members are
    // initialised in the order of their declaration.
    CFrame* frame = new CFrame(CRect(0, 0, 40, 40), nullptr, nullptr);
    gui::OffscreenBackend image{*frame};
    Screen() { frame->setBackgroundColor(CColor{0, 100, 0, 255}); }
    ~Screen() { frame->forget(); }
};

TEST(KitBitmap, DrawsThePictureAtTheSourceOffsetOneToOneWithAlpha)
{
    const std::vector<Rgba> pixels = twoPictures();
    const auto png = makePng(20, 20, pixels);
    // The table is given the address of the PNG bytes, so they are declared first and outlive it.
    PngResources resources({{101, &png}});
    auto* bitmap = new CBitmap(101);
    ASSERT_TRUE(bitmap->isLoaded());
    EXPECT_EQ(bitmap->getWidth(), 20);
    EXPECT_EQ(bitmap->getHeight(), 20);

    Screen screen;
    // Lower picture into (5, 5)..(25, 15); the upper one into (5, 20)..(25, 30).
    screen.frame->addView(new BitmapView(CRect(5, 5, 25, 15), bitmap, CPoint(0, 10)));
    screen.frame->addView(new BitmapView(CRect(5, 20, 25, 30), bitmap, CPoint(0, 0)));
    screen.image.idle();

    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 20; ++x)
        {
            const Rgba lower = pixels[(10 + y) * 20 + x];
            ASSERT_EQ(screen.image.pixel(5 + x, 5 + y),
                      argb(CColor{lower.r, lower.g, lower.b, 255}));
            // The blended pixel differs from its source colour and is checked separately below.
            if (x == 3 && y == 4) continue;
            const Rgba upper = pixels[y * 20 + x];
            ASSERT_EQ(screen.image.pixel(5 + x, 20 + y),
                      argb(CColor{upper.r, upper.g, upper.b, 255}))
                << x << "," << y;
        }
    // The half-transparent pixel over the green background: c * a + bg * (1 - a).
    const uint32_t blended = screen.image.pixel(5 + 3, 20 + 4);
    // With a at about 0.502, red should be 100.4, green 100 and blue 25.1. The tolerance of 1
    // leaves room for rounding in the blend.
    const double a = 128 / 255.0;
    auto near = [](uint32_t word, int shift, double expected)
    { return std::abs(int((word >> shift) & 0xff) - expected) <= 1.0; };
    EXPECT_TRUE(near(blended, 16, 200 * a) && near(blended, 8, 100 * a + 100 * (1 - a)) &&
                near(blended, 0, 50 * a))
        << std::hex << blended;
    EXPECT_EQ(screen.image.pixel(4, 5), argb(CColor{0, 100, 0, 255})) << "nothing left of the rect";
    // The rectangle's right and bottom edges are exclusive: rows 5 to 14 belong to the view, and
    // row 15 is already background.
    EXPECT_EQ(screen.image.pixel(5, 15), argb(CColor{0, 100, 0, 255})) << "nothing below it";
    bitmap->forget();
}

TEST(KitBitmap, EveryPngLayoutDecodesToTheSamePixels)
{
    std::vector<Rgba> pixels;
    // The pixels are chosen so that no layout loses anything: equal channels suit the gray one,
    // full opacity suits those without alpha, and twelve colours fit a palette.
    for (int i = 0; i < 12; ++i)
        pixels.push_back({uint8_t(i * 20), uint8_t(i * 20), uint8_t(i * 20), 255});
    const PngLayout layouts[] = {PngLayout::rgba8, PngLayout::rgb8, PngLayout::gray8,
                                 PngLayout::rgba16, PngLayout::palette};
    for (PngLayout layout : layouts)
    {
        const auto png = makePng(4, 3, pixels, layout);
        PngResources resources({{7, &png}});
        auto* bitmap = new CBitmap(7);
        Screen screen;
        screen.frame->addView(new BitmapView(CRect(0, 0, 4, 3), bitmap, CPoint()));
        screen.image.idle();
        for (int i = 0; i < 12; ++i)
        {
            // The three channels are equal, so red stands for all of them. Pixel 7 of this
            // picture, four wide, is at column 3, row 1.
            const uint8_t v = pixels[i].r;
            ASSERT_EQ(screen.image.pixel(i % 4, i / 4), argb(CColor{v, v, v, 255}))
                << "layout " << int(layout) << " pixel " << i;
        }
        bitmap->forget();
    }
}

TEST(KitBitmap, MissingOrUnreadableResourcesGiveNoBitmapAndBrokenDataDrawsNothing)
{
    const auto good = makePng(20, 20, twoPictures());
    std::vector<unsigned char> corruptData = good;
    // A PNG's signature and header chunk take up the first 33 bytes and its end chunk the last 12.
    // Flipping bits only in between leaves the size readable but ruins the picture data.
    for (size_t i = 40; i < corruptData.size() - 12; ++i)
        corruptData[i] ^= 0x5a;
    std::vector<unsigned char> badHeader = good;
    // Byte 1 is the P of the PNG signature, so the data no longer counts as a PNG.
    badHeader[1] = 'X';
    // 20 bytes end right after the width, before the height.
    std::vector<unsigned char> truncated(good.begin(), good.begin() + 20);
    PngResources resources({{1, &corruptData}, {2, &badHeader}, {3, &truncated}});

    // 99 is not in the table at all, and is expected to behave like the two unreadable entries.
    for (int id : {2, 3, 99})
    {
        auto* none = new CBitmap(id);
        EXPECT_FALSE(none->isLoaded()) << id;
        EXPECT_EQ(none->getWidth(), 0);
        none->forget();
    }

    auto* broken = new CBitmap(1);
    ASSERT_TRUE(broken->isLoaded()) << "the header alone is read at creation";
    EXPECT_EQ(broken->getHeight(), 20);
    Screen screen;
    auto* view = new BitmapView(CRect(0, 0, 20, 20), broken, CPoint());
    screen.frame->addView(view);
    // The second pass marks the view dirty again, so a repeated draw after the failed decoding
    // must also leave the background untouched.
    for (int pass = 0; pass < 2; ++pass)
    {
        view->setDirty();
        screen.image.idle();
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 20; ++x)
                ASSERT_EQ(screen.image.pixel(x, y), argb(CColor{0, 100, 0, 255}));
    }
    EXPECT_EQ(broken->getSurface(), nullptr);
    broken->forget();
}

TEST(KitBitmap, ContainerBackgroundIsRememberedAndDrawn)
{
    const auto png = makePng(20, 20, twoPictures());
    PngResources resources({{5, &png}});
    auto* bitmap = new CBitmap(5);
    {
        // The inner block ends the screen's life before the last reference check; the frame goes
        // and takes the panel and its reference to the bitmap with it.
        Screen screen;
        auto* panel = new CViewContainer(CRect(10, 10, 30, 30), screen.frame, bitmap);
        // One reference belongs to this test and one to the container, which therefore keeps the
        // bitmap alive by itself.
        EXPECT_EQ(bitmap->getNbReference(), 2);
        screen.frame->addView(panel);
        screen.image.idle();
        // The panel starts at y = 10, so this is row 15 of the bitmap, inside the orange lower
        // picture.
        EXPECT_EQ(screen.image.pixel(10, 25), argb(CColor{250, 120, 0, 255}));
        EXPECT_NE(screen.image.dump().find("bitmap=5:20x20"), std::string::npos);
    }
    EXPECT_EQ(bitmap->getNbReference(), 1);
    bitmap->forget();
}

} // namespace
