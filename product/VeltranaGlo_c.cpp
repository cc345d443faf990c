// VeltranaGlo_c: declarations of the global sound set and its identity
// histories.
#include "product/VeltranaGlo_c.h"

#include "platform/os/NumberText.h"
#include "platform/os/Rand15.h"
#include "product/Veltrana_c.h"
#include "services/String_c.h"
#include "services/SystemTime.h"
#include "core/ParaDecl.h"
#include "core/ParaSet_c.h"

#include <vector>

namespace
{

// Current name (the first one sets the cell width of 15), the name older
// programs stored, end of row.
const char* const kFxTypeRows[] = {"CHORUS 1       ",
                                   "Chorus 1",
                                   nullptr, //
                                   "CHORUS 2",
                                   "Chorus 2",
                                   nullptr, //
                                   "COMPRESSOR",
                                   "Compressor",
                                   nullptr, //
                                   "CRUSHER",
                                   "Crusher",
                                   nullptr, //
                                   "DELAY (MOD)",
                                   "Delay",
                                   nullptr, //
                                   "DELAY PING PONG",
                                   "Ping Pong",
                                   nullptr, //
                                   "DELAY STEREO",
                                   "Stereo Delay",
                                   nullptr, //
                                   "EQ (PARAM.)",
                                   "Param-EQ",
                                   nullptr, //
                                   "FILTER",
                                   "Filter",
                                   nullptr, //
                                   "FLANGER",
                                   "Flanger",
                                   nullptr, //
                                   "GATOR",
                                   "Gator",
                                   nullptr, //
                                   "PHASER",
                                   "Phaser",
                                   nullptr, //
                                   "REVERB",
                                   "Reverb",
                                   nullptr, //
                                   "WAH-WAH",
                                   "Wah-Wah",
                                   nullptr, //
                                   nullptr};

// A slot feeds a later slot or the output; the cells begin at the slot's
// minimum, s + 1.
const char* const kFxRouteNames[VeltranaGlo_c::kFxSlots] = {"FX 2FX 3FX 4FX 5FX 6OUT ",
                                                            "FX 3FX 4FX 5FX 6OUT ",
                                                            "FX 4FX 5FX 6OUT ",
                                                            "FX 5FX 6OUT ",
                                                            "FX 6OUT ",
                                                            "OUT "};

// Cells of four characters, read by index: 0 is "mono", 7 is 8 voices because 7 is left out, and
// the default index 10 is 16 voices. One "mono" cell plus seven and six numbers make the 14
// entries of the range 0..13, so a new entry needs both its full padding and a new maximum.
const char kVoicesNames[] = "mono"
                            "  1   2   3   4   5   6   8 "
                            " 10  12  16  20  24  32 ";
// Cells of three; the order fixes the stored values, and cell 1, "Mon", has to stay at
// kLfoModeMon.
const char kLfoModeNames[] = "NrmMonOne";
// Cells of four, the leading space included: " Off", "F100", "D 40" for the values 0..2.
const char kFmHighPassNames[] = " OffF100D 40";

// rand() x this runs 0..99999 over the generator's 0..32767 (the single-
// precision value nearest 99999 / 32767).
constexpr float kRandomToFiveDigits = 3.0518205f;

// Shared by the reader of the bank history and the shortening of the sound history, so both cut a
// history at ";" in the same way.
std::vector<std::string> tokens(const std::string& text, char delimiter)
{
    std::vector<std::string> out;
    String_c(text).split(out, delimiter);
    return out;
}

} // namespace

VeltranaGlo_c::VeltranaGlo_c(Veltrana_c* owner) : plugin_(owner) {}

VeltranaGlo_c::~VeltranaGlo_c() = default;

const char* VeltranaGlo_c::fxRouteNames(int slot)
{
    return slot >= 0 && slot < kFxSlots ? kFxRouteNames[slot] : nullptr;
}

void VeltranaGlo_c::declareParameters(ParaSet_c*& holder, int setCount)
{
    // The effect slots' columns are declared below the table: the type list is
    // built at run time, and each slot's route starts at the slot after it.
    static constexpr ParaDecl kColumns[] = {
        pd::numeric(kVersion, "Version", "", 0.0f, 200, 9900, 2, 200),
        pd::decibel(kMainVolume, "Main Vol.", -24, 12, -30, true),
        pd::enumeration(kVoices, "Voices", "", 0, 13, 4, 10, kVoicesNames),
        pd::numeric(kExactness, "Exactness", "%", 0.0f, 90, 100, 2, 100),
        // 4..7 stay undeclared; each still takes one word in a stored block.
        pd::numeric(kVelToVol, "Vel->Vol", "%", -2.0f, 0, 100, 2, 73),
        pd::numeric(kFirstVelToFilCut, "Vel->Fil Cut 0..3", "%", 4.0f, 0, 100, 2, 0).forColumns(4),
        pd::numeric(kDspVersion, "DSP Version", "", 0.0f, 0, 99999, 3, kCurrentDspVersion),
        pd::enumeration(kFirstLfoMode, "LFO Mode 0..2", "", 0, 2, 3, 0, kLfoModeNames)
            .forColumns(5),
        pd::onOff(kFirstGlideToOscPitch, "Glide To Osc Pitch", 1).forColumns(4),
        pd::onOff(kFirstGlideToFilCutoff, "Glide To Fil Cutoff", 1).forColumns(4),
        pd::onOff(kFirstPitchBendToGen, "Pitch Bend to Gen", 1).forColumns(4),
        pd::onOff(kFirstPitchBendToFilter, "Pitch Bend to Filter", 1).forColumns(4),
        pd::numeric(kPitchBendUpAmount, "Pitch Bend Up Amount", "semitones", 0.0f, 0, 48, 0, 2),
        pd::numeric(kPitchBendDownAmount, "Pitch Bend Down Amount", "semitones", 0.0f, 0, 48, 0, 2),
        pd::onOff(kMasterEqOn, "Master EQ On", 0),
        pd::onOff(kGlideKeyLevel, "Glide Key Level", 1),
        pd::onOff(kGlideVelocity, "Glide Velocity", 1),
        pd::onOff(kGlideAlternate, "Glide Alteenate", 1),
        pd::onOff(kGlideRandom, "Glide Random U+B", 1),
        pd::enumeration(kOscFmHpMode, "Osc FM HP Mode", "", 0, 2, 4, 1, kFmHighPassNames),
        pd::stringObject(kSoundBankId, "Sound Bank Id", false, false),
        pd::stringObject(kSoundId, "Sound Id", false, false),
    };
    static_assert(pd::fitsColumns(kColumns, kParameterCount));
    createParaSet(holder, setCount, kParameterCount);
    ParaSet_c* set = getParaSet();
    // A set that is already declared is left as it is, so the columns are defined once even when
    // this is called again.
    if (!set || set->isDeclared()) return;
    Parameter_c* p = set->getRow(0);
    pd::apply(*set, kColumns);
    // Has to come before the loop, which takes the cell width and both name lists from the parsed
    // rows.
    fxTypeNames_.parse(kFxTypeRows, 0);
    for (int s = 0; s < kFxSlots; ++s)
    {
        // Shifting the base by four columns per slot lets the slot 0 indices serve all six. Slot 5
        // starts 20 columns on and ends at column 42, just below the glide switches at 43.
        Parameter_c* slot = p + kFxSlotStride * s;
        // The defaults step through every other type, 1, 3, 5 up to 11 for slot 5, so each slot
        // starts with a different effect and stays within 0..13.
        slot[kFirstFxType].defineEnum("Fx Type 0..5", "", 0, kFxTypes - 1,
                                      fxTypeNames_.getCellWidth(), 1 + 2 * s,
                                      fxTypeNames_.getNames(), fxTypeNames_.getAltNames());
        slot[kFirstFxOn].defineOnOff("Fx On 0..5", 0);
        // Still declared because it holds the third of the slot's four columns; dropping it from
        // the stride would shift every later index.
        slot[kFirstFxWetUnused].defineNumeric("unused, former Fx Wet 0..5", "%", 2.0f, 0, 200, 0,
                                              50);
        // With a minimum of s + 1 a slot can only feed forward, so the routes cannot form a loop.
        // The default is that minimum, which chains the slots in order; slot 5 has the output as
        // its only choice.
        slot[kFirstFxRoute].defineEnum("Fx Route 0..5", "", s + 1, kRouteToOutput, 4, s + 1,
                                       kFxRouteNames[s], nullptr);
    }
    set->finishDeclaration();
}

// Reacts only to parameter -1, the notice for a whole set; changes of single parameters return at
// once. The program checksum comes from the owner, so without one nothing is filled in.
void VeltranaGlo_c::onParamChanged(int set, int parameter)
{
    ParaSet_c* values = getParaSet();
    if (!isActive() || !values || !values->getRow(set) || parameter != -1 || !plugin_) return;
    std::string text;
    values->getString(set, kSoundId, text);
    // Eleven zeros are as long as the date and time digits of a real stamp (2 + 3 + 2 + 2 + 2), so
    // the checksum stands where the random number would. An existing history is never overwritten.
    if (text.empty())
        values->setString(set, kSoundId, "00000000000" + plugin_->programChecksumText());
    values->getString(set, kSoundBankId, text);
    if (text.empty()) values->setString(set, kSoundBankId, "0");
}

// Reads set 0 only. A history of "12;40" gives 40, as the newest number stands last.
int VeltranaGlo_c::getSoundSetId() const
{
    std::string text;
    getString(0, kSoundBankId, text);
    const std::vector<std::string> ids = tokens(text, ';');
    if (ids.empty()) return -1;
    return os::parseInt(ids.back().c_str());
}

void VeltranaGlo_c::setSoundSetId(int id)
{
    ParaSet_c* values = getParaSet();
    // Only the newest number is compared, so an earlier one may return: "5;7" with 5 becomes
    // "5;7;5", while 7 changes nothing.
    if (!values || getSoundSetId() == id) return;
    std::string text;
    values->getString(0, kSoundBankId, text);
    // The separator goes in front of the new number only if something precedes it, so the history
    // neither starts nor ends with an empty entry.
    if (!text.empty()) text += ';';
    text += os::formatString("%d", id);
    values->setString(0, kSoundBankId, text);
}

// Reads the history, lets makeSoundId extend and shorten the local copy, then stores it back; a
// set without a row is ignored.
void VeltranaGlo_c::appendSoundId(int set)
{
    ParaSet_c* values = getParaSet();
    if (!values || !values->getRow(set)) return;
    std::string history;
    values->getString(set, kSoundId, history);
    makeSoundId(history, currentTimeSeconds(), fiveDigitRandom(os::rand15()));
    values->setString(set, kSoundId, history);
}

// The cast drops the fraction: 16384 becomes 50001. Neighbouring draws land about three apart, so
// just 32768 of the 100000 numbers can occur.
int VeltranaGlo_c::fiveDigitRandom(int random15)
{
    return static_cast<int>(static_cast<float>(random15) * kRandomToFiveDigits);
}

// Builds 16 digits: year, day, hour, minute, second, random number. For 1000000000 seconds and
// 12345 it appends ";0125901464012345": year 01, day 259, 01:46:40.
void VeltranaGlo_c::makeSoundId(std::string& history, int64_t secondsSince1970, int random)
{
    // Counted in 64 bits: a 32-bit count turns negative in 2038.
    const int64_t t = secondsSince1970;
    const int64_t second = t % 60;
    const int64_t minutes = t / 60;
    const int64_t minute = minutes % 60;
    const int64_t hours = minutes / 60;
    const int64_t hour = hours % 24;
    const int64_t days = hours / 24;
    // Years are a flat 365 days, so year and day are a running count from 1970 and not a calendar
    // date; the day runs 0..364.
    const int64_t years = days / 365;
    const int64_t day = days % 365;
    // Counts from 30 such years after 1970 and holds at 0 before that, which keeps a minus sign
    // out of the digits.
    const int64_t yearField = years - 30 < 0 ? 0 : years - 30;
    history +=
        os::formatString(";%02lld%03lld%02lld%02lld%02lld%05d", static_cast<long long>(yearField),
                         static_cast<long long>(day), static_cast<long long>(hour),
                         static_cast<long long>(minute), static_cast<long long>(second), random);

    const std::vector<std::string> ids = tokens(history, ';');
    const int n = static_cast<int>(ids.size());
    // 24 tokens stay untouched. From the 25th on, each call shortens again, because a shortened
    // history holds 25 tokens with its marker.
    if (n <= kMaxSoundIds) return;
    const int kept = kMaxSoundIds / 2;
    std::string shortened;
    for (int i = 0; i < kept; ++i)
        shortened += ids[static_cast<size_t>(i)] + ';';
    shortened += "...;";
    // Starts 12 from the end and so skips the earlier marker. With 26 tokens it begins at 14,
    // dropping the old "..." at 12 and the oldest recent id at 13, so markers don't pile up.
    for (int i = n - kept; i < n - 1; ++i)
        shortened += ids[static_cast<size_t>(i)] + ';';
    // The last id goes on without a separator, since the next stamp brings its own ";".
    shortened += ids.back();
    history = shortened;
}
