/*
 * Splits a mask text into entries once, in set, so that later lookups only index them.
 */
#include "services/FileMaskList_c.h"

#include "services/String_c.h"

void FileMaskList_c::set(const std::string& text)
{
    tokens_.clear();
    text_ = text;
    String_c(text_).split(tokens_, ' ');
}

std::string FileMaskList_c::at(int i) const
{
    return i >= 0 && i < count() ? tokens_[size_t(i)] : std::string();
}
