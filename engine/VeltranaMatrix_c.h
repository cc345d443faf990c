// The instrument's modulation matrix ("PMX0"): 24 slots of "Mod Source",
// "Mod.Amount" and "Mod Dest", one matrix for the whole plug-in, saved with
// the program. The voices turn the slots into routings at note start.
//
// Besides the 39 sources and 176 voice destinations, the destination list
// offers the modulatable parameters of the effects in the six rack slots
// ("Fx2 Cho 1$Time      "). When a rack slot's effect type changes the list
// is rebuilt on the other page and every "Mod Dest" is re-pointed at it by its
// text. Slots aimed at an effect parameter share one of 24 effect-destination
// records per distinct text: each record is one auxiliary value in every voice
// and one shared tick stream that the lead voice writes and the effect reads.
// The matrix also tells the generators which cross-modulation amounts it
// drives, so that those routes run even with their own amount at 0.
#pragma once

#include "instrument/Matrix_c.h"

#include <atomic>
#include <cstdint>

class Tone_c;
class VariatorInst_c;

class VeltranaMatrix_c : public Matrix_c
{
public:
    static constexpr int kFirstAmountId = 150;
    static constexpr int kSourceRows = 39;
    static constexpr int kDestinationRows = 176;
    static constexpr int kFxRowRoom = 48;
    static constexpr int kEffectTypes = 14;
    static constexpr int kRackSlots = 6;
    static constexpr int kFxRecords = 24;
    static constexpr int kCrossModFlags = 16;
    static constexpr int kSourceCellWidth = 15;
    static constexpr int kDestinationCellWidth = 20;
    // "File IO" entries.
    static constexpr int kCopy = 2;
    static constexpr int kPaste = 3;
    static constexpr int kInit = 4;
    static constexpr int kClean = 5;

    // What the matrix needs of the plug-in object that owns it; the plug-in
    // implements it beside Synth.
    class Host
    {
    public:
        virtual ~Host() = default;
        // "Fx Type" of rack slot 0..5; 14 and above select no effect.
        virtual int matrixFxType(int rackSlot) const = 0;
        // The effect module of `type` in `rackSlot`, null when there is none.
        virtual VariatorInst_c* effectModule(int type, int rackSlot) = 0;
        virtual int matrixVoiceCount() const = 0;
        virtual Tone_c* matrixVoice(int i) = 0;
        // Shared tick stream of effect-destination record n (10 floats,
        // written by the lead voice).
        virtual const float* effectTickStream(int n) = 0;
        // The 16 cross-modulation flags the generators read (pair x 4 +
        // "Osc XMod 1", "Osc XMod 2", "Fil XMod 1", "Fil XMod 2").
        virtual uint8_t* crossModFlagTable() = 0;
    };

    struct EffectNameRecord
    {
        bool usable = false;
        char shortName[6] = {};
        const char* parameterNames = ""; // ';'-separated, in modulation-input order
    };

    // One effect destination: the text of the destination row, where the
    // effect sits and which of its parameters the row names.
    struct FxDestination
    {
        char text[kDestinationCellWidth + 1] = {}; // empty when free
        int rackSlot = 0;
        int effectType = 0;
        int parameter = -1;
    };

    // Which effect parameter currently reads a record's stream.
    struct FxBinding
    {
        VariatorInst_c* module = nullptr;
        int parameter = -1;
    };

    VeltranaMatrix_c();
    ~VeltranaMatrix_c() override;

    void declareParameters(ParaSet_c*& holder, int setCount) override;
    void onParamChanged(int set, int parameter) override;
    void askBeforeChange(int set, int parameter, float normalized) override;
    // A pasted block reaches the module only as this notification.
    void notify(int kind, int set, int parameter) override;

    // Rebuilds the destination list with the rows of the effects now in the
    // rack and re-points every "Mod Dest" by its text; the plug-in calls it
    // whenever a rack slot's effect type changes.
    virtual void toggleDestinationPage();
    // Marks the effect destinations for the audio thread, which re-points the
    // voices and the effects' modulation inputs at its next sub-block that
    // holds the part's set lock (takeFxDestinations): they are its state.
    virtual void resolveFxDestinations();
    void takeFxDestinations();
    virtual void updateXModFlags();
    virtual void appendFxNames(const char* shortName, int rackSlot, const char* parameterNames);
    // Position of the first of the type's names found in `text`; -1 when none
    // or the type is unusable.
    virtual int findFxParameter(const char* text, int effectType) const;
    // The record holding `text`, claiming the first free one met before it;
    // -1 when all 24 hold other texts.
    virtual int findOrAddFxDestination(const char* text);

    void buildSourceNames();
    void buildDestinationNames();
    void buildFxParameterNames();

    // The plug-in the matrix is attached to, when it implements Host.
    Host* getHost() const;
    const EffectNameRecord& effectNames(int type) const;
    const FxDestination& fxDestination(int n) const;
    const FxBinding& fxBinding(int n) const;

private:
    // The text of the entry a "Mod Dest" holds (its cell, blanks included).
    bool destinationText(int slot, char (&text)[kDestinationCellWidth + 1]) const;
    void unbind(FxBinding& binding);
    void setVoicesAuxCount(Host* host, int count);

    EffectNameRecord effects_[kEffectTypes];
    void applyFxDestinations();
    std::atomic<bool> fxDestinationsDirty_{false};
    FxDestination records_[kFxRecords];
    FxBinding bindings_[kFxRecords];
    // "Init" asks first: the answer given before the set lock was taken
    // (1 yes, 0 no, -1 none); never asked on the audio thread.
    std::atomic<int> initAnswer_{-1};
    bool confirmInit();
};
