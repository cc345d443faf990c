/*
 * Fills a parameter-map entry in one call; the composed-name variant passes through the same
 * function.
 */
#include "shell/EPAS_c.h"

#include <cstring>

void EPAS_c::set(int index, const char* name, bool display, int code, int selector, Part_c* owner,
                 int paramIndex, bool readOnly)
{
    if (!name) return;
    index_ = index;
    if (name[0] != 0) name_.emplace(name, strnlen(name, kMaxNameChars));
    display_ = display;
    // Code 1003 gives part 3 and no switch; code -1 keeps its sign, giving part -1 and a switch.
    part_ = code % 1000;
    selector_ = selector;
    switchesPart_ = code < 1000;
    owner_ = owner;
    paramIndex_ = paramIndex;
    readOnly_ = readOnly;
}

void EPAS_c::setWithOwnedName(int index, std::optional<std::string> name, bool display,
                              Part_c* owner, int paramIndex, bool readOnly)
{
    set(index, name ? name->c_str() : "-", display, 0, 0, owner, paramIndex, readOnly);
}
