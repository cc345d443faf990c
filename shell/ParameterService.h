// The plug-in object's parameters: the parameter map and its lookups, the
// set path every write takes (host calls, the editor, learned controllers,
// undo), the writes the audio thread had to hold with their order numbers,
// the undo history, the special indexes the product names at open and the
// two parameter-group tables.
//
// A global index g names part g / stride and map entry g % stride; an entry
// binds its index to the module that owns the value and the index in that
// module's set. Every write ends in writeParameter, which takes the part's
// parameter-set mutex and then reports through the plug-in object's hooks
// (ParameterHooks: onParameterChanged, reportParameterChange ...).
//
// Threads: the host's user-interface thread and the idle timer (under the
// user-interface lock) call everything; the audio thread calls the set path
// for host automation and learned controllers, and makeHeldWrites at the
// start of each block. The audio thread never waits: a write that finds a
// lock busy is held, the latest value per parameter, and made at the next
// block. Every write carries an order number: a fresh write draws one when it
// has its locks, a held one keeps the number of its call. Each place records
// the number of the last write made to it, by any thread; a held write older
// than that is dropped, so it never undoes a newer write.
#pragma once

#include "shell/ParamHistory.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

class EPAS_c;
class FilePath_c;
class Lock_c;
class Parameter_c;
class Part_c;
class Synth;

class ParameterService
{
public:
    static constexpr int kUndoSteps = 128;

    explicit ParameterService(Synth& synth);
    ~ParameterService();
    ParameterService(const ParameterService&) = delete;
    ParameterService& operator=(const ParameterService&) = delete;

    // The map (and, at the first open, the held-write places); false when
    // either cannot be had. freeMap releases the map at close; the held
    // writes stay until destruction.
    bool allocateMap();
    void freeMap();
    bool hasMap() const { return parameterMap != nullptr; }

    // Parameter map lookups. A part of -1 in the entry stands for the
    // current part; an unmapped index gives (null, -1, -1).
    struct MappedParameter
    {
        Part_c* owner = nullptr;
        int index = -1;
        int part = -1;
        bool display = false;
    };
    // Entry l of the map, null without a map or outside it.
    EPAS_c* parameterMapEntry(int localIndex) const;
    MappedParameter mapGlobalParameter(int l) const;
    MappedParameter lookupParameterFlagged(int l) const { return mapGlobalParameter(l); }
    // The lookup with out-values, untouched while the object is not open.
    bool mapGlobalParameter(int localIndex, Part_c** owner, int* parameterIndex, int* part) const;
    int getParameterFlag(int localIndex) const;
    Parameter_c* getParameterObject(int localIndex) const;
    int getParameterInt(int localIndex) const;
    int getParameterWidth(int localIndex) const;
    const char* getParameterNames(int localIndex) const;
    int getParameterType(int localIndex) const;
    void getParameterString(int localIndex, std::string& text) const;
    void getParameterPath(int localIndex, FilePath_c& path) const;
    float getParameterNormalized(int localIndex) const;
    int getParameterMin(int localIndex) const;
    int getParameterMax(int localIndex) const;
    float getParameterFloat(int localIndex) const;
    float getParameterStep(int localIndex, int direction) const;
    void setParameterInt(int localIndex, int value);
    float getParameterRaw(int g);
    // The declared default through the parameter's mapping, 0..1; 0 when unmapped.
    float getParameterDefaultNormalized(int g);
    void getParameterText(int g, std::string& text);
    void getParameterDisplayString(int displayId, float value, std::string& text);
    static std::string formatNameNumberText(const char* prefix, int n, const char* item);

    // The host's parameter calls, as the plug-in object's overrides hand
    // them on: host indexes, local entries 0..automatable-1 of each part.
    void setParameter(int index, float value);
    float getParameter(int index);
    void setParameterAutomated(int index, float value);
    void getParameterLabel(int index, char* text);
    void getParameterDisplay(int index, char* text);
    void getParameterName(int index, char* text);

    // The set path.
    void setParameterInternal(int g, float value, bool record);
    void setParameterFromControllerCore(int localIndex, Part_c* owner, int part, int parameterIndex,
                                        float value, bool notifyLinks);
    // The learned-controller path: no undo record, no link notification.
    void setParameterFromController(int localIndex, Part_c* owner, int part, int parameterIndex,
                                    float value);
    void setParameterFromValue(int localIndex, const char* text);
    void setParameterValue(int localIndex, const FilePath_c& path);
    void afterParameterSet(int localIndex, Part_c* owner, int parameterIndex, int part);
    void nudgeParameter(int localIndex, int direction);
    // list ends with a negative entry.
    void randomizeParameters(int part, const int* list);
    // True while this thread makes a parameter write for the audio side
    // (host automation on the audio thread, a held write).
    static bool makingAudioSideWrite();
    // The work behind Synth::paramSetLockOf: the lock of the part's
    // instrument or of the effect slot, by the set-count kind of the written
    // set (ModuleTable::SetCountKind).
    Lock_c* paramSetLockOf(int setCountKind, int part) const;

    // Every parameter of a part or slot changed at once (a program load,
    // randomised parameters): the reactions, the modules told, the editor
    // refreshed. User-interface side.
    // The work behind Synth::initInstrumentAfterProgram.
    void initInstrumentAfterProgram(int part);
    void initEffectAfterProgram(int slot);

    // Write order. A load that replaces parameters draws a number when it
    // begins, and every parameter (of one part, or of all for -1) counts as
    // written at it.
    uint64_t drawWriteOrder();
    void markAllMade(uint64_t order, int part = -1);
    // Audio thread, at the start of a block: the held writes, if the
    // user-interface lock can be had.
    void makeHeldWrites();

    // The undo history (undo and redo are idle commands 26 and 27).
    ParamHistory& getParamHistory() { return paramHistory; }
    void recordUndoText(int localIndex, Part_c* owner, int parameterIndex, const char* text);

    // The control of map entry l is held, and let go.
    void parameterTouched(int l);
    void parameterReleased(int l);
    int getTouchedParameter() const { return touchedParameter; }

    // set at construction and open by the product, read-only after
    const std::string unmappedText{"-"}; // the text of an unmapped parameter
    bool undoRecording = false;
    int changeMarkerParameter = -1;
    int learnExcludedParameter = -1;
    int quickParameterBase = -1; // base A: part p's quick parameter is A + p x stride
    int quickParameterBaseB = -1;
    int quickParameterStride = -1;
    int quickSingleParameters[4] = {-1, -1, -1, -1};
    // The parameter map's two group tables, -1 where no group is set.
    std::array<std::array<int, 9>, 2> parameterGroups{};

private:
    // One place per parameter (local index and part) keeps the latest value
    // the audio thread could not write, listed once in the order first held,
    // so a burst of any size keeps every parameter's last value in memory
    // fixed at open.
    struct HeldWrite
    {
        float value;
        Part_c* owner;      // set-path writes
        int parameterIndex; // set-path writes
        uint64_t order;
        bool hostCall; // a host setParameter rather than a set-path write
        bool notifyLinks;
        bool listed; // in heldList
    };
    static constexpr uint64_t kFreshWrite = 0; // draws its number when made

    bool allocateHeldWrites();
    // The place of a parameter, -1 for none.
    int heldPlaceOf(int localIndex, int part) const;
    void markMade(int place, uint64_t order);
    void holdWrite(int place, const HeldWrite& write);
    void holdHostWrite(int g, float value);
    void setParameterOrdered(int g, float value, bool record, uint64_t order);
    void writeParameter(int localIndex, Part_c* owner, int part, int parameterIndex, float value,
                        bool notifyLinks, uint64_t order);

    // set at construction, read-only after
    Synth& synth;

    // set at open, read-only after (the product fills the entries in its open)
    std::unique_ptr<EPAS_c[]> parameterMap; // totalParameters entries; null until open

    // user-interface side (under the user-interface lock)
    ParamHistory paramHistory;
    int touchedParameter = -1; // the map entry whose control is held

    // audio thread only (allocated at the first open, kept until destruction)
    std::unique_ptr<HeldWrite[]> heldWrites;    // heldPlaces entries
    std::unique_ptr<int[]> heldList, heldSpare; // places, in the order first held
    int heldCount = 0;
    int heldPlaces = 0; // set with the places, read by every writer after

    // shared: atomics
    std::unique_ptr<std::atomic<uint64_t>[]> madeOrder; // per place: last write made
    std::atomic<uint64_t> writeOrder{0};
};
