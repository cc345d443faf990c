// The plug-in object's life cycle and readiness: the flags the host's
// threads share (open, opening, ready to render, loading, a usable sample
// rate, a sound the host or a file has set) and the count of calls the host,
// the editor or the idle timer are making into the object; loading, which
// keeps the render driver's blocks out while every module is rewritten; and
// the life cycle's own work: the static buffers made before the first block,
// the resources of open tested and released, readiness worked out from the
// outputs, the rate and the filled instrument and effect slots, and every
// module set back to its defaults with the parts' programs announced.
//
// Threads: the flags and the count are atomics any thread reads. The
// user-interface side writes the flags (open, close, resume, the host's
// sample rate, chunks and program files); readiness is also worked out on
// the audio thread, by a block that finds the object not ready, and a call
// on any thread raises the count. Loading and the life cycle's own work
// run on the user-interface side.
#pragma once

#include <atomic>

class Synth;

class LifeCycle
{
public:
    explicit LifeCycle(Synth& synth) : synth(synth) {}
    LifeCycle(const LifeCycle&) = delete;
    LifeCycle& operator=(const LifeCycle&) = delete;

    // Raises hostBusyCount for the lifetime of the scope; any thread.
    class HostBusyScope
    {
    public:
        explicit HostBusyScope(LifeCycle& life) : life(life) { ++life.hostBusyCount; }
        ~HostBusyScope() { --life.hostBusyCount; }
        HostBusyScope(const HostBusyScope&) = delete;
        HostBusyScope& operator=(const HostBusyScope&) = delete;

    private:
        LifeCycle& life;
    };

    // user-interface side: loading, which keeps the audio side out.
    // Raises loading and clears readiness, then waits until no block or event
    // delivery of this object runs (one running on the calling thread itself,
    // from inside a host callback, is not waited for).
    void beginLoading();
    // Clears loading and re-evaluates readiness.
    void endLoading();

    // any thread: readiness and the resources of open.
    // Ready while nothing loads, the outputs are configured, the rate is
    // usable and every instrument part and effect slot is filled.
    void updateReadyState();
    // Whether open's tables, memories and output tables all exist.
    bool hasResources() const;

    // user-interface side: the life cycle's own work.
    // Close's work, while loading: the idle timer stopped, the module table
    // emptied, every table of open released and the object marked closed.
    void freeResources();
    // Both constant blocks are built on first use; touching them here makes
    // sure that happens on the user-interface side, never in a block.
    void resetStaticBuffers();
    // Every module's set back to its defaults, then the instrument parts'
    // programs announced as new.
    void initModules();

    // shared: atomics. The flags are sequentially consistent: beginLoading
    // raises isLoading and clears isReady before it waits for the render
    // driver's blocks to end, and the driver's admission raises its busy
    // count before it re-tests them, so no block can slip in between.
    std::atomic<bool> isOpen{false};
    std::atomic<int> initialising{1}; // above 0 while construction or open runs
    std::atomic<bool> isReady{false};
    std::atomic<bool> isLoading{false};
    std::atomic<bool> rateUsable{false}; // the host's rate is above 11 kHz
    // A chunk, a program file or the start-up program has set the sound;
    // resume loads the start-up program only while this is false.
    std::atomic<bool> stateEstablished{false};
    // Calls of the host, the editor or the idle timer running now, on any
    // thread (HostBusyScope).
    std::atomic<int> hostBusyCount{0};

private:
    Synth& synth;
};
