/*
 * Exercises a file class and its free helpers (size, comparison, copying, target paths, temp
 * files, folders) against real files in a temporary directory. Input is put there through native
 * paths and standard streams, while the calls under test get program-form paths, so the mapping
 * between the two is checked along with the bytes. A file written by one object is closed before
 * anything reads it back.
 */
#include "services/File_c.h"

#include "support/ScopedEnv.h"
#include "support/ScriptedPresenter.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace
{

class FileTest : public ::testing::Test
{
protected:
    // The temp folder's program form, so paths go through the same mapping as the product's.
    FilePath_c folder() const { return FilePath_c(*os::programPath(dir_.str())); }
    // Names the same file as native() does, but in program form: pass this one to the code under
    // test and native() to the standard library.
    FilePath_c pathOf(const char* name) const { return FilePath_c::joinText(folder(), name); }
    std::string native(const char* name) const { return (dir_.path() / name).string(); }

    void put(const char* name, const std::string& bytes) const
    {
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before the caller opens the file.
        std::ofstream(native(name), std::ios::binary) << bytes;
    }
    std::string contents(const std::string& nativePath) const
    {
        std::ifstream in(nativePath, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    testsupport::TempDir dir_;
};

TEST_F(FileTest, ReadLineStripsLineEndsAndReportsTheEnd)
{
    // Covers a CR LF ending, a blank line and a last line without an ending. The results are
    // lengths without the ending, 3, 0 and 4, so 0 means a blank line and -2 the end of the file.
    put("lines.txt", "abc\r\n\nlast");
    File_c file;
    ASSERT_TRUE(file.openForReading(pathOf("lines.txt").c_str()));
    char buffer[64];
    EXPECT_EQ(file.readLine(buffer, sizeof buffer), 3);
    EXPECT_STREQ(buffer, "abc");
    EXPECT_EQ(file.readLine(buffer, sizeof buffer), 0);
    EXPECT_STREQ(buffer, "");
    std::string line;
    EXPECT_EQ(file.readLineString(line), 4);
    EXPECT_EQ(line, "last");
    EXPECT_EQ(file.readLineString(line), -2);
    EXPECT_EQ(line, "");
    EXPECT_EQ(file.readLine(buffer, sizeof buffer), -2);
}

TEST_F(FileTest, LongLinesArriveInPiecesOf319Bytes)
{
    // 700 bytes come as 319 + 319 + 62. The line feed goes with the last piece, since the next
    // read reports the end rather than a blank line.
    put("long.txt", std::string(700, 'q') + "\n");
    File_c file;
    ASSERT_TRUE(file.openForReading(pathOf("long.txt").c_str()));
    std::string line;
    EXPECT_EQ(file.readLineString(line), 319);
    EXPECT_EQ(file.readLineString(line), 319);
    EXPECT_EQ(file.readLineString(line), 62);
    EXPECT_EQ(line, std::string(62, 'q'));
    EXPECT_EQ(file.readLineString(line), -2);
}

TEST_F(FileTest, WordsAreLittleEndianAndAShortTailIsTheEnd)
{
    File_c out;
    ASSERT_TRUE(out.openForWriting(pathOf("words.bin").c_str()));
    // The first four bytes, lowest first, make 0x12345678. The remaining two cannot fill a word,
    // so the second read gives -2 and not a count of 2.
    const uint8_t bytes[] = {0x78, 0x56, 0x34, 0x12, 0xAA, 0xBB};
    EXPECT_EQ(out.write(bytes, 6), 6);
    out.close();

    File_c in;
    ASSERT_TRUE(in.openForReading(pathOf("words.bin").c_str()));
    int32_t word = 0;
    EXPECT_EQ(in.readInt32(word), 4);
    EXPECT_EQ(word, 0x12345678);
    EXPECT_EQ(in.readInt32(word), -2);
}

TEST_F(FileTest, WithoutAnOpenFileEveryOperationGivesMinusOne)
{
    File_c file;
    char buffer[8];
    int32_t word = 0;
    std::string line = "kept";
    EXPECT_EQ(file.readLine(buffer, sizeof buffer), -1);
    EXPECT_EQ(file.readLineString(line), -1);
    EXPECT_EQ(line, "");
    EXPECT_EQ(file.read(buffer, 4), -1);
    EXPECT_EQ(file.readInt32(word), -1);
    EXPECT_EQ(file.write("ab", 2), -1);
    EXPECT_EQ(file.writeText("ab"), -1);
    file.close();

    EXPECT_FALSE(file.open("", true, true));
    EXPECT_FALSE(file.open(nullptr, true, true));
    EXPECT_FALSE(file.openForReading(pathOf("absent.bin").c_str()));
    EXPECT_FALSE(file.isOpen());
}

TEST_F(FileTest, TextWrittenReadsBack)
{
    File_c out;
    ASSERT_TRUE(out.open(pathOf("text.txt").c_str(), false, false));
    EXPECT_GE(out.writeText("one\r\ntwo\n"), 0);
    out.close();
    // contents() reads in binary mode, so equality here shows that neither the CR LF nor the lone
    // LF was translated on writing.
    EXPECT_EQ(contents(native("text.txt")), "one\r\ntwo\n");
}

TEST_F(FileTest, FileSizeCountsBytesAndMissingFilesGiveMinusOne)
{
    put("empty.bin", "");
    put("five.bin", "12345");
    EXPECT_EQ(fileSize(pathOf("empty.bin")), 0);
    EXPECT_EQ(fileSize(pathOf("five.bin")), 5);
    EXPECT_EQ(fileSize(pathOf("absent.bin")), -1);
}

TEST_F(FileTest, FilesEqualComparesSizeThenContents)
{
    const std::string big(5000, 'z');
    put("a.bin", big);
    put("b.bin", big);
    // Same size as the first two but different in its last byte, so the comparison has to reach
    // byte 5000; the next file differs by size alone.
    put("c.bin", big.substr(0, 4999) + "y");
    put("d.bin", big + "z");
    std::filesystem::create_directory(dir_.path() / "f1");
    std::filesystem::create_directory(dir_.path() / "f2");
    EXPECT_TRUE(filesEqual(pathOf("a.bin"), pathOf("b.bin")));
    EXPECT_TRUE(filesEqual(pathOf("a.bin"), pathOf("a.bin")));
    EXPECT_FALSE(filesEqual(pathOf("a.bin"), pathOf("c.bin")));
    EXPECT_FALSE(filesEqual(pathOf("a.bin"), pathOf("d.bin")));
    EXPECT_FALSE(filesEqual(pathOf("a.bin"), pathOf("absent.bin")));
    EXPECT_FALSE(filesEqual(pathOf("f1"), pathOf("f2")));
}

TEST_F(FileTest, CopyFileNeverOverwrites)
{
    put("source.bin", "new bytes");
    put("target.bin", "old");
    copyFile(pathOf("source.bin"), pathOf("target.bin"));
    EXPECT_EQ(contents(native("target.bin")), "old");

    copyFile(pathOf("source.bin"), pathOf("copy.bin"));
    EXPECT_EQ(contents(native("copy.bin")), "new bytes");

    // A missing source must not leave an empty target behind.
    copyFile(pathOf("absent.bin"), pathOf("other.bin"));
    EXPECT_FALSE(std::filesystem::exists(native("other.bin")));
}

TEST_F(FileTest, CopyToFolderAsksBeforeReplacing)
{
    std::filesystem::create_directory(dir_.path() / "into");
    put("song.fxp", "fresh");
    put("into/song.fxp", "stale");
    const FilePath_c into = pathOf("into");
    const FilePath_c expected = FilePath_c::joinText(into, "song.fxp");

    testsupport::ScriptedPresenter presenter;
    // The answer has to be queued before the call that asks. No gives an empty path and leaves the
    // old file; Yes gives the path of the replaced file.
    presenter.answer(os::MessageAnswer::No);
    EXPECT_TRUE(copyToFolder(pathOf("song.fxp"), into).isEmpty());
    EXPECT_EQ(contents(native("into/song.fxp")), "stale");
    ASSERT_EQ(presenter.shown.size(), 1u);
    EXPECT_EQ(presenter.shown[0].caption, "Overwrite existing file ?");
    EXPECT_EQ(presenter.shown[0].text, native("into/song.fxp"));

    presenter.answer(os::MessageAnswer::Yes);
    EXPECT_EQ(copyToFolder(pathOf("song.fxp"), into).text(), expected.text());
    EXPECT_EQ(contents(native("into/song.fxp")), "fresh");

    EXPECT_TRUE(copyToFolder(FilePath_c(), into).isEmpty());
    EXPECT_TRUE(copyToFolder(pathOf("song.fxp"), FilePath_c()).isEmpty());
}

TEST_F(FileTest, CopyToFolderOntoItselfCopiesNothing)
{
    put("Self.fxp", "mine");
    testsupport::ScriptedPresenter presenter;
    // The same folder spelled in another case names the file itself.
    String_c shouted(folder().text());
    shouted.toUpper();
    // Copying a file onto itself could truncate it before it is read, so the match has to be found
    // despite the different case. The call still succeeds, without a question, and returns the
    // folder as it was spelled.
    const FilePath_c target = copyToFolder(pathOf("Self.fxp"), FilePath_c(shouted));
    EXPECT_EQ(target.text(), shouted + "\\Self.fxp");
    EXPECT_TRUE(presenter.shown.empty());
    EXPECT_EQ(contents(native("Self.fxp")), "mine");
}

TEST_F(FileTest, TargetPathsAndPrependedFolders)
{
    const FilePath_c folder("D:\\out");
    EXPECT_EQ(buildTargetPath(FilePath_c("C:\\in\\a.b.wav"), folder, "", false).text(),
              "D:\\out\\a.b.wav");
    // With the flag set the extension is replaced and the dot left inside the name becomes an
    // underscore: a.b.wav turns into a_b.vkg.
    EXPECT_EQ(buildTargetPath(FilePath_c("C:\\in\\a.b.wav"), folder, "vkg", true).text(),
              "D:\\out\\a_b.vkg");
    EXPECT_TRUE(buildTargetPath(FilePath_c(), folder, "", false).isEmpty());

    FilePath_c bare("name.fxp");
    prependFolder(folder, bare);
    EXPECT_EQ(bare.text(), "D:\\out\\name.fxp");
    FilePath_c nested("sub\\name.fxp");
    prependFolder(folder, nested);
    EXPECT_EQ(nested.text(), "sub\\name.fxp");
}

TEST_F(FileTest, WriteTempFileGoesBelowTheTempFolder)
{
    // Redirects the temp folder to the fixture's directory, which is why a file named below
    // C:\temp is found through native().
    testsupport::ScopedEnv tmp("TMPDIR", dir_.str());
    FilePath_c path("note.bin");
    EXPECT_EQ(writeTempFile("hello", 5, path), 5);
    EXPECT_EQ(path.text(), "C:\\temp\\\\note.bin");
    EXPECT_EQ(contents(native("note.bin")), "hello");

    FilePath_c absolute = pathOf("abs.bin");
    EXPECT_EQ(writeTempFile("xy", 2, absolute), 2);
    EXPECT_EQ(absolute.text(), pathOf("abs.bin").text());
    EXPECT_EQ(contents(native("abs.bin")), "xy");

    // An empty path fails with -1 but is still changed, to the temp folder itself.
    FilePath_c empty;
    EXPECT_EQ(writeTempFile("xy", 2, empty), -1);
    EXPECT_EQ(empty.text(), "C:\\temp\\");
}

TEST_F(FileTest, FoldersOfTheProcessAndTheModule)
{
    // The current folder is shared by the whole process, so it is saved here and restored before
    // the comparison with the canonical path.
    const FilePath_c before = currentFolder();
    ASSERT_FALSE(before.isEmpty());
    setCurrentFolder(folder());
    const FilePath_c now = currentFolder();
    // An empty path leaves the current folder as it was.
    setCurrentFolder(FilePath_c());
    EXPECT_EQ(currentFolder().text(), now.text());
    setCurrentFolder(before);
    // The system reports the current folder with symbolic links resolved, so the expected path is
    // made canonical first.
    EXPECT_EQ(
        now.text(),
        FilePath_c(*os::programPath(std::filesystem::canonical(dir_.path()).string())).text());

    // An address inside the loaded module identifies it; the function's own address serves here.
    const FilePath_c module = moduleFolder(reinterpret_cast<const void*>(&moduleFolder));
    EXPECT_EQ(module.text(), FilePath_c(*os::programPath(os::pluginFolder())).text());
    EXPECT_TRUE(moduleFolder(nullptr).isEmpty());
    EXPECT_EQ(FilePath_c("D:\\x\\y.dll").parent().text(), "D:\\x");
}

} // namespace
