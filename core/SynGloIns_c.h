// The per-part settings ("SYG1"): one row per instrument part, saved in the
// bank chunk with the part as order: program and bank positions, mute, solo,
// MIDI channel, key and velocity range, pitch-bend ranges, output selection,
// the parameter display text and the MIDI activity indicators. Entries keep
// their places and names as stored blocks know them, the two "Note Lo"
// entries (lowest and highest key) included.
#pragma once

#include "core/CodedEnuData_c.h"
#include "core/Part_c.h"

#include <string>

class SynGloIns_c : public Part_c
{
public:
    enum : int
    {
        kVersion = 0,
        kProgram = 1,
        kMute = 4,
        kSolo = 5,
        kNotesOn = 6,
        kChoke = 7,
        kInsChIdx = 8,
        kEdited = 10,
        kLegato = 11,
        kPitchBendUpAmount = 12,
        kPresetLoadPath = 14,
        kPresetSavePath = 15,
        kGlobalDisplay = 16,
        kTrigger = 17,
        kBank = 18,
        kNoteLo = 19,
        kNoteHi = 20, // declared as "Note Lo" too
        kVeloLo = 21,
        kVeloHi = 22,
        kPitchBendDownAmount = 25,
        kMasterVol = 30,
        kOutputSelection = 31,
        kMidiModWheel = 32,
        kUsageVelocity = 33,
        kUsageModWheel = 34,
        kUsagePitWheel = 35,
        kUsageAtPressure = 36,
        kIndicatorAnyMidiReceived = 37,
        kGloDisplayActive = 38,
        kParameterCount = 39
    };

    SynGloIns_c(int programCount, int stereoPairs, int monoOutputs, int programCount2);

    uint32_t getTypeId() const override;
    void declareParameters(ParaSet_c*& holder, int setCount) override;

    // "S" and two digits per stereo pair, then "M" and two digits per mono
    // output, no separators: S01S02 for two pairs.
    void buildOutputNames();
    const std::string& getOutputNames() const { return outputNames; }

private:
    int programCount;
    [[maybe_unused]] int programCount2; // the constructor takes the count twice
    int totalOutputs;
    int stereoPairs;
    int monoOutputs;
    std::string outputNames;   // cells of 3 of "Output Selection"
    CodedEnuData_c chokeNames; // "Choke" entries with their older texts
};
