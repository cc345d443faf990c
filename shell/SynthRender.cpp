// The render driver: the audio side of the plug-in object. It clears the
// host's outputs, notes changed output pointers, reads the host's tempo and
// transport, runs the commands queued for the audio side, then renders the
// instruments and effects with denormals flushed, and keeps the shared tempo,
// the bar position, a free-running sample clock and a peak meter. Nothing
// here allocates, waits on a lock or does I/O; a timer that is not running
// is restarted by a request the timer thread carries out.
#include "shell/Synth.h"

#include "instrument/Instrument_c.h"
#include "platform/os/DenormalGuard.h"
#include "services/SafeDivide.h"
#include "shell/Part_c.h"

#include <cmath>
#include <cstring>

namespace
{

constexpr double kStartTempoBpm = 120.0;
// Host time queries: transport changed, playing, tempo and signature valid;
// the bar position also asks for the quarter-note position.
constexpr VstInt32 kTempoQueryFlags =
    kVstTransportChanged | kVstTransportPlaying | kVstTempoValid | kVstTimeSigValid;
constexpr VstInt32 kBarQueryFlags = kTempoQueryFlags | kVstPpqPosValid;

std::atomic<double> gSharedTempoBpm{kStartTempoBpm};
std::atomic<double> gSharedBeatPeriod{1.0 / kStartTempoBpm};

// True when every output channel the plug-in announced exists.
bool allChannelsPresent(float** outputs, int count)
{
    for (int i = 0; i < count; ++i)
        if (!outputs[i]) return false;
    return true;
}

int32_t wrappingAdd(int32_t a, int32_t b)
{
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

// A frame count from a double, held inside the 32-bit range.
int32_t toFrames(double value)
{
    if (!(value > -2147483648.0)) return INT32_MIN;
    if (!(value < 2147483647.0)) return INT32_MAX;
    return static_cast<int32_t>(value);
}

} // namespace

double Synth::getSharedTempo()
{
    return gSharedTempoBpm.load(std::memory_order_relaxed);
}

double Synth::getSharedBeatPeriod()
{
    return gSharedBeatPeriod.load(std::memory_order_relaxed);
}

void Synth::setSharedTempo(double bpm)
{
    if (!(bpm > 1.0)) return;
    gSharedTempoBpm.store(bpm, std::memory_order_relaxed);
    gSharedBeatPeriod.store(1.0 / bpm, std::memory_order_relaxed);
}

void Synth::resetSharedTempo()
{
    gSharedTempoBpm.store(kStartTempoBpm, std::memory_order_relaxed);
    gSharedBeatPeriod.store(1.0 / kStartTempoBpm, std::memory_order_relaxed);
}

void Synth::processReplacing(float** inputs, float** outputs, VstInt32 frames)
{
    (void)inputs;
    if (frames <= 0 || !outputs) return;
    clearOutputs(outputs, frames);
    if (!allChannelsPresent(outputs, outputCount)) return;
    detectOutputChange(outputs);
    renderBlock(frames);
    measurePeak(frames);
}

// The accumulating form: the same without clearing first.
void Synth::process(float** inputs, float** outputs, VstInt32 frames)
{
    (void)inputs;
    if (frames <= 0 || !outputs) return;
    if (!outputsConfigured) configureOutputs();
    if (!allChannelsPresent(outputs, outputCount)) return;
    detectOutputChange(outputs);
    renderBlock(frames);
    measurePeak(frames);
}

void Synth::clearOutputs(float** outputs, VstInt32 frames)
{
    if (!outputsConfigured) configureOutputs();
    // +0 is all zero bits: one fill per channel.
    for (int i = 0; i < outputCount; ++i)
        if (float* channel = outputs[i])
            std::memset(channel, 0, sizeof(float) * static_cast<size_t>(frames));
    // a missing channel leaves the others to clear
}

void Synth::detectOutputChange(float** outputs)
{
    if (!outputsConfigured) configureOutputs();
    if (!outputPointers) return;
    bool changed = false;
    for (int i = 0; i < outputCount; ++i)
    {
        outputUnchanged[i] = outputs && outputs[i] == outputPointers[i];
        if (!outputUnchanged[i])
        {
            outputPointers[i] = outputs ? outputs[i] : nullptr;
            changed = true;
        }
    }
    if (changed) outputsChanged();
}

void Synth::renderBlock(VstInt32 frames)
{
    if (frames <= 0) return;
    if (!isReady)
    {
        if (!outputsConfigured) configureOutputs();
        updateReadyState();
        if (!isReady) return;
    }
    AudioBlockScope block(*this, true);
    if (!block.admitted()) return;
    readHostTempo();
    paramService.makeHeldWrites();
    flushAudioQueue();
    {
        os::DenormalGuard flushDenormals;
        renderInstrumentsAndEffects(frames);
    }
    samplesRendered.store(wrappingAdd(samplesRendered.load(std::memory_order_relaxed), frames),
                          std::memory_order_release);
    sampleClock = wrappingAdd(sampleClock, frames);
    voiceTable.advanceClock(frames, getSampleRate());
    if (releaseTimer >= 0)
        releaseTimer = releaseTimer > INT32_MAX - frames ? INT32_MAX : releaseTimer + frames;
    if (!idleTimer.isRunning()) idleTimer.requestStart(timerCallback, kIdleTimerMs, this);
}

void Synth::renderInstrumentsAndEffects(VstInt32 frames)
{
    if (instruments)
        for (int i = 0; i < partCount; ++i)
            if (instruments[i]) instruments[i]->render(frames);
}

void Synth::readHostTempo()
{
    const VstTimeInfo* info = getTimeInfo(kTempoQueryFlags);
    if (!info) return;
    hostTime = *info;
    if (!(hostTime.flags & kVstTempoValid)) return;
    const double tempo = hostTime.tempo;
    if (tempo > 1.0)
    {
        // The shared value is repaired whenever it differs (another instance's
        // construction resets it); this instance's own modules follow their
        // own last tempo.
        if (tempo != gSharedTempoBpm.load(std::memory_order_relaxed)) setSharedTempo(tempo);
        if (!tempoKnown || tempo != ownTempoBpm)
        {
            tempoKnown = true;
            ownTempoBpm = tempo;
            setTempo(1.0 / tempo);
        }
    }
    const bool playing = (hostTime.flags & kVstTransportPlaying) != 0;
    if (playing != transportPlaying)
    {
        transportPlaying = playing;
        if (playing)
            transportStarted();
        else
            transportStopped();
    }
}

void Synth::setTempo(double beatPeriod)
{
    (void)beatPeriod;
    if (instruments)
        for (int i = 0; i < partCount; ++i)
            if (instruments[i]) instruments[i]->notifyChange();
    // Rows whose modules follow the tempo (the synced effects) hear of it.
    for (int row = 0; row < moduleRowCount; ++row)
    {
        const ModuleRow& r = moduleRows[row];
        if (!r.objects || !r.objects[0] || !r.objects[0]->dependsOnTempo()) continue;
        for (int column = 0; column < r.count; ++column)
            if (Part_c* object = r.objects[column]) object->notifyChange();
    }
    onRateOrTempoChanged();
}

bool Synth::getBarPosition(int* samplesPerBar, int* offsetInBar, int* numerator, int* denominator,
                           int* barIndex)
{
    const double rate = getSampleRate();
    int num = 4;
    int den = 4;
    int barFrames = toFrames(rate * 2.0 + 0.1);
    int offset = 0;
    bool playing = false;
    const VstTimeInfo* info = getTimeInfo(kBarQueryFlags);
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
        barFrames = toFrames(rate * safeDivideDouble(num, den) * 240.0 * (1.0 / info->tempo) + 0.1);
        playing = (info->flags & kVstTransportPlaying) != 0;
        // Position in beats of the signature.
        double r =
            playing ? info->ppqPos / signatureBeat : safeDivideDouble(sampleClock, barFrames) * num;
        int barsBack = 0;
        if (r < 0.0)
        {
            barsBack = static_cast<int>(std::ceil(-r / num));
            r += static_cast<double>(barsBack) * num;
        }
        if (barIndex) *barIndex = static_cast<int>(std::floor(r / num)) - barsBack;
        offset = toFrames(std::fmod(r, num) * signatureBeat * rate * beatSeconds + 0.25);
    }
    if (samplesPerBar) *samplesPerBar = barFrames;
    if (offsetInBar) *offsetInBar = offset;
    if (numerator) *numerator = num;
    if (denominator) *denominator = den;
    return playing;
}

void Synth::restartSampleClock(int offset)
{
    if (releaseTimer > getSampleRate()) sampleClock = -(offset > 0 ? offset : 0);
    releaseTimer = -1;
}

void Synth::armPeakMeter()
{
    heldPeak.store(0.0f, std::memory_order_relaxed);
    peakMeterArmed.store(true, std::memory_order_release);
}

float Synth::readPeakMeter()
{
    peakMeterArmed.store(false, std::memory_order_release);
    return heldPeak.load(std::memory_order_relaxed);
}

void Synth::measurePeak(VstInt32 frames)
{
    if (!peakMeterArmed.load(std::memory_order_acquire) || !outputPointers || outputCount < 2)
        return;
    float peak = heldPeak.load(std::memory_order_relaxed);
    for (int c = 0; c < 2; ++c)
        if (const float* channel = outputPointers[c])
            for (VstInt32 i = 0; i < frames; ++i)
                peak = std::fmax(peak, std::fabs(channel[i]));
    heldPeak.store(peak, std::memory_order_relaxed);
}
