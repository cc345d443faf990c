// The tuning table: the frequency in Hz of each MIDI note 0..128, 12-tone
// equal on A = 440 Hz by default, and microtuning ".tun" files that replace
// entries. Every module turns notes into frequencies and back through it.
// It is the "TUN0" module: its one parameter set carries the table itself
// ("Frequencies") and the tuning file's path, and travels in the bank.
//
// noteToFreq interpolates linearly in Hz between neighbouring entries; notes
// from 126 up continue the segment 126..127, and negative notes reuse the
// lowest octave scaled down by the table's own octave ratio (entry 48 / 60).
#pragma once

#include "core/Part_c.h"

#include <atomic>
#include <cstddef>
#include <cstdint>

class NoteFreqTable_c : public Part_c
{
public:
    enum Param
    {
        kVersion,
        kOnOff,
        kFrequencies,
        kTunFilePath,
        kLoadCommand,
        kParamCount
    };
    static constexpr const char* kEqualTemperamentName = "12 Tone Equal";
    static constexpr const char* kTonewheelName = "Tonewheel";

    static constexpr int kEntries = 129;
    static constexpr double kNote0Hz = 8.175798915643707;
    static constexpr double kSemitoneStep = 0.083333333333333; // the stored decimal, not 1/12
    static constexpr double kCentStep = 0.00083333333333333;
    // Entry 0 must lie in this range, or the table was damaged.
    static constexpr float kLowestNote0Hz = 0.01f;
    static constexpr float kHighestNote0Hz = 20000.0f;
    // Any entry at or above this is damage: real tunings reach well past
    // 20 kHz, but not this far.
    static constexpr float kEntryCapHz = 1.0e6f;
    // Larger tuning files are refused unread.
    static constexpr int64_t kMaxTunFileBytes = 1 << 20;

    NoteFreqTable_c();
    ~NoteFreqTable_c() override;

    void declareGlobalParameters(ParaSet_c*& holder) override;
    // Declares into a set of the table's own, for a table used on its own.
    void declareGlobalParameters() { declareGlobalParameters(ownHolder_); }
    uint32_t getTypeId() const override { return makeTypeCode("TUN0"); }
    // Every read of the set (bank, module preset, paste: set index -1) is
    // validated first; then the tuning file it names is read again.
    void onParamChanged(int set, int parameter) override;

    virtual void buildTable(bool tonewheel);
    float noteToFreq(double note) const;
    int freqToNote(float frequencyHz) const;
    // Falls back to 12-tone equal when any entry is implausible.
    void validate();
    bool loadTunFile(const char* path);

    // The .tun reading rules applied to text already in memory; true when
    // every note line was valid.
    bool readTunText(const uint8_t* text, size_t size);

    // Entry n, or 0 without a table.
    float entry(int n) const;
    bool hasTable() const { return table_ != nullptr; }
    // Bumped after every publication of the live table: a reader that saw
    // the same count before its last lookup may keep what it looked up.
    uint32_t changeCount() const { return changes_.load(std::memory_order_acquire); }
    static bool isPlausibleEntry(int n, float frequencyHz);

private:
    void setPathText(const char* text);
    void setEntries(const float* entries);

    Parameter_c* frequencies_ = nullptr; // the "Frequencies" parameter
    const float* table_ = nullptr;       // its kEntries values in Hz; null before declaration
    // The table the renderer reads: a copy of the set's values, rewritten
    // into the spare half and published whole after every change.
    std::atomic<float> live_[2][kEntries] = {};
    std::atomic<int> liveHalf_{0};
    std::atomic<uint32_t> changes_{0}; // publications so far
    void publish();
    float at(const std::atomic<float>* live, int n) const
    {
        return live[n].load(std::memory_order_relaxed);
    }
    const std::atomic<float>* live() const
    {
        return live_[liveHalf_.load(std::memory_order_acquire)];
    }
    ParaSet_c* ownHolder_ = nullptr; // only for a table declared on its own
};
