// The product's wave object: parameter reactions, rendering entry points, the
// filter display and the shape files. The tables themselves live in
// WavetableSet_c; every render reads fresh copies of the level arrays from
// the parameters and never changes the parameters.
#include "engine/WaveROMVeltrana_c.h"

#include "engine/FilterCurveShaper.h"
#include "engine/ShapeFile.h"
#include "services/SafeDivide.h"
#include "core/ParaDecl.h"
#include "core/ParaSet_c.h"
#include "core/Parameter_c.h"
#include "shell/Synth.h"

#include <algorithm>
#include <string>

WaveROMVeltrana_c::WaveROMVeltrana_c(WavetableSet_c::Allocation allocation) : tables_(allocation)
{
    // The pointer refers to the object's own array, so it stays valid for the object's whole
    // lifetime.
    filterDisplayPointer_ = filterDisplay_.data();
}

WaveROMVeltrana_c::~WaveROMVeltrana_c() = default;

// The parameters are read from set 0. The result is null until a parameter set exists, so callers
// test it before indexing.
Parameter_c* WaveROMVeltrana_c::row() const
{
    return paraSet_ ? paraSet_->getRow(0) : nullptr;
}

// Without a row the curve comes back as a fresh array, so callers that need real content check the
// row or isValid.
LevelArray_c WaveROMVeltrana_c::loadFilter() const
{
    LevelArray_c curve(WavetableSet_c::kFilterPoints, false);
    if (const Parameter_c* r = row()) curve.loadFromParam(r[kParamFilter]);
    return curve;
}

LevelArray_c WaveROMVeltrana_c::loadWave(int wave) const
{
    LevelArray_c profile(WavetableSet_c::kWaveEntries, true);
    if (const Parameter_c* r = row())
        profile.loadFromParam(r[kParamWaveA + std::clamp(wave, 0, 1)]);
    return profile;
}

// Falls back to an even mix while there are no parameters.
float WaveROMVeltrana_c::waveMixParameter() const
{
    const Parameter_c* r = row();
    return r ? r[kParamWaveMix].getScaled() : 0.5f;
}

// Stores a fresh array with only partial 1 raised, to 0 dB. It does not render.
void WaveROMVeltrana_c::storeSine(int wave)
{
    Parameter_c* r = row();
    if (!r) return;
    LevelArray_c sine(WavetableSet_c::kWaveEntries, true);
    sine.setLevel(1, 0.0f);
    sine.storeToParam(r[kParamWaveA + std::clamp(wave, 0, 1)]);
}

// Creates the parameter set, declares its columns if that has not been done, and then fills the
// three text parameters with their defaults: two sines and filter preset 0.
void WaveROMVeltrana_c::declareParameters(ParaSet_c*& holder, int setCount)
{
    static constexpr ParaDecl kColumns[] = {
        pd::numeric(kParamVersion, "Version", "", 0.0f, 200, 9900, 2, 300),
        pd::stringObject(kParamFilter, "Filter", false, false),
        pd::stringObject(kParamWaveA, "Wave A", false, false),
        pd::stringObject(kParamWaveB, "Wave B", false, false),
        pd::numeric(kParamWaveMix, "Wave Mix", "% B", 0.0f, 0, 100, 2, 50),
    };
    static_assert(pd::fitsColumns(kColumns, kParams));
    createParaSet(holder, setCount, kParams);
    if (!paraSet_) return;
    // The columns are declared and reset only once per set; the default shapes below are stored on
    // every call.
    if (!paraSet_->isDeclared())
    {
        pd::apply(*paraSet_, kColumns);
        paraSet_->finishDeclaration();
        paraSet_->resetAll();
    }
    if (!row()) return;
    storeSine(0);
    storeSine(1);
    loadFilterPreset(0);
    // Comes last, so that change marks left by storing the defaults do not start a render.
    tables_.clearPending();
}

// Without an editor state the object stays unbound. The plug-in pointer may be null: undo
// recording and editor notification check it before use.
void WaveROMVeltrana_c::bindOwner(int oscillatorIndex, Synth* plugin, ParaSet_c* editorState)
{
    if (!editorState) return;
    oscillatorIndex_ = oscillatorIndex;
    plugin_ = plugin;
    editorState_ = editorState;
    tables_.bind();
}

void WaveROMVeltrana_c::notify(int kind, int set, int parameter)
{
    (void)kind;
    (void)parameter;
    // Passes on the mix value only; nothing is rendered on this path. A set of -1 is accepted like
    // set 0.
    if ((set == 0 || set == -1) && row()) tables_.setMixValue(waveMixParameter());
}

// Changed shapes are only marked here and are rendered later by renderPending, while a mix change
// takes effect at once. Parameter -1 covers the whole set: it checks and renders everything
// immediately, but only while the object is enabled.
void WaveROMVeltrana_c::onParamChanged(int set, int parameter)
{
    WaveROM4_c::onParamChanged(set, parameter);
    if (set != 0 || !isReady() || (parameter == -1 && !isEnabled())) return;
    if (!row()) return;
    switch (parameter)
    {
    case kParamFilter:
        // Closing with keep lets the new text stand; an open snapshot could otherwise be written
        // back over it later.
        finishBlend(WavetableSet_c::kTargetFilter, true);
        tables_.markChanged(WavetableSet_c::kTargetFilter);
        break;
    case kParamWaveA:
    case kParamWaveB:
        finishBlend(parameter - kParamWaveA, true);
        tables_.markChanged(parameter - kParamWaveA);
        break;
    case kParamWaveMix:
        finishBlend(0, true);
        finishBlend(1, true);
        updateMix();
        break;
    case -1:
        // Must run before the renders, which read the texts it may replace.
        validateAfterLoad();
        renderTarget(0);
        renderTarget(1);
        updateFilterDisplay();
        updateMix();
        break;
    default:
        break;
    }
}

// A text whose length is not that of a complete block is replaced: the filter by preset 0, a wave
// by the sine.
void WaveROMVeltrana_c::validateAfterLoad()
{
    Parameter_c* r = row();
    if (!r) return;
    std::string text;
    r[kParamFilter].getString(text);
    if (text.size() != ShapeFile::kCurveBlockBytes) loadFilterPreset(0);
    for (int wave = 0; wave < 2; ++wave)
    {
        r[kParamWaveA + wave].getString(text);
        if (text.size() != ShapeFile::kWaveBlockBytes) storeSine(wave);
    }
}

// Builds the table a loaded state will need without changing any parameter. Texts of the wrong
// length get the same substitutes that validateAfterLoad stores, so the two must be changed
// together, or the prepared table would not match the later render. Returns an empty hold while
// the object is not ready or not enabled.
WavetableCache::Hold WaveROMVeltrana_c::prepareLoadedTable(int wave) const
{
    const Parameter_c* r = row();
    if (!r || !isReady() || !isEnabled()) return {};
    std::string text;
    r[kParamFilter].getString(text);
    const LevelArray_c curve =
        text.size() == ShapeFile::kCurveBlockBytes ? loadFilter() : FilterCurveShaper().build(0);
    r[kParamWaveA + std::clamp(wave, 0, 1)].getString(text);
    LevelArray_c profile(WavetableSet_c::kWaveEntries, true);
    if (text.size() == ShapeFile::kWaveBlockBytes)
        profile = loadWave(wave);
    else
        profile.setLevel(1, 0.0f); // the sine validateAfterLoad stores
    return WavetableSet_c::prepare(profile, curve);
}

void WaveROMVeltrana_c::loadFilterPreset(int preset)
{
    if (Parameter_c* r = row())
    {
        FilterCurveShaper shaper;
        shaper.build(preset).storeToParam(r[kParamFilter]);
    }
}

// The pointer leads into the table set, which keeps ownership.
void WaveROMVeltrana_c::selectShownWave(int store)
{
    displayedWave_ = tables_.shownWave(store);
}

// Decodes the whole parameter text on each call, so loops over many entries do better to load the
// array once.
float WaveROMVeltrana_c::getLevel(int target, int entry) const
{
    target = std::clamp(target, -1, 1);
    return target < 0 ? loadFilter().getLevel(entry) : loadWave(target).getLevel(entry);
}

float WaveROMVeltrana_c::getPhase(int wave, int partial) const
{
    return loadWave(wave).getValue(partial);
}

// Does nothing until the object is ready and has a row. The filter is loaded along with the wave
// because the table depends on both.
void WaveROMVeltrana_c::renderTarget(int wave)
{
    if (isReady() && row())
        tables_.renderTarget(std::clamp(wave, 0, 1), loadWave(wave), loadFilter());
}

void WaveROMVeltrana_c::updateMix()
{
    if (isReady() && row()) tables_.updateMix(waveMixParameter());
}

void WaveROMVeltrana_c::updateFilterDisplay()
{
    const LevelArray_c curve = loadFilter();
    if (!row() || !curve.isValid()) return;
    // 396 display points over curve points 60..180, the range rendering reaches.
    const float step = safeDivide(120.0f, 395.0f);
    // Maps decibels to display height: -42 dB lies at 0 and 0 dB at 0.756. The clamp takes hold
    // near +13.6 dB and -97.6 dB. The argument counts from curve point 60.
    auto shown = [&](int e)
    { return std::clamp((curve.getLevel(e + 60) + 42.0f) * 0.018f, -1.0f, 1.0f); };
    for (int i = 0; i < kFilterDisplayPoints; ++i)
    {
        // Display point 100 falls at 30.38, so it mixes curve points 90 and 91 with weights of
        // about 0.62 and 0.38. At the last display point the upper neighbour is held at 120, which
        // keeps it within the drawn range.
        const float b = static_cast<float>(i) * step;
        const int e = static_cast<int>(b);
        const int e1 = std::min(e + 1, 120);
        const float f = b - static_cast<float>(e);
        filterDisplay_[i] = (1.0f - f) * shown(e) + f * shown(e1);
    }
}

// Carries out one step of the pending work per call, with levels read afresh each time. The editor
// is told only when a step finishes a target.
void WaveROMVeltrana_c::renderPending()
{
    if (!isReady() || !row()) return;
    const WavetableSet_c::PendingStep step =
        tables_.renderPending(loadFilter(), loadWave(0), loadWave(1), waveMixParameter());
    if (!step.finished) return;
    // The display points are refreshed before the notification, so the redraw it causes finds the
    // new curve.
    if (step.target == WavetableSet_c::kTargetFilter) updateFilterDisplay();
    // Each oscillator has its own pair of display tags, a fixed stride apart.
    if (plugin_)
        plugin_->editorConnection().notifyParameterAndLinks(
            (step.target == WavetableSet_c::kTargetFilter ? kFilterDisplayTag
                                                          : kWaveformDisplayTag) +
                kDisplayTagStride * oscillatorIndex_,
            false, true);
}

int WaveROMVeltrana_c::selectMipLevel(double& increment, double& upperBound, double& lowerBound,
                                      double& stepFactor, int& mask)
{
    return tables_.selectMipLevel(increment, upperBound, lowerBound, stepFactor, mask);
}

int WaveROMVeltrana_c::getTablePointers(double pitchPosition, const float* out[6])
{
    return tables_.getTablePointers(pitchPosition, out);
}

// Reads the file completely before touching a parameter, so a failed read leaves the shapes as
// they were, although blends on the targets have been closed by then.
bool WaveROMVeltrana_c::loadShapeFile(const char* path, int mode, int wave)
{
    Parameter_c* r = row();
    if (!r || !path || !*path) return false;
    mode = ShapeFile::clampMode(mode);
    wave = std::clamp(wave, 0, 1);
    // Close the blends of the targets this load replaces.
    if (mode == ShapeFile::kModeFilter)
        finishBlend(WavetableSet_c::kTargetFilter, true);
    else if (mode == ShapeFile::kModeBoth)
    {
        finishBlend(0, true);
        finishBlend(1, true);
    }
    else
        finishBlend(wave, true);

    ShapeFile::Content content;
    if (!ShapeFile::read(path, mode, content)) return false;
    switch (mode)
    {
    case ShapeFile::kModeFilter:
        r[kParamFilter].setString(content.curve);
        break;
    // Modes 0 and 1 choose which wave of the file to take, and the wave argument chooses where it
    // goes. Mode 1 with wave 0 puts the file's wave B into wave A.
    case 0:
        r[kParamWaveA + wave].setString(content.waveA);
        break;
    case 1:
        r[kParamWaveA + wave].setString(content.waveB);
        break;
    // Takes both waves and the mix. The mix comes from the file, so it is limited to the
    // parameter's own range.
    default:
        r[kParamWaveA].setString(content.waveA);
        r[kParamWaveB].setString(content.waveB);
        paraSet_->setInt(
            0, kParamWaveMix,
            std::clamp(content.waveMix, r[kParamWaveMix].getMin(), r[kParamWaveMix].getMax()));
        break;
    }
    // Renders both waves in every mode, since a new filter curve affects each of them.
    renderTarget(0);
    renderTarget(1);
    updateFilterDisplay();
    updateMix();
    return true;
}

// Writes either both waves with their mix or the filter curve alone. The mix is saved as the
// parameter's unscaled value, the form in which loadShapeFile sets it again.
bool WaveROMVeltrana_c::saveShapeFile(const char* path, bool waves)
{
    const Parameter_c* r = row();
    if (!r || !path || !*path) return false;
    const std::string bytes =
        waves ? ShapeFile::makeWaveFile(loadWave(0).bytes(), loadWave(1).bytes(),
                                        r[kParamWaveMix].getValue())
              : ShapeFile::makeCurveFile(loadFilter().bytes());
    return ShapeFile::write(path, bytes);
}
