// A module: one processing unit of the instrument (generator, filter,
// envelope, LFO, effect, arpeggiator, settings set, ...). It adds to the group
// its four-character type code, its parameter set with forwarding operations
// that also notify the module, the current row and note, key and velocity
// scaling, parameter couplings, modulation pair lists, audio buffer hand-over
// and the busy/enabled handshake with the render driver.
//
// Render handshake: the render side calls beginBlock, which raises `busy`
// before it looks at `enabled` and backs out (false) when the module is
// disabled; only after that test does it take over the pending buffers.
// stopAndWait clears `enabled` and then waits while `busy` is set. Between
// each side's store and its load stands a fence (os::lightFence on the render
// side, which runs every block; os::heavyFence on the stopping side), so once
// stopAndWait returns no block of this module runs, and none starts, until
// requestReset.
#pragma once

#include "core/PartGroup_c.h"
#include "platform/os/ProcessFence.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class FilePath_c;
class InBuffer2_c;
class NoteFreqTable_c;
class ParaSet_c;
class Parameter_c;

class Part_c : public PartGroup_c
{
public:
    static constexpr int kMaxRows = 440;
    static constexpr int kNoteValues = 16;
    static constexpr int kCouplings = 4;
    static constexpr float kLowestUsableRateHz = 11000.0f;

    // The four letters of a type code, first letter in the most significant byte.
    static constexpr uint32_t makeTypeCode(const char (&code)[5])
    {
        return (static_cast<uint32_t>(static_cast<uint8_t>(code[0])) << 24) |
               (static_cast<uint32_t>(static_cast<uint8_t>(code[1])) << 16) |
               (static_cast<uint32_t>(static_cast<uint8_t>(code[2])) << 8) |
               static_cast<uint32_t>(static_cast<uint8_t>(code[3]));
    }

    Part_c();
    ~Part_c() override;

    // Group operations.
    void setSampleRate(float rateHz) override;
    void suspend() override;
    void prepareReset() override;
    void noteOn(int row, Note_c note, int flag, int extra) override;
    void noteOff(int row, Note_c note) override;

    virtual void setSynth(ModuleHost* host) { owner_ = host; }
    virtual void setAuxPointer(PartGroup_c* group) { parent_ = group; }
    virtual void attach(ModuleHost* host, NoteFreqTable_c* tuning);
    // Uses the holder's set, creating it (and owning it) when the holder is empty.
    virtual void createParaSet(ParaSet_c*& holder, int setCount, int paramsPerSet);
    virtual void createScrambledParaSet(ParaSet_c*& holder, int setCount, int paramsPerSet);
    virtual void resetParamSets(int from, int to);
    virtual void declareParameters(ParaSet_c*& holder, int setCount);
    virtual void declareGlobalParameters(ParaSet_c*& holder);
    virtual void onSuspend() {}
    virtual int64_t getChunkSize(int set) const;
    virtual int64_t writeChunk(uint8_t* block, int set) const;
    virtual int getSoundSetId() const { return 0; }
    virtual void setSoundSetId(int) {}
    virtual Parameter_c* getParam(int set, int index) const;

    // Setters notify the module (onParamChanged); getters do not.
    virtual void setNormalized(int set, int index, float x);
    virtual void setInt(int set, int index, int v);
    virtual void setBool(int set, int index, bool on);
    virtual void setText(int set, int index, const char* text);
    virtual void setString(int set, int index, const std::string& text);
    virtual void setPath(int set, int index, const FilePath_c& path);
    virtual float getNormalized(int set, int index) const;
    virtual void setMax(int set, int index, int v);
    virtual void setMin(int set, int index, int v);
    virtual float getFloat(int set, int index) const;
    virtual int getInt(int set, int index) const;
    virtual bool isOn(int set, int index) const;
    virtual float calcNormalized(int set, int index) const;
    virtual int indexOfName(int set, int index, const char* text) const;
    virtual float getGain(int set, int index) const;
    virtual void getText(int set, int index, char* buffer) const;
    virtual void getString(int set, int index, std::string& out) const;
    virtual void getPath(int set, int index, FilePath_c& out) const;
    virtual void getUnit(int set, int index, char* buffer) const;
    virtual void formatValue(int set, int index, float x, std::string& out) const;
    virtual void formatCurrent(int set, int index, std::string& out) const;
    virtual void getName(int set, int index, char* buffer) const;
    virtual float getStepSize(int index, int direction) const;

    virtual void copyParamTo(int set, int changed, int source, Part_c* target, int targetIndex);
    virtual void coupleParams(int place, int first, int second)
    {
        setCoupling(place, first, second, false);
    }
    virtual void coupleParamsInverted(int place, int first, int second)
    {
        setCoupling(place, first, second, true);
    }
    virtual uint32_t getTypeId() const { return 0; }
    virtual void setParamsLocked(bool locked);
    virtual float getControlValue(int) const { return 0.0f; }
    virtual bool dependsOnTempo() const { return false; }
    virtual void resetState() {}
    virtual void onParamChanged(int set, int parameter);
    // Questions a change to this normalised value raises, asked by the set
    // path off the audio thread before it takes the part's set lock.
    virtual void askBeforeChange(int set, int parameter, float normalized)
    {
        (void)set, (void)parameter, (void)normalized;
    }
    virtual void applyCoupling(int set, int changed, int first, int second, bool inverted);
    // Pair list: parameter indices f, ended by a negative entry; f's value
    // pairs with f + 1's.
    virtual void setModRouting(const int* list);
    virtual void applyModRouting(int set, bool direction);
    virtual void snapshotModRouting(int set, bool direction);
    virtual void restoreModRouting(int set, bool direction);
    virtual void startNote(int row, Note_c note, int flag);
    virtual void onVoiceEvent() {}
    virtual void onNoteEvent(int, int, Note_c) {}
    virtual void requestReset();
    virtual void stopAndWait();
    // Before a module frees, replaces or clears buffers its render pass reads:
    // clears the active flag and waits while a pass runs. A pass tests the
    // flag only after beginBlock, so none touches the buffers until the
    // activation runs again (setSampleRate's base does).
    void deactivateAndWait();
    virtual void notifyChange();
    // value x 2^(amount x key tracking x 8); returns the factor.
    virtual float applyKeyTracking(float& value, float amount) const;
    // Scales by the velocity factor (amount > 0) or divides (amount <= 0);
    // stores the result clamped to 0..1e9 and returns it unclamped.
    virtual float applyVelocity(float& value, float amount) const;
    virtual void setPendingInput(InBuffer2_c* buffer) { pendingInput_.store(buffer); }
    virtual void setPendingOutput(InBuffer2_c* buffer) { pendingOutput_.store(buffer); }
    virtual void setPendingSideBuffers(InBuffer2_c* sideInput, InBuffer2_c* sideOutput);
    virtual void setPendingSideBuffersFor(int row, InBuffer2_c* sideInput, InBuffer2_c* sideOutput);
    virtual InBuffer2_c* getMainBuffer(bool input) const { return input ? input_ : output_; }
    virtual InBuffer2_c* getSideBuffer(bool input) const
    {
        return input ? sideInput_ : sideOutput_;
    }
    // Render side: true when the module may render this block (busy is then
    // held until endBlock); false when it is stopped.
    // Inline: every voice's generator and every effect calls them each block.
    bool beginBlock()
    {
        busy_.store(true, std::memory_order_relaxed);
        os::lightFence();
        if (!enabled_.load())
        {
            busy_.store(false, std::memory_order_release);
            return false;
        }
        input_ = pendingInput_.load();
        output_ = pendingOutput_.load();
        sideInput_ = pendingSideInput_.load();
        sideOutput_ = pendingSideOutput_.load();
        return true;
    }
    // A release store: the waiting side sees every access of the block done;
    // only the start of a block needs the fence against stopAndWait.
    void endBlock() { busy_.store(false, std::memory_order_release); }
    virtual int timeConstantSamples(const Parameter_c* row, int timeIndex, int syncIndex,
                                    int limit) const;

    // Sample helpers of the render loops (inline, not per-sample virtual calls).
    static void accumulateSample(float*& cursor, float sample) { *cursor++ += sample; }
    static void writeSample(float*& cursor, float sample) { *cursor++ = sample; }

    Parameter_c* getParamRow(int set) const;
    float* getNoteValue(int i);
    void setCoupling(int place, int first, int second, bool inverted);
    float noteToFrequency(float note) const;
    int frequencyToNote(float frequencyHz) const;
    int trackPeak(float sample);
    // n + 17 floats, the first n + 16 zeroed; null on failure.
    static std::unique_ptr<float[]> allocSampleBuffer(int n);

    ParaSet_c* getParaSet() const { return paraSet_; }
    bool ownsParaSet() const { return ownsParaSet_; }
    PartGroup_c* getParent() const { return parent_; }
    const char* getTypeText() const { return typeText_; }
    NoteFreqTable_c* getTuning() const { return tuning_; }
    bool isEnabled() const { return enabled_.load(); }
    bool isBusy() const { return busy_.load(); }
    bool isNoteActive() const { return noteActive_; }
    int getRowIndex() const { return rowIndex_; }
    Parameter_c* getCurrentRow() const { return currentRow_; }
    const Note_c& getCurrentNote() const { return note_; }
    float getKeyTracking() const { return keyTracking_; }
    float getVelocityFactor() const { return velocityFactor_; }
    float getTwoOverRate() const { return twoOverRate_; }
    float getDownRatio() const { return downRatio_; }
    float getUpRatio() const { return upRatio_; }
    float getSmoothingFactor() const { return smoothingFactor_; }
    float getPeak() const { return peak_; }
    bool sideBuffersGiven() const { return sideBuffersGiven_; }
    void setWantsSideBuffers(bool wants) { wantsSideBuffers_ = wants; }

protected:
    // A parameter that followed a coupling changed: the editor refreshes it
    // and the row's modules hear of it.
    void reportCoupledChange(int set, int parameter);
    // Asks the plug-in object's patch bay for this row's side buffers.
    void connectSideBuffers(int row);

    char typeText_[5] = {};
    // The handshake flags and the buffers every block takes: kept together,
    // so a block's start touches few cache lines of each module.
    std::atomic<bool> busy_{false};
    std::atomic<bool> enabled_{true};
    InBuffer2_c* input_ = nullptr; // active buffers, valid between beginBlock and endBlock
    InBuffer2_c* output_ = nullptr;
    InBuffer2_c* sideInput_ = nullptr;
    InBuffer2_c* sideOutput_ = nullptr;
    std::atomic<InBuffer2_c*> pendingInput_{nullptr}; // handed over by other threads
    std::atomic<InBuffer2_c*> pendingOutput_{nullptr};
    std::atomic<InBuffer2_c*> pendingSideInput_{nullptr};
    std::atomic<InBuffer2_c*> pendingSideOutput_{nullptr};
    PartGroup_c* parent_ = nullptr;
    ParaSet_c* paraSet_ = nullptr;
    Parameter_c* currentRow_ = nullptr; // first parameter of the row in use
    int rowIndex_ = -1;
    Note_c note_;
    int tickPhase_ = 0;            // 0..7 for modules that work every 8 samples
    float twoOverRate_ = -1.0f;    // 2 / sample rate
    float downRatio_ = 1.0f;       // min(1, 44100 / rate)
    float upRatio_ = 1.0f;         // rate / 44100
    float smoothingFactor_ = 1.0f; // downRatio^0.93
    float keyTracking_ = 1.0f;     // (key - 60) / 96
    float velocityFactor_ = 1.0f;  // about 2^(velocity / 31.75 - 2): 0.25 .. 4
    std::vector<int> snapshot_;    // values saved by snapshotModRouting
    bool noteActive_ = false;
    bool ownsParaSet_ = false;
    bool sideBuffersGiven_ = false;
    bool wantsSideBuffers_ = false;
    float peak_ = 1e-5f;
    int peakCount_ = 0;
    NoteFreqTable_c* tuning_ = nullptr;
    float noteValues_[kNoteValues] = {};
    std::vector<int> pairList_; // ends with a negative entry when set
    int couplingFirst_[kCouplings] = {-1, -1, -1, -1};
    int couplingSecond_[kCouplings] = {-1, -1, -1, -1};
    bool couplingInverted_[kCouplings] = {};
};
