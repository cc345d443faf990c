// Checks one declared parameter of a Brunholt module against what a stored
// sound names: its name, unit, type, range, width and default value.
#pragma once

#include "core/Parameter_c.h"

#include <gtest/gtest.h>

namespace importtest
{

// A null unit is not checked.
inline void expectDeclared(const Parameter_c& p, const char* name, const char* unit, int type,
                           int min, int max, int width, int defaultValue)
{
    char text[64] = {};
    p.getName(text, sizeof text);
    EXPECT_STREQ(text, name);
    if (unit)
    {
        char u[64] = {};
        p.getUnit(u, sizeof u);
        EXPECT_STREQ(u, unit);
    }
    EXPECT_EQ(p.getType(), type);
    EXPECT_EQ(p.getMin(), min);
    EXPECT_EQ(p.getMax(), max);
    EXPECT_EQ(p.getWidth(), width);
    EXPECT_EQ(p.getValue(), defaultValue);
}

} // namespace importtest
