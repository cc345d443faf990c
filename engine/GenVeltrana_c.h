// The sound generator of one voice: four oscillator/filter pairs at twice the
// host rate.
//
// Each oscillator reads the band-limited tables of its wave object, blends
// Wave A and Wave B, splits into up to six detuned and panned spread voices,
// warps its phase by a symmetry control and takes AM, FM and PM from the other
// oscillators and filters of the voice (sources from the previous sample, at
// most 16 routes). Its filter places the wave object's harmonic curve by
// reading the pitch step the cutoff asks for, adds one to four one-pole "LP+"
// stages and a saturating resonant stage, then applies volume, pan and the
// voice's level and adds the result into two of the instrument's seven buses
// with a balance between them. FM passes a high-pass before it moves the phase.
//
// The voice supplies 77 control inputs, one value per control tick of 16
// generator samples (8 host samples), already modulated; the generator ramps
// them linearly across the tick. No transcendental functions per sample: a
// cubic 2^t per tick, table lookups with linear interpolation, masks.
#pragma once

#include "core/Parameter_c.h"
#include "shell/Generator_c.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cstdint>

class InBuffer2_c;
class WaveROMVeltrana_c;

class GenVeltrana_c : public Generator_c
{
public:
    static constexpr int kPairs = 4;
    static constexpr int kParams = 157;
    static constexpr int kInputsPerPair = 19;
    static constexpr int kInputs = 77; // 19 per pair, then the main level
    static constexpr int kMainLevelInput = 76;
    static constexpr int kBaseValues = 76;
    static constexpr int kTickSamples = 16; // generator samples per control tick
    static constexpr int kMaxRoutes = 16;
    static constexpr int kMaxSpread = 6;
    static constexpr int kBuses = 7;
    static constexpr int kRouteSlots = 4;
    static constexpr int kStartPhases = 162;
    static constexpr int kCutoffTableSize = 2048;

    // Parameter index = base + pair.
    enum Param
    {
        kVersion = 0,
        kOscOn = 5,
        kOscCent = 9,
        kOscSemitone = 13,
        kOscTrack = 17,
        kOscFreeRunSwitch = 21,
        kOscSymmetry = 25,
        kOscPhase = 29,
        kOscSpread = 33,
        kOscSpreadVol = 37,
        kOscStereo = 41,
        kOscVoices = 45,
        kOscVolume = 49,
        kOscXMod1Type = 53,
        kOscXMod1Src = 57,
        kOscXMod1Amt = 61,
        kOscXMod2Type = 65,
        kOscXMod2Src = 69,
        kOscXMod2Amt = 73,
        kFilOn = 77,
        kFilFreq = 81,
        kFilPitTrack = 85,
        kFilEnvDepth = 89,
        kFilVelTrack = 93,
        kFilResonance = 97,
        kFilXMod1Type = 101,
        kFilXMod1Src = 105,
        kFilXMod1Amt = 109,
        kFilXMod2Type = 113,
        kFilXMod2Src = 117,
        kFilXMod2Amt = 121,
        kFilVolume = 125,
        kFilPan = 129,
        kFilRoute1 = 133,
        kFilRoute2 = 137,
        kFilRouteBalance = 141,
        kLpOffset = 145,
        kOscFreeRunMode = 149,
        kLpType = 153,
    };

    // Input j of a pair (buffer 19 k + j).
    enum Input
    {
        kInPitch = 0,
        kInPhase = 1,
        kInAmplitude = 2,
        kInWaveMix = 3,
        kInSymmetry = 4,
        kInSpreadDetune = 5,
        kInSpreadVolume = 6,
        kInStereo = 7,
        kInOscXMod1 = 8,
        kInOscXMod2 = 9,
        kInGain = 10,
        kInCutoff = 11,
        kInResonance = 12,
        kInLpOffset = 13,
        kInFilXMod1 = 14,
        kInFilXMod2 = 15,
        kInFilterAmplitude = 16,
        kInPan = 17,
        kInRouteBalance = 18,
    };

    // Cross-modulation destinations of a pair.
    enum Destination
    {
        kDestAm = 0,
        kDestFm = 1,
        kDestPm = 2,
        kDestFilterFm = 3,
        kDestFilterRm = 4,
        kDestinations = 5,
    };

    GenVeltrana_c();
    ~GenVeltrana_c() override;

    void setSampleRate(float rateHz) override;
    // A change on any thread only marks the settings; the audio thread takes
    // them at its next sub-block (takeSettings), never while it renders.
    void notify(int kind, int set, int parameter) override;
    // Applies marked settings; the voice calls it at the start of each sub-block.
    void takeSettings()
    {
        if (pendingKind_.load(std::memory_order_relaxed) != 0) takePendingSettings();
    }
    void activate() override;
    void declareParameters(ParaSet_c*& holder, int setCount) override;
    uint32_t getTypeId() const override { return makeTypeCode("GOS0"); }
    void onParamChanged(int set, int parameter) override;
    // flag: legato (non-zero) keeps phases, spread state and smoothing.
    void startNote(int row, Note_c note, int flag) override;

    // The unmodulated value of destination row r x 4 + pair (index clamped).
    // Inline: the control side asks for it every tick of every voice.
    float getBaseValue(int index) const
    {
        return baseValues_[static_cast<size_t>(std::clamp(index, 0, kBaseValues - 1))];
    }
    // Counts the takes of settings, which alone write the base values.
    uint32_t settingsTaken() const { return settingsTaken_; }
    // Binds the plug-in, the four wave objects, the 77 input streams (the
    // first and the stride in floats), the seven buses and the 16-byte
    // cross-modulation flag table, then activates.
    void bindInputs(Synth* plugin, WaveROMVeltrana_c* const* waves, const float* firstInput,
                    int stride, InBuffer2_c* const* buses, const uint8_t* xmodFlags);
    void applyParameters(int kind, int set, int parameter);
    // Reads once which pairs sound in the next render: the voice writes
    // control streams only for those, and that render keeps to them even if
    // a setting changes in between. A render not preceded by it reads them
    // itself. Inline where the pairs are kept: every voice asks each call.
    void latchActivePairs();
    unsigned activePairs() const { return latchedPairs_; } // bit k: pair k
    // n host samples: 2n generator samples. Returns 0. unwrittenSlots: the
    // control side wrote no input stream since the last call, and each holds
    // one value in its first that many slots.
    int render(int n, int unwrittenSlots = 0);
    // 0 "Off", 1 "F100", 2 "D 40".
    void setFmHighPassMode(int mode);

    bool isReady() const { return ready_; }
    int getRouteCount() const { return routeCount_; }
    int getSpreadCount(int pair) const { return pairs_[clampPair(pair)].spreadCount; }
    const double* getDetunePattern(int pair) const { return pairs_[clampPair(pair)].detune; }
    const float* getPanPattern(int pair) const { return pairs_[clampPair(pair)].pan; }
    double getPhase(int pair) const { return pairs_[clampPair(pair)].phase; }
    double getDetunePhase(int pair) const { return pairs_[clampPair(pair)].detunePhase; }
    double getBaseIncrement(int pair) const { return pairs_[clampPair(pair)].baseIncrement; }
    int getStartIndex() const { return startIndex_; }
    float getFmHighPassCoefficient() const { return fmCoefficient_; }
    // The spread voices' table reads run eight samples at a time, and the
    // output stages of four pairs at once, where the processor has 256-bit
    // registers, with the same values as the SSE2 paths; tests turn that
    // off to compare both.
    static void allowWideReads(bool allowed);
    // Process-wide start phases of free-running notes.
    static double startPhase(int index);

private:
    struct Route
    {
        int source = 0; // 0..3 oscillator, 4..7 filter output
        int pair = 0;
        int destination = 0;           // Destination
        const float* amount = nullptr; // the pair's amount input stream, one value per tick
    };

    static constexpr int kTickInputCount = 15; // inputs a pair's control tick reads

    // What the base pitches were worked out from: the pitch is looked up in
    // the tuning table again only when one of these moves.
    struct PitchCommon
    {
        const void* tuning = nullptr;
        const Parameter_c* row = nullptr; // the row the note helpers read
        int rowLength = 0;
        int key = 0;
        int fixedNote = 0;
        uint32_t tuningChanges = 0;
        uint32_t rateBits = 0; // the host rate's float bits
        bool operator==(const PitchCommon&) const = default;
    };
    struct PitchKey
    {
        int track = -1; // the key switch: 1 on, 0 off, 2 without one
        int semitone = 0;
        uint32_t centBits = 0;
        bool operator==(const PitchKey&) const = default;
    };

    struct Pair
    {
        // Flags and settings from the parameters.
        bool active = false;
        bool filterOn = true;
        bool freeRun = false;
        bool lpEnabled = false;
        int lpPoles = 3;
        int spreadCount = 1;
        const double* detune = nullptr;
        const float* pan = nullptr;
        float velocityTrack = 0.0f;
        float keyTrack = 0.0f;
        float filterVolumeTarget = 0.0f; // "Fil Volume" gain
        float oscVolumeGain = 1.0f;      // "Osc Volume" gain
        InBuffer2_c* bus1 = nullptr;
        InBuffer2_c* bus2 = nullptr;
        // Per block.
        double baseIncrement = 0.0;     // table samples per generator sample
        double basePitchPosition = 0.0; // note + 96 - 15.5
        bool pitchKnown = false;        // the two above follow pitchKey and pitchCommon_
        PitchKey pitchKey;
        float keyVelocityOffset = 0.0f; // cutoff units
        float* out[4] = {};             // bus 1 left/right, bus 2 left/right
        // Mip level and tables; the pointers belong to lastPitchStep at
        // levelOffset of the bound wave object.
        bool mipFresh = true; // the next tick starts a render call
        double increment = 0.0;
        double upperBound = -2.0;
        double lowerBound = -1.0;
        double stepFactor = 1.0;
        int mask = 2047;
        int levelOffset = 0;
        const float* tables[6] = {};
        bool tablesOk = false;
        uint32_t rewritesSeen =
            0; // the wave object's finished rewrites when the pointers were checked
        double lastPitch = -999999.9;
        int lastPitchStep = -999999;
        double stepFraction = 0.0;
        // Running states.
        double phase = 0.0; // 0..2048
        double detunePhase = 0.0;
        double fmPhase = 0.0;
        double pitchPosition = 0.0; // smoothed
        double pitchStep = 0.0;
        double phaseOffset = 0.0; // cycles
        double phaseOffsetStep = 0.0;
        float amplitude = 0.0f, amplitudeStep = 0.0f;
        float gain = 0.0f, gainStep = 0.0f;
        float filterAmplitude = 0.0f, filterAmplitudeStep = 0.0f;
        float panValue = 0.0f, panStep = 0.0f;
        float filterVolume = 0.0f; // smoothed "Fil Volume" gain
        float weightA = 0.5f;
        float spreadVolume = 0.0f;
        float stereoWidth = 0.0f;
        double detuneRate = 0.0;
        float symmetry = 1.0f;
        float splitPoint = 1024.0f;
        float slopeLow = 1.0f, slopeHigh = 1.0f;
        float cutoff = 0.0f; // Kc, 0..1
        float lpOffset = 0.0f;
        float resonanceAmount = 0.0f;             // R
        float damping = 0.0f;                     // d0
        float balance = 1.0f, balanceStep = 0.0f; // 0..2
        // Filter states.
        float lpLeft[4] = {}, lpRight[4] = {};
        float bandLeft = 0.0f, lowLeft = 0.0f, bandRight = 0.0f, lowRight = 0.0f;
        float fmHighPass = 0.0f;
        // Cross-modulation sources.
        float lastOsc = 0.0f;
        float lastFilter = 0.0f;
        // This render reads the wave object's tables as plain memory.
        bool plainReads = false; // inside the wave object's read bracket
        int readSlot = 0;        // what beginReads answered
        // The last tick rendered was held: a tick with its inputs and note
        // values derives the same values again.
        bool held = false;
        int heldTick = 0; // the slot the held inputs were read from
        float heldInputs[kTickInputCount] = {};
        double heldBaseIncrement = 0.0;
        double heldBasePitchPosition = 0.0;
        float heldKeyVelocityOffset = 0.0f;
    };

    static int clampPair(int pair) { return pair < 0 ? 0 : pair > kPairs - 1 ? kPairs - 1 : pair; }
    Parameter_c* paramRow() const;
    void buildRoutes();
    void buildCutoffTables();
    void setSpreadPattern(Pair& p, const Parameter_c* row, int k);
    struct Running;
    // The main level's step for a tick.
    void mainLevelTick(int tick);
    // The pair's own control values of a tick, with its running values in
    // hand; true when the tick kept the pair's mip level.
    bool pairTick(int k, int tick, bool first, Running& r);
    // The same, out of line for the routed call.
    bool routedPairTick(int k, int tick, bool first, Running& r);
    // The pair's inputs of `ticks` ticks from `tick` on equal those of the first, bit for bit.
    bool inputsRepeat(int k, int tick, int ticks) const;
    // Whether each input a tick reads holds, at `ticks` ticks (at most four)
    // from `tick` on, the bits expected(i) gives for the i-th of them.
    template <typename Expected>
    bool ticksHold(int k, int tick, int ticks, Expected expected) const;
    // Marks the pair's last tick as held, with its inputs and note values.
    void keepHold(int k, int tick);
    // The held last tick's inputs and note values return in the `ticks`
    // ticks from `tick` on, and the first's selection would keep the mip level.
    bool holdCarries(int k, int tick, int ticks) const;
    // Resets the destinations and applies the routes to the last outputs.
    void applyRoutes();
    // The call's samples with routes in use, tick by tick.
    void renderRouted(int samples, bool first);
    void latchPairs(); // latchActivePairs' work where the kept pairs may not hold
    // The kept pairs hold for this row and count of parameter writes.
    bool latchHolds(const Parameter_c* row, uint32_t writes) const
    {
        return latchKept_ && row == latchRow_ && writes == latchWrites_;
    }
    // A render call's start: each pair's settings of the call, its buses
    // opened (false, with none left open, when one is missing or short), its
    // wave object's read bracket begun and its kept table pointers renewed,
    // the first call's start values.
    void takePairSettings(const Parameter_c* row);
    // Every pair's settings of the call; true when the "Fil Volume"
    // smoothing of each is at rest.
    bool takeEveryPairSetting(const Parameter_c* row, float hostRate, bool moved);
    bool openBuses(int samples);
    void beginPairReads();
    // The call's end: the read brackets and the buses close.
    void endPairReads();
    void takePendingSettings();
    // What the latch and the take of pair settings kept is read again at the
    // next call: the note, the settings or the binding changed.
    void forgetKeptSettings() { latchKept_ = pairSettingsKept_ = false; }
    // The cutoff offset of the note's key and velocity: it follows the note
    // and the tracking settings, so it is worked out where they change.
    void setKeyVelocityOffsets();
    void takeFirstValues();
    // The FM high-pass coefficient of n samples for `count` active pairs
    // (out[j x count + a]); false when it has settled and out[0] serves all.
    bool fmCoefficients(float* out, int n, int count);
    // A pair's part of a routed call: its running values, filter state and
    // tables, taken once for the call and given back at its end; the
    // settings its samples read, taken at each tick.
    struct RoutedPair;
    template <bool kFilterOn, bool kSpread> void beginRouted(int k, RoutedPair& rp);
    template <bool kFilterOn, bool kSpread> void routedTick(int k, RoutedPair& rp);
    template <bool kFilterOn, bool kSpread> void endRouted(int k, const RoutedPair& rp);
    // n generator samples (at most one tick) of the `count` active pairs;
    // blockEnd when they end the render call.
    void renderRun(RoutedPair* run, const int* active, int count, int n, bool blockEnd);
    // One sample of pair k with the given destinations, main level and FM
    // high-pass coefficient; atEnd when it ends the render call.
    template <bool kFilterOn, bool kSpread>
    void routedSample(int k, RoutedPair& rp, const float* dest, float mainLevel, float coefficient,
                      bool atEnd);
    // Without routes the pairs are independent: each renders up to
    // kPassTicks control ticks at once, starting at generator sample start of
    // the call.
    void renderTicks(int start, int n, bool first, bool blockEnd);
    // The same for one pair, in three passes: its control ticks with the
    // ramps and phases sample by sample; the table reads of four samples at
    // a time; the filters and bus writes follow for all pairs together
    // (filterPairs). The lead pair also steps the main level into levels.
    template <bool kFilterOn, bool kSpread>
    void renderStretch(int k, int firstTick, int n, const float* dest, float* levels,
                       bool leadLevels, const float* coefficients, int coefficientStride,
                       bool first, bool blockEnd);
    float input(int pair, int j, int tick) const
    {
        return inputs_[pair * kInputsPerPair + j][tick];
    }

    static constexpr int kPassTicks = 4;
    static constexpr int kPassSamples = kPassTicks * kTickSamples;

    // What the table reads of a stretch hold fixed: a change starts a new
    // read segment.
    struct ReadSettings
    {
        const float* tables[6] = {};
        bool tablesOk = false;
        bool needOsc = false;
        float splitPoint = 1024.0f, slopeLow = 1.0f, slopeHigh = 1.0f;
        double stepFactor = 1.0;
        int mask = 2047;
    };
    // The pair's filter values of one control tick, as the output stage
    // reads them. Left uninitialised like the lanes, so that a call's
    // scratch costs nothing to set up: a pass writes every tick it renders.
    struct FilterTick
    {
        float cutoff;
        float lpOffset;
        float resonanceAmount;
        float damping;
        float oscVolumeGain;
        bool lpEnabled;
        int lpPoles;
    };
    // The lead pair's main level over samples from..to of a tick.
    void stepMainLevel(float* levels, int from, int to);
    template <bool kFilterOn, bool kSpread, bool kPlain>
    void readStretch(int k, int from, int to, const ReadSettings& rs, bool blockEnd);
    // The output stage of pair k over samples from..n of the pass, from at
    // the start of a tick.
    template <bool kFilterOn, bool kSpread>
    void filterStretch(int k, int from, int n, const float* dest, const float* levels);
    // The output stage of every listed pair over the n samples of a pass.
    // Pairs whose filters carry state from sample to sample run side by
    // side, sample by sample, so that their serial chains overlap; each bus
    // element still takes its additions in pair order.
    void filterPairs(const int* pairs, int count, int n, const float* dest, const float* levels);
    // The output stage's settings of pair k at a tick of the pass (the
    // kernels' own type, so only the generator's file calls it).
    auto tickSettings(int k, int tick, const float* dest) const;
    // Whether pair k's output stage carries state from sample to sample at a tick.
    bool chained(int k, int tick, const float* dest) const;
    // Samples from..to of pair k's output stage on its own.
    void filterAlone(int k, int from, int to, const float* dest, const float* levels);
    struct FilterGroup;
    void bindLane(FilterGroup& g, int i, int k) const;
    // Four spread pairs whose stages fit 256-bit registers in every tick of
    // the pass, in one call; false (nothing done) otherwise.
    bool filterFourWide(const int* pairs, int n, const float* dest, const float* levels,
                        FilterGroup& g);
    // The `used` stateful pairs from pairs on over tick t, side by side.
    void filterGroup(const int* pairs, int used, int t, int n, const float* dest,
                     const float* levels, FilterGroup& g);

    // Per-sample values of one pass, with room for a last group of four.
    // Left uninitialised: a pass writes every lane whose value it uses.
    struct Stretch
    {
        static constexpr int kLanes = kPassSamples + 4;
        alignas(16) double phaseBase[kLanes];
        alignas(16) double detunePhases[kLanes];
        alignas(16) float stepFractions[kLanes];
        alignas(16) float level[kLanes];
        alignas(16) float gain[kLanes];
        alignas(16) float pan[kLanes];
        alignas(16) float panSpan[kLanes];
        alignas(16) float weightA[kLanes];
        alignas(16) float spreadVolume[kLanes];
        alignas(16) float filterAmplitude[kLanes];
        alignas(16) float balance[kLanes];
        alignas(16) float left[kLanes];
        alignas(16) float right[kLanes];
        alignas(16) float s0[kLanes];
        alignas(16) float e0[kLanes];
        // One tick's amplitude, gain, filter amplitude and pan, sample by sample.
        alignas(16) float ramps[kTickSamples][4];
        FilterTick filter[kPassTicks];
        // One voice's pass left its detune lanes unwritten: all finite.
        bool detuneSkipped;
        // One voice's pass holds its weightA, level, gain and stepFractions
        // over all its lanes; only the first of each is written.
        bool heldReads;
    };

    // A pair's running values, loaded once for a pass or a routed call and
    // held in locals: the bus and lane writes cannot alias them.
    struct Running
    {
        double phase, detunePhase, fmPhase; // table samples
        double pitchPosition, phaseOffset;
        double lastPitch, stepFraction;
        int lastPitchStep;
        float amplitude, gain, filterAmplitude, panValue, balance;
        float fmHighPass;

        [[gnu::always_inline]] static Running load(const Pair& p)
        {
            return Running{p.phase,       p.detunePhase, p.fmPhase,         p.pitchPosition,
                           p.phaseOffset, p.lastPitch,   p.stepFraction,    p.lastPitchStep,
                           p.amplitude,   p.gain,        p.filterAmplitude, p.panValue,
                           p.balance,     p.fmHighPass};
        }
        [[gnu::always_inline]] void store(Pair& p) const
        {
            p.phase = phase;
            p.detunePhase = detunePhase;
            p.fmPhase = fmPhase;
            p.pitchPosition = pitchPosition;
            p.phaseOffset = phaseOffset;
            p.lastPitch = lastPitch;
            p.stepFraction = stepFraction;
            p.lastPitchStep = lastPitchStep;
            p.amplitude = amplitude;
            p.gain = gain;
            p.filterAmplitude = filterAmplitude;
            p.panValue = panValue;
            p.balance = balance;
            p.fmHighPass = fmHighPass;
        }
    };
    // What fixed destinations give: the AM law's factor, the FM input, the
    // phase modulation term and the filter FM's pitch shift.
    struct PassTerms
    {
        float amFactor;
        float fmIn;
        double pmTerm;
        double pitchShift;
    };
    struct TickContext;
    static PassTerms passTerms(const float* dest)
    {
        const float am = dest[kDestAm];
        return PassTerms{((1.0f / (0.042213778f * am * am + 1.11111111111f)) + 0.1f) * am,
                         12.0f * dest[kDestFm], 8.0 * dest[kDestPm], 48.0 * dest[kDestFilterFm]};
    }
    // The settings the table reads of a stretch hold fixed, from pair k's tick.
    template <bool kFilterOn> void takeReadSettings(int k, ReadSettings& rs, bool tablesOk) const;
    // A pass whose every tick repeats the held last tick's inputs and note values.
    template <bool kFilterOn, bool kSpread>
    void heldPass(int k, int firstTick, int n, const PassTerms& terms, float* levels,
                  bool leadLevels, ReadSettings& rs);
    // The lead pair's main level over samples from..n of the pass, tick by tick.
    void stepMainLevels(float* levels, int firstTick, int from, int n);
    // A held tick ending at end whose inputs repeat over the rest of the
    // pass: the rest takes its values, the phases and main level step on.
    template <bool kSpread>
    bool holdOn(int k, int t0, int end, int n, const TickContext& c, const PassTerms& terms,
                Running& r, double detuneStep, float* levels, bool leadLevels);
    // The tick's step fractions and table changes; read renders the samples
    // before a change with the old tables.
    template <class Read>
    void pitchLanes(int k, int t0, int end, double pitchStep, double pitchShift, Running& r,
                    ReadSettings& rs, int& from, Read& read);
    static bool valuesHeld(const Running& r, const Running& start, const Pair& p,
                           const TickContext& before);
    // One tick's lanes of pair k from t0; true when the rest of the pass was
    // filled from it as held.
    template <bool kFilterOn, bool kSpread, class Read>
    bool renderTick(int k, int t0, int n, TickContext& c, const PassTerms& terms, float* levels,
                    bool leadLevels, const float* coefficients, int coefficientStride,
                    bool keptLevel, ReadSettings& rs, int& from, Read& read, Running& r);

    // A held tick at t0 repeated over the pass's samples from..to (its
    // next `ticks` ticks): the lanes and filter values but the phases.
    template <bool kSpread> static void holdRest(Stretch& w, int t0, int from, int to, int ticks);

    uint32_t settingsTaken_ = 0;
    std::array<Pair, kPairs> pairs_{};
    PitchCommon pitchCommon_;
    PitchCommon pitchCommon(float hostRate) const;
    bool pitchCommonMoved(float hostRate) const;
    // Pair k's three pitch parameters as the note helpers read them; a row
    // that holds them all, the common case, is read inline.
    PitchKey pitchKey(int k) const;
    PitchKey shortRowPitchKey(int k) const;
    // One per pair: the output stages of all pairs run after their reads.
    // The render call's scratch on the rendering thread's stack: all voices
    // use the same memory in turn, which stays in the cache.
    Stretch* stretch_ = nullptr;
    std::array<float, kBaseValues> baseValues_{};
    float destinations_[kPairs][kDestinations] = {};
    Route routes_[kMaxRoutes];
    int routeCount_ = 0;
    bool routesDirty_ = true;
    bool oscSourceUsed_[kPairs] = {};      // a route reads the oscillator's output
    std::atomic<int> pendingKind_{0};      // the marked notification's kind, 0 when none
    std::atomic<int> requestedFmMode_{-1}; // a high-pass mode to take, -1 when none
    void applyFmHighPassMode(int mode);
    const float* inputs_[kInputs] = {};
    int stride_ = 1; // floats per input stream: ticks one render call can read
    int tick_ = 0;   // control tick being rendered
    WaveROMVeltrana_c* waves_[kPairs] = {};
    InBuffer2_c* buses_[kBuses] = {};
    const uint8_t* xmodFlags_ = nullptr;
    // The matrix rewrites the flags from the user-interface side.
    bool xmodFlag(int i) const
    {
        return std::atomic_ref<uint8_t>(const_cast<uint8_t&>(xmodFlags_[i]))
                   .load(std::memory_order_relaxed) != 0;
    }
    bool ready_ = false;
    unsigned latchedPairs_ = 0; // bit k: pair k sounds in the next render
    // What the last latch and the last full take of pair settings read,
    // while their results may be kept: the row, the count of parameter
    // writes and the pairs taken (cleared where a note starts, settings are
    // taken or the generator is bound).
    bool latchKept_ = false;
    const Parameter_c* latchRow_ = nullptr;
    uint32_t latchWrites_ = 0;
    bool pairSettingsKept_ = false;
    const Parameter_c* pairSettingsRow_ = nullptr;
    uint32_t pairSettingsWrites_ = 0;
    unsigned pairSettingsPairs_ = 0;
    bool activeLatched_ = false;
    int unwrittenSlots_ = 0; // this call's
    bool firstBlock_ = false;
    int startIndex_ = 0;
    float mainLevel_ = 0.0f;
    float mainLevelStep_ = 0.0f;
    // FM high-pass, shared by the pairs.
    int fmMode_ = 0;
    float fmStartCoefficient_ = 0.0f;
    float fmEndCoefficient_ = 0.0f;
    float fmDecay_ = 1.0f;
    float fmCoefficient_ = 0.0f;
    // Coefficients over the cutoff 20 Hz .. 20480 Hz.
    std::array<float, kCutoffTableSize> resonantTable_{};
    std::array<float, kCutoffTableSize> lpTable_{};
};

inline GenVeltrana_c::PitchKey GenVeltrana_c::pitchKey(int k) const
{
    const Parameter_c* row = pitchCommon_.row;
    if (!row || pitchCommon_.rowLength < kParams) return shortRowPitchKey(k);
    PitchKey key;
    key.track = row[kOscTrack + k].isOn() ? 1 : 0;
    key.semitone = row[kOscSemitone + k].getValue();
    key.centBits = std::bit_cast<uint32_t>(row[kOscCent + k].getScaled());
    return key;
}

inline void GenVeltrana_c::latchActivePairs()
{
#ifndef VELTRANA_CHECK_KEPT
    // As latchPairs reads them: the row first, then the count.
    const Parameter_c* row = getCurrentRow();
    if (row != nullptr && latchHolds(row, Parameter_c::writeCount()))
    {
        activeLatched_ = true;
        return;
    }
#endif
    latchPairs();
}
