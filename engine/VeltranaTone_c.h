// One voice of the instrument: a Tone_c whose module group holds five LFOs,
// twelve envelopes ("Amp 1".."4" shape the oscillators' levels, "Cut 1".."4"
// their cutoffs, "Mod 1".."3" are free, "Main" shapes the voice and decides
// when it ends), a glide ramp and the four-oscillator generator.
//
// At note start the voice draws its per-oscillator drifts, builds its
// routings from the matrix and applies the note-start ones, and starts the
// modulators. Once per render call it refreshes the unmodulated values of its
// destinations (smoothing the ones that would click) and runs the block
// routings; then it advances the modulators tick by tick (8 samples), jumping
// over as many ticks as no modulator needs attention, runs the tick routings
// and writes one value per tick into each of the generator's control inputs,
// which the generator ramps across the tick. A partial tick at the end of a
// call is accounted for exactly over the following calls.
//
// Pitch unit: 1.0 = 48 semitones.
#pragma once

#include "engine/EnvAHDSFR_c.h"
#include "engine/GenVeltrana_c.h"
#include "engine/LFO5_c.h"
#include "engine/RampGlide_c.h"
#include "instrument/Tone_c.h"

#include <array>
#include <cstdint>

class Parameter_c;
class VeltranaInst_c;
class VoiceHost_c;

class VeltranaTone_c : public Tone_c
{
public:
    static constexpr int kLfos = 5;
    static constexpr int kEnvelopes = 12;
    static constexpr int kMainEnvelope = 11;
    static constexpr int kFirstCutEnvelope = 4;
    static constexpr int kOscillators = GenVeltrana_c::kPairs;
    static constexpr int kModulators = kLfos + kEnvelopes + 1; // the glide last
    static constexpr int kGlideModulator = kModulators - 1;
    // The modulator arrays rounded up to whole four-float vectors; the
    // lanes past the glide stay 0.
    static constexpr int kModulatorLanes = (kModulators + 3) / 4 * 4;

    // Tick streams: 10 floats each (one per control tick of a render call).
    // Streams 0..95 are the voice's own and feed its generator: stream 19k + j
    // is control input j of oscillator k, stream 76 the main level. Streams
    // 96..119 of the plug-in's shared set are the effect destinations' records.
    static constexpr int kTickStreams = 120;
    static constexpr int kGeneratorStreams = 96;
    // Slot 0 of this stream, unused by the generator, names the voice whose
    // whole-call write the effect streams still hold: its bound index + 1, or
    // 0 after a write of single ticks. In the shared set.
    static constexpr int kSteadyWriterStream = kGeneratorStreams - 1;
    static constexpr int kTickStreamFloats = 10;
    static constexpr int kTickSamples = 8;

    // The routing's working block: the destinations 0..88 and "Arp Gate".
    static constexpr int kBlockFloats = 90;
    static constexpr int kArpGateSlot = 89;

    // Source ids (the matrix "Mod Source" values).
    enum SourceId
    {
        kSrcNote = 0,
        kSrcVelocity = 1,
        kSrcModWheel = 2,
        kSrcModWheelSub = 3,
        kSrcAftertouch = 4,
        kSrcAftertouchSub = 5,
        kSrcPitchWheel = 6,
        kSrcPitchWheelUp = 7,
        kSrcPitchWheelDown = 8,
        kSrcArpVelocity = 9,
        kSrcArpTranspose = 10,
        kSrcArpLength = 11,
        kSrcFirstLfo = 12,
        kSrcFirstEnvelope = 17,
        kSrcGlideCurve = 29,
        kSrcRandomBipolar = 30,
        kSrcRandomUnipolar = 31,
        kSrcAlternate = 32,
        kSrcConstant = 33,
        kSrcFirstCc = 34, // "MIDI CC 16".."19"
    };

    // Destination ids (the matrix "Mod Dest" values).
    static constexpr int kDstOscFirst = 0; // 11 per oscillator
    static constexpr int kDstOscStride = 11;
    static constexpr int kDstFilterFirst = 44; // 9 per filter
    static constexpr int kDstFilterStride = 9;
    static constexpr int kDstMainPitch = 80;
    static constexpr int kDstMainVolume = 81;
    static constexpr int kDstMainPan = 82;
    static constexpr int kDstMainRouteBal = 83;
    static constexpr int kDstFirstLfoSpeed = 84;
    static constexpr int kDstFirstEnvelopeStage = 89; // 5 per envelope
    static constexpr int kDstGlideTime = 149;
    static constexpr int kDstFirstAmount = 150;
    static constexpr int kDstArpGate = 174;
    static constexpr int kDstFirstEffect = 175;
    // Entry j of an oscillator's and of a filter's destinations.
    enum OscEntry
    {
        kOscPitch,
        kOscWaveMix,
        kOscSymmetry,
        kOscPhase,
        kOscSpreadDet,
        kOscSpreadVol,
        kOscSpreadOo,
        kOscXMod1,
        kOscXMod2,
        kOscVolume,
        kOscGain
    };
    enum FilterEntry
    {
        kFilFrequency,
        kFilResonance,
        kFilLpCutoff,
        kFilEnvDepth,
        kFilXMod1,
        kFilXMod2,
        kFilVolume,
        kFilPan,
        kFilRouteBal
    };

    // The glidable sources, in their order.
    enum Glidable
    {
        kGlideNote,
        kGlideVelocity,
        kGlideAlternate,
        kGlideRandomUnipolar,
        kGlideRandomBipolar,
        kGlideArpVelocity,
        kGlideArpTranspose,
        kGlideArpLength,
        kGlidables
    };

    // Parameters of the product's global row that the voice reads.
    enum GlobalParam
    {
        kGloExactness = 3,
        kGloVelToVol = 8,
        kGloFirstLfoMode = 14,
        kGloFirstGlideToOscPitch = 43,
        kGloFirstGlideToFilCutoff = 47,
        kGloPitchBendUp = 51,
        kGloPitchBendDown = 52,
        kGloFirstBendToGen = 53,
        kGloFirstBendToFilter = 57,
        kGloGlideKeyLevel = 62,
        kGloGlideVelocity = 63,
        kGloGlideAlternate = 64,
        kGloGlideRandom = 65,
    };
    static constexpr int kLfoModeMon = 1;

    // Matrix parameters: "Mod Source", "Mod.Amount" and "Mod Dest" of slot 0.
    static constexpr int kMatrixSourceFirst = 2;
    static constexpr int kMatrixAmountFirst = 26;
    static constexpr int kMatrixDestFirst = 50;
    static constexpr float kMatrixAmountScale = 0.0001f; // raw amount -> -1..1

    VeltranaTone_c();
    ~VeltranaTone_c() override;

    // Before binding: the plug-in's 120 shared streams of 10 floats,
    // consecutive; the voice writes their effect streams (96..119).
    void setTickStreams(float* streams)
    {
        streams_ = streams;
        steadyRows_ = 0;
    }
    // Binds the voice to the plug-in, its global module ("SYG3") and its
    // index; nothing without the plug-in or its instrument.
    void bindVoice(VoiceHost_c* plugin, Part_c* global, int voiceIndex);

    void startNote(int part, NoteC_c note, bool reuse, bool legato) override;
    // Renders n (1..64) samples; true when the voice ended in an earlier call.
    bool render(int samples) override;
    // The control update: unmodulated destination values, source-glide
    // set-up, then the block routings.
    void applyModulation() override;
    // The tick pass; without tick routings the working values still hold
    // what the block pass left, so only the pressure smoothing runs.
    void applyTickModulation() override;
    // Moves glidable source i by x once the note has run a control tick (the
    // instrument's arpeggiator values, sources 5..7).
    void addToSource(int glidable, float x);
    // The doubled flag at the end of a chain of slots modulating slot amounts.
    bool followMatrixChain(const Parameter_c* matrixRow, int slot, int hops) const;
    // Recomputes the doubled flags from a matrix row (a voice does so at
    // each note start).
    void computeDoubledAmounts(const Parameter_c* matrixRow);
    // Registers the part's controller sources as a note start does, so the
    // source queries answer before the voice has played; not while it renders.
    void bindSources(int part);

    LFO5_c& lfo(int i) { return lfos_[clampIndex(i, kLfos)]; }
    EnvAHDSFR_c& envelope(int i) { return envelopes_[clampIndex(i, kEnvelopes)]; }
    RampGlide_c& glide() { return glide_; }
    GenVeltrana_c& generator() { return generator_; }

    bool hasEnded() const { return ended_; }
    bool isDoubled(int slot) const { return doubled_[clampIndex(slot, kSlotCount)]; }
    float glidableValue(int i) const { return glidable_[clampIndex(i, kGlidables)]; }
    float unipolarVelocity() const { return unipolarVelocity_; }
    float pitchDrift(int k) const { return drift_.pitch[clampIndex(k, kOscillators)]; }
    // The generator's streams (0..95), the voice's own.
    const float* tickStreams() const { return ownStreams_.data(); }
    int subTickDebt() const { return subTickSamples_; }

protected:
    // The instrument's phase channel i (cycles, 0..1), which its note and
    // tempo handling keeps.
    virtual double instrumentSyncPhase(int channel);
    virtual void setInstrumentSyncPhase(int channel, double phase);

private:
    // Per-oscillator drifts, each for the four oscillators side by side.
    struct Drift
    {
        alignas(16) float pitch[kOscillators] = {};                        // pitch units
        alignas(16) float cutoff[kOscillators] = {};                       // cutoff units
        alignas(16) float resonance[kOscillators] = {};                    // 0..1 scale
        alignas(16) float volume[kOscillators] = {1.0f, 1.0f, 1.0f, 1.0f}; // factor
        alignas(16) float pan[kOscillators] = {};
    };
    // Base values that move smoothly from one render call to the next.
    enum Smoothed
    {
        kSmWaveMix,
        kSmOscXMod1,
        kSmOscXMod2,
        kSmFrequency,
        kSmLpCutoff,
        kSmFilXMod1,
        kSmFilXMod2,
        kSmGain,
        kSmPan,
        kSmEnvDepth,
        kSmoothedCount
    };
    struct OscFlags
    {
        float pitchTrack = 0.0f; // "Fil Pit Track", -1..1
        bool glideToPitch = false;
        bool glideToCutoff = false;
        bool bendToOsc = false;
        bool bendToFilter = false;
    };

    static int clampIndex(int i, int n) { return i < 0 ? 0 : i >= n ? n - 1 : i; }
    float& work(int id) { return work_[id == kDstArpGate ? kArpGateSlot : id]; }
    // The working block holds each entry for the four oscillators (filters)
    // side by side, so the block pass sets one entry of all four at once.
    float& osc(int k, int entry) { return work_[kDstOscFirst + kOscillators * entry + k]; }
    float& filter(int k, int entry) { return work_[kDstFilterFirst + kOscillators * entry + k]; }

    void registerRouting();
    // The routing's binding to the plug-in, its global set and the blocks.
    void bindRouting();
    // The instrument's controller values as sources (wheel, pressure, bend, CC 16..19).
    void bindInstrumentSources(const TonePartContext& context);
    const Parameter_c* globalRow() const;
    const Parameter_c* matrixRow() const;
    // The rows of the note's part, taken at note start (and binding) so the
    // render calls do not look them up; their values are read as they change.
    void takeRows();
    void copyAmounts(const Parameter_c* matrixRow);
    // Only the amounts the block and tick routings read: the render calls'
    // copy; the slots are found after each routing build.
    void findRoutedSlots();
    void copyRoutedAmounts(const Parameter_c* matrixRow);
    float ownValue(int glidable) const;
    // Each glidable source at its own value, not moving.
    void resetSourceGlides();
    void drawDrifts(float exactness);
    void readOscillatorFlags(const Parameter_c* global);
    // set(i, targets) for each smoothed value, in order, with the targets of
    // the four oscillators.
    template <class Set> void forEachSmoothTarget(Set&& set) const;
    // Each smoothed value at its target (note start).
    void resetSmoothing();
    void startMonLfos(const Parameter_c* global, bool firstNote);

    // The control loop: the call's control update, then its modulators.
    void renderControl(int samples);
    // The modulators through the call's whole ticks and its partial last
    // one, each run where its count runs out.
    void advanceModulators(int samples);
    void setUpSourceGlide(const Parameter_c* global);
    void advanceTicks(int ticks);
    void advanceFraction(float d);
    // The streams that read only the block pass's values, for tick slots
    // first..first+slots-1.
    void writeSteadyStreams(int first, int slots);
    // values[k]: pair k's steady values, for each active pair.
    template <int kSlots>
    void fillSteadyStreams(int first, int slots, const float (&values)[kOscillators][16]);
    // Whether a write of the steady streams would find them all holding
    // their values already (without comparing where the block pass was
    // kept); then it takes the write's place. Otherwise it
    // leaves every active pair's values in `values` for the write.
    bool steadyStreamsHeld(int first, int slots, float (&values)[kOscillators][16]);
    // The rows whose streams still hold what this voice last wrote.
    unsigned trustedSteadyRows() const;
    // The steady streams' values of pair k, in the order of steadyWritten_.
    void steadyValues(int k, float (&values)[16]);
    // Takes the working values the moving streams read (once per call
    // without tick routings, else every tick); then writes those streams,
    // which follow the modulators, for the current slot.
    void planMovingStreams();
    // Writes the moving streams for `ticks` tick slots from the current slot
    // on, all with the current values (one tick, or a batch in which they hold).
    // sameLanes: sameModulatorBits(movingValues_) at least for the plan's lanes.
    void writeMovingStreams(int ticks, unsigned sameLanes);
    // write(stream, value) for each moving stream of the plan.
    template <class Write> void forEachMovingStream(float noteGlide, Write&& write) const;
    // Bit m: modulator m's value has the bits of values[m].
    unsigned sameModulatorBits(const float* values) const;
    // Bit m, for the lanes the moving streams can read, in one pass: where a
    // tick leaves modulator m bit for bit where it is, and so every tick of a
    // batch, whose increments do not change (hold); where its value has the
    // bits of movingValues_ (same).
    struct ModulatorBits
    {
        unsigned hold = 0;
        unsigned same = 0;
    };
    ModulatorBits movingModulatorBits() const;
    // Whether every modulator the moving streams read holds over a batch.
    bool movingStreamsHold(bool gliding, unsigned hold) const;
    void setLfoSpeed(int i);
    // The lowest of the modulators' counts.
    int earliestCount() const;
    // Whether a modulator's count runs out within `ticks` ticks; the counts
    // `ticks` ticks on.
    bool countRunsOut(int ticks) const;
    void countDown(int ticks);
    // setLfoSpeed for the LFOs of `watch`, last first.
    void setLfoSpeeds(unsigned watch);
    float synthTuningOffset();
    // The block pass in full, and whether a call may keep what the last one
    // left: the same inputs, bit for bit, with the smoothing settled and no
    // tick routings would write the same values again.
    void runBlockPass();
    bool blockPassRepeats() const;
    // applyModulation's work, which the voice's own call runs inline.
    void applyBlockModulation();
    // What the block pass reads besides the note's own values and the block
    // routings' sources, as bits.
    struct PassKey
    {
        uint32_t writes = 0;   // of any parameter or wave mix
        uint32_t settings = 0; // the generator's takes, which write its base values
        uint32_t routing = 0;  // changes of the routing and note starts
        const Parameter_c* row = nullptr;
        const Parameter_c* matrix = nullptr;
        uint32_t pan = 0, velocity = 0;
        // Every field at once: a held note's key matches, so a branch per
        // field only costs.
        bool operator==(const PassKey& o) const
        {
            uint32_t differ = (writes ^ o.writes) | (settings ^ o.settings) |
                              (routing ^ o.routing) | (pan ^ o.pan) | (velocity ^ o.velocity);
            return (differ == 0) & (row == o.row) & (matrix == o.matrix);
        }
    };
    PassKey passKey() const;
#ifdef VELTRANA_CHECK_KEPT
    void checkKept(bool same) const;
#endif

    // Children, in their module-group order.
    LFO5_c lfos_[kLfos];
    EnvAHDSFR_c envelopes_[kEnvelopes];
    RampGlide_c glide_;
    GenVeltrana_c generator_;

    // Modulator outputs (LFOs, envelopes, glide), structure of arrays.
    alignas(16) std::array<float, kModulatorLanes> modValue_{};
    alignas(16) std::array<float, kModulatorLanes> modIncrement_{};
    // Ticks until each modulator needs attention; the lanes past the glide
    // never run out, so the per-call passes over the counts work in whole vectors.
    static constexpr int kNeverDue = 1 << 28;
    alignas(16) std::array<int, kModulatorLanes> modCount_{};
    // The speed each LFO was given last (the voice is the only caller): a
    // render call compares with it instead of reaching into the LFO.
    std::array<float, kLfos> lfoSpeed_{};
    // The LFOs (bit i) whose speed destination a routing writes; without one
    // the speed stays 0, so once a render call has set it no later call need.
    unsigned lfoSpeedRouted_ = 0;
    unsigned lfoSpeedWatch_ = (1u << kLfos) - 1;
    float glideFraction_ = 0.0f; // -1 / glide ticks while gliding

    // The routing's destination blocks.
    alignas(16) float work_[kBlockFloats] = {};
    alignas(16) float saved_[kBlockFloats] = {};

    Drift drift_;
    alignas(16) float smooth_[kSmoothedCount][kOscillators] = {}; // value i of the four oscillators
    std::array<const WaveROMVeltrana_c*, kOscillators> waves_{};
    float depthTarget_[kOscillators] = {}; // 1 for a positive "Fil Env Depth", else 0
    std::array<OscFlags, kOscillators> flags_{};

    std::array<float, kGlidables> glidable_{};
    std::array<float, kGlidables> glidableIncrement_{};
    std::array<float, kGlidables> glidableSaved_{};
    float unipolarVelocity_ = 0.0f;
    float constantOne_ = 1.0f;
    const float* panSource_ = nullptr;  // the instrument's pan (CC 10), -1..1
    const float* bendSource_ = nullptr; // the instrument's pitch wheel, -1..1
    float velToVol_ = 0.0f;

    bool setupPending_ = false;
    bool glideNow_ = false;
    bool ended_ = true;
    int tick_ = 0; // slot of the current tick in the streams, 0..9
    // Per render call: no tick routings (the working values stay as the
    // block pass left them), and the pairs the generator renders.
    bool steadyTicks_ = false;
    int activeCount_ = 0;
    std::array<int, kOscillators> active_{};
    unsigned activePairs_ = 0; // bit k: pair k active in this call
    // What the moving streams of an active pair read besides the modulators.
    struct MovingPair
    {
        int pair = 0;
        bool glideToPitch = false;
        bool glideToCutoff = false;
        float bendPitch = 0.0f;  // the bend, where it reaches the pitch
        float bendCutoff = 0.0f; // and the cutoff
        float pitch = 0.0f;
        float volume = 0.0f;
        float cutoff = 0.0f;      // unmodulated by the envelope
        float cutoffRange = 0.0f; // from there to the depth's end
        float depth = 0.0f;
        float pitchTrack = 0.0f;
    };
    std::array<MovingPair, kOscillators> moving_{};
    float movingMainPitch_ = 0.0f;
    float movingMainVolume_ = 0.0f;
    unsigned movingLanes_ = 0; // bit m: the plan reads modulator m
    // What the moving streams' first movingSlots_ slots hold: the values of
    // plan movingPlan_ (planCount_ counts the plans), the note's glide and
    // the modulators the plan reads, as they were.
    uint32_t planCount_ = 0;
    uint32_t movingPlan_ = 0;
    uint32_t movingGlide_ = 0;
    alignas(16) std::array<float, kModulatorLanes> movingValues_{};
    int movingSlots_ = 0;
    // This call wrote a generator stream; if not, each holds what the
    // generator's last call read.
    bool streamsWritten_ = true;
    // The last plan's active pairs and bend, while a kept block pass leaves
    // what it read in place.
    bool planKept_ = false;
    unsigned planPairs_ = 0;
    uint32_t planBend_ = 0;

    VeltranaTone_c* glideFrom_ = nullptr;
    VoiceHost_c* host_ = nullptr;
    int boundIndex_ = -1; // the voice index given to bindVoice
    VeltranaInst_c* instrument_ = nullptr;
    Part_c* globalModule_ = nullptr;
    float* streams_ = nullptr; // the shared set
    // The generator's streams: the voice's own, so steady values stay put
    // from call to call while other voices render.
    alignas(16) std::array<float, kGeneratorStreams * kTickStreamFloats> ownStreams_{};
    // The pairs (bit k) and effect streams (bit 4) whose steady streams hold
    // this voice's last whole-call write in their first steadySlots_ slots
    // (for the effect streams while the shared writer stream names this
    // voice); the values written, by pair and for the effect streams.
    static constexpr int kSteadyPairStreams = 16;
    static constexpr unsigned kSteadyAuxRows = 1u << kOscillators;
    unsigned steadyRows_ = 0;
    int steadySlots_ = 0;
    // The active pairs of the last whole-call write that left every one of
    // them holding its values (kNoPairs after any other write).
    static constexpr unsigned kNoPairs = ~0u;
    unsigned steadyWholePairs_ = kNoPairs;
    std::array<std::array<float, kSteadyPairStreams>, kOscillators> steadyWritten_{};
    std::array<float, kSlotCount> steadyAuxWritten_{};
    int steadyAuxCount_ = 0;
    std::array<bool, kSlotCount> doubled_{};

    const Parameter_c* noteGlobal_ = nullptr;
    const Parameter_c* noteMatrix_ = nullptr;
    const Parameter_c* tuneRow_ = nullptr;        // the synth settings, "Glo Tune"
    std::array<float, kSlotCount> amountScale_{}; // raw amount -> working amount, doubled or not
    std::array<int, kSlotCount> routedSlots_{};
    int routedCount_ = 0;

    int tuneRaw_ = -1; // "Glo Tune" the offset below was computed for
    float tuneOffset_ = 0.0f;

    // The inputs of the last full block pass, while its values may be kept
    // (cleared where a note starts or the routing is bound); whether this
    // call kept them.
    bool passKept_ = false;
    bool passKeptNow_ = false;
    PassKey passKey_;
    std::array<const float*, Tone_c::kSlotCount> passSources_{};
    std::array<uint32_t, Tone_c::kSlotCount> passSourceBits_{};
    int passSourceCount_ = 0;
};
