/*
 * Declares one wide set of sound parameters, covering generators, Var stages, envelopes, effects,
 * modulation slots and routing, and carries the values of three retired columns over to their
 * successors. Choice columns get their text from strings of fixed-width cells, with further lists
 * for the spellings of older sounds. Most columns come from a compile-time table; the modulation
 * sources and destinations are added afterwards from lists parsed at run time. Once the set is
 * declared, onParamChanged() looks for a value in a retired column, moves it to the new column and
 * puts the old one back to its empty mark.
 */
#include "import/BrunholtGlo_c.h"

#include "core/ParaDecl.h"
#include "core/ParaSet_c.h"
#include "core/Parameter_c.h"

#include <algorithm>
#include <string>

namespace
{

// Modulation sources: the current name, then the two older names (equal to
// it except for the aftertouch entry), end of row. Entry 0 of the table is
// index -1.
const char* const kSourceRows[] = {"      - - -     ",
                                   "      - - -     ",
                                   "      - - -     ",
                                   nullptr, //
                                   "Note played Exp ",
                                   "Note played Exp ",
                                   "Note played Exp ",
                                   nullptr, //
                                   "Note played Lin ",
                                   "Note played Lin ",
                                   "Note played Lin ",
                                   nullptr, //
                                   "Velocity        ",
                                   "Velocity        ",
                                   "Velocity        ",
                                   nullptr, //
                                   "Aftertouch      ",
                                   "Aftertouch(poly)",
                                   "Aftertouch(mono)",
                                   nullptr, //
                                   "Pitch Wheel     ",
                                   "Pitch Wheel     ",
                                   "Pitch Wheel     ",
                                   nullptr, //
                                   "Modulation Wheel",
                                   "Modulation Wheel",
                                   "Modulation Wheel",
                                   nullptr, //
                                   "BreathController",
                                   "BreathController",
                                   "BreathController",
                                   nullptr, //
                                   "Foot Controller ",
                                   "Foot Controller ",
                                   "Foot Controller ",
                                   nullptr, //
                                   "ExpressionContr ",
                                   "ExpressionContr ",
                                   "ExpressionContr ",
                                   nullptr, //
                                   "CC16 Controller ",
                                   "CC16 Controller ",
                                   "CC16 Controller ",
                                   nullptr, //
                                   "CC17 Controller ",
                                   "CC17 Controller ",
                                   "CC17 Controller ",
                                   nullptr, //
                                   "CC18 Controller ",
                                   "CC18 Controller ",
                                   "CC18 Controller ",
                                   nullptr, //
                                   "CC19 Controller ",
                                   "CC19 Controller ",
                                   "CC19 Controller ",
                                   nullptr, //
                                   "LFO 1           ",
                                   "LFO 1           ",
                                   "LFO 1           ",
                                   nullptr, //
                                   "LFO 2           ",
                                   "LFO 2           ",
                                   "LFO 2           ",
                                   nullptr, //
                                   "LFO 3           ",
                                   "LFO 3           ",
                                   "LFO 3           ",
                                   nullptr, //
                                   "LFO 4           ",
                                   "LFO 4           ",
                                   "LFO 4           ",
                                   nullptr, //
                                   "Osc 1 Envelope  ",
                                   "Osc 1 Envelope  ",
                                   "Osc 1 Envelope  ",
                                   nullptr, //
                                   "Osc 2 Envelope  ",
                                   "Osc 2 Envelope  ",
                                   "Osc 2 Envelope  ",
                                   nullptr, //
                                   "Osc 3 Envelope  ",
                                   "Osc 3 Envelope  ",
                                   "Osc 3 Envelope  ",
                                   nullptr, //
                                   "Osc 4 Envelope  ",
                                   "Osc 4 Envelope  ",
                                   "Osc 4 Envelope  ",
                                   nullptr, //
                                   "Mod-Envelope    ",
                                   "Mod-Envelope    ",
                                   "Mod-Envelope    ",
                                   nullptr, //
                                   "Fil-1-Envelope  ",
                                   "Fil-1-Envelope  ",
                                   "Fil-1-Envelope  ",
                                   nullptr, //
                                   "Fil-2-Envelope  ",
                                   "Fil-2-Envelope  ",
                                   "Fil-2-Envelope  ",
                                   nullptr, //
                                   "Amp-Envelope    ",
                                   "Amp-Envelope    ",
                                   "Amp-Envelope    ",
                                   nullptr, //
                                   "Arpeggiator     ",
                                   "Arpeggiator     ",
                                   "Arpeggiator     ",
                                   nullptr, //
                                   nullptr};

// Modulation destinations: the current name, the older name, end of row.
// Entry 0 of the table is index -1.
const char* const kDestinationRows[] = {"      - - -     ",
                                        "      - - -     ",
                                        nullptr, //
                                        "Osc 1$Amplitude ",
                                        "Amplitude Osc 1 ",
                                        nullptr, //
                                        "Osc 1$Pitch     ",
                                        "Pitch Osc 1     ",
                                        nullptr, //
                                        "Osc 1$Symmetry  ",
                                        "Pulsewidth Osc 1",
                                        nullptr, //
                                        "Osc 1$Balance   ",
                                        "Balance Osc 1   ",
                                        nullptr, //
                                        "Osc 2$Amplitude ",
                                        "Amplitude Osc 2 ",
                                        nullptr, //
                                        "Osc 2$Pitch     ",
                                        "Pitch Osc 2     ",
                                        nullptr, //
                                        "Osc 2$Symmetry  ",
                                        "Pulsewidth Osc 2",
                                        nullptr, //
                                        "Osc 2$Balance   ",
                                        "Balance Osc 2   ",
                                        nullptr, //
                                        "Osc 3$Amplitude ",
                                        "Amplitude Osc 3 ",
                                        nullptr, //
                                        "Osc 3$Pitch     ",
                                        "Pitch Osc 3     ",
                                        nullptr, //
                                        "Osc 3$Symmetry  ",
                                        "Pulsewidth Osc 3",
                                        nullptr, //
                                        "Osc 3$Balance   ",
                                        "Balance Osc 3   ",
                                        nullptr, //
                                        "Osc 4$Amplitude ",
                                        "Amplitude Osc 4 ",
                                        nullptr, //
                                        "Osc 4$Pitch     ",
                                        "Pitch Osc 4     ",
                                        nullptr, //
                                        "Osc 4$Symmetry  ",
                                        "Pulsewidth Osc 4",
                                        nullptr, //
                                        "Osc 4$Balance   ",
                                        "Balance Osc 4   ",
                                        nullptr, //
                                        "Fil 1$Cutoff    ",
                                        "Cutoff Filter 1 ",
                                        nullptr, //
                                        "Fil 1$Resonance ",
                                        "Resonance Filt 1",
                                        nullptr, //
                                        "Fil 1$Panning   ",
                                        "Filter 1 Panning",
                                        nullptr, //
                                        "Fil 1$Saturation",
                                        "Filter 1 Saturat",
                                        nullptr, //
                                        "Fil 2$Cutoff    ",
                                        "Cutoff Filter 2 ",
                                        nullptr, //
                                        "Fil 2$Resonance ",
                                        "Resonance Filt 2",
                                        nullptr, //
                                        "Fil 2$Panning   ",
                                        "Filter 2 Panning",
                                        nullptr, //
                                        "Fil 2$Saturation",
                                        "Filter 2 Saturat",
                                        nullptr, //
                                        "Matrix$Depth 1  ",
                                        "ModulationDepth1",
                                        nullptr, //
                                        "Matrix$Depth 2  ",
                                        "ModulationDepth2",
                                        nullptr, //
                                        "Matrix$Depth 3  ",
                                        "ModulationDepth3",
                                        nullptr, //
                                        "Matrix$Depth 4  ",
                                        "ModulationDepth4",
                                        nullptr, //
                                        "LFO$Speed 1     ",
                                        "LFO 1 Speed     ",
                                        nullptr, //
                                        "LFO$Speed 2     ",
                                        "LFO 2 Speed     ",
                                        nullptr, //
                                        "LFO$Speed 3     ",
                                        "LFO 3 Speed     ",
                                        nullptr, //
                                        "LFO$Speed 4     ",
                                        "LFO 4 Speed     ",
                                        nullptr, //
                                        "EnvMod$Attack   ",
                                        "EnvMod Attack   ",
                                        nullptr, //
                                        "EnvMod$Decay    ",
                                        "EnvMod Decay    ",
                                        nullptr, //
                                        "EnvMod$Release  ",
                                        "EnvMod Release  ",
                                        nullptr, //
                                        "EnvF1 $Attack   ",
                                        "EnvF1  Attack   ",
                                        nullptr, //
                                        "EnvF1 $Decay    ",
                                        "EnvF1  Decay    ",
                                        nullptr, //
                                        "EnvF1 $Release  ",
                                        "EnvF1  Release  ",
                                        nullptr, //
                                        "EnvF2 $Attack   ",
                                        "EnvF2  Attack   ",
                                        nullptr, //
                                        "EnvF2 $Decay    ",
                                        "EnvF2  Decay    ",
                                        nullptr, //
                                        "EnvF2 $Release  ",
                                        "EnvF2  Release  ",
                                        nullptr, //
                                        "EnvAmp$Attack   ",
                                        "EnvAmp Attack   ",
                                        nullptr, //
                                        "EnvAmp$Decay    ",
                                        "EnvAmp Decay    ",
                                        nullptr, //
                                        "EnvAmp$Release  ",
                                        "EnvAmp Release  ",
                                        nullptr, //
                                        "Main $Filter Bal",
                                        "Filter Balance  ",
                                        nullptr, //
                                        "Main $Amplitude ",
                                        "Main Amplitude  ",
                                        nullptr, //
                                        "Main $Pitch     ",
                                        "Main Pitch      ",
                                        nullptr, //
                                        nullptr};

// The literals join into one string of 14-character cells, and the value picks the cell: value 2
// starts at character 28, " Noise". A cell that is one character too long or too short shifts
// every name after it, so the padding matters as much as the words.
const char kGenTypeNames[] = " Analog       "
                             " Digital      "
                             " Noise        "
                             " Audio Input  ";
// Cell for cell the older names of the same values, so "Digital2" still stands for 1 and
// "Mr.Noise" for 2. The order has to follow the current list, and a new type must not be put
// between existing ones.
const char kGenTypeOld1[] = "Analog        "
                            "Digital2      "
                            "Mr.Noise      "
                            "Audio Input   ";
// The spelling in capitals covers values 0 to 2.
const char kGenTypeOld2[] = "ANALOG        "
                            "DIGITAL       "
                            "NOISE         ";
// The null pointer ends the list of older spellings; a further spelling goes in front of it. The
// four generator type columns share this list.
const char* const kGenTypeOld[] = {kGenTypeOld1, kGenTypeOld2, nullptr};

// These cells are 16 characters wide, not 14 as for the generators, and the width given in the two
// Var type declarations has to agree.
const char kVarTypeNames[] = " Silk           "
                             " Cream          "
                             " Scream         "
                             " Comb           ";
// Only the first two names differ from the current list: "Brivex" is value 0, now "Silk", and
// "Tovan3" is value 1, now "Cream". The last two cells are repeated unchanged so that the list
// still has one cell for each value.
const char kVarTypeOld1[] = " Brivex         "
                            " Tovan3         "
                            " Scream         "
                            " Comb           ";
// Shared by both Var type columns, and ended by null like the generators' list.
const char* const kVarTypeOld[] = {kVarTypeOld1, nullptr};

// Two cells of 14 characters for values 0 and 1, used by all eight envelope type columns.
const char kEnvTypeNames[] = " ADSFR        "
                             " 5 Stage      ";
// The same words as in the current list, but starting at the first character of the cell instead
// of the second. The blank moves to the end, so the width stays 14.
const char kEnvTypeOld1[] = "ADSFR         "
                            "5 Stage       ";
// One older spelling, then the closing null.
const char* const kEnvTypeOld[] = {kEnvTypeOld1, nullptr};

// Twelve cells of 14 characters for values 0 to 11, shared by the four effect slots. Here the
// current names start at the first character and the older ones have the leading blank, the
// reverse of the envelope types. A new effect belongs at the end, with the maximum of 11 raised in
// all four declarations, since the place in this string is the stored value.
const char kEffTypeNames[] = "Delay         "
                             "Chorus        "
                             "Chorus 2      "
                             "Phaser        "
                             "Flanger       "
                             "Filter        "
                             "Reverb        "
                             "StDelay       "
                             "Gator         "
                             "WahWah        "
                             "Compressor    "
                             "LoFi          ";
// Older sounds aligned the cells one blank further in; the first of them
// had neither the second chorus nor the flanger, the next no flanger yet.
const char kEffTypeOld1[] = " Delay        "
                            " Chorus       "
                            "XXXXXXXXXXXXXX"
                            " Phaser       "
                            "XXXXXXXXXXXXXX"
                            " Filter       "
                            " Reverb       "
                            " StDelay      "
                            " Gator        "
                            " WahWah       "
                            " Compressor   "
                            " LoFi         ";
// The row of X's fills the place of value 4, the flanger, so that " Filter" stays in cell 5 as in
// the current list. Without the filler, the filter and everything after it would stand one value
// too low. The list above does the same for value 2 as well.
const char kEffTypeOld2[] = " Delay        "
                            " Chorus       "
                            " Chorus 2     "
                            " Phaser       "
                            "XXXXXXXXXXXXXX"
                            " Filter       "
                            " Reverb       "
                            " StDelay      "
                            " Gator        "
                            " WahWah       "
                            " Compressor   "
                            " LoFi         ";
// Both older lists have the full twelve cells, so a value means the same effect in either of them
// and in the current names.
const char* const kEffTypeOld[] = {kEffTypeOld1, kEffTypeOld2, nullptr};

// Entries 1..13.
const char kVoicesNames[] = "mono  2   3   4   5   6   7   8   9  10  11  12 all ";
// Differs from the current names only in the capitals of "Mono" and "All". Because the values
// start at 1, value v sits in cell v - 1 of 4 characters: 10 voices is cell 9, from character 36,
// and 13 is the last cell, from character 48.
const char kVoicesOld1[] = "Mono  2   3   4   5   6   7   8   9  10  11  12 All ";
// A single older spelling and the closing null.
const char* const kVoicesOld[] = {kVoicesOld1, nullptr};

// Each string holds two cells of 4 characters: value 0 leads to the next effect and value 1 to the
// output. Slot 0 offers "Fx 2" because the names count from one while the slots count from zero.
// There are three strings for four effects, as the last effect has no next one to lead to.
constexpr const char* kFxRouteNames[] = {"Fx 2Out ", "Fx 3Out ", "Fx 4Out "};

// Curve argument for the numeric columns whose unit is not Hz or cent.
constexpr float kLinear = 0.0f;
// Curve argument for the columns in Hz and cent: the two cutoffs, the old and new spreads, AnaSpe
// and AnaDri.
constexpr float kFrequencyCurve = 4.0f;

} // namespace

// Creates the set, fills in the fixed columns, adds the modulation columns and finally resets all
// values. A set that is already declared is left as it is. Similar slots are written out one by
// one where their limits or defaults differ: generators 0 and 2 accept routes 0 to 4, but 1 and 3
// only 0 to 3; Var 0 accepts routes 0 to 5, but Var 1 starts at 1. The retired columns stay in the
// table, since onParamChanged() still reads them, and they carry the same labels as their
// successors.
void BrunholtGlo_c::declareParameters(ParaSet_c*& holder, int setCount)
{
    // The modulation sources and destinations are declared below the table:
    // their lists, with the older names, are built at run time.
    static constexpr ParaDecl kColumns[] = {
        pd::numeric(kVersion, "Version", "", kLinear, 200, 9900, 2, 200),
        pd::text(kPrgName, "PrgName", false, false),
        pd::decibel(kMainVol, "Main Vol.", -30, 6, -30, true),
        pd::note(kScaleCentre, "Scal.Centr", 24, 108, 0, 60),
        pd::numeric(kFirstModAmount, "Mod.Amount", "", kLinear, -10000, 10000, 4, 0)
            .forColumns(kModSlots),
        pd::onOff(kDmVol, "DMVol", 1),
        pd::onOff(kDmVel, "DMVel", 1),
        pd::onOff(kDmWheel, "DMWh ", 1),
        pd::text(kFirstUnused, "Unused", false, false).forColumns(2),
        pd::onOff(kFirstLfoPerm + 0, "LFO0 Perm", 0),
        pd::onOff(kFirstLfoPerm + 1, "LFO1 Perm", 0),
        pd::onOff(kFirstLfoPerm + 2, "LFO2 Perm", 0),
        pd::onOff(kFirstLfoPerm + 3, "LFO3 Perm", 0),
        // Only the first generator may take the audio input.
        pd::enumeration(kFirstGenType, "Gen 0 Type", "", 0, 3, 14, 1, kGenTypeNames, kGenTypeOld),
        pd::onOff(kFirstGenOn, "Gen 0 On", 1),
        pd::numeric(kFirstGenRoute, "Gen 0 Route", "", kLinear, 0, 4, 0, 0),
        pd::decibel(kFirstGenVolume, "Gen0 Vol.", -42, 0, -30, true),
        pd::enumeration(kFirstGenType + kGenStride, "Gen 1 Type", "", 0, 2, 14, 1, kGenTypeNames,
                        kGenTypeOld),
        pd::onOff(kFirstGenOn + kGenStride, "Gen 1 On", 0),
        pd::numeric(kFirstGenRoute + kGenStride, "Gen 1 Route", "", kLinear, 0, 3, 0, 0),
        pd::decibel(kFirstGenVolume + kGenStride, "Gen1 Vol.", -42, 0, -30, true),
        pd::enumeration(kFirstGenType + kGenStride * 2, "Gen 2 Type", "", 0, 2, 14, 1,
                        kGenTypeNames, kGenTypeOld),
        pd::onOff(kFirstGenOn + kGenStride * 2, "Gen 2 On", 0),
        pd::numeric(kFirstGenRoute + kGenStride * 2, "Gen 2 Route", "", kLinear, 0, 4, 0, 0),
        pd::decibel(kFirstGenVolume + kGenStride * 2, "Gen2 Vol.", -42, 0, -30, true),
        pd::enumeration(kFirstGenType + kGenStride * 3, "Gen 3 Type", "", 0, 2, 14, 1,
                        kGenTypeNames, kGenTypeOld),
        pd::onOff(kFirstGenOn + kGenStride * 3, "Gen 3 On", 0),
        pd::numeric(kFirstGenRoute + kGenStride * 3, "Gen 3 Route", "", kLinear, 0, 3, 0, 0),
        pd::decibel(kFirstGenVolume + kGenStride * 3, "Gen3 Vol.", -42, 0, -30, true),
        pd::enumeration(kVar0Type, "Var 0 Type", "", 0, 3, 16, 1, kVarTypeNames, kVarTypeOld),
        pd::onOff(kVar0On, "Var 0 On", 1),
        pd::numeric(kVar0Route, "Var 0 Route", "", kLinear, 0, 5, 0, 1),
        pd::enumeration(kVar0Type + kVarStride, "Var 1 Type", "", 0, 3, 16, 1, kVarTypeNames,
                        kVarTypeOld),
        pd::onOff(kVar0On + kVarStride, "Var 1 On", 0),
        pd::numeric(kVar0Route + kVarStride, "Var 1 Route", "", kLinear, 1, 5, 0, 1),
        pd::numeric(kOldVarBalance, "Var01Bal", "", kLinear, -100, 100, 2, 0),
        pd::numeric(kEnvDepth0, "EnvDepth0", "", kLinear, 0, 100, 2, 100),
        pd::onOff(kEnvInv0, "EnvInv0", 0),
        pd::numeric(kEnvDepth0 + kEnvStride, "EnvDepth1", "", kLinear, 0, 100, 2, 100),
        pd::onOff(kEnvInv0 + kEnvStride, "EnvInv1", 0),
        pd::enumeration(kGenSel, "Gen Sel", "", 0, 1, 2, 0, "1324"),
        pd::enumeration(kEnvSel, "Env Sel", "", 0, 7, 2, 7, "O1O2O3O4P V1V2A "),
        pd::enumeration(kModSel, "Mod Sel", "", 0, 5, 1, 4, "1234XA"),
        pd::enumeration(kFirstEnvType + 0, "Env 0 Type", "", 0, 1, 14, 0, kEnvTypeNames,
                        kEnvTypeOld),
        pd::enumeration(kFirstEnvType + 1, "Env 1 Type", "", 0, 1, 14, 0, kEnvTypeNames,
                        kEnvTypeOld),
        pd::enumeration(kFirstEnvType + 2, "Env 2 Type", "", 0, 1, 14, 0, kEnvTypeNames,
                        kEnvTypeOld),
        pd::enumeration(kFirstEnvType + 3, "Env 3 Type", "", 0, 1, 14, 0, kEnvTypeNames,
                        kEnvTypeOld),
        pd::enumeration(kFirstEnvType + 4, "Env 4 Type", "", 0, 1, 14, 0, kEnvTypeNames,
                        kEnvTypeOld),
        pd::enumeration(kFirstEnvType + 5, "Env 5 Type", "", 0, 1, 14, 0, kEnvTypeNames,
                        kEnvTypeOld),
        pd::enumeration(kFirstEnvType + 6, "Env 6 Type", "", 0, 1, 14, 0, kEnvTypeNames,
                        kEnvTypeOld),
        pd::enumeration(kFirstEnvType + 7, "Env 7 Type", "", 0, 1, 14, 0, kEnvTypeNames,
                        kEnvTypeOld),
        pd::enumeration(kEff0Type, "Eff 0 Type", "", 0, 11, 14, 0, kEffTypeNames, kEffTypeOld),
        pd::onOff(kEff0On, "Eff 0 On", 0),
        pd::enumeration(kEff1Type, "Eff 1 Type", "", 0, 11, 14, 1, kEffTypeNames, kEffTypeOld),
        pd::onOff(kEff1On, "Eff 1 On", 0),
        pd::numeric(kExactness, "Exactness", "%", kLinear, 90, 100, 2, 100),
        pd::enumeration(kSv0Type, "SV 0 Type", "", 0, 3, 2, 0, "LPHPBPBR"),
        pd::enumeration(kSv0Mode, "SV 0 Mode", "", 0, 1, 2, 0, "1224"),
        pd::enumeration(kSv0Type + 2, "SV 1 Type", "", 0, 3, 2, 0, "LPHPBPBR"),
        pd::enumeration(kSv0Mode + 2, "SV 1 Mode", "", 0, 1, 2, 0, "1224"),
        pd::enumeration(kVoices, "Voices", "", 1, 13, 4, 13, kVoicesNames, kVoicesOld)
            .maxIsInfinite(),
        pd::onOff(kEnvLegato, "Env-Legato", 0),
        pd::numeric(kVar0Pan, "Var0Pan", "", kLinear, -100, 100, 2, 0),
        pd::numeric(kVar0Pan + 1, "Var1Pan", "", kLinear, -100, 100, 2, 0),
        pd::numeric(kVelToVol, "Vel->Vol", "%", kLinear, 0, 100, 2, 100),
        pd::numeric(kVelToF1Cut, "Vel->F1Cut", "%", kLinear, 0, 100, 2, 0),
        pd::numeric(kVelToF2Cut, "Vel->F2Cut", "%", kLinear, 0, 100, 2, 0),
        pd::numeric(kOldSpread, "Spread", "cent", kFrequencyCurve, 0, kOldSpreadUnset, 2,
                    kOldSpreadUnset),
        pd::onOff(kSync1From0, "Sync 1 from 0", 0),
        pd::onOff(kSync3From2, "Sync 3 from 2", 0),
        pd::numeric(kVarBalance, "Var01Bal", "", kLinear, -100, 100, 2, 0),
        pd::numeric(kCutoffF0, "Cutoff    F0", "Hz", kFrequencyCurve, 40, 20000, 0, 20000),
        pd::numeric(kResonanceF0, "Resonance F0", "%", kLinear, 0, 100, 0, 0),
        pd::numeric(kKeytrackF0, "Keytrack  F0", "%", kLinear, 0, 100, 2, 0),
        pd::numeric(kCutoffF0 + 3, "Cutoff    F1", "Hz", kFrequencyCurve, 40, 20000, 0, 20000),
        pd::numeric(kResonanceF0 + 3, "Resonance F1", "%", kLinear, 0, 100, 0, 0),
        pd::numeric(kKeytrackF0 + 3, "Keytrack  F1", "%", kLinear, 0, 100, 2, 0),
        pd::onOff(kFirstLfoPermRetrigger + 0, "LFO0 Perm Retrigger", 0),
        pd::onOff(kFirstLfoPermRetrigger + 1, "LFO1 Perm Retrigger", 0),
        pd::onOff(kFirstLfoPermRetrigger + 2, "LFO2 Perm Retrigger", 0),
        pd::onOff(kFirstLfoPermRetrigger + 3, "LFO3 Perm Retrigger", 0),
        pd::numeric(kOldFx0Route, "Fx 0 Route", "", kLinear, 0, 2, 0, kOldFx0RouteUnset),
        pd::enumeration(kFirstFxRoute + 0, "Fx 0 Route", "", 0, 1, 4, 0, kFxRouteNames[0]),
        pd::enumeration(kFirstFxRoute + 1, "Fx 1 Route", "", 0, 1, 4, 0, kFxRouteNames[1]),
        pd::enumeration(kFirstFxRoute + 2, "Fx 2 Route", "", 0, 1, 4, 0, kFxRouteNames[2]),
        pd::numeric(kLayersUsed, "Layers used", "", kLinear, 0, 4, 0, 1),
        pd::numeric(kAnaSpe, "AnaSpe", "Hz", kFrequencyCurve, 1, 10000, 4, 204),
        pd::numeric(kAnaDri, "AnaDri", "cent", kFrequencyCurve, 0, 10000, 3, 0),
        pd::enumeration(kFxSel, "Fx Sel", "", 0, 3, 1, 0, "1234"),
        pd::enumeration(kEff2Type, "Eff 2 Type", "", 0, 11, 14, 0, kEffTypeNames, kEffTypeOld),
        pd::onOff(kEff2On, "Eff 2 On", 0),
        pd::enumeration(kEff3Type, "Eff 3 Type", "", 0, 11, 14, 1, kEffTypeNames, kEffTypeOld),
        pd::onOff(kEff3On, "Eff 3 On", 0),
        pd::numeric(kFirstSpread, "Spread", "cent", kFrequencyCurve, 0, 5000, 2, 0)
            .forColumns(kGenerators),
        pd::numeric(kMatrixSel, "MatrixSel", "", kLinear, 0, 1, 0, 0),
    };
    // Checks the table against the column count while compiling, so a column number that does not
    // fit stops the build instead of showing up at run time.
    static_assert(pd::fitsColumns(kColumns, kParamCount));
    // The set is made for kParamCount columns, which includes the modulation sources and
    // destinations that the table above leaves out.
    createParaSet(holder, setCount, kParamCount);
    ParaSet_c* set = getParaSet();
    // The check for a declared set must come before everything below: going on would define its
    // columns again and end in resetAll(), which would overwrite the values it already holds.
    if (!set || set->isDeclared()) return;
    // The modulation columns are defined through the parameters of row 0, indexed by column
    // number.
    Parameter_c* p = set->getRow(0);
    // Without a first row there is nothing to index, so the function leaves before any column is
    // defined.
    if (!p) return;
    // Both lists have to be parsed before the loop below, which passes their names on to
    // defineEnum(). A source row is three names and a null, and one more null ends the table. The
    // 27 rows stand for -1 to 25: "Velocity" is the fourth row and so value 2, and "Arpeggiator"
    // is the last, value 25.
    sourceNames_.parse(kSourceRows, 0);
    // A destination row has one older name instead of two. The 48 rows stand for -1 to 46, with
    // four rows for each oscillator: "Osc 2$Pitch" is row 6 counted from zero, hence value 5, and
    // "Fil 1$Cutoff" is value 16. A new destination goes at the end, or the values behind it
    // change their meaning.
    destinationNames_.parse(kDestinationRows, 0);
    // Fills in the table's columns; the modulation columns are still undefined after this.
    pd::apply(*set, kColumns);
    // Every slot gets the same two choices, so the name lists are built once and shared by all
    // slots. The amount that belongs to a slot is already in the table, as kFirstModAmount
    // repeated over kModSlots columns.
    for (int k = 0; k < kModSlots; ++k)
    {
        // The range -1 to 25 must match the number of rows in kSourceRows, and 16 is the width of
        // each name. The default -1 is the "- - -" entry, so a slot has no source after a reset.
        p[kFirstModSource + k].defineEnum("Mod.Source", "", -1, 25, 16, -1, sourceNames_.getNames(),
                                          sourceNames_.getAltNames());
        // The same scheme for destinations, with 46 as the last row of kDestinationRows. Adding a
        // row there means raising this maximum too.
        p[kFirstModDest + k].defineEnum("Mod.Dest.", "", -1, 46, 16, -1,
                                        destinationNames_.getNames(),
                                        destinationNames_.getAltNames());
    }
    // Comes after the loop, so that the modulation columns are part of the finished declaration. A
    // further column has to be defined above this line.
    set->finishDeclaration();
    // Comes last because the defaults are known only once all columns are defined. Afterwards
    // generator 0 and Var 0 are on, the other generators, Var 1 and the four effects are off, the
    // generators have type 1, "Digital", and Voices is at 13, "all".
    set->resetAll();
}

// Moves values from the three retired columns to the columns that replaced them. Each block works
// alike: read the old column, stop if it holds its empty mark, write the new column, then put the
// mark back. Restoring the mark is what makes the move happen once. If the old value stayed, the
// next call for all columns would write it again over whatever the new column had been set to
// since.
void BrunholtGlo_c::onParamChanged(int set, int parameter)
{
    // The base class handles the change first, while the old column still holds the value it was
    // given.
    Part_c::onParamChanged(set, parameter);
    // The parameters of this one set; the moves below stay within it and do not touch other sets.
    Parameter_c* p = getParamRow(set);
    // Stops when there are no parameters yet or the set number is not valid, since the blocks
    // below index p directly.
    if (!p || !paraSet_ || !paraSet_->isValidSet(set)) return;
    // A negative parameter number means that the whole set changed, so all three old columns are
    // looked at. Otherwise only the block of the changed column runs, and a change to any other
    // column moves nothing.
    const bool all = parameter < 0;
    if (all || parameter == kOldVarBalance)
    {
        // Kept in a local variable, because the old column is cleared after the new one is
        // written.
        const int balance = p[kOldVarBalance].getValue();
        // Here 0 is both the default and the empty mark. A centred old balance is therefore not
        // moved, and kVarBalance keeps the value it has.
        if (balance != 0)
        {
            // The new column counts in the opposite direction: an old balance of 40 becomes -40.
            // Both columns run from -100 to 100, so the negated value always fits.
            p[kVarBalance].setIntClamped(-balance);
            // From now on the old column reads 0, and the next call leaves kVarBalance alone.
            p[kOldVarBalance].setIntClamped(0);
        }
    }
    if (all || parameter == kOldFx0Route)
    {
        // The old column held the route of the first effect only; the routes of the second and
        // third have no older counterpart here.
        const int route = p[kOldFx0Route].getValue();
        // The empty mark is a constant of its own, which is also the column's default, so after a
        // reset there is nothing to move.
        if (route != kOldFx0RouteUnset)
        {
            // The value keeps its meaning as a number: 0 selects the cell "Fx 2" and 1 the cell
            // "Out ". The new column ends at 1, and setIntClamped() holds the value within that
            // range.
            p[kFirstFxRoute].setIntClamped(route);
            // Goes back to the mark and not to 0, because the test above compares with the mark.
            p[kOldFx0Route].setIntClamped(kOldFx0RouteUnset);
        }
    }
    if (all || parameter == kOldSpread)
    {
        // One old spread applied to the whole sound, while the new columns hold one for each
        // generator.
        const int spread = p[kOldSpread].getValue();
        // The mark is also the default and the upper limit of the old column, so a spread to be
        // moved is always below it.
        if (spread != kOldSpreadUnset)
        {
            // All generators receive the same number, so an old spread of 700 gives 700 in each of
            // the new columns. These end at 5000, and a larger value is limited to that.
            for (int g = 0; g < kGenerators; ++g)
                p[kFirstSpread + g].setIntClamped(spread);
            // Only after the loop, when every generator has its copy. From then on the spreads can
            // be changed one by one without the old value coming back.
            p[kOldSpread].setIntClamped(kOldSpreadUnset);
        }
    }
}
