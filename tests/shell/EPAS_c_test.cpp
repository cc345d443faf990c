/*
 * Checks how an EPAS_c entry takes its name, part number, owner and parameter index. One object is
 * filled again and again, so each step also shows what survives from the step before. The owners
 * are made-up addresses that are compared, not followed.
 */
#include "shell/EPAS_c.h"

#include <gtest/gtest.h>

#include <string>

TEST(EPAS, NamesCodesAndOwners)
{
    EPAS_c e;
    EXPECT_EQ(e.getName(), nullptr);
    EXPECT_EQ(e.getOwner(), nullptr);

    const std::string forty(40, 'n');
    auto* owner = reinterpret_cast<Part_c*>(0x40);
    // The name is cut from 40 to 32 characters. 1003 reads back as part 3 without part switching,
    // while -1 below stays -1 and switches.
    e.set(12, forty.c_str(), true, 1003, 2, owner, 7, true);
    EXPECT_EQ(std::string(e.getName()), std::string(32, 'n'));
    EXPECT_EQ(e.getIndex(), 12);
    EXPECT_EQ(e.getPart(), 3);
    EXPECT_FALSE(e.switchesPart());
    EXPECT_EQ(e.getSelector(), 2);
    EXPECT_EQ(e.getOwner(), owner);
    EXPECT_EQ(e.getParamIndex(), 7);
    EXPECT_TRUE(e.isReadOnly());
    EXPECT_TRUE(e.getDisplay());

    // An empty name keeps the old one but updates the other fields; a null name leaves the whole
    // entry as it was.
    e.set(13, "", false, -1, 0, nullptr, 1, false);
    EXPECT_EQ(std::string(e.getName()), std::string(32, 'n')); // kept
    EXPECT_EQ(e.getPart(), -1);
    EXPECT_TRUE(e.switchesPart());

    e.set(99, nullptr, false, 5, 0, nullptr, 0, false); // no name: unchanged
    EXPECT_EQ(e.getIndex(), 13);

    e.setWithOwnedName(20, std::string("Osc 1 Semi"), false, owner, 4, false);
    EXPECT_STREQ(e.getName(), "Osc 1 Semi");
    EXPECT_EQ(e.getPart(), 0);
    EXPECT_TRUE(e.switchesPart());
    e.setWithOwnedName(21, std::nullopt, false, owner, 4, false);
    EXPECT_STREQ(e.getName(), "-");

    auto* other = reinterpret_cast<Part_c*>(0x80);
    e.setOwner(other, 9);
    EXPECT_EQ(e.getOwner(), other);
    EXPECT_EQ(e.getParamIndex(), 9);
    e.setOwnerOnly(owner);
    EXPECT_EQ(e.getParamIndex(), 9);
}
