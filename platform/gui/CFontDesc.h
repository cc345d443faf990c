// A font by name, pixel size and style. Fonts are found through cairo and
// fontconfig; "Arial" and "Microsoft Sans Serif", which this system does not
// ship, are drawn with DejaVu Sans.
#pragma once

#include "platform/gui/CBaseObject.h"
#include "platform/gui/CPoint.h"

#include <string>

namespace VSTGUI
{

enum CTxtFace
{
    kNormalFace = 0,
    kBoldFace = 1 << 1,
    kItalicFace = 1 << 2,
    kUnderlineFace = 1 << 3,
};

class CFontDesc : public CBaseObject
{
public:
    CFontDesc(const char* name = "Arial", CCoord size = 11, int32_t style = kNormalFace);

    const std::string& getName() const { return name; }
    void setName(const char* newName);
    CCoord getSize() const { return size; }
    void setSize(CCoord newSize) { size = newSize; }
    int32_t getStyle() const { return style; }
    void setStyle(int32_t newStyle) { style = newStyle; }

    // The family name handed to fontconfig.
    const char* getCairoFamily() const { return family.c_str(); }

private:
    std::string name;
    std::string family;
    CCoord size;   // pixels
    int32_t style; // CTxtFace bits
};

// The kit's standard fonts: Arial 11 and Arial 9. They live for the whole
// process; taking and dropping references on them is allowed.
extern CFontDesc* const kNormalFont;
extern CFontDesc* const kNormalFontSmall;

} // namespace VSTGUI
