// The arpeggiator: a 32-step sequencer between an instrument's note input and
// its voices. It keeps the keys that are down, picks one of them (or all of
// them) at every step by its mode, plays it with the step's transpose,
// velocity and length in time with the host tempo, and publishes three
// per-step modulation values. In MOD-ONLY it only publishes while the notes
// play straight through; in OFF it passes everything on.
//
// Threads: notes, rendering and resets run on the audio thread. Parameter
// reactions run on the thread that changed the parameter: they publish the
// values through atomics, and mode changes, Length changes and resets asked
// for there are carried out by the audio thread at its next entry (the stop
// decision is taken with the mode and position seen when the change came).
// The step texts are rewritten from the audio thread only while it holds the
// instrument's parameter-set lock, which it merely tries.
#pragma once

#include "instrument/NoteC_c.h"
#include "core/Part_c.h"

#include <atomic>
#include <cstdint>

class InstrumentWithSeq2_c;

class StepSeq2_c : public Part_c
{
public:
    enum Mode
    {
        kOff = 0,
        kModOnly,
        kUp,
        kDown,
        kUpDown,
        kUpDownPlus,
        kDownUp,
        kDownUpPlus,
        kRandom,
        kChord,
        kAsPlayed,
    };
    enum Param
    {
        kVersion = 0,
        kOpMode = 1,
        kResolution = 2,
        kLength = 3,
        kOctaves = 4,
        kSwing = 5,
        kVeloBlend = 6,
        kFirstStepData = 7, // "Step n Data" at 7 + n
        kNoteLength = 39,
        kFileIo = 40,
        kRestartSwitch = 41,
        kNoteActive = 42,
        kStepTransposeSwitch = 43,
        kStepLengthSwitch = 44,
        kParamCount = 45,
    };
    static constexpr int kMaxSteps = 32;
    static constexpr int kMaxHeld = 32;
    static constexpr int kMaxSounding = 48;
    static constexpr int kKeys = 128;
    static constexpr int kStepTextBytes = 7;
    static constexpr int kMinGateAfterModulation = 9;

    struct Step
    {
        int transpose = 0;  // semitones
        int velocity = 100; // 0 rest, 128 tie
        int length = 50;    // percent
        int noteIndex = 0;  // 0: the mode chooses
        bool legato = false;
    };
    struct HeldNote
    {
        int8_t key = -1;
        int8_t velocity = -1;
        int32_t order = -1;
        NoteC_c source;
    };

    explicit StepSeq2_c(int defaultVelocity = 100);
    ~StepSeq2_c() override;

    using Part_c::attach;
    void suspend() override;
    void notify(int kind, int set, int parameter) override;
    void resetParamSets(int from, int to) override;
    void declareParameters(ParaSet_c*& holder, int setCount) override;
    uint32_t getTypeId() const override { return makeTypeCode("SEQ2"); }
    void onParamChanged(int set, int parameter) override;
    void askBeforeChange(int set, int parameter, float normalized) override;
    void startNote(int row, Note_c note, int flag) override;
    virtual void attach(int place, InstrumentWithSeq2_c* instrument, int stepLimit);
    virtual float getSyncOffset(bool useBlockStart, int resolution);

    // Audio thread.
    void noteIn(NoteC_c note, NoteC_c source);
    void noteOut(NoteC_c note);
    void voiceEnded(int key);
    void render(int frames);
    void setSongPosition(double barLength, double positionInBar, int barIndex);
    void reset(bool clearStep);
    void restart();
    // Any thread: the reset is carried out at the audio thread's next entry.
    void requestStop(bool clearStep);

    void setGateModulation(bool on) { gateModulation_ = on; }
    void setLockToSongPosition(bool on) { lockToSong_ = on; }

    // Step duration in beats for a resolution value (1 beat outside -12..26).
    static float resolutionBeats(int resolution);
    static int foldKey(int key);
    static bool parseStep(const char* text, Step& step);

    // State, for the editor and for tests.
    int getPlace() const { return place_; }
    int getStepLimit() const { return stepLimit_; }
    int getMode() const { return mode_; }
    int getCurrentStep() const { return step_.load(std::memory_order_relaxed); }
    int getPosition() const { return position_.load(std::memory_order_relaxed); }
    int getGate() const { return gate_; }
    int getRest() const { return rest_; }
    float getStepLength() const { return stepLength_; }
    int getHeldCount() const { return heldCount_; }
    const HeldNote& getHeld(int i) const;
    int getSoundingCount() const { return soundingCount_; }
    int getSoundingKey(int i) const;
    int getCurrentKey() const { return current_.key; }
    int getOctave() const { return octave_; }
    Step getStep(int i) const;

protected:
    // Posts the audio command 'S' (all notes off) for a part.
    virtual void postAllNotesOff(int part);
    // The step phase of the first other part whose arpeggiator runs.
    virtual float arpPhaseOfOtherParts(int part, int resolution);
    // Tells the Synth the running step (its display of the running step).
    void reportRunningStep(int step);

private:
    static uint32_t packStep(const Step& s);
    static Step unpackStep(uint32_t word);
    void buildDefaultStepText(int velocity);
    Parameter_c* row() const;
    int workingSet() const;
    void applyPending();
    void renderOut(int frames);
    float baseLength(int resolution) const;
    void startStep();
    void applyGateModulation();
    void endGate();
    void nextStep();
    void selectNext();
    void chooseUpDown(bool noRepeat);
    void chooseAsPlayed();
    void playStep();
    void playHeldNote(int i);
    int blend(int velocity, int stepVelocity) const;
    void addSounding(int key);
    void releaseSounding(int keep);
    void addHeldNote(NoteC_c note, NoteC_c source);
    void removeHeldKey(int key);
    void showStep(int step);
    void writeStepTexts(int shownStep);
    void reparseSteps(int first, int last);
    void clearKeyFlags();

    // Binding.
    InstrumentWithSeq2_c* instrument_ = nullptr;
    int place_ = -1;
    int stepLimit_ = kMaxSteps;
    bool gateModulation_ = false;
    bool lockToSong_ = true;
    int defaultVelocity_ = 100;
    char defaultStepText_[kStepTextBytes + 1] = {};

    // Published by the parameter reactions.
    std::atomic<int> requestedMode_{kOff};
    std::atomic<int> requestedLength_{16};
    std::atomic<int> resolution_{13};
    std::atomic<int> octaves_{1};
    std::atomic<float> swing_{0.0f};
    std::atomic<float> noteLength_{0.5f};
    std::atomic<float> veloBlend_{0.5f};
    std::atomic<bool> restartSwitch_{true};
    std::atomic<bool> stepTransposeSwitch_{true};
    std::atomic<bool> stepLengthSwitch_{true};
    std::atomic<uint32_t> steps_[kMaxSteps];
    // Requests for the audio thread.
    std::atomic<bool> pendingClearFlags_{false};
    std::atomic<bool> pendingStop_{false};
    std::atomic<int> pendingReset_{0}; // 0 none, 1 keep the step, 2 back to step 0
    std::atomic<bool> pendingLength_{false};
    std::atomic<int> shownStep_{-1};

    // Audio-thread state.
    int mode_ = kOff;
    int length_ = 16;
    HeldNote held_[kMaxHeld];
    int heldCount_ = 0;
    int32_t arrivals_ = 0;
    int sounding_[kMaxSounding] = {};
    int soundingCount_ = 0;
    bool keyReleased_[kKeys] = {};
    bool voiceEnded_[kKeys] = {};
    HeldNote current_;
    std::atomic<int> step_{0};
    std::atomic<int> position_{-1}; // frames into the step, -1 idle
    int blockStartPosition_ = -1;
    float stepLength_ = 11025.0f;
    int gate_ = 5512;
    int rest_ = 5513;
    bool gateEnded_ = false;
    int octave_ = 0;
    bool goingUp_ = true;
    float syncOffset_ = 0.0f;
    bool syncPending_ = false;
    bool listEmptied_ = false;
    bool gateModPending_ = false;
    // "Init" asks first: the answer given before the set lock was taken
    // (1 yes, 0 no, -1 none); never asked on the audio thread.
    std::atomic<int> initAnswer_{-1};
    bool confirmInit();
};
