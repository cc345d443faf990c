// The product's wave object, one per oscillator slot and shared by all voices.
// Its parameters hold two harmonic profiles ("Wave A", "Wave B": 257-entry
// level arrays with phases) and a 241-point filter curve ("Filter"), all as
// zero-free byte strings, plus "Wave Mix". From them it keeps the oscillators'
// band-limited tables (WavetableSet_c), the display mix, the filter display
// curve, and reads and writes the waveform and filter-shape files. The editor's
// processing menus, clipboard, shifts and blends edit the stored arrays, and
// the built-in harmonic profiles replace a whole wave.
//
// Targets: -1 the filter curve, 0 Wave A, 1 Wave B. A blend keeps a snapshot
// of its target and recomputes from it at every amount; any other edit of the
// target, a parameter change or a file load closes it keeping the result.
//
// Threads: parameter reactions, rendering, deferred re-rendering and files run
// on the user-interface thread. The oscillators call selectMipLevel and
// getTablePointers on the audio thread and read the tables lock-free; a
// "Wave Mix" change may arrive on the audio thread and then mixes the display
// store without waiting for the user-interface side.
#pragma once

#include "engine/WaveROM4_c.h"
#include "engine/WavetableSet_c.h"
#include "instrument/LevelArray_c.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <string>

class EditPattern_c;
class ParaSet_c;
class Synth;

class WaveROMVeltrana_c : public WaveROM4_c
{
public:
    static constexpr int kParamVersion = 0;
    static constexpr int kParamFilter = 1;
    static constexpr int kParamWaveA = 2;
    static constexpr int kParamWaveB = 3;
    static constexpr int kParamWaveMix = 6;
    static constexpr int kParams = 7; // 4 and 5 are not declared
    static constexpr int kTargetFilter = WavetableSet_c::kTargetFilter;
    static constexpr int kFilterDisplayPoints = 396;
    // Editor tags of oscillator 0's waveform and filter displays; each further
    // oscillator's are 17 higher.
    static constexpr int kWaveformDisplayTag = 1362;
    static constexpr int kFilterDisplayTag = 1370;
    static constexpr int kDisplayTagStride = 17;
    // Undo-history numbers of a wave edit and of a filter-curve edit.
    static constexpr int kUndoWaveNumber = 1359;
    static constexpr int kUndoFilterNumber = 1360;
    // Editor-state parameters that a closed blend sets back to 0.
    static constexpr int kEditorWaveBlendAmount = 74;
    static constexpr int kEditorFilBlendShift = 80;
    // Entries of the processing menus (both menus share 0, 1, 2, 3 and 7).
    enum MenuEntry : int
    {
        kMenuCopy = 0,
        kMenuPaste = 1,
        kMenuInit = 2, // "Init to Sine" / "Init to Flat"
        kMenuNormalize = 3,
        kWaveMenuSwapHarmonics = 4,
        kWaveMenuRandom = 5,
        kWaveMenuResetPhases = 6,
        kFilterMenuLeftRight = 4,
        kFilterMenuTopBottom = 5,
        kFilterMenuSmoothen = 6,
        kMenuSave = 7,
    };
    static constexpr int kFlipLeftRight = 0;
    static constexpr int kFlipTopBottom = 1;

    explicit WaveROMVeltrana_c(
        WavetableSet_c::Allocation allocation = WavetableSet_c::Allocation::kNormal);
    ~WaveROMVeltrana_c() override;

    // Module operations.
    void notify(int kind, int set, int parameter) override;
    void declareParameters(ParaSet_c*& holder, int setCount) override;
    uint32_t getTypeId() const override { return makeTypeCode("SAW1"); }
    // The base value of each voice's "Wave Mix" destination: -1 only A .. 1 only B.
    float getControlValue(int) const override { return getWaveMix(); }
    void onParamChanged(int set, int parameter) override;

    virtual void bindOwner(int oscillatorIndex, Synth* plugin, ParaSet_c* editorState);
    // 0 Wave A, 1 Wave B, 2 the mix: the waveform the editor shows.
    virtual void selectShownWave(int store);
    // Level in dB of an entry of target -1 (filter curve), 0 or 1 (waves).
    virtual float getLevel(int target, int entry) const;
    // Phase in cycles of a partial of wave 0 or 1.
    virtual float getPhase(int wave, int partial) const;
    // One step of the deferred re-render (one chunk of 36 pitch steps, or the
    // finish of a target); the editor's render command calls it.
    virtual void renderPending();
    virtual int selectMipLevel(double& increment, double& upperBound, double& lowerBound,
                               double& stepFactor, int& mask);
    virtual int getTablePointers(double pitchPosition, const float* out[6]);
    // The same at the offset selectMipLevel answered this caller, so voices
    // sharing the object never read another voice's mip level.
    void getTablePointers(double pitchPosition, int levelOffset, const float* out[6]) const
    {
        tables_.getTablePointers(pitchPosition, levelOffset, out);
    }
    // A render reads the tables between these two; the tables it fetched
    // stay alive until endReads (see WavetableSet_c).
    int beginReads() const { return tables_.beginReads(); }
    void endReads(int slot) const { tables_.endReads(slot); }
    // Replaces "Filter" with preset shape n; does not re-render.
    virtual void loadFilterPreset(int preset);
    virtual void renderTarget(int wave);
    virtual void updateMix();
    virtual void updateFilterDisplay();

    // --- editing, user-interface thread. Ranges are entry indices, both ends
    // included. Unless said otherwise an edit only stores the array; the caller
    // re-renders (renderTarget per changed wave, both after a filter edit, then
    // updateFilterDisplay after a filter edit, then updateMix).
    // Shift the filter curve by n semitone points (positive: toward higher
    // points), the vacated end holding the level that now sits next to it;
    // re-renders both waves.
    virtual void shiftFilterCurve(int points);
    // Filter: 12 points per octave. Wave: every partial moves n octaves (entry 0
    // keeps the partial that falls below partial 1); re-renders the wave.
    virtual void shiftOctaves(int target, int octaves);
    // The same for wave 0 or 1, storing only: for a load whose final pass
    // renders the wave.
    void storeOctaveShift(int target, int octaves);
    virtual void copyToClipboard(int target, int first, int last, LevelArray_c* clipboard);
    virtual void pasteFromClipboard(int target, int first, int last, const LevelArray_c* clipboard,
                                    const EditPattern_c& pattern);
    // The loudest selected entry of the range (filter 60..180, wave 1..256)
    // to 0 dB; re-renders.
    virtual void normalizeLevels(int target, int first, int last, const EditPattern_c& pattern);
    // kFlipLeftRight reverses the range (phases too); kFlipTopBottom
    // normalises it and mirrors each level: dB := -dB - 96.
    virtual void flipLevels(int target, int mode, int first, int last);
    virtual void smoothLevels(int target, int first, int last);
    // Partials 2<->3, 4<->5, ... within the range.
    virtual void swapHarmonics(int wave, int first, int last, const EditPattern_c& pattern);
    // A random profile from the 15-bit generator; partial 1 at 0 dB and entry 0
    // at -100 dB whatever the range.
    virtual void randomizeLevels(int wave, int first, int last, const EditPattern_c& pattern);
    virtual void resetPhases(int wave, int first, int last, const EditPattern_c& pattern);
    // Wave A := the normalised sum of the amplitudes of A and B (A's phases).
    virtual void sumWavesIntoA();
    // Replaces a wave with built-in profile 0..100 and flattens the filter
    // curve; re-renders the wave. Opens and closes no blend, records no undo.
    virtual void loadBuiltinProfile(int wave, int profile);
    // The same, storing only: for a load whose final pass renders the wave.
    void storeBuiltinProfile(int wave, int profile);
    // Filter points of the range to 0 dB; a range reaching below 61 starts at
    // 0, one reaching 180 ends at 240.
    virtual void clearFilterRange(int first, int last);
    virtual void filterMenuCommand(int command, int first, int last);
    virtual void waveMenuCommand(int wave, int command, int first, int last,
                                 const EditPattern_c& pattern);
    // Closes an open blend; without keep the target gets its snapshot back
    // (recorded as an undo step). "Wave Blend Amount" and "Fil Blend Shift"
    // of the editor-state set go back to 0 either way.
    virtual void finishBlend(int target, bool keep);
    // Blends a wave from its snapshot toward a source profile: raising the
    // partials the source has louder, lowering those it has quieter, as
    // allowed; phases always move. Only while bound.
    virtual void blendWave(const LevelArray_c* source, int wave, bool raise, bool lower,
                           float amount);
    // Adds a source curve read `shift` points lower to the filter snapshot: in
    // dB x amount (mode on) or in amplitude x amount^3 (mode off).
    virtual void blendFilter(const LevelArray_c* source, bool mode, float amount, int shift);
    // Moves both waves toward a square-wave profile by x of the dB distance.
    virtual void blendTowardSquare(float amount);
    // Takes the target's current text into the bound plug-in's undo history
    // under the wave or filter number, this object as module; `mark` starts a
    // new step.
    void recordUndo(int target, bool mark);
    bool isBlendOpen() const { return blendOpen_.load(); }

    // Waveform (.vkg) and filter-shape (.vkf) files, program paths. Loading is
    // all or nothing; see ShapeFile for the modes.
    bool loadShapeFile(const char* path, int mode, int wave);
    bool saveShapeFile(const char* path, bool waves);
    // Wrong text lengths after a load: a flat filter curve, a sine wave.
    void validateAfterLoad();
    // The table of wave 0 or 1 that the reaction to a whole loaded set will
    // publish (the stored arrays as validateAfterLoad would leave them),
    // from the table cache or rendered now; empty when the reaction renders
    // nothing. Reads the parameters only, so a load may call it for its wave
    // objects on worker threads while its own thread waits.
    WavetableCache::Hold prepareLoadedTable(int wave) const;

    float getWaveMix() const { return tables_.mixValue(); }
    bool isReady() const { return tables_.isReady(); }
    int getOscillatorIndex() const { return oscillatorIndex_; }
    const float* getFilterDisplay() const { return filterDisplayPointer_; }
    const float* const* filterDisplaySource() const { return &filterDisplayPointer_; }
    const WavetableSet_c& tables() const { return tables_; }

private:
    Parameter_c* row() const;
    LevelArray_c loadFilter() const;
    LevelArray_c loadWave(int wave) const;
    void storeSine(int wave);
    float waveMixParameter() const; // 0..1
    Parameter_c* targetParameter(int target) const;
    // A cleared array of the target's shape, and the target's stored one (false
    // when its text has another length).
    static LevelArray_c emptyTarget(int target);
    bool loadTarget(int target, LevelArray_c& levels) const;
    void storeTarget(int target, const LevelArray_c& levels);
    static void clampEditRange(int target, int& first, int& last);
    void renderAfterEdit(int target);
    bool openBlend(int target);
    void storeBlend(int target, const LevelArray_c& result);
    void resetEditorBlendControls();

    WavetableSet_c tables_;
    int oscillatorIndex_ = 0;
    Synth* plugin_ = nullptr;
    ParaSet_c* editorState_ = nullptr;
    std::array<float, kFilterDisplayPoints> filterDisplay_{}; // -1..1
    const float* filterDisplayPointer_ = nullptr;
    std::atomic<bool> blendOpen_{
        false};           // a "Wave Mix" change may close blends from the audio thread
    int blendTarget_ = 0; // -1..1: the target whose snapshot is held
    LevelArray_c blendWaveSnapshot_{WavetableSet_c::kWaveEntries, true};
    LevelArray_c blendFilterSnapshot_{WavetableSet_c::kFilterPoints, false};
};
