// The operations that tie the matrix, the voices' LFOs and the effect slots
// to the global sound set: where a matrix slot's amount aims, the "LFO Mode"
// of one LFO, the four usage switches of the sound's controllers and the
// clean-up command that resets the modules a sound does not use.
#include "product/Veltrana_c.h"

#include "core/ParaSet_c.h"
#include "core/Parameter_c.h"
#include "core/SynGloIns_c.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace
{

constexpr int kSlots = Matrix_c::kSlots;
constexpr int kOscillators = 4;

// Oscillator-module parameters of oscillator or filter i at first + i.
constexpr int kOscOn = 5;
constexpr int kLastOscBlock = 73; // oscillator i's block: 5 + i .. 73 + i, every fourth
constexpr int kFilOn = 77;
constexpr int kLastFilBlock = 153; // filter i's block: 77 + i .. 153 + i, every fourth
constexpr int kFilVelTrack = 93;
constexpr int kWaveMix = 6; // of a wave object
constexpr int kFirstCutEnvelope = 4;
// Amplitude envelope release: "R Time", "R c", "R Sync".
constexpr int kReleaseParameters[] = {6, 12, 18};

// Matrix source ids.
constexpr int kSrcVelocity = 1;
constexpr int kSrcModWheel = 2;   // and 3, subtracting
constexpr int kSrcAftertouch = 4; // and 5, subtracting
constexpr int kSrcPitchWheel = 6; // 6..8
constexpr int kSrcLastPitchWheel = 8;

// The editor's controls of the four usage switches: Velocity, ModWheel,
// PitWheel, AT/Pressure.
constexpr int kFirstUsageTag = 1488;

constexpr int kLfoModeOne = 2;
constexpr int kModuleReset = 4; // module-preset command: back to the defaults

} // namespace

int Veltrana_c::amountTargetSlot(int n) const
{
    const int d = matrix_.getInt(0, Matrix_c::kFirstDestination + std::clamp(n, 0, kSlots - 1));
    const int target = d - VeltranaTone_c::kDstFirstAmount;
    return target >= 0 && target < kSlots ? target : -1;
}

bool Veltrana_c::applyLfoMode(int set, int index, int lfo, bool resetPhase)
{
    const int i = std::clamp(lfo, 0, VeltranaTone_c::kLfos - 1);
    const int mode = glo_.getInt(set, index);
    if (resetPhase)
    {
        rack_.requestSyncPhase(i, 0.0);
        for (VeltranaTone_c& tone : tones_)
            tone.lfo(i).setOneShot(mode == kLfoModeOne);
    }
    LFO5_c& first = tones_[0].lfo(i);
    if (mode == VeltranaGlo_c::kLfoModeMon)
    {
        // All voices follow one shared phase.
        LfoPhaseInfo info;
        first.getPhaseInfo(info);
        rack_.setSync(i, {info.incrementPerSample, info.startPhase, info.restartOnFirstNote});
        if (info.restartOnFirstNote) rack_.requestSyncPhase(i, 0.0);
    }
    else
        rack_.setSyncRate(i, 0.0);
    // A tempo-synced LFO follows the song position.
    const bool songPosition = first.getInt(set, LFO5_c::kFrequencyNotes) > LFO5_c::kNotesOff;
    rack_.setSyncEnabled(i, songPosition);
    return songPosition;
}

void Veltrana_c::updateUsageSwitches()
{
    SynGloIns_c* settings = settingsSets().partSettings();
    if (!settings) return;
    GenVeltrana_c& osc = tones_[0].generator();
    bool velocity = glo_.getInt(0, VeltranaGlo_c::kVelToVol) != 0;
    for (int j = 0; j < kOscillators; ++j)
        if (osc.getInt(0, kFilVelTrack + j) != 0 && osc.isOn(0, kFilOn + j) &&
            osc.isOn(0, kOscOn + j))
            velocity = true;
    bool pitchWheel = false;
    if (glo_.getFloat(0, VeltranaGlo_c::kPitchBendUpAmount) > 0.0f ||
        glo_.getFloat(0, VeltranaGlo_c::kPitchBendDownAmount) > 0.0f)
        for (int k = 0; k < 4; ++k)
            if (glo_.isOn(0, VeltranaGlo_c::kFirstPitchBendToGen + k) ||
                glo_.isOn(0, VeltranaGlo_c::kFirstPitchBendToFilter + k))
                pitchWheel = true;
    bool modWheel = false, aftertouch = false;
    for (int k = 0; k < kSlots; ++k)
    {
        if (matrix_.getInt(0, Matrix_c::kFirstDestination + k) < 0 ||
            matrix_.getFloat(0, Matrix_c::kFirstAmount + k) == 0.0f)
            continue;
        const int source = matrix_.getInt(0, Matrix_c::kFirstSource + k);
        if (source == kSrcVelocity) velocity = true;
        if (source == kSrcModWheel || source == kSrcModWheel + 1) modWheel = true;
        if (source == kSrcAftertouch || source == kSrcAftertouch + 1) aftertouch = true;
        if (source >= kSrcPitchWheel && source <= kSrcLastPitchWheel) pitchWheel = true;
    }
    settings->setBool(0, SynGloIns_c::kUsageVelocity, velocity);
    settings->setBool(0, SynGloIns_c::kUsagePitWheel, pitchWheel);
    settings->setBool(0, SynGloIns_c::kUsageModWheel, modWheel);
    settings->setBool(0, SynGloIns_c::kUsageAtPressure, aftertouch);
    for (int tag = kFirstUsageTag; tag < kFirstUsageTag + 4; ++tag)
        editorConnection().notifyParameterAndLinks(tag, false, false);
}

void Veltrana_c::initUnusedModules(int set)
{
    matrix_.clean(set);
    bool lfoUsed[VeltranaTone_c::kLfos] = {};
    for (int k = 0; k < kSlots; ++k)
    {
        const Parameter_c* source = matrix_.getParam(set, Matrix_c::kFirstSource + k);
        if (!source) continue;
        char text[Parameter_c::kMaxCellWidth + 1] = {};
        source->getEntryText(text);
        bool named = false;
        for (size_t c = 0; c + 4 <= std::strlen(text) && !named; ++c)
            named = std::toupper(static_cast<unsigned char>(text[c])) == 'L' &&
                    std::toupper(static_cast<unsigned char>(text[c + 1])) == 'F' &&
                    std::toupper(static_cast<unsigned char>(text[c + 2])) == 'O' &&
                    text[c + 3] == ' ';
        // The digit of "LFO 1".."LFO 5" is the text's fifth character; a
        // shorter text names no LFO.
        if (!named || std::strlen(text) < 5) continue;
        const int j = text[4] - '1';
        if (j >= 0 && j < VeltranaTone_c::kLfos) lfoUsed[j] = true;
    }

    GenVeltrana_c& osc = tones_[0].generator();
    bool oscOn[kOscillators] = {};
    for (int i = 0; i < kOscillators; ++i)
    {
        oscOn[i] = osc.isOn(set, kOscOn + i);
        if (oscOn[i] || !osc.getParaSet() || !waves_[static_cast<size_t>(i)]->getParaSet())
            continue;
        osc.getParaSet()->resetParams(0, kOscOn + i, kLastOscBlock + i, kOscillators);
        waves_[static_cast<size_t>(i)]->setInt(0, kWaveMix, 50);
        editorConnection().refreshEditor();
    }
    for (int i = 0; i < kOscillators; ++i)
    {
        if (oscOn[i]) continue;
        if (osc.getParaSet() && waves_[static_cast<size_t>(i)]->getParaSet())
        {
            osc.getParaSet()->resetParams(0, kFilOn + i, kLastFilBlock + i, kOscillators);
            editorConnection().refreshEditor();
        }
        moduleCommand(&tones_[0].envelope(kFirstCutEnvelope + i), set, kModuleReset, "Envelope");
    }
    for (int j = 0; j < VeltranaTone_c::kLfos; ++j)
        if (!lfoUsed[j]) moduleCommand(&tones_[0].lfo(j), set, kModuleReset, "LFO");
    for (int i = 0; i < kOscillators; ++i)
    {
        if (oscOn[i]) continue;
        Part_c& amp = tones_[0].envelope(i);
        moduleCommand(&amp, set, kModuleReset, "Envelope");
        for (int parameter : kReleaseParameters)
            amp.setNormalized(set, parameter, 1.0f);
    }
    editorConnection().refreshEditor();
}
