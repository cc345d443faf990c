// One instrument slot of the Synth: a module that owns a part index, a MIDI
// event queue with sample offsets and the loop that renders a host block.
//
// Rendering walks the queue in offset order, renders the stretches between
// events split at tempo ticks, and renders each stretch in sub-blocks of at
// most 64 frames: every voice of the part, the newest last, then the
// instrument's own finishing work. The audio thread only ever tries the
// three locks: a busy queue lock silences the whole block (its events wait),
// a busy program-loading lock silences a stretch while the outputs still
// advance, and a busy parameter-set lock is rendered through.
//
// A full queue first drops controller values that a later value of the same
// controller replaces; then it folds note-offs that release nothing where they
// stand (their key is neither down nor started earlier in the queue, or an
// earlier note-off already let it go) into the release set run after the
// block's last event; then the latest event that is neither a release nor a
// note-on gives way, and a note-on only when nothing else can. Note-offs,
// lifted pedals and channel resets are never lost (those that find no place
// run after the block's last event).
//
// Each executed event is decoded into notes (through the sustain pedal, key
// folding and mono legato), controller targets that the sub-blocks smooth,
// pitch bend, pressure, the pitch-bend range through RPN 0, program and bank
// requests for the user-interface side, and the part's five tempo-synced
// phase channels.
#pragma once

#include "instrument/InstrumentHost.h"
#include "instrument/NoteC_c.h"
#include "core/ConstantBlocks.h"
#include "core/Lock_c.h"
#include "core/Part_c.h"
#include "core/Relaxed.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <span>

class InBuffer2_c;
class Tone_c;
class VoiceTable_c;
struct TonePartContext;

class Instrument_c : public Part_c
{
public:
    // Frames per sub-block: voices render at most this many at a time. The
    // framework's one block constant, shared with the silence blocks.
    static constexpr int kSubBlockFrames = kConstantBlockFrames;
    static constexpr int kQueuePlaces = 384;
    static constexpr int kQueueCapacity = kQueuePlaces - 1;
    static constexpr int kChannels = 16;
    static constexpr int kHistorySources = 96;
    static constexpr int kHistoryWordsPerSource = 10; // one per 8 frames of a sub-block
    static constexpr int kKeys = 128;
    static constexpr int32_t kNoTime = -1;        // a key without a last note-on
    static constexpr int kHighestPlayedKey = 120; // played keys are folded by octaves into 0..120
    static constexpr int kSyncChannels = 5;
    static constexpr int kAssignableControllers = 4; // MIDI CC 16..19

    // The smoothed controllers, in the order of their value arrays.
    enum SmoothedController : int
    {
        kModWheel,
        kBreath,
        kFoot,
        kExpression,
        kMwSource, // the controller "MW Source" chooses
        kAtSource, // the controller "AT Source" chooses
        kSmoothedControllers
    };

    // What the product hands a phase channel from its LFO.
    struct SyncSettings
    {
        // Set by a settings reaction on any thread, read by the renderer.
        Relaxed<double> ratePerFrame = 0.0; // cycles per frame
        Relaxed<double> phaseOffset = 0.0;  // cycles
        Relaxed<bool> restart = false;      // the phase restarts when the part falls silent
    };

    using ClockFn = uint32_t (*)();

    struct MidiEvent
    {
        int32_t frameOffset;
        uint8_t status;
        uint8_t data1;
        uint8_t data2;
    };

    Instrument_c(int outputChannelWidth, bool routeFlag);
    ~Instrument_c() override;
    Instrument_c(const Instrument_c&) = delete;
    Instrument_c& operator=(const Instrument_c&) = delete;

    using Part_c::noteOff;
    using Part_c::noteOn;

    virtual void init(InstrumentHost* host, int partIndex, int voiceCount, int routeViaSynth);
    virtual void advanceSync(int frames);
    virtual bool getSongPosition(double* barLength, double* offset, int* numerator,
                                 int* denominator, int* barIndex);
    virtual bool updateSyncPhases();
    virtual void queueMidi(int frameOffset, uint8_t status, uint8_t data1, uint8_t data2);
    // Events waiting beside the queue for its lock (the audio thread never waits for it).
    int getHeldEventCount() const { return heldCount_; }
    virtual void finishBlock(int frames);
    virtual void renderBlock(int frames);
    virtual void render(int frames);
    virtual void setMidiActive(bool active);
    virtual void allSoundOff();
    virtual void doMidiEvent(uint8_t status, uint8_t data1, uint8_t data2, bool noteFilter);
    virtual void setSustain(int channel, bool on);
    virtual void doController(int channel, int number, int value);
    virtual void clearLastNote(int key);
    virtual void stopVoice(int voice);
    virtual void setPressure(float pressure);
    virtual void smoothControllers(int frames);
    virtual float getSyncOffset(int a, int b);
    virtual const float* getHistoryBuffer(int source);
    virtual void setMidiActiveRaw(bool active);
    virtual void setPolyphony(int voices);
    virtual int getPolyphony();
    virtual bool isChannelFirstNote(int channel);
    virtual bool getChannelVoice(int channel, Tone_c** voice, int* voiceNumber);
    virtual void setChannelFirstNote(int channel, bool first);
    virtual void setChannelVoice(int channel, Tone_c* voice, int voiceNumber);
    // The key of the last note started on the channel, -1 before any; a later
    // note of another channel that takes over its voice does not change it.
    int getChannelKey(int channel) const;
    void setChannelKey(int channel, int key);
    virtual void setOutputChannel(int first);
    virtual void setTempoFactor(double factor);
    virtual void enableVolumeController(bool on);
    virtual int triggerNote(NoteC_c played, NoteC_c source);
    virtual void releaseNote(NoteC_c note);
    virtual void voiceFreed(int voice, int key);
    virtual void renderSplit(int frames);
    virtual bool tookHeldVoice();
    virtual bool isMonoLegato();
    virtual void setHistoryLength(int length);
    virtual void releaseHeld(int channel);
    virtual bool holdNote(NoteC_c note);
    virtual void resetChannel(int channel);
    virtual void alignTickPhase(double barLength, double positionInBar, int barIndex);
    virtual void tempoTick();
    virtual InBuffer2_c* getInputBus(int index);
    virtual InBuffer2_c* getOutputBus(int index);
    virtual void renderSamples(int frames);
    virtual void renderVoices(int frames);
    virtual void setPitchBend(float bend);
    virtual void resetControllers();
    virtual void reset();
    virtual void noteOn(NoteC_c note);
    virtual void noteOff(NoteC_c note);
    virtual float controllerCurve(int controller, int value);
    virtual int framesToTick(int request);
    virtual void monoLegatoNoteOff(NoteC_c note);
    virtual int heldVelocity(NoteC_c note);
    virtual void updateControllerOffsets();
    virtual void recordHistory(int frames);

    void setSampleRate(float rateHz) override;
    void init() override;
    void notifyChange() override;

    void advanceOutputs(int frames);
    void rewindOutputs(int frames);

    // Note, controller and tempo handling.
    void clearLastNotes();
    void applyAssignableSources(int controller, float value);
    void setSyncRate(int channel, double ratePerFrame);
    void setSync(int channel, const SyncSettings& settings);
    void setSyncEnabled(int channel, bool enabled);
    void setSyncPhase(int channel, double phase);
    // From any thread: the phase the channel takes at the start of the next
    // rendered block.
    void requestSyncPhase(int channel, double phase);
    double getSyncPhase(int channel) const;
    // The controller values a voice of the part reads at its note start.
    void fillPartContext(TonePartContext& context) const;
    bool isSustainDown(int channel) const;
    // Tests drive the millisecond clock of the last-note times themselves.
    void setClock(ClockFn clock) { clock_ = clock; }

    // The three locks, for the program loader, the parameter-set operation
    // and event queuing on the other side.
    Lock_c& programLock() { return programLock_; }
    Lock_c& paramSetLock() { return paramSetLock_; }
    Lock_c& midiQueueLock() { return midiQueueLock_; }

    int getPartIndex() const { return partIndex_; }
    InstrumentHost* getInstrumentHost() const { return host_; }
    bool isMidiActive() const { return midiActive_; }
    bool hasVoices() const { return hasVoices_; }
    bool isAudible() const { return audible_; }
    void setAudible(bool audible) { audible_ = audible; }
    int getVoicesInUse() const { return voicesInUse_; }
    int getVoicesHeld() const { return voicesHeld_; }
    int getBlockPosition() const { return blockPosition_; }
    double getTickPeriod() const { return tickPeriod_; }
    double getTickPosition() const { return tickPosition_; }
    int getQueueCount() const { return queueCount_; }
    const MidiEvent& getQueuedEvent(int index) const;
    int getFirstOutputChannel() const { return firstOutputChannel_; }
    int getEndOutputChannel() const { return endOutputChannel_; }
    bool isLegato() const { return legato_; }
    void setLegato(bool legato) { legato_ = legato; }
    void setLegatoVelocityHold(bool hold) { legatoVelocityHold_ = hold; }

    float getLastKey() const { return lastKey_; }
    float getPressure() const { return pressure_; }
    float getBendTarget() const { return bendTarget_; }
    float getBend() const { return bend_; }
    float getBendUp() const { return bendUp_; }
    float getBendDown() const { return bendDown_; }
    float getControllerTarget(int c) const { return controllerTargets_[c]; }
    float getControllerValue(int c) const { return controllerValues_[c][0]; }
    float getAssignableTarget(int i) const { return assignableTargets_[i]; }
    float getAssignableValue(int i) const { return assignableValues_[i]; }
    float getVolumeRaw() const { return volumeRaw_; }
    float getVolumeApplied() const { return volumeApplied_; }
    float getPan() const { return pan_; }
    float getAlternatingSign() const { return alternatingSign_; }
    int getRpnNumber() const { return rpnNumber_; }
    int getHeldNoteCount() const { return heldNoteCount_; }
    const NoteC_c& getLastNote(int key) const { return lastNotes_[key & (kKeys - 1)]; }
    int32_t getLastNoteTime(int key) const { return lastNoteTimes_[key & (kKeys - 1)]; }

protected:
    // Releases that found no place in a full queue: note-offs by channel and
    // key, pedal-ups and channel resets by channel. They run after the
    // block's last queued event, so no note is left sounding.
    struct ReleaseOverflow
    {
        uint64_t keys[kChannels][2] = {};
        uint16_t controllers[kChannels] = {}; // bits of kReleaseControllers
        // Note-offs folded out because they released nothing where they
        // stood. They run with the rest, unless a note-on of their key at or
        // after their frame comes in: run at the block's end they would cut
        // that note, which they never could have reached.
        uint64_t idleKeys[kChannels][2] = {};
        int32_t idleFrames[kChannels][kKeys] = {}; // the latest folded offset per key
        bool any = false;
        void add(const MidiEvent& event);
        void addIdle(const MidiEvent& event);
        // A note-on entering a list: the idle note-offs it follows are moot.
        void forgetIdleBefore(const MidiEvent& noteOn);
        void merge(const ReleaseOverflow& other);
        void clear();
    };

    // Queue insertion under the queue lock, and the held events moved in first.
    void insertQueued(const MidiEvent& event);
    void takeHeldEvents();
    // A full list (the queue, sorted, or the held events, in arrival order)
    // makes room for one more (see the banner). False when the incoming
    // event itself gave way (a release then waits in the overflow). Reads
    // keysDown_: under the queue lock, or on the audio thread.
    bool makeRoom(MidiEvent* events, int& count, const MidiEvent& incoming,
                  ReleaseOverflow& overflow, bool sorted) const;
    // Moves every note-off that releases nothing into the overflow; the new count.
    int foldIdleReleases(MidiEvent* events, int count, ReleaseOverflow& overflow,
                         bool sorted) const;
    // Follows which keys the executed note events left down.
    void trackKey(const MidiEvent& event);
    void runReleaseOverflow();
    // The Synth's voice table and its voice operations for this part.
    virtual VoiceTable_c* voiceTable();
    virtual void releasePartVoices();
    virtual void noteFinished(int voice);
    virtual void retireVoiceFreed(int voice);
    virtual void retireVoiceKept(int voice);

    // The Synth's current output pair (moved along the block and back) and
    // the shared beat period.
    virtual float** currentOutputs();
    virtual double inverseTempo();
    // Renders one voice: 1 while it sounds on, 0 when it has finished, -1
    // without a voice.
    virtual int renderVoiceObject(int voice, int frames, bool lead);
    // Renders one voice of the part from the table the sub-block holds: the
    // voice when the part keeps it as its last (ended), else -1. Inline in
    // the render loop; a finished voice goes on to voiceFinished.
    int renderVoice(VoiceTable_c& table, int frames, int voice, bool route);
    int voiceFinished(int voice, bool route, bool wasEnded);
    // Begins the Synth's buses marked to be cleared per voice (perVoice) or
    // per sub-block.
    virtual void beginBusBlocks(int frames, bool perVoice);
    // Ten control values of modulation source i for the current sub-block.
    // No voice set-up feeds the history (nothing switches it on), so the
    // base has none and the history records zeros.
    virtual const float* historySource(int source);

    void updateTickPeriod();
    bool acceptsProgramChange() const;
    // The key as the per-key tables record it: as received inside 0..127,
    // folded outside.
    static int tableKey(int key);
    static int foldKey(int key);
    // Milliseconds of rendered audio (the voice table's clock), so the
    // newest held key of a legato return does not depend on how fast a host
    // renders; a test may set a clock of its own.
    int32_t now() const;

    friend class VoiceTable_c;

    InstrumentHost* host_ = nullptr; // the plug-in object, set by init
    int partIndex_ = -1;
    Relaxed<int> polyphony_ = 0; // set by a settings reaction on any thread
    int maxVoices_ = 0;
    int routeViaSynth_ = 0;
    std::atomic<bool> midiActive_{true}; // written on the user-interface side
    bool hasVoices_ = true;
    bool perVoiceBusSeen_ = true; // audio thread: the last sub-block pass met a per-voice bus
    // audio thread: the host's voices, taken at each sub-block's start (the
    // list changes only at open and close, while no block runs)
    std::span<Tone_c* const> voices_;
    bool alwaysRender_ = false;
    bool audible_ = false;
    const bool routeFlag_;         // the part's last voice is kept when it ends
    Relaxed<bool> legato_ = false; // set with the polyphony
    bool legatoVelocityHold_ = true;
    bool tookHeldVoice_ = false;
    bool volumeControllerEnabled_ = false;
    bool midiSeen_ = true;
    int rpnNumber_ = -1;

    int voicesInUse_ = 0; // entries held, released or cut off; kept by the voice table
    int voicesHeld_ = 0;  // entries held; kept by the voice table

    Lock_c programLock_;
    Lock_c paramSetLock_;
    Lock_c midiQueueLock_;

    MidiEvent queue_[kQueuePlaces] = {}; // sorted by frame offset, equal offsets in arrival order
    // 0..kQueueCapacity; changed under the queue lock, read before taking it.
    std::atomic<int> queueCount_{0};
    // Events that arrived while the other side held the queue lock: the
    // audio thread's own, moved into the queue at its next hold of the lock.
    // Held events from before the queue was last emptied are dropped.
    MidiEvent heldEvents_[kQueuePlaces] = {};
    int heldCount_ = 0;
    unsigned heldGeneration_ = 0;
    std::atomic<unsigned> queueGeneration_{0}; // counts the queue's emptyings from the other side
    std::atomic<bool> lastNotesClearPending_{false}; // a polyphony change found the queue busy
    ReleaseOverflow queueOverflow_;                  // under the queue lock
    ReleaseOverflow heldOverflow_; // the audio thread's own, beside the held events
    // Keys as received (not folded) whose last executed note event was a
    // note-on, per channel. Written while rendering, under the queue lock.
    uint64_t keysDown_[kChannels][2] = {};

    int blockPosition_ = 0;                 // frames of the current host block rendered
    double tickPeriod_ = 11025.0;           // frames per tempo tick
    double tickPosition_ = 2.0;             // frames since the last tick
    double tempoFactor_ = 1.0;              // 0.0833..16.01
    float controllerSmoothingRate_ = 0.01f; // per frame
    int outputChannelWidth_;                // 1..6
    int firstOutputChannel_ = 0;
    int endOutputChannel_ = 0;

    bool channelFirstNote_[kChannels] = {};
    Tone_c* channelVoice_[kChannels] = {};
    int channelVoiceNumber_[kChannels] = {};
    int channelKey_[kChannels] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};

    std::unique_ptr<NoteC_c[]> heldNotes_; // room for 2n + 1 notes, n = the voice count
    int heldNoteCount_ = 0;                // at most 2n
    bool sustain_[kChannels] = {};         // pedal down per MIDI channel

    // Controllers. Targets are set by MIDI; the smoothed values move toward
    // them once per sub-block. Each smoothed value is followed by itself - 1,
    // the pair a voice binds as one modulation source.
    float lastKey_ = 60.0f / 127.0f; // key of the last note-on / 127
    float pressure_ = 0.0f;          // 0..1, never smoothed
    float bendTarget_ = 0.0f;        // -1..1
    float bend_ = 0.0f;              // -1..1
    float bendUp_ = 0.0f;            // max(bend, 0)
    float bendDown_ = 0.0f;          // -min(bend, 0)
    float controllerTargets_[kSmoothedControllers] = {0, 0, 0, 1, 0, 0};
    float controllerValues_[kSmoothedControllers][2] = {{0, -1}, {0, -1}, {0, -1},
                                                        {1, 0},  {0, -1}, {0, -1}};
    float assignableTargets_[kAssignableControllers] = {};
    float assignableValues_[kAssignableControllers] = {};
    float volumeRaw_ = 0.0f;        // -1..0
    float volumeApplied_ = 0.0f;    // -1..0; stays 0 while the volume controller is off
    float pan_ = 0.0f;              // -1..1, exactly 0 at 64
    float alternatingSign_ = -1.0f; // negated at every note-on

    // Per key: the last note-on time (clock ms, -1 when none) and the last note.
    int32_t lastNoteTimes_[kKeys];
    NoteC_c lastNotes_[kKeys];
    ClockFn clock_ = nullptr;

    struct SyncChannel
    {
        SyncSettings settings;
        double startPhase = 0.0; // cycles
        double phase = 0.0;      // cycles, 0..1
        Relaxed<bool> enabled = false;
        Relaxed<double> requestedPhase = 0.0;
        std::atomic<bool> phaseRequested{false};
    };
    SyncChannel sync_[kSyncChannels];
    void takeSyncPhaseRequests();

    // Modulation history: 96 rings of historyLength_ + 12 words (plus ten
    // mirrored behind the end so a reader never wraps).
    std::unique_ptr<float[]> history_;
    int historyLength_ = 0;
    int historyWrite_ = 0;
    int historyRead_ = 0;
    int historyRemainder_ = 0;
};
