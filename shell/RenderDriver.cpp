// The render driver (see RenderDriver.h): admission, the block path, the
// host's tempo and transport, the bar position, the sample clock, the peak
// meter, and the output configuration with the pin labels the host asks
// for. A timer that is not running is restarted by a request the timer
// thread carries out, so a block never waits for it.
#include "shell/RenderDriver.h"

#include "core/HostTempo.h"
#include "instrument/Instrument_c.h"
#include "platform/os/Clock.h"
#include "platform/os/DenormalGuard.h"
#include "services/SafeDivide.h"
#include "core/SynGloIns_c.h"
#include "shell/Synth.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

namespace
{

constexpr int kLoadPollMs = 15;
// Host time queries: transport changed, playing, tempo and signature valid;
// the bar position also asks for the quarter-note position.
constexpr VstInt32 kTempoQueryFlags =
    kVstTransportChanged | kVstTransportPlaying | kVstTempoValid | kVstTimeSigValid;
constexpr VstInt32 kBarQueryFlags = kTempoQueryFlags | kVstPpqPosValid;

// True when every output channel the plug-in announced exists.
bool allChannelsPresent(float** outputs, int count)
{
    for (int i = 0; i < count; ++i)
        if (!outputs[i]) return false;
    return true;
}

// Signed overflow is undefined in C++, so the sum is made in unsigned arithmetic: INT32_MAX plus 1
// becomes INT32_MIN and the counters run on.
int32_t wrappingAdd(int32_t a, int32_t b)
{
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

// A frame count from a double, held inside the 32-bit range.
int32_t toFrames(double value)
{
    // The tests are written negated so that a NaN, which fails every comparison, is caught here
    // and gives INT32_MIN instead of an undefined conversion.
    if (!(value > -2147483648.0)) return INT32_MIN;
    if (!(value < 2147483647.0)) return INT32_MAX;
    return static_cast<int32_t>(value);
}

} // namespace

RenderDriver::AudioBlockScope::AudioBlockScope(RenderDriver& driver, bool needsReady)
    : driver(driver)
{
    ++driver.audioBusyCount;
    driver.audioThread.store(std::this_thread::get_id(), std::memory_order_relaxed);
    // Loading refuses every caller. Readiness is asked only of those that need it, so a caller
    // passing false can be admitted before the object is ready.
    isAdmitted =
        !driver.synth.lifeCycle().isLoading && (!needsReady || driver.synth.lifeCycle().isReady);
    // Only the admission needs full ordering; the thread mark is compared
    // by the thread that wrote it.
    if (isAdmitted)
    {
        driver.isProcessing.store(true, std::memory_order_relaxed);
        driver.renderingThread.store(std::this_thread::get_id(), std::memory_order_relaxed);
    }
}

RenderDriver::AudioBlockScope::~AudioBlockScope()
{
    if (isAdmitted)
    {
        driver.renderingThread.store(std::thread::id(), std::memory_order_relaxed);
        driver.isProcessing.store(false, std::memory_order_relaxed);
    }
    // The count was raised even for a refused scope, so it is lowered in both cases. It falls
    // last: once waitForBlocks sees it drop, the marks of this block are already cleared.
    --driver.audioBusyCount;
}

void RenderDriver::waitForBlocks()
{
    // A caller inside an admitted block holds one count itself, and waiting for zero would never
    // end. The wait polls by sleeping, so the audio side never has to signal anyone.
    const int ownBlocks = renderingThread.load() == std::this_thread::get_id() ? 1 : 0;
    while (audioBusyCount.load() > ownBlocks)
        os::sleepMs(kLoadPollMs);
}

void RenderDriver::processReplacing(float** inputs, float** outputs, VstInt32 frames)
{
    (void)inputs;
    if (frames <= 0 || !outputs) return;
    // Clearing comes before every test that can abandon the block, so one that is refused, not
    // ready or short of a channel leaves silence in the channels that exist.
    clearOutputs(outputs, frames);
    if (!allChannelsPresent(outputs, outputCount)) return;
    detectOutputChange(outputs);
    renderBlock(frames);
    measurePeak(frames);
}

void RenderDriver::process(float** inputs, float** outputs, VstInt32 frames)
{
    (void)inputs;
    if (frames <= 0 || !outputs) return;
    // Nothing is cleared on this path, so the configuration has to be settled here, before
    // outputCount is used to test the channels.
    if (!outputsConfigured) configureOutputs();
    if (!allChannelsPresent(outputs, outputCount)) return;
    detectOutputChange(outputs);
    renderBlock(frames);
    measurePeak(frames);
}

void RenderDriver::clearOutputs(float** outputs, VstInt32 frames)
{
    if (!outputsConfigured) configureOutputs();
    // +0 is all zero bits: one fill per channel.
    for (int i = 0; i < outputCount; ++i)
        if (float* channel = outputs[i])
            std::memset(channel, 0, sizeof(float) * static_cast<size_t>(frames));
    // a missing channel leaves the others to clear
}

void RenderDriver::detectOutputChange(float** outputs)
{
    if (!outputsConfigured) configureOutputs();
    if (!outputPointers) return;
    bool changed = false;
    for (int i = 0; i < outputCount; ++i)
    {
        // setOutputConfiguration nulls the stored copies, so the first block after it finds each
        // real pointer changed. The flags tell channel by channel what moved, while outputsChanged
        // is called once for the whole block.
        outputUnchanged[i] = outputs && outputs[i] == outputPointers[i];
        if (!outputUnchanged[i])
        {
            outputPointers[i] = outputs ? outputs[i] : nullptr;
            changed = true;
        }
    }
    if (changed) synth.outputsChanged();
}

void RenderDriver::renderBlock(VstInt32 frames)
{
    if (frames <= 0) return;
    if (!synth.lifeCycle().isReady)
    {
        if (!outputsConfigured) configureOutputs();
        // An object that is not ready gets one chance per block to become so. The scope below
        // tests again, since loading may be raised between this check and the admission.
        synth.lifeCycle().updateReadyState();
        if (!synth.lifeCycle().isReady) return;
    }
    AudioBlockScope block(*this, true);
    if (!block.admitted()) return;
    // The order matters: tempo and transport are taken first, then held writes and queued commands
    // are applied, so the render below already works with this block's values.
    readHostTempo();
    synth.parameterService().makeHeldWrites();
    synth.commandQueues().flushAudioQueue();
    {
        os::DenormalGuard flushDenormals;
        synth.renderInstrumentsAndEffects(frames);
    }
    // The count is published after the render, with release ordering that pairs with the acquire
    // in nothingRendered: a thread that sees it nonzero also sees what the first block wrote.
    samplesRendered.store(wrappingAdd(samplesRendered.load(std::memory_order_relaxed), frames),
                          std::memory_order_release);
    sampleClock = wrappingAdd(sampleClock, frames);
    synth.noteRouter().voiceTable().advanceClock(frames, synth.getSampleRate());
    // The timer stops at INT32_MAX instead of wrapping, because a negative value means it is not
    // counting.
    if (releaseTimer >= 0)
        releaseTimer = releaseTimer > INT32_MAX - frames ? INT32_MAX : releaseTimer + frames;
    synth.commandQueues().requestIdleTimerStart();
}

void RenderDriver::readHostTempo()
{
    const VstTimeInfo* info = synth.getTimeInfo(kTempoQueryFlags);
    // Without an answer, or without a valid tempo in it, the last known tempo and transport state
    // stay in force for this block.
    if (!info) return;
    hostTime = *info;
    if (!(hostTime.flags & kVstTempoValid)) return;
    const double tempo = hostTime.tempo;
    if (tempo > 1.0)
    {
        // The shared value is repaired whenever it differs (another instance's
        // construction resets it); this instance's own modules follow their
        // own last tempo.
        if (tempo != sharedTempoBpm()) setSharedTempoBpm(tempo);
        if (!tempoKnown || tempo != ownTempoBpm)
        {
            tempoKnown = true;
            ownTempoBpm = tempo;
            // The modules get the reciprocal, minutes per quarter note: 120 bpm is passed as
            // 1/120. The test above 1.0 keeps zero, negative and NaN tempos away from this
            // division.
            synth.setTempo(1.0 / tempo);
        }
    }
    const bool playing = (hostTime.flags & kVstTransportPlaying) != 0;
    // Only a change is reported, not the state of each block. The stored state begins as stopped,
    // so a first block that is already playing reports a start.
    if (playing != transportPlaying)
    {
        transportPlaying = playing;
        if (playing)
            synth.transportStarted();
        else
            synth.transportStopped();
    }
}

bool RenderDriver::getBarPosition(int* samplesPerBar, int* offsetInBar, int* numerator,
                                  int* denominator, int* barIndex)
{
    const double rate = synth.getSampleRate();
    int num = 4;
    int den = 4;
    // Without a usable tempo the answer is a 4/4 bar at 120 bpm, which lasts two seconds: 88200
    // frames at 44100 Hz. The 0.1 keeps a product just under a whole number from being cut to the
    // frame below.
    int barFrames = toFrames(rate * 2.0 + 0.1);
    int offset = 0;
    bool playing = false;
    const VstTimeInfo* info = synth.getTimeInfo(kBarQueryFlags);
    if (info && (info->flags & kVstTempoValid) && info->tempo > 0.0)
    {
        if ((info->flags & kVstTimeSigValid) && info->timeSigNumerator > 0 &&
            info->timeSigDenominator > 0)
        {
            num = info->timeSigNumerator;
            den = info->timeSigDenominator;
        }
        const double beatSeconds = 60.0 / info->tempo; // one quarter note
        const double signatureBeat = 4.0 / den;        // quarter notes per beat of the signature
        // A whole note lasts 240 / tempo seconds. For 6/8 at 120 bpm and 44100 Hz this is 44100 x
        // 0.75 x 2 = 66150 frames.
        barFrames = toFrames(rate * safeDivideDouble(num, den) * 240.0 * (1.0 / info->tempo) + 0.1);
        // While playing, the position comes from the host's quarter notes; when stopped, from the
        // free-running clock, where 44100 frames into a bar of 88200 in 4/4 is beat 2.
        playing = (info->flags & kVstTransportPlaying) != 0;
        // Position in beats of the signature.
        double r =
            playing ? info->ppqPos / signatureBeat : safeDivideDouble(sampleClock, barFrames) * num;
        int barsBack = 0;
        if (r < 0.0)
        {
            // A position before zero is moved up by whole bars so that fmod gives an offset from
            // the bar's start. In 4/4, r = -1 gives barsBack = 1 and r = 3, and the bar index
            // becomes 0 - 1 = -1.
            barsBack = static_cast<int>(std::ceil(-r / num));
            r += static_cast<double>(barsBack) * num;
        }
        // The index is written only when the tempo is usable; otherwise the caller's variable
        // keeps its value, so it should be initialised before the call.
        if (barIndex) *barIndex = static_cast<int>(std::floor(r / num)) - barsBack;
        offset = toFrames(std::fmod(r, num) * signatureBeat * rate * beatSeconds + 0.25);
    }
    if (samplesPerBar) *samplesPerBar = barFrames;
    if (offsetInBar) *offsetInBar = offset;
    if (numerator) *numerator = num;
    if (denominator) *denominator = den;
    return playing;
}

void RenderDriver::restartSampleClock(int offset)
{
    // The clock restarts only after more than a second of silence, counted in frames. Starting at
    // minus the offset makes it reach zero at that frame: with offset 100, frame 100 of the block
    // is clock 0. The timer is stopped in either case.
    if (releaseTimer > synth.getSampleRate()) sampleClock = -(offset > 0 ? offset : 0);
    releaseTimer = -1;
}

void RenderDriver::armPeakMeter()
{
    // The peak is zeroed before the release store that arms the meter, so a block that sees it
    // armed also sees the zero.
    heldPeak.store(0.0f, std::memory_order_relaxed);
    peakMeterArmed.store(true, std::memory_order_release);
}

float RenderDriver::readPeakMeter()
{
    peakMeterArmed.store(false, std::memory_order_release);
    return heldPeak.load(std::memory_order_relaxed);
}

void RenderDriver::measurePeak(VstInt32 frames)
{
    if (!peakMeterArmed.load(std::memory_order_acquire) || !outputPointers || outputCount < 2)
        return;
    float peak = heldPeak.load(std::memory_order_relaxed);
    // Only the first two channels are measured, as they stand in the host's buffers after the
    // block. fmax passes over a NaN sample, so one cannot stick in the held peak.
    for (int c = 0; c < 2; ++c)
        if (const float* channel = outputPointers[c])
            for (VstInt32 i = 0; i < frames; ++i)
                peak = std::fmax(peak, std::fabs(channel[i]));
    heldPeak.store(peak, std::memory_order_relaxed);
}

void RenderDriver::setOwnSampleRate(float rate)
{
    ownSampleRate = rate;
}

void RenderDriver::setOutputConfiguration(int pairs, int mono, int inputs)
{
    stereoPairCount = pairs > 0 ? pairs : 0;
    monoOutputCount = mono > 0 ? mono : 0;
    inputCount = inputs > 0 ? inputs : 0;
    const int count = 2 * stereoPairCount + monoOutputCount;
    if (count > outputCapacity || !outputPointers)
    {
        // Only a wider configuration allocates, and only the user-interface
        // side asks for one; the audio side only narrows.
        const int capacity = count > 2 ? count : 2;
        std::unique_ptr<float*[]> pointers(new (std::nothrow) float*[capacity]());
        std::unique_ptr<unsigned char[]> unchanged(new (std::nothrow) unsigned char[capacity]());
        if (!pointers || !unchanged)
        {
            // With a count of zero the channel loops do nothing and currentOutputs returns null.
            // Earlier arrays, if there are any, are kept along with their capacity, since both new
            // ones must exist before either is replaced.
            outputCount = 0;
            return;
        }
        outputPointers = std::move(pointers);
        outputUnchanged = std::move(unchanged);
        outputCapacity = capacity;
    }
    for (int i = 0; i < outputCapacity; ++i)
    {
        outputPointers[i] = nullptr;
        outputUnchanged[i] = 0;
    }
    outputCount = count;
    if (synth.hasHost())
    {
        synth.setNumOutputs(outputCount);
        synth.setNumInputs(inputCount);
    }
}

void RenderDriver::reportConfiguration()
{
    synth.editorConnection().refreshEditor();
    synth.updateDisplayIfOpen();
    // Once set, later blocks skip the probing until forgetOutputConfiguration clears it.
    outputsConfigured = true;
}

void RenderDriver::configureOutputs()
{
    const int hostKind = synth.hostIdentity().getHostKind();
    // For these two hosts the pins are not probed, and the configuration stays as it was last set.
    if (hostKind == HostIdentity::kHostCubase || hostKind == HostIdentity::kHostLive)
    {
        outputsConfigured = true;
        return;
    }
    int pairs = stereoPairCount;
    int mono = monoOutputCount;
    // The first pair with an unconnected pin ends the list, and later pairs are dropped even if
    // connected: of four pairs with pin 5 open, two remain. Assigning the count also ends the
    // loop.
    for (int j = 0; j < pairs; ++j)
        if (!synth.isOutputConnected(2 * j) || !synth.isOutputConnected(2 * j + 1)) pairs = j;
    for (int j = 0; j < mono; ++j)
        if (!synth.isOutputConnected(2 * pairs + j)) mono = j;
    // At least one stereo pair is kept even when the host reports no pin connected, because
    // currentOutputs gives null below two channels.
    if (2 * pairs + mono < 2) pairs = 1;
    setOutputConfiguration(pairs, mono, inputCount);
    SynGloIns_c* partSettings = synth.settingsSets().partSettings();
    // A part whose selection no longer exists goes back to output 0, and its instrument is told at
    // once. With two pairs and no mono outputs, selections 2 and above are reset.
    for (int part = 0; partSettings && part < synth.figures().getPartCount(); ++part)
        if (partSettings->getInt(part, SynGloIns_c::kOutputSelection) >= pairs + mono)
        {
            partSettings->setInt(part, SynGloIns_c::kOutputSelection, 0);
            applyOutputAssignment(part);
        }
    reportConfiguration();
}

// Outputs 0..pairs-1 are the stereo pairs, the mono outputs follow them.
void RenderDriver::applyOutputAssignment(int part)
{
    SynGloIns_c* partSettings = synth.settingsSets().partSettings();
    if (!partSettings || part < 0 || part >= synth.figures().getPartCount()) return;
    int out = partSettings->getInt(part, SynGloIns_c::kOutputSelection);
    if (out >= stereoPairCount + monoOutputCount)
    {
        partSettings->setInt(part, SynGloIns_c::kOutputSelection, 0);
        out = 0;
    }
    // A selection is turned into its first channel. With two pairs, selection 1 is channel 2, and
    // selection 3, the second mono output, is channel 2 + 3 = 5.
    if (Instrument_c* instrument = synth.openTables().getInstrument(part))
        instrument->setOutputChannel(out < stereoPairCount ? 2 * out : stereoPairCount + out);
}

bool RenderDriver::getOutputProperties(VstInt32 index, VstPinProperties* properties)
{
    if (!properties) return false;
    const char* name = synth.figures().getProductName().c_str();
    const int size = static_cast<int>(sizeof(properties->label));
    if (stereoPairCount == 1 && monoOutputCount == 0)
    {
        std::snprintf(properties->label, size, "%.6s", name);
        properties->flags = kVstPinIsActive | kVstPinIsStereo;
        return true;
    }
    const int last = outputCount > 0 ? outputCount - 1 : 0;
    const int clamped = index < 0 ? 0 : (index > last ? last : index);
    const char first = name[0];
    // For an empty name the first character is already the terminator, so the second is not read.
    const char second = first ? name[1] : '\0';
    if (clamped >= 2 * stereoPairCount)
    {
        // Mono pins are numbered from 1 after the pairs: with two pairs, index 5 is labelled M02.
        std::snprintf(properties->label, size, "%c%c M%02d", first, second,
                      clamped - 2 * stereoPairCount + 1);
        properties->flags = kVstPinIsActive;
    }
    else
    {
        // Both pins of a pair share one number, so indexes 2 and 3 are both S02.
        std::snprintf(properties->label, size, "%c%c S%02d", first, second, clamped / 2 + 1);
        properties->flags = kVstPinIsActive | kVstPinIsStereo;
    }
    return true;
}
