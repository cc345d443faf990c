// Drawing: text placement and clipping, the font stand-ins, aliased and
// anti-aliased lines, and where outlines and fills land.
#include "KitProbe.h"

#include "platform/gui/CDrawContext.h"
#include "platform/gui/CFontDesc.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <functional>

using namespace VSTGUI;

namespace
{

// An image of w x h opaque black pixels that a test draws into directly.
class Canvas
{
public:
    // A new cairo image is fully transparent, which reads as 0 and not as opaque black. Without
    // this fill ink() would count every untouched pixel.
    Canvas(int w, int h) : surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h))
    {
        CDrawContext context(surface);
        context.setFillColor(kBlackCColor);
        context.fillRect(CRect(0, 0, w, h));
    }
    ~Canvas() { cairo_surface_destroy(surface); }
    // Each call gets a context of its own, so clip, offset, font and colours do not carry over,
    // while the pixels do. Cairo requires the flush before the image data is read directly, as
    // at() does.
    void draw(const std::function<void(CDrawContext&)>& paint)
    {
        CDrawContext context(surface);
        paint(context);
        cairo_surface_flush(surface);
    }
    // The stride counts bytes and may be larger than four times the width, so the row is found in
    // bytes before it is read as 32-bit pixels of the form 0xAARRGGBB. There is no range check: x
    // and y must lie inside the image.
    uint32_t at(int x, int y) const
    {
        const auto* row = cairo_image_surface_get_data(surface) +
                          size_t(y) * cairo_image_surface_get_stride(surface);
        return reinterpret_cast<const uint32_t*>(row)[x];
    }
    int width() const { return cairo_image_surface_get_width(surface); }
    int height() const { return cairo_image_surface_get_height(surface); }
    // Bounding box of the pixels that are not black.
    CRect ink() const
    {
        // Starts empty and grows by one-pixel rectangles whose right and bottom edges are
        // exclusive: a lone pixel at (3, 4) gives (3, 4, 4, 5). An all-black canvas gives an empty
        // rectangle, so the text tests check for that before they compare edges.
        CRect box;
        for (int y = 0; y < height(); ++y)
            for (int x = 0; x < width(); ++x)
                if (at(x, y) != 0xff000000u) box.unite(CRect(x, y, x + 1, y + 1));
        return box;
    }

private:
    cairo_surface_t* surface;
};

TEST(KitDrawing, TextSitsFlushLeftCentredOrFlushRightInsideItsRectangle)
{
    const CRect box(20, 10, 180, 40);
    // Indexed by the alignment itself, so the three enumerators must have the values 0 to 2.
    CRect inks[3];
    for (CHoriTxtAlign align : {kLeftText, kCenterText, kRightText})
    {
        Canvas canvas(200, 50);
        canvas.draw(
            [&](CDrawContext& c)
            {
                c.setFont(kNormalFont);
                c.setFontColor(kWhiteCColor);
                c.drawStringUTF8("Cutoff 440 Hz", box, align);
            });
        const CRect ink = canvas.ink();
        inks[align] = ink;
        ASSERT_FALSE(ink.isEmpty());
        EXPECT_GE(ink.left, box.left);
        EXPECT_LE(ink.right, box.right);
        // Vertically centred: equal room above and below, within a pixel or two.
        EXPECT_LE(std::abs((ink.top - box.top) - (box.bottom - ink.bottom)), 3) << align;
    }
    EXPECT_LE(inks[kLeftText].left - box.left, 2);
    EXPECT_LE(box.right - inks[kRightText].right, 2);
    // Compares the free space on both sides. In this box of 160 pixels, ink 80 wide would have to
    // start near 60 and end near 140.
    EXPECT_LE(std::abs((inks[kCenterText].left - box.left) - (box.right - inks[kCenterText].right)),
              2);
    // A difference in width would mean that one of the two was cut at the edge of the rectangle.
    EXPECT_EQ(inks[kLeftText].width(), inks[kRightText].width()) << "same text, same ink";
}

TEST(KitDrawing, TextLongerThanItsRectangleIsCut)
{
    Canvas canvas(120, 30);
    const CRect box(30, 5, 70, 25);
    canvas.draw(
        [&](CDrawContext& c)
        {
            c.setFont(kNormalFont);
            c.drawStringUTF8("A very long parameter name indeed", box, kCenterText);
        });
    const CRect ink = canvas.ink();
    ASSERT_FALSE(ink.isEmpty());
    EXPECT_GE(ink.left, box.left);
    EXPECT_LE(ink.right, box.right);
    canvas.draw(
        [&](CDrawContext& c)
        {
            c.setFont(kNormalFont);
            // Shows that the text really is wider than the 40 pixels it was given. Without this
            // the test would also pass with a font so small that nothing needed cutting.
            EXPECT_GT(c.getStringWidthUTF8("A very long parameter name indeed"), box.width());
        });
}

TEST(KitDrawing, WindowsFontNamesDrawAsDejaVuSansAndStandardFontsDiffer)
{
    // Returns all 2000 pixels row by row, so comparing two results compares the drawings exactly,
    // down to the smoothing of the glyph edges.
    auto render = [](CFontDesc& font)
    {
        auto canvas = std::make_unique<Canvas>(100, 20);
        canvas->draw(
            [&](CDrawContext& c)
            {
                c.setFont(&font);
                c.drawStringUTF8("Veltrana 123", CRect(0, 0, 100, 20), kLeftText);
            });
        std::vector<uint32_t> pixels;
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 100; ++x)
                pixels.push_back(canvas->at(x, y));
        return pixels;
    };
    CFontDesc dejaVu("DejaVu Sans", 11), arial("Arial", 11), msSans("Microsoft Sans Serif", 11);
    CFontDesc serif("DejaVu Serif", 11);
    EXPECT_EQ(render(arial), render(dejaVu));
    EXPECT_EQ(render(msSans), render(dejaVu));
    // The counter-check: if each name fell back to the same font, the two equalities above would
    // hold without proving anything.
    EXPECT_NE(render(serif), render(dejaVu));
    EXPECT_EQ(kNormalFont->getSize(), 11);
    EXPECT_EQ(kNormalFontSmall->getSize(), 9);
    // Measuring needs a context but draws nothing, so a single pixel is enough.
    Canvas canvas(1, 1);
    canvas.draw(
        [&](CDrawContext& c)
        {
            c.setFont(kNormalFont);
            const CCoord normal = c.getStringWidthUTF8("Veltrana");
            c.setFont(kNormalFontSmall);
            EXPECT_LT(c.getStringWidthUTF8("Veltrana"), normal);
        });
}

TEST(KitDrawing, OnlyAntialiasModePartlyCoversPixelsAlongASlantedLine)
{
    for (CDrawMode mode : {kCopyMode, kOrMode, kXorMode, kAntialias})
    {
        Canvas canvas(60, 40);
        canvas.draw(
            [&](CDrawContext& c)
            {
                c.setDrawMode(mode);
                c.setFrameColor(kWhiteCColor);
                c.setLineWidth(1);
                // The line runs 53 across and 28 down, so most of its steps fall between pixels. A
                // level or upright line could cover whole pixels even with anti-aliasing.
                c.moveTo(CPoint(2, 3));
                c.lineTo(CPoint(55, 31));
            });
        // White on black leaves three cases: fully covered, untouched, or any shade between, which
        // means partly covered.
        int partial = 0, full = 0;
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 60; ++x)
            {
                const uint32_t p = canvas.at(x, y);
                if (p == 0xffffffffu)
                    ++full;
                else if (p != 0xff000000u)
                    ++partial;
            }
        if (mode == kAntialias)
            EXPECT_GT(partial, 20);
        else
            EXPECT_EQ(partial, 0) << "mode " << mode;
        // Keeps a mode that draws nothing from passing on its zero partial pixels. The line spans
        // more than 50 columns, so 30 is a cautious bound.
        EXPECT_GT(full + partial, 30) << "mode " << mode;
    }
}

TEST(KitDrawing, OutlinesFillsAndPointsLandOnTheirPixels)
{
    Canvas canvas(40, 40);
    canvas.draw(
        [&](CDrawContext& c)
        {
            c.setOffset(CPoint(10, 10)); // a view inside a container at (10, 10)
            c.setFrameColor(kRedCColor);
            // With the offset the outline covers columns 10 to 19 and rows 10 to 15; the right and
            // bottom edges at 20 and 16 are exclusive.
            c.drawRect(CRect(0, 0, 10, 6));
            c.setFillColor(kGreenCColor);
            // Covers columns 12 to 14 and rows 12 to 13, so (14, 13) is its last pixel and (15,
            // 13) is black again.
            c.fillRect(CRect(2, 2, 5, 4));
            c.drawPoint(CPoint(20, 20), kBlueCColor);
            c.setFrameColor(kWhiteCColor);
            c.drawLine(CPoint(0, 10), CPoint(8, 10));
        });
    const uint32_t red = kitprobe::argb(kRedCColor), green = kitprobe::argb(kGreenCColor);
    EXPECT_EQ(canvas.at(10, 10), red);
    EXPECT_EQ(canvas.at(19, 15), red) << "the outline's last column and row lie inside";
    EXPECT_EQ(canvas.at(20, 15), 0xff000000u);
    EXPECT_EQ(canvas.at(10, 16), 0xff000000u);
    EXPECT_EQ(canvas.at(11, 11), 0xff000000u) << "a one-pixel outline";
    EXPECT_EQ(canvas.at(12, 12), green);
    EXPECT_EQ(canvas.at(14, 13), green);
    EXPECT_EQ(canvas.at(15, 13), 0xff000000u);
    EXPECT_EQ(canvas.at(30, 30), kitprobe::argb(kBlueCColor));
    EXPECT_EQ(canvas.at(10, 20), 0xffffffffu);
    // The line starts at (10, 20) and ends at (18, 20). The checks stop one short and leave open
    // whether the end point itself is drawn.
    EXPECT_EQ(canvas.at(17, 20), 0xffffffffu);
    EXPECT_EQ(canvas.at(10, 21), 0xff000000u);
}

TEST(KitDrawing, ClipRectLimitsEveryOperation)
{
    Canvas canvas(30, 30);
    canvas.draw(
        [&](CDrawContext& c)
        {
            c.setClipRect(CRect(5, 5, 15, 15));
            c.setFillColor(kWhiteCColor);
            c.fillRect(CRect(0, 0, 30, 30));
            c.setFrameColor(kWhiteCColor);
            c.drawEllipse(CRect(0, 0, 30, 30));
            // Row 20 lies wholly below the clip, so this line must leave no trace at all.
            c.drawLine(CPoint(0, 20), CPoint(29, 20));
        });
    // Equality checks both directions: nothing lands outside the clip, and the fill reaches each
    // of its edges.
    EXPECT_EQ(canvas.ink(), CRect(5, 5, 15, 15));
}

} // namespace
