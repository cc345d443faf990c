/*
 * Checks a two-wave set from its stored form to its sound. Blocks built by hand or written by the
 * set are read into its parameters, key lookups are compared with zone starts in the mixed block,
 * and spectra of the tables are compared with expected harmonic levels. Bound supplies a set with
 * key table and parameters; Built adds a sample rate, which the spectrum tests need before there
 * are waves to measure. The computed waves are shared by all instances, so the lifetime and
 * rebuild tests depend on which other instances exist.
 */
#include "import/WaveROM3C_c.h"

#include "core/ParaSet_c.h"
#include "core/Parameter_c.h"
#include "support/HarmonicSpectrum.h"

#include "DeclaredParameter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

namespace
{
using W = WaveROM3C_c;
using importtest::expectDeclared;
using Bytes = std::vector<uint8_t>;

// Writes the lowest byte first whatever the host's byte order: 300 (0x12C) becomes 2C 01 00 00.
void putWord(Bytes& b, uint32_t w)
{
    for (int i = 0; i < 4; ++i)
        b.push_back(static_cast<uint8_t>(w >> (8 * i)));
}

// A text field of the stored block: length word, text, zero, padding.
void putText(Bytes& b, const std::string& text)
{
    // Rounds down to a multiple of four and adds four, so at least one zero follows the text and
    // the next word stays aligned: 18 characters give 16 + 4 = 20, 12 give 16 and 3 give 4.
    const uint32_t length = (static_cast<uint32_t>(text.size()) & ~3u) + 4;
    putWord(b, length);
    Bytes field(length, 0);
    std::memcpy(field.data(), text.data(), text.size());
    b.insert(b.end(), field.begin(), field.end());
}

// A "TM01" block in the stored layout.
Bytes classicBlock(const std::string& wave1, const std::string& range1, const std::string& wave2,
                   const std::string& range2, int balance)
{
    Bytes b;
    putWord(b, Part_c::makeTypeCode("TM01"));
    putWord(b, 0); // size, filled below
    putWord(b, 0);
    putWord(b, 300);
    putText(b, wave1);
    putText(b, range1);
    putText(b, wave2);
    putText(b, range2);
    putWord(b, static_cast<uint32_t>(balance));
    // The size covers the whole block, header included, so it is known only now. Two 18-character
    // names and two 3-character ranges make 16 + 24 + 8 + 24 + 8 + 4 = 84 bytes.
    const auto size = static_cast<uint32_t>(b.size());
    for (int i = 0; i < 4; ++i)
        b[4 + i] = static_cast<uint8_t>(size >> (8 * i));
    return b;
}

// A wave set bound as the import model binds it: key tables, then parameters.
struct Bound
{
    Bound()
    {
        waves.buildKeyTable();
        waves.declareParameters(holder, 1);
    }
    // Reads the stored parameter, which can differ from what the module last mixed if the
    // parameter was changed through holder.
    int value(int index) const { return holder->getRow(0)[index].getValue(); }

    W waves;
    // Null until declareParameters sets it in the constructor; value() reads through it unchecked.
    ParaSet_c* holder = nullptr;
};

TEST(WaveROM3C, DeclaresTheParametersAStoredSoundNames)
{
    Bound b;
    EXPECT_EQ(b.waves.getTypeId(), Part_c::makeTypeCode("TM01"));
    struct Case
    {
        int index;
        const char* name;
        int type, min, max, width, defaultValue;
    };
    const Case cases[] = {
        {W::kVersion, "Version", ParaInfo::kNumeric, 200, 9900, 2, 300},
        {W::kWave1, "Wave 1", ParaInfo::kEnum, 0, 100, 18, 2},
        {W::kRange1, "Range 1", ParaInfo::kEnum, -2, 2, 3, 0},
        {W::kWave2, "Wave 2", ParaInfo::kEnum, 0, 100, 18, 3},
        {W::kRange2, "Range 2", ParaInfo::kEnum, -2, 2, 3, 0},
        {W::kBalance, "Balance", ParaInfo::kNumeric, 0, 100, 0, 50},
    };
    // A shorter set would let the row indexing below run past its end, so a wrong count stops the
    // test here.
    ASSERT_EQ(b.holder->getParamsPerSet(), W::kParamCount);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        expectDeclared(b.holder->getRow(0)[c.index], c.name, nullptr, c.type, c.min, c.max, c.width,
                       c.defaultValue);
    }
    char unit[32] = {};
    b.holder->getRow(0)[W::kBalance].getUnit(unit, sizeof unit);
    EXPECT_STREQ(unit, "0..100");
}

TEST(WaveROM3C, NamesEveryWaveInItsGroupWithItsOlderName)
{
    struct Case
    {
        int wave;
        const char* name;
        const char* older;
    };
    // Most rows sit at group edges: 25 is the last Classic wave, 26 and 50 are the ends of
    // VeltranaA, 51 opens VeltranaB and 76 opens VeltranaC. Older names drop the group but keep
    // the padding to 18 characters. Their numbering changes form on the way: wave 34 is Veltran9,
    // wave 35 is Veltra10.
    const Case cases[] = {
        {0, "Classic  $Sine    ", "Sine              "},
        {3, "Classic  $Square1 ", "Square1           "},
        {12, "Classic  $RichSaw4", "RichSaw4          "},
        {13, "Classic  $SawSpec1", "SawSpec1          "},
        {17, "Classic  $VintSaw3", "VintSaw3          "},
        {25, "Classic  $SawBass8", "SawBass8          "},
        {26, "VeltranaA$Veltra01", "Veltran1          "},
        {34, "VeltranaA$Veltra09", "Veltran9          "},
        {35, "VeltranaA$Veltra10", "Veltra10          "},
        {50, "VeltranaA$Veltra25", "Veltra25          "},
        {51, "VeltranaB$Veltra26", "Veltra26          "},
        {76, "VeltranaC$Veltra51", "Veltra51          "},
        {100, "VeltranaC$Veltra75", "Veltra75          "},
    };
    Bound b;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.wave);
        EXPECT_STREQ(W::waveName(c.wave), c.name);
        EXPECT_STREQ(W::olderWaveName(c.wave), c.older);
        // Both texts read back as the wave.
        b.waves.setText(0, W::kWave1, c.name);
        EXPECT_EQ(b.value(W::kWave1), c.wave);
        // The older text goes to the other parameter, so a failed lookup cannot hide behind the
        // value the current name has just set.
        b.waves.setText(0, W::kWave2, c.older);
        EXPECT_EQ(b.value(W::kWave2), c.wave);
    }
    // The wave parameters are declared with a width of 18, so each name has to fill exactly that,
    // padding included.
    for (int w = 0; w < W::kWaves; ++w)
        ASSERT_EQ(std::strlen(W::waveName(w)), 18u) << w;
}

TEST(WaveROM3C, ABlockWrittenByTheSetReadsBackIntoAnotherInstance)
{
    Bound from;
    // Each value set here differs from its default (2, 0, 3, 0, 50), so one that was not written
    // or not read shows up in the comparison. Version stays at its default on both sides.
    from.waves.setInt(0, W::kWave1, 57);
    from.waves.setInt(0, W::kRange1, -2);
    from.waves.setInt(0, W::kWave2, 100);
    from.waves.setInt(0, W::kRange2, 1);
    from.waves.setInt(0, W::kBalance, 17);
    Bytes block(static_cast<size_t>(from.holder->sizeOfSet(0)));
    // The buffer was sized by sizeOfSet, so both counts must agree before its bytes are worth
    // reading back.
    ASSERT_EQ(from.holder->writeSet(block.data(), 0), static_cast<int64_t>(block.size()));

    Bound to;
    to.holder->readSet(block.data(), static_cast<int64_t>(block.size()), 0);
    for (int i = 0; i < W::kParamCount; ++i)
        EXPECT_EQ(to.value(i), from.value(i)) << i;
}

TEST(WaveROM3C, StoredNamesReadBackByTheirCurrentOrOlderText)
{
    struct Case
    {
        const char* what;
        Bytes block;
        int wave1, range1, wave2, range2, balance;
    };
    // A range is stored as a number or as a footage, where 32" is -2, 16" is -1, 4" is +1 and 2"
    // is +2. Veltra30 is wave 55 because that numbering starts after wave 25, and the older
    // Veltran3 is 28 in the same way. Unknown text gives each parameter its own default, so the
    // two unknown waves become 2 and 3 and both ranges 0.
    const Case cases[] = {
        {"current names",
         classicBlock("Classic  $Organ2  ", "-1 ", "VeltranaB$Veltra30", "+2 ", 80), 7, -1, 55, 2,
         80},
        {"older names and footages",
         classicBlock("Sawtooth          ", "16\"", "Veltran3          ", " 4\"", 0), 2, -1, 28, 1,
         0},
        {"footages at both ends",
         classicBlock("Sine              ", "32\"", "Sine              ", " 2\"", 100), 0, -2, 0, 2,
         100},
        {"unknown names fall back to the defaults",
         classicBlock("Classic  $Bogus   ", "99 ", "no such wave", " 7\"", 50), 2, 0, 3, 0, 50},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // A new set for each case keeps a value from the previous block from passing as one read
        // from this block.
        Bound b;
        b.holder->readSet(c.block.data(), static_cast<int64_t>(c.block.size()), 0);
        EXPECT_EQ(b.value(W::kWave1), c.wave1);
        EXPECT_EQ(b.value(W::kRange1), c.range1);
        EXPECT_EQ(b.value(W::kWave2), c.wave2);
        EXPECT_EQ(b.value(W::kRange2), c.range2);
        EXPECT_EQ(b.value(W::kBalance), c.balance);
    }
}

TEST(WaveROM3C, CutBlocksNeverReadPastTheirEnd)
{
    const Bytes whole = classicBlock("Classic  $Organ2  ", "-1 ", "Classic  $Sine    ", "+2 ", 80);
    // Runs from 0 bytes to the full 84, so the cut falls at each possible place in the words and
    // texts. The size word inside still says 84, so only the length given to readSet tells where
    // the bytes end.
    for (size_t size = 0; size <= whole.size(); ++size)
    {
        Bound b;
        // Only the given bytes exist: the rest of the buffer is not there.
        std::vector<uint8_t> cut(whole.begin(), whole.begin() + static_cast<long>(size));
        // Asks for no spare capacity, so that a read past the end leaves the allocation, where a
        // memory checker can notice it. The checks below see only what reached the parameters.
        cut.shrink_to_fit();
        b.holder->readSet(cut.data(), static_cast<int64_t>(cut.size()), 0);
        // Which value a cut field leaves behind is not fixed here; it only has to lie within the
        // parameter's limits.
        for (int i = 0; i < W::kParamCount; ++i)
        {
            const Parameter_c& p = b.holder->getRow(0)[i];
            EXPECT_GE(p.getValue(), p.getMin()) << size;
            EXPECT_LE(p.getValue(), p.getMax()) << size;
        }
    }
}

TEST(WaveROM3C, KeysTakeTheNearestZoneAtOrAboveThem)
{
    Bound b;
    // Starts from null, so a lookup that sets nothing returns null instead of an address left from
    // an earlier key.
    auto waveOf = [&](int key)
    {
        const float* wave = nullptr;
        float factor = 0.0f;
        b.waves.getWaveForKey(0, key, wave, factor);
        return wave;
    };
    auto zoneStart = [&](int zoneKey) { return b.waves.mixedWave(0, zoneKey); };
    // The lookup clamps to 12..115, so keys below 12 use key 12's entry.
    for (int key = 0; key <= 41; ++key)
        EXPECT_EQ(waveOf(key), zoneStart(41)) << key;
    // Zones start at key 41 and lie three keys apart up to 113. Key 42 goes up to 44, as 45 goes
    // to 47 and 111 to 113. Rounding down instead would play a key from a zone made for lower
    // notes, whose upper harmonics may not fit it.
    EXPECT_EQ(waveOf(42), zoneStart(44));
    EXPECT_EQ(WaveROM3_c::zoneOfKey(42), 0); // the zone rule alone rounds down
    EXPECT_EQ(waveOf(44), zoneStart(44));
    EXPECT_EQ(waveOf(45), zoneStart(47));
    EXPECT_EQ(waveOf(111), zoneStart(113));
    for (int key = 113; key <= 127; ++key)
        EXPECT_EQ(waveOf(key), zoneStart(113)) << key;
    // Without this, the equalities above would also hold if the zones shared one address.
    EXPECT_NE(zoneStart(41), zoneStart(44));
}

TEST(WaveROM3C, TheLowerRangeMovesEveryKeyAndGivesThePitchFactor)
{
    struct Case
    {
        int range1, range2, key, keyUsed;
        float factor;
    };
    // The lower range moves the key by 12 semitones per step and gives the factor 2 to that power.
    // Ranges -2 and 2 at key 60 use key 60 - 24 = 36 and factor 0.25. The key is clamped to
    // 12..115 after the move, the factor is not: key 127 with both ranges at 2 gives 151, cut to
    // 115, and still 4.0.
    const Case cases[] = {
        {0, 0, 60, 60, 1.0f}, {0, 1, 60, 60, 1.0f}, {-2, 2, 60, 36, 0.25f}, {2, -1, 60, 48, 0.5f},
        {1, 2, 60, 72, 2.0f}, {0, 0, 0, 12, 1.0f},  {2, 2, 127, 115, 4.0f}, {-2, -2, 20, 12, 0.25f},
    };
    Bound b;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.range1 << " " << c.range2 << " key " << c.key);
        b.waves.setInt(0, W::kRange1, c.range1);
        b.waves.setInt(0, W::kRange2, c.range2);
        EXPECT_EQ(b.waves.getMinimumRange(), std::min(c.range1, c.range2));
        EXPECT_FLOAT_EQ(b.waves.getPitchFactor(), c.factor);
        const float* wave = nullptr;
        float factor = 0.0f;
        b.waves.getWaveForKey(0, c.key, wave, factor);
        EXPECT_FLOAT_EQ(factor, c.factor);
        const float* expected = nullptr;
        float unused = 0.0f;
        // With both ranges at 0 the lookup adds no shift, so the expected entry is that of keyUsed
        // itself.
        b.waves.setInt(0, W::kRange1, 0);
        b.waves.setInt(0, W::kRange2, 0);
        b.waves.getWaveForKey(0, c.keyUsed, expected, unused);
        // Compares the distance from the first zone, not the samples, because changing the ranges
        // also changes the mix.
        EXPECT_EQ(wave - b.waves.mixedWave(0, 41), expected - b.waves.mixedWave(0, 41));
    }
}

TEST(WaveROM3C, NothingIsLookedUpBeforeTheKeyTableExists)
{
    W waves;
    ParaSet_c* holder = nullptr;
    waves.declareParameters(holder, 1);
    // Bound is not used here because it builds the key table. The marker address and 7.0 show that
    // the lookup leaves both results as they were, so a caller must preset them or ask isActive
    // first.
    const float marker = 0.0f;
    const float* wave = &marker;
    float factor = 7.0f;
    waves.getWaveForKey(0, 60, wave, factor);
    EXPECT_EQ(wave, &marker);
    EXPECT_EQ(factor, 7.0f);
    EXPECT_FALSE(waves.isActive());
}

TEST(WaveROM3C, TheSharedBlockLivesFromTheFirstInstanceToTheLast)
{
    // Other tests of the program may hold instances of their own.
    const int before = WaveROM3_c::instanceCount();
    {
        W first;
        EXPECT_TRUE(WaveROM3_c::hasSharedWaves());
        {
            W second;
            EXPECT_EQ(WaveROM3_c::instanceCount(), before + 2);
        }
        // The second instance must not take the block with it while the first still uses it.
        EXPECT_EQ(WaveROM3_c::instanceCount(), before + 1);
        EXPECT_TRUE(WaveROM3_c::hasSharedWaves());
    }
    EXPECT_EQ(WaveROM3_c::instanceCount(), before);
    // While other instances remain, the block and its rate live on. With none left, the built rate
    // returns to 0, so the next instance has to compute the waves again.
    if (before == 0)
    {
        EXPECT_FALSE(WaveROM3_c::hasSharedWaves());
        EXPECT_EQ(WaveROM3_c::builtRate(), 0.0f);
    }
}

} // namespace

namespace
{
using testsupport::harmonicAmplitudes;

// The roll-off every harmonic table carries.
double rollOff(int h)
{
    // A squared cosine: 1 at harmonic 1, 0.5 at harmonic 129 and nearly 0 at 256, so the top
    // harmonics fade out instead of stopping abruptly.
    const double c = std::cos((h - 1) * (std::numbers::pi / 2.0) / 256.0);
    return c * c;
}

// A bound wave set whose shared block is computed at a rate.
struct Built : Bound
{
    // Bound's constructor has already run, so the parameters exist when this call computes the
    // shared block and mixes the two waves from it.
    explicit Built(float rateHz = 44100.0f) { waves.setSampleRate(rateHz); }
    std::vector<double> spectrum(int key, int wave) const
    {
        return harmonicAmplitudes(waves.sharedWave(key, wave), W::kWaveSamples);
    }
    // Measures the result of the current waves, ranges and balance, whereas spectrum() measures a
    // single wave before mixing.
    std::vector<double> mixedSpectrum(int key) const
    {
        return harmonicAmplitudes(waves.mixedWave(0, key), W::kWaveSamples);
    }
    // Harmonics 1..256 above the rounding noise.
    int harmonicCount(int key, int wave) const
    {
        const auto s = spectrum(key, wave);
        int n = 0;
        // The threshold follows harmonic 1 because the waves are scaled by their peak. A silent
        // table compares 0 with 0 and counts nothing. A wave with content but no harmonic 1 would
        // have no usable threshold, so measure only waves that have one.
        for (size_t k = 1; k <= 256; ++k)
            n += s[k] > 1e-6 * s[1] ? 1 : 0;
        return n;
    }
};

TEST(WaveROM3C, NamedWavesCarryTheirRecipesHarmonics)
{
    Built b;
    struct Case
    {
        int wave;
        const char* name;
        int harmonic, reference;
        double ratio; // level of the harmonic over the reference's, before the roll-off; 0 absent
    };
    // The reference is normally harmonic 1, but Organ1 has none, so the organ rows use harmonic 2.
    // For harmonic 7 of the sawtooth the expected value is 1/7 times rollOff(7), since rollOff(1)
    // is 1.
    const Case cases[] = {
        {0, "Sine", 2, 1, 0.0},
        {1, "Triangle", 3, 1, 1.0 / 9},
        {1, "Triangle", 2, 1, 0.0},
        {2, "Sawtooth", 2, 1, 0.5},
        {2, "Sawtooth", 7, 1, 1.0 / 7},
        {3, "Square1", 3, 1, 1.0 / 3},
        {3, "Square1", 2, 1, 0.0},
        {4, "Square2", 4, 1, 1.0 / 3},
        {4, "Square2", 6, 1, 0.0},
        {5, "Square3", 9, 1, 1.0 / 3},
        {6, "Organ1", 8, 2, std::sqrt(2.0) / std::sqrt(8.0)},
        {6, "Organ1", 1, 2, 0.0},
        {7, "Organ2", 4, 2, 0.25},
        {8, "Organ3", 6, 2, 2.0 / 6},
        {9, "RichSaw1", 4, 1, 0.5},
        {10, "RichSaw2", 2, 1, 1.1 / 1.2},
        {10, "RichSaw2", 12, 1, 1.1 / (7 * 0.5)},
        {11, "RichSaw3", 6, 1, 1.2 / 0.2},
        {12, "RichSaw4", 40, 1, 0.25},
        {13, "SawSpec1", 50, 1, 1.0 / 1.8},
        {14, "SawSpec2", 3, 1, 0.7 / 2.1},
        {14, "SawSpec2", 5, 1, 0.7 / 7},
        {15, "VintSaw1", 4, 1, 1.0 / 16},
        {16, "VintSaw2", 16, 1, 1.0 / 32},
        {17, "VintSaw3", 3, 1, 1.0 / 9},
        {18, "SawBass1", 2, 1, 0.5},
        {18, "SawBass1", 3, 1, 1.0 / 9},
        {19, "SawBass2", 2, 1, 0.25},
        {20, "SawBass3", 2, 1, 0.125},
        {21, "SawBass4", 9, 1, 1.0 / 9},
        {21, "SawBass5", 10, 1, 0.01},
        {22, "SawBass5", 4, 1, 1.0 / 16},
        {23, "SawBass6", 8, 1, 1.0 / 8},
        {23, "SawBass6", 9, 1, 0.0},
        {24, "SawBass7", 5, 1, 0.0},
        {25, "SawBass8", 2, 1, 0.5},
        {25, "SawBass8", 3, 1, 0.0},
        {26, "Veltra01", 3, 1, 1.0 / 0.3},
        {27, "Veltra02", 7, 1, 1.0 / 17.5},
        {28, "Veltra03", 10, 1, 1.0 / 3},
        {29, "Veltra04", 2, 1, 0.2},
        {29, "Veltra04", 4, 1, 1.0 / 6},
        {30, "Veltra05", 6, 1, 1.0},
        {30, "Veltra05", 13, 1, 0.53},
        {30, "Veltra05", 2, 1, 0.0},
        {49, "Veltra24", 3, 1, 0.92},
        {49, "Veltra24", 23, 1, 0.26},
        {67, "Veltra42", 2, 1, 0.77},
        {67, "Veltra42", 24, 1, 1.0},
        {100, "Veltra75", 13, 1, 0.55},
        {100, "Veltra75", 26, 1, 0.0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.wave << " " << c.name << " harmonic " << c.harmonic);
        // The lowest zone keeps the most harmonics, so even harmonic 50, the highest in the table,
        // is far below its limit.
        const auto s = b.spectrum(41, c.wave);
        // Dividing by a harmonic of the same table cancels the scaling of the wave to its peak.
        const double ratio = s[c.harmonic] / s[c.reference];
        // A relative error would divide by 0 for an absent harmonic, so that case is held to a
        // small absolute bound instead.
        if (c.ratio == 0.0)
            EXPECT_LT(ratio, 1e-5);
        else
            EXPECT_NEAR(ratio / (c.ratio * rollOff(c.harmonic) / rollOff(c.reference)), 1.0, 1e-3);
    }
}

TEST(WaveROM3C, WavesThinOutInHigherZonesAndStayInTheirRange)
{
    Built b;
    // At 44100 Hz the band limits of these zones are 239, 21 and 3. A limit is the first harmonic
    // refused, so one fewer remains.
    EXPECT_EQ(b.harmonicCount(41, 2), 238);
    EXPECT_EQ(b.harmonicCount(83, 2), 20);
    EXPECT_EQ(b.harmonicCount(113, 2), 2);
    // This wave ends at harmonic 8 by its own recipe, long before the zone's limit.
    EXPECT_EQ(b.harmonicCount(41, 23), 8);
    for (int wave = 0; wave < W::kWaves; ++wave)
        for (int key = W::kLowestZoneKey; key <= W::kHighestZoneKey; key += W::kZoneStep)
        {
            const float* samples = b.waves.sharedWave(key, wave);
            float peak = 0.0f;
            for (int n = 0; n < W::kWaveSamples; ++n)
                peak = std::max(peak, std::fabs(samples[n]));
            // A sounding wave peaks between 1/1.01, about 0.990, and 1. A peak of exactly 0 is
            // accepted too, because a high zone may fit none of a wave's harmonics.
            ASSERT_TRUE(peak == 0.0f || (peak >= 1.0f / 1.01f && peak <= 1.0f + 1e-6f))
                << "wave " << wave << " zone key " << key << " peak " << peak;
        }
    // Waves from 30 up come from lists of levels. Each needs at least three levels other than zero
    // and something at harmonic 1 or 2.
    for (int wave = 30; wave < W::kWaves; ++wave)
    {
        const W::PartialList list = W::handMadeList(wave);
        int used = 0;
        for (int16_t level : list.levels)
            used += level != 0 ? 1 : 0;
        EXPECT_GE(used, 3) << wave;
        EXPECT_GT(b.spectrum(41, wave)[1] + b.spectrum(41, wave)[2], 0.0) << wave;
    }
}

TEST(WaveROM3C, LowRatesComputeLittleOrNothing)
{
    {
        Built b(22050.0f);
        // The band limit of zone key 113 is 1 at this rate, so even the fundamental is refused.
        // The lowest zone has limit 119 and keeps 118 harmonics.
        for (int wave = 0; wave < W::kWaves; ++wave)
            ASSERT_EQ(b.harmonicCount(113, wave), 0) << wave;
        EXPECT_EQ(b.harmonicCount(41, 2), 118);
    }
    // At this rate even the lowest zone stays silent, although its fundamental is only about 87
    // Hz.
    Built b(10000.0f);
    for (int wave = 0; wave < W::kWaves; ++wave)
        ASSERT_EQ(b.harmonicCount(41, wave), 0) << wave;
}

// Counts the computations of the shared block.
class CountingWaves : public WaveROM3C_c
{
public:
    // Counts the call, then hands on to the real computation so that the block is still filled.
    void rebuildWaves() override
    {
        ++rebuilds;
        WaveROM3C_c::rebuildWaves();
    }
    // Static because the block serves all instances: whichever one causes the computation, the
    // same counter rises. It keeps its value between tests, so a test must clear it first.
    static inline int rebuilds = 0;
};

TEST(WaveROM3C, TheBlockIsComputedOncePerRateForAllInstances)
{
    // An outside instance could have built 44100 Hz already, and it would keep the block alive
    // past the inner scope, so the counts 1 and 3 below would not hold.
    if (WaveROM3_c::instanceCount() != 0) GTEST_SKIP() << "another instance holds the block";
    CountingWaves::rebuilds = 0;
    {
        CountingWaves first, second;
        first.setSampleRate(44100.0f);
        second.setSampleRate(44100.0f);
        // The second instance finds the block already computed for its rate.
        EXPECT_EQ(CountingWaves::rebuilds, 1);
        second.setSampleRate(48000.0f);
        EXPECT_EQ(CountingWaves::rebuilds, 2);
        first.setSampleRate(48000.0f);
        // The second instance has moved the shared block to 48000 Hz, so the first finds its new
        // rate built.
        EXPECT_EQ(CountingWaves::rebuilds, 2);
    }
    CountingWaves again;
    again.setSampleRate(48000.0f);
    // The rate is the same as before, but the block went with the last instance, so it is computed
    // anew.
    EXPECT_EQ(CountingWaves::rebuilds, 3);
}

TEST(WaveROM3C, BalanceBlendsTheTwoWaves)
{
    Built b;
    b.waves.setInt(0, W::kWave1, 0); // sine
    b.waves.setInt(0, W::kWave2, 2); // sawtooth
    // Level of the saw's harmonic 2 relative to its harmonic 1. The scaling to the peak means
    // harmonic 1 itself is not 1, so it is measured separately below.
    const double sawSecond = b.spectrum(60, 2)[2] / b.spectrum(60, 2)[1];
    struct Case
    {
        int balance;
        double first, second; // harmonics 1 and 2 of the mix
    };
    for (const Case& c :
         {Case{0, 1.0, 0.0}, Case{100, 1.0, sawSecond}, Case{50, 0.5, 0.5 * sawSecond}})
    {
        SCOPED_TRACE(c.balance);
        b.waves.setInt(0, W::kBalance, c.balance);
        const auto s = b.mixedSpectrum(60);
        const double sawFirst = b.spectrum(60, 2)[1];
        // The sine alone gives 1, the saw alone its own harmonic 1, and the middle position the
        // mean of both.
        const double expectFirst = c.balance == 0     ? 1.0
                                   : c.balance == 100 ? sawFirst
                                                      : 0.5 * (1.0 + sawFirst);
        EXPECT_NEAR(s[1], expectFirst, 1e-3);
        // The sine has no harmonic 2, so this comes from the saw alone: none at balance 0, half at
        // 50, all at 100.
        EXPECT_NEAR(s[2], c.second * sawFirst, 1e-3);
    }
}

TEST(WaveROM3C, TheHigherRangeIsReadFasterFromAZoneItsPartialsFit)
{
    Built b;
    struct Case
    {
        int range1, range2, octaves;
    };
    for (const Case& c : {Case{0, 1, 1}, Case{-2, 2, 4}, Case{1, -1, 2}, Case{0, 0, 0}})
    {
        SCOPED_TRACE(testing::Message() << c.range1 << " " << c.range2);
        b.waves.setInt(0, W::kWave1, 0); // sine
        b.waves.setInt(0, W::kWave2, 0);
        b.waves.setInt(0, W::kBalance, 50);
        b.waves.setInt(0, W::kRange1, c.range1);
        b.waves.setInt(0, W::kRange2, c.range2);
        const auto s = b.mixedSpectrum(41);
        // Each octave between the ranges doubles the reading speed of the higher wave. Ranges -2
        // and 2 are four octaves apart, so its sine lands on harmonic 16. With equal ranges both
        // sines fall on harmonic 1 and add up to 1.
        const int fast = 1 << c.octaves;
        EXPECT_NEAR(s[1], c.octaves == 0 ? 1.0 : 0.5, 1e-3);
        EXPECT_NEAR(s[fast], c.octaves == 0 ? 1.0 : 0.5, 1e-3);
    }
    // A saw two octaves up comes from the zone 24 semitones higher: only the
    // partials that fit there, at four times the speed.
    b.waves.setInt(0, W::kWave1, 0);
    b.waves.setInt(0, W::kWave2, 2);
    b.waves.setInt(0, W::kRange1, 0);
    b.waves.setInt(0, W::kRange2, 2);
    const auto s = b.mixedSpectrum(83);
    // Zone key 83 plus 24 semitones is 107. Read at four times the speed, harmonic n of that zone
    // appears at 4n, so the last one that fits is present and the next, at 4(n + 1), is not.
    const int fitting = b.harmonicCount(107, 2);
    EXPECT_GT(s[4 * fitting], 1e-4);
    EXPECT_LT(s[4 * (fitting + 1)], 1e-6);
    // The sine fills harmonic 1 and the saw starts at 4, so nothing may appear at 2.
    EXPECT_LT(s[2], 1e-6);
}

TEST(WaveROM3C, ARateAlreadyBuiltOnlyMixesAgain)
{
    Built b;
    b.waves.setInt(0, W::kWave1, 0);
    b.waves.setInt(0, W::kBalance, 0);
    // Changed without telling the module: the mix still shows the sine.
    b.holder->setInt(0, W::kWave1, 3);
    EXPECT_LT(b.mixedSpectrum(60)[3], 1e-6);
    b.waves.setSampleRate(44100.0f);
    // Harmonic 3 of the square is about a third of its first, so it passes 0.1 once the call has
    // mixed again from the changed parameter.
    EXPECT_GT(b.mixedSpectrum(60)[3], 0.1);
}

} // namespace

namespace
{
// Runs short of memory at one harmonic table of each rebuild.
class ShortOfMemory : public WaveROM3C_c
{
public:
    explicit ShortOfMemory(int failing) : failing(failing) {}
    std::unique_ptr<float[]> newHarmonicTable() override
    {
        // Fails only when the count equals failing; later calls would succeed again, so the
        // builder itself has to give up on the whole set.
        return ++made == failing ? nullptr : WaveROM3C_c::newHarmonicTable();
    }
    int failing;
    int made = 0;
};

TEST(WaveROM3C, ARebuildShortOfHarmonicTablesLeavesTheWavesSilent)
{
    // The first, a middle and the last of the 256 tables, so the failure comes with none, some and
    // nearly all of them made.
    for (int failing : {1, 100, 256})
    {
        SCOPED_TRACE(failing);
        ShortOfMemory waves(failing);
        waves.setSampleRate(44100.0f);
        for (int wave = 0; wave < W::kWaves; ++wave)
        {
            const float* samples = waves.sharedWave(60, wave);
            ASSERT_TRUE(
                std::all_of(samples, samples + W::kWaveSamples, [](float v) { return v == 0.0f; }))
                << wave;
        }
        // The tables made before the failure are dropped, never summed unfilled.
        waves.made = 0;
        // The count starts from 0 again, so the same table fails here too; otherwise it would
        // already be past failing and the build would succeed.
        waves.buildPartialTables();
        for (int h = 1; h <= 256; ++h)
            ASSERT_EQ(waves.harmonicTable(h), nullptr) << h;
    }
}

} // namespace
