// The one place that knows every slot effect type.
#include "effects/SlotEffectFactory.h"

#include "effects/Chorus6_c.h"
#include "effects/Compressor6_c.h"
#include "effects/Crush6_c.h"
#include "effects/DelayMd6_c.h"
#include "effects/DelayPP6_c.h"
#include "effects/DelaySt6_c.h"
#include "effects/EQ6_c.h"
#include "effects/Flanger6_c.h"
#include "effects/Gator6_c.h"
#include "effects/GloFil6_c.h"
#include "effects/Phaser6_c.h"
#include "effects/Reverb6_c.h"
#include "effects/WahWah6_c.h"

namespace
{
using Maker = std::unique_ptr<VariatorInst_c> (*)(Instrument_c* rack);

// One row of the type table: how the effect is built, and its reaction to a note start, which is
// null for types that have none.
struct SlotEffectType
{
    Maker make;
    SlotEffectFactory::NoteStartHook noteStart;
};

// Takes the rack only to match the Maker signature, so effects that need no song position can
// share the table with the gator.
template <class Effect> std::unique_ptr<VariatorInst_c> plain(Instrument_c*)
{
    return std::make_unique<Effect>();
}

// The same class as type 0; the mode is switched before the object is handed out, so the caller
// needs no special case.
std::unique_ptr<VariatorInst_c> chorus2(Instrument_c*)
{
    auto chorus = std::make_unique<Chorus6_c>();
    chorus->setMode(true);
    return chorus;
}

// The gate steps on the rack's song position.
std::unique_ptr<VariatorInst_c> gator(Instrument_c* rack)
{
    auto gate = std::make_unique<Gator6_c>();
    gate->setTimeSource(rack);
    return gate;
}

// The cast is unchecked: the hook may only be given an object that make built for the same type
// index, here 10.
void gatorNoteStart(VariatorInst_c& effect)
{
    static_cast<Gator6_c&>(effect).raiseResync();
}

// By type index, the order the slots' "Fx Type" counts in.
constexpr SlotEffectType kTypeTable[SlotEffectFactory::kTypes] = {
    {plain<Chorus6_c>, nullptr},  {chorus2, nullptr},           {plain<Compressor6_c>, nullptr},
    {plain<Crush6_c>, nullptr},   {plain<DelayMd6_c>, nullptr}, {plain<DelayPP6_c>, nullptr},
    {plain<DelaySt6_c>, nullptr}, {plain<EQ6_c>, nullptr},      {plain<GloFil6_c>, nullptr},
    {plain<Flanger6_c>, nullptr}, {gator, gatorNoteStart},      {plain<Phaser6_c>, nullptr},
    {plain<Reverb6_c>, nullptr},  {plain<WahWah6_c>, nullptr},
};
} // namespace

std::unique_ptr<VariatorInst_c> SlotEffectFactory::make(int type, Instrument_c* rack)
{
    // The range test keeps the table index within 0 to 13; a type of 14 or -1 gives null instead.
    if (type < 0 || type >= kTypes) return nullptr;
    return kTypeTable[type].make(rack);
}

SlotEffectFactory::NoteStartHook SlotEffectFactory::noteStartHook(int type)
{
    // Null means either an index out of range or a type without a reaction, so a caller has to
    // test the result before calling it.
    return type < 0 || type >= kTypes ? nullptr : kTypeTable[type].noteStart;
}
