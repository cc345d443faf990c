// ECS3_c: parameters, controller decoding, learning, matching, the two value
// mappings, table editing and the registry block.
#include "instrument/ECS3_c.h"

#include "platform/os/Clock.h"
#include "services/MessageBoxes.h"
#include "services/RegistryValues.h"
#include "core/ModuleHost.h"
#include "core/ParaDecl.h"
#include "core/ParaSet_c.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <span>
#include <vector>

namespace
{

// Binds MIDI controllers to parameters through a table of assignments kept in one parameter set,
// with a copy in the registry. Learning takes two calls: paramTouched remembers a target and
// learnController gives it the next controller through assign. In use, nextMatch decodes a
// controller message and steps through the matching assignments, and controllerToParam turns the
// value into a parameter level; paramToController goes the other way. deleteEntry keeps active
// entries packed at the front, which sorting and saving rely on. onParamChanged runs the mode
// commands, and saveSettings merges this table's changes into the stored one.
constexpr char kModeNames[] = "Off      "
                              "Learn    "
                              "Clear    "
                              "Clear All"
                              "Load     "
                              "Save     "
                              "Edit     ";
// Each name is padded to the width given to the enumeration, 9 here, as nothing separates the
// names; seven names and the terminator make 64 characters.
static_assert(sizeof(kModeNames) == 7 * 9 + 1);
constexpr char kEntryModeNames[] = "NotYetUsed"
                                   "Normal    ";
static_assert(sizeof(kEntryModeNames) == 2 * 10 + 1);

// In MIDI, controllers 99 and 98 carry the high and low seven bits of an NRPN number, 96 and 97
// step its value up and down.
constexpr int kNrpnHigh = 99;
constexpr int kNrpnLow = 98;
constexpr int kDataIncrement = 96;
constexpr int kDataDecrement = 97;
constexpr int kMaxCcValue = 127;
constexpr int kMaxPart = 1024;
constexpr int kMaxParameter = 9999;
constexpr int kChannels = 16;
constexpr int kEntryActive = 1;
constexpr const char* kModuleName = "ECS";

float clamp01(float x)
{
    return std::clamp(x, 0.0f, 1.0f);
}

} // namespace

ECS3_c::ECS3_c(ModuleHost* owner, const char* productName) : clock_(&os::milliseconds)
{
    // Without an owner or a product name the value name stays empty, so loadSettings and
    // saveSettings return at once; saveSettings builds its two scratch tables this way.
    if (!owner || !productName) return;
    owner_ = owner; // the plug-in object, kept by the module base
    valueName_ = std::string(productName) + "ECS2";
    if (valueName_.size() > kMaxValueNameChars) valueName_.resize(kMaxValueNameChars);
    clearAll();
}

ECS3_c::~ECS3_c() = default;

void ECS3_c::declareGlobalParameters(ParaSet_c*& holder)
{
    static constexpr ParaDecl kColumns[] = {
        pd::numeric(kVersion, "Version", "", 0.0f, 200, 9900, 2, kCurrentVersion),
        pd::onOff(kOnOffUnused, "On/Off Unused", 0),
        pd::enumeration(kMode, "Mode", "", kModeOff, kModeEdit, 9, kModeOff, kModeNames),
        pd::numeric(kUnused, "Unused", "", 0.0f, 1, 5, 0, 1),
        pd::numeric(kReserved1, "Glo Reserved1", "", 0.0f, 0, 1, 0, 0),
        pd::onOff(kReservedSw0, "Glo Reserved Sw0", 0),
        pd::onOff(kReservedSw1, "Glo Reserved Sw1", 0),
    };
    static_assert(pd::fitsColumns(kColumns, kFirstEntryParam));
    // The columns of one assignment; the set repeats them kEntries times.
    static constexpr ParaDecl kEntryColumns[] = {
        pd::numeric(kCcIdx, "CCIdx", "", 0.0f, 0, 16384, 0, 0),
        pd::numeric(kEditIdx, "EditIdx", "", 0.0f, -1, kMaxParameter, 0, -1),
        pd::numeric(kMinPar, "Min Par", "", 0.0f, 0, 1000, 1, 0),
        pd::numeric(kMaxPar, "Max Par", "", 0.0f, 0, 1000, 1, 1000),
        pd::numeric(kInsIdx, "Ins Idx", "", 0.0f, 0, kMaxPart, 0, 0),
        pd::integer(kMidiCh, "MIDI Ch", 0, kChannels - 1, 0),
        pd::numeric(kCurve, "Curve", "", 0.0f, -9, 9, 0, 0),
        pd::enumeration(kEntryMode, "Mode", "", 0, kEntryActive, 10, 0, kEntryModeNames),
        pd::numeric(kMinCc, "Min CC", "", 0.0f, 0, kMaxCcValue, 0, 0),
        pd::numeric(kMaxCc, "Max CC", "", 0.0f, 0, kMaxCcValue, 0, 0),
        pd::numeric(kEntryUnused, "Unused", "", 0.0f, 0, 5, 0, 0),
    };
    static_assert(pd::fitsColumns(kEntryColumns, kEntryParams));
    createParaSet(holder, 1, kParamCount);
    if (!paraSet_ || paraSet_->isDeclared()) return;
    Parameter_c* p = paraSet_->getRow(0);
    if (!p) return;
    pd::apply(*paraSet_, kColumns);
    for (int i = 0; i < kEntries; ++i)
        pd::apply(p + kFirstEntryParam + kEntryParams * i, kEntryParams, kEntryColumns);
    paraSet_->finishDeclaration();
    paraSet_->resetAll();
}

// ------------------------------------------------------------------ helpers

Parameter_c* ECS3_c::row() const
{
    return paraSet_ && paraSet_->isDeclared() ? paraSet_->getRow(0) : nullptr;
}

Parameter_c* ECS3_c::entryParams(int i) const
{
    Parameter_c* p = row();
    if (!p || i < 0 || i >= kEntries) return nullptr;
    return p + kFirstEntryParam + kEntryParams * i;
}

bool ECS3_c::isActive(const Parameter_c* e) const
{
    return e[kEntryMode].getValue() == kEntryActive;
}

bool ECS3_c::matchesTarget(const Parameter_c* e, int part, int parameter) const
{
    return e[kInsIdx].getValue() == part && std::abs(e[kEditIdx].getValue()) == parameter;
}

int ECS3_c::lowCc(const Parameter_c* e) const
{
    return e[kMinCc].getValue();
}

// The upper end is stored as its distance from 127, so a parameter at its default 0 means the full
// range; a stored 27 means 100.
int ECS3_c::highCc(const Parameter_c* e) const
{
    return kMaxCcValue - e[kMaxCc].getValue();
}

void ECS3_c::setMode(int mode)
{
    if (paraSet_) paraSet_->setInt(0, kMode, mode);
}

// Forgetting the last increment target makes the next increment count as the first, with speed 0.
void ECS3_c::resetDecoder()
{
    currentNumber_.store(0, std::memory_order_relaxed);
    nrpnSelected_.store(false, std::memory_order_relaxed);
    lastIncrementTarget_.store(kNoTarget, std::memory_order_relaxed);
    lastIncrementMs_.store(0, std::memory_order_relaxed);
}

// ------------------------------------------------------------------ entries

bool ECS3_c::getEntry(int i, Entry& entry) const
{
    const Parameter_c* e = entryParams(i);
    if (!e) return false;
    entry.mode = e[kEntryMode].getValue();
    entry.controller = e[kCcIdx].getValue();
    entry.parameter = e[kEditIdx].getValue();
    entry.lowParam = e[kMinPar].getNormalized();
    entry.highParam = e[kMaxPar].getNormalized();
    entry.lowCc = lowCc(e);
    entry.highCc = highCc(e);
    entry.part = e[kInsIdx].getValue();
    entry.channel = e[kMidiCh].getValue();
    entry.curve = e[kCurve].getValue();
    return true;
}

void ECS3_c::setEntry(int i, const Entry& entry)
{
    Parameter_c* e = entryParams(i);
    if (!e) return;
    e[kEntryMode].setIntClamped(entry.mode);
    e[kCcIdx].setIntClamped(entry.controller);
    e[kEditIdx].setIntClamped(entry.parameter);
    e[kMinPar].setNormalized(entry.lowParam);
    e[kMaxPar].setNormalized(entry.highParam);
    e[kMinCc].setIntClamped(entry.lowCc);
    // Mirrors highCc: an upper end of 100 is stored as 27. The clamp comes before the subtraction
    // so that the result stays within 0..127.
    e[kMaxCc].setIntClamped(kMaxCcValue - std::clamp(entry.highCc, 0, kMaxCcValue));
    e[kInsIdx].setIntClamped(entry.part);
    e[kMidiCh].setIntClamped(entry.channel);
    e[kCurve].setIntClamped(entry.curve);
}

// Moves every later entry down one place and empties the last, so no gap opens among the active
// ones; activeEntries and sortEntries stop at the first inactive entry.
void ECS3_c::deleteEntry(int i)
{
    if (!entryParams(i)) return;
    Entry moved;
    for (int k = i; k + 1 < kEntries; ++k)
    {
        getEntry(k + 1, moved);
        setEntry(k, moved);
    }
    setEntry(kEntries - 1, Entry{});
}

void ECS3_c::clearParam(int part, int parameter)
{
    const Parameter_c* p = row();
    if (!p) return;
    const int mode = p[kMode].getValue();
    if (mode != kModeLearn && mode != kModeClear) return;
    for (int i = 0; i < kEntries;)
    {
        // The entry moved into the gap is examined too.
        if (matchesTarget(entryParams(i), part, parameter))
            deleteEntry(i);
        else
            ++i;
    }
}

// Also ends learning and drops a pending target, so a controller moved afterwards binds nothing.
// The registry copy stays as it is; clearAllAsk writes it.
void ECS3_c::clearAll()
{
    if (row())
        for (int i = 0; i < kEntries; ++i)
            setEntry(i, Entry{});
    resetDecoder();
    learning_.store(false, std::memory_order_relaxed);
    clearMode_.store(false, std::memory_order_relaxed);
    pendingTarget_.store(kNoTarget, std::memory_order_relaxed);
}

void ECS3_c::clearAllAsk()
{
    if (askYesNo("Clear ECS", "Do you want to clear all Controller Assigments ?"))
    {
        clearAll();
        saveSettings();
    }
    setMode(kModeOff);
}

void ECS3_c::sortEntries(int type)
{
    if (!row()) return;
    // Each rule holds a strict comparison, so equal entries never swap and the passes come to an
    // end; an unknown type swaps nothing.
    const auto mustSwap = [type](const Entry& a, const Entry& b)
    {
        switch (type)
        {
        case 0:
            return a.channel >= b.channel && a.controller > b.controller;
        case 1:
            return a.controller >= b.controller && a.channel > b.channel;
        case 2:
            return a.parameter > b.parameter;
        default:
            return false;
        }
    };
    for (bool swapped = true; swapped;)
    {
        swapped = false;
        Entry a, b;
        for (int i = 0; i + 1 < kEntries; ++i)
        {
            getEntry(i, a);
            getEntry(i + 1, b);
            if (a.mode != kEntryActive || b.mode != kEntryActive) break;
            if (mustSwap(a, b))
            {
                setEntry(i, b);
                setEntry(i + 1, a);
                swapped = true;
            }
        }
    }
}

// ------------------------------------------------------------------ learning

int ECS3_c::decodeController(int controller, int value, int& kind)
{
    // The decoded number is kept between calls, because an NRPN arrives in several messages. A
    // kind of none tells the callers that no value has come yet.
    controller = std::clamp(controller, 0, kMaxCcValue);
    value = std::clamp(value, 0, kMaxCcValue);
    int number = currentNumber_.load(std::memory_order_relaxed);
    const bool nrpn = nrpnSelected_.load(std::memory_order_relaxed);
    switch (controller)
    {
    case kNrpnHigh:
        // Each half replaces its own seven bits and keeps the other's: 99 with value 5, then 98
        // with value 3 gives 5 * 128 + 3 = 643.
        number = value * 128 + number % 128;
        nrpnSelected_.store(true, std::memory_order_relaxed);
        kind = kKindNone;
        break;
    case kNrpnLow:
        number = (number & ~127) + value;
        nrpnSelected_.store(true, std::memory_order_relaxed);
        kind = kKindNone;
        break;
    case kDataIncrement:
    case kDataDecrement:
        // Before any NRPN the data byte names the controller.
        if (!nrpn) number = value;
        kind = controller == kDataIncrement ? kKindIncrement : kKindDecrement;
        break;
    default:
        number = controller;
        kind = kKindAbsolute;
        break;
    }
    currentNumber_.store(number, std::memory_order_relaxed);
    return number;
}

// First half of learning. Part and parameter are packed into one integer so that a single atomic
// store hands over both; in Clear mode the touch deletes the assignments at once.
void ECS3_c::paramTouched(int part, int parameter)
{
    if (!isLearning() || part < 0 || parameter < 0 || part > kMaxPart || parameter > kMaxParameter)
        return;
    if (clearMode_.load(std::memory_order_relaxed))
        clearParam(part, parameter);
    else
        pendingTarget_.store(packTarget(part, parameter), std::memory_order_relaxed);
}

void ECS3_c::learnController(int channel, int controller, int value)
{
    const int target = pendingTarget_.load(std::memory_order_relaxed);
    if (target == kNoTarget || !isLearning() || channel > kChannels - 1 || controller < 0) return;
    int kind = kKindNone;
    const int number = decodeController(controller, value, kind);
    if (kind == kKindNone) return; // an NRPN number alone waits for its data entry
    assign(channel, number, target >> kTargetPartShift, target & ((1 << kTargetPartShift) - 1),
           true);
    // One touch binds one controller; the next binding needs another paramTouched.
    pendingTarget_.store(kNoTarget, std::memory_order_relaxed);
}

// Returns the entry found, or kEntries when the table is full. Active entries come first, so with
// reuse allowed an existing assignment of the target is found before a free entry; it gets the new
// controller and channel but keeps its ranges and curve.
int ECS3_c::assign(int channel, int number, int part, int parameter, bool reuseAllowed)
{
    if (!row()) return kEntries;
    int found = kEntries;
    for (int i = 0; i < kEntries; ++i)
    {
        const Parameter_c* e = entryParams(i);
        if (!isActive(e) || (reuseAllowed && matchesTarget(e, part, parameter)))
        {
            found = i;
            break;
        }
    }
    if (clearMode_.load(std::memory_order_relaxed))
    {
        if (found < kEntries && isActive(entryParams(found))) deleteEntry(found);
        return found;
    }
    if (found < kEntries)
    {
        Parameter_c* e = entryParams(found);
        e[kCcIdx].setIntClamped(number);
        e[kMidiCh].setIntClamped(channel);
        e[kEditIdx].setIntClamped(parameter);
        e[kInsIdx].setIntClamped(part);
        e[kEntryMode].setIntClamped(kEntryActive);
    }
    return found;
}

// ------------------------------------------------------------------ matching

bool ECS3_c::nextMatch(int channel, int controller, int value, int& position, int& part,
                       int& parameter, int& kind, float& speed)
{
    // The caller starts with a position of -1 and passes it back to get the next match; after the
    // last one it becomes kEntries, so a further call also finds nothing. Decoding the same
    // message again gives the same number.
    if (!row()) return false;
    const int number = decodeController(controller, value, kind);
    if (kind == kKindNone) return false;
    for (int i = std::max(position + 1, 0); i < kEntries; ++i)
    {
        const Parameter_c* e = entryParams(i);
        if (!isActive(e) || e[kCcIdx].getValue() != number || e[kMidiCh].getValue() != channel)
            continue;
        position = i;
        part = e[kInsIdx].getValue();
        parameter = std::abs(e[kEditIdx].getValue());
        speed = 0.0f;
        if (kind == kKindIncrement || kind == kKindDecrement)
        {
            const uint32_t now = clock_();
            const int target = packTarget(part, parameter);
            // At least 1, because two steps can fall within one millisecond and dt is a divisor
            // below.
            const int32_t dt = std::max<int32_t>(
                1, os::msDifference(now, lastIncrementMs_.load(std::memory_order_relaxed)));
            if (target == lastIncrementTarget_.load(std::memory_order_relaxed))
            {
                // Full speed at one turn every 25 ms or faster, none beyond 500 ms.
                const float x = clamp01((25.0f / static_cast<float>(dt) - 0.05f) * 1.0526316f);
                // At 25 ms x is 1, at 50 ms about 0.47, which squares to 0.22, so the speed falls
                // off quickly for slower turns.
                speed = x * x;
            }
            lastIncrementTarget_.store(target, std::memory_order_relaxed);
            lastIncrementMs_.store(now, std::memory_order_relaxed);
        }
        return true;
    }
    position = kEntries;
    return false;
}

// Scales the value within the entry's controller range to 0..1, then lets applyCurve shape it and
// place it between the parameter limits. A low end above the high end reverses the direction. A
// range of a single value gives one half.
float ECS3_c::controllerToParam(int entry, int value) const
{
    const Parameter_c* e = entryParams(entry);
    if (!e) return 0.0f;
    int lo = lowCc(e);
    int hi = highCc(e);
    const bool reversed = lo > hi;
    if (reversed) std::swap(lo, hi);
    const int v = std::clamp(value, lo, hi);
    float h = 0.5f;
    if (lo != hi)
    {
        const int n = hi - lo;
        // An even count of values has no middle one, so the two halves are scaled apart; an odd
        // count such as 0..100 has 50 at one half by itself.
        if ((n + 1) % 2 == 0)
        {
            // The centre value maps to exactly one half, as 64 does for 0..127.
            const int c = lo + (n + 1) / 2;
            // For 0..127 the centre is 64: 32 gives 0.25, 64 gives 0.5 and 127 gives (63 / 63 + 1)
            // * 0.5 = 1.
            h = v <= c ? static_cast<float>(v - lo) / static_cast<float>(c - lo) * 0.5f
                       : (static_cast<float>(v - c) / static_cast<float>(hi - c) + 1.0f) * 0.5f;
        }
        else
        {
            h = static_cast<float>(v - lo) / static_cast<float>(n);
        }
        h = clamp01(h);
    }
    if (reversed) h = 1.0f - h;
    return applyCurve(entry, h);
}

float ECS3_c::applyCurve(int entry, float x) const
{
    const Parameter_c* e = entryParams(entry);
    if (!e) return 0.0f;
    x = clamp01(x);
    const int k = e[kCurve].getValue();
    // The exponent grows by 0.3 per step: at curve 5 it is 2.5 and 0.5 becomes 0.18, at -5 the
    // mirrored form gives 0.82. 0 and 1 stay put, so the limits are still reached.
    if (k < 0)
        x = 1.0f - std::pow(1.0f - x, 1.0f - 0.3f * static_cast<float>(k));
    else if (k > 0)
        x = std::pow(x, 1.0f + 0.3f * static_cast<float>(k));
    const float low = e[kMinPar].getNormalized();
    const float high = e[kMaxPar].getNormalized();
    return low + (high - low) * x;
}

int ECS3_c::paramToController(int entry, float value) const
{
    const Parameter_c* e = entryParams(entry);
    if (!e) return 0;
    const float a = e[kMinPar].getNormalized();
    const float b = e[kMaxPar].getNormalized();
    const float p = std::clamp(value, std::min(a, b), std::max(a, b));
    // Equal limits would divide by zero. With a above b both differences are negative and the
    // quotient still runs 0..1.
    const float f = a == b ? 1.0f : clamp01((p - a) / (b - a));
    const int lo = lowCc(e);
    const int hi = highCc(e);
    const int l = hi > lo ? hi - lo + 1 : hi - lo - 1; // signed count of values
    const int c = lo + l / 2;
    int v;
    // An even count takes each half separately, like controllerToParam: for 0..127, 0.5 gives
    // int(64.25) = 64 and 1 gives 64 + 63 = 127. For an odd count the factor keeps the top inside:
    // 101 * 0.9961 truncates to 100.
    if (l % 2 == 0)
        v = f <= 0.5f ? lo + static_cast<int>(static_cast<float>(l) * f + 0.25f)
                      : c + static_cast<int>(static_cast<float>(hi - c) * (f - 0.5f) * 2.0f);
    else
        v = lo + static_cast<int>(static_cast<float>(l) * f * 0.9961f);
    return std::clamp(v, std::min(lo, hi), std::max(lo, hi));
}

bool ECS3_c::findByParam(int part, int parameter, int n, int& channel, int& controller,
                         int& entry) const
{
    if (!row()) return false;
    for (int i = 0; i < kEntries; ++i)
    {
        const Parameter_c* e = entryParams(i);
        // The countdown runs only for an active match, since || stops early: n = 0 takes the first
        // match, n = 1 the second.
        if (!isActive(e) || !matchesTarget(e, part, parameter) || n-- > 0) continue;
        channel = e[kMidiCh].getValue();
        controller = e[kCcIdx].getValue();
        entry = i;
        return true;
    }
    return false;
}

bool ECS3_c::getEntryTarget(int entry, int& channel, int& controller, int& part,
                            int& parameter) const
{
    const Parameter_c* e = entryParams(entry);
    if (!e || !isActive(e)) return false;
    channel = e[kMidiCh].getValue();
    controller = e[kCcIdx].getValue();
    part = e[kInsIdx].getValue();
    parameter = std::abs(e[kEditIdx].getValue());
    return true;
}

// ------------------------------------------------------------------ reactions and storage

void ECS3_c::upgradeAndCheck()
{
    // The row is not tested here; onParamChanged calls this after it has found one.
    Parameter_c* p = row();
    if (p[kVersion].getValue() < kCurrentVersion)
    {
        for (int i = 0; i < kEntries; ++i)
        {
            Parameter_c* e = entryParams(i);
            if (!isActive(e)) e[kEditIdx].setIntClamped(-1);
        }
        p[kVersion].setIntClamped(kCurrentVersion);
    }
    forgetMissingParts();
}

// A block read from elsewhere may name parts this object does not have; such
// entries could only ever address a missing parameter set, so they go.
void ECS3_c::forgetMissingParts()
{
    // A table without an owner keeps its entries, so the scratch tables in saveSettings retain
    // assignments to parts that this object lacks.
    if (!owner_ || owner_->getPartCount() <= 0) return;
    for (int i = 0; i < kEntries;)
    {
        const Parameter_c* e = entryParams(i);
        if (isActive(e) && e[kInsIdx].getValue() >= owner_->getPartCount())
            deleteEntry(i);
        else
            ++i;
    }
}

// A parameter of -1 means the whole set was replaced. The mode commands run just when the mode
// itself changes; any other change merely brings the learning flags into line.
void ECS3_c::onParamChanged(int set, int parameter)
{
    Part_c::onParamChanged(set, parameter);
    Parameter_c* p = row();
    if (!p) return;
    if (parameter == -1) upgradeAndCheck();
    const int mode = p[kMode].getValue();
    clearMode_.store(mode == kModeClear, std::memory_order_relaxed);
    if (parameter != kMode)
    {
        learning_.store(mode == kModeLearn || mode == kModeClear, std::memory_order_relaxed);
        return;
    }
    // Read before the flag is overwritten; Off and Edit use it to save what was learned.
    const bool wasLearning = isLearning();
    // Every command entry runs once and leaves the table Off.
    learning_.store(mode == kModeLearn || mode == kModeClear, std::memory_order_relaxed);
    switch (mode)
    {
    case kModeOff:
        if (wasLearning) saveSettings();
        return;
    case kModeClearAll:
        clearAllAsk();
        break;
    case kModeLoad:
        if (owner_) owner_->moduleCommand(this, 0, ModuleHost::kModuleLoad, kModuleName);
        saveSettings();
        setMode(kModeOff);
        break;
    case kModeSave:
        saveSettings();
        if (owner_) owner_->moduleCommand(this, 0, ModuleHost::kModuleSave, kModuleName);
        setMode(kModeOff);
        break;
    case kModeEdit:
        if (wasLearning) saveSettings();
        setMode(kModeOff);
        if (owner_) owner_->learnHook();
        break;
    default:
        return;
    }
    // A loaded block may have brought its own "Mode" along.
    learning_.store(false, std::memory_order_relaxed);
    clearMode_.store(false, std::memory_order_relaxed);
}

bool ECS3_c::loadSettings()
{
    if (!paraSet_ || valueName_.empty()) return false;
    std::vector<uint8_t> block;
    const bool read = readRegistryBlob(valueName_, block) && !block.empty();
    if (read)
    {
        paraSet_->readSet(block.data(), static_cast<int64_t>(block.size()), 0);
        loaded_ = true;
    }
    // The block carries a mode of its own; left at Learn, it would switch learning on in the call
    // below.
    setMode(kModeOff);
    onParamChanged(0, -1);
    // Taken after onParamChanged has dropped entries for missing parts. Were they listed here, the
    // next save would take them for deleted and remove them from the store.
    if (read) inStore_ = activeEntries();
    return loaded_;
}

std::vector<ECS3_c::Entry> ECS3_c::activeEntries() const
{
    std::vector<Entry> entries;
    Entry e;
    for (int i = 0; i < kEntries && getEntry(i, e) && e.mode == 1; ++i)
        entries.push_back(e);
    return entries;
}

namespace
{

// Channel, controller, part and parameter identify an assignment; ranges and curve are its
// contents, compared in sameEntry.
bool sameTarget(const ECS3_c::Entry& a, const ECS3_c::Entry& b)
{
    return a.channel == b.channel && a.controller == b.controller && a.part == b.part &&
           std::abs(a.parameter) == std::abs(b.parameter);
}

bool sameEntry(const ECS3_c::Entry& a, const ECS3_c::Entry& b)
{
    return sameTarget(a, b) && a.mode == b.mode && a.lowParam == b.lowParam &&
           a.highParam == b.highParam && a.lowCc == b.lowCc && a.highCc == b.highCc &&
           a.curve == b.curve;
}

bool containsTarget(const std::vector<ECS3_c::Entry>& list, const ECS3_c::Entry& e)
{
    return std::any_of(list.begin(), list.end(),
                       [&](const ECS3_c::Entry& x) { return sameTarget(x, e); });
}

} // namespace

// Merges instead of overwriting, since another table may have written the store meanwhile. With A
// and B in step, own entries A and C, and A, B and D stored, B goes, C is added and A, D, C are
// written.
void ECS3_c::saveSettings()
{
    if (!paraSet_ || valueName_.empty()) return;
    const std::vector<Entry> own = activeEntries();

    // The stored map as it is now, in a table of its own.
    ECS3_c merged(nullptr, nullptr);
    ParaSet_c* mergedSet = nullptr;
    merged.declareGlobalParameters(mergedSet);
    if (!mergedSet) return;
    std::vector<uint8_t> block(static_cast<size_t>(paraSet_->sizeOfSet(0)) + 1);
    int64_t n = paraSet_->writeSet(block.data(), 0);
    if (n <= 0) return;
    mergedSet->readSet(block.data(), n, 0); // this table's own header values
    std::vector<Entry> entries;
    std::vector<uint8_t> stored;
    if (readRegistryBlob(valueName_, stored) && !stored.empty())
    {
        ECS3_c other(nullptr, nullptr);
        ParaSet_c* otherSet = nullptr;
        other.declareGlobalParameters(otherSet);
        if (otherSet)
        {
            otherSet->readSet(stored.data(), static_cast<int64_t>(stored.size()), 0);
            // Brings an older block up to date before its entries are read; a parameter of -1 runs
            // no mode command.
            other.onParamChanged(0, -1);
            entries = other.activeEntries();
        }
    }

    // This table's changes since the store was last in step with it:
    // assignments it deleted go, those it added or changed replace theirs.
    std::vector<Entry> gone;
    for (const Entry& e : inStore_)
        if (!containsTarget(own, e)) gone.push_back(e);
    // Deletions come first so that the places they free are open to additions.
    std::erase_if(entries, [&](const Entry& e) { return containsTarget(gone, e); });
    for (const Entry& e : own)
    {
        const bool unchanged = std::any_of(inStore_.begin(), inStore_.end(),
                                           [&](const Entry& s) { return sameEntry(s, e); });
        // An entry unchanged here is left as the store has it, so another table's edit or deletion
        // of it survives.
        if (unchanged) continue;
        auto place = std::find_if(entries.begin(), entries.end(),
                                  [&](const Entry& x) { return sameTarget(x, e); });
        if (place != entries.end())
            *place = e;
        else if (static_cast<int>(entries.size()) < kEntries)
            entries.push_back(e);
    }

    // Entries past the merged list are emptied, because the table still holds the copy read in
    // above.
    for (int i = 0; i < kEntries; ++i)
        merged.setEntry(i, i < static_cast<int>(entries.size()) ? entries[static_cast<size_t>(i)]
                                                                : Entry{});
    n = mergedSet->writeSet(block.data(), 0);
    if (n <= 0) return;
    // The baseline is this table's own list, not the merged one: foreign entries in it would look
    // deleted at the next save. A failed write leaves it alone, so the same changes are tried
    // again.
    if (writeRegistryBlob(valueName_,
                          std::span<const uint8_t>(block.data(), static_cast<size_t>(n))))
        inStore_ = own;
}
