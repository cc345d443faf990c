// Shape-file bytes: layout, load modes, and all-or-nothing reading.
#include "engine/ShapeFile.h"
#include "instrument/LevelArray_c.h"
#include "platform/os/FileSystem.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace
{

// A block with only partial 1 set. LevelArray_c(257, true) writes 771 bytes: 257 levels of two
// bytes, then 257 phases of one byte.
std::string waveBlock(float firstDb, float phase)
{
    LevelArray_c w(257, true);
    w.setLevel(1, firstDb);
    w.setValue(1, phase);
    return w.toString();
}

TEST(ShapeFile, WaveFileLayout)
{
    const std::string a = waveBlock(0.0f, 0.5f), b = waveBlock(-6.0f, 0.25f);
    const std::string file = ShapeFile::makeWaveFile(a, b, 37);
    // One leading byte, two blocks of 771 and one mix byte: 1 + 771 + 771 + 1 = 1544.
    ASSERT_EQ(file.size(), 1544u);
    EXPECT_EQ(file[0], 2);
    EXPECT_EQ(file.substr(1, 771), a);
    EXPECT_EQ(file.substr(772, 771), b);
    EXPECT_EQ(file[1543], 37);
    // Partial 1's level code 0 dB and its phase 0.5 sit where the layout says.
    EXPECT_EQ(static_cast<uint8_t>(file[1 + 2]), 195);
    // Entry 1 of the levels starts two bytes into the block, after entry 0. The phases start after
    // 257 x 2 = 514 bytes, so the phase of partial 1 is at 514 + 1. The extra 1 in each index
    // steps over the leading byte of the file.
    EXPECT_EQ(static_cast<uint8_t>(file[1 + 3]), 1);
    EXPECT_EQ(static_cast<uint8_t>(file[1 + 514 + 1]), 126);

    // A curve has no phases: 241 levels of two bytes make 482, plus the leading byte.
    const std::string curve = LevelArray_c(241, false).toString();
    const std::string shape = ShapeFile::makeCurveFile(curve);
    ASSERT_EQ(shape.size(), 483u);
    EXPECT_EQ(shape[0], 2);
    EXPECT_EQ(shape.substr(1), curve);
}

TEST(ShapeFile, ModesTakeTheirBlocks)
{
    const std::string a = waveBlock(0.0f, 0.5f), b = waveBlock(-6.0f, 0.25f);
    const std::string file = ShapeFile::makeWaveFile(a, b, 80);
    struct Case
    {
        int mode;
        bool takesA, takesB;
        int mix;
    };
    // Mode 0 takes the first wave, mode 1 the second, and mode 2 both with the mix. Mode 7 acts
    // like 2. A mix of -1 means that none was taken, which keeps it apart from a stored value.
    for (const Case c : {Case{0, true, false, -1}, Case{1, false, true, -1},
                         Case{2, true, true, 80}, Case{7, true, true, 80}})
    {
        ShapeFile::Content content;
        ASSERT_TRUE(ShapeFile::parse(file, c.mode, content)) << c.mode;
        EXPECT_EQ(content.waveA, c.takesA ? a : "") << c.mode;
        EXPECT_EQ(content.waveB, c.takesB ? b : "") << c.mode;
        EXPECT_EQ(content.waveMix, c.mix) << c.mode;
        EXPECT_TRUE(content.curve.empty());
    }
    // A waveform file read as a filter shape is read as a curve.
    ShapeFile::Content asCurve;
    // A negative mode asks for a curve, whatever kind of file was written. The 482 bytes after the
    // leading one are taken, which here all lie inside the first wave block.
    EXPECT_TRUE(ShapeFile::parse(file, -5, asCurve));
    EXPECT_EQ(asCurve.curve.size(), 482u);
}

TEST(ShapeFile, LengthIsNotCheckedButBlocksAre)
{
    const std::string curve = LevelArray_c(241, false).toString();
    ShapeFile::Content content;
    EXPECT_TRUE(
        ShapeFile::parse(ShapeFile::makeCurveFile(curve) + std::string(17, 'x'), -1, content));
    // The 17 bytes after the curve are ignored and do not end up in the result.
    EXPECT_EQ(content.curve, curve);

    const std::string file =
        ShapeFile::makeWaveFile(waveBlock(0.0f, 0.0f), waveBlock(3.0f, 0.0f), 50);
    struct Case
    {
        std::string bytes;
        int mode;
        bool ok;
    };
    std::string zeroInB = file;
    // Index 900 lies in the second block, which covers 772 to 1542. A zero byte makes a block
    // invalid.
    zeroInB[900] = '\0';
    std::string zeroInCurve = ShapeFile::makeCurveFile(curve);
    zeroInCurve[10] = '\0';
    // Both wave blocks must be whole and valid even when the mode takes only one, so a zero in the
    // second fails mode 0. The mix byte at 1543 is needed only when it is taken: 1543 bytes are
    // enough for modes 0 and 1 but not for 2. A curve needs 483 bytes, so 482 fail.
    const Case cases[] = {
        {file.substr(0, 1543), 0, true},
        {file.substr(0, 1543), 1, true},
        {file.substr(0, 1543), 2, false},
        {file.substr(0, 1542), 0, false},
        {file.substr(0, 800), 0, false},
        {zeroInB, 0, false},
        {zeroInB, 2, false},
        {zeroInCurve, -1, false},
        {"", -1, false},
        {file.substr(0, 482), -1, false},
    };
    for (const Case& c : cases)
    {
        ShapeFile::Content out;
        EXPECT_EQ(ShapeFile::parse(c.bytes, c.mode, out), c.ok)
            << c.bytes.size() << " mode " << c.mode;
        // A failed parse leaves the content as it was constructed, even when the first block was
        // good, so a caller cannot pick up half a file.
        if (!c.ok)
        {
            EXPECT_TRUE(out.curve.empty() && out.waveA.empty() && out.waveB.empty() &&
                        out.waveMix == -1);
        }
    }
}

TEST(ShapeFile, ReadsAndWritesFiles)
{
    testsupport::TempDir dir;
    const std::string folder = *os::programPath(dir.str());
    // ShapeFile gets the path in the program's form, with backslashes. The check below opens the
    // same file through the native path, so it does not depend on ShapeFile::read.
    const std::string path = folder + "\\shape.vkg";
    const std::string file =
        ShapeFile::makeWaveFile(waveBlock(0.0f, 0.5f), waveBlock(-6.0f, 0.0f), 25);
    ASSERT_TRUE(ShapeFile::write(path.c_str(), file));
    std::ifstream back(dir.path() / "shape.vkg", std::ios::binary);
    const std::string onDisk((std::istreambuf_iterator<char>(back)),
                             std::istreambuf_iterator<char>());
    EXPECT_EQ(onDisk, file);

    ShapeFile::Content content;
    ASSERT_TRUE(ShapeFile::read(path.c_str(), 2, content));
    EXPECT_EQ(content.waveMix, 25);
    ShapeFile::Content missing;
    EXPECT_FALSE(ShapeFile::read((folder + "\\none.vkg").c_str(), 2, missing));
    EXPECT_FALSE(ShapeFile::read("", 2, missing));
    EXPECT_FALSE(ShapeFile::write((folder + "\\no folder\\x.vkf").c_str(), file));
    EXPECT_FALSE(ShapeFile::write("", file));
    // A full disk: the bytes never arrive, and the save says so.
    if (const auto full = os::programPath("/dev/full"); full && std::ifstream("/dev/full"))
    {
        // On Linux this device opens normally but refuses writes for lack of space, so a
        // successful open is not enough for write() to answer true. Where the device does not
        // exist, the check is left out.
        EXPECT_FALSE(ShapeFile::write(full->c_str(), file));
    }
}

} // namespace
