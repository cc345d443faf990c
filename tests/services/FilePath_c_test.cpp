/*
 * Pins down the text rules of FilePath_c without touching the disk: cleaning, joining, splitting,
 * and the absolute and relative forms. The tests are mostly tables of inputs with results traced
 * by hand. A path carries its text and a separate absolute flag, and the two can disagree after an
 * in-place change, so many rows state both. Operations that return a new path are called on the
 * row's path directly, while those that change the object get a copy or a fresh path.
 */
#include "services/FilePath_c.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

// The flag is given explicitly and not derived from the text, because some rows expect a rooted
// text with a false flag.
struct Expect
{
    std::string text;
    bool absolute;
};

void expectPath(const FilePath_c& path, const Expect& expected, const std::string& what)
{
    EXPECT_EQ(path.text(), expected.text) << what;
    EXPECT_EQ(path.isAbsolute(), expected.absolute) << what;
}

} // namespace

TEST(FilePath_c, SanitiseCleansEveryNewText)
{
    const struct
    {
        const char* given;
        const char* clean;
    } cases[] = {
        {"a/b*c?.txt", "a\\b_c_.txt"},
        {"D:\\x:y\\z", "D:\\xy\\z"},
        {"D:\\a:b", "D:\\ab"},
        {":abc", "abc"},
        {": x  ", "x"},
        {" :abc", " :abc"}, // only a leading ":" starts the trim
        {" a ", " a "},
        {"a|b\"c", "a_b_c"},
        {"<a>", "<a>"},
        {"a:b", "a:b"}, // index 1 stays
        {"", ""},
    };
    for (const auto& c : cases)
    {
        // The static function, the constructor and assign must agree, so that no way of setting a
        // text bypasses the cleaning.
        EXPECT_EQ(FilePath_c::sanitize(c.given), c.clean) << c.given;
        EXPECT_EQ(FilePath_c(c.given).text(), c.clean) << c.given;
        FilePath_c assigned;
        assigned.assign(std::string(c.given));
        EXPECT_EQ(assigned.text(), c.clean) << c.given;
    }
    EXPECT_TRUE(FilePath_c(static_cast<const char*>(nullptr)).isEmpty());
}

TEST(FilePath_c, AbsolutenessAndDriveRoots)
{
    const struct
    {
        const char* text;
        bool absolute, driveRoot;
    } cases[] = {
        {"\\", false, false},     {"\\x", true, false},    {"d:\\", true, true},
        {"Z:\\a", true, false},   {"1:\\a", false, false}, {"D:", false, false},
        {"D:a", false, false},    {"", false, false},      {"a\\b", false, false},
        {"\\\\srv", true, false},
    };
    for (const auto& c : cases)
    {
        const FilePath_c path(c.text);
        EXPECT_EQ(path.isAbsolute(), c.absolute) << c.text;
        EXPECT_EQ(path.isDriveRoot(), c.driveRoot) << c.text;
    }
}

TEST(FilePath_c, JoinVersusInPlaceAppend)
{
    const struct
    {
        const char* folder;
        const char* component;
        Expect joined, appended;
    } cases[] = {
        {"D:\\", "a", {"D:\\a", true}, {"D:\\\\a", true}},
        {"D:\\x", "a", {"D:\\x\\a", true}, {"D:\\x\\a", true}},
        {"x", "E:\\y", {"E:\\y", true}, {"E:\\y", true}},
        {"", "a", {"a", false}, {"\\a", false}}, // the flag is not recomputed
        {"D:\\x", "", {"D:\\x", true}, {"D:\\x", true}},
        {"rel", "b\\c", {"rel\\b\\c", false}, {"rel\\b\\c", false}},
        {"a", "b*", {"a\\b_", false}, {"a\\b_", false}},
    };
    for (const auto& c : cases)
    {
        const std::string what = std::string(c.folder) + " + " + c.component;
        expectPath(FilePath_c::join(c.folder, c.component), c.joined, what);
        expectPath(FilePath_c::joinText(c.folder, c.component), c.joined, what);
        FilePath_c path(c.folder);
        path.append(std::string(c.component));
        expectPath(path, c.appended, what);
        FilePath_c text(c.folder);
        text.appendText(c.component);
        expectPath(text, c.appended, what);
    }

    // A copy keeps the flag as it is; a path built from the text recomputes it.
    FilePath_c grown;
    // Appending to an empty path gives the text \a with the flag still false. Copying keeps that
    // state, so a copy and a path rebuilt from the same text can answer isAbsolute differently.
    grown.append("a");
    const FilePath_c copy = grown;
    EXPECT_FALSE(copy.isAbsolute());
    EXPECT_TRUE(FilePath_c(copy.text()).isAbsolute());
}

TEST(FilePath_c, ParentFileNameAndExtension)
{
    const struct
    {
        const char* text;
        Expect parent, fileName;
        const char* extension;
        const char* withoutExtension;
    } cases[] = {
        {"D:\\", {"D:\\", true}, {"", false}, "", "D:\\"},
        {"D:\\a", {"D:", false}, {"a", false}, "", "D:\\a"},
        {"D:\\a\\b", {"D:\\a", true}, {"b", false}, "", "D:\\a\\b"},
        {"D:\\a\\", {"D:\\a", true}, {"", false}, "", "D:\\a\\"},
        {"\\a", {"", false}, {"a", false}, "", "\\a"},
        {"D:", {"D:", false}, {"D:", false}, "", "D:"},
        {"abc", {"abc", false}, {"abc", false}, "", "abc"},
        {"", {"", false}, {"", false}, "", ""},
        {"D:\\a.b\\c", {"D:\\a.b", true}, {"c", false}, "b\\c", "D:\\a.b\\c"},
        {"x.", {"x.", false}, {"x.", false}, "", "x"},
        {".vkg", {".vkg", false}, {".vkg", false}, "vkg", ""},
        {"P\\x.y.fxp", {"P", false}, {"x.y.fxp", false}, "fxp", "P\\x.y"},
    };
    for (const auto& c : cases)
    {
        const FilePath_c path(c.text);
        expectPath(path.parent(), c.parent, std::string("parent of ") + c.text);
        expectPath(path.fileName(), c.fileName, std::string("file name of ") + c.text);
        EXPECT_EQ(path.extension(), c.extension) << c.text;
        EXPECT_EQ(path.withoutExtension().text(), c.withoutExtension) << c.text;
    }
    // Going up from D: stays at D:, so a loop that climbs by parent() must stop when the text no
    // longer changes, not wait for an empty one.
    EXPECT_EQ(FilePath_c("D:").parent().parent().text(), "D:");

    FilePath_c renamed("a\\b.txt");
    renamed.replaceExtension("fxp");
    EXPECT_EQ(renamed.text(), "a\\b.fxp");
    // The dot belongs to the folder, so the new extension is appended instead of replacing
    // everything after a.
    FilePath_c bare("a.d\\b");
    bare.replaceExtension("fxp");
    EXPECT_EQ(bare.text(), "a.d\\b.fxp");

    const struct
    {
        const char* text;
        const char* flat;
    } flats[] = {{"a.b\\c.d.e", "a_b\\c_d.e"}, {"x\\y", "x\\y."}, {"v1.2.mod", "v1_2.mod"}};
    for (const auto& f : flats)
    {
        FilePath_c path(f.text);
        path.flattenDots();
        EXPECT_EQ(path.text(), f.flat) << f.text;
    }
}

TEST(FilePath_c, WithinAndTheRelativeForms)
{
    const struct
    {
        const char* path;
        const char* folder;
        bool within;
    } withins[] = {
        {"D:\\A\\b", "d:\\a", true}, {"D:\\a\\b", "D:\\", false},    {"D:\\a\\b", "D:\\a\\b", true},
        {"D:\\ab", "D:\\a", false},  {"D:\\a\\b\\c", "D:\\A", true}, {"x\\y", "x", true},
        {"x\\y", "E:\\x", false},
    };
    for (const auto& w : withins)
        EXPECT_EQ(FilePath_c(w.path).isWithin(w.folder), w.within) << w.path << " in " << w.folder;

    const struct
    {
        const char* text;
        Expect withoutDrive, relative, withoutFirst;
    } cases[] = {
        {"D:\\a\\b", {"\\a\\b", true}, {"a\\b", false}, {"b", false}},
        {"\\a\\b", {"\\a\\b", true}, {"a\\b", false}, {"b", false}},
        {"..\\..\\Presets",
         {"..\\..\\Presets", false},
         {"..\\..\\Presets", false},
         {"..\\Presets", false}},
        {"Presets", {"Presets", false}, {"Presets", false}, {"", false}},
        {"a\\", {"a\\", false}, {"a\\", false}, {"", false}},
        {"D:", {"D:", false}, {"D:", false}, {"", false}},
        {"D:\\", {"\\", false}, {"", false}, {"", false}},
    };
    for (const auto& c : cases)
    {
        const FilePath_c path(c.text);
        expectPath(path.withoutDrive(), c.withoutDrive, std::string("without drive ") + c.text);
        // makeRelative changes the object itself, so it works on a copy and leaves path intact for
        // the next check.
        FilePath_c relative = path;
        relative.makeRelative();
        expectPath(relative, c.relative, std::string("relative ") + c.text);
        expectPath(path.withoutFirstComponent(), c.withoutFirst,
                   std::string("without first ") + c.text);
    }

    FilePath_c rooted("a\\b");
    EXPECT_TRUE(rooted.containsSeparator());
    // Unlike append, makeRooted brings the flag up to date along with the text. A path that
    // already has a drive stays as it is.
    rooted.makeRooted();
    expectPath(rooted, {"\\a\\b", true}, "rooted");
    FilePath_c drive("D:\\a");
    drive.makeRooted();
    expectPath(drive, {"D:\\a", true}, "rooted drive path");
    EXPECT_FALSE(FilePath_c("a.b").containsSeparator());
}
