// The product's wave object, one per oscillator slot and shared by all voices.
// Its parameters hold two harmonic profiles ("Wave A", "Wave B": 257-entry
// level arrays with phases) and a 241-point filter curve ("Filter"), all as
// zero-free byte strings, plus "Wave Mix". From them it keeps the oscillators'
// band-limited tables (WavetableSet_c), the display mix, the filter display
// curve, and reads and writes the waveform and filter-shape files.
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
    static constexpr int kFilterDisplayPoints = 396;
    // Editor tags of oscillator 0's waveform and filter displays; each further
    // oscillator's are 17 higher.
    static constexpr int kWaveformDisplayTag = 1362;
    static constexpr int kFilterDisplayTag = 1370;
    static constexpr int kDisplayTagStride = 17;

    explicit WaveROMVeltrana_c(WavetableSet_c::Allocation allocation = WavetableSet_c::Allocation::kNormal);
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
    virtual int selectMipLevel(double& increment, double& upperBound, double& lowerBound, double& stepFactor,
                               int& mask);
    virtual int getTablePointers(double pitchPosition, const float* out[6]);
    // The same at the offset selectMipLevel answered this caller, so voices
    // sharing the object never read another voice's mip level.
    void getTablePointers(double pitchPosition, int levelOffset, const float* out[6]) const
    {
        tables_.getTablePointers(pitchPosition, levelOffset, out);
    }
    // Replaces "Filter" with preset shape n; does not re-render.
    virtual void loadFilterPreset(int preset);
    // Closes an open blend of a target, keeping its result or not. The wave
    // editing operations that open blends come with their own code.
    virtual void finishBlend(int target, bool keep);
    virtual void renderTarget(int wave);
    virtual void updateMix();
    virtual void updateFilterDisplay();

    // Waveform (.vkg) and filter-shape (.vkf) files, program paths. Loading is
    // all or nothing; see ShapeFile for the modes.
    bool loadShapeFile(const char* path, int mode, int wave);
    bool saveShapeFile(const char* path, bool waves);
    // Wrong text lengths after a load: a flat filter curve, a sine wave.
    void validateAfterLoad();

    float getWaveMix() const { return tables_.mixValue(); }
    bool isReady() const { return tables_.isReady(); }
    int getOscillatorIndex() const { return oscillatorIndex_; }
    const float* getFilterDisplay() const { return filterDisplayPointer_; }
    const WavetableSet_c& tables() const { return tables_; }

protected:
    // Editor refresh of a display tag through the bound plug-in object (none
    // while unbound), which gains that call with the parameter links.
    virtual void seamNotifyParameterAndLinks(int tag) { (void)tag; }

private:
    Parameter_c* row() const;
    LevelArray_c loadFilter() const;
    LevelArray_c loadWave(int wave) const;
    void storeSine(int wave);
    float waveMixParameter() const; // 0..1

    WavetableSet_c tables_;
    int oscillatorIndex_ = 0;
    Synth* plugin_ = nullptr;
    ParaSet_c* editorState_ = nullptr;
    std::array<float, kFilterDisplayPoints> filterDisplay_{}; // -1..1
    const float* filterDisplayPointer_ = nullptr;
    std::atomic<bool> blendOpen_{false}; // a "Wave Mix" change may close blends from the audio thread
    LevelArray_c blendWaveSnapshot_{WavetableSet_c::kWaveEntries, true};
    LevelArray_c blendFilterSnapshot_{WavetableSet_c::kFilterPoints, false};
};
