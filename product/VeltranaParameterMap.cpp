// The host parameters: entries 0..1228 of the framework's parameter map,
// each naming one parameter of one module. Most names are composed from a
// block's stem, a number and a text; the last 36 are literal. The modules
// meant are those of the first voice, the matrix, every effect object of
// every slot (active or not), the global sound set, the master equaliser,
// the arpeggiator and the synth-wide settings.
#include "product/Veltrana_c.h"

#include "shell/EPAS_c.h"
#include "core/ParaSet_c.h"
#include "core/SynGlo_c.h"

#include <iterator>

namespace
{

// Where a host parameter lives in its block's module.
enum class Target
{
    kGenerator, // the first voice's oscillator module, parameter base + n - 1
    kWave,      // wave object n - 1
    kGlobal,    // the global sound set, parameter base + n - 1
};

// The same row serves all four oscillators or filters: the loop counter n, which starts at 0 in
// the code, is added to base to reach the one meant.
struct BlockEntry
{
    const char* stem;
    bool display;
    Target target;
    int base; // parameter index for n = 1
};

// Each block starts where the one before it ends: 4 oscillators of 15 rows fill 0..59, 4 filters
// of 13 rows fill 60..111, and so on. Apart from the first, these starts serve only the
// compile-time checks; the fill itself counts upward.
constexpr int kOscillatorFirstTag = 0;
constexpr int kFilterFirstTag = 60;
constexpr int kEnvelopeFirstTag = 112;
constexpr int kLfoFirstTag = 388;
constexpr int kMatrixFirstTag = 443;
constexpr int kReservedFirstTag = 467;
constexpr int kEffectFirstTag = 491;
constexpr int kSingleFirstTag = 1193;
// Three slot switches plus the 114 rows of kEffectBlocks.
constexpr int kEffectSlotTags = 117;
constexpr int kMatrixSlots = 24;
constexpr int kFirstMatrixAmount = 26; // "Mod.Amount" of slot 1
constexpr int kInstrumentCurrent = -1;

// Row order decides the tags, not the parameter order: "Semi" with base 13 comes before "Cent"
// with base 9. The four oscillators' values lie side by side, so "On/Off" uses 5..8. Inserting or
// moving a row shifts the tags after it.
const BlockEntry kOscillatorBlock[] = {
    {"On/Off", false, Target::kGenerator, 5},
    {"Semi", false, Target::kGenerator, 13},
    {"Cent", false, Target::kGenerator, 9},
    {"Track", false, Target::kGenerator, 17},
    {"Free-Run", false, Target::kGenerator, 21},
    {"X-Mod 1", true, Target::kGenerator, 61},
    {"X-Mod 2", true, Target::kGenerator, 73},
    {"Wave-Mix", true, Target::kWave, 6},
    {"Symmetry", true, Target::kGenerator, 25},
    {"Start Phase", true, Target::kGenerator, 29},
    {"Spread Detune", true, Target::kGenerator, 33},
    {"Spread Volume", true, Target::kGenerator, 37},
    {"Spread Stereo", true, Target::kGenerator, 41},
    {"Spread Voices", true, Target::kGenerator, 45},
    {"Gain", true, Target::kGenerator, 49},
};

// The filters' parameters sit in the same generator module as the oscillators', four to a row, so
// "Frequency" covers 81..84. The target column is not read for this block.
const BlockEntry kFilterBlock[] = {
    {"On/Bypass", false, Target::kGenerator, 77},     {"Frequency", true, Target::kGenerator, 81},
    {"Resonance", true, Target::kGenerator, 97},      {"Key-Track", true, Target::kGenerator, 85},
    {"Env-Depth", true, Target::kGenerator, 89},      {"Velocity", true, Target::kGenerator, 93},
    {"X-Mod 1", true, Target::kGenerator, 109},       {"X-Mod 2", true, Target::kGenerator, 121},
    {"Volume", true, Target::kGenerator, 125},        {"Pan", true, Target::kGenerator, 129},
    {"LP Offset", true, Target::kGenerator, 145},     {"LP Type", false, Target::kGenerator, 153},
    {"Route Balance", true, Target::kGenerator, 141},
};

// The position in this list is also the index of the envelope module, so "Cut 1 Env" is envelope
// 4. The number is part of the text, which is why the fill passes -1 instead of a counter.
const char* const kEnvelopeNames[] = {"Amp 1 Env", "Amp 2 Env", "Amp 3 Env", "Amp 4 Env",
                                      "Cut 1 Env", "Cut 2 Env", "Cut 3 Env", "Cut 4 Env",
                                      "Mod 1 Env", "Mod 2 Env", "Mod 3 Env", "Main Env"};

// For blocks where each repeat has its own module: the loop counter picks the module, and the
// index is used as it stands. The slot switches differ, as a stride per slot is added to theirs.
struct ModuleEntry
{
    const char* stem;
    bool display;
    int parameter;
};

// "Sustain" and the four curves are listed twice, so two tags lead to one parameter. For the first
// envelope, tags 115 and 128 both name parameter 4.
const ModuleEntry kEnvelopeBlock[] = {
    {"Attack", true, 1},         {"Hold", true, 2},           {"Decay", true, 3},
    {"Sustain", true, 4},        {"Fade", true, 5},           {"Release", true, 6},
    {"Attack Curve", true, 9},   {"Decay Curve", true, 10},   {"Fade Curve", true, 11},
    {"Release Curve", true, 12}, {"Pitch Scale", true, 7},    {"Velo. Scale", true, 8},
    {"Sync", false, 13},         {"Sync A", true, 14},        {"Sync H", true, 15},
    {"Sync D", true, 16},        {"Sustain", true, 4},        {"Sync F", true, 17},
    {"Sync R", true, 18},        {"Attack Curve", true, 9},   {"Decay Curve", true, 10},
    {"Fade Curve", true, 11},    {"Release Curve", true, 12},
};

// "Mode" is the global set's "LFO Mode" of the LFO, not an LFO parameter.
constexpr int kLfoModeOffset = 3;
// The -1 of "Mode" is never passed on: the fill recognises the row by its offset and takes the
// index from the global set. If rows are moved, kLfoModeOffset has to move with "Mode".
const ModuleEntry kLfoBlock[] = {
    {"Sync", false, 3},       {"Frequency", false, 2}, {"Wave", false, 1},   {"Mode", false, -1},
    {"Polar Mode", false, 8}, {"Delay", true, 4},      {"Atack", true, 5},   {"Phase", true, 7},
    {"Free-Run", false, 11},  {"Symmetry", true, 6},   {"Smooth", true, 10},
};

// The slot's own switches in the global sound set, offsets 0..2.
const ModuleEntry kSlotSwitches[] = {
    {"On/Off", false, VeltranaGlo_c::kFirstFxOn},
    {"Type", false, VeltranaGlo_c::kFirstFxType},
    {"Routing", false, VeltranaGlo_c::kFirstFxRoute},
};

// Rows beyond count are zero-filled and have a null stem, so loops must stop at count and not at
// the array's size.
struct EffectParamBlock
{
    const char* name;
    int type; // effect type index
    int count;
    ModuleEntry entries[12];
};

// Offsets 3..116 of a slot, in this order; every "Wet" shows in the value display.
const EffectParamBlock kEffectBlocks[] = {
    {"Delay Mod",
     4,
     10,
     {{"Wet", true, 12},
      {"Time", false, 1},
      {"Sync", false, 6},
      {"Feedback", false, 2},
      {"Cut Lo", false, 10},
      {"Cut Hi", false, 11},
      {"Rate", false, 4},
      {"Rate Sync", false, 8},
      {"Depth", false, 5},
      {"Stereo", false, 9}}},
    {"Chorus 1",
     0,
     8,
     {{"Wet", true, 12},
      {"Time", false, 2},
      {"Time Spread", false, 3},
      {"Rate", false, 4},
      {"Rate Spread", false, 5},
      {"Inverse", false, 8},
      {"Pan", false, 11},
      {"Stereo", false, 10}}},
    {"Chorus 2",
     1,
     4,
     {{"Wet", true, 6}, {"Time", false, 1}, {"Rate", false, 2}, {"Stereo", false, 5}}},
    {"Phaser",
     11,
     9,
     {{"Wet", true, 11},
      {"Rate", false, 3},
      {"Rate Sync", false, 10},
      {"Depth", false, 5},
      {"Center", false, 4},
      {"Feedback", false, 6},
      {"Inverse", false, 7},
      {"Stages", false, 8},
      {"Stereo", false, 9}}},
    {"Filter",
     8,
     9,
     {{"Wet", true, 11},
      {"Saturation", false, 4},
      {"Type(Fx)", false, 3},
      {"Cutoff(Fx)", false, 5},
      {"Reson(Fx)", false, 6},
      {"Mod Rate", false, 7},
      {"Mod Sync", false, 10},
      {"Mod Depth", false, 8},
      {"Level(Fx)", false, 9}}},
    {"Reverb",
     12,
     7,
     {{"Wet", true, 11},
      {"Room", false, 3},
      {"Damp", false, 4},
      {"Pre-Delay", false, 5},
      {"Pre-D Sync", false, 7},
      {"Modulation", false, 10},
      {"Mod On/Off", false, 8}}},
    {"Delay St",
     6,
     11,
     {{"Wet", true, 14},
      {"Stereo", false, 10},
      {"Time Left", false, 2},
      {"Sync Left", false, 3},
      {"Time Right", false, 4},
      {"Sync Right", false, 5},
      {"Feedback", false, 6},
      {"Filter HP", false, 8},
      {"Filter LP", false, 7},
      {"Fil in Fb", false, 13},
      {"Fade Link", false, 11}}},
    {"Delay PP",
     5,
     12,
     {{"Wet", true, 13},
      {"Time Cen", false, 1},
      {"Sync Cen", false, 2},
      {"Balance", false, 10},
      {"Time Left", false, 3},
      {"Sync Left", false, 4},
      {"Time Right", false, 6},
      {"Sync Right", false, 7},
      {"Feedback", false, 9},
      {"Pan Left", false, 5},
      {"Pan Right", false, 8},
      {"Feedback Mode", false, 12}}},
    {"EQ",
     7,
     7,
     {{"Wet", true, 11},
      {"Freq 1", false, 1},
      {"Gain 1", false, 2},
      {"Q 1", false, 3},
      {"Freq 2", false, 4},
      {"Gain 2", false, 5},
      {"Q 2", false, 6}}},
    {"Compressor",
     2,
     6,
     {{"Wet", true, 8},
      {"Ratio", false, 2},
      {"Threshold", false, 3},
      {"Attack", false, 5},
      {"Release", false, 4},
      {"Volume", false, 6}}},
    {"WahWah",
     13,
     7,
     {{"Wet", true, 9},
      {"Cutoff", false, 3},
      {"Resonance", false, 4},
      {"Sensivity", false, 6},
      {"Attack", false, 7},
      {"Release", false, 8},
      {"Volume", false, 5}}},
    {"Flanger",
     9,
     9,
     {{"Wet", true, 12},
      {"Time", false, 4},
      {"Feedback", false, 5},
      {"Inv. FB", false, 6},
      {"Stereo", false, 7},
      {"Rate", false, 8},
      {"Rate Sync", false, 9},
      {"Mod Depth", false, 10},
      {"Pan Depth", false, 11}}},
    {"Gator",
     10,
     6,
     {{"Wet", true, 7},
      {"Left", false, 1},
      {"Right", false, 2},
      {"Sync", false, 3},
      {"Smooth", false, 4},
      {"Link", false, 5}}},
    {"Crush",
     3,
     9,
     {{"Wet", true, 13},
      {"Bits", false, 2},
      {"Divider", false, 12},
      {"Mode", false, 5},
      {"Filter", false, 6},
      {"Cutoff", false, 7},
      {"Reso", false, 8},
      {"Fil.Post", false, 9},
      {"Fil.Auto", false, 10}}},
};

// Tags 1193..1228.
enum class Single
{
    kGlide,
    kGlobal,
    kMasterEq,
    kArpeggiator,
    kSynthSettings,
};

struct SingleEntry
{
    const char* name;
    bool display;
    Single module;
    int parameter;
};

// Rows may share a name: the four "Glide to Pitch" rows differ only in their index, 43..46, and
// the four "Glide to Cutoff" rows in 47..50.
const SingleEntry kSingles[] = {
    {"Glide Time", false, Single::kGlide, 3},
    {"Glide Sync", false, Single::kGlide, 5},
    {"Glide Curve", true, Single::kGlide, 6},
    {"Glide Time/Rate", false, Single::kGlide, 4},
    {"Glide Mode", false, Single::kGlide, 1},
    {"Glide to Pitch", false, Single::kGlobal, 43},
    {"Glide to Pitch", false, Single::kGlobal, 44},
    {"Glide to Pitch", false, Single::kGlobal, 45},
    {"Glide to Pitch", false, Single::kGlobal, 46},
    {"Glide to Cutoff", false, Single::kGlobal, 47},
    {"Glide to Cutoff", false, Single::kGlobal, 48},
    {"Glide to Cutoff", false, Single::kGlobal, 49},
    {"Glide to Cutoff", false, Single::kGlobal, 50},
    {"Glide Note Source", false, Single::kGlobal, 62},
    {"Glide Velocity", false, Single::kGlobal, 63},
    {"Glide Alternate Source", false, Single::kGlobal, 64},
    {"Glide Random Source", false, Single::kGlobal, 65},
    {"Glide Bend", true, Single::kGlide, 2},
    {"MasEQ On", false, Single::kGlobal, 61},
    {"MasEQ Low Freq", true, Single::kMasterEq, 1},
    {"MasEQ Low Stages", true, Single::kMasterEq, 2},
    {"MasEQ Freq 1", true, Single::kMasterEq, 3},
    {"MasEQ Gain 1", true, Single::kMasterEq, 4},
    {"MasEQ Q 1", true, Single::kMasterEq, 5},
    {"MasEQ Freq 2", true, Single::kMasterEq, 6},
    {"MasEQ Gain 2", true, Single::kMasterEq, 7},
    {"MasEQ Q 2", true, Single::kMasterEq, 8},
    {"MasEQ Hi Freq", true, Single::kMasterEq, 9},
    {"MasEQ Hi Stages", true, Single::kMasterEq, 10},
    {"Main Volume", true, Single::kGlobal, 1},
    {"Velocity to Volume", true, Single::kGlobal, 8},
    {"Exactness", true, Single::kGlobal, 3},
    {"Voices", false, Single::kGlobal, 2},
    {"Arp Swing", true, Single::kArpeggiator, 5},
    {"Arp Velocity", true, Single::kArpeggiator, 6},
    {"-", false, Single::kSynthSettings, SynGlo_c::kSavedOrLoadedPresets},
};
// The real row count is compared here, so adding or dropping a row stops the build until
// kHostParameters agrees.
static_assert(std::size(kSingles) == Veltrana_c::kHostParameters - kSingleFirstTag);

// A module that does not exist yet (or has no parameters) leaves the entry
// unbound: no owner, parameter index -1.
Part_c* bound(Part_c* module)
{
    return module && module->getParaSet() ? module : nullptr;
}

} // namespace

// Walks the blocks in tag order with one running counter, so a block with one row too many would
// shift all later tags. Modules are looked up at the time of the call, and an entry reflects what
// exists then.
void Veltrana_c::fillHostParameters()
{
    // Fills one entry whose name is built from parts. Owner and index are decided together, so an
    // entry never gets an index without a module.
    auto compose = [this](int tag, const char* prefix, int n, const char* item, bool display,
                          Part_c* module, int parameter)
    {
        Part_c* owner = bound(module);
        parameterService().parameterMapEntry(tag)->setWithOwnedName(
            tag, ParameterService::formatNameNumberText(prefix, n, item), display, owner,
            owner ? parameter : -1, false);
    };
    int tag = kOscillatorFirstTag;
    // For n = 2 the row "Symmetry", ninth of 15, gets tag 2 * 15 + 8 = 38 and parameter 25 + 2 =
    // 27. "Wave-Mix" instead takes wave object n and keeps index 6, as each oscillator has a wave
    // object of its own.
    for (int n = 0; n < 4; ++n)
        for (const BlockEntry& e : kOscillatorBlock)
            compose(tag++, "Osc", n, e.stem, e.display,
                    e.target == Target::kWave ? waveObject(n)
                                              : firstVoiceModule(VoiceModule::kGenerator, 0),
                    e.target == Target::kWave ? e.base : e.base + n);
    for (int n = 0; n < 4; ++n)
        for (const BlockEntry& e : kFilterBlock)
            compose(tag++, "Fil", n, e.stem, e.display,
                    firstVoiceModule(VoiceModule::kGenerator, 0), e.base + n);
    // Here k chooses both name and module, and the index comes from the row alone: "Decay" of "Cut
    // 1 Env" is tag 112 + 4 * 23 + 2 = 206, parameter 3 of envelope 4.
    for (int k = 0; k < 12; ++k)
        for (const ModuleEntry& e : kEnvelopeBlock)
            compose(tag++, kEnvelopeNames[k], -1, e.stem, e.display,
                    firstVoiceModule(VoiceModule::kEnvelope, k), e.parameter);
    for (int n = 0; n < 5; ++n)
        for (int offset = 0; offset < static_cast<int>(std::size(kLfoBlock)); ++offset)
        {
            const ModuleEntry& e = kLfoBlock[offset];
            // The global set holds one mode per LFO, so module and index both differ for this row.
            // For n = 2 that is tag 388 + 2 * 11 + 3 = 413, bound to kFirstLfoMode + 2.
            if (offset == kLfoModeOffset)
                compose(tag++, "LFO", n, e.stem, e.display, &glo_,
                        VeltranaGlo_c::kFirstLfoMode + n);
            else
                compose(tag++, "LFO", n, e.stem, e.display, firstVoiceModule(VoiceModule::kLfo, n),
                        e.parameter);
        }
    for (int n = 0; n < kMatrixSlots; ++n)
        compose(tag++, "Matrix Amount", n, "", false, matrixModule(), kFirstMatrixAmount + n);
    // These 24 tags point at the same amounts, parameters 26..49, as the block before. They are
    // the only entries of this method whose last argument is true, and they fill 467..490 so that
    // the effects begin at 491.
    for (int n = 0; n < kMatrixSlots; ++n, ++tag)
    {
        Part_c* owner = bound(matrixModule());
        parameterService().parameterMapEntry(tag)->set(tag, "Reserved", false, kInstrumentCurrent,
                                                       0, owner,
                                                       owner ? kFirstMatrixAmount + n : -1, true);
    }
    // A slot takes 117 tags, so slot 2 begins at 491 + 2 * 117 = 725. Its three switches come from
    // the global set, where the slots lie a fixed stride apart.
    for (int s = 0; s < kFxSlots; ++s)
    {
        for (const ModuleEntry& e : kSlotSwitches)
            compose(tag++, "Fx", s, e.stem, e.display, &glo_,
                    e.parameter + VeltranaGlo_c::kFxSlotStride * s);
        // All the types are listed for each slot and bound to their own effect objects, so a host
        // parameter keeps its meaning when the slot's type changes. In slot 0 the "Wet" of "Chorus
        // 1" is 491 + 3 + 10 = 504.
        for (const EffectParamBlock& block : kEffectBlocks)
            for (int i = 0; i < block.count; ++i)
                compose(tag++, block.name, s, block.entries[i].stem, block.entries[i].display,
                        effectModule(block.type, s), block.entries[i].parameter);
    }
    for (const SingleEntry& e : kSingles)
    {
        // Stays null when no module is found, which bound() then turns into an unbound entry.
        Part_c* module = nullptr;
        switch (e.module)
        {
        case Single::kGlide:
            module = firstVoiceModule(VoiceModule::kGlide, 0);
            break;
        case Single::kGlobal:
            module = &glo_;
            break;
        case Single::kMasterEq:
            module = &rack_.masterEqualiser();
            break;
        case Single::kArpeggiator:
            module = rack_.getSequencer(0);
            break;
        case Single::kSynthSettings:
            module = settingsSets().synthSettings();
            break;
        }
        Part_c* owner = bound(module);
        // The synth-wide settings hold a single set, so their entry names instrument 0 rather than
        // the current one.
        const int instrument = e.module == Single::kSynthSettings ? 0 : kInstrumentCurrent;
        parameterService().parameterMapEntry(tag)->set(tag, e.name, e.display, instrument, 0, owner,
                                                       owner ? e.parameter : -1, false);
        ++tag;
    }
}

// These checks tie the block starts to literal counts, 4 * 13 or 12 * 23 for example, and not to
// the tables' sizes. Whoever changes a table must change the counts here and the starts above with
// it.
static_assert(kEffectFirstTag + 6 * kEffectSlotTags == kSingleFirstTag);
static_assert(kReservedFirstTag + kMatrixSlots == kEffectFirstTag);
static_assert(kMatrixFirstTag + kMatrixSlots == kReservedFirstTag);
static_assert(kLfoFirstTag + 5 * 11 == kMatrixFirstTag);
static_assert(kEnvelopeFirstTag + 12 * 23 == kLfoFirstTag);
static_assert(kFilterFirstTag + 4 * 13 == kEnvelopeFirstTag);
