// A plug-in object for tests of the shell: small figures, one stereo pair,
// stand-ins for the instruments so it becomes ready. By default the test's
// thread plays the host's user-interface thread and holds the
// user-interface lock for the object's life, as the dispatcher would around
// each call, so the idle timer runs no callback in between. It closes before
// it is destroyed, as a host's close does.
#pragma once

#include "shell/Synth.h"

namespace testsupport
{

class StandInSynth : public Synth
{
public:
    enum class UiLock
    {
        held,
        free
    };

    explicit StandInSynth(audioMasterCallback host, UiLock uiLockMode = UiLock::held)
        : Synth(host, 1, 0, 8, 100, 50, 4096, 1, 4, 0, 1, 0, 0, "StandIn", "STI1", "1.1.1 64 bit",
                true, true),
          holdsUiLock(uiLockMode == UiLock::held && getUiLock().lock())
    {
    }
    ~StandInSynth() override
    {
        close();
        if (holdsUiLock) getUiLock().unlock();
    }
    void open() override
    {
        if (lifeCycle().isOpen) return;
        Synth::open();
        if (openTables().instruments()) openTables().standInForMissingInstruments();
        lifeCycle().isOpen = lifeCycle().hasResources();
    }
    void outputsChanged() override {}

private:
    bool holdsUiLock;
};

// One closed stand-in without a host, shared by the tests of a program: the
// Synth of instruments whose tests play the voice table themselves.
inline StandInSynth& quietSynth()
{
    static StandInSynth synth(nullptr, StandInSynth::UiLock::free);
    return synth;
}

} // namespace testsupport
