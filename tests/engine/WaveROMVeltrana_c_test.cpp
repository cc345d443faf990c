// The wave object as a module: parameters, load validation, the display mix
// through "Wave Mix", the deferred render through parameter edits, the
// not-ready path and the shape files on disk.
#include "engine/FilterCurveShaper.h"
#include "engine/ShapeFile.h"
#include "engine/WaveROMVeltrana_c.h"
#include "platform/os/FileSystem.h"
#include "core/ParaSet_c.h"
#include "core/Parameter_c.h"
#include "support/HarmonicSpectrum.h"
#include "support/RecordingEditor.h"
#include "support/StandInSynth.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstring>

#include <cmath>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace
{

using Set = WavetableSet_c;

// Element k of the result is the amplitude of partial k, so the tests index it by partial number,
// with the fundamental at 1.
std::vector<double> spectrum(const float* table, int n)
{
    return testsupport::harmonicAmplitudes(table, n);
}

// The plug-in side a wave object is bound to, with an editor that records
// the tags it is asked to refresh.
class EditorWatch : public testsupport::StandInSynth
{
public:
    EditorWatch() : StandInSynth(nullptr, UiLock::free) {}
    testsupport::RecordingEditor recorder{*this};
    // An alias of the recorder's own list, so clearing it through this name also resets what the
    // recorder has collected.
    std::vector<int>& notified = recorder.refreshed;
};

// The text form of a wave whose partial k sits at -tiltDb * k dB: with (9, 1.0f), partial 9 is at
// -9 dB. Partials above the count keep the level a new array starts with. The second value also
// grows with k, so two profiles differ in more than their levels.
std::string profileText(int partials, float tiltDb)
{
    LevelArray_c p(Set::kWaveEntries, true);
    for (int k = 1; k <= partials; ++k)
    {
        p.setLevel(k, -tiltDb * k);
        p.setValue(k, 0.03f * k);
    }
    return p.toString();
}

// Reads in binary mode so that the size and offset checks see the exact bytes on disk. A file that
// can't be opened gives an empty string.
std::string fileBytes(const std::filesystem::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class WaveObject : public ::testing::Test
{
protected:
    // declareParameters has to come first because it fills in holder, which the tests then use to
    // reach the parameter rows. The index 2 given to bindOwner reappears in the expected editor
    // tags, and the last call loads the declared defaults into the object.
    void SetUp() override
    {
        wave.declareParameters(holder, 1);
        wave.bindOwner(2, &editor, &editorState);
        wave.onParamChanged(0, -1);
        folder = *os::programPath(dir.str());
    }
    std::string text(int index)
    {
        std::string s;
        wave.getString(0, index, s);
        return s;
    }
    // The wave object is given a path with a backslash, while fileBytes reaches the same file
    // through dir.path().
    std::string path(const char* name) { return folder + "\\" + name; }

    // Declared before wave, and so destroyed after it, because the wave holds on to this editor to
    // send its refreshes.
    EditorWatch editor;
    WaveROMVeltrana_c wave;
    ParaSet_c* holder = nullptr;
    ParaSet_c editorState{Part_c::makeTypeCode("STG3"), 1, 1};
    testsupport::TempDir dir;
    std::string folder;
};

TEST_F(WaveObject, DeclaresItsParametersAndStartsAsSines)
{
    EXPECT_EQ(wave.getTypeId(), Part_c::makeTypeCode("SAW1"));
    char name[32];
    const char* names[] = {"Version", "Filter", "Wave A", "Wave B"};
    for (int i = 0; i < 4; ++i)
    {
        wave.getName(0, i, name);
        EXPECT_STREQ(name, names[i]);
    }
    wave.getName(0, 6, name);
    EXPECT_STREQ(name, "Wave Mix");
    EXPECT_EQ(wave.getInt(0, 0), 300);
    EXPECT_EQ(wave.getInt(0, 6), 50);
    EXPECT_EQ(text(1).size(), 482u);
    EXPECT_EQ(text(2).size(), 771u);
    for (int e = 0; e < Set::kFilterPoints; ++e)
        ASSERT_EQ(wave.getLevel(-1, e), 0.0f);
    // The first argument picks the wave and the second the partial; -1 in the first place, as
    // above, picks the filter. A default wave is a sine: partial 1 at 0 dB and partial 2 down at
    // -97 dB.
    EXPECT_EQ(wave.getLevel(0, 1), 0.0f);
    EXPECT_EQ(wave.getLevel(1, 2), -97.0f);
    ASSERT_TRUE(wave.isReady());
    const auto a = spectrum(wave.tables().step(1, 0), Set::kTableLength);
    EXPECT_NEAR(a[1], 1.0, 1e-5);
    EXPECT_LT(a[2], 1e-6);
}

TEST_F(WaveObject, WrongLengthsLoadAsFlatFilterAndSine)
{
    // Writing to the row directly bypasses the object's own setters, so the new texts take effect
    // only with the onParamChanged call below.
    Parameter_c* row = holder->getRow(0);
    row[1].setString("short");
    // A full wave text has 771 characters, so cutting it to 700 makes Wave B invalid while Wave A
    // keeps its proper length.
    row[3].setString(profileText(9, 1.0f).substr(0, 700));
    row[2].setString(profileText(9, 1.0f));
    wave.onParamChanged(0, -1);
    EXPECT_EQ(text(1), FilterCurveShaper().build(0).toString());
    EXPECT_EQ(wave.getLevel(1, 1), 0.0f);
    EXPECT_EQ(wave.getLevel(1, 2), -97.0f);
    EXPECT_NEAR(wave.getLevel(0, 9), -9.0f, 0.004); // the right-length wave stays
    const auto b = spectrum(wave.tables().step(1, 0), Set::kTableLength);
    EXPECT_NEAR(b[1], 1.0, 1e-5);
    EXPECT_LT(b[2], 1e-6);
}

TEST_F(WaveObject, WaveMixReachesTheDisplayAndTheVoices)
{
    LevelArray_c second(Set::kWaveEntries, true);
    // With Wave A still a sine on partial 1, a Wave B at full level on partial 2 lets the spectrum
    // of the mix show each wave's share separately.
    second.setLevel(2, 0.0f);
    holder->getRow(0)[3].setString(second.toString());
    wave.renderTarget(1);
    wave.setInt(0, 6, 25);
    const auto m = spectrum(wave.tables().step(Set::kStoreMix, 0), Set::kTableLength);
    // A mix of 25 gives Wave A 0.75 and Wave B 0.25, so partial 1 is three times as strong as
    // partial 2.
    EXPECT_NEAR(m[1] / m[2], 3.0, 1e-4);
    wave.notify(5, 0, -1);
    // The control runs from -1 to 1 where the parameter runs from 0 to 100, so 25 becomes 2 * 0.25
    // - 1 = -0.5.
    EXPECT_FLOAT_EQ(wave.getControlValue(0), -0.5f);
    wave.selectShownWave(2);
    EXPECT_EQ(wave.getDisplayedWave(), wave.tables().step(2, 0));
    // A negative selection falls back to wave 0 instead of indexing in front of the tables.
    wave.selectShownWave(-4);
    EXPECT_EQ(wave.getDisplayedWave(), wave.tables().shownWave(0));
    // The display keeps its place while renders replace the tables, and
    // shows what the voices play.
    ASSERT_EQ(std::memcmp(wave.getDisplayedWave(), wave.tables().step(0, 0),
                          sizeof(float) * Set::kTableLength),
              0);
}

TEST_F(WaveObject, EditsRenderInChunksAndNotifyOnce)
{
    wave.setString(0, 2, profileText(10, 1.5f));
    wave.renderPending();
    wave.setString(0, 2, profileText(12, 2.0f)); // edited again half way
    int calls = 0;
    // The limit of 20 makes a render that never completes fail the count below instead of hanging
    // the test.
    while (wave.tables().isPending(0) && calls < 20)
    {
        wave.renderPending();
        ++calls;
    }
    // Only passes made after the second edit are counted; the one made for the first profile
    // doesn't shorten the work.
    EXPECT_EQ(calls, Set::kChunks + 1);
    // Two edits end in a single refresh. The tag is offset by 17 for each step of the bound index,
    // which is 2 here: 1362 + 34 = 1396.
    EXPECT_EQ(editor.notified, std::vector<int>{1362 + 2 * 17});

    // A second object renders the final profile in one go. Its tables must match exactly at each
    // pitch step, which shows that nothing of the abandoned first profile is left in the chunked
    // result.
    WaveROMVeltrana_c fresh;
    ParaSet_c* freshHolder = nullptr;
    fresh.declareParameters(freshHolder, 1);
    fresh.bindOwner(0, nullptr, &editorState);
    freshHolder->getRow(0)[2].setString(profileText(12, 2.0f));
    fresh.renderTarget(0);
    for (int p = 0; p < Set::kPitchSteps; ++p)
        ASSERT_TRUE(std::equal(wave.tables().step(0, p),
                               wave.tables().step(0, p) + Set::kStepFloats,
                               fresh.tables().step(0, p)))
            << p;

    // Drops the wave's refresh so that the next check sees only what the filter edit causes.
    editor.notified.clear();
    wave.setString(0, 1, FilterCurveShaper().build(2).toString());
    while (wave.tables().isPending(-1))
        wave.renderPending();
    EXPECT_EQ(editor.notified, std::vector<int>{1370 + 2 * 17});
    // The display shows the lowpass: 0 dB far below the corner, falling above.
    EXPECT_NEAR(wave.getFilterDisplay()[0], std::clamp(42.0f * 0.018f, -1.0f, 1.0f), 1e-4);
    // The display value is (dB + 42) * 0.018, limited to -1..1: 0 dB gives 0.756 and -72 dB gives
    // -0.54, so neither point reaches the limit.
    EXPECT_NEAR(wave.getFilterDisplay()[395], (-72.0f + 42.0f) * 0.018f, 1e-3);
}

// With the table allocation made to fail, parameter changes, render passes and table queries must
// still return, with 0 or null as the answer.
TEST(WaveObjectWithoutStores, KeepsRunningSilently)
{
    WaveROMVeltrana_c wave(Set::Allocation::kFailForTest);
    ParaSet_c* holder = nullptr;
    ParaSet_c editorState{Part_c::makeTypeCode("STG3"), 1, 1};
    wave.declareParameters(holder, 1);
    wave.bindOwner(0, nullptr, &editorState);
    EXPECT_FALSE(wave.isReady());
    wave.onParamChanged(0, -1);
    wave.setInt(0, 6, 80);
    wave.renderPending();
    double inc = 5.0, upper = 0, lower = 0, step = 0;
    int mask = 0;
    EXPECT_EQ(wave.selectMipLevel(inc, upper, lower, step, mask), 0);
    // Left uninitialised on purpose of the check: the six nulls below can only come from
    // getTablePointers writing each entry.
    const float* out[6];
    wave.getTablePointers(20.0, out);
    for (const float* p : out)
        EXPECT_EQ(p, nullptr);
    wave.selectShownWave(1);
    EXPECT_EQ(wave.getDisplayedWave(), nullptr);
}

TEST_F(WaveObject, ShapeFilesRoundTrip)
{
    wave.setString(0, 2, profileText(20, 0.5f));
    wave.setString(0, 3, profileText(7, 3.0f));
    wave.setInt(0, 6, 37);
    wave.loadFilterPreset(9);
    ASSERT_TRUE(wave.saveShapeFile(path("w.vkg").c_str(), true));
    ASSERT_TRUE(wave.saveShapeFile(path("f.vkf").c_str(), false));
    const std::string vkg = fileBytes(dir.path() / "w.vkg");
    const std::string vkf = fileBytes(dir.path() / "f.vkf");
    // One leading byte, two wave texts of 771 characters and one mix byte make 1544. The filter
    // file is the same leading byte plus 482 characters, 483 in all.
    ASSERT_EQ(vkg.size(), 1544u);
    ASSERT_EQ(vkf.size(), 483u);
    EXPECT_EQ(vkg[0], 2);
    EXPECT_EQ(vkg.substr(1, 771), text(2));
    EXPECT_EQ(vkg.substr(772, 771), text(3));
    EXPECT_EQ(vkg[1543], 37);
    EXPECT_EQ(vkf.substr(1), text(1));

    // Into a fresh object, and saved again: the same bytes.
    WaveROMVeltrana_c other;
    ParaSet_c* otherHolder = nullptr;
    other.declareParameters(otherHolder, 1);
    other.bindOwner(1, nullptr, &editorState);
    // Mode 2 takes both waves and the mix from the file; the negative mode on the next line takes
    // a filter shape.
    ASSERT_TRUE(other.loadShapeFile(path("w.vkg").c_str(), 2, 0));
    ASSERT_TRUE(other.loadShapeFile(path("f.vkf").c_str(), -1, 0));
    EXPECT_EQ(other.getInt(0, 6), 37);
    ASSERT_TRUE(other.saveShapeFile(path("w2.vkg").c_str(), true));
    ASSERT_TRUE(other.saveShapeFile(path("f2.vkf").c_str(), false));
    EXPECT_EQ(fileBytes(dir.path() / "w2.vkg"), vkg);
    EXPECT_EQ(fileBytes(dir.path() / "f2.vkf"), vkf);
    // The loaded waves were rendered (partial 8 of Wave B sits at the floor,
    // lifted with the profile's normalisation to about -94 dB).
    const auto b = spectrum(other.tables().step(1, 0), Set::kTableLength);
    EXPECT_LT(b[8], 1e-4 * b[1]);
    // Partial 7 is at -21 dB and partial 1 at -3 dB in the profile, a ratio of about 0.126, well
    // clear of the bound.
    EXPECT_GT(b[7], 1e-2 * b[1]);
    EXPECT_GT(spectrum(other.tables().step(0, 0), Set::kTableLength)[20], 0.0);

    // Mode 1 with wave 0: the file's Wave B becomes this object's Wave A.
    ASSERT_TRUE(wave.loadShapeFile(path("w.vkg").c_str(), 1, 0));
    EXPECT_EQ(text(2), vkg.substr(772, 771));
    // Wave B already held this text, since the file was saved from this same object, so both waves
    // now read alike.
    EXPECT_EQ(text(3), vkg.substr(772, 771));
}

TEST_F(WaveObject, ShapeFilesLoadAllOrNothing)
{
    wave.setString(0, 2, profileText(5, 1.0f));
    const std::string before1 = text(1), before2 = text(2), before3 = text(3);
    const int mixBefore = wave.getInt(0, 6);
    ASSERT_TRUE(wave.saveShapeFile(path("w.vkg").c_str(), true));
    const std::string vkg = fileBytes(dir.path() / "w.vkg");
    auto writeFile = [&](const char* name, const std::string& bytes)
    {
        // The temporary stream is destroyed at the end of this statement, which flushes and closes
        // the file before its path is handed to a load.
        std::ofstream(dir.path() / name, std::ios::binary) << bytes;
        return path(name);
    };
    std::string zero = vkg;
    // Index 10 lies inside Wave A's text, which fills bytes 1 to 771. The mode 1 case below
    // therefore shows that a zero byte there rejects the file even when Wave B is the one asked
    // for.
    zero[10] = '\0';
    struct Case
    {
        std::string file;
        int mode;
    };
    const Case cases[] = {
        {writeFile("shortb.vkg", vkg.substr(0, 1000)), 0}, // A complete, B short
        {writeFile("shortb2.vkg", vkg.substr(0, 1000)), 2},
        {writeFile("nomix.vkg", vkg.substr(0, 1543)), 2},
        {writeFile("zero.vkg", zero), 2},
        {writeFile("zero2.vkg", zero), 1},
        {writeFile("short.vkf", vkg.substr(0, 300)), -1},
        {path("missing.vkg"), 2},
    };
    for (const Case& c : cases)
    {
        EXPECT_FALSE(wave.loadShapeFile(c.file.c_str(), c.mode, 1)) << c.file;
        // The texts and the mix are compared after each failed load, so a part read successfully
        // before the fault was found must not have been stored.
        EXPECT_EQ(text(1), before1);
        EXPECT_EQ(text(2), before2);
        EXPECT_EQ(text(3), before3);
        EXPECT_EQ(wave.getInt(0, 6), mixBefore);
    }
    EXPECT_FALSE(wave.loadShapeFile("", 2, 0));
    EXPECT_FALSE(wave.saveShapeFile("", true));
    EXPECT_FALSE(wave.saveShapeFile(path("no folder\\x.vkg").c_str(), true));

    // A 500-byte filter shape loads; its tail is ignored.
    const std::string curve = FilterCurveShaper().build(5).toString();
    // The file is 1 + 482 + 17 = 500 bytes long. Mode -3 selects the filter just as -1 does.
    EXPECT_TRUE(wave.loadShapeFile(
        writeFile("long.vkf", "\x02" + curve + std::string(17, 'z')).c_str(), -3, 0));
    EXPECT_EQ(text(1), curve);
}

} // namespace
