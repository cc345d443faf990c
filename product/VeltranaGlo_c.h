// The product's global sound set ("SYG3"): the parameters of a sound that
// belong to no oscillator, filter, envelope or effect - main volume,
// polyphony, exactness, velocity amounts, the preset version, the LFO modes,
// type, switch and route of the six effect slots, glide and pitch-bend
// switches, the master equaliser switch, the FM high-pass mode - and the two
// identity histories of the sound: "Sound Bank Id" (sound-set numbers) and
// "Sound Id" (16-digit stamps, oldest first). One row per instrument part;
// stored with every program.
#pragma once

#include "core/CodedEnuData_c.h"
#include "core/Part_c.h"

#include <cstdint>
#include <string>

class Veltrana_c;

class VeltranaGlo_c : public Part_c
{
public:
    enum : int
    {
        kVersion = 0,
        kMainVolume = 1,
        kVoices = 2,
        kExactness = 3,
        kVelToVol = 8,
        kFirstVelToFilCut = 9, // filters 1..4
        kDspVersion = 13,
        kFirstLfoMode = 14,     // LFOs 1..5: "Nrm", "Mon", "One"
        kFirstFxType = 19,      // slot s at 19 + 4s
        kFirstFxOn = 20,        // slot s at 20 + 4s
        kFirstFxWetUnused = 21, // slot s at 21 + 4s
        kFirstFxRoute = 22,     // slot s at 22 + 4s
        kFxSlotStride = 4,
        kFirstGlideToOscPitch = 43,
        kFirstGlideToFilCutoff = 47,
        kPitchBendUpAmount = 51,
        kPitchBendDownAmount = 52,
        kFirstPitchBendToGen = 53,
        kFirstPitchBendToFilter = 57,
        kMasterEqOn = 61,
        kGlideKeyLevel = 62,
        kGlideVelocity = 63,
        kGlideAlternate = 64,
        kGlideRandom = 65,
        kOscFmHpMode = 66,
        kSoundBankId = 67,
        kSoundId = 68,
        kParameterCount = 69
    };
    static constexpr int kLfoModeMon = 1; // the LFO follows the part's phase channel
    static constexpr int kFxSlots = 6;
    static constexpr int kFxTypes = 14;
    static constexpr int kRouteToOutput = 6; // "Fx Route" value of the mix bus
    static constexpr int kCurrentDspVersion = 1072;
    // Histories longer than this keep their oldest and newest halves around "...".
    static constexpr int kMaxSoundIds = 24;

    // The owner supplies the program checksum of fresh identities; may be null.
    explicit VeltranaGlo_c(Veltrana_c* owner);
    ~VeltranaGlo_c() override;

    uint32_t getTypeId() const override { return makeTypeCode("SYG3"); }
    void declareParameters(ParaSet_c*& holder, int setCount) override;
    // After a whole set was applied: an empty "Sound Id" becomes eleven zeros
    // and the program checksum, an empty "Sound Bank Id" becomes "0".
    void onParamChanged(int set, int parameter) override;

    // The current sound-set number: the last ";"-separated token of "Sound
    // Bank Id" read as a decimal (0 without leading digits), -1 without tokens.
    int getSoundSetId() const override;
    // Appends `id` to the history unless it is the current number already.
    void setSoundSetId(int id) override;

    // Appends a fresh Sound Id to the history of set `set`.
    void appendSoundId(int set = 0);
    // Appends ";" and a Sound Id made from `secondsSince1970` and `random`
    // (0..99999) to `history` and shortens it to 12 oldest ids, "...", 12
    // newest when it holds more than 24 tokens.
    static void makeSoundId(std::string& history, int64_t secondsSince1970, int random);
    // A draw 0..32767 of the 15-bit generator scaled to 0..99999.
    static int fiveDigitRandom(int random15);

    // Entry texts of "Fx Type" (cells of 15) and "Fx Route" of slot s.
    const char* getFxTypeNames() const { return fxTypeNames_.getNames(); }
    static const char* fxRouteNames(int slot);

private:
    Veltrana_c* plugin_;
    CodedEnuData_c fxTypeNames_;
};
