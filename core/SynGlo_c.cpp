/*
 * Declares the synth-wide settings as a single set, whichever of the two declaration methods is
 * called. declareParameters drops its set count and forwards to declareGlobalParameters, which
 * creates the set and applies a constant table. Columns 11 and 12 are missing from that table
 * because their upper limit is the instance's output total, so they are defined afterwards, before
 * the declaration is finished.
 */
#include "core/SynGlo_c.h"

#include "core/ParaDecl.h"
#include "core/ParaSet_c.h"

namespace
{

constexpr uint32_t kSyg0 = Part_c::makeTypeCode("SYG0");

} // namespace

SynGlo_c::SynGlo_c(int totalOutputs) : totalOutputs(totalOutputs) {}

uint32_t SynGlo_c::getTypeId() const
{
    return kSyg0;
}

void SynGlo_c::declareParameters(ParaSet_c*& holder, int setCount)
{
    (void)setCount; // one set for the whole instance
    declareGlobalParameters(holder);
}

void SynGlo_c::declareGlobalParameters(ParaSet_c*& holder)
{
    // Enumeration texts are cut into cells of equal width, so the padding spaces count: "Pan
    // LevelTune " is three cells of 5 for the values 0 to 2. Where the range starts at -1, the
    // cell index is the value plus one: in the pitch-bend list -1 is "link" and 2 is the fourth
    // cell. Changing a label means keeping its width, or the labels after it shift.
    static constexpr ParaDecl kColumns[] = {
        pd::numeric(0, "Version", "", 0.0f, 200, 9900, 2, 200),
        pd::numeric(1, "Edit Ins", "", 0.0f, 0, 64, 0, 0),
        pd::onOff(2, "Undo/Redo", 0),
        pd::numeric(3, "Glo Tune", "", 0.0f, 4153, 4662, 1, 4400),
        pd::onOff(4, "Unused CCAssignActive", 0),
        pd::onOff(5, "Saved or Loaded Presets", 0),
        pd::numeric(6, "Unused CPU Load", "%", 0.0f, 0, 1000, 1, 0),
        pd::numeric(7, "Unused", "", 0.0f, 10, 100, 2, 100),
        pd::numeric(8, "VelCurve", "", 0.0f, 0, 9, 0, 5),
        pd::onOff(9, "Unused", 0),
        pd::numeric(10, "keyboard", "", 0.0f, 0, 1000000, 0, 0),
        pd::enumeration(13, "Ins Target", "", 0, 2, 5, 0, "Pan  LevelTune "),
        pd::enumeration(14, "Unused", "", 0, 2, 8, 0, "CircularLinear  KitVers5"),
        pd::onOff(15, "Unused", 0),
        pd::numeric(16, "Generation Range", "%", 0.0f, 0, 100, 2, 5),
        pd::text(17, "ECS Save Path", false, false),
        pd::text(18, "ECS Load Path", false, false),
        pd::text(19, "Unused Version string to display", false, false),
        pd::numeric(20, "Unused System Error Code", "", 0.0f, 0, 65535, 0, 0),
        pd::onOff(21, "Unused SynthEdited", 0),
        pd::onOff(22, "Choke", 1),
        pd::enumeration(23, "Sample Display", "", 0, 1, 4, 0, "Off Norm"),
        pd::text(24, "Kit Name Display", true, true),
        pd::numeric(25, "Edit Page", "", 0.0f, 0, 99, 0, 0),
        pd::numeric(26, "Unused Multi Program", "", 0.0f, 0, 207, 0, 0),
        pd::numeric(27, "Unused Multi Bank", "", 0.0f, 0, 207, 0, 0),
        pd::decibel(28, "Master Vol", -24, 6, 0, true),
        pd::text(29, "Unused Multi Save", false, false),
        pd::text(30, "Unused Multi Load", false, false),
        pd::numeric(31, "Pitch Bend Up Amount", "semitones", 0.0f, 0, 24, 0, 2),
        pd::enumeration(32, "Pitch Bend Down Amount", "semitones", -1, 24, 4, -1,
                        kPitchBendDownCells),
        pd::enumeration(33, "MIDI CC Mode", "", 0, 1, 12, 1, "receive onlyreceive+send"),
        pd::onOff(34, "Lock Arp to Song Position", 1),
    };
    static_assert(pd::fitsColumns(kColumns, kParameterCount));
    createParaSet(holder, 1, kParameterCount);
    ParaSet_c* set = getParaSet();
    // A set that was declared earlier keeps its ranges, including output limits taken from the
    // instance that declared it.
    if (!set || set->isDeclared()) return;
    pd::apply(*set, kColumns);
    // The output counts' tops follow the instance's outputs.
    Parameter_c* p = set->getRow(0);
    // Both columns get the combined total as their top, not their own share: eight stereo pairs
    // and four mono outputs make each run from 0 to 12.
    const int o = totalOutputs;
    p[11].defineNumeric("Unused Stereo Outs", "", 0.0f, 0, o, 0, 1);
    p[12].defineNumeric("Unused Mono Outs", "", 0.0f, 0, o, 0, 0);
    set->finishDeclaration();
}
