/*
 * Builds 101 single-cycle waves by adding up harmonics, then blends two of them, each shifted by
 * whole octaves, into a table that is read by key. rebuildWaves fills the block shared between
 * instances from one recipe per wave. A parameter change goes through onParamChanged to mixWaves,
 * which writes the table not in use and then publishes it together with the lower of the two
 * ranges. getWaveForKey turns that range into a key shift and a pitch factor. Mixing reads the
 * shared waves under the wave table lock.
 */
#include "import/WaveROM3C_c.h"

#include "engine/BuiltinProfiles.h"
#include "core/ParaDecl.h"
#include "core/ParaSet_c.h"
#include "core/Parameter_c.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <initializer_list>
#include <new>
#include <utility>

namespace
{
// Name, older name, end of row; a null name ends the table.
// clang-format off
const char* const kWaveNameTable[] = {
    "Classic  $Sine    ", "Sine              ", nullptr, // 0
    "Classic  $Triangle", "Triangle          ", nullptr, // 1
    "Classic  $Sawtooth", "Sawtooth          ", nullptr, // 2
    "Classic  $Square1 ", "Square1           ", nullptr, // 3
    "Classic  $Square2 ", "Square2           ", nullptr, // 4
    "Classic  $Square3 ", "Square3           ", nullptr, // 5
    "Classic  $Organ1  ", "Organ1            ", nullptr, // 6
    "Classic  $Organ2  ", "Organ2            ", nullptr, // 7
    "Classic  $Organ3  ", "Organ3            ", nullptr, // 8
    "Classic  $RichSaw1", "RichSaw1          ", nullptr, // 9
    "Classic  $RichSaw2", "RichSaw2          ", nullptr, // 10
    "Classic  $RichSaw3", "RichSaw3          ", nullptr, // 11
    "Classic  $RichSaw4", "RichSaw4          ", nullptr, // 12
    "Classic  $SawSpec1", "SawSpec1          ", nullptr, // 13
    "Classic  $SawSpec2", "SawSpec2          ", nullptr, // 14
    "Classic  $VintSaw1", "VintSaw1          ", nullptr, // 15
    "Classic  $VintSaw2", "VintSaw2          ", nullptr, // 16
    "Classic  $VintSaw3", "VintSaw3          ", nullptr, // 17
    "Classic  $SawBass1", "SawBass1          ", nullptr, // 18
    "Classic  $SawBass2", "SawBass2          ", nullptr, // 19
    "Classic  $SawBass3", "SawBass3          ", nullptr, // 20
    "Classic  $SawBass4", "SawBass4          ", nullptr, // 21
    "Classic  $SawBass5", "SawBass5          ", nullptr, // 22
    "Classic  $SawBass6", "SawBass6          ", nullptr, // 23
    "Classic  $SawBass7", "SawBass7          ", nullptr, // 24
    "Classic  $SawBass8", "SawBass8          ", nullptr, // 25
    "VeltranaA$Veltra01", "Veltran1          ", nullptr, // 26
    "VeltranaA$Veltra02", "Veltran2          ", nullptr, // 27
    "VeltranaA$Veltra03", "Veltran3          ", nullptr, // 28
    "VeltranaA$Veltra04", "Veltran4          ", nullptr, // 29
    "VeltranaA$Veltra05", "Veltran5          ", nullptr, // 30
    "VeltranaA$Veltra06", "Veltran6          ", nullptr, // 31
    "VeltranaA$Veltra07", "Veltran7          ", nullptr, // 32
    "VeltranaA$Veltra08", "Veltran8          ", nullptr, // 33
    "VeltranaA$Veltra09", "Veltran9          ", nullptr, // 34
    "VeltranaA$Veltra10", "Veltra10          ", nullptr, // 35
    "VeltranaA$Veltra11", "Veltra11          ", nullptr, // 36
    "VeltranaA$Veltra12", "Veltra12          ", nullptr, // 37
    "VeltranaA$Veltra13", "Veltra13          ", nullptr, // 38
    "VeltranaA$Veltra14", "Veltra14          ", nullptr, // 39
    "VeltranaA$Veltra15", "Veltra15          ", nullptr, // 40
    "VeltranaA$Veltra16", "Veltra16          ", nullptr, // 41
    "VeltranaA$Veltra17", "Veltra17          ", nullptr, // 42
    "VeltranaA$Veltra18", "Veltra18          ", nullptr, // 43
    "VeltranaA$Veltra19", "Veltra19          ", nullptr, // 44
    "VeltranaA$Veltra20", "Veltra20          ", nullptr, // 45
    "VeltranaA$Veltra21", "Veltra21          ", nullptr, // 46
    "VeltranaA$Veltra22", "Veltra22          ", nullptr, // 47
    "VeltranaA$Veltra23", "Veltra23          ", nullptr, // 48
    "VeltranaA$Veltra24", "Veltra24          ", nullptr, // 49
    "VeltranaA$Veltra25", "Veltra25          ", nullptr, // 50
    "VeltranaB$Veltra26", "Veltra26          ", nullptr, // 51
    "VeltranaB$Veltra27", "Veltra27          ", nullptr, // 52
    "VeltranaB$Veltra28", "Veltra28          ", nullptr, // 53
    "VeltranaB$Veltra29", "Veltra29          ", nullptr, // 54
    "VeltranaB$Veltra30", "Veltra30          ", nullptr, // 55
    "VeltranaB$Veltra31", "Veltra31          ", nullptr, // 56
    "VeltranaB$Veltra32", "Veltra32          ", nullptr, // 57
    "VeltranaB$Veltra33", "Veltra33          ", nullptr, // 58
    "VeltranaB$Veltra34", "Veltra34          ", nullptr, // 59
    "VeltranaB$Veltra35", "Veltra35          ", nullptr, // 60
    "VeltranaB$Veltra36", "Veltra36          ", nullptr, // 61
    "VeltranaB$Veltra37", "Veltra37          ", nullptr, // 62
    "VeltranaB$Veltra38", "Veltra38          ", nullptr, // 63
    "VeltranaB$Veltra39", "Veltra39          ", nullptr, // 64
    "VeltranaB$Veltra40", "Veltra40          ", nullptr, // 65
    "VeltranaB$Veltra41", "Veltra41          ", nullptr, // 66
    "VeltranaB$Veltra42", "Veltra42          ", nullptr, // 67
    "VeltranaB$Veltra43", "Veltra43          ", nullptr, // 68
    "VeltranaB$Veltra44", "Veltra44          ", nullptr, // 69
    "VeltranaB$Veltra45", "Veltra45          ", nullptr, // 70
    "VeltranaB$Veltra46", "Veltra46          ", nullptr, // 71
    "VeltranaB$Veltra47", "Veltra47          ", nullptr, // 72
    "VeltranaB$Veltra48", "Veltra48          ", nullptr, // 73
    "VeltranaB$Veltra49", "Veltra49          ", nullptr, // 74
    "VeltranaB$Veltra50", "Veltra50          ", nullptr, // 75
    "VeltranaC$Veltra51", "Veltra51          ", nullptr, // 76
    "VeltranaC$Veltra52", "Veltra52          ", nullptr, // 77
    "VeltranaC$Veltra53", "Veltra53          ", nullptr, // 78
    "VeltranaC$Veltra54", "Veltra54          ", nullptr, // 79
    "VeltranaC$Veltra55", "Veltra55          ", nullptr, // 80
    "VeltranaC$Veltra56", "Veltra56          ", nullptr, // 81
    "VeltranaC$Veltra57", "Veltra57          ", nullptr, // 82
    "VeltranaC$Veltra58", "Veltra58          ", nullptr, // 83
    "VeltranaC$Veltra59", "Veltra59          ", nullptr, // 84
    "VeltranaC$Veltra60", "Veltra60          ", nullptr, // 85
    "VeltranaC$Veltra61", "Veltra61          ", nullptr, // 86
    "VeltranaC$Veltra62", "Veltra62          ", nullptr, // 87
    "VeltranaC$Veltra63", "Veltra63          ", nullptr, // 88
    "VeltranaC$Veltra64", "Veltra64          ", nullptr, // 89
    "VeltranaC$Veltra65", "Veltra65          ", nullptr, // 90
    "VeltranaC$Veltra66", "Veltra66          ", nullptr, // 91
    "VeltranaC$Veltra67", "Veltra67          ", nullptr, // 92
    "VeltranaC$Veltra68", "Veltra68          ", nullptr, // 93
    "VeltranaC$Veltra69", "Veltra69          ", nullptr, // 94
    "VeltranaC$Veltra70", "Veltra70          ", nullptr, // 95
    "VeltranaC$Veltra71", "Veltra71          ", nullptr, // 96
    "VeltranaC$Veltra72", "Veltra72          ", nullptr, // 97
    "VeltranaC$Veltra73", "Veltra73          ", nullptr, // 98
    "VeltranaC$Veltra74", "Veltra74          ", nullptr, // 99
    "VeltranaC$Veltra75", "Veltra75          ", nullptr, // 100
    nullptr,
};
// clang-format on
constexpr int kNameColumns = 3;

// Five cells of three characters, for the values -2 to 2. The footages below use the same cells,
// so -2 pairs with 32" and 0 with 8".
constexpr const char* kRangeNames = "-2 -1  0 +1 +2 ";
// Older programs stored the ranges as organ footages.
const char* const kRangeFootages = "32\"16\" 8\" 4\" 2\"";
const char* const kRangeAltNames[] = {kRangeFootages, nullptr};

constexpr int kFirstListWave = 30;

} // namespace

WaveROM3C_c::WaveROM3C_c()
{
    // A failed allocation leaves a null pointer instead of throwing; mixWaves tests for it and
    // then mixes nothing.
    workBuffer_[0].reset(new (std::nothrow) float[kHarmonicTableFloats]);
}

WaveROM3C_c::~WaveROM3C_c()
{
    for (auto& buffer : workBuffer_)
        buffer.reset();
    waveNames_.freeAll();
}

const char* WaveROM3C_c::waveName(int wave)
{
    // A row takes three entries, so wave 2 starts at entry 6. The clamp turns 500 into wave 100,
    // which keeps the index off the closing null.
    return kWaveNameTable[static_cast<size_t>(std::clamp(wave, 0, kWaves - 1)) * kNameColumns];
}

const char* WaveROM3C_c::olderWaveName(int wave)
{
    return kWaveNameTable[static_cast<size_t>(std::clamp(wave, 0, kWaves - 1)) * kNameColumns + 1];
}

void WaveROM3C_c::declareParameters(ParaSet_c*& holder, int setCount)
{
    // The two wave lists are declared below the table: their entry and older
    // names are built from the name table at run time.
    static constexpr ParaDecl kColumns[] = {
        pd::numeric(kVersion, "Version", "", 0.0f, 200, 9900, 2, 300),
        pd::enumeration(kRange1, "Range 1", "", -2, 2, 3, 0, kRangeNames, kRangeAltNames),
        pd::enumeration(kRange2, "Range 2", "", -2, 2, 3, 0, kRangeNames, kRangeAltNames),
        pd::numeric(kBalance, "Balance", "0..100", 0.0f, 0, 100, 0, 50),
    };
    static_assert(pd::fitsColumns(kColumns, kParamCount));
    createParaSet(holder, setCount, kParamCount);
    if (!paraSet_) return;
    if (!paraSet_->isDeclared())
    {
        Parameter_c* r = paraSet_->getRow(0);
        if (!r) return;
        pd::apply(*paraSet_, kColumns);
        waveNames_.parse(kWaveNameTable, 0);
        const char* names = waveNames_.getNames();
        const char* const* older = waveNames_.getAltNames();
        r[kWave1].defineEnum("Wave 1", "", 0, kWaves - 1, kNameWidth, 2, names, older);
        r[kWave2].defineEnum("Wave 2", "", 0, kWaves - 1, kNameWidth, 3, names, older);
        paraSet_->finishDeclaration();
        paraSet_->resetAll();
    }
    onParamChanged(0, -1);
}

void WaveROM3C_c::onParamChanged(int set, int)
{
    const Parameter_c* row = paraSet_ ? paraSet_->getRow(set) : nullptr;
    if (!row) return;
    mixedRow_ = row;
    const int range1 = row[kRange1].getValue();
    const int range2 = row[kRange2].getValue();
    // Balance is the share of wave 2, and wave 1 gets the rest: at 25, wave 1 has 0.75 and wave 2
    // has 0.25.
    mixWaves(set, row[kWave1].getValue(), range1, 1.0f - row[kBalance].getNormalized(),
             row[kWave2].getValue(), range2);
    // mixWaves returns without publishing when the memory is inactive or the lock could not be
    // had. This records the new range even then; after a completed mix it stores the same range
    // again.
    publishRange(std::min(range1, range2));
}

float WaveROM3C_c::getPitchFactor() const
{
    return std::exp2(static_cast<float>(getMinimumRange()));
}

void WaveROM3C_c::getWaveForKey(int set, int key, const float*& wave, float& pitchFactor) const
{
    // An inactive memory leaves wave and pitchFactor as the caller set them, so the caller has to
    // initialise both.
    if (!isActive()) return;
    int minimumRange = 0;
    // Table and range come out of one call so that they belong together; a range read separately
    // could meet a table published in between.
    const float* const* keys = publishedKeyTable(set, minimumRange);
    pitchFactor = std::exp2(static_cast<float>(minimumRange));
    // Key 60 at range -1 reads entry 48 and plays it at factor 0.5. Key 110 at range +2 would be
    // entry 134 and is held to 115.
    wave = keys[std::clamp(key + 12 * minimumRange, 12, 115)];
}

void WaveROM3C_c::mixWaves(int set, int wave1, int range1, float weight1, int wave2, int range2)
{
    float* work = workBuffer_[0].get();
    if (!isActive() || !work) return;
    WaveTableGuard guard;
    if (!guard.held() || !sharedBlock()) return;
    wave1 = std::clamp(wave1, 0, kWaves - 1);
    wave2 = std::clamp(wave2, 0, kWaves - 1);
    range1 = std::clamp(range1, -2, 2);
    range2 = std::clamp(range2, -2, 2);
    // From here on the mix thinks in lower and higher wave, and the weights follow. With range1 =
    // 1, range2 = -1 and weight1 = 0.25, wave 2 is the lower one at 0.75 and wave 1 the higher one
    // at 0.25.
    const bool firstIsLower = range1 <= range2;
    const int lowerWave = firstIsLower ? wave1 : wave2;
    const int higherWave = firstIsLower ? wave2 : wave1;
    const float lowerWeight = firstIsLower ? weight1 : 1.0f - weight1;
    const float higherWeight = 1.0f - lowerWeight;
    const int octaves = std::abs(range2 - range1);
    // Clamped ranges lie at most four octaves apart, so speed is 1, 2, 4, 8 or 16. Adding 0.5
    // rounds to the nearest integer, in case the power comes out slightly low.
    const int speed = std::clamp(static_cast<int>(std::exp2(octaves) + 0.5), 1, 16);
    const int keyOffset = std::clamp(12 * octaves, 0, 48);
    for (int zone = 0; zone < kZones; ++zone)
    {
        const int key = zoneKey(zone);
        const float* lower = sharedWave(key, lowerWave);
        // Faster reading multiplies the harmonic numbers by speed, so the higher wave is taken
        // from keys further up, where waves hold fewer harmonics. Past the top, sharedWave stays
        // in the last zone.
        const float* higher = sharedWave(key + keyOffset, higherWave);
        for (int n = 0; n < kWaveSamples; ++n)
            work[n] = lowerWeight * lower[n] + higherWeight * higher[(n * speed) % kWaveSamples];
        storeMixedWave(mixTarget(set, key), work);
    }
    // Publishing has to wait for the last zone, as it makes the new table the one getWaveForKey
    // reads.
    publishMix(std::min(range1, range2));
}

void WaveROM3C_c::addPartialList(const PartialList& list)
{
    // Levels go in directly, not as divisors: 50 adds the harmonic at 0.5 and -50 adds it
    // inverted. Zero entries are skipped since they would add nothing.
    for (int h = 1; h <= kListHarmonics; ++h)
        if (list.levels[h - 1] != 0)
            addPartial(list.wave, h, static_cast<float>(list.levels[h - 1]) * 0.01f, false);
}

WaveROM3C_c::PartialList WaveROM3C_c::handMadeList(int wave)
{
    // The hand-made waves are this instrument's built-in profiles of the
    // same numbers, the ones the sound mapper loads for them.
    wave = std::clamp(wave, kFirstListWave, kWaves - 1);
    PartialList list{wave, {}};
    // Rounding to hundredths limits what a list can hold: 0.257 is stored as 26 and comes back as
    // 0.26, while 0.004 becomes 0 and is skipped by addPartialList.
    for (int h = 1; h <= kListHarmonics; ++h)
        list.levels[h - 1] =
            static_cast<int16_t>(std::lround(BuiltinProfiles::amplitude(wave, h) * 100.0f));
    return list;
}

namespace
{
// Divisor of harmonic h in a block of six starting at b (waves 10 and 11).
float blockDivisor(int h, int b, const float (&c)[6])
{
    // h has to lie in b..b+5, as c holds six entries. In wave 10, harmonic 9 belongs to the block
    // at 7 and gets 7 * 1.1 = 7.7.
    return static_cast<float>(b) * c[h - b];
}

float factorAt(int h, std::initializer_list<std::pair<int, float>> factors)
{
    for (const auto& [at, c] : factors)
        if (at == h) return c;
    return 1.0f;
}
} // namespace

// Waves 0..29 as formulas: harmonic h gets 1 / d.
void WaveROM3C_c::addRecipe(int wave)
{
    auto add = [&](int h, float d) { addPartial(wave, h, d, true); };
    const auto f = [](int h) { return static_cast<float>(h); };
    switch (wave)
    {
    case 0:
        add(1, 1.0f);
        break;
    case 1:
        // Odd harmonics with alternating sign: 1, -1/9, 1/25, -1/49. Without the sign changes the
        // sum would not be a triangle.
        for (int h = 1; h <= 255; h += 2)
            add(h, h % 4 == 1 ? f(h) * f(h) : -f(h) * f(h));
        break;
    case 2:
        for (int h = 1; h <= 255; ++h)
            add(h, f(h));
        break;
    case 3:
        for (int h = 1; h <= 253; h += 2)
            add(h, f(h));
        break;
    case 4:
        // Multiples of 4 take the divisor of the odd harmonic below them, so 4 gets 1/3 like 3
        // does; 2, 6, 10 and so on stay out.
        for (int h = 1; h <= 252; ++h)
            if (h % 2 == 1)
                add(h, f(h));
            else if (h % 4 == 0)
                add(h, f(h - 1));
        break;
    case 5:
        for (int h = 1; h <= 253; h += 2)
            add(h, std::sqrt(f(h)));
        break;
    case 6:
        // Waves 6 to 8 hold even harmonics only, so their shape repeats twice per cycle and sounds
        // an octave up. They differ in fall-off: harmonic 4 gets 1/2 here, 1/16 in wave 7 and 1/4
        // in wave 8.
        for (int h = 2; h <= 252; h += 2)
            add(h, std::sqrt(f(h)));
        break;
    case 7:
        for (int h = 2; h <= 252; h += 2)
            add(h, f(h) * f(h));
        break;
    case 8:
        for (int h = 2; h <= 252; h += 2)
            add(h, f(h));
        break;
    case 9:
        for (int h = 1; h <= 255; ++h)
            add(h, std::sqrt(f(h)));
        break;
    case 10:
    case 11:
    {
        // These scale the divisor, so values below 1 raise a harmonic. In wave 11, harmonic 6 has
        // divisor 1 * 0.2 and level 5, while harmonic 1 has 1/1.2 = 0.83.
        static constexpr float kShapes[2][6] = {{1.1f, 1.2f, 1.1f, 0.9f, 0.7f, 0.5f},
                                                {1.2f, 1.4f, 1.2f, 0.8f, 0.4f, 0.2f}};
        for (int b = 1; b <= 247; b += 6)
            for (int h = b; h < b + 6 && h <= 252; ++h)
                add(h, blockDivisor(h, b, kShapes[wave - 10]));
        break;
    }
    case 12:
        // Above harmonic 31 the divisor is smallest at 40, which makes a second peak: level 1/4
        // there, against 1/31 at harmonic 31 and 1/36 at harmonic 32.
        for (int h = 1; h <= 255; ++h)
            add(h, h <= 31 ? f(h) : (f(std::abs(40 - h)) + 1.0f) * 4.0f);
        break;
    case 13:
        for (int h = 1; h <= 255; ++h)
            add(h, h <= 31 ? f(h) : (f(std::abs(50 - h)) + 1.0f) * 1.8f);
        break;
    case 14:
        for (int h = 1; h <= 255; ++h)
        {
            // The pattern repeats every eight harmonics: 1 and 3 are raised, 5 and 7 lowered.
            // Harmonic 3 gets 1/2.1 = 0.48 and harmonic 5 gets 1/7.
            const int m = h % 8;
            add(h, m == 1 || m == 3 ? 0.7f * f(h) : m == 5 || m == 7 ? 1.4f * f(h) : f(h));
        }
        break;
    case 15:
        for (int h = 1; h <= 255; ++h)
            add(h, h % 2 == 1 ? f(h) : f(h) * f(h));
        break;
    case 16:
        for (int h = 1; h <= 255; ++h)
            add(h, std::pow(f(h), 0.25f) * f(h));
        break;
    case 17:
        for (int h = 1; h <= 255; ++h)
            add(h, f(h) * f(h));
        break;
    case 18:
        for (int h = 1; h <= 255; ++h)
            add(h, h % 2 == 1 ? f(h) * f(h) : f(h));
        break;
    case 19:
        for (int h = 1; h <= 255; ++h)
            add(h, 2.0f * f(h) * f(h));
        break;
    case 20:
        for (int h = 1; h <= 255; ++h)
            add(h, f(h) * f(h) * f(h));
        break;
    case 21:
    case 22:
    {
        // Beyond this harmonic the levels drop from 1 / h to 1 / h squared. Wave 22 goes from 1/3
        // at harmonic 3 to 1/16 at harmonic 4.
        const int lastPlain = wave == 21 ? 9 : 3;
        for (int h = 1; h <= 255; ++h)
            add(h, h <= lastPlain ? f(h) : f(h) * f(h));
        break;
    }
    case 23:
    case 24:
    case 25:
    {
        const int top = wave == 23 ? 8 : wave == 24 ? 4 : 2;
        for (int h = 1; h <= top; ++h)
            add(h, f(h));
        break;
    }
    case 26:
        // Factors below 1 make a harmonic louder: harmonic 3 has divisor 0.3 and level 3.33, above
        // the fundamental. Wave 28 changes the same harmonics less, with level 1.11 for harmonic
        // 3.
        for (int h = 1; h <= 255; ++h)
            add(h,
                f(h) * factorAt(
                           h, {{3, 0.1f}, {5, 0.3f}, {6, 0.3f}, {7, 0.5f}, {9, 0.5f}, {10, 0.1f}}));
        break;
    case 27:
        for (int h = 1; h <= 255; ++h)
            add(h, f(h) * factorAt(h, {{2, 0.5f}, {4, 0.3f}, {6, 2.0f}, {7, 2.5f}, {9, 1.5f}}));
        break;
    case 28:
        for (int h = 1; h <= 255; ++h)
            add(h,
                f(h) * factorAt(
                           h, {{3, 0.3f}, {5, 0.5f}, {6, 0.5f}, {7, 0.7f}, {9, 0.7f}, {10, 0.3f}}));
        break;
    case 29:
    {
        add(1, 1.0f);
        static constexpr int kOffsets[4] = {3, 4, 4, 3};
        // Blocks of four use divisors b+3, b+4, b+4, b+3: harmonics 2 to 5 get 5, 6, 6, 5. The
        // last block, at 250, stops at harmonic 252.
        for (int b = 2; b <= 250; b += 4)
            for (int j = 0; j < 4 && b + j <= 252; ++j)
                add(b + j, f(b + kOffsets[j]));
        break;
    }
    default:
        addPartialList(handMadeList(wave));
        break;
    }
}

void WaveROM3C_c::rebuildWaves()
{
    // The negated comparison refuses a NaN rate as well. The block then keeps what it held.
    if (!(sampleRateHz_ > kLowestBuildRateHz)) return;
    float* block = sharedBlock();
    if (!block) return;
    buildPartialTables();
    // addPartial adds to what is there, so without this a second rebuild would pile the new waves
    // on the old ones.
    std::fill(block, block + kSharedFloats, 0.0f);
    for (int wave = 0; wave < kWaves; ++wave)
        addRecipe(wave);
    // Each zone is normalised by itself, and only after the recipes are in, because the zones hold
    // different numbers of harmonics.
    for (int wave = 0; wave < kWaves; ++wave)
        for (int zone = 0; zone < kZones; ++zone)
            normalize(sharedWave(zoneKey(zone), wave), kWaveSamples);
    freePartialTables();
}
