// The synth-wide settings ("SYG0"): one set per plug-in instance, saved in
// the bank chunk: the edited part, undo switch, global tuning, randomiser
// range, master volume, pitch-bend ranges, MIDI controller mode and the
// editor's page. Unused entries keep their places so stored blocks keep their
// layout.
#pragma once

#include "core/Part_c.h"

// Cells of the "Pitch Bend Down Amount" entries -1..24: "link" follows the
// pitch-bend up amount.
inline constexpr char kPitchBendDownCells[] = "link0   1   2   3   4   5   6   7   8   9   "
                                              "10  11  12  13  14  15  16  17  18  19  20  "
                                              "21  22  23  24  ";
static_assert(sizeof(kPitchBendDownCells) == 26 * 4 + 1);

class SynGlo_c : public Part_c
{
public:
    enum : int
    {
        kVersion = 0,
        kEditIns = 1,
        kUndoRedo = 2,
        kGloTune = 3,
        kSavedOrLoadedPresets = 5,
        kVelCurve = 8,
        kKeyboard = 10,
        kInsTarget = 13,
        kGenerationRange = 16,
        kEcsSavePath = 17,
        kEcsLoadPath = 18,
        kChoke = 22,
        kSampleDisplay = 23,
        kKitNameDisplay = 24,
        kEditPage = 25,
        kMasterVol = 28,
        kPitchBendUpAmount = 31,
        kPitchBendDownAmount = 32,
        kMidiCcMode = 33,
        kLockArpToSongPosition = 34,
        kParameterCount = 35
    };

    explicit SynGlo_c(int totalOutputs);

    uint32_t getTypeId() const override;
    void declareParameters(ParaSet_c*& holder, int setCount) override;
    void declareGlobalParameters(ParaSet_c*& holder) override;

private:
    int totalOutputs; // stereo pairs + mono outputs
};
