// Chord memory: turns one played key into a remembered chord. In Learn mode
// the played keys are appended to the chord (at most eight, no duplicates);
// in Play mode every played key yields the whole chord transposed onto it,
// with the chord's velocity differences added to the played velocity. For
// every played key and channel it remembers which notes it produced, so that
// the key's note-off releases exactly those.
#pragma once

#include "instrument/NoteC_c.h"
#include "core/Part_c.h"

#include <atomic>
#include <bitset>
#include <cstdint>

class ChordMem_c : public Part_c
{
public:
    enum Mode
    {
        kModeOff = 0,
        kModeLearn = 1,
        kModePlay = 2,
    };
    enum Param
    {
        kVersion = 0,
        kOnOff = 1,
        kOpMode = 2,
        kPolyphony = 3,
        kFirstNote = 4, // note n at 4 + 2n, its velocity at 5 + 2n
        kParamCount = 20,
    };
    static constexpr int kMaxNotes = 8;
    static constexpr int kKeys = 128;
    static constexpr int kChannels = 16;

    ChordMem_c();
    ~ChordMem_c() override;

    void notify(int kind, int set, int parameter) override;
    void declareParameters(ParaSet_c*& holder, int setCount) override;
    uint32_t getTypeId() const override { return makeTypeCode("CMM1"); }
    void onParamChanged(int set, int parameter) override;

    virtual void learnNote(NoteC_c note);
    // Call with restart true first and again until false; each true answer
    // yields one note to play (or release).
    virtual bool nextNoteOn(bool& restart, NoteC_c played, NoteC_c& result);
    virtual bool nextNoteOff(bool& restart, NoteC_c released, NoteC_c& result);

    int getMode() const { return mode_.load(std::memory_order_relaxed); }
    // The parameter row this module works on (set 0 until told otherwise).
    void setWorkingSet(int set) { workingSet_ = set; }

private:
    Parameter_c* row() const;
    void removeDuplicates(Parameter_c* row);
    static int clampKey(int key);
    static int clampChannel(int channel);

    std::atomic<int> mode_{kModeOff};
    int previousMode_ = kModeOff;
    int cursor_ = 0; // shared by the two generators
    int workingSet_ = 0;
    std::bitset<kKeys> produced_[kKeys][kChannels];
};
