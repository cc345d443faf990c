// A picture from the library's resources (type "PNG"). Creating one reads
// only the PNG header, for the size; the pixels are decoded at the first draw,
// so building many bitmaps costs almost nothing until they are shown. A
// resource that is missing or whose header cannot be read gives a bitmap that
// is not loaded (size 0); one whose pixel data turns out broken at the first
// draw draws nothing, then and later.
#pragma once

#include "platform/gui/CBaseObject.h"
#include "platform/gui/CRect.h"

#include <mutex>

typedef struct _cairo_surface cairo_surface_t;

namespace VSTGUI
{

class CDrawContext;

class CBitmap : public CBaseObject
{
public:
    explicit CBitmap(int32_t resourceId);
    ~CBitmap() override;

    bool isLoaded() const { return width > 0 && height > 0; }
    CCoord getWidth() const { return width; }
    CCoord getHeight() const { return height; }
    int32_t getResourceId() const { return resourceId; }

    // Copies the picture 1:1 into rect, starting at offset inside the
    // picture, blended by its alpha; nothing lands outside rect or comes
    // from outside the picture.
    void draw(CDrawContext* context, const CRect& rect, const CPoint& offset = CPoint());

    // The decoded picture (premultiplied ARGB), decoding it now if needed;
    // nullptr when it cannot be decoded.
    cairo_surface_t* getSurface();

private:
    void decode();

    int32_t resourceId;
    const unsigned char* bytes = nullptr; // the resource, lives as long as the library
    size_t byteCount = 0;
    CCoord width = 0;
    CCoord height = 0;
    std::once_flag decodeOnce; // editors of several instances may share one bitmap
    cairo_surface_t* surface = nullptr;
};

} // namespace VSTGUI
