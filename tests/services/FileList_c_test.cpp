/*
 * Checks how a folder is listed by mask, maximum and exclusion, how the names are sorted, and how
 * the free functions find a neighbouring or first file or fill containers. Most cases create real
 * files in a temporary folder, give a list its masks and maximum, and only then set the folder,
 * because setting it scans at once. After a later change of masks or maximum the tests call scan
 * again. The bool passed to setFolder and scan chooses between files (false) and folders (true).
 * Indices refer to the sorted entries, so the expected numbers follow the name order and not the
 * order of creation.
 */
#include "services/FileList_c.h"

#include "services/File_c.h"

#include "support/ScopedEnv.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace
{

class FileListTest : public ::testing::Test
{
protected:
    // The optional is dereferenced unchecked, so the temporary folder must have a program form.
    FilePath_c folder() const { return FilePath_c(*os::programPath(dir_.str())); }
    // Nested names are written with backslashes here, while touch and makeFolder take native names
    // with forward slashes.
    FilePath_c pathOf(const char* name) const { return FilePath_c::joinText(folder(), name); }
    // The stream does not create folders, so makeFolder has to come first for a nested name.
    void touch(const std::string& name) const { std::ofstream(dir_.path() / name) << "x"; }
    void makeFolder(const std::string& name) const
    {
        std::filesystem::create_directories(dir_.path() / name);
    }
    // Collects the bare names in list order, so one comparison checks both the selection and the
    // sorting.
    std::vector<std::string> names(FileList_c& list) const
    {
        std::vector<std::string> out;
        for (int i = 0; i < list.count(); ++i)
            out.push_back(list.entry(i, false).text());
        return out;
    }

    testsupport::TempDir dir_;
};

TEST(FileMaskList, SplitsAtRunsOfBlanks)
{
    FileMaskList_c masks("  fxp   vkg vkf ");
    EXPECT_EQ(masks.count(), 3);
    // Leading, trailing and repeated blanks yield no empty tokens, while text() returns them
    // unchanged. An index outside 0 to 2 gives an empty text.
    EXPECT_EQ(masks.at(0), "fxp");
    EXPECT_EQ(masks.at(2), "vkf");
    EXPECT_EQ(masks.at(3), "");
    EXPECT_EQ(masks.at(-1), "");
    EXPECT_EQ(masks.text(), "  fxp   vkg vkf ");

    FileMaskList_c copy;
    copy.assign(masks);
    EXPECT_EQ(copy.count(), 3);
    // Resetting the copy must leave the source with its three tokens, which the last check
    // confirms.
    copy.set("   ");
    EXPECT_FALSE(copy.hasTokens());
    EXPECT_EQ(masks.count(), 3);
}

TEST(FileList, NamesSortByFoldedSignedBytes)
{
    const struct
    {
        const char* a;
        const char* b;
    } before[] = {
        {"10.fxp", "9.fxp"}, {"Bass 2", "bass 2b"},
        {"abc", "ABD"},      {"\xC3\xA9t\xC3\xA9", "a"}, // non-ASCII bytes come first
        {"pad", "pad.fxp"},
    };
    for (const auto& c : before)
    {
        EXPECT_TRUE(compareFileNames(FilePath_c(c.a), FilePath_c(c.b))) << c.a << " < " << c.b;
        EXPECT_FALSE(compareFileNames(FilePath_c(c.b), FilePath_c(c.a))) << c.b << " > " << c.a;
    }
    // Names that differ only in case are equal, so neither comes first. A standard sort needs such
    // a strict order.
    EXPECT_FALSE(compareFileNames(FilePath_c("Same"), FilePath_c("sAME")));
}

TEST_F(FileListTest, AnUnsetMaximumListsNothing)
{
    touch("a.fxp");
    FileList_c list;
    list.setFolder(folder(), false);
    EXPECT_EQ(list.count(), 0);
    // A maximum of zero counts like one that was never set. The folder holds a matching file, so
    // the empty result comes from the maximum alone.
    list.setMasks(FileMaskList_c("fxp"), 0);
    list.scan(false);
    EXPECT_EQ(list.count(), 0);
}

TEST_F(FileListTest, TheMaximumCapsTheScanBeforeSorting)
{
    for (int i = 0; i < 200; ++i)
        touch(std::to_string(i) + ".fxp");
    FileList_c list;
    list.setMasks(FileMaskList_c("fxp"), 160);
    list.setFolder(folder(), false);
    ASSERT_EQ(list.count(), 160);
    // Which 160 of the 200 files are kept depends on the order the system delivers them in, so
    // only the sorting between neighbours can be checked.
    for (int i = 1; i < list.count(); ++i)
        EXPECT_FALSE(compareFileNames(list.entry(i, false), list.entry(i - 1, false)));

    list.setMasks(FileMaskList_c("fxp"), 200);
    list.scan(false);
    ASSERT_EQ(list.count(), 200);
    EXPECT_LT(list.indexOf(FilePath_c("10.fxp")), list.indexOf(FilePath_c("9.fxp")));
}

TEST_F(FileListTest, MasksCompareExtensionsIgnoringCase)
{
    for (const char* name : {"a.FXP", "b.fxp", "c.fxp.bak", "d"})
        touch(name);
    // A folder with a matching name is listed too: the mask looks at the name alone. By contrast
    // c.fxp.bak fails, because only its last extension counts.
    makeFolder("e.fxp");
    FileList_c list;
    list.setMasks(FileMaskList_c("fxp"), 160);
    list.setFolder(folder(), false);
    EXPECT_EQ(names(list), (std::vector<std::string>{"a.FXP", "b.fxp", "e.fxp"}));

    FileMaskList_c none;
    // A mask list without tokens accepts any name except the empty one.
    EXPECT_TRUE(File_c::matchesMask(none, "anything"));
    EXPECT_FALSE(File_c::matchesMask(none, ""));
}

TEST_F(FileListTest, FolderScansSkipDotFoldersAndFiles)
{
    for (const char* name : {"Pads", "bass", ".git", "Leads"})
        makeFolder(name);
    touch("file.fxp");
    FileList_c list;
    list.setMasks(FileMaskList_c(), 160);
    list.setFolder(folder(), true);
    // The order ignores case; by plain bytes, bass would come last.
    EXPECT_EQ(names(list), (std::vector<std::string>{"bass", "Leads", "Pads"}));

    // An empty path keeps folder and entries.
    list.setFolder(FilePath_c(), false);
    EXPECT_EQ(list.count(), 3);
    EXPECT_EQ(list.folder().text(), folder().text());
}

TEST_F(FileListTest, EntriesStemsAndIndexQueries)
{
    touch("bass.fxp");
    touch("lead.fxp");
    FileList_c list;
    list.setMasks(FileMaskList_c("fxp"), 160);
    list.setFolder(folder(), false);
    // Outside the range, entry returns the word "empty" and not an empty path, so isEmpty() cannot
    // detect a bad index; isValidIndex can. The stem of such an entry really is empty.
    EXPECT_EQ(list.entry(-1, false).text(), "empty");
    EXPECT_EQ(list.entry(2, true).text(), "empty");
    EXPECT_EQ(list.entry(0, true).text(), pathOf("bass.fxp").text());
    EXPECT_EQ(list.entryStem(1).text(), "lead");
    EXPECT_EQ(list.entryStem(2).text(), "");
    EXPECT_EQ(list.indexOf(FilePath_c("BASS.fxp")), 0);
    EXPECT_EQ(list.indexOf(FilePath_c("pad.fxp")), FileList_c::kNotFound);
    EXPECT_TRUE(list.isValidIndex(1));
    EXPECT_FALSE(list.isValidIndex(2));
    EXPECT_FALSE(list.isValidIndex(-1));
}

TEST_F(FileListTest, LocateFindsFilesAndFoldersAmongSiblings)
{
    makeFolder("A/x");
    makeFolder("B");
    touch("A/x/one.fxp");
    touch("A/x/two.fxp");
    FileList_c list;
    list.setMasks(FileMaskList_c("fxp"), 160);
    // Locate needs no setFolder beforehand: it lists the folder of the path itself. In A\x the
    // sorted entries are one.fxp at 0 and two.fxp at 1.
    EXPECT_EQ(list.locate(pathOf("A\\x\\two.fxp"), false), 1);
    EXPECT_EQ(list.locate(pathOf("A\\x\\three.fxp"), false), FileList_c::kNotFound);
    EXPECT_EQ(list.locate(FilePath_c(), false), FileList_c::kEmptyPath);
    // With the flag: the file's folder among its siblings.
    EXPECT_EQ(list.locate(pathOf("B\\anything.fxp"), true), 1);
}

TEST_F(FileListTest, ExclusionsAreDroppedIgnoringCase)
{
    touch("keep.fxp");
    touch("Skip.fxp");
    FileList_c list;
    EXPECT_EQ(list.addExclusion("skip.FXP"), 0);
    EXPECT_EQ(list.addExclusion("x"), 1);
    EXPECT_EQ(list.addExclusion("y"), 2);
    EXPECT_EQ(list.addExclusion("z"), 3);
    // The fifth call returns 3 just as the fourth did, so the number does not tell whether a name
    // got a place of its own.
    EXPECT_EQ(list.addExclusion("w"), 3);
    list.setMasks(FileMaskList_c("fxp"), 160);
    list.setFolder(folder(), false);
    EXPECT_EQ(names(list), (std::vector<std::string>{"keep.fxp"}));
}

TEST_F(FileListTest, NeighboursStopAtBothEnds)
{
    for (const char* name : {"a.fxp", "b.fxp", "c.fxp", "notes.txt"})
        touch(name);
    const FileMaskList_c fxp("fxp");
    FilePath_c out("stale");
    EXPECT_TRUE(findNeighbourFile(true, pathOf("a.fxp"), out, fxp, 160));
    EXPECT_EQ(out.text(), pathOf("b.fxp").text());
    EXPECT_TRUE(findNeighbourFile(false, pathOf("b.fxp"), out, fxp, 160));
    EXPECT_EQ(out.text(), pathOf("a.fxp").text());
    // Reaching either end still returns true; the emptied path is what says that there is no
    // neighbour. The path held a.fxp before, so this also shows that it is cleared.
    EXPECT_TRUE(findNeighbourFile(true, pathOf("c.fxp"), out, fxp, 160));
    EXPECT_TRUE(out.isEmpty());
    EXPECT_TRUE(findNeighbourFile(false, pathOf("a.fxp"), out, fxp, 160));
    EXPECT_TRUE(out.isEmpty());
    // The file exists but fails the mask, so it has no position in the list and therefore no
    // neighbour.
    EXPECT_TRUE(findNeighbourFile(true, pathOf("notes.txt"), out, fxp, 160));
    EXPECT_TRUE(out.isEmpty());

    out = FilePath_c("stale");
    // Only the empty start path returns false, and then the output stays untouched.
    EXPECT_FALSE(findNeighbourFile(true, FilePath_c(), out, fxp, 160));
    EXPECT_EQ(out.text(), "stale");
}

TEST_F(FileListTest, FirstFilesAndWholeListings)
{
    makeFolder("sub");
    makeFolder("Other");
    touch("b.fxp");
    touch("A.fxp");
    touch("skip.txt");
    FilePath_c path("stale");
    EXPECT_FALSE(findFirstFile(FilePath_c(), path, FileMaskList_c("fxp"), 160));
    EXPECT_EQ(path.text(), "stale");
    EXPECT_TRUE(findFirstFxpFile(folder(), path, 160));
    EXPECT_EQ(path.text(), pathOf("A.fxp").text());
    // A search that ran and found nothing clears the path, unlike the empty folder above, which
    // left "stale" in place. Both return false.
    EXPECT_FALSE(findFirstKitFile(folder(), path, 160));
    EXPECT_TRUE(path.isEmpty());

    std::vector<FilePath_c> files = {FilePath_c("old")};
    EXPECT_TRUE(listFilesIntoVector(folder(), "fxp txt", files, 160));
    // The old element is gone: the containers are replaced, not extended. The three files come
    // sorted as full paths, so skip.txt is last.
    ASSERT_EQ(files.size(), 3u);
    EXPECT_EQ(files[2].text(), pathOf("skip.txt").text());

    PathSet folders = {FilePath_c("old")};
    EXPECT_TRUE(listFoldersIntoSet(folder(), folders, 160));
    ASSERT_EQ(folders.size(), 2u);
    EXPECT_EQ(folders.begin()->text(), pathOf("Other").text());

    PathSet fxps;
    EXPECT_TRUE(listFilesIntoSet(folder(), "fxp", fxps, 160));
    EXPECT_EQ(fxps.size(), 2u);
    std::vector<FilePath_c> subs;
    EXPECT_TRUE(listFoldersIntoVector(folder(), subs, 160));
    EXPECT_EQ(subs.size(), 2u);
}

TEST_F(FileListTest, AnAbsentFolderListsNothing)
{
    FileList_c list;
    // Masks without tokens would accept any name, so the count of zero is due to the absent
    // folder.
    list.setMasks(FileMaskList_c(), 160);
    list.setFolder(pathOf("absent"), false);
    EXPECT_EQ(list.count(), 0);
}

// Below an unwritable plug-in folder, writes land in the data folder and
// listings show both, each name once.
TEST_F(FileListTest, UnwritablePluginFoldersListTheirDataCopyToo)
{
    makeFolder("plug/presets");
    touch("plug/presets/a.fxp");
    testsupport::ScopedEnv data("XDG_DATA_HOME", (dir_.path() / "data").string());
    // The plug-in folder is a setting outside any object, so the destructor puts it back even when
    // an ASSERT leaves the test early. Otherwise later tests would run with the unwritable folder.
    struct UnwritablePlugin
    {
        explicit UnwritablePlugin(const std::string& folder) { os::usePluginFolder(folder, false); }
        ~UnwritablePlugin() { os::usePluginFolder(std::string(), true); }
    } plugin((dir_.path() / "plug").string());
    const FilePath_c presets = pathOf("plug\\presets");

    File_c file;
    ASSERT_TRUE(file.openForWriting(FilePath_c::joinText(presets, "b.fxp").c_str()));
    file.close();
    // Now a.fxp exists in the plug-in folder and in the data folder, which is the duplicate that
    // the listing must show once.
    ASSERT_TRUE(file.openForWriting(FilePath_c::joinText(presets, "a.fxp").c_str()));
    file.close();
    EXPECT_TRUE(std::filesystem::exists(dir_.path() / "data/Korbeth/presets/b.fxp"));

    FileList_c list;
    list.setMasks(FileMaskList_c("fxp"), 160);
    list.setFolder(presets, false);
    EXPECT_EQ(names(list), (std::vector<std::string>{"a.fxp", "b.fxp"}));
}

} // namespace
