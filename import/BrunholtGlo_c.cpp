#include "import/BrunholtGlo_c.h"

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

const char kGenTypeNames[] = " Analog       "
                             " Digital      "
                             " Noise        "
                             " Audio Input  ";
const char kGenTypeOld1[] = "Analog        "
                            "Digital2      "
                            "Mr.Noise      "
                            "Audio Input   ";
const char kGenTypeOld2[] = "ANALOG        "
                            "DIGITAL       "
                            "NOISE         ";
const char* const kGenTypeOld[] = {kGenTypeOld1, kGenTypeOld2, nullptr};

const char kVarTypeNames[] = " Silk           "
                             " Cream          "
                             " Scream         "
                             " Comb           ";
const char kVarTypeOld1[] = " Brivex         "
                            " Tovan3         "
                            " Scream         "
                            " Comb           ";
const char* const kVarTypeOld[] = {kVarTypeOld1, nullptr};

const char kEnvTypeNames[] = " ADSFR        "
                             " 5 Stage      ";
const char kEnvTypeOld1[] = "ADSFR         "
                            "5 Stage       ";
const char* const kEnvTypeOld[] = {kEnvTypeOld1, nullptr};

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
const char* const kEffTypeOld[] = {kEffTypeOld1, kEffTypeOld2, nullptr};

// Entries 1..13.
const char kVoicesNames[] = "mono  2   3   4   5   6   7   8   9  10  11  12 all ";
const char kVoicesOld1[] = "Mono  2   3   4   5   6   7   8   9  10  11  12 All ";
const char* const kVoicesOld[] = {kVoicesOld1, nullptr};

const char* const kFxRouteNames[] = {"Fx 2Out ", "Fx 3Out ", "Fx 4Out "};

constexpr float kLinear = 0.0f;
constexpr float kFrequencyCurve = 4.0f;

} // namespace

void BrunholtGlo_c::declareParameters(ParaSet_c*& holder, int setCount)
{
    createParaSet(holder, setCount, kParamCount);
    ParaSet_c* set = getParaSet();
    if (!set || set->isDeclared()) return;
    Parameter_c* p = set->getRow(0);
    if (!p) return;
    sourceNames_.parse(kSourceRows, 0);
    destinationNames_.parse(kDestinationRows, 0);

    p[kVersion].defineNumeric("Version", "", kLinear, 200, 9900, 2, 200);
    p[kPrgName].defineText("PrgName", false, false);
    p[kMainVol].defineDecibel("Main Vol.", -30, 6, -30, true);
    p[kScaleCentre].defineNote("Scal.Centr", 24, 108, 0, 60);
    for (int k = 0; k < kModSlots; ++k)
    {
        p[kFirstModSource + k].defineEnum("Mod.Source", "", -1, 25, 16, -1, sourceNames_.getNames(),
                                          sourceNames_.getAltNames());
        p[kFirstModDest + k].defineEnum("Mod.Dest.", "", -1, 46, 16, -1,
                                        destinationNames_.getNames(),
                                        destinationNames_.getAltNames());
        p[kFirstModAmount + k].defineNumeric("Mod.Amount", "", kLinear, -10000, 10000, 4, 0);
    }
    p[kDmVol].defineOnOff("DMVol", 1);
    p[kDmVel].defineOnOff("DMVel", 1);
    p[kDmWheel].defineOnOff("DMWh ", 1);
    p[kFirstUnused].defineText("Unused", false, false);
    p[kFirstUnused + 1].defineText("Unused", false, false);
    static const char* const kLfoPerm[kLfos] = {"LFO0 Perm", "LFO1 Perm", "LFO2 Perm", "LFO3 Perm"};
    for (int k = 0; k < kLfos; ++k)
        p[kFirstLfoPerm + k].defineOnOff(kLfoPerm[k], 0);

    static const char* const kGenType[kGenerators] = {"Gen 0 Type", "Gen 1 Type", "Gen 2 Type",
                                                      "Gen 3 Type"};
    static const char* const kGenOn[kGenerators] = {"Gen 0 On", "Gen 1 On", "Gen 2 On", "Gen 3 On"};
    static const char* const kGenRoute[kGenerators] = {"Gen 0 Route", "Gen 1 Route", "Gen 2 Route",
                                                       "Gen 3 Route"};
    static const char* const kGenVol[kGenerators] = {"Gen0 Vol.", "Gen1 Vol.", "Gen2 Vol.",
                                                     "Gen3 Vol."};
    for (int g = 0; g < kGenerators; ++g)
    {
        Parameter_c* gen = p + kGenStride * g;
        // Only the first generator may take the audio input.
        gen[kFirstGenType].defineEnum(kGenType[g], "", 0, g == 0 ? 3 : 2, 14, 1, kGenTypeNames,
                                      kGenTypeOld);
        gen[kFirstGenOn].defineOnOff(kGenOn[g], g == 0 ? 1 : 0);
        gen[kFirstGenRoute].defineNumeric(kGenRoute[g], "", kLinear, 0, g % 2 == 0 ? 4 : 3, 0, 0);
        gen[kFirstGenVolume].defineDecibel(kGenVol[g], -42, 0, -30, true);
    }
    static const char* const kVarType[kVariators] = {"Var 0 Type", "Var 1 Type"};
    static const char* const kVarOn[kVariators] = {"Var 0 On", "Var 1 On"};
    static const char* const kVarRoute[kVariators] = {"Var 0 Route", "Var 1 Route"};
    for (int v = 0; v < kVariators; ++v)
    {
        Parameter_c* var = p + kVarStride * v;
        var[kVar0Type].defineEnum(kVarType[v], "", 0, 3, 16, 1, kVarTypeNames, kVarTypeOld);
        var[kVar0On].defineOnOff(kVarOn[v], v == 0 ? 1 : 0);
        var[kVar0Route].defineNumeric(kVarRoute[v], "", kLinear, v == 0 ? 0 : 1, 5, 0, 1);
    }
    p[kOldVarBalance].defineNumeric("Var01Bal", "", kLinear, -100, 100, 2, 0);
    p[kEnvDepth0].defineNumeric("EnvDepth0", "", kLinear, 0, 100, 2, 100);
    p[kEnvInv0].defineOnOff("EnvInv0", 0);
    p[kEnvDepth0 + kEnvStride].defineNumeric("EnvDepth1", "", kLinear, 0, 100, 2, 100);
    p[kEnvInv0 + kEnvStride].defineOnOff("EnvInv1", 0);
    p[kGenSel].defineEnum("Gen Sel", "", 0, 1, 2, 0, "1324", nullptr);
    p[kEnvSel].defineEnum("Env Sel", "", 0, 7, 2, 7, "O1O2O3O4P V1V2A ", nullptr);
    p[kModSel].defineEnum("Mod Sel", "", 0, 5, 1, 4, "1234XA", nullptr);
    static const char* const kEnvType[kEnvelopes] = {"Env 0 Type", "Env 1 Type", "Env 2 Type",
                                                     "Env 3 Type", "Env 4 Type", "Env 5 Type",
                                                     "Env 6 Type", "Env 7 Type"};
    for (int k = 0; k < kEnvelopes; ++k)
        p[kFirstEnvType + k].defineEnum(kEnvType[k], "", 0, 1, 14, 0, kEnvTypeNames, kEnvTypeOld);
    p[kEff0Type].defineEnum("Eff 0 Type", "", 0, 11, 14, 0, kEffTypeNames, kEffTypeOld);
    p[kEff0On].defineOnOff("Eff 0 On", 0);
    p[kEff1Type].defineEnum("Eff 1 Type", "", 0, 11, 14, 1, kEffTypeNames, kEffTypeOld);
    p[kEff1On].defineOnOff("Eff 1 On", 0);
    p[kExactness].defineNumeric("Exactness", "%", kLinear, 90, 100, 2, 100);
    p[kSv0Type].defineEnum("SV 0 Type", "", 0, 3, 2, 0, "LPHPBPBR", nullptr);
    p[kSv0Mode].defineEnum("SV 0 Mode", "", 0, 1, 2, 0, "1224", nullptr);
    p[kSv0Type + 2].defineEnum("SV 1 Type", "", 0, 3, 2, 0, "LPHPBPBR", nullptr);
    p[kSv0Mode + 2].defineEnum("SV 1 Mode", "", 0, 1, 2, 0, "1224", nullptr);
    p[kVoices].defineEnum("Voices", "", 1, 13, 4, 13, kVoicesNames, kVoicesOld);
    p[kVoices].setMaxIsInfinite(true);
    p[kEnvLegato].defineOnOff("Env-Legato", 0);
    p[kVar0Pan].defineNumeric("Var0Pan", "", kLinear, -100, 100, 2, 0);
    p[kVar0Pan + 1].defineNumeric("Var1Pan", "", kLinear, -100, 100, 2, 0);
    p[kVelToVol].defineNumeric("Vel->Vol", "%", kLinear, 0, 100, 2, 100);
    p[kVelToF1Cut].defineNumeric("Vel->F1Cut", "%", kLinear, 0, 100, 2, 0);
    p[kVelToF2Cut].defineNumeric("Vel->F2Cut", "%", kLinear, 0, 100, 2, 0);
    p[kOldSpread].defineNumeric("Spread", "cent", kFrequencyCurve, 0, kOldSpreadUnset, 2,
                                kOldSpreadUnset);
    p[kSync1From0].defineOnOff("Sync 1 from 0", 0);
    p[kSync3From2].defineOnOff("Sync 3 from 2", 0);
    p[kVarBalance].defineNumeric("Var01Bal", "", kLinear, -100, 100, 2, 0);
    static const char* const kCutoff[kVariators] = {"Cutoff    F0", "Cutoff    F1"};
    static const char* const kResonance[kVariators] = {"Resonance F0", "Resonance F1"};
    static const char* const kKeytrack[kVariators] = {"Keytrack  F0", "Keytrack  F1"};
    for (int f = 0; f < kVariators; ++f)
    {
        Parameter_c* fil = p + 3 * f;
        fil[kCutoffF0].defineNumeric(kCutoff[f], "Hz", kFrequencyCurve, 40, 20000, 0, 20000);
        fil[kResonanceF0].defineNumeric(kResonance[f], "%", kLinear, 0, 100, 0, 0);
        fil[kKeytrackF0].defineNumeric(kKeytrack[f], "%", kLinear, 0, 100, 2, 0);
    }
    static const char* const kRetrigger[kLfos] = {"LFO0 Perm Retrigger", "LFO1 Perm Retrigger",
                                                  "LFO2 Perm Retrigger", "LFO3 Perm Retrigger"};
    for (int k = 0; k < kLfos; ++k)
        p[kFirstLfoPermRetrigger + k].defineOnOff(kRetrigger[k], 0);
    p[kOldFx0Route].defineNumeric("Fx 0 Route", "", kLinear, 0, 2, 0, kOldFx0RouteUnset);
    static const char* const kFxRoute[3] = {"Fx 0 Route", "Fx 1 Route", "Fx 2 Route"};
    for (int s = 0; s < 3; ++s)
        p[kFirstFxRoute + s].defineEnum(kFxRoute[s], "", 0, 1, 4, 0, kFxRouteNames[s], nullptr);
    p[kLayersUsed].defineNumeric("Layers used", "", kLinear, 0, 4, 0, 1);
    p[kAnaSpe].defineNumeric("AnaSpe", "Hz", kFrequencyCurve, 1, 10000, 4, 204);
    p[kAnaDri].defineNumeric("AnaDri", "cent", kFrequencyCurve, 0, 10000, 3, 0);
    p[kFxSel].defineEnum("Fx Sel", "", 0, 3, 1, 0, "1234", nullptr);
    p[kEff2Type].defineEnum("Eff 2 Type", "", 0, 11, 14, 0, kEffTypeNames, kEffTypeOld);
    p[kEff2On].defineOnOff("Eff 2 On", 0);
    p[kEff3Type].defineEnum("Eff 3 Type", "", 0, 11, 14, 1, kEffTypeNames, kEffTypeOld);
    p[kEff3On].defineOnOff("Eff 3 On", 0);
    for (int g = 0; g < kGenerators; ++g)
        p[kFirstSpread + g].defineNumeric("Spread", "cent", kFrequencyCurve, 0, 5000, 2, 0);
    p[kMatrixSel].defineNumeric("MatrixSel", "", kLinear, 0, 1, 0, 0);
    set->finishDeclaration();
    set->resetAll();
}

void BrunholtGlo_c::onParamChanged(int set, int parameter)
{
    Part_c::onParamChanged(set, parameter);
    Parameter_c* p = getParamRow(set);
    if (!p || !paraSet_ || !paraSet_->isValidSet(set)) return;
    const bool all = parameter < 0;
    if (all || parameter == kOldVarBalance)
    {
        const int balance = p[kOldVarBalance].getValue();
        if (balance != 0)
        {
            p[kVarBalance].setIntClamped(-balance);
            p[kOldVarBalance].setIntClamped(0);
        }
    }
    if (all || parameter == kOldFx0Route)
    {
        const int route = p[kOldFx0Route].getValue();
        if (route != kOldFx0RouteUnset)
        {
            p[kFirstFxRoute].setIntClamped(route);
            p[kOldFx0Route].setIntClamped(kOldFx0RouteUnset);
        }
    }
    if (all || parameter == kOldSpread)
    {
        const int spread = p[kOldSpread].getValue();
        if (spread != kOldSpreadUnset)
        {
            for (int g = 0; g < kGenerators; ++g)
                p[kFirstSpread + g].setIntClamped(spread);
            p[kOldSpread].setIntClamped(kOldSpreadUnset);
        }
    }
}
