/*
 * Checks a single parameter on its own: how it maps its integer value to a position from 0 to 1,
 * shows it as text, and copies its declaration. A define call fixes the kind, range and default;
 * setters then store an integer or a text, and position, gain and display are worked out from
 * that. Parameters can share a declaration, and the later tests show which changes write into the
 * shared one and which first make a private copy. Expected positions on curves come from a
 * separate formula in the helpers.
 */
#include "core/Parameter_c.h"

#include "services/FilePath_c.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <locale>
#include <string>

namespace
{

std::string shown(const Parameter_c& p, int v)
{
    std::string s;
    p.formatValue(v, s);
    return s;
}

std::string textOf(const Parameter_c& p)
{
    char buffer[Parameter_c::kMaxTextLength + 1];
    p.getText(buffer);
    return buffer;
}

// The mapping as a musician's controller sees it, written out independently.
double curvedPosition(double c, double lin)
{
    // Solves lin = (exp(c*x) - 1) / (exp(c) - 1) for x, so 0 stays 0 and 1 stays 1. It divides by
    // c, so a straight mapping must not come through here.
    return std::log(std::exp(c) * lin - lin + 1.0) / c;
}

} // namespace

TEST(Parameter, NormalizedPositionsRoundAsDeclared)
{
    Parameter_c p;
    p.defineNumeric("Level", "", 0.0f, 0, 100, 0, 10);
    struct Case
    {
        float x;
        int expected;
    };
    // Positions are clamped to 0..1 and rounded to the nearest integer: 0.494 gives 49.4 and so
    // 49, 0.4995 gives 49.95 and so 50. NaN answers the minimum.
    const Case cases[] = {{0.5f, 50},  {0.494f, 49}, {0.4995f, 50}, {0.0f, 0},    {1.0f, 100},
                          {1.7f, 100}, {-0.3f, 0},   {NAN, 0},      {0.999f, 100}};
    for (const Case& c : cases)
        EXPECT_EQ(p.calcValueFromNormalized(c.x), c.expected) << c.x;

    p.setNormalized(0.494f);
    EXPECT_EQ(p.getValue(), 49);
    EXPECT_FLOAT_EQ(p.getNormalized(), 0.49f);
    EXPECT_FLOAT_EQ(p.getDefaultNormalized(), 0.1f);
}

TEST(Parameter, NegativeRangesMirrorTheRounding)
{
    Parameter_c p;
    p.defineNumeric("Semi", "", 0.0f, -48, 48, 0, 0);
    for (int v = -48; v <= 48; ++v)
    {
        p.setValue(v);
        // Going to a position and back must return the same integer on both sides of zero; plain
        // truncation toward zero would round negative values the other way from positive ones.
        EXPECT_EQ(p.calcValueFromNormalized(p.getNormalized()), v);
    }
}

TEST(Parameter, CurveIsLinearUpToOneHundredth)
{
    for (float c : {0.01f, -0.01f, 0.0f})
    {
        Parameter_c p;
        p.defineNumeric("Time", "ms", c, 0, 100, 0, 0);
        p.setValue(25);
        EXPECT_FLOAT_EQ(p.getNormalized(), 0.25f) << c;
    }
    Parameter_c curved;
    curved.defineNumeric("Time", "ms", 0.0101f, 0, 100, 0, 0);
    curved.setValue(25);
    EXPECT_NE(curved.getNormalized(), 0.25f);
    // At 0.0101 the bend is already measurable: 25 sits near 0.25095, far outside the 1e-6
    // tolerance.
    EXPECT_NEAR(curved.getNormalized(), curvedPosition(0.0101, 0.25), 1e-6);
}

TEST(Parameter, CurvedMappingRoundTripsEveryInteger)
{
    for (float c : {4.0f, -3.0f, 0.5f})
    {
        Parameter_c p;
        p.defineNumeric("Attack", "ms", c, 0, 20000, 0, 0);
        for (int v = 0; v <= 20000; v += 7)
        {
            p.setValue(v);
            ASSERT_EQ(p.calcValueFromNormalized(p.getNormalized()), v) << c;
        }
    }
}

TEST(Parameter, EmptyRangeAnswersTheMinimum)
{
    Parameter_c p;
    // Minimum equal to maximum leaves a span of 0 to divide by. The current position is then 0,
    // while the default's position is 0.5.
    p.defineNumeric("Fixed", "", 0.0f, 7, 7, 0, 7);
    EXPECT_FLOAT_EQ(p.getNormalized(), 0.0f);
    EXPECT_EQ(p.calcValueFromNormalized(0.3f), 7);
    EXPECT_EQ(p.calcValueFromNormalized(1.0f), 7);
    EXPECT_FLOAT_EQ(p.getDefaultNormalized(), 0.5f);
}

TEST(Parameter, DecibelLevelsAndGain)
{
    Parameter_c p;
    // Each decibel has five steps, so 12 dB is 60 and -54 dB is -270. The last argument adds one
    // more step below, -271, that stands for silence. From -10 dB down the decimal is dropped when
    // shown.
    p.defineDecibel("Volume", -54, 12, 0, true);
    EXPECT_EQ(p.getMin(), -271);
    EXPECT_EQ(p.getMax(), 60);
    EXPECT_EQ(shown(p, -271), "-oo");
    EXPECT_EQ(shown(p, -270), "-54");
    EXPECT_EQ(shown(p, -60), "-12");
    EXPECT_EQ(shown(p, -50), "-10");
    EXPECT_EQ(shown(p, -49), "-9.8");
    EXPECT_EQ(shown(p, -3), "-0.6");
    EXPECT_EQ(shown(p, 0), "0.0");
    EXPECT_EQ(shown(p, 7), "1.4");
    EXPECT_EQ(shown(p, 60), "12.0");

    p.setValue(-271);
    // The bottom step gives exactly 0; the doubling rule alone would still leave 2^(-271/30),
    // about 0.002.
    EXPECT_EQ(p.getGain(), 0.0f);
    EXPECT_TRUE(p.isAtInfiniteEnd());
    p.setValue(0);
    EXPECT_FLOAT_EQ(p.getGain(), 1.0f);
    p.setValue(60); // 30 steps double the level
    EXPECT_NEAR(p.getGain(), 4.0, 0.001);
    p.setValue(-30);
    EXPECT_NEAR(p.getGain(), 0.5, 0.0001);

    Parameter_c floorless;
    floorless.defineDecibel("Gain", -12, 12, 0, false);
    EXPECT_EQ(floorless.getMin(), -60);
    floorless.setValue(-60);
    EXPECT_GT(floorless.getGain(), 0.0f);
    EXPECT_EQ(shown(floorless, -60), "-12");
}

TEST(Parameter, BalanceStartsCentredUntilReset)
{
    Parameter_c p;
    p.defineBipolar("Fil Pan", 20);
    // Declaring a default of 20 does not apply it: the value stays at 0 until reset.
    EXPECT_EQ(p.getValue(), 0);
    EXPECT_EQ(shown(p, p.getValue()), "< C >");
    p.reset();
    EXPECT_EQ(p.getValue(), 20);
    EXPECT_EQ(shown(p, p.getValue()), "  20% R");
    EXPECT_EQ(shown(p, -35), "35% L");
    EXPECT_FLOAT_EQ(p.getScaled(), 0.2f);
}

TEST(Parameter, DisplayTable)
{
    Parameter_c integer;
    integer.defineInteger("InsChIdx", 0, 16, 16);
    Parameter_c note;
    note.defineNote("Key", 0, 128, 0, 60);
    Parameter_c plainNote;
    plainNote.defineNote("Key", 0, 128, 0, 60);
    plainNote.setShowNoteNames(false);
    Parameter_c centNote;
    // With two decimals the value counts hundredths of a semitone: 6150 is note 61 plus 50 cents.
    // One decimal, as declared next, is answered with an error text.
    centNote.defineNote("Pitch", 0, 12800, 2, 6000);
    Parameter_c oddNote;
    oddNote.defineNote("Pitch", 0, 1280, 1, 600);
    Parameter_c whole;
    // With no decimals, values above 1000 show with a point before the last three digits, 1001 as
    // "1.001", while 1000 and -1500 stay whole.
    whole.defineNumeric("Time", "ms", 0.0f, -5000, 5000, 0, 0);
    Parameter_c milli;
    milli.defineNumeric("Amount", "", 0.0f, -5000, 5000, 3, 0);
    Parameter_c hundredths;
    hundredths.defineNumeric("Version", "", 0.0f, -9900, 9900, 2, 200);
    Parameter_c percent;
    // The 150 shows undivided here, whereas the same two decimals without the "%" unit turn 200
    // into "2.00".
    percent.defineNumeric("Mix", "%", 0.0f, 0, 10000, 2, 0);
    Parameter_c infinite;
    infinite.defineNumeric("Hold", "s", 0.0f, 0, 100, 0, 0);
    infinite.setMaxIsInfinite(true);
    infinite.setMinIsMinusInfinity(true);
    Parameter_c onOff;
    onOff.defineOnOff("Active", 1);
    Parameter_c undeclared;

    struct Case
    {
        const Parameter_c* p;
        int v;
        const char* expected;
    };
    const Case cases[] = {
        {&integer, 15, "16"},         {&integer, 16, "all"},      {&integer, 0, "01"},
        {&note, 61, "C#3"},           {&note, 60, "C3"},          {&note, 0, "C-2"},
        {&note, 128, "all"},          {&plainNote, 61, "61"},     {&centNote, 6150, "C#3 50c"},
        {&oddNote, 600, "Error!"},    {&whole, 1000, "1000"},     {&whole, 1001, "1.001"},
        {&whole, -1500, "-1500"},     {&milli, 1234, "1.234"},    {&milli, -5, "-0.005"},
        {&hundredths, -150, "-1.50"}, {&hundredths, 200, "2.00"}, {&hundredths, -100, "-1.00"},
        {&percent, 150, "150"},       {&infinite, 100, "oo"},     {&infinite, 0, "-oo"},
        {&infinite, 50, "50"},        {&onOff, 1, "On "},         {&onOff, 0, "Off"},
        {&onOff, 5, "On "},           {&undeclared, 3, "Error!"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(shown(*c.p, c.v), c.expected) << c.v;
}

TEST(Parameter, EnumerationEntryTexts)
{
    // The list of alternatives ends with nullptr. The names are searched first, then these, and a
    // hit counts only at the start of a cell.
    static const char* const kAlt[] = {"Dn Up Sq  ", nullptr};
    Parameter_c p;
    p.defineEnum("Mode", "", 0, 3, 3, 2, "OffOn Up Dn ", kAlt);
    EXPECT_EQ(textOf(p), "Up ");
    EXPECT_EQ(shown(p, 9), "Dn "); // clamped before the cell is picked

    p.setEntryByText("On");
    EXPECT_EQ(p.getValue(), 1);
    EXPECT_EQ(textOf(p), "On"); // the text as given is kept for the writer
    p.setValue(3);
    EXPECT_EQ(textOf(p), "Dn ");

    // With no match the value goes from 3 to 2, the declared default.
    p.setEntryByText("fOn"); // inside a cell only, and in no alternative list
    EXPECT_EQ(p.getValue(), 2);
    p.setEntryByText("Sq "); // old name: cell 2 of the alternative list
    EXPECT_EQ(p.getValue(), 2);
    p.setEntryByText("Dn "); // found in the names before the alternatives
    EXPECT_EQ(p.getValue(), 3);
    p.setEntryByText("Dn U"); // only in the alternative list, at its cell 0
    EXPECT_EQ(p.getValue(), 0);

    EXPECT_EQ(p.indexOfEntryText("Up "), 2);
    EXPECT_EQ(p.indexOfEntryText("n U"), 0);
    char entry[Parameter_c::kMaxCellWidth + 1];
    p.setValue(1);
    p.getEntryText(entry);
    EXPECT_STREQ(entry, "On ");

    Parameter_c refused;
    // Both calls are turned down, one for a cell width of 32, one for missing names, and the
    // parameter stays undeclared with type 0.
    refused.defineEnum("Wide", "", 0, 1, 32, 0, "x", nullptr);
    refused.defineEnum("NoNames", "", 0, 1, 3, 0, nullptr, nullptr);
    EXPECT_EQ(refused.getType(), 0);
}

TEST(Parameter, RatioEnumerationHasNoCellText)
{
    Parameter_c p;
    p.defineRatio("Ratio", 3);
    EXPECT_EQ(shown(p, 3), "  8 ");
    EXPECT_EQ(shown(p, 10), "1024");
    EXPECT_EQ(textOf(p), "");
}

TEST(Parameter, TextsAndStringObjects)
{
    Parameter_c p;
    p.defineText("Name", false, false, "Init");
    EXPECT_EQ(textOf(p), "Init");
    const std::string longText(320, 'x');
    p.setText(longText.c_str());
    EXPECT_EQ(textOf(p).size(), 319u);
    // Cut at a character's end: 318 bytes and a two-byte letter do not fit.
    p.setText((std::string(318, 'x') + "ÄÄ").c_str());
    EXPECT_EQ(textOf(p), std::string(318, 'x'));
    p.reset();
    EXPECT_EQ(textOf(p), "Init");

    Parameter_c path;
    // The two flags shorten what is shown: the first cuts the folders at either kind of slash, the
    // second the last extension. For the string object below, getString still returns the whole
    // path.
    path.defineText("Path", true, true);
    path.setText("C:\\Presets\\Pads/warm.pad.fxp");
    EXPECT_EQ(shown(path, 0), "warm.pad");

    Parameter_c object;
    object.defineStringObject("File", true, false);
    EXPECT_EQ(shown(object, 0), "");
    object.setString("D:\\Waves\\saw.vkg");
    EXPECT_EQ(shown(object, 0), "saw.vkg");
    std::string s;
    object.getString(s);
    EXPECT_EQ(s, "D:\\Waves\\saw.vkg");
    object.reset();
    object.getString(s);
    EXPECT_EQ(s, "");

    // Paths travel as their text and come back sanitised with their flag.
    path.setPath(FilePath_c("D:/Banks/a?.fxb"));
    FilePath_c back;
    path.getPath(back);
    EXPECT_STREQ(back.c_str(), "D:\\Banks\\a_.fxb");
    EXPECT_TRUE(back.isAbsolute());
    object.setPath(FilePath_c("rel\\x.vkg"));
    object.getPath(back);
    EXPECT_STREQ(back.c_str(), "rel\\x.vkg");
    EXPECT_FALSE(back.isAbsolute());
}

TEST(Parameter, FloatArrayIndicesAreClamped)
{
    Parameter_c p;
    p.defineFloatArray("Curve", 2);
    p.reset();
    p.setArrayValue(5, 3.5f);
    p.setArrayValue(-1, 1.5f);
    EXPECT_FLOAT_EQ(p.getArrayValue(1), 3.5f);
    EXPECT_FLOAT_EQ(p.getArrayValue(0), 1.5f);
    EXPECT_FLOAT_EQ(p.getArrayValue(99), 3.5f);
    p.reset();
    EXPECT_FLOAT_EQ(p.getArrayValue(1), 0.0f);
}

TEST(Parameter, UndeclaredParameterDoesNothing)
{
    Parameter_c p;
    p.setValue(5);
    p.setText("x");
    EXPECT_EQ(p.getValue(), 0);
    EXPECT_EQ(p.getDefault(), 0);
    EXPECT_FALSE(p.isOn());
    EXPECT_FLOAT_EQ(p.getGain(), 1.0f);
    EXPECT_EQ(p.getStepSize(1), 0.0f);
    // getUnit leaves the caller's buffer as it was, but getName writes an empty string into it. A
    // caller of getUnit must therefore fill its buffer first.
    char name[8] = "keep";
    p.getUnit(name, sizeof name);
    EXPECT_STREQ(name, "keep");
    p.getName(name, sizeof name);
    EXPECT_STREQ(name, "");
}

TEST(Parameter, StepSizeLeavesTheParameterAlone)
{
    struct Case
    {
        float curve;
        int value;
    };
    for (const Case c :
         {Case{0.0f, 0}, Case{0.0f, 40}, Case{3.0f, 0}, Case{3.0f, 70}, Case{-2.0f, 100}})
    {
        Parameter_c p;
        p.defineNumeric("Cutoff", "", c.curve, 0, 100, 0, 0);
        p.setValue(c.value);
        const float before = p.getNormalized();
        // The step is measured up to the value from the integer just below it, or from 0 to 1 at
        // the bottom, where there is none below.
        const int lower = c.value == 0 ? 0 : c.value - 1;
        auto at = [&](int v)
        {
            const double lin = v / 100.0;
            return static_cast<float>(c.curve == 0.0f ? lin : curvedPosition(c.curve, lin));
        };
        // A step is stretched by a thousandth: on a straight 0..100 range at 40 it is 0.01 * 1.001
        // = 0.01001.
        const float expected = (at(lower + 1) - at(lower)) * 1.001f;
        EXPECT_NEAR(p.getStepSize(1), expected, 1e-6) << c.curve << " " << c.value;
        EXPECT_NEAR(p.getStepSize(-1), -expected, 1e-6);
        EXPECT_EQ(p.getValue(), c.value);
        EXPECT_EQ(p.getNormalized(), before);
    }

    Parameter_c e;
    e.defineEnum("Mode", "", 0, 1, 3, 0, "OffOn ", nullptr);
    e.setEntryByText("On");
    EXPECT_NEAR(e.getStepSize(1), 1.001f, 1e-6);
    // "On" without its padding shows the text was not rewritten; setValue would have made it "On
    // ".
    EXPECT_EQ(textOf(e), "On");
}

TEST(Parameter, RangeChangesCopyTheSharedDeclaration)
{
    ParaInfo shared;
    Parameter_c row0;
    // setInfo has to come before the define call so that the declaration is written into shared;
    // copying row0 then gives row1 the same declaration.
    row0.setInfo(&shared);
    row0.defineEnum("Shape", "", 0, 3, 3, 1, "SinTriSawSqr", nullptr);
    Parameter_c row1 = row0;

    // The change goes into a private copy whose source points back to shared. Value and default
    // rise from 1 to 2, and value 2 still shows "Saw", so the texts stay tied to their values.
    row1.setMin(2);
    EXPECT_EQ(row1.getMin(), 2);
    EXPECT_EQ(row1.getValue(), 2);
    EXPECT_EQ(row1.getDefault(), 2);
    EXPECT_EQ(shown(row1, 3), "Sqr");
    EXPECT_EQ(shown(row1, 2), "Saw");
    EXPECT_EQ(row1.getInfo()->source, &shared);

    EXPECT_EQ(row0.getMin(), 0);
    EXPECT_EQ(shown(row0, 0), "Sin");
    EXPECT_EQ(shown(row0, 3), "Sqr");
    EXPECT_STREQ(shared.names, "SinTriSawSqr");

    row1.setMin(1); // an enumeration's minimum only moves up
    EXPECT_EQ(row1.getMin(), 2);

    row0.setMax(1);
    EXPECT_EQ(row0.getMax(), 1);
    EXPECT_EQ(shared.maximum, 3);
    row0.setMax(-1); // below the minimum
    EXPECT_EQ(row0.getMax(), 1);

    Parameter_c num;
    num.defineNumeric("Rate", "", 0.0f, 0, 100, 0, 90);
    num.setValue(95);
    num.setMax(80);
    EXPECT_EQ(num.getValue(), 80);
    EXPECT_EQ(num.getDefault(), 80);
    num.setDefault(200);
    EXPECT_EQ(num.getDefault(), 80);
    num.setDefault(10);
    EXPECT_EQ(num.getDefault(), 10);
}

TEST(Parameter, NamesRangeRechoosesTheEntryByText)
{
    ParaInfo shared;
    Parameter_c p;
    p.setInfo(&shared);
    p.defineEnum("Dest", "", 0, 2, 4, 0, "Amp Fil Pan ", nullptr);
    p.setValue(1);
    p.setNamesRange(0, 1, "Amp Fil Pan ", nullptr); // wrong length: refused
    EXPECT_EQ(p.getMax(), 2);
    // Writes into the shared declaration itself, unlike setNames below. The value is found again
    // by its text, "Fil " in cell 1 giving 5 + 1 = 6, but the default 0 just rises to the new
    // minimum 5; by text, "Amp " would have made it 7.
    p.setNamesRange(5, 7, "Pan Fil Amp ", nullptr);
    EXPECT_EQ(shared.minimum, 5);
    EXPECT_EQ(p.getValue(), 6); // "Fil " moved to cell 1
    EXPECT_EQ(shared.defaultValue, 5);

    p.setNames(0, "Fil Pan ");
    EXPECT_EQ(p.getMax(), 1);
    EXPECT_EQ(p.getValue(), 0);
    EXPECT_EQ(shared.maximum, 7); // copy-on-write
}

TEST(Parameter, CopiesOwnTheirStorage)
{
    Parameter_c a;
    a.defineText("Name", false, false, "One");
    Parameter_c b = a;
    b.setText("Two");
    EXPECT_EQ(textOf(a), "One");
    EXPECT_EQ(textOf(b), "Two");
    a.release();
    EXPECT_EQ(textOf(b), "Two");
}

TEST(Parameter, DisplayIgnoresTheProcessLocale)
{
    const char* found = nullptr;
    // setlocale returns null for a locale that is not installed, and the names differ between
    // systems. Trying them first also matters because std::locale throws on an unknown name.
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8"})
        if (std::setlocale(LC_ALL, name))
        {
            found = name;
            break;
        }
    if (!found) GTEST_SKIP() << "no comma-decimal locale installed";
    std::locale::global(std::locale(found));

    Parameter_c milli;
    milli.defineNumeric("Amount", "", 0.0f, -5000, 5000, 3, 0);
    Parameter_c whole;
    whole.defineNumeric("Time", "ms", 2.0f, 0, 20000, 0, 0);
    Parameter_c db;
    db.defineDecibel("Volume", -54, 12, 0, true);
    Parameter_c e;
    e.defineEnum("Mode", "", 0, 1, 3, 0, "OffOn ", nullptr);
    e.setEntryByText("On ");
    // Results are gathered under the comma locale and compared after the classic one is restored,
    // so the expectations themselves run in the classic locale.
    const std::string texts[] = {shown(milli, 1234), shown(milli, -5), shown(whole, 12345),
                                 shown(db, 7), shown(db, -3)};
    const int fromNormalized = whole.calcValueFromNormalized(0.5f);

    std::locale::global(std::locale::classic());
    std::setlocale(LC_ALL, "C");
    EXPECT_EQ(texts[0], "1.234");
    EXPECT_EQ(texts[1], "-0.005");
    EXPECT_EQ(texts[2], "12.345");
    EXPECT_EQ(texts[3], "1.4");
    EXPECT_EQ(texts[4], "-0.6");
    EXPECT_EQ(e.getValue(), 1);
    EXPECT_EQ(fromNormalized, whole.calcValueFromNormalized(0.5f));
}
