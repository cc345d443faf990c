#include "import/OscDigital3_c.h"

#include "import/WaveROM3C_c.h"
#include "shell/ParaSet_c.h"
#include "shell/Parameter_c.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
using O = OscDigital3_c;

TEST(OscDigital3, DeclaresTheParametersAStoredSoundNames)
{
    O osc;
    ParaSet_c* holder = nullptr;
    osc.declareParameters(holder, 1);
    EXPECT_EQ(osc.getTypeId(), Part_c::makeTypeCode("GOD2"));
    ASSERT_EQ(holder->getParamsPerSet(), O::kParamCount);
    struct Case
    {
        int index;
        const char* name;
        const char* unit;
        int type, min, max, width, defaultValue;
    };
    const Case cases[] = {
        {O::kVersion, "Version", "", ParaInfo::kNumeric, 200, 9900, 2, 200},
        {O::kOnOff, "S0 On/Off", "", ParaInfo::kOnOff, 0, 1, 3, 1},
        {O::kCent, "Cent", "cent", ParaInfo::kNumeric, -100, 100, 0, 0},
        {O::kOctave, "Octave", "", ParaInfo::kNumeric, -2, 7, 0, 0},
        {O::kSemitone, "Semitone", "", ParaInfo::kNumeric, -11, 11, 0, 0},
        {O::kTrack, "Track", "", ParaInfo::kOnOff, 0, 1, 3, 1},
        {O::kFreeRun, "FreeRun", "", ParaInfo::kOnOff, 0, 1, 3, 0},
        {O::kPulseWidth, "PW", "", ParaInfo::kNumeric, 1, 99, 2, 50},
        {O::kPhase, "Phase", "", ParaInfo::kNumeric, 0, 100, 2, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const Parameter_c& p = holder->getRow(0)[c.index];
        char text[64] = {};
        p.getName(text, sizeof text);
        EXPECT_STREQ(text, c.name);
        char unit[64] = {};
        p.getUnit(unit, sizeof unit);
        EXPECT_STREQ(unit, c.unit);
        EXPECT_EQ(p.getType(), c.type);
        EXPECT_EQ(p.getMin(), c.min);
        EXPECT_EQ(p.getMax(), c.max);
        EXPECT_EQ(p.getWidth(), c.width);
        EXPECT_EQ(p.getValue(), c.defaultValue);
    }
}

TEST(OscDigital3, ABlockWrittenByTheSetReadsBackIntoAnotherInstance)
{
    O from, to;
    ParaSet_c* fromHolder = nullptr;
    ParaSet_c* toHolder = nullptr;
    from.declareParameters(fromHolder, 1);
    to.declareParameters(toHolder, 1);
    const int values[O::kParamCount] = {250, 0, -37, 7, -11, 0, 1, 12, 75};
    for (int i = 0; i < O::kParamCount; ++i)
        from.setInt(0, i, values[i]);
    std::vector<uint8_t> block(static_cast<size_t>(fromHolder->sizeOfSet(0)));
    fromHolder->writeSet(block.data(), 0);
    toHolder->readSet(block.data(), static_cast<int64_t>(block.size()), 0);
    for (int i = 0; i < O::kParamCount; ++i)
        EXPECT_EQ(to.getInt(0, i), values[i]) << i;
}

TEST(OscDigital3, StaysInactiveUntilStreamsWaveMemorySetAndRateAreThere)
{
    WaveROM3C_c waves;
    float level = 1.0f, pitch = 0.0f, width = 0.0f;
    O osc;
    osc.attach(nullptr, &waves, &level, &pitch, &width);
    EXPECT_FALSE(osc.isActive()); // no parameter set, no rate
    ParaSet_c* holder = nullptr;
    osc.declareParameters(holder, 1);
    osc.setSampleRate(1000.0f);
    EXPECT_FALSE(osc.isActive());
    osc.setSampleRate(44100.0f);
    EXPECT_TRUE(osc.isActive());
    osc.attach(nullptr, &waves, &level, nullptr, &width);
    EXPECT_FALSE(osc.isActive());
    // A note on an inactive oscillator changes nothing.
    Note_c note;
    note.setKeyVelocity(60, 100);
    osc.startNote(0, note, 0);
    EXPECT_EQ(osc.getBaseIncrement(), 0.0f);
}

} // namespace
