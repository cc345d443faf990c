/*
 * Maps font names to the families given to cairo and defines the two shared standard fonts. The
 * name asked for and the mapped family are stored apart, so getName still returns the original
 * after a substitution.
 */
#include "platform/gui/CFontDesc.h"

#include <cstring>

namespace VSTGUI
{

namespace
{

// The comparison is case-sensitive, so "arial" passes through unchanged.
std::string familyFor(const char* name)
{
    if (!name || !*name || std::strcmp(name, "Arial") == 0 ||
        std::strcmp(name, "Microsoft Sans Serif") == 0)
        return "DejaVu Sans";
    return name;
}

// Static storage holds the creator's reference, so no forget can delete them.
CFontDesc normalFont("Arial", 11);
CFontDesc normalFontSmall("Arial", 9);

} // namespace

CFontDesc* const kNormalFont = &normalFont;
CFontDesc* const kNormalFontSmall = &normalFontSmall;

CFontDesc::CFontDesc(const char* name, CCoord size, int32_t style)
    : name(name ? name : ""), family(familyFor(name)), size(size), style(style)
{
}

void CFontDesc::setName(const char* newName)
{
    name = newName ? newName : "";
    family = familyFor(newName);
}

} // namespace VSTGUI
