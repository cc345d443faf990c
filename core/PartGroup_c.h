// A node of the module tree: up to 128 child modules that notes, sample-rate
// changes, suspends, resets and parameter notifications travel down to. Every
// Part_c is a group, and a voice's module group is one.
#pragma once

#include "core/Note_c.h"

#include <atomic>

class ModuleHost;
class Part_c;
class Synth;
class SynthModuleHost;

class PartGroup_c
{
public:
    static constexpr int kMaxChildren = 128;

    // Notification kinds carried by notify(kind, set, parameter).
    enum NotifyKind
    {
        kNotifyListenedChange = 1, // a parameter of a module this one listens to changed
        kNotifyModulesReset = 2,   // the part's modules were reset after a program change
        kNotifyInit = 3,           // init and requestReset
        kNotifyNoteStart = 4,      // a note started in a generator or a voice filter
        kNotifyChange = 5,         // notifyChange
        kNotifySampleRate = 6,     // the sample rate was set
    };

    PartGroup_c() = default;
    virtual ~PartGroup_c() = default;
    PartGroup_c(const PartGroup_c&) = delete;
    PartGroup_c& operator=(const PartGroup_c&) = delete;

    virtual void setSampleRate(float rateHz);
    virtual void suspend();
    virtual void init();
    virtual void prepareReset();
    virtual void notify(int kind, int set, int parameter);
    virtual void paramsChanged(int set);
    virtual void noteOn(int row, Note_c note, int flag, int extra);
    virtual void noteOff(int row, Note_c note);
    virtual void allNotesOff();
    virtual void addChild(int place, Part_c* part);
    virtual void removeChild(int place);
    virtual void markInitialised() { initialised_ = true; }
    virtual void activate() { active_ = true; }
    virtual void activateAndNotify(int kind);

    Part_c* getChild(int place) const;
    int getChildCount() const { return childCount_; }
    ModuleHost* getModuleHost() const { return owner_; }
    // The plug-in object itself, behind the host it hands its modules. Both
    // are defined above this folder, so the call is compiled at the caller.
    template <class H = SynthModuleHost> auto* getSynth() const
    {
        return owner_ ? &static_cast<H*>(owner_)->synth() : nullptr;
    }
    float getSampleRate() const { return sampleRateHz_; }
    float getSampleRateReciprocal() const { return sampleRateReciprocal_; }
    bool isInitialised() const { return initialised_; }
    bool isActive() const { return active_.load(); }

protected:
    static int clampPlace(int place);

    ModuleHost* owner_ = nullptr;        // the plug-in object, null until attached
    float sampleRateHz_ = -1.0f;         // -1 until set
    float sampleRateReciprocal_ = -1.0f; // 1 / rate, -1 until set
    bool initialised_ = false;
    // Written by the activation on any thread, read by render passes after
    // their beginBlock: deactivateAndWait pairs it with Part_c's busy flag
    // as stopAndWait pairs the enabled flag.
    std::atomic<bool> active_{false};
    Part_c* children_[kMaxChildren] = {};
    int childCount_ = 0; // one past the highest filled place
};
