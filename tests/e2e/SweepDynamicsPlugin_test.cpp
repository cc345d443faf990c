// The filter effect, phaser, wah, compressor and crusher of the effect slots
// through the built plug-in: their "Wet" host parameters reach slot 0's
// objects whatever the slot shows, the program chunk carries their records
// only while a slot shows them, and a held note through slot 0 changes as
// each effect says.
#include "support/AudioAnalysis.h"
#include "support/SlotPlugin.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace
{
// Slot 0's host parameters.
constexpr VstInt32 kPhaserWet = 516;
constexpr VstInt32 kPhaserDepth = 519;
constexpr VstInt32 kPhaserFeedback = 521;
constexpr VstInt32 kPhaserInverse = 522;
constexpr VstInt32 kPhaserStages = 523;
constexpr VstInt32 kFilterWet = 525;
constexpr VstInt32 kFilterSaturation = 526;
constexpr VstInt32 kFilterCutoff = 528;
constexpr VstInt32 kFilterModDepth = 532;
constexpr VstInt32 kCompressorWet = 571;
constexpr VstInt32 kCompressorRatio = 572;
constexpr VstInt32 kCompressorThreshold = 573;
constexpr VstInt32 kCompressorAttack = 574;
constexpr VstInt32 kWahWet = 577;
constexpr VstInt32 kWahCutoff = 578;
constexpr VstInt32 kWahSensitivity = 580;
constexpr VstInt32 kCrushWet = 599;
constexpr VstInt32 kCrushBits = 600;
constexpr VstInt32 kCrushCutoff = 604;
constexpr VstInt32 kCrushAutoVolume = 607;

// Effect types as "Fx 1 Type" counts them.
constexpr int kCompressor = 2;
constexpr int kCrusher = 3;
constexpr int kEqualiser = 7;
constexpr int kFilter = 8;
constexpr int kPhaser = 11;
constexpr int kWah = 13;

constexpr int kLastSlot = 5;
constexpr VstInt32 last(VstInt32 slot0Tag)
{
    return slot0Tag + testsupport::SlotPluginTest::kSlotStride * kLastSlot;
}

constexpr double kRate = testsupport::SlotPluginTest::kRate;
constexpr size_t kSettled = 13230; // 0.3 s: past the note's attack and the effects' ramps

std::vector<float> settled(const std::vector<float>& x)
{
    return std::vector<float>(x.begin() + kSettled, x.end());
}

double amplitudeAt(const std::vector<float>& x, double hz)
{
    return testsupport::componentAmplitude(settled(x), kRate, hz);
}

double peakOf(const std::vector<float>& x)
{
    double p = 0.0;
    for (size_t i = kSettled; i < x.size(); ++i)
        p = std::max(p, static_cast<double>(std::fabs(x[i])));
    return p;
}

double dB(double ratio)
{
    return 20.0 * std::log10(ratio);
}

class SweepDynamicsPlugin : public testsupport::SlotPluginTest
{
};
} // namespace

TEST_F(SweepDynamicsPlugin, TheDefaultProgramCarriesThePhaserOfSlot5AndTheCrusherOfSlot1Only)
{
    const std::vector<Record> records = programRecords();
    EXPECT_EQ(orders(records, "VPH5"), std::multiset<int32_t>{5});
    EXPECT_EQ(orders(records, "VCX5"), std::multiset<int32_t>{1});
    EXPECT_TRUE(orders(records, "VGF5").empty());
    EXPECT_TRUE(orders(records, "VWW5").empty());
    EXPECT_TRUE(orders(records, "VCP5").empty());
}

TEST_F(SweepDynamicsPlugin, WetTagsReachSlot0sObjectsAndTheirRecordsTravelOnlyWhileShown)
{
    struct Case
    {
        VstInt32 tag;
        const char* name;
        int type;
        uint32_t code;
    } cases[] = {{kFilterWet, "Filter 1 Wet", kFilter, Part_c::makeTypeCode("VGF5")},
                 {kPhaserWet, "Phaser 1 Wet", kPhaser, Part_c::makeTypeCode("VPH5")},
                 {kWahWet, "WahWah 1 Wet", kWah, Part_c::makeTypeCode("VWW5")},
                 {kCompressorWet, "Compressor 1 Wet", kCompressor, Part_c::makeTypeCode("VCP5")},
                 {kCrushWet, "Crush 1 Wet", kCrusher, Part_c::makeTypeCode("VCX5")}};
    for (const Case& c : cases)
    {
        EXPECT_EQ(plugin->text(effGetParamName, c.tag), std::string(c.name));
        setSlotType(0, kEqualiser);
        set(c.tag, 0.37f);
        EXPECT_NEAR(get(c.tag), 0.37f, 0.006f) << c.name;
        EXPECT_EQ(find(programRecords(), c.code, 0), nullptr) << c.name;

        setSlotType(0, c.type);
        std::vector<Record> records = programRecords();
        const Record* shown = find(records, c.code, 0);
        ASSERT_NE(shown, nullptr) << c.name;
        EXPECT_EQ(lastWord(*shown), 37) << c.name; // "Wet" closes each block

        setSlotType(0, kEqualiser);
        EXPECT_EQ(find(programRecords(), c.code, 0), nullptr) << c.name;
    }
}

// The held note (a sine) is heard through the last slot, which the whole
// voice signal passes; its host parameters lie five slots above slot 0's.
TEST_F(SweepDynamicsPlugin, TheFilterEffectAtItsLowestCutoffTakesTheNoteAwayOnlyWhenWet)
{
    // Low pass at 20 Hz (its corner near 6 Hz): 440 Hz lies six octaves
    // above it, some 70 dB down.
    const auto render = [&](float wet)
    {
        reopen();
        onlySlotShows(kLastSlot, kFilter);
        set(last(kFilterSaturation), 0.0f);
        set(last(kFilterModDepth), 0.0f);
        set(last(kFilterCutoff), 0.0f);
        set(last(kFilterWet), wet);
        return renderNote(1.0);
    };
    const std::vector<float> dry = render(0.0f);
    ASSERT_GT(amplitudeAt(dry, 440.0), 0.05);
    EXPECT_LT(dB(amplitudeAt(render(1.0f), 440.0) / amplitudeAt(dry, 440.0)), -60.0);
}

TEST_F(SweepDynamicsPlugin, ThePhasersWetPartIsTheAllpassChainThatFBInvTurnsOver)
{
    // Two still stages without feedback: at Wet 100 the output is the chain
    // alone at half level (x 0.998), and "Phaser FBInv" turns it over; at
    // Wet 0 the note passes and the switch changes nothing.
    const auto render = [&](float wet, float invert)
    {
        reopen();
        onlySlotShows(kLastSlot, kPhaser);
        setShown(last(kPhaserStages), 2.0);
        set(last(kPhaserDepth), 0.0f);
        set(last(kPhaserFeedback), 0.0f);
        set(last(kPhaserInverse), invert);
        set(last(kPhaserWet), wet);
        return renderNote(1.0);
    };
    const std::vector<float> dry = render(0.0f, 0.0f);
    EXPECT_EQ(render(0.0f, 1.0f), dry);
    const std::vector<float> wet = render(1.0f, 0.0f);
    const std::vector<float> turned = render(1.0f, 1.0f);
    EXPECT_NEAR(dB(amplitudeAt(wet, 440.0) / amplitudeAt(dry, 440.0)), dB(0.998 * 0.5), 0.05);
    ASSERT_GT(peakOf(wet), 0.1);
    for (size_t i = kSettled; i < wet.size(); ++i)
        ASSERT_NEAR(turned[i], -wet[i], 1e-6 * peakOf(wet)) << i;
}

TEST_F(SweepDynamicsPlugin, TheWahPassesTheNoteBestWhenItsBandSitsOnItAndItsEnvelopeMovesTheBand)
{
    // The band-pass centre lies at 0.652 x "Cutoff": on 440 Hz at 675 Hz.
    const auto render = [&](float wet, double cutoff, float sensitivity)
    {
        reopen();
        onlySlotShows(kLastSlot, kWah);
        set(last(kWahSensitivity), sensitivity);
        setShown(last(kWahCutoff), cutoff);
        set(last(kWahWet), wet);
        return renderNote(1.0);
    };
    const double dry = amplitudeAt(render(0.0f, 440.0, 0.0f), 440.0);
    std::vector<double> levels;
    for (double cutoff : {300.0, 440.0, 550.0, 675.0, 800.0, 1000.0, 1500.0})
        levels.push_back(dB(amplitudeAt(render(1.0f, cutoff, 0.0f), 440.0) / dry));
    // Rising to the band's centre, falling beyond it.
    for (size_t i = 1; i < levels.size(); ++i)
        EXPECT_EQ(levels[i] > levels[i - 1], i <= 3) << i;
    // "Sensivety" 1.000: the note's own envelope drives the centre to the top
    // of the filter (7350 Hz), four octaves above the note.
    EXPECT_LT(dB(amplitudeAt(render(1.0f, 440.0, 1.0f), 440.0) / dry), levels[1] - 15.0);
}

TEST_F(SweepDynamicsPlugin, TheCompressorDividesLevelChangesAboveItsThresholdByItsRatio)
{
    // Notes at velocities 127 and 10 differ by some 13 dB, above either
    // threshold at the slot; with no attack the output peaks differ by that
    // over the ratio.
    struct Case
    {
        double threshold, ratio;
    } cases[] = {{-20.0, 4.0}, {-36.0, 40.0}};
    const auto peak = [&](float wet, int velocity, const Case& c)
    {
        reopen();
        onlySlotShows(kLastSlot, kCompressor);
        setShown(last(kCompressorThreshold), c.threshold);
        setShown(last(kCompressorRatio), c.ratio);
        set(last(kCompressorAttack), 0.0f);
        set(last(kCompressorWet), wet);
        return dB(peakOf(renderNote(1.0, 69, velocity)));
    };
    for (const Case& c : cases)
    {
        const double dryChange = peak(0.0f, 127, c) - peak(0.0f, 10, c);
        ASSERT_GT(dryChange, 10.0);
        EXPECT_NEAR(peak(1.0f, 127, c) - peak(1.0f, 10, c), dryChange / c.ratio, 0.05) << c.ratio;
    }
}

TEST_F(SweepDynamicsPlugin, TheCrusherAtOneBitTurnsTheNoteIntoASquareOfOneLevel)
{
    // Auto Volume off, the filter open: a square keeps a third of its
    // fundamental at the third harmonic and a fifth at the fifth, and its
    // level no longer follows the note's.
    const auto render = [&](float wet, int velocity)
    {
        reopen();
        onlySlotShows(kLastSlot, kCrusher);
        set(last(kCrushBits), 0.0f);
        set(last(kCrushAutoVolume), 0.0f);
        set(last(kCrushCutoff), 1.0f);
        set(last(kCrushWet), wet);
        return renderNote(1.0, 69, velocity);
    };
    const std::vector<float> dry = render(0.0f, 100);
    EXPECT_LT(amplitudeAt(dry, 1320.0), 1e-3 * amplitudeAt(dry, 440.0));
    const std::vector<float> loud = render(1.0f, 100);
    EXPECT_NEAR(amplitudeAt(loud, 1320.0) / amplitudeAt(loud, 440.0), 1.0 / 3.0, 0.02);
    EXPECT_NEAR(amplitudeAt(loud, 2200.0) / amplitudeAt(loud, 440.0), 1.0 / 5.0, 0.02);
    EXPECT_NEAR(amplitudeAt(render(1.0f, 20), 440.0) / amplitudeAt(loud, 440.0), 1.0, 0.01);
}
