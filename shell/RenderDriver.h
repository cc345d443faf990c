// The plug-in object's render driver: the audio side of a block. It admits
// a block (or an event delivery) only while nothing is loading, clears the
// host's outputs, notes changed output pointers, reads the host's tempo and
// transport, has the held writes and the audio queue run, then renders the
// instruments and effects with denormals flushed; it keeps the free-running
// sample clock, the release timer, the rendered-frames counter, the bar
// position and the peak meter, the output configuration with its pin
// probing and labels, and the host's sample rate and block size. What it
// asks of the plug-in object (changed outputs, a new tempo, the transport,
// the instruments' render) are the object's RenderHooks.
//
// Threads: the host's audio thread runs the blocks; the user-interface side
// configures the outputs (construction, the product's open), arms and reads
// the peak meter, takes the host's rate and block size, and waits here for
// blocks to end while it loads. Nothing
// on the block path allocates, waits on a lock or does I/O.
#pragma once

#include "platform/vst/AudioEffectX.h"
#include "core/ConstantBlocks.h"
#include "core/Relaxed.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>

class Synth;

class RenderDriver
{
public:
    explicit RenderDriver(Synth& synth) : synth(synth) {}
    RenderDriver(const RenderDriver&) = delete;
    RenderDriver& operator=(const RenderDriver&) = delete;

    // Audio-side admission: raises the busy count first, then tests the
    // object's loading and readiness, so a block either sees loading or is
    // waited for by waitForBlocks.
    class AudioBlockScope
    {
    public:
        AudioBlockScope(RenderDriver& driver, bool needsReady);
        ~AudioBlockScope();
        AudioBlockScope(const AudioBlockScope&) = delete;
        AudioBlockScope& operator=(const AudioBlockScope&) = delete;
        bool admitted() const { return isAdmitted; }

    private:
        RenderDriver& driver;
        bool isAdmitted;
    };
    // After loading was raised: waits until no block or event delivery runs,
    // except one on the calling thread itself (a host calling back from
    // inside a block must not be made to wait for it).
    void waitForBlocks();
    // True on the thread of the latest audio call (processReplacing,
    // process, processEvents).
    bool onAudioThread() const
    {
        return audioThread.load(std::memory_order_relaxed) == std::this_thread::get_id();
    }
    // True while the calling thread renders an admitted block.
    bool rendersOnThisThread() const
    {
        return renderingThread.load(std::memory_order_relaxed) == std::this_thread::get_id();
    }

    // The host's block calls; the accumulating form does not clear first.
    void processReplacing(float** inputs, float** outputs, VstInt32 frames);
    void process(float** inputs, float** outputs, VstInt32 frames);
    void renderBlock(VstInt32 frames);
    void clearOutputs(float** outputs, VstInt32 frames);
    void detectOutputChange(float** outputs);

    // Output configuration. The arrays are allocated for the largest
    // configuration so far and never shrink, so narrowing the configuration
    // from the audio thread never allocates.
    void setOutputConfiguration(int pairs, int mono, int inputs);
    // Narrows the configuration to the pins the host has connected.
    void configureOutputs();
    void applyOutputAssignment(int part);
    bool getOutputProperties(VstInt32 index, VstPinProperties* properties);
    int getStereoPairCount() const { return stereoPairCount; }
    int getMonoOutputCount() const { return monoOutputCount; }
    int getOutputCount() const { return outputCount; }
    bool outputsAreConfigured() const { return outputsConfigured; }
    // A bank load makes the next block probe the pins again.
    void forgetOutputConfiguration() { outputsConfigured = false; }
    bool hasOutputTables() const { return outputPointers && outputUnchanged; }
    // The plug-in's copy of the host's output pointers, which the instruments
    // move along a block and back; null without a stereo pair.
    float** currentOutputs() { return outputCount >= 2 ? outputPointers.get() : nullptr; }
    // The same copy whatever the configuration; null before one was made.
    float** outputPointerTable() { return outputPointers.get(); }

    // Frames rendered since construction, wrapping.
    int32_t getRenderedSamples() const { return samplesRendered.load(std::memory_order_relaxed); }
    // Whether a block has rendered yet, read with the ordering of its count.
    bool nothingRendered() const { return samplesRendered.load(std::memory_order_acquire) == 0; }
    bool getBarPosition(int* samplesPerBar, int* offsetInBar, int* numerator, int* denominator,
                        int* barIndex);
    void restartSampleClock(int offset);
    // Every part fell silent: the release timer counts from now.
    void startReleaseTimer() { releaseTimer = 0; }

    void armPeakMeter();
    float readPeakMeter();
    bool isPeakMeterArmed() const { return peakMeterArmed.load(); }

    // The host's sample rate (-1 until it sets one) and block size, as its
    // setSampleRate and setBlockSize calls gave them.
    void setOwnSampleRate(float rate);
    float getOwnSampleRate() const { return ownSampleRate; }
    void setOwnBlockSize(VstInt32 frames) { ownBlockSize = frames; }
    VstInt32 getOwnBlockSize() const { return ownBlockSize; }

private:
    friend struct RenderDriverProbe; // tests stand in a clock or a measured peak

    void reportConfiguration();
    void readHostTempo();
    void measurePeak(VstInt32 frames);

    Synth& synth;

    // shared: atomics. The admission counters and flags are sequentially
    // consistent: loading is raised before waitForBlocks reads the busy
    // count, and a block raises the count before it tests loading.
    std::atomic<int> audioBusyCount{0};
    std::atomic<bool> isProcessing{false};
    // The thread of the block that runs now.
    std::atomic<std::thread::id> renderingThread{};
    // The thread of the latest audio call. Host automation may arrive on it
    // between blocks too; there the plug-in never waits for a lock.
    std::atomic<std::thread::id> audioThread{};
    std::atomic<bool> outputsConfigured{false};
    std::atomic<int32_t> samplesRendered{0}; // frames since construction, wrapping
    Relaxed<int32_t> releaseTimer = -1; // frames since every part fell silent, -1 when not counting
    std::atomic<bool> peakMeterArmed{false};
    std::atomic<float> heldPeak{0.0f}; // largest absolute sample since arming

    // audio thread
    int32_t sampleClock = 0;  // frames, free-running, wrapping
    VstTimeInfo hostTime{};   // the last answer to the tempo query
    bool tempoKnown = false;  // a valid tempo above 1 bpm has been taken
    double ownTempoBpm = 0.0; // this instance's last tempo, 0 until known
    bool transportPlaying = false;

    // Output configuration: widened on the user-interface side only
    // (construction, the product's open); configureOutputs narrows it, on
    // whichever thread first finds the outputs unconfigured. The pointer
    // copies belong to the audio thread.
    int stereoPairCount = 0;
    int monoOutputCount = 0;
    int outputCount = 0;
    int inputCount = 0;
    int outputCapacity = 0;
    std::unique_ptr<float*[]> outputPointers;
    std::unique_ptr<unsigned char[]> outputUnchanged;

    // user-interface side: the host's setSampleRate and setBlockSize; read
    // when module rows are set up and by the product's open, never by a block
    float ownSampleRate = -1.0f;                  // Hz, -1 until the host sets one
    VstInt32 ownBlockSize = kConstantBlockFrames; // frames
};
