/*
 * Checks how CodedEnuData_c turns a null-separated table of names into the packed strings an enum
 * parameter reads. Parsing joins the current names into one string of equal cells and each column
 * of older names into another; append extends them all together. The first test hands the result
 * to a Parameter_c to show that an old name finds its entry, and the others cover refused input
 * and the size limits.
 */
#include "core/CodedEnuData_c.h"
#include "core/Parameter_c.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

// Current name, then the names the entry had in older programs.
const char* const kShapes[] = {
    "Sine",  "Sin ", "SIN ", nullptr, //
    "Saw ",  "Ramp", "SAW ", nullptr, //
    "Sqr ",  "Puls", "SQR ", nullptr, //
    nullptr,
};

} // namespace

TEST(CodedEnuData, ParsesNamesAndAlternativeColumns)
{
    CodedEnuData_c data;
    // A null ends each row and one more ends the table. The 2 leaves room for two appended
    // entries, so the third append below is refused.
    data.parse(kShapes, 2);
    EXPECT_EQ(data.getCount(), 3);
    EXPECT_EQ(data.getCellWidth(), 4);
    EXPECT_STREQ(data.getNames(), "SineSaw Sqr ");
    const char* const* alt = data.getAltNames();
    ASSERT_NE(alt, nullptr);
    EXPECT_STREQ(alt[0], "Sin RampPuls");
    EXPECT_STREQ(alt[1], "SIN SAW SQR ");
    EXPECT_EQ(alt[2], nullptr);

    EXPECT_TRUE(data.append("Tri ", "Tria"));
    EXPECT_TRUE(data.append("Nois", nullptr));
    EXPECT_FALSE(data.append("Full", nullptr)); // capacity reached
    EXPECT_FALSE(CodedEnuData_c().append("Tri ", nullptr));
    EXPECT_STREQ(data.getNames(), "SineSaw Sqr Tri Nois");
    // An entry without an old name for a column repeats its current name there: "Nois" in both
    // columns, "Tri " in the second.
    EXPECT_STREQ(data.getAltNames()[0], "Sin RampPulsTriaNois");
    EXPECT_STREQ(data.getAltNames()[1], "SIN SAW SQR Tri Nois");

    // An old program's "Ramp" reads back as the saw.
    Parameter_c p;
    p.defineEnum("Shape", "", 0, data.getCount() - 1, data.getCellWidth(), 0, data.getNames(),
                 data.getAltNames());
    // "Ramp" starts at character 4 of the first old-name string; with cells of 4 that is entry 1.
    p.setEntryByText("Ramp");
    EXPECT_EQ(p.getValue(), 1);
    p.setEntryByText("Tria");
    EXPECT_EQ(p.getValue(), 3);

    data.clear();
    EXPECT_EQ(data.getCount(), 0);
    EXPECT_EQ(data.getNames(), nullptr);
    EXPECT_EQ(data.getAltNames(), nullptr);
}

TEST(CodedEnuData, RefusesEmptyTablesAndWrongWidths)
{
    const char* const noAlternatives[] = {"On ", nullptr, "Off", nullptr, nullptr};
    CodedEnuData_c data(noAlternatives);
    EXPECT_EQ(data.getCount(), 2);
    EXPECT_EQ(data.getAltNames(), nullptr);
    EXPECT_FALSE(data.append("Toolong", nullptr));

    const char* const empty[] = {"", nullptr, nullptr};
    CodedEnuData_c none;
    none.parse(empty, 0);
    none.parse(nullptr, 0);
    // kShapes itself parses well in the first test, so only the capacity of -1 can be refused
    // here.
    none.parse(kShapes, -1);
    EXPECT_EQ(none.getCount(), 0);
}

TEST(CodedEnuData, CountsAtMost256RowsAnd10Columns)
{
    std::vector<const char*> rows;
    for (int r = 0; r < 300; ++r)
    {
        rows.push_back("ab");
        rows.push_back(nullptr);
    }
    rows.push_back(nullptr);
    CodedEnuData_c data;
    data.parse(rows.data(), 0);
    EXPECT_EQ(data.getCount(), 256);
    // 256 rows of two characters each.
    EXPECT_EQ(std::string(data.getNames()).size(), 512u);

    std::vector<const char*> wide(12, "ab");
    wide.push_back(nullptr);
    wide.push_back(nullptr);
    EXPECT_EQ(data.countColumns(wide.data()), 10);
}
