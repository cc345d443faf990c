// The first-generation arpeggiator ("SEQ1"), kept as a parameter model: the
// legacy sound import builds one, attaches it to the product's instrument,
// fills its parameters from an imported sound and reads them back. Its
// parameter reactions run as in the current arpeggiator (StepSeq2_c): the
// mode change that stops a running pattern posts the all-notes-off command,
// and the 128 steps (a note and a velocity each) are parsed from the
// 258-byte "StepData" text, whose first two bytes show the running step and
// the cycle length. Nothing plays notes through it.
//
// Threads: everything runs on the thread that sets its parameters (the
// user-interface thread during an import).
#pragma once

#include "instrument/StepSeq2_c.h"
#include "core/Part_c.h"

#include <array>
#include <cstdint>
#include <string>

class InstrumentWithSeq2_c;

class StepSeq_c : public Part_c
{
public:
    // The current arpeggiator's modes, in the same order and meaning.
    using Mode = StepSeq2_c::Mode;
    using enum StepSeq2_c::Mode;
    enum Param
    {
        kVersion = 0,
        kOnOff = 1,
        kOpMode = 2,
        kResolution = 3,
        kLength = 4,
        kOctaves = 5,
        kSwing = 6,
        kPlayedVeloc = 7,
        kFixNote = 8,
        kFixVelo = 9,
        kStepData = 10,
        kNoteLength = 11,
        kFileIo = 12,
        kRestartSwitch = 13,
        kParamCount = 14,
    };
    static constexpr int kMaxSteps = 128;
    // Byte 0: running step + 1; byte 1: "Length" + 1; then note + 1 and
    // velocity + 1 of each step.
    static constexpr int kStepDataBytes = 2 + 2 * kMaxSteps;
    static constexpr int kFileIoInit = 4;

    struct Step
    {
        int note = 60;
        int velocity = 100; // 0 rest, 128 tie
    };

    explicit StepSeq_c(int defaultVelocity = 100);
    ~StepSeq_c() override;

    using Part_c::attach;
    void suspend() override;
    void notify(int kind, int set, int parameter) override;
    void resetParamSets(int from, int to) override;
    void declareParameters(ParaSet_c*& holder, int setCount) override;
    uint32_t getTypeId() const override { return makeTypeCode("SEQ1"); }
    void onParamChanged(int set, int parameter) override;
    void startNote(int row, Note_c note, int flag) override;
    // Binds the model to place `place` of an instrument; the step limit (2..128)
    // is the maximum of "Length". Nothing happens without an instrument.
    virtual void attach(int place, InstrumentWithSeq2_c* instrument, int stepLimit);
    // The offset that would align a new pattern to this one's step grid.
    virtual float getSyncOffset(bool useBlockStart, int resolution);
    // Stops the pattern: no running position, back to step 0 when asked.
    void reset(bool clearStep);

    // The "StepData" text of 128 steps of note 60 at velocity d.
    static std::string defaultStepData(int velocity);

    int getPlace() const { return place_; }
    int getStepLimit() const { return stepLimit_; }
    int getMode() const { return mode_; }
    int getLength() const { return length_; }
    int getOctaves() const { return octaves_; }
    float getSwing() const { return swing_; }
    float getNoteLength() const { return noteLength_; }
    bool getRestartSwitch() const { return restartSwitch_; }
    int getCurrentStep() const { return step_; }
    int getPosition() const { return position_; }
    Step getStep(int i) const;

protected:
    // Posts the audio command 'S' (all notes off) for a part.
    virtual void postAllNotesOff(int part);

private:
    Parameter_c* row() const;
    void parseSteps(const std::string& text);
    void showByte(int index, int value);
    void setStep(int step);

    // Binding.
    InstrumentWithSeq2_c* instrument_ = nullptr;
    int place_ = -1;
    int stepLimit_ = 32;
    int defaultVelocity_ = 100;
    std::array<char, kStepDataBytes + 1>
        defaultStepData_{}; // the declared initial text, zero-ended

    // Read from the parameters.
    int mode_ = kOff;
    int length_ = 16;         // steps, 2..step limit
    int octaves_ = 3;         // 1..4 once the parameters are read
    float swing_ = 0.0f;      // 0..1
    float noteLength_ = 0.5f; // gate share, 0..1
    bool restartSwitch_ = true;
    std::array<Step, kMaxSteps> steps_{};

    // Play state.
    int step_ = 0;
    int position_ = -1; // frames into the step, -1 idle
};
