// The tuning table: default frequencies, fractional and out-of-range notes,
// the reverse search, validation of damaged tables and .tun file reading.
#include "core/NoteFreqTable_c.h"

#include "core/ParaSet_c.h"
#include "support/FifoTrap.h"
#include "support/TempDir.h"

#include <chrono>
#include <cmath>
#include <cstring>
#include <fstream>
#include <gtest/gtest.h>
#include <limits>
#include <string>
#include <sys/stat.h>

namespace
{

// SetUp declares the parameters because a table without them answers every lookup neutrally and
// refuses files, as TuningTableEmpty shows. Each test gets its own table and folder, so no tuning
// carries over from one test to the next.
class TuningTable : public ::testing::Test
{
protected:
    void SetUp() override { table.declareGlobalParameters(); }

    std::string writeFile(const std::string& name, const std::string& text)
    {
        // Binary mode keeps the byte-order mark and "\r\n" of the line-form cases as written. The
        // temporary stream closes at the end of its statement, so the file is complete before its
        // path is returned.
        const std::string path = (dir.path() / name).string();
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }

    bool load(const std::string& text)
    {
        return table.loadTunFile(writeFile("t.tun", text).c_str());
    }

    // Snapshots are compared exactly, float by float. A NaN entry makes two of them unequal even
    // when nothing changed, since NaN never equals itself.
    std::vector<float> snapshot() const
    {
        std::vector<float> v;
        for (int i = 0; i < NoteFreqTable_c::kEntries; ++i)
            v.push_back(table.entry(i));
        return v;
    }

    // Cents count up from note 0 at about 8.1758 Hz, 100 to the equal-tempered semitone: 6900
    // gives 8.1758 * 2^5.75 = 440 Hz.
    static float centsHz(double cents)
    {
        return static_cast<float>(8.175798915643707 * std::exp2(cents / 1200.0));
    }

    NoteFreqTable_c table;
    testsupport::TempDir dir;
};

TEST_F(TuningTable, DefaultTableIsEqualTemperamentOnA440)
{
    EXPECT_NEAR(table.noteToFreq(69), 440.0f, 440.0f * 1e-6f);
    EXPECT_NEAR(table.noteToFreq(60), 261.6256f, 1e-3f);
    EXPECT_NEAR(table.noteToFreq(0), 8.1757989f, 1e-5f);
    for (int n = 12; n < NoteFreqTable_c::kEntries; ++n)
        EXPECT_NEAR(table.entry(n) / table.entry(n - 12), 2.0, 1e-5) << n;
}

TEST_F(TuningTable, FractionalNotesInterpolateInHertz)
{
    const float e69 = table.entry(69), e70 = table.entry(70);
    EXPECT_FLOAT_EQ(table.noteToFreq(69.5), (e69 + e70) / 2);
    // Halfway in hertz is (440 + 466.16) / 2 = 453.08. Halfway in pitch would be about 452.89,
    // which the tolerance of 0.01 rules out.
    EXPECT_NEAR(table.noteToFreq(69.5), 453.08f, 0.01f);
    EXPECT_FLOAT_EQ(table.noteToFreq(127), table.entry(127));
    // From 126 up the segment 126..127 goes on.
    const float e126 = table.entry(126), e127 = table.entry(127);
    EXPECT_FLOAT_EQ(table.noteToFreq(127.5), e126 + (e127 - e126) * 1.5f);
    // Note 130 lies 4 steps above 126, so the slope of that last segment is applied four times.
    // Entry 128 plays no part, though the table has one.
    EXPECT_FLOAT_EQ(table.noteToFreq(130), e126 + (e127 - e126) * 4.0f);
}

TEST_F(TuningTable, NegativeNotesUseTheTablesOctaveRatio)
{
    // A negative note is raised by whole octaves into entries 0 to 11, then scaled down once per
    // octave: -1 is entry 11 one octave down, -13 the same entry two octaves down.
    EXPECT_NEAR(table.noteToFreq(-1), table.entry(11) / 2, 1e-4f);
    EXPECT_NEAR(table.noteToFreq(-12), table.entry(0) / 2, 1e-4f);
    EXPECT_NEAR(table.noteToFreq(-13), table.entry(11) / 4, 1e-4f);
    // A stretched table: its own octave (entry 48 / entry 60) scales down.
    ASSERT_TRUE(load("note48=4800\nnote60=6600\n"));
    // The two loaded notes lie 1800 cents apart, so the ratio is 2^-1.5, about 0.354, instead of
    // 0.5. Note -25 is 11 - 36, three octaves down, hence the ratio cubed.
    const double ratio = table.entry(48) / table.entry(60);
    EXPECT_NEAR(table.noteToFreq(-1), table.entry(11) * ratio, 1e-4);
    EXPECT_NEAR(table.noteToFreq(-25), table.entry(11) * ratio * ratio * ratio, 1e-4);
    // Some 83 million octaves down, the scaling must still end in a finite number.
    EXPECT_TRUE(std::isfinite(table.noteToFreq(-1e9)));
    EXPECT_EQ(table.noteToFreq(std::numeric_limits<double>::quiet_NaN()), 0.0f);
}

TEST(TuningTableEmpty, WithoutATableTheLookupsAnswerNeutrally)
{
    NoteFreqTable_c table;
    EXPECT_EQ(table.noteToFreq(69), 0.0f);
    // With no table to search, the answer is note 60 whatever 440 Hz would be.
    EXPECT_EQ(table.freqToNote(440), 60);
    testsupport::TempDir dir;
    const std::string path = (dir.path() / "a.tun").string();
    std::ofstream(path) << "note69=6900\n";
    EXPECT_FALSE(table.loadTunFile(path.c_str()));
}

TEST_F(TuningTable, FrequencyToNoteSearchesWithinOneNote)
{
    for (int n = 0; n <= 127; ++n)
    {
        // A factor of 1.001 is under 2 cents, yet the result may be one note off.
        const int found = table.freqToNote(table.entry(n) * 1.001f);
        EXPECT_LE(std::abs(found - n), 1) << n;
    }
    EXPECT_EQ(table.freqToNote(table.entry(126)), 126);
    // Only about 17 cents above entry 126 the answer is already 127, so the search does not round
    // to the nearest note.
    EXPECT_EQ(table.freqToNote(table.entry(126) * 1.01f), 127);
    // Frequencies beyond either end of the table give the end note.
    EXPECT_EQ(table.freqToNote(20000.0f), 127);
    EXPECT_EQ(table.freqToNote(1.0f), 0);
}

TEST_F(TuningTable, TunFileReplacesOnlyTheNamedEntries)
{
    const std::vector<float> before = snapshot();
    EXPECT_TRUE(load("note69=6900\nNOTE 70 = 7000.5\n"));
    const std::vector<float> after = snapshot();
    EXPECT_NEAR(after[69], 440.0f, 1e-3f);
    // 7000.5 is half a cent above note 70's equal-tempered 466.164 Hz.
    EXPECT_NEAR(after[70], 466.298f, 1e-3f);
    EXPECT_FLOAT_EQ(after[70], centsHz(7000.5));
    for (int n = 0; n < NoteFreqTable_c::kEntries; ++n)
    {
        if (n != 69 && n != 70)
        {
            EXPECT_EQ(after[n], before[n]) << n;
        }
    }
}

TEST_F(TuningTable, TunLineForms)
{
    struct Case
    {
        std::string text;
        bool result;
        int note;
        // NAN marks the cases in which the whole table must stay as it was; the others check just
        // the named entry.
        double cents; // NAN: entry unchanged
    };
    // Spaces and letter case do not matter, and a comma serves as the decimal point. A second
    // point is dropped, so "1.5.5" reads as 1.55. Section headings, other keys and lines after a
    // semicolon are passed over without making the result false. The 310 nines exceed the largest
    // double.
    const Case cases[] = {
        {"Note 60 = 6000,5\n", true, 60, 6000.5},
        {"\xEF\xBB\xBFnote61=6150\r\n", true, 61, 6150}, // byte-order mark
        {"[Tuning]\nnote 62 = 6210\nkey=4\n; note62=0\n", true, 62, 6210},
        {"note63=6-300\n", true, 63, -6300}, // "-" anywhere
        {"note200=0\n", true, 127, 0},       // clamped to the last note
        {"note 6 4 = 6 4 0 0 . 2 5\n", true, 64, 6400.25},
        {"note 60 = 60x0\n", false, 60, NAN},
        {"note60\n", false, 60, NAN}, // no value
        {"notes60=1\n", false, 60, NAN},
        {"note60=1e30\n", false, 60, NAN},
        {(std::string("note60=") + std::string(310, '9') + "\n"), false, 60, NAN},
        {"note65=99999999\n", false, 65, NAN}, // over the cap
        {"note66=1.5.5\n", true, 66, 1.55},
    };
    for (const Case& c : cases)
    {
        // Starts each case from equal temperament, so that a value loaded by an earlier case
        // cannot make a later one pass.
        table.buildTable(false);
        const std::vector<float> before = snapshot();
        EXPECT_EQ(load(c.text), c.result) << c.text;
        if (std::isnan(c.cents))
        {
            EXPECT_EQ(snapshot(), before) << c.text;
        }
        else
        {
            EXPECT_FLOAT_EQ(table.entry(c.note), centsHz(c.cents)) << c.text;
        }
    }
}

TEST_F(TuningTable, OneBadLineDoesNotStopTheReading)
{
    // The result reports the bad line, while the good line after it still takes effect.
    EXPECT_FALSE(load("note60=60x0\nnote61=6200\n"));
    EXPECT_FLOAT_EQ(table.entry(61), centsHz(6200));
}

TEST_F(TuningTable, LongLinesArriveInPieces)
{
    // A 319-byte first piece; the rest of the line is read as a line of its own.
    const std::string text = std::string(319, ' ') + "note70=7100\n";
    // The first piece is all spaces and does not count as an error; the second starts exactly at
    // "note70".
    EXPECT_TRUE(load(text));
    EXPECT_FLOAT_EQ(table.entry(70), centsHz(7100));
}

TEST_F(TuningTable, UnreadablePathsChangeNothing)
{
    const std::vector<float> before = snapshot();
    EXPECT_FALSE(table.loadTunFile(""));
    EXPECT_FALSE(table.loadTunFile((dir.path() / "missing.tun").c_str()));
    EXPECT_FALSE(table.loadTunFile(dir.path().c_str())); // a folder
    // This is the text the path parameter shows for the built-in table, so it must fail like a
    // missing file.
    EXPECT_FALSE(table.loadTunFile("12 Tone Equal"));
    EXPECT_EQ(snapshot(), before);
}

TEST_F(TuningTable, ProgramFormPathsReachTheFile)
{
    const std::string native = writeFile("prog.tun", "note69=6950\n");
    std::string program = native;
    for (char& c : program)
        if (c == '/') c = '\\';
    // A path such as /tmp/x/prog.tun is passed as D:\tmp\x\prog.tun; the drive prefix and the
    // backslashes must both be translated.
    EXPECT_TRUE(table.loadTunFile(("D:" + program).c_str()));
    EXPECT_FLOAT_EQ(table.entry(69), centsHz(6950));
}

TEST_F(TuningTable, FifoDoesNotBlock)
{
    const std::string fifo = (dir.path() / "pipe.tun").string();
    testsupport::FifoTrap trap(fifo);
    ASSERT_TRUE(trap.made());
    // Opening a FIFO for reading normally waits until a writer appears, so the load has to refuse
    // it without opening it.
    EXPECT_FALSE(table.loadTunFile(fifo.c_str()));
    EXPECT_FALSE(trap.caughtAnOpener());
}

TEST_F(TuningTable, OversizedFileIsRefused)
{
    std::string text = "note60=100\n";
    // The valid first line is there on purpose: entry 60 staying unchanged shows that the size is
    // refused before any line is applied.
    text.resize(NoteFreqTable_c::kMaxTunFileBytes + 1, ' ');
    const std::vector<float> before = snapshot();
    EXPECT_FALSE(load(text));
    EXPECT_EQ(snapshot(), before);
}
// The table as the module it is: its set, the path texts and the reactions.
class TuningModule : public TuningTable
{
protected:
    std::string text(int index) const
    {
        char buffer[Parameter_c::kMaxTextLength + 1];
        table.getText(0, index, buffer);
        return buffer;
    }

    // The set as a bank stores it, with entry n's bits replaced, read back.
    void readBlockWithEntry(int n, float value)
    {
        ParaSet_c* set = table.getParaSet();
        std::vector<uint8_t> block(static_cast<size_t>(set->sizeOfSet(0)));
        // ASSERT macros return from the function they stand in, which is why this helper returns
        // void.
        ASSERT_EQ(set->writeSet(block.data(), 0), static_cast<int64_t>(block.size()));
        // Header, "Version", "On/Off", the array's count word, then the entries.
        const size_t at = ParaSet_c::kHeaderBytes + 3 * 4 + 4 * static_cast<size_t>(n);
        // Stored values take four bytes each, so entry 64 lies 12 + 256 = 268 bytes past the
        // header. Copying the bits carries NaN and infinity into the block unchanged.
        uint32_t bits;
        std::memcpy(&bits, &value, 4);
        ParaSet_c::putWord(block.data() + at, bits);
        // Callers run validate or onParamChanged themselves afterwards.
        set->readSet(block.data(), static_cast<int64_t>(block.size()), 0);
    }
};

TEST_F(TuningModule, DeclaresTheTun0Set)
{
    EXPECT_EQ(table.getTypeId(), Part_c::makeTypeCode("TUN0"));
    EXPECT_EQ(table.getParaSet()->getParamsPerSet(), 5);
    char name[ParaSet_c::kNameChars + 1];
    const char* names[] = {"Version", "On/Off", "Frequencies", "TUN-File Path", "Load Command "};
    for (int i = 0; i < 5; ++i)
    {
        table.getName(0, i, name);
        EXPECT_STREQ(name, names[i]);
    }
    EXPECT_EQ(table.getInt(0, NoteFreqTable_c::kVersion), 200);
    EXPECT_EQ(text(NoteFreqTable_c::kTunFilePath), "12 Tone Equal");
    EXPECT_EQ(table.getParam(0, NoteFreqTable_c::kFrequencies)->getArrayCount(), 129);
    EXPECT_TRUE(table.isActive());
}

TEST_F(TuningModule, TonewheelTableNamesItself)
{
    table.buildTable(true);
    EXPECT_EQ(text(NoteFreqTable_c::kTunFilePath), "Tonewheel");
    // The first tonewheel step is 100.883 cents wide; the tolerance is tight enough to tell it
    // from an equal semitone.
    EXPECT_NEAR(table.entry(1) / table.entry(0), std::exp2((1 + 0.00883) / 12.0), 1e-6);
    table.buildTable(false);
    EXPECT_EQ(text(NoteFreqTable_c::kTunFilePath), "12 Tone Equal");
}

TEST_F(TuningModule, DamagedBlocksFallBackToEqualTemperament)
{
    const std::vector<float> equal = snapshot();
    const float bad[] = {NAN, INFINITY, -INFINITY, 0.0f, -5.0f, 1e30f};
    for (int n : {0, 1, 64, 128})
    {
        for (float value : bad)
        {
            // Detuning note 60 first shows that one bad entry makes validate rebuild the whole
            // table, not just repair that entry.
            ASSERT_TRUE(load("note60=6050\n"));
            readBlockWithEntry(n, value);
            table.validate();
            EXPECT_EQ(snapshot(), equal) << "entry " << n << " = " << value;
            EXPECT_EQ(text(NoteFreqTable_c::kTunFilePath), "12 Tone Equal");
        }
    }
    // Entry 0 keeps its narrower bounds.
    readBlockWithEntry(0, 0.009f);
    table.validate();
    EXPECT_EQ(snapshot(), equal);
    // The limit is entry 0's own: the next test keeps 30000 Hz at entry 127.
    readBlockWithEntry(0, 20001.0f);
    table.validate();
    EXPECT_EQ(snapshot(), equal);
}

TEST_F(TuningModule, PlausibleBlocksAreKept)
{
    readBlockWithEntry(127, 30000.0f); // tunings may reach past 20 kHz
    // The second block is written from the set as the first left it, so the 30000 Hz at entry 127
    // is carried along.
    readBlockWithEntry(0, 0.5f);
    table.validate();
    EXPECT_EQ(table.entry(127), 30000.0f);
    EXPECT_EQ(table.entry(0), 0.5f);
}

TEST_F(TuningModule, ReadingTheWholeSetValidatesAndRereadsTheTuningFile)
{
    const std::string path = writeFile("bank.tun", "note69=6925\n");
    // Setting the text on the set only stores the path; the reading is left to onParamChanged.
    table.getParaSet()->setText(0, NoteFreqTable_c::kTunFilePath, path.c_str());
    readBlockWithEntry(70, NAN);
    table.onParamChanged(0, -1); // as after a bank or module preset load
    // Validation replaced the damaged table and named it; the file named
    // before validation is not read any more.
    EXPECT_FLOAT_EQ(table.entry(70), static_cast<float>(440.0 * std::exp2(1 / 12.0)));
    EXPECT_EQ(text(NoteFreqTable_c::kTunFilePath), "12 Tone Equal");

    table.getParaSet()->setText(0, NoteFreqTable_c::kTunFilePath, path.c_str());
    // The table is sound this time, so validation leaves the path alone and the file is read.
    table.onParamChanged(0, -1);
    EXPECT_FLOAT_EQ(table.entry(69), centsHz(6925));
}

TEST_F(TuningModule, LoadCommandBecomesThePath)
{
    const std::string path = writeFile("cmd.tun", "note60=6010\n");
    // Unlike the set's setText, the module's own setText loads the file at once, whether it is
    // given the load command or, as below, the path itself.
    table.setText(0, NoteFreqTable_c::kLoadCommand, path.c_str());
    EXPECT_EQ(text(NoteFreqTable_c::kTunFilePath), path);
    EXPECT_FLOAT_EQ(table.entry(60), centsHz(6010));

    const std::string other = writeFile("path.tun", "note61=6111\n");
    table.setText(0, NoteFreqTable_c::kTunFilePath, other.c_str());
    EXPECT_FLOAT_EQ(table.entry(61), centsHz(6111));
}

TEST_F(TuningModule, FifoAsTheStoredPathDoesNotBlock)
{
    const std::string fifo = (dir.path() / "bank.fifo").string();
    testsupport::FifoTrap trap(fifo);
    ASSERT_TRUE(trap.made());
    table.getParaSet()->setText(0, NoteFreqTable_c::kTunFilePath, fifo.c_str());
    const std::vector<float> before = snapshot();
    // The table is undamaged, so validation does not replace the stored path and the reload really
    // comes to the FIFO.
    table.onParamChanged(0, -1);
    EXPECT_FALSE(trap.caughtAnOpener());
    EXPECT_EQ(snapshot(), before);
}
} // namespace
