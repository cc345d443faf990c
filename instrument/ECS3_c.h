// The table of MIDI controller assignments ("ECS2"): up to 128 entries, each
// binding a channel and a controller number (a 7-bit control change or a
// 14-bit NRPN number) to one parameter of one instrument part, with a value
// range on each side and a response curve. With "Mode" on Learn the next
// controller that moves after a parameter was touched is bound to it; the
// plug-in object asks the table for every incoming controller and uses it in
// reverse to echo parameter values to MIDI out.
//
// The set is not part of programs or banks: it lives in the registry store as
// the hexadecimal text of its tagged block under "<product>ECS2", read back at
// every resume and written when learning ends, on Clear All, Load and Save.
//
// Threads: decoding, learning and matching run on the audio thread (learning
// while it holds the plug-in's user-interface lock); touching
// parameters, mode changes, registry reads and writes and the editor's
// operations on the user-interface thread. The decoder and increment memory
// are shared by learning and matching and kept in relaxed atomics.
#pragma once

#include "core/Part_c.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

class ModuleHost;

class ECS3_c : public Part_c
{
public:
    enum Param : int
    {
        kVersion = 0,
        kOnOffUnused = 1,
        kMode = 2,
        kUnused = 3,
        kReserved1 = 4,
        kReservedSw0 = 5,
        kReservedSw1 = 6,
        kFirstEntryParam = 7,
        kEntryParams = 11,
        kParamCount = 7 + 11 * 128,
    };
    // Columns of an entry, parameter kFirstEntryParam + kEntryParams * i + column.
    enum EntryColumn : int
    {
        kCcIdx = 0,
        kEditIdx = 1,
        kMinPar = 2,
        kMaxPar = 3,
        kInsIdx = 4,
        kMidiCh = 5,
        kCurve = 6,
        kEntryMode = 7,
        kMinCc = 8,
        kMaxCc = 9, // kept as 127 - value, so the stored 0 means 127
        kEntryUnused = 10,
    };
    enum Mode : int
    {
        kModeOff = 0,
        kModeLearn = 1,
        kModeClear = 2,
        kModeClearAll = 3,
        kModeLoad = 4,
        kModeSave = 5,
        kModeEdit = 6,
    };
    enum Kind : int
    {
        kKindNone = 0,
        kKindAbsolute = 1,
        kKindIncrement = 2,
        kKindDecrement = 3,
    };
    static constexpr int kEntries = 128;
    static constexpr int kCurrentVersion = 202; // "Version" in raw units (2.02)
    static constexpr size_t kMaxValueNameChars = 320;

    // The ten values of an entry; highCc is un-complemented.
    struct Entry
    {
        int mode = 0;
        int controller = 0;
        int parameter = -1;
        float lowParam = 0.0f;  // normalised "Min Par"
        float highParam = 1.0f; // normalised "Max Par"
        int lowCc = 0;
        int highCc = 127;
        int part = -1;
        int channel = 0;
        int curve = 0;
    };

    using ClockFn = uint32_t (*)();

    // Without an owner or a name the table has no value name and stays unstored.
    ECS3_c(ModuleHost* owner, const char* productName);
    ~ECS3_c() override;

    void declareGlobalParameters(ParaSet_c*& holder) override;
    uint32_t getTypeId() const override { return makeTypeCode("ECS2"); }
    void onParamChanged(int set, int parameter) override;

    // Reads the stored block into the set; "Mode" is Off afterwards. True
    // when a block has ever been read.
    bool loadSettings();
    // Several instances share the stored map: a write reads it again first
    // and applies only the assignments this table added, changed or deleted
    // since its last load or write, so the others' assignments stay.
    void saveSettings();
    bool isLoaded() const { return loaded_; }
    const std::string& getValueName() const { return valueName_; }

    // Learning.
    bool isLearning() const { return learning_.load(std::memory_order_relaxed); }
    // Learning, with a touched parameter waiting for its controller.
    bool waitsToLearn() const
    {
        return isLearning() && pendingTarget_.load(std::memory_order_relaxed) != kNoTarget;
    }
    void paramTouched(int part, int parameter);
    void learnController(int channel, int controller, int value);
    // The entry used, kEntries when the table is full.
    int assign(int channel, int number, int part, int parameter, bool reuseAllowed);

    // The current number after the controller; kind is one of Kind.
    int decodeController(int controller, int value, int& kind);
    // The next active entry after `position` for the channel and the decoded
    // controller: its index in position, its part, parameter, kind and speed
    // (0..1, increments and decrements only).
    bool nextMatch(int channel, int controller, int value, int& position, int& part, int& parameter,
                   int& kind, float& speed);
    // Controller value -> normalised parameter value, through the curve.
    float controllerToParam(int entry, int value) const;
    float applyCurve(int entry, float x) const;
    // Normalised parameter value -> controller value, for MIDI-out feedback.
    int paramToController(int entry, float value) const;
    // The n-th active entry (from 0) of a part's parameter.
    bool findByParam(int part, int parameter, int n, int& channel, int& controller,
                     int& entry) const;
    bool getEntryTarget(int entry, int& channel, int& controller, int& part, int& parameter) const;

    // Editing the table.
    bool getEntry(int i, Entry& entry) const;
    void setEntry(int i, const Entry& entry);
    void clearParam(int part, int parameter);
    void deleteEntry(int i);
    // 0 by channel then controller, 1 by controller then channel, 2 by parameter.
    void sortEntries(int type);
    void clearAll();
    void clearAllAsk();

    // The millisecond clock of the increment speed (tests step it by hand).
    void setClock(ClockFn clock) { clock_ = clock; }

private:
    Parameter_c* row() const;
    Parameter_c* entryParams(int i) const; // the entry's first column, null outside the table
    bool isActive(const Parameter_c* e) const;
    bool matchesTarget(const Parameter_c* e, int part, int parameter) const;
    int lowCc(const Parameter_c* e) const;
    int highCc(const Parameter_c* e) const;
    void setMode(int mode); // directly, without a change reaction
    void upgradeAndCheck();
    void forgetMissingParts();
    void resetDecoder();
    std::vector<Entry> activeEntries() const;

    static constexpr int kNoTarget = -1;
    static constexpr int kTargetPartShift = 14; // parameter 0..9999 fits below it
    static int packTarget(int part, int parameter)
    {
        return (part << kTargetPartShift) | parameter;
    }

    std::string valueName_;
    bool loaded_ = false;
    std::vector<Entry> inStore_; // the active entries as last loaded or written

    std::atomic<bool> learning_{false};
    std::atomic<bool> clearMode_{false};
    std::atomic<int> pendingTarget_{kNoTarget}; // part << 14 | parameter, -1 none
    std::atomic<int> currentNumber_{0};         // 0..16383
    std::atomic<bool> nrpnSelected_{false};
    std::atomic<int> lastIncrementTarget_{kNoTarget};
    std::atomic<uint32_t> lastIncrementMs_{0};
    ClockFn clock_;
};
