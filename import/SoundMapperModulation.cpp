// The modulation side of a Brunholt sound: the first 16 slots of its matrix,
// its LFO modes, which envelope slots are of the ADSFR kind, and its
// arpeggiator.
#include "import/ImportSourceModel.h"

#include "engine/EnvAHDSFR_c.h"
#include "engine/LFO5_c.h"
#include "engine/VeltranaTone_c.h"
#include "instrument/Matrix_c.h"
#include "instrument/StepSeq2_c.h"
#include "platform/os/NumberText.h"
#include "product/Veltrana_c.h"
#include "services/String_c.h"
#include "core/ParaSet_c.h"

#include <algorithm>
#include <cctype>

namespace
{

using B = BrunholtGlo_c;

constexpr int kConvertedSlots = 16;
constexpr int kDepthDigit = 16; // place of the slot digit in "Matrix   $Depth n   "

std::string numbered(const char* format, int n)
{
    return os::formatString(format, n, n);
}

// In each group the first spelling is the one normalizeName returns. Several source names may
// share one result: breath, foot and expression controllers all end up as the same name, and
// mapMatrix still gives such a slot a place, because it tests the numbers and not the name.
const ImportSourceModel::NameGroups& sourceGroups()
{
    static const ImportSourceModel::NameGroups groups = []
    {
        ImportSourceModel::NameGroups g = {
            {"- - -         ", "      - - -     "},
            {"Note          ", "Note played Exp ", "Note played Lin "},
            {"Velocity      ", "Velocity        "},
            {"Aftertouch    ", "Aftertouch      ", "Aftertouch(poly)", "Aftertouch(mono)"},
            {"Pitch Wheel   ", "Pitch Wheel     "},
            {"Mod Wheel     ", "Modulation Wheel"},
            {"un-map-able   ", "BreathController", "Foot Controller ", "ExpressionContr "},
        };
        for (int k = 1; k <= 4; ++k)
            g.push_back({numbered("LFO %d         ", k), numbered("LFO %d           ", k)});
        for (int k = 1; k <= 4; ++k)
            g.push_back({numbered("Amp %d Envelope", k), numbered("Osc %d Envelope  ", k)});
        g.push_back({"Mod 1 Envelope", "Mod-Envelope    "});
        g.push_back({"Cut 1 Envelope", "Fil-1-Envelope  "});
        g.push_back({"Cut 2 Envelope", "Fil-2-Envelope  "});
        g.push_back({"Main Envelope ", "Amp-Envelope    "});
        g.push_back({"Arp Velocity  ", "Arpeggiator     "});
        return g;
    }();
    return groups;
}

const ImportSourceModel::NameGroups& destinationGroups()
{
    static const ImportSourceModel::NameGroups groups = []
    {
        ImportSourceModel::NameGroups g = {{"- - -               ", "      - - -     "}};
        for (int k = 1; k <= 4; ++k)
        {
            g.push_back({numbered("Osc %d    $Volume    ", k), numbered("Osc %d$Amplitude ", k),
                         numbered("Amplitude Osc %d ", k)});
            g.push_back({numbered("Osc %d    $Pitch     ", k), numbered("Osc %d$Pitch     ", k),
                         numbered("Pitch Osc %d     ", k)});
            g.push_back({numbered("Osc %d    $Symmetry  ", k), numbered("Osc %d$Symmetry  ", k),
                         numbered("Pulsewidth Osc %d", k)});
        }
        for (int f = 1; f <= 2; ++f)
        {
            g.push_back({numbered("Filter %d $Frequency ", f), numbered("Fil %d$Cutoff    ", f),
                         numbered("Cutoff Filter %d ", f)});
            g.push_back({numbered("Filter %d $Resonance ", f), numbered("Fil %d$Resonance ", f),
                         numbered("Resonance Filt %d", f)});
            g.push_back({numbered("Filter %d $Pan       ", f), numbered("Fil %d$Panning   ", f),
                         numbered("Filter %d Panning", f)});
        }
        for (int k = 1; k <= 4; ++k)
            g.push_back({numbered("Matrix   $Depth %d   ", k), numbered("Matrix$Depth %d  ", k),
                         numbered("ModulationDepth%d", k)});
        for (int k = 1; k <= 4; ++k)
            g.push_back({numbered("LFO Speed$LFO %d     ", k), numbered("LFO$Speed %d     ", k),
                         numbered("LFO %d Speed     ", k)});
        const struct
        {
            const char* ours;
            const char* theirs;
            const char* older;
        } envelopes[] = {{"Mod 1 Env", "EnvMod", "EnvMod"},
                         {"Fil 1 Env", "EnvF1 ", "EnvF1 "},
                         {"Fil 2 Env", "EnvF2 ", "EnvF2 "},
                         {"Main Env ", "EnvAmp", "EnvAmp"}};
        // The short names are padded to equal length, so within a spelling the '$' falls in the
        // same column: "Main Env " and "Decay" give "Main Env $Decay", then blanks up to 20.
        for (const auto& e : envelopes)
            for (const char* item : {"Attack", "Decay", "Release"})
            {
                std::string ours = std::string(e.ours) + "$" + item;
                std::string theirs = std::string(e.theirs) + "$" + item;
                std::string older = std::string(e.older) + " " + item;
                ours.resize(20, ' ');
                theirs.resize(16, ' ');
                older.resize(16, ' ');
                g.push_back({ours, theirs, older});
            }
        g.push_back({"Main     $Volume    ", "Main $Amplitude ", "Main Amplitude  "});
        g.push_back({"Main     $Pitch     ", "Main $Pitch     ", "Main Pitch      "});
        return g;
    }();
    return groups;
}

// Only trailing blanks go, so the padding width does not matter, but leading blanks still count.
// That is why the centred "- - -" is listed as a spelling of its own.
std::string lowered(std::string text)
{
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
    // tolower is undefined for negative values other than EOF, hence the unsigned char parameter.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

} // namespace

// Returns the first spelling of the first group with a match, so "mod-envelope" gives "Mod 1
// Envelope". A name found nowhere comes back exactly as it was passed, with its own case and
// padding.
std::string ImportSourceModel::normalizeName(const NameGroups& groups, const std::string& text)
{
    const std::string key = lowered(text);
    for (const auto& group : groups)
        for (const std::string& member : group)
            if (lowered(member) == key) return group.front();
    return text;
}

std::string ImportSourceModel::mapSourceName(const std::string& text)
{
    return normalizeName(sourceGroups(), text);
}

std::string ImportSourceModel::mapDestinationName(const std::string& text)
{
    return normalizeName(destinationGroups(), text);
}

// The first pass packs the used slots together at the front of the target matrix, the second
// corrects destinations that name a slot by its number. The correction has to wait, since a slot
// can refer to a later one that has no new place yet.
void ImportSourceModel::mapMatrix(int part)
{
    Part_c* matrix = plugin->matrixModule();
    if (!matrix) return;
    // Maps an old slot index to its new one, or to -1 if the slot was dropped. With slots 0 and 2
    // used and 1 empty it begins 0, -1, 1.
    std::array<int, kConvertedSlots> placed{};
    int j = 0;
    for (int k = 0; k < kConvertedSlots; ++k)
    {
        const std::string source = mapSourceName(gloText(B::kFirstModSource + k));
        const int s = gloInt(B::kFirstModSource + k);
        const int d = gloInt(B::kFirstModDest + k);
        const int amount = gloInt(B::kFirstModAmount + k);
        const std::string destination = mapDestinationName(gloText(B::kFirstModDest + k));
        // A slot counts as used when neither source nor destination is -1 and the amount is not
        // zero. The check on j drops whatever no longer fits into the target.
        if (s != -1 && d != -1 && amount != 0 && j < Matrix_c::kSlots)
        {
            matrix->setText(part, Matrix_c::kFirstSource + j, source.c_str());
            matrix->setInt(part, Matrix_c::kFirstAmount + j, amount);
            matrix->setText(part, Matrix_c::kFirstDestination + j, destination.c_str());
            placed[static_cast<size_t>(k)] = j++;
        }
        else
        {
            placed[static_cast<size_t>(k)] = -1;
        }
    }
    // A slot that modulates another slot's depth follows that slot to its
    // new place; one whose slot was dropped names no destination.
    for (int slot = 0; slot < Matrix_c::kSlots; ++slot)
    {
        std::string text;
        matrix->getString(part, Matrix_c::kFirstDestination + slot, text);
        if (!String_c(text).contains("Matrix   $Depth", false) || text.size() <= kDepthDigit)
            continue;
        const int c = text[kDepthDigit] - '1';
        // For "Matrix   $Depth 3" c is 2; if one earlier slot was dropped, placed[2] is 1 and the
        // text becomes "Matrix   $Depth 2". A dropped or unknown slot gives -1 and so the digit 0.
        const int to = c >= 0 && c < kConvertedSlots ? placed[static_cast<size_t>(c)] : -1;
        const std::string renamed =
            os::formatString("Matrix   $Depth %c", static_cast<char>('1' + to));
        matrix->setText(part, Matrix_c::kFirstDestination + slot, renamed.c_str());
    }
}

// An LFO whose perm switch is off keeps the mode it already has. The mode is set in the global
// set, but free run in the voice's own LFO.
void ImportSourceModel::mapLfoModes(int part)
{
    for (int k = 0; k < BrunholtGlo_c::kLfos; ++k)
    {
        if (!gloOn(B::kFirstLfoPerm + k)) continue;
        plugin->globalSet().setText(part, VeltranaGlo_c::kFirstLfoMode + k, "Mon");
        if (!gloOn(B::kFirstLfoPermRetrigger + k))
            targetVoice->lfo(k).setText(part, LFO5_c::kFreeRun, "Free ");
    }
}

// The answers decide whether mapAdsfrEnvelope or mapFiveStageEnvelope takes a slot's record, so
// this has to run before either of them.
void ImportSourceModel::recordEnvelopeTypes(int)
{
    for (int k = 0; k < kEnvelopes; ++k)
        envelopeIsAdsfr[static_cast<size_t>(k)] =
            String_c(gloText(B::kFirstEnvType + k)).contains("ADSFR", false);
}

// Like the other record readers here, returns the full size on every path, also when the record is
// not applied.
int ImportSourceModel::mapStepSequencer(const uint8_t* data, int size, int part)
{
    readRecord(stepSeqSet, data, size);
    StepSeq2_c* arp = plugin->instrument().getSequencer(0);
    if (!arp) return size;
    using S = StepSeq_c;
    using T = StepSeq2_c;
    std::string text;
    stepSeq.getString(0, S::kOpMode, text);
    arp->setText(part, T::kOpMode, text.c_str());
    stepSeq.getString(0, S::kResolution, text);
    arp->setText(part, T::kResolution, text.c_str());
    const int length = stepSeq.getInt(0, S::kLength);
    arp->setInt(part, T::kLength, length);
    arp->setInt(part, T::kOctaves, stepSeq.getInt(0, S::kOctaves));
    arp->setInt(part, T::kSwing, stepSeq.getInt(0, S::kSwing));
    arp->setInt(part, T::kVeloBlend, stepSeq.getInt(0, S::kPlayedVeloc));
    std::string steps;
    stepSeq.getString(0, S::kStepData, steps);
    // Steps beyond the length are written too. Velocities sit at every second byte from index 3:
    // step 0 reads 3, step 1 reads 5. Past the end the index is held at the last byte, so with 10
    // bytes step 4 wants 11 and gets 9.
    for (int n = 0; n < T::kMaxSteps; ++n)
    {
        // The old step's velocity byte; a text without one gives velocity 100.
        const size_t at = static_cast<size_t>(3 + 2 * n);
        const char velocity =
            steps.empty() ? static_cast<char>(101) : steps[std::min(at, steps.size() - 1)];
        // The closing zero ends the text, and a length of 0 would end it early if it were not
        // stored one higher; length 16 becomes 17. The fallback velocity 100 is likewise 101.
        const char bytes[] = {1, static_cast<char>(length + 1), 61, velocity, 51, 1, 1, 0};
        arp->setText(part, T::kFirstStepData + n, bytes);
    }
    arp->setInt(part, T::kNoteLength, stepSeq.getInt(0, S::kNoteLength));
    arp->setBool(part, T::kRestartSwitch, stepSeq.getInt(0, S::kRestartSwitch) != 0);
    return size;
}

// ------------------------------------------------------- module records

int ImportSourceModel::mapLfo(int order, const uint8_t* data, int size, int part)
{
    readRecord(advLfoSet, data, size);
    // "Sync" off means the free rate: the note value becomes "Off".
    advLfo.onParamChanged(0, -1);
    using A = AdvLFO_c;
    using L = LFO5_c;
    constexpr int kFirstNoiseWave = 4; // "Noise", then "Sam&Ho"
    constexpr int kNoiseWaveShift = 2; // to this instrument's "Noise", "Sample&Hold"
    constexpr int kNoiseRateFactor = 4;
    constexpr int kSyncOff = -13;
    constexpr int kLastShiftableSync = 18;
    constexpr int kNoiseSyncShift = 6;
    // An order outside the range lands on the first or last LFO instead of indexing past them.
    LFO5_c& lfo = targetVoice->lfo(std::clamp(order, 0, BrunholtGlo_c::kLfos - 1));
    const int wave = advLfo.getInt(0, A::kWaveform);
    const bool noise = wave >= kFirstNoiseWave;
    // Waves 0 to 3 keep their number; 4 becomes 6 and 5 becomes 7.
    lfo.setInt(part, L::kWaveform, noise ? wave + kNoiseWaveShift : wave);
    lfo.setInt(part, L::kFrequencyHz,
               advLfo.getInt(0, A::kFrequencyHz) * (noise ? kNoiseRateFactor : 1));
    const int note = advLfo.getInt(0, A::kNoteValue);
    // For a random wave 10 becomes 16, 14 would be 20 and is held at 18, and -13 stays, as it
    // means no sync. Other waves keep their value.
    if (note <= kLastShiftableSync)
    {
        // A random wave steps four times as often: six values on, but never
        // past "1/64", the fastest value, so that no value turns slower.
        lfo.setInt(part, L::kFrequencyNotes,
                   noise && note > kSyncOff ? std::min(note + kNoiseSyncShift, kLastShiftableSync)
                                            : note);
    }
    else
    {
        // Values above 18 are copied as they are, so a random wave misses the fourfold note rate
        // here, which the log reports.
        lfo.setInt(part, L::kFrequencyNotes, note);
        if (noise) writeMapperLog("Incompatible: Noise with unconvertible Fract-Sync setting");
    }
    lfo.setInt(part, L::kDelay, advLfo.getInt(0, A::kDelay));
    lfo.setInt(part, L::kAttack, advLfo.getInt(0, A::kAttack));
    lfo.setInt(part, L::kSymmetry, advLfo.getInt(0, A::kSymmetry));
    // Hundredths of a cycle become tenths of a percent.
    constexpr int kPhaseScale = 10;
    lfo.setInt(part, L::kPhase, advLfo.getInt(0, A::kPhase) * kPhaseScale);
    return size;
}

int ImportSourceModel::mapAdsfrEnvelope(int order, const uint8_t* data, int size, int part)
{
    if (order < 0 || order >= kEnvelopes || !envelopeIsAdsfr[static_cast<size_t>(order)])
        return size;
    readRecord(envAdsfrSet, data, size);
    // This instrument's envelopes: 0..3 "Amp 1..4", 4..7 "Cut 1..4",
    // 8..10 "Mod 1..3", 11 "Main".
    constexpr int kFirstCut = 4;
    constexpr int kMod = 8;
    constexpr int kMain = 11;
    std::vector<int> targets;
    // Slots 0 to 3 belong to generators, 4 is the modulation envelope, 5 and 6 are the filters'
    // and 7 is the main one. Filter slots go by route: slot 6 is filter 1, and if that filter sits
    // on route 2 the target is 4 + 2 = 6, "Cut 3".
    if (order < kGenerators)
    {
        // buildRouteTable gives a generator at most two routes, so two tries suffice. If generator
        // 1 holds routes 1 and 2, "Amp 2" and "Amp 3" both get its envelope.
        for (int n = 0; n < 2; ++n)
            if (const int r = generatorRoute(order, n); r >= 0) targets.push_back(r);
    }
    else if (order == 4)
        targets.push_back(kMod);
    else if (order == 7)
        targets.push_back(kMain);
    else
        for (int r : routesOfFilter(order - 5))
            targets.push_back(kFirstCut + r);
    using E = EnvADSFR_c;
    // Target index, source index, factor; in the order they are set.
    static constexpr int kCopies[][3] = {
        {1, E::kATime, 1},   {3, E::kDTime, 1},  {4, E::kSLevel, 1},     {5, E::kFTime, 1},
        {6, E::kRTime, 1},   {9, E::kACurve, 1}, {10, E::kDCurve, 1},    {11, E::kFCurve, 1},
        {12, E::kRCurve, 1}, {13, E::kSync, 1},  {14, E::kASync, 2},     {16, E::kDSync, 2},
        {17, E::kFSync, 2},  {18, E::kRSync, 2}, {7, E::kPitchScale, 1}, {8, E::kVelocityScale, 1},
    };
    for (int k : targets)
    {
        Part_c& envelope = targetVoice->envelope(k);
        // The sync values of the single stages have factor 2, so a 3 is written as 6; the other
        // rows copy the number.
        for (const auto& c : kCopies)
            envelope.setInt(part, c[0], envAdsfr.getInt(0, c[1]) * c[2]);
    }
    return size;
}

// Sets nothing in the target: a five-stage envelope is only reported in the log.
int ImportSourceModel::mapFiveStageEnvelope(int order, const uint8_t* data, int size, int)
{
    if (order < 0 || order >= kEnvelopes || envelopeIsAdsfr[static_cast<size_t>(order)])
        return size;
    readRecord(env5sSet, data, size);
    static const char* const kSlotNames[kEnvelopes] = {"Osc 1", "Osc 2", "Osc 3", "Osc 4",
                                                       "Mod",   "Fil 1", "Fil 2", "Amp"};
    // The amp slot always matters, a generator or filter slot only while that generator or filter
    // is on, and the mod slot never. The switches come from buildRouteTable and mapFilters, which
    // therefore have to run first.
    bool matters = order == 7;
    if (order < kGenerators) matters = generatorOn[static_cast<size_t>(order)];
    if (order == 5 || order == 6) matters = variatorOn[static_cast<size_t>(order - 5)];
    if (matters)
        writeMapperLog(
            os::formatString("Incompatible: Using 5 Stage Envelope %s", kSlotNames[order]).c_str());
    return size;
}
