// The wave object's editing operations: processing menus, clipboard, octave
// and filter shifts, blends, the import's transformations and the built-in
// profiles. Each loads the target's level array from its parameter, edits it
// and stores it back as the parameter's text; a target whose text does not
// load (wrong length) is left alone. Level copies move the stored codes, so a
// shift there and back keeps every surviving level exactly.
#include "engine/BuiltinProfiles.h"
#include "engine/WaveROMVeltrana_c.h"
#include "instrument/EditPattern_c.h"
#include "platform/os/Rand15.h"
#include "services/SafeDivide.h"
#include "core/ParaSet_c.h"
#include "core/Parameter_c.h"
#include "shell/Synth.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace
{

// Also serves as an inclusive index: partials occupy entries 1..256, and entry 0 lies outside them
// as spare storage for the octave shifts.
constexpr int kLastPartial = WavetableSet_c::kPartials;       // 256
constexpr int kLastPoint = WavetableSet_c::kFilterPoints - 1; // 240
// The points rendering reaches: the filter's edit ranges keep within them.
constexpr int kFirstRenderedPoint = 60;
constexpr int kLastRenderedPoint = 180;
// Silence as an amplitude: 20 log10 of the smallest magnitude, which the
// encoding clamps to its floor code.
constexpr float kSilenceDb = -140.0f;
// Beyond these a shift changes nothing more: a curve shifted by its length
// holds one level; a wave shifted by 16 octaves has nothing left to move.
constexpr int kLongestFilterShift = kLastPoint;
// Eight halvings already bring partial 256 down to 1, and nine doublings push partial 1 past 256.
constexpr int kLongestOctaveShift = 16;

// Targets are numbered -1 for the filter curve, 0 for wave A and 1 for wave B.
int clampTarget(int target)
{
    return std::clamp(target, -1, 1);
}
// Turns a negative target into wave A, so code that also accepts the filter must branch on target
// < 0 before calling this.
int clampWave(int wave)
{
    return std::clamp(wave, 0, 1);
}

// Level and phase are stored separately. Resetting both keeps a partial that is raised again later
// from coming back with the phase of its former content.
void silence(LevelArray_c& levels, int entry)
{
    levels.setLevel(entry, kSilenceDb);
    levels.resetValue(entry);
}

} // namespace

// ------------------------------------------------------------------ helpers

Parameter_c* WaveROMVeltrana_c::targetParameter(int target) const
{
    // Null while there is no parameter row. The index arithmetic relies on the Wave B column
    // directly following Wave A.
    Parameter_c* r = row();
    if (!r) return nullptr;
    return &r[target < 0 ? kParamFilter : kParamWaveA + clampWave(target)];
}

// The array must already have the shape of the target, which is why callers build it with
// emptyTarget first. On false the caller must not store, or the parameter would lose its text.
bool WaveROMVeltrana_c::loadTarget(int target, LevelArray_c& levels) const
{
    const Parameter_c* p = targetParameter(target);
    return p && levels.loadFromParam(*p);
}

// The flag gives each entry a second value beside its level. Waves use it for the phase; the
// filter curve has none.
LevelArray_c WaveROMVeltrana_c::emptyTarget(int target)
{
    return target < 0 ? LevelArray_c(WavetableSet_c::kFilterPoints, false)
                      : LevelArray_c(WavetableSet_c::kWaveEntries, true);
}

// Writes the parameter only. Callers that need new tables render afterwards or mark the target as
// changed.
void WaveROMVeltrana_c::storeTarget(int target, const LevelArray_c& levels)
{
    if (Parameter_c* p = targetParameter(target)) levels.storeToParam(*p);
}

// Expects the edited levels to be stored already, because rendering reads them back from the
// parameters.
void WaveROMVeltrana_c::renderAfterEdit(int target)
{
    // The filter curve goes into the tables of both waves, so a change to it renders A and B as
    // well as the display.
    if (target < 0)
    {
        renderTarget(0);
        renderTarget(1);
        updateFilterDisplay();
    }
    else
        renderTarget(target);
    updateMix();
}

// Records the text the parameter holds at this moment. Calling it before a store captures the old
// state, calling it after captures the new one. With mark set, the history is marked as changed
// before the text is recorded.
void WaveROMVeltrana_c::recordUndo(int target, bool mark)
{
    target = clampTarget(target);
    const Parameter_c* p = targetParameter(target);
    if (!p || !plugin_) return;
    std::string text;
    p->getString(text);
    ParamHistory& history = plugin_->parameterService().getParamHistory();
    if (mark) history.markChanged();
    history.recordText(target < 0 ? kUndoFilterNumber : kUndoWaveNumber, this,
                       target < 0 ? kParamFilter : kParamWaveA + target, text);
}

// ------------------------------------------------------------------- shifts

void WaveROMVeltrana_c::shiftFilterCurve(int points)
{
    // Positive points move the curve toward higher indices. Shifting by 12 gives point 72 the
    // level of point 60, and points 0..11 all take the old level of point 0. Shifting by -12 gives
    // point 60 the level of point 72, and points 229..240 take the old level of point 240.
    finishBlend(kTargetFilter, true);
    LevelArray_c curve = emptyTarget(kTargetFilter);
    if (!loadTarget(kTargetFilter, curve)) return;
    const int n = std::clamp(points, -kLongestFilterShift, kLongestFilterShift);
    if (n <= 0)
    {
        // The copy works in place, so it runs upward: each source lies above its destination and
        // is read before it is overwritten. A shift of 0 copies each point onto itself.
        for (int i = 0; i <= kLastPoint + n; ++i)
            curve.copyLevelFrom(curve, i - n, i);
        // The last point moved now holds the old end level, which fills the vacated tail.
        for (int i = kLastPoint + n + 1; i <= kLastPoint; ++i)
            curve.copyLevelFrom(curve, kLastPoint + n, i);
    }
    else
    {
        // Runs downward for the same in-place reason, as the sources now lie below their
        // destinations.
        for (int i = kLastPoint; i >= n; --i)
            curve.copyLevelFrom(curve, i - n, i);
        // Point n received the old level of point 0 in the loop above, so this must come second.
        for (int i = 0; i < n; ++i)
            curve.copyLevelFrom(curve, n, i);
    }
    storeTarget(kTargetFilter, curve);
    renderAfterEdit(kTargetFilter);
}

void WaveROMVeltrana_c::shiftOctaves(int target, int octaves)
{
    target = clampTarget(target);
    // The filter has 12 points per octave, so an octave shift becomes a point shift. That path
    // stores and renders by itself, hence the early return.
    if (target < 0)
    {
        finishBlend(target, true);
        // 240 / 12 gives 20 octaves. Clamping before the multiplication also keeps 12 * octaves
        // from overflowing.
        const int longest = kLongestFilterShift / 12;
        shiftFilterCurve(12 * std::clamp(octaves, -longest, longest));
        return;
    }
    storeOctaveShift(target, octaves);
    renderTarget(target);
    updateMix();
}

// Stores the shifted wave without rendering it. Upward, partial 2 moves to 4 and 1 to 2. Downward,
// 4 moves to 2 and 2 to 1, while odd partials from 3 on are lost because half their number is no
// partial. The level of partial 1 is parked in entry 0 so that one step up can bring it back.
void WaveROMVeltrana_c::storeOctaveShift(int target, int octaves)
{
    target = clampWave(target);
    finishBlend(target, true);
    const int n = std::clamp(octaves, -kLongestOctaveShift, kLongestOctaveShift);
    LevelArray_c wave = emptyTarget(target);
    if (!loadTarget(target, wave)) return;
    for (int step = 0; step < n; ++step)
    {
        // Partial e takes partial e / 2; entry 0 comes back as partial 1.
        for (int e = kLastPartial; e >= 2; --e)
        {
            // Doubling a partial number never gives an odd one, so odd partials have no source.
            // Counting e down lets partial e / 2 be read before it is replaced in turn.
            if (e % 2 != 0)
                silence(wave, e);
            else
                wave.copyEntryFrom(wave, e / 2, e);
        }
        // Must follow the loop, which still needed the old partial 1 as the source of partial 2.
        wave.copyLevelFrom(wave, 0, 1);
        // The parked level is used up. Left in place, the next step up would put it into partial 1
        // a second time.
        wave.setLevel(0, kSilenceDb);
    }
    for (int step = 0; step > n; --step)
    {
        // Partial 1 is kept in entry 0; partial i takes partial 2i.
        wave.copyLevelFrom(wave, 1, 0);
        // Counts upward because source 2i lies above i and has not been overwritten yet.
        for (int i = 1; i <= kLastPartial / 2; ++i)
            wave.copyEntryFrom(wave, 2 * i, i);
        // Partials 129..256 would need sources 258..512, which do not exist.
        for (int i = kLastPartial / 2 + 1; i <= kLastPartial; ++i)
            silence(wave, i);
    }
    storeTarget(target, wave);
}

// ---------------------------------------------------------------- clipboard

void WaveROMVeltrana_c::copyToClipboard(int target, int first, int last, LevelArray_c* clipboard)
{
    // An unknown target is ignored here rather than clamped, so a wrong number cannot pick up
    // another target's content.
    if (!clipboard || target < -1 || target > 1) return;
    if (const Parameter_c* p = targetParameter(target))
    {
        clipboard->loadFromParam(*p);
        // The source range travels with the clipboard, so pasting only has to name the destination
        // range.
        clipboard->setSourceRange(first, last);
    }
}

// Resamples the clipboard's source range into first..last of the target's current levels, as the
// pattern directs, and stores the result. It does not render.
void WaveROMVeltrana_c::pasteFromClipboard(int target, int first, int last,
                                           const LevelArray_c* clipboard,
                                           const EditPattern_c& pattern)
{
    if (!clipboard || target < -1 || target > 1) return;
    finishBlend(target, true);
    LevelArray_c levels = emptyTarget(target);
    if (!loadTarget(target, levels)) return;
    clipboard->resampleTo(first, last, levels, pattern);
    storeTarget(target, levels);
}

// ------------------------------------------------------------ range edits

void WaveROMVeltrana_c::clampEditRange(int target, int& first, int& last)
{
    // Each end is limited on one side only. A filter range of 0..40 therefore becomes 60..40,
    // which is empty, and is not moved onto points the user did not choose. For waves the lower
    // limit of 1 keeps the spare entry 0 out of the edit.
    const int low = target < 0 ? kFirstRenderedPoint : 1;
    const int high = target < 0 ? kLastRenderedPoint : kLastPartial;
    first = std::max(first, low);
    last = std::min(last, high);
}

// Unlike the flip and smooth operations, this renders the target itself after storing.
void WaveROMVeltrana_c::normalizeLevels(int target, int first, int last,
                                        const EditPattern_c& pattern)
{
    target = clampTarget(target);
    finishBlend(target, true);
    LevelArray_c levels = emptyTarget(target);
    if (!loadTarget(target, levels) || !levels.isValid()) return;
    clampEditRange(target, first, last);
    levels.normalizeSelected(first, last, pattern);
    storeTarget(target, levels);
    renderAfterEdit(target);
}

void WaveROMVeltrana_c::flipLevels(int target, int mode, int first, int last)
{
    target = clampTarget(target);
    finishBlend(target, true);
    Parameter_c* p = targetParameter(target);
    if (!p) return;
    clampEditRange(target, first, last);
    // The empty array supplies only the size and kind of the target; flipRange works on the
    // parameter it is given, so there is no separate load or store here.
    emptyTarget(target).flipRange(mode == kFlipTopBottom, first, last, *p);
}

void WaveROMVeltrana_c::smoothLevels(int target, int first, int last)
{
    target = clampTarget(target);
    finishBlend(target, true);
    Parameter_c* p = targetParameter(target);
    if (!p) return;
    clampEditRange(target, first, last);
    emptyTarget(target).smoothRange(first, last, *p);
}

// Swaps neighbours in pairs starting at the first partial of the range, but never below 2, so the
// fundamental stays. A range of 2..6 swaps 2 with 3 and 4 with 5, and leaves 6 alone because its
// partner lies outside.
void WaveROMVeltrana_c::swapHarmonics(int wave, int first, int last, const EditPattern_c& pattern)
{
    wave = clampWave(wave);
    finishBlend(wave, true);
    LevelArray_c levels = emptyTarget(wave);
    if (!loadTarget(wave, levels)) return;
    // Both halves of a swap read this untouched copy; reading from levels would return the value
    // just written.
    const LevelArray_c before(levels);
    last = std::min(last, kLastPartial);
    for (int i = std::max(first, 2); i < last; i += 2)
    {
        // Pattern positions count from 0, so partial i is position i - 1. Each half is tested
        // separately: if only partial i is selected, it takes its neighbour's content and the
        // neighbour keeps its own.
        if (pattern.isSelected(i - 1)) levels.copyEntryFrom(before, i + 1, i);
        if (pattern.isSelected(i)) levels.copyEntryFrom(before, i, i + 1);
    }
    levels.setLevel(0, kSilenceDb);
    storeTarget(wave, levels);
}

// Sets the fundamental to 0 dB and draws each selected partial from 2 up. One parity gets the
// drawn level, the other a scaled mirror of its draw, and a downward slope is laid over both.
void WaveROMVeltrana_c::randomizeLevels(int wave, int first, int last, const EditPattern_c& pattern)
{
    wave = clampWave(wave);
    finishBlend(wave, true);
    LevelArray_c levels = emptyTarget(wave);
    if (!loadTarget(wave, levels)) return;
    levels.setLevel(0, -100.0f);
    levels.setLevel(1, 0.0f);

    // The draws come in a fixed order: a coin for which parity gets the
    // direct levels, the mirror depth, the tilt per partial, the smoothing.
    auto draw = []
    { return static_cast<float>(os::rand15()) / static_cast<float>(os::kRand15Max); };
    const bool coin = draw() > 0.5f;
    const float depth = 0.2f + 0.8f * draw();
    const float tilt = 0.05f + 0.25f * draw();
    const float l = draw();
    // Runs from 0.90 at l = 0 down to 0.05 at l = 1. Squaring l favours the heavier smoothing.
    const float weight = (1.0f - l * l) * 0.85f + 0.05f;

    float slopeDb = 0.0f;
    const int from = std::max(first, 2);
    last = std::min(last, kLastPartial);
    // Starts at 2 even when the range starts higher, so that the slope at a partial depends on its
    // number and not on where the range begins.
    for (int i = 2; i <= last; ++i)
    {
        // Accumulates before the selection test so that skipped partials still count. With a tilt
        // of 0.1 the slope is -2.1 dB at partial 15 and -26.2 dB at partial 256.
        slopeDb -= i <= 15 ? 1.5f * tilt : tilt;
        if (!pattern.isSelected(i - 1)) continue;
        const float u = (draw() - 1.0f) * 96.0f; // -96..0 dB
        // With the coin true, even partials take u and odd ones the mirror. For u = -20 and a
        // depth of 0.5 the mirror is (-96 + 20) * 0.5 = -38 dB.
        float v = coin != (i % 2 != 0) ? u : (-96.0f - u) * depth;
        // Smooths against partial i - 2, the nearest one of the same parity, so the odd and even
        // contrast survives. With -30 dB there, v = -60 and a weight of 0.5 the result is -50 dB.
        if (i > 8) v = (levels.getLevel(i - 2) * weight + v) / (weight + 1.0f);
        if (i >= from) levels.setLevel(i, v + slopeDb);
    }
    storeTarget(wave, levels);
}

void WaveROMVeltrana_c::resetPhases(int wave, int first, int last, const EditPattern_c& pattern)
{
    wave = clampWave(wave);
    finishBlend(wave, true);
    LevelArray_c levels = emptyTarget(wave);
    if (!loadTarget(wave, levels)) return;
    first = std::max(first, 0);
    // A range that starts at 0 or 1 resets partial 1 without asking the pattern; the loop then
    // goes on from 2.
    if (first < 2)
    {
        levels.resetValue(1);
        levels.resetValue(first);
        first = 2;
    }
    last = std::min(last, kLastPartial);
    for (int i = first; i <= last; ++i)
        if (pattern.isSelected(i - 1)) levels.resetValue(i);
    storeTarget(wave, levels);
}

void WaveROMVeltrana_c::clearFilterRange(int first, int last)
{
    finishBlend(kTargetFilter, true);
    LevelArray_c curve = emptyTarget(kTargetFilter);
    if (!loadTarget(kTargetFilter, curve)) return;
    // Editing reaches only points 60..180, so a range touching either edge is extended to the end
    // of the curve. Clearing 60..100 sets points 0..100 to 0 dB, and no old levels remain beyond
    // the edge.
    if (first <= kFirstRenderedPoint) first = 0;
    if (last >= kLastRenderedPoint) last = kLastPoint;
    for (int i = std::max(first, 0); i <= std::min(last, kLastPoint); ++i)
        curve.setLevel(i, 0.0f);
    storeTarget(kTargetFilter, curve);
}

// --------------------------------------------------------------- menus

void WaveROMVeltrana_c::filterMenuCommand(int command, int first, int last)
{
    finishBlend(kTargetFilter, true);
    const EditPattern_c all;
    switch (command)
    {
    case kMenuInit:
        clearFilterRange(first, last);
        break;
    case kMenuNormalize:
        normalizeLevels(kTargetFilter, first, last, all);
        break;
    case kFilterMenuLeftRight:
        flipLevels(kTargetFilter, kFlipLeftRight, first, last);
        break;
    case kFilterMenuTopBottom:
        flipLevels(kTargetFilter, kFlipTopBottom, first, last);
        // Reloads the curve that the flip has just stored, so the order matters. This step also
        // renders the result.
        normalizeLevels(kTargetFilter, first, last, all);
        break;
    case kFilterMenuSmoothen:
        smoothLevels(kTargetFilter, first, last);
        break;
    default:
        break;
    }
}

void WaveROMVeltrana_c::waveMenuCommand(int wave, int command, int first, int last,
                                        const EditPattern_c& pattern)
{
    wave = clampWave(wave);
    finishBlend(wave, true);
    switch (command)
    {
    case kMenuInit:
    {
        // Resamples a pure sine over the same range it came from, so entries map one to one.
        // Initializing only partials 10..20 therefore silences them, and partial 1 is set to 0 dB
        // only when the range includes it.
        LevelArray_c levels = emptyTarget(wave);
        if (!loadTarget(wave, levels)) return;
        LevelArray_c sine = emptyTarget(wave);
        sine.setLevel(1, 0.0f);
        sine.setSourceRange(first, last);
        sine.resampleTo(first, last, levels, pattern);
        storeTarget(wave, levels);
        break;
    }
    case kMenuNormalize:
        normalizeLevels(wave, first, last, pattern);
        break;
    case kWaveMenuSwapHarmonics:
        swapHarmonics(wave, first, last, pattern);
        break;
    case kWaveMenuRandom:
        randomizeLevels(wave, first, last, pattern);
        break;
    case kWaveMenuResetPhases:
        resetPhases(wave, first, last, pattern);
        break;
    default:
        break;
    }
}

// ------------------------------------------------ whole-wave transformations

void WaveROMVeltrana_c::sumWavesIntoA()
{
    // Adds the two waves partial by partial and scales the loudest sum to 1. Amplitudes of 1 + 1
    // and 0.5 + 0 become 1 and 0.25. Wave A receives the result and wave B is left as it was.
    finishBlend(0, true);
    LevelArray_c a = emptyTarget(0);
    LevelArray_c b = emptyTarget(1);
    if (!loadTarget(0, a) || !loadTarget(1, b)) return;
    std::array<float, kLastPartial + 1> sum{};
    float peak = 0.0f;
    for (int k = 1; k <= kLastPartial; ++k)
    {
        sum[k] = a.getAmplitude(k) + b.getAmplitude(k);
        peak = std::max(peak, std::fabs(sum[k]));
    }
    // The peak is 0 when both waves are silent, which is why this is not a plain division.
    const float gain = safeDivide(1.0f, peak);
    for (int k = 1; k <= kLastPartial; ++k)
        a.setAmplitude(k, sum[k] * gain);
    storeTarget(0, a);
}

// Moves both waves toward a square wave, whose odd partials n have amplitude 1 / n and whose even
// ones are silent. An amount of 0 changes nothing and 1 reaches the square's levels.
void WaveROMVeltrana_c::blendTowardSquare(float amount)
{
    LevelArray_c square = emptyTarget(0);
    square.setAmplitude(1, 1.0f);
    for (int n = 3; n <= 255; n += 2)
        square.setAmplitude(n, 1.0f / static_cast<float>(n));
    for (int wave = 0; wave < 2; ++wave)
    {
        finishBlend(wave, true);
        LevelArray_c levels = emptyTarget(wave);
        // Ends the whole call, so wave B stays untouched when wave A cannot be used.
        if (!loadTarget(wave, levels) || !levels.isValid()) return;
        for (int k = 1; k <= kLastPartial; ++k)
        {
            const float db = levels.getLevel(k);
            // Interpolates in decibels. Partial 3 of the square is near -9.5 dB, so a level of -20
            // dB moves to about -14.8 dB at an amount of 0.5.
            levels.setLevel(k, db + (square.getLevel(k) - db) * amount);
        }
        storeTarget(wave, levels);
    }
    updateMix();
}

void WaveROMVeltrana_c::loadBuiltinProfile(int wave, int profile)
{
    if (!row()) return;
    storeBuiltinProfile(wave, profile);
    renderTarget(clampWave(wave));
    updateMix();
}

void WaveROMVeltrana_c::storeBuiltinProfile(int wave, int profile)
{
    if (!row()) return;
    wave = clampWave(wave);
    profile = BuiltinProfiles::clampProfile(profile);
    // A profile comes with filter preset 0, which replaces the current curve, and the curve is
    // shared with the other wave.
    loadFilterPreset(0);
    std::array<float, BuiltinProfiles::kPartials> amplitudes{};
    BuiltinProfiles::fill(profile, amplitudes);
    LevelArray_c levels = emptyTarget(wave);
    for (int n = 1; n <= kLastPartial; ++n)
    {
        // The amplitude array starts at partial 1, hence the offset of one.
        levels.setAmplitude(n, amplitudes[static_cast<size_t>(n - 1)]);
        if (const float phase = BuiltinProfiles::phase(profile, n); phase != 0.0f)
            levels.setValue(n, phase);
    }
    storeTarget(wave, levels);
}

// ------------------------------------------------------------------ blends

void WaveROMVeltrana_c::resetEditorBlendControls()
{
    // Both columns must exist before they are written, so the set needs more parameters than the
    // higher of the two indices.
    if (!editorState_ ||
        editorState_->getParamsPerSet() <= std::max(kEditorWaveBlendAmount, kEditorFilBlendShift))
        return;
    editorState_->setNormalized(0, kEditorWaveBlendAmount, 0.0f);
    editorState_->setInt(0, kEditorFilBlendShift, 0);
}

// With keep, the blended parameters stay as they are and only the editor controls return to
// neutral. Without it, the snapshot taken by openBlend goes back into the parameter. Without an
// editor state nothing happens.
void WaveROMVeltrana_c::finishBlend(int target, bool keep)
{
    (void)target; // a blend restores the target it snapshotted, whichever closes it
    if (!editorState_) return;
    if (keep)
    {
        // May run on the audio thread (a "Wave Mix" change): only one closer wins.
        if (blendOpen_.exchange(false)) resetEditorBlendControls();
        return;
    }
    if (!blendOpen_.load()) return;
    const int blended = blendTarget_;
    // Recording around the store captures the blended text first and the restored text second.
    recordUndo(blended, true);
    storeTarget(blended, blended < 0 ? blendFilterSnapshot_ : blendWaveSnapshot_);
    recordUndo(blended, false);
    tables_.markChanged(blended);
    resetEditorBlendControls();
    blendOpen_.store(false);
}

// Only one blend is open at a time; moving to another target keeps the previous result. The
// snapshot is taken just once, so moving the amount from 0.3 to 0.5 blends the original by 0.5 and
// does not add to the first blend.
bool WaveROMVeltrana_c::openBlend(int target)
{
    if (blendOpen_.load() && blendTarget_ != target) finishBlend(blendTarget_, true);
    if (blendOpen_.load()) return true;
    LevelArray_c& snapshot = target < 0 ? blendFilterSnapshot_ : blendWaveSnapshot_;
    if (!loadTarget(target, snapshot)) return false;
    blendTarget_ = target;
    // Set last, because a closer on another thread may use the target and snapshot as soon as it
    // sees the flag.
    blendOpen_.store(true);
    return true;
}

// Records the text before and after the store, and only marks the target. The tables follow when
// renderPending reaches it.
void WaveROMVeltrana_c::storeBlend(int target, const LevelArray_c& result)
{
    recordUndo(target, false);
    storeTarget(target, result);
    recordUndo(target, false);
    tables_.markChanged(target);
}

// Each partial moves from the snapshot toward the source, but only in the directions allowed. From
// 0.2 toward 0.6 an amount of 0.5 gives 0.4 with raise set, and leaves 0.2 without it.
void WaveROMVeltrana_c::blendWave(const LevelArray_c* source, int wave, bool raise, bool lower,
                                  float amount)
{
    if (!editorState_ || !source || !row()) return;
    wave = clampWave(wave);
    if (!openBlend(wave)) return;
    const LevelArray_c& snapshot = blendWaveSnapshot_;
    LevelArray_c result(snapshot);
    for (int k = 1; k <= kLastPartial; ++k)
    {
        const float e = snapshot.getAmplitude(k);
        const float f = source->getAmplitude(k);
        const bool raising = f > e && raise;
        if (raising || (f < e && lower))
        {
            result.setAmplitude(k, e + (f - e) * amount);
            // The amplitudes compared are the coarse ones (0.5 dB steps): keep
            // a raise from landing below the exact level it started from, and
            // a lowering above it.
            const float before = snapshot.getLevel(k);
            if (raising ? result.getLevel(k) < before : result.getLevel(k) > before)
                result.copyLevelFrom(snapshot, k, k);
        }
        const float g = snapshot.getValue(k);
        // Phases blend whatever raise and lower say. A source without phases supplies the
        // snapshot's own, so they stay put.
        const float h = source->hasValues() ? source->getValue(k) : g;
        result.setValue(k, g + (h - g) * amount);
    }
    storeBlend(wave, result);
}

void WaveROMVeltrana_c::blendFilter(const LevelArray_c* source, bool mode, float amount, int shift)
{
    if (!editorState_ || !source || !row()) return;
    if (!openBlend(kTargetFilter)) return;
    const LevelArray_c& snapshot = blendFilterSnapshot_;
    LevelArray_c result(snapshot);
    const float amountCubed = amount * amount * amount;
    for (int i = 0; i <= kLastPoint; ++i)
    {
        // Subtracts in 64 bits so that an extreme shift cannot overflow. Clamping repeats the
        // source's end points: with a shift of 12, points 0..12 all read source point 0.
        const int j = static_cast<int>(std::clamp<int64_t>(int64_t{i} - shift, 0, kLastPoint));
        if (mode)
            result.setLevel(i, snapshot.getLevel(i) + source->getLevel(j) * amount);
        else
            result.setAmplitude(i,
                                snapshot.getAmplitude(i) + source->getAmplitude(j) * amountCubed);
    }
    storeBlend(kTargetFilter, result);
}
