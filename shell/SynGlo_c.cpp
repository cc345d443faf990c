/*
 * Describes the synth-wide parameters, held in one set for the whole instance. Both declaring
 * methods end in declareGlobalParameters, which creates the set, fills its definitions by index
 * and then finishes it. A set already declared is returned to the caller untouched. Indexes,
 * ranges and cell widths belong together, so a change to one definition must keep the others in
 * place.
 */
#include "shell/SynGlo_c.h"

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
    // The caller's set count has no effect; a request for 16 sets still creates one.
    declareGlobalParameters(holder);
}

void SynGlo_c::declareGlobalParameters(ParaSet_c*& holder)
{
    createParaSet(holder, 1, kParameterCount);
    ParaSet_c* set = getParaSet();
    // The holder has been passed to createParaSet by now, so leaving early skips only the
    // definitions.
    if (!set || set->isDeclared()) return;
    Parameter_c* p = set->getRow(0);
    const int o = totalOutputs;
    p[0].defineNumeric("Version", "", 0.0f, 200, 9900, 2, 200);
    p[1].defineNumeric("Edit Ins", "", 0.0f, 0, 64, 0, 0);
    p[2].defineOnOff("Undo/Redo", 0);
    // Stored in tenths of a hertz: 4400 is 440.0 Hz, and the limits are 415.3 and 466.2 Hz, about
    // a semitone either way. SettingsSets::takeGlobalTuning divides by 4400, so the default gives
    // an offset of 0.
    p[3].defineNumeric("Glo Tune", "", 0.0f, 4153, 4662, 1, 4400);
    p[4].defineOnOff("Unused CCAssignActive", 0);
    p[5].defineOnOff("Saved or Loaded Presets", 0);
    p[6].defineNumeric("Unused CPU Load", "%", 0.0f, 0, 1000, 1, 0);
    p[7].defineNumeric("Unused", "", 0.0f, 10, 100, 2, 100);
    p[8].defineNumeric("VelCurve", "", 0.0f, 0, 9, 0, 5);
    p[9].defineOnOff("Unused", 0);
    p[10].defineNumeric("keyboard", "", 0.0f, 0, 1000000, 0, 0);
    p[11].defineNumeric("Unused Stereo Outs", "", 0.0f, 0, o, 0, 1);
    p[12].defineNumeric("Unused Mono Outs", "", 0.0f, 0, o, 0, 0);
    // Choices are cut from one text by width, here three cells of five characters. The padding
    // blanks count: without the two after "Pan", the later names would shift.
    p[13].defineEnum("Ins Target", "", 0, 2, 5, 0, "Pan  LevelTune ", nullptr);
    p[14].defineEnum("Unused", "", 0, 2, 8, 0, "CircularLinear  KitVers5", nullptr);
    p[15].defineOnOff("Unused", 0);
    p[16].defineNumeric("Generation Range", "%", 0.0f, 0, 100, 2, 5);
    p[17].defineText("ECS Save Path", false, false);
    p[18].defineText("ECS Load Path", false, false);
    p[19].defineText("Unused Version string to display", false, false);
    p[20].defineNumeric("Unused System Error Code", "", 0.0f, 0, 65535, 0, 0);
    p[21].defineOnOff("Unused SynthEdited", 0);
    p[22].defineOnOff("Choke", 1);
    p[23].defineEnum("Sample Display", "", 0, 1, 4, 0, "Off Norm", nullptr);
    p[24].defineText("Kit Name Display", true, true);
    p[25].defineNumeric("Edit Page", "", 0.0f, 0, 99, 0, 0);
    p[26].defineNumeric("Unused Multi Program", "", 0.0f, 0, 207, 0, 0);
    p[27].defineNumeric("Unused Multi Bank", "", 0.0f, 0, 207, 0, 0);
    p[28].defineDecibel("Master Vol", -24, 6, 0, true);
    p[29].defineText("Unused Multi Save", false, false);
    p[30].defineText("Unused Multi Load", false, false);
    p[31].defineNumeric("Pitch Bend Up Amount", "semitones", 0.0f, 0, 24, 0, 2);
    // Starts at -1, so value 0 is the second cell and 24 the twenty-sixth.
    p[32].defineEnum("Pitch Bend Down Amount", "semitones", -1, 24, 4, -1, kPitchBendDownCells,
                     nullptr);
    // Both names are exactly 12 characters long, so they need no blank between them.
    p[33].defineEnum("MIDI CC Mode", "", 0, 1, 12, 1, "receive onlyreceive+send", nullptr);
    p[34].defineOnOff("Lock Arp to Song Position", 1);
    set->finishDeclaration();
}
