// Name lists, parameter reactions and effect destinations of the product's
// modulation matrix.
//
// Effect destinations are renewed as a whole: every binding is first pointed
// back at a constant stream (zeros for an additive input, ones for a
// multiplying one) and every record emptied; then each slot whose entry names
// an effect row claims the record of its text, and each record in use binds
// its effect's input to the record's shared tick stream. Slots naming the
// same effect parameter thus share one record, one auxiliary value per voice
// and one stream.
#include "core/ConstantBlocks.h"
#include "engine/VeltranaMatrix_c.h"

#include "instrument/Tone_c.h"
#include "instrument/VariatorInst_c.h"
#include "platform/os/NumberText.h"
#include "services/MessageBoxes.h"
#include "core/ParaDecl.h"
#include "core/ParaSet_c.h"
#include "core/Parameter_c.h"
#include "shell/Synth.h"
#include "core/TakeFlag.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>
#include <vector>

namespace
{

// Builds a coded-enumeration row table from rows of texts: each row is the
// name and its alternatives, every text padded with blanks to the cell width.
class RowTable
{
public:
    // The second argument counts alternatives, not cells: a row takes columns + 1 texts, so the
    // source table (1) stores two cells per row and the destination table (2) stores three.
    RowTable(int width, int columns) : width_(width), columns_(columns) {}

    // The "unused" defaults keep the number of cells per row constant, which pointers() relies on
    // when it steps through the flat text list. An alternative beyond the table's column count is
    // dropped.
    void add(const std::string& name, const std::string& alt1 = "unused",
             const std::string& alt2 = "unused")
    {
        texts_.push_back(pad(name));
        if (columns_ > 0) texts_.push_back(pad(alt1));
        if (columns_ > 1) texts_.push_back(pad(alt2));
    }

    // Null-separated rows ended by a null row; valid while this table lives.
    std::vector<const char*> pointers() const
    {
        // These are addresses inside the stored strings, so collect them only after the last
        // add(): a growing texts_ can move the strings.
        std::vector<const char*> p;
        const size_t stride = static_cast<size_t>(columns_) + 1;
        for (size_t i = 0; i < texts_.size(); i += stride)
        {
            for (size_t c = 0; c < stride; ++c)
                p.push_back(texts_[i + c].c_str());
            p.push_back(nullptr);
        }
        // The end row is as long as a normal one, all its cells null plus its separator: three
        // nulls for one alternative, four for two.
        p.insert(p.end(), static_cast<size_t>(columns_) + 2, nullptr);
        return p;
    }

private:
    // The result has exactly width_ characters. With a width of 20, "Glide    $Time" (14
    // characters) gains six blanks, while a longer text loses its tail.
    std::string pad(const std::string& text) const
    {
        std::string t = text.substr(0, static_cast<size_t>(width_));
        t.resize(static_cast<size_t>(width_), ' ');
        return t;
    }

    int width_;
    int columns_;
    std::vector<std::string> texts_;
};

// "Group    $Item      ": a 9-character group label, "$", a 10-character item.
std::string destinationName(const std::string& group, const std::string& item)
{
    // The fixed label width puts "$" at index 9 and the item at index 10. updateXModFlags reads
    // digits at fixed positions of such a text, so this layout must not shift. The item is padded
    // later, by RowTable.
    std::string g = group.substr(0, 9);
    g.resize(9, ' ');
    return g + "$" + item;
}

std::string numbered(const char* prefix, int n, const char* suffix = "")
{
    return os::formatString("%s%d%s", prefix, n, suffix);
}

// The order of these items decides the row numbers, and a row number is what a "Mod Dest" value
// selects, so inserting an item shifts every later destination.
constexpr const char* kOscItems[] = {"Pitch",      "Wave Mix",   "Symmetry",  "Phase",
                                     "Spread Det", "Spread Vol", "Spread oo", "XMod Amt 1",
                                     "XMod Amt 2", "Volume",     "Gain"};
constexpr const char* kFilterItems[] = {"Frequency", "Resonance",  "LP+ Cutoff",
                                        "Env-Depth", "XMod Amt 1", "XMod Amt 2",
                                        "Volume",    "Pan",        "Route Bal"};
constexpr const char* kMainItems[] = {"Pitch", "Volume", "Pan", "Route Bal"};
constexpr const char* kEnvelopeItems[] = {"Attack", "Hold", "Decay", "Sustain", "Release"};
constexpr const char* kVolumeItem = "Volume";
constexpr const char* kAmplitudeItem = "Amplitude";

// Five characters in the short name make "Fx2 " plus the name nine characters long, the same label
// width as in the fixed rows, so "$" again lands at index 9.
struct EffectNames
{
    const char* shortName;
    // A name's position is the parameter number passed to setModulationInput. Keep names to 10
    // characters, since the row text is cut there while findFxParameter searches for the whole
    // name, and let no name contain one listed before it, because the first match wins.
    const char* parameterNames;
};

// Indexed by effect type, so the order has to agree with the type numbers the host reports.
constexpr EffectNames kEffectNames[VeltranaMatrix_c::kEffectTypes] = {
    {"Cho 1", "Wet;Time;Rate;Stereo"},
    {"Cho 2", "Wet;Time;Rate;Stereo"},
    {"Compr", "Wet;Ratio;Threshold;Attack;Release;Volume"},
    {"Crush", "Wet;Bit;Divider;Cutoff;Resonance"},
    {"Delay", "Wet;Time;Feedback;Low Pass;High Pass;Mod Rate;Mod Depth;Stereo"},
    {"DelPP", "Wet;TimePre;Time Left;Time Right;Feedback;Bal Pre/LR;Pan Left;Pan Right"},
    {"DelSt", "Wet;Time Left;Time Right;Feedback;Low Pass;High Pass;Stereo"},
    {"ParEQ", "Wet;Freq 1;Gain 1;Q 1;Freq 2;Gain 2;Q 2"},
    {"Filtr", "Wet;Drive;Cutoff;Resonance;Volume;Mod Rate;Mod Depth"},
    {"Flagr", "Wet;Time;Feedback;Stereo;Mod Rate;Mod Depth;Pan Depth"},
    {"Gator", "Wet;Smooth"},
    {"Phasr", "Wet;Center;Feedback;Stereo;Mod Rate;Mod Depth"},
    {"Revrb", "Wet;Pre-Delay;Room-Size;Damp"},
    {"WahWa", "Wet;Cutoff;Resonance;Volume;Attack;Release"},
};

// Calls f(name, length) for each ';'-separated name, with its position.
template <typename F> void forEachName(const char* list, F f)
{
    // A null or empty list makes no call at all. "Wet;Smooth" gives (0, "Wet") and (1, "Smooth");
    // the last name has no separator, so the list then moves to its terminator and the loop ends.
    for (int k = 0; list && *list; ++k)
    {
        const char* end = std::strchr(list, ';');
        const size_t n = end ? static_cast<size_t>(end - list) : std::strlen(list);
        // The callback returns true to stop early, as a search does on its first hit, and false to
        // go on.
        if (f(k, std::string_view(list, n))) return;
        list = end ? end + 1 : list + n;
    }
}

// The digit at `i` of an entry text as 1..4 (digits outside read as the nearest end).
int digitAt(const char* text, int i)
{
    // The clamp also bounds the flag index worked out in updateXModFlags: whatever character
    // stands there, the index stays within 0..15.
    return std::clamp(text[i] - '0', 1, 4);
}

} // namespace

// The lists are built here because declareParameters hands their arrays and row counts to the
// parameters and so needs them complete.
VeltranaMatrix_c::VeltranaMatrix_c() : Matrix_c(kSlots, kFirstAmountId)
{
    buildSourceNames();
    buildDestinationNames();
    buildFxParameterNames();
}

VeltranaMatrix_c::~VeltranaMatrix_c() = default;

// Row position decides which value selects a source, so the order of the add() calls is part of
// the meaning of stored values. The rows add up to 39: 1 + 2 + 1 + 9 + 5 + 4 + 4 + 3 + 1 + 5 + 4.
void VeltranaMatrix_c::buildSourceNames()
{
    RowTable t(kSourceCellWidth, 1);
    t.add("- - -");
    for (const char* name : {"Note", "Velocity"})
        t.add(name);
    t.add("Mod Wheel", "Modulat Wheel");
    for (const char* name :
         {"Mod Wheel Sub", "Aftertouch", "Aftertouch Sub", "Pitch Wheel", "Pitch Wheel +",
          "Pitch Wheel -", "Arp Velocity", "Arp Transpose", "Arp Length"})
        t.add(name);
    for (int i = 1; i <= 5; ++i)
        t.add(numbered("LFO ", i));
    // The second cell carries the other label of the same row, so "Amp 2 Envelope" is paired with
    // "Osc 2 Envelope".
    for (int i = 1; i <= 4; ++i)
        t.add(numbered("Amp ", i, " Envelope"), numbered("Osc ", i, " Envelope"));
    for (int i = 1; i <= 4; ++i)
        t.add(numbered("Cut ", i, " Envelope"), numbered("Fil ", i, " Envelope"));
    for (int i = 1; i <= 3; ++i)
        t.add(numbered("Mod ", i, " Envelope"));
    t.add("Main Envelope", "Amp Envelope");
    for (const char* name :
         {"Glide Curve", "Random Bipolar", "Random Unipolar", "Alternate", "Constant"})
        t.add(name);
    for (int i = 16; i <= 19; ++i)
        t.add(numbered("MIDI CC ", i));
    // The pointer array is a temporary that dies with this statement, and the texts die with the
    // table at the end of the function, so neither may be referred to afterwards.
    sources_.parse(t.pointers().data(), 0);
}

// Writes the fixed rows into the current page; effect rows can only follow them. The count is 176:
// 1 empty, 44 oscillator, 36 filter, 4 main, 5 LFO speed, 60 envelope, 1 glide, 24 matrix depth
// and 1 arp row.
void VeltranaMatrix_c::buildDestinationNames()
{
    RowTable t(kDestinationCellWidth, 2);
    t.add("- - -");
    // A "Volume" item also reads back from its older "Amplitude".
    auto item = [&t](const std::string& group, const char* name)
    {
        if (std::strcmp(name, kVolumeItem) == 0)
            t.add(destinationName(group, name), destinationName(group, kAmplitudeItem));
        else
            t.add(destinationName(group, name));
    };
    for (int k = 1; k <= 4; ++k)
        for (const char* name : kOscItems)
            item(numbered("Osc ", k), name);
    for (int k = 1; k <= 4; ++k)
        for (const char* name : kFilterItems)
            item(numbered("Filter ", k), name);
    for (const char* name : kMainItems)
        item("Main", name);
    for (int k = 1; k <= 5; ++k)
        t.add(destinationName("LFO Speed", numbered("LFO ", k)));
    // Envelope groups with the group labels they had before.
    std::vector<std::pair<std::string, std::string>> envelopes;
    for (int k = 1; k <= 4; ++k)
        envelopes.emplace_back(numbered("Amp ", k, " Env"), numbered("Osc ", k, " Env"));
    for (int k = 1; k <= 4; ++k)
        envelopes.emplace_back(numbered("Cut ", k, " Env"), numbered("Fil ", k, " Env"));
    for (int k = 1; k <= 3; ++k)
        envelopes.emplace_back(numbered("Mod ", k, " Env"), "");
    envelopes.emplace_back("Main Env", "Amp Env");
    // Twelve groups of five items give 60 rows. The three "Mod" groups have no earlier label, so
    // their alternative stays "unused".
    for (const auto& [group, older] : envelopes)
        for (const char* name : kEnvelopeItems)
            t.add(destinationName(group, name),
                  older.empty() ? "unused" : destinationName(older, name));
    t.add(destinationName("Glide", "Time"));
    for (int k = 1; k <= kSlots; ++k)
        t.add(destinationName("Matrix", numbered("Depth ", k)));
    t.add(destinationName("Arp", "Gate"));
    // 48 equals the largest number of effect rows the rack can add: six slots with the longest
    // name list, which has eight entries. A longer list in kEffectNames would call for more room.
    pages_[currentPage_].parse(t.pointers().data(), kFxRowRoom);
}

void VeltranaMatrix_c::buildFxParameterNames()
{
    for (int i = 0; i < kEffectTypes; ++i)
    {
        effects_[i].usable = true;
        // Copies five bytes and leaves the sixth at its initial 0 as the terminator, so a short
        // name in the table must have at least five characters.
        std::memcpy(effects_[i].shortName, kEffectNames[i].shortName,
                    sizeof effects_[i].shortName - 1);
        effects_[i].parameterNames = kEffectNames[i].parameterNames;
    }
}

const VeltranaMatrix_c::EffectNameRecord& VeltranaMatrix_c::effectNames(int type) const
{
    // An out-of-range type yields the nearest record instead of an error: 14, which stands for no
    // effect, returns the entry of type 13. Callers that care must test the type first.
    return effects_[std::clamp(type, 0, kEffectTypes - 1)];
}

const VeltranaMatrix_c::FxDestination& VeltranaMatrix_c::fxDestination(int n) const
{
    return records_[std::clamp(n, 0, kFxRecords - 1)];
}

const VeltranaMatrix_c::FxBinding& VeltranaMatrix_c::fxBinding(int n) const
{
    return bindings_[std::clamp(n, 0, kFxRecords - 1)];
}

VeltranaMatrix_c::Host* VeltranaMatrix_c::getHost() const
{
    // A cross-cast from the synth object to an interface it may also implement. The result is null
    // without a synth or when it is no Host, so callers have to check it.
    return dynamic_cast<Host*>(getSynth());
}

void VeltranaMatrix_c::declareParameters(ParaSet_c*& holder, int setCount)
{
    // The sources and destinations are declared below the table: their lists
    // are built at run time (the destinations per page).
    static constexpr ParaDecl kColumns[] = {
        pd::numeric(kVersion, "Version", "", 0.0f, 200, 9900, 2, 200),
        pd::enumeration(kFileIo, "File IO", "", kCopy, kClean, 5, kCopy, "Copy PasteInit Clean"),
        pd::numeric(kFirstAmount, "Mod.Amount", "", 0.0f, -10000, 10000, 4, 0).forColumns(kSlots),
    };
    static_assert(pd::fitsColumns(kColumns, kParamCount));
    createParaSet(holder, setCount, kParamCount);
    if (!paraSet_) return;
    // A set that is declared already keeps its definitions and current values; only the row and
    // the active slots are taken up again below.
    if (!paraSet_->isDeclared())
    {
        Parameter_c* r = paraSet_->getRow(0);
        const CodedEnuData_c& destinations = pages_[currentPage_];
        pd::apply(*paraSet_, kColumns);
        for (int i = 0; i < kSlots; ++i)
        {
            r[kFirstSource + i].defineEnum("Mod Source", "", kNone, sources_.getCount() - 2,
                                           kSourceCellWidth, kNone, sources_.getNames(),
                                           sources_.getAltNames());
            // The parameter is given the current page's name arrays, which is why
            // toggleDestinationPage re-points every row before it clears that page.
            r[kFirstDestination + i].defineEnum(
                "Mod Dest", "", kNone, destinations.getCount() - 2, kDestinationCellWidth, kNone,
                destinations.getNames(), destinations.getAltNames());
        }
        paraSet_->finishDeclaration();
        paraSet_->resetAll();
    }
    takeRow();
    updateActiveSlots();
}

void VeltranaMatrix_c::notify(int kind, int set, int parameter)
{
    Matrix_c::notify(kind, set, parameter);
    // Parameter -1 stands for "everything may have changed": destinations and cross-modulation
    // flags are both refreshed, while the File IO branch is not entered.
    if (kind == ModuleHost::kNotifyBlockReplaced) onParamChanged(set, -1);
}

void VeltranaMatrix_c::askBeforeChange(int set, int parameter, float normalized)
{
    const Parameter_c* io = parameter == kFileIo && paraSet_ ? getParam(set, kFileIo) : nullptr;
    // Converts the coming value first, so the question appears only when the change would really
    // select "Init". The answer waits in initAnswer_ until confirmInit collects it.
    if (io && io->calcValueFromNormalized(normalized) == kInit)
        initAnswer_.store(askYesNo("Initialize", "Initialize the whole Matrix ?") ? 1 : 0);
}

bool VeltranaMatrix_c::confirmInit()
{
    // Reading the answer also resets it to -1, so one reply serves one "Init" and cannot confirm a
    // later one.
    const int answer = initAnswer_.exchange(-1);
    if (answer >= 0) return answer == 1;
    // Set without the set path (the editor, a reset): asked here, unless on
    // the audio thread, where nothing is ever asked.
    const Synth* synth = getSynth();
    // On the audio thread this yields false without a dialog, so an "Init" arriving there without
    // a stored answer is not carried out.
    return !(synth && synth->renderDriver().onAudioThread()) &&
           askYesNo("Initialize", "Initialize the whole Matrix ?");
}

void VeltranaMatrix_c::onParamChanged(int set, int parameter)
{
    if (!isActive() || !getSynth() || !paraSet_) return;
    if (parameter == kFileIo)
    {
        switch (getInt(set, kFileIo))
        {
        case kClean:
            // Cleaning is done directly by the matrix, hence the explicit editor refresh; copy,
            // paste and init are passed on as module commands.
            clean(set);
            getSynth()->editorConnection().refreshEditor();
            break;
        case kInit:
            if (confirmInit()) getSynth()->moduleCommand(this, set, kInit, moduleName());
            break;
        case kCopy:
        case kPaste:
            getSynth()->moduleCommand(this, set, getInt(set, kFileIo), moduleName());
            break;
        default:
            break;
        }
    }
    // Sources, amounts and destinations lie in consecutive ranges, so the first amount index also
    // marks the end of the sources.
    const bool source = parameter >= kFirstSource && parameter < kFirstAmount;
    const bool destination = parameter >= kFirstDestination && parameter < kParamCount;
    // An amount change does not move a destination and so requests no rebuild. The call merely
    // raises a flag; the binding itself happens in takeFxDestinations.
    if (parameter == -1 || source || destination) resolveFxDestinations();
    // The base class handles the change before updateXModFlags runs, as the flags depend on
    // isSlotActive.
    Matrix_c::onParamChanged(set, parameter);
    // A source change can wake or silence a slot as well.
    if (parameter == -1 || source || (parameter >= kFirstAmount && parameter < kParamCount))
        updateXModFlags();
}

// Copies the 20-character cell that the slot's value selects. On failure it returns false with an
// empty text, so a caller must test the result before reading fixed positions.
bool VeltranaMatrix_c::destinationText(int slot, char (&text)[kDestinationCellWidth + 1]) const
{
    text[0] = 0;
    if (!row_) return false;
    const Parameter_c& p = row_[kFirstDestination + slot];
    const char* names = p.getNames();
    const int cell = p.getValue() - p.getMin();
    // The entry the value selects: a text kept from a stored program that
    // fell back to "- - -" names nothing.
    if (!names || cell < 0 || p.getValue() > p.getMax() || p.getWidth() != kDestinationCellWidth)
        return false;
    // The cells lie end to end without terminators, so cell 2 starts at byte 40; the terminator is
    // added in the copy.
    std::memcpy(text, names + static_cast<size_t>(cell) * kDestinationCellWidth,
                kDestinationCellWidth);
    text[kDestinationCellWidth] = 0;
    return true;
}

// Effect rows shift when an earlier rack slot's list changes length. If slot 1 goes from "Gator"
// (2 rows) to "Delay" (8 rows), slot 2's first row moves from 178 to 184, counting from 0, so an
// old row number cannot simply be kept.
void VeltranaMatrix_c::toggleDestinationPage()
{
    if (!getSynth()) return;
    const int previous = currentPage_;
    // Building on the other page keeps the old names readable while the new list is assembled.
    currentPage_ = 1 - currentPage_;
    buildDestinationNames();
    if (Host* host = getHost())
        for (int i = 0; i < kRackSlots; ++i)
        {
            const int type = host->matrixFxType(i);
            // A slot whose type is outside 0..13 contributes no rows.
            if (type >= 0 && type < kEffectTypes)
                appendFxNames(effects_[type].shortName, i, effects_[type].parameterNames);
        }
    const CodedEnuData_c& page = pages_[currentPage_];
    if (paraSet_ && paraSet_->isDeclared())
    {
        Parameter_c* r = paraSet_->getRow(0);
        for (int i = 0; i < kSlots; ++i)
            r[kFirstDestination + i].setNamesRange(kNone, page.getCount() - 2, page.getNames(),
                                                   page.getAltNames());
    }
    // The old page may be emptied only now, after the parameters have been given the new arrays;
    // clearing it earlier would leave them with names that are gone.
    pages_[previous].clear();
    updateActiveSlots();
    resolveFxDestinations();
}

void VeltranaMatrix_c::appendFxNames(const char* shortName, int rackSlot,
                                     const char* parameterNames)
{
    // Rack slots count from 0 in the code and from 1 in the texts; applyFxDestinations undoes the
    // shift by subtracting '1'.
    const int slotNumber = std::clamp(rackSlot, 0, kRackSlots - 1) + 1;
    CodedEnuData_c& page = pages_[currentPage_];
    forEachName(parameterNames,
                [&](int k, std::string_view name)
                {
                    const std::string item(name.substr(0, 10));
                    const std::string row =
                        os::formatString("Fx%d %s$%-10s", slotNumber, shortName, item.c_str());
                    // Only the first name, "Wet" in each list, gets this alternative. For rack
                    // slot 1 it reads "Effects  $Fx 2 Wet  ", which is again 20 characters.
                    const std::string alt = os::formatString("Effects  $Fx %d Wet  ", slotNumber);
                    page.append(row.c_str(), k == 0 ? alt.c_str() : nullptr);
                    return false;
                });
}

// Searches the whole row text for each name in list order. "Fx1 Delay$Time      " with the delay
// type fails on "Wet" and matches "Time", giving 1; the trailing blanks do not matter to a
// substring search.
int VeltranaMatrix_c::findFxParameter(const char* text, int effectType) const
{
    if (!text || effectType < 0 || effectType >= kEffectTypes || !effects_[effectType].usable)
        return -1;
    int found = -1;
    const std::string_view haystack(text);
    forEachName(effects_[effectType].parameterNames,
                [&](int k, std::string_view name)
                {
                    if (haystack.find(name) == std::string_view::npos) return false;
                    found = k;
                    return true;
                });
    return found;
}

int VeltranaMatrix_c::findOrAddFxDestination(const char* text)
{
    for (int n = 0; n < kFxRecords; ++n)
    {
        FxDestination& r = records_[n];
        // Stopping at the first free record is sound because records are claimed from the front
        // and emptied all together, so no used one can follow a gap.
        if (std::strcmp(r.text, text) == 0) return n;
        if (r.text[0] == 0)
        {
            // The length is capped at 20, so the terminator fits the 21-byte text even for an
            // overlong argument.
            const size_t length = strnlen(text, kDestinationCellWidth);
            std::memcpy(r.text, text, length);
            r.text[length] = 0;
            return n;
        }
    }
    return -1;
}

void VeltranaMatrix_c::unbind(FxBinding& binding)
{
    if (binding.module)
        binding.module->setModulationInput(binding.parameter,
                                           binding.module->isModulationAdditive(binding.parameter)
                                               ? silenceBlock()
                                               : unityBlock());
    // Clearing the binding makes a second unbind do nothing. The module pointer is not owned, so
    // the effect has to be still alive when its binding is released.
    binding = {};
}

void VeltranaMatrix_c::setVoicesAuxCount(Host* host, int count)
{
    for (int v = 0, n = host->matrixVoiceCount(); v < n; ++v)
        if (Tone_c* voice = host->matrixVoice(v)) voice->setAuxCount(count);
}

void VeltranaMatrix_c::resolveFxDestinations()
{
    // Several requests made before the flag is taken merge into one rebuild, which then reads the
    // parameter values of that moment.
    fxDestinationsDirty_.store(true, std::memory_order_release);
}

void VeltranaMatrix_c::takeFxDestinations()
{
    if (takeFlag(fxDestinationsDirty_)) applyFxDestinations();
}

void VeltranaMatrix_c::applyFxDestinations()
{
    Host* host = getHost();
    if (!host || !row_) return;
    // The auxiliary count goes to 0 before the records are touched and back to 24 only after all
    // bindings are made.
    setVoicesAuxCount(host, 0);
    // Inputs must be released before the bindings are forgotten: an effect parameter that no slot
    // names any more would otherwise go on reading its old stream.
    for (auto& b : bindings_)
        unbind(b);
    for (auto& r : records_)
        r = {};

    for (int s = 0; s < kSlots; ++s)
    {
        char text[kDestinationCellWidth + 1];
        // The fixed rows have no label starting with "Fx", so this test picks out the effect rows.
        if (!destinationText(s, text) || std::strncmp(text, "Fx", 2) != 0) continue;
        // "Fx3 Delay$Time" has '3' at index 2 and gives rack index 2. A character outside '1'..'6'
        // leads to type -1, and the slot then binds nothing.
        const int rack = text[2] - '1';
        const int type = rack >= 0 && rack < kRackSlots ? host->matrixFxType(rack) : -1;
        const int parameter = findFxParameter(text, type);
        const int n = findOrAddFxDestination(text);
        // With 24 slots and 24 records, each slot can have a text of its own without running out.
        if (n < 0) continue;
        records_[n].rackSlot = rack;
        records_[n].effectType = type;
        records_[n].parameter = parameter;
        if (type < 0 || type >= kEffectTypes) continue;
        VariatorInst_c* module = host->effectModule(type, rack);
        if (!module) continue;
        const bool additive = module->isModulationAdditive(parameter);
        // The voices are told which destination value leads to which auxiliary index. The value
        // belongs to the current page's list, so a page change requires a new pass.
        const int id = row_[kFirstDestination + s].getValue();
        for (int v = 0, count = host->matrixVoiceCount(); v < count; ++v)
            if (Tone_c* voice = host->matrixVoice(v))
                voice->registerAuxDestination(id, std::min(n, kFxRecords - 1), additive);
    }

    for (int n = 0; n < kFxRecords; ++n)
    {
        const FxDestination& r = records_[n];
        unbind(bindings_[n]);
        if (r.text[0] == 0 || r.effectType < 0 || r.effectType >= kEffectTypes) continue;
        VariatorInst_c* module = host->effectModule(r.effectType, r.rackSlot);
        if (!module) continue;
        // Remembering the module and parameter lets the next pass put the neutral block back, even
        // if the rack holds another effect by then.
        bindings_[n] = {module, r.parameter};
        // Stream n belongs to record n, the same index the voices were given for their auxiliary
        // value.
        module->setModulationInput(r.parameter, host->effectTickStream(n));
    }
    setVoicesAuxCount(host, kFxRecords);
}

void VeltranaMatrix_c::updateXModFlags()
{
    Host* host = getHost();
    if (!host || !row_) return;
    // The flags are gathered in a local array starting at 0, so a route no longer driven is
    // switched off and the generators never see a table cleared halfway through the scan.
    uint8_t flags[kCrossModFlags] = {};
    for (int s = 0; s < kSlots; ++s)
    {
        char text[kDestinationCellWidth + 1];
        if (!isSlotActive(s) || !destinationText(s, text) || !std::strstr(text, "XMod Amt"))
            continue;
        const int filter = std::strstr(text, "Filter") ? 1 : 0;
        // The group digit is at index 4 in "Osc 2" and at index 7 in "Filter 2"; the amount digit
        // closes the 20-character cell at index 19.
        const int pair = digitAt(text, filter ? 7 : 4);
        const int amount = digitAt(text, 19);
        // Each pair takes four flags, oscillator amounts before filter amounts. "Filter 2 $XMod
        // Amt 1" gives ((2 - 1) * 2 + 1) * 2 + 0 = 6, and the highest case, filter 4 with amount
        // 2, gives 15.
        flags[((pair - 1) * 2 + filter) * 2 + (amount - 1)] = 1;
    }
    // The generators read the table while they render: each flag is stored
    // as a relaxed atomic byte.
    if (uint8_t* table = host->crossModFlagTable())
        for (int i = 0; i < kCrossModFlags; ++i)
            std::atomic_ref<uint8_t>(table[i]).store(flags[i], std::memory_order_relaxed);
}
