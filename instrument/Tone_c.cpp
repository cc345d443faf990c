// Voice note state, routing build by chain depth and steadiness, and the
// block and tick modulation passes.
#include "instrument/Tone_c.h"

#include "instrument/InstrumentHost.h"
#include "instrument/Instrument_c.h"
#include "platform/os/Rand15.h"
#include "core/ParaSet_c.h"
#include "core/Part_c.h"
#include "core/Parameter_c.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
// Deeper than any real chain of amounts modulating amounts: answer steady.
constexpr int kSteadyRecursionLimit = 6;
} // namespace

// Unregistered ids stay usable: such a source reads a constant 1 and such a destination writes
// into a scratch float. These pointers lead into the object itself.
Tone_c::Tone_c(bool scaledMultiply) : scaledMultiply_(scaledMultiply)
{
    for (Source& s : sources_)
        s.value = &one_;
    for (Destination& d : destinations_)
        d.value = &scratch_;
}

Tone_c::~Tone_c() = default;

void Tone_c::setSampleRate(float rateHz)
{
    PartGroup_c::setSampleRate(rateHz);
    // The one-pole step per 64 samples: 44100 Hz gives about 0.032. Rates of 5600 Hz or less reach
    // the 0.25 ceiling, including zero, which divides to infinity; only a NaN needs the separate
    // test, as clamp would let it through.
    const float c = 1400.0f / rateHz;
    pressureCoefficient_ = std::isnan(c) ? 0.25f : std::clamp(c, 0.0025f, 0.25f);
}

void Tone_c::bind(InstrumentHost* host, ParaSet_c* globalSet, int voiceIndex, void* savedBlock,
                  void* workingBlock, int blockBytes, int amountBytes)
{
    ++routingChanges_;
    if (host == nullptr || globalSet == nullptr) return;
    // A block size without both blocks is refused before any field changes, so an earlier binding
    // survives a rejected call.
    if (blockBytes != 0 && (savedBlock == nullptr || workingBlock == nullptr)) return;
    owner_ = host;
    instrumentHost_ = host;
    globalSet_ = globalSet;
    voiceIndex_ = voiceIndex;
    savedBlock_ = savedBlock;
    workingBlock_ = workingBlock;
    blockBytes_ = std::max(blockBytes, 0);
    // The amount arrays hold 24 floats.
    amountBytes_ = std::clamp(amountBytes, 0, static_cast<int>(sizeof(amounts_)));
}

bool Tone_c::partContext(int part, TonePartContext& context)
{
    Instrument_c* instrument = instrumentHost_ ? instrumentHost_->getInstrument(part) : nullptr;
    if (!instrument) return false;
    instrument->fillPartContext(context);
    return true;
}

// Fills the note-derived floats that registered sources can point at. It returns before touching
// them when the voice is unbound or the part has no instrument, so the previous note's values then
// remain.
void Tone_c::startNote(int part, NoteC_c note, bool reuse, bool legato)
{
    ++routingChanges_;
    TonePartContext context;
    if (owner_ == nullptr || !partContext(part, context)) return;
    partIndex_ = part;
    note_.key = note.key;
    note_.velocity = note.velocity;
    note_.channel = note.channel;
    // Zero makes the first control tick of the note take a smoothing step at once.
    controlTicks_ = 0;

    const float key = static_cast<float>(note.key);
    keyBipolar = key * 2.0f / 127.0f - 1.0f;
    // A signed square, doubled and limited: key 108 gives about 0.98, and from key 109 up it stays
    // at 1. Low keys mirror this towards -1.
    keyCurve = std::clamp(2.0f * keyBipolar * std::fabs(keyBipolar), -1.0f, 1.0f);
    keyFrom60 = (key - 60.0f) / 48.0f;
    keyFrom63 = (key - 63.0f) / 48.0f;
    const float c = context.velocityCurve;
    const float vel = static_cast<float>(note.velocity);
    // Blends an exponential and a linear response. Velocity 64 gives about 0.043 at curve 0, 0.504
    // at curve 1 and 0.27 halfway; velocity 127 gives 1 for every curve.
    velocity = (1.0f - c) * std::exp((vel - 127.0f) * 0.05f) + c * vel / 127.0f;
    velocityBipolar = 2.0f * velocity - 1.0f;

    // Target and smoothed value start equal, so a new note doesn't glide from the pressure of the
    // last one.
    pressureTarget_ = context.pressure;
    pressure_ = context.pressure;
    pressureMinusOne_ = pressure_ - 1.0f;

    alternate = context.alternatingSign;
    // Two separate draws, so the bipolar value isn't just the unipolar one rescaled.
    randomUnipolar = static_cast<float>(os::rand15()) / 32767.0f;
    randomBipolar = static_cast<float>(os::rand15()) * 2.0f / 32767.0f - 1.0f;

    // The group gets key and velocity limited to 0..127, while note_ and the values above keep
    // what was passed in.
    Note_c clamped;
    clamped.key = std::clamp(note.key, 0, 127);
    clamped.velocity = std::clamp(note.velocity, 0, 127);
    PartGroup_c::noteOn(part, clamped, reuse, legato);
    subTickSamples_ = 0;
}

bool Tone_c::render(int /*samples*/)
{
    return true;
}

void Tone_c::setModSource(int id, const float* value, bool steady, bool unipolar, bool offset)
{
    // A null value is refused and the former pointer kept, because the routing lists read sources
    // without a null test.
    if (id < 0 || id >= kSourceCount || value == nullptr) return;
    ++routingChanges_;
    sources_[id] = {value, steady, unipolar, offset};
}

void Tone_c::setModDestination(int id, float* value, bool additive, bool noteStart)
{
    if (id < 0 || id >= kDestinationCount) return;
    ++routingChanges_;
    destinations_[id] = {value, additive, noteStart};
}

void Tone_c::registerAuxDestination(int id, int k, bool additive)
{
    if (id < 0 || id >= kDestinationCount || k < 0 || k >= kSlotCount) return;
    ++routingChanges_;
    destinations_[id] = {&auxWorking_[k], additive, false};
    // The neutral start of each block pass: 0 for a sum, 1 for a product.
    auxBase_[k] = additive ? 0.0f : 1.0f;
    auxCount_ = std::max(auxCount_, k + 1);
}

const float* Tone_c::sourcePointer(int id) const
{
    return id >= 0 && id < kSourceCount ? sources_[id].value : nullptr;
}

float* Tone_c::amountPointer(int slot)
{
    return slot >= 0 && slot < kSlotCount ? &amounts_[slot] : nullptr;
}

float* Tone_c::destinationPointer(int id)
{
    return id >= 0 && id < kDestinationCount ? destinations_[id].value : nullptr;
}

bool Tone_c::isUnipolarSource(int id) const
{
    return id >= 0 && id < kSourceCount && sources_[id].unipolar;
}

bool Tone_c::isOffsetSource(int id) const
{
    return id >= 0 && id < kSourceCount && sources_[id].offset;
}

bool Tone_c::isAdditiveDestination(int id) const
{
    return id >= 0 && id < kDestinationCount && destinations_[id].additive;
}

// Answers whether a slot's contribution can stay fixed for a whole render call. It follows the
// chain backwards, from the slot to those that modulate its amount. A steady slot 0 whose amount
// is modulated by slot 3 from an unsteady source is therefore unsteady too.
bool Tone_c::isSteadySlot(const ParamRowReader* row, int slot, int depth, int sourceFirst,
                          int destFirst, int firstAmountId, int slotCount) const
{
    if (row == nullptr) return false;
    // Also ends the recursion when slots modulate each other's amounts in a circle.
    if (depth > kSteadyRecursionLimit) return true;
    const int source = row->value(sourceFirst + slot);
    // A slot without a source modulates nothing, so it makes no amount unsteady.
    if (source < 0) return true;
    if (!sources_[std::min(source, kSourceCount - 1)].steady) return false;
    // The slot's amount moves within a block when any slot that modulates it
    // does, or the routing would miss those moves.
    for (int i = 0; i < slotCount; ++i)
    {
        // A slot aimed at its own amount is passed over, since its own source was tested above.
        if (i == slot || row->value(destFirst + i) != firstAmountId + slot) continue;
        if (!isSteadySlot(row, i, depth + 1, sourceFirst, destFirst, firstAmountId, slotCount))
            return false;
    }
    return true;
}

namespace
{
class ParameterRow : public ParamRowReader
{
public:
    ParameterRow(const Parameter_c* row, int size) : row_(row), size_(size) {}
    int value(int index) const override
    {
        // Reading outside the row yields -1, which the routing build treats as an unused slot.
        return index >= 0 && index < size_ ? row_[index].getValue() : -1;
    }

private:
    const Parameter_c* row_;
    int size_;
};
} // namespace

void Tone_c::buildRouting(Part_c* matrix, int sourceFirst, int amountFirst, int destFirst,
                          int firstAmountId, int slotCount, int amountIdCount)
{
    // The row is chosen by partIndex_, which startNote sets, so the note start has to come first.
    const Parameter_c* row = matrix != nullptr ? matrix->getParamRow(partIndex_) : nullptr;
    if (row == nullptr || matrix->getParaSet() == nullptr) return;
    const ParameterRow reader(row, matrix->getParaSet()->getParamsPerSet());
    buildRoutingFromRow(&reader, sourceFirst, amountFirst, destFirst, firstAmountId, slotCount,
                        amountIdCount);
}

void Tone_c::buildRoutingFromRow(const ParamRowReader* row, int sourceFirst, int amountFirst,
                                 int destFirst, int firstAmountId, int slotCount, int amountIdCount)
{
    (void)amountFirst; // the amounts are copied into the working amounts per render call
    ++routingChanges_;
    if (row == nullptr) return;
    slotCount = std::clamp(slotCount, 0, kSlotCount);
    amountIdCount = std::clamp(amountIdCount, 0, kSlotCount);

    // Chain depth: a slot modulating slot k's amount sits one deeper than k.
    depth_.fill(0);
    int deepest = 0;
    // Repeats until no depth changes, as a slot may precede or follow the one it modulates. If
    // slot 2 modulates slot 5's amount and slot 5 an ordinary destination, slot 5 stays at 0 and
    // slot 2 gets 1.
    for (bool changed = true; changed;)
    {
        changed = false;
        for (int j = 0; j < slotCount; ++j)
        {
            const int dest = row->value(destFirst + j);
            if (dest < firstAmountId || dest >= firstAmountId + amountIdCount) continue;
            const int k = dest - firstAmountId;
            // The cap ends the loop for circular chains, whose depths would otherwise rise
            // forever.
            const int depth = std::min(depth_[k] + 1, amountIdCount + 1);
            if (depth != depth_[j])
            {
                depth_[j] = depth;
                changed = true;
            }
            deepest = std::max(deepest, depth);
        }
    }

    listCounts_.fill(0);
    // Going from the deepest level down puts a modulating slot ahead of the slot whose amount it
    // changes, within the same list.
    for (int level = deepest; level >= 0; --level)
    {
        for (int j = 0; j < slotCount; ++j)
        {
            const int src = row->value(sourceFirst + j);
            const int dst = row->value(destFirst + j);
            if (src < 0 || dst < 0 || depth_[j] != level) continue;
            const Source& source = sources_[std::min(src, kSourceCount - 1)];
            const Destination& dest = destinations_[std::min(dst, kDestinationCount - 1)];
            // A destination not bound yet is skipped, never written through.
            if (dest.value == nullptr) continue;
            int group;
            // A note-start destination takes this group however its source moves.
            if (dest.noteStart)
                group = kNoteAdd;
            else if (isSteadySlot(row, j, 0, sourceFirst, destFirst, firstAmountId, slotCount))
                group = kBlockAdd;
            else
                group = kTickAdd;
            int list = group;
            // Each group holds three consecutive lists, so the offset picks the form: a block
            // multiply goes to 3 + 1 = 4, a scaled one to 3 + 2 = 5.
            if (!dest.additive) list = group + (scaledMultiply_ && source.unipolar ? 2 : 1);
            int& count = listCounts_[list];
            // Entries hold pointers, so later changes of source or amount take effect without a
            // rebuild. The last place stays free for the empty end entry.
            if (count < kListCapacity - 1)
                lists_[list][count++] = {source.value, &amounts_[j], dest.value};
        }
    }
    for (int l = 0; l < kListCount; ++l)
        lists_[l][listCounts_[l]] = ModRouting{};
}

// Entries run strictly in order, since an earlier one may change the amount a later one reads.
void Tone_c::applyList(int list)
{
    const ModRouting* r = lists_[list].data();
    const int n = listCounts_[list];
    switch (list % 3)
    {
    case 0: // add
        for (int i = 0; i < n; ++i)
            *r[i].destination += *r[i].source * *r[i].amount;
        break;
    case 1: // multiply
        for (int i = 0; i < n; ++i)
            *r[i].destination *= *r[i].source * *r[i].amount + 1.0f;
        break;
    default: // scaled multiply
        for (int i = 0; i < n; ++i)
        {
            // With source 0.25, amount 0.5 gives the factor 0.625 and amount -0.5 gives 0.875. For
            // sources in 0..1, a positive amount reaches 1 at full source and a negative one at
            // zero source.
            const float a = *r[i].amount;
            const float s = *r[i].source;
            *r[i].destination *= a > 0.0f ? 1.0f - (1.0f - s) * a : a * s + 1.0f;
        }
        break;
    }
}

void Tone_c::applyNoteStartModulation()
{
    // Products come before sums here, the reverse of the block and tick passes: a value of 2 with
    // factor 1.5 and addend 1 becomes 4, not 4.5.
    applyList(kNoteMultiply);
    applyList(kNoteAdd);
}

bool Tone_c::tickListsApply() const
{
    return listCounts_[kTickAdd] + listCounts_[kTickMultiply] +
               (scaledMultiply_ ? listCounts_[kTickScaled] : 0) !=
           0;
}

void Tone_c::applyModulation()
{
    // Starting again from the neutral values keeps one block's modulation out of the next.
    auxWorking_ = auxBase_;
    applyList(kBlockAdd);
    applyList(kBlockMultiply);
    if (scaledMultiply_) applyList(kBlockScaled);
    // Ticks put the working values back to these before their lists; with no
    // tick list to apply the values stay as they are, and nothing is kept.
    if (!tickListsApply()) return;
    if (blockBytes_ != 0 && savedBlock_ != nullptr && workingBlock_ != nullptr)
        std::memcpy(savedBlock_, workingBlock_, static_cast<size_t>(blockBytes_));
    if (amountBytes_ != 0)
        std::memcpy(savedAmounts_.data(), amounts_.data(), static_cast<size_t>(amountBytes_));
    auxSaved_ = auxWorking_;
}

void Tone_c::applyTickModulation()
{
    // Runs before the early return, so pressure smoothing advances even without tick routings.
    controlTick();
    if (!tickListsApply()) return;
    if (blockBytes_ != 0)
    {
        if (savedBlock_ != nullptr && workingBlock_ != nullptr)
            std::memcpy(workingBlock_, savedBlock_, static_cast<size_t>(blockBytes_));
        std::memcpy(amounts_.data(), savedAmounts_.data(), static_cast<size_t>(amountBytes_));
        auxWorking_ = auxSaved_;
    }
    applyList(kTickAdd);
    applyList(kTickMultiply);
    if (scaledMultiply_) applyList(kTickScaled);
}

void Tone_c::bindControllerSources(const TonePartContext& part, int wheelId, int wheelSubId,
                                   int pressureId, int pressureSubId)
{
    auto bind = [this, &part](int setting, bool forPressure, int id, int subId)
    {
        const float* const* pair = nullptr;
        // The array is local, but its entries point to members, and only those entries are stored
        // as sources.
        const float* smoothed[2] = {&pressure_, &pressureMinusOne_};
        switch (setting)
        {
        case 0:
            pair = part.modWheel;
            break;
        case 1:
            pair = smoothed;
            break;
        case 2:
            pair = part.breath;
            break;
        case 3:
            pair = part.expression;
            break;
        case 4:
            pair = part.foot;
            break;
        case 5:
        // These four settings share one pair, already chosen in the part context.
        case 6:
        case 7:
        case 8:
            pair = forPressure ? part.pressureSource : part.wheelSource;
            break;
        default:
            return; // the sources stay as they are
        }
        setModSource(id, pair[0], true, true, false);
        // The second source carries the value minus one and is marked as an offset; a negative id
        // leaves it out.
        if (subId >= 0) setModSource(subId, pair[1], true, true, true);
    };
    bind(part.mwSource, false, wheelId, wheelSubId);
    bind(part.atSource, true, pressureId, pressureSubId);
}
