// The undo history of parameter changes: a ring of steps, each the old and
// new value (or text) of one parameter.
//
// Entries carry absolute numbers; entry e lives in ring place e mod N. `last`
// is the newest entry, `top` the one the next undo restores, `floor` the
// oldest still held. Consecutive changes of one parameter merge into one step
// until markChanged (a control touched again) opens a new one. A change after
// an undo drops the undone steps. Undo and redo replay a step through the
// plug-in object's own set operations without recording it again, and tell
// the host of a host parameter they changed.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

class Part_c;
class Synth;

class ParamHistory
{
public:
    static constexpr int kMaxExcluded = 128;

    // Nothing is allocated without an owner or with a count below 1; such a
    // history records and replays nothing.
    ParamHistory(Synth* owner, int entryCount);
    ~ParamHistory();
    ParamHistory(const ParamHistory&) = delete;
    ParamHistory& operator=(const ParamHistory&) = delete;

    // Forgets every step (a program was loaded).
    void clear();
    // Parameters that are never recorded; returns the place used, -1 when
    // the list is full.
    int exclude(int parameter);
    bool isExcluded(int parameter) const;
    // The next change opens a new step even for the same parameter.
    void markChanged();

    // parameter: the plug-in object's index for it, as its set operations
    // take it back; module and localIndex: where the old value is read
    // (set 0). Call before the change is applied.
    void recordValue(int parameter, Part_c* module, int localIndex, float normalized);
    void recordText(int parameter, Part_c* module, int localIndex, std::string_view text);

    void undo();
    void redo();

    bool canUndo() const { return entries_ && top_ >= floor_; }
    bool canRedo() const { return entries_ && top_ < last_; }

private:
    struct Entry
    {
        int32_t parameter = -1;
        Part_c* module = nullptr;
        int32_t localIndex = -1;
        float oldValue = -1.0f; // normalized; both -1 for a text step
        float newValue = -1.0f;
        std::string oldText;
        std::string newText;
    };

    // The step that would take a change of parameter: the newest one, or a
    // freshly opened one. Null when nothing is recorded.
    Entry* entryForChange(int parameter, Part_c* module, int localIndex, bool& opened);
    Entry& openEntry(int parameter, Part_c* module, int localIndex);
    Entry& at(int32_t number) const { return entries_[static_cast<size_t>(number % count_)]; }
    void apply(const Entry& entry, bool forward);

    Synth* owner_;
    std::unique_ptr<Entry[]> entries_; // count_ places
    int32_t count_ = 0;
    int32_t last_ = -1; // newest entry, -1 when empty
    int32_t top_ = -1;  // entry the next undo restores, below floor_ when none
    int32_t floor_ = 0; // oldest entry held
    bool newStep_ = false;
    bool replaying_ = false;
    int32_t excluded_[kMaxExcluded] = {};
    int excludedCount_ = 0;
};
