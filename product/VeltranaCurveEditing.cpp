// Waveform and filter-shape editing at the product level: which range,
// pattern and target each processing action, blend and shift gets, the undo
// steps around them, the clipboards and blend sources, the load pages with
// their snapshot, browsing through the shape folders, and the copies of a
// whole oscillator or filter that every instance in the process shares. The
// level arithmetic itself is the wave object's.
#include "product/Veltrana_c.h"

#include "engine/GenVeltrana_c.h"
#include "engine/ShapeFile.h"
#include "services/FileDialog_c.h"
#include "services/File_c.h"
#include "core/ParaSet_c.h"
#include "core/SysGlo_c.h"

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

namespace
{

// Editor-state parameters.
constexpr int kEditPatternUse = 89;
constexpr int kEditPatternStart = 90;
constexpr int kEditPatternCount0 = 91;
constexpr int kEditPatternCount1 = 92;
constexpr int kBlendNameGen = 93;
constexpr int kBlendNameFil = 94;
constexpr int kAbBothLoadMode = 96;
constexpr int kAbLoadMode = 97;
constexpr int kLastLoadOscillator = 100;
constexpr int kIdxLoadedGen = 101;
constexpr int kIdxLoadedFil = 102;
constexpr int kIdxBlendGen = 103;
constexpr int kIdxBlendFil = 104;
constexpr int kPrevGenEnabled = 107;
constexpr int kNextGenEnabled = 108;
constexpr int kPrevFilEnabled = 109;
constexpr int kNextFilEnabled = 110;

constexpr int kPatternStartAtTool = 2; // "EdT"
constexpr int kFilterPhaseOffset = 59; // "H 1" and "H 2" count from the filter's point 60
constexpr int kFirstFilterToolPoint = 60;
// Partials run inclusively from 0 up to this index, so the bound is the count itself, while the
// filter's points end one below their count.
constexpr int kLastPartial = WavetableSet_c::kPartials;
constexpr int kLastFilterPoint = WavetableSet_c::kFilterPoints - 1;

constexpr int kWaveformsPage = 5;
constexpr int kFilterShapesPage = 6;
constexpr int kWaveformBlendPage = 7;
constexpr int kFilterBlendPage = 8;
constexpr int kWaveformsTitle = 2;
constexpr int kFilterShapesTitle = 3;
constexpr int kLoadBoth = 2;

constexpr int kEditorOffFilGenTag = VeltranaTmp_c::kEditorOffFilGenTag;
constexpr int kOscSliderControlTag = 1302;
constexpr int kFilSliderControlTag = 1305;
constexpr int kEditToolTags[] = {1298, 1299};
constexpr int kWaveformPreviewTag = WaveROMVeltrana_c::kWaveformDisplayTag;
constexpr int kFilterPreviewTag = WaveROMVeltrana_c::kFilterDisplayTag;
constexpr int kPreviewTagStride = WaveROMVeltrana_c::kDisplayTagStride;
// These are the buttons of oscillator 0; stepShapeFile adds the oscillator, so the next-waveform
// button of oscillator 2 is 1318.
constexpr int kNextGenButtonTag = 1316;
constexpr int kPrevGenButtonTag = 1312;
constexpr int kNextFilButtonTag = 1328;
constexpr int kPrevFilButtonTag = 1324;

// Copy actions of the "File IO" menus.
constexpr int kCopy = 2;
constexpr int kPaste = 3;
constexpr int kInit = 4;
// The oscillator's rows of the voice's oscillator module and of its wave
// object: every fourth parameter from the oscillator's first.
constexpr int kFirstOscillatorParameter = 5;
// An inclusive end shared by all four oscillators. In steps of 4, oscillator 0 runs 5, 9, ... 73
// and oscillator 3 runs 8, 12, ... 76, so each owns 18 values and a copy from one fits any other.
constexpr int kLastOscillatorParameter = 76;
constexpr int kFirstFilterParameter = 77;
// The same layout for the filters: filter 0 ends at 153 and filter 3 at 156, 20 values each.
constexpr int kLastFilterParameter = 156;
constexpr int kModuleStep = 4;
constexpr int kInitWaveMix = 50;

// One copied oscillator or filter: the module's range, then the wave
// object's, for every instance of the process.
struct SharedCopy
{
    // The wave block starts at offset moduleBytes. The vector stays empty until the first copy,
    // which is how a paste knows there is nothing to take.
    std::vector<uint8_t> bytes;
    int64_t moduleBytes = 0;
    int64_t waveBytes = 0;
};

// Editors of several instances may run on several threads.
std::mutex& sharedCopyMutex()
{
    // A function-local static is built on first use, and the language guarantees that only one
    // thread builds it.
    static std::mutex mutex;
    return mutex;
}
SharedCopy& sharedOscillatorCopy()
{
    // The reference comes back without the lock, so a caller must hold sharedCopyMutex() while it
    // reads or writes the contents.
    static SharedCopy copy;
    return copy;
}
SharedCopy& sharedFilterCopy()
{
    static SharedCopy copy;
    return copy;
}

// The part of a waveform file's name a blend names: text before the first
// "-" for Wave A, after it otherwise, without surrounding blanks.
std::string blendName(const FilePath_c& path, int target)
{
    // "Saw - Square.vkg" gives "Saw" for target 0 and "Square" for target 1. A name without a dash
    // is used whole for either wave.
    std::string name = path.fileName().withoutExtension().text();
    // Only the first dash splits the name, so "A-B-C" gives "B-C" for Wave B.
    if (const size_t dash = name.find('-'); dash != std::string::npos)
        name = target == 0 ? name.substr(0, dash) : name.substr(dash + 1);
    const size_t first = name.find_first_not_of(' ');
    // A part that is empty or all blanks ends here; substr would throw if it were handed npos as
    // its start.
    if (first == std::string::npos) return {};
    return name.substr(first, name.find_last_not_of(' ') - first + 1);
}

} // namespace

// ------------------------------------------------------- range and pattern

void Veltrana_c::editRange(int target, int& first, int& last)
{
    // Throughout these methods a negative target means the filter curve, and 0 and 1 mean Wave A
    // and Wave B.
    const bool filter = target < 0;
    if (tmp_.isOn(0, VeltranaTmp_c::kEditToolOn))
    {
        // With the tool on, its stored bounds are returned as they are, neither clamped nor put in
        // order.
        first = tmp_.getInt(0, filter ? VeltranaTmp_c::kEditToolFilStart
                                      : VeltranaTmp_c::kEditToolGenStart);
        last = tmp_.getInt(0, filter ? VeltranaTmp_c::kEditToolFilEnd
                                     : VeltranaTmp_c::kEditToolGenEnd);
        return;
    }
    first = 0;
    last = filter ? kLastFilterPoint : kLastPartial;
}

// Builds the pattern that restricts an edit to certain points. Every mode but kPattern is passed
// on by its number alone; only kPattern reads the two counts, the use flag and the start.
EditPattern_c Veltrana_c::editPattern(int target)
{
    const bool filter = target < 0;
    int first = 0, last = 0;
    editRange(target, first, last);
    const int start = tmp_.isOn(0, VeltranaTmp_c::kEditToolOn) ? first : 0;
    EditPattern_c pattern;
    const int mode =
        tmp_.getInt(0, filter ? VeltranaTmp_c::kFilEditMode : VeltranaTmp_c::kOscEditMode);
    if (mode != EditPattern_c::kPattern)
    {
        pattern.setMode(mode);
        return pattern;
    }
    // The start setting becomes a phase. At the tool, a waveform range starting at partial 5 gives
    // 4 and a filter range starting at point 75 gives 15. Otherwise a waveform uses the setting
    // directly, while a filter adds 59, so 1 becomes 60.
    int phase = tmp_.getInt(0, kEditPatternStart);
    if (phase == kPatternStartAtTool)
        phase = start - (filter ? kFirstFilterToolPoint : 1);
    else if (filter)
        phase += kFilterPhaseOffset;
    pattern.setPattern(tmp_.getInt(0, kEditPatternCount0), tmp_.getInt(0, kEditPatternCount1),
                       tmp_.getInt(0, kEditPatternUse) == 1, phase);
    return pattern;
}

// Callers bracket a change with two calls, mark true before it and false after it, using the same
// oscillator and target. Both are clamped here, so a target outside -1..1 lands on the nearest
// valid one, and without a wave object nothing is recorded.
void Veltrana_c::recordWaveUndo(int osc, int target, bool mark)
{
    if (WaveROMVeltrana_c* wave = waveObject(std::clamp(osc, 0, kWaveObjects - 1)))
        wave->recordUndo(std::clamp(target, -1, 1), mark);
}

// --------------------------------------------------------------- processing

FilePath_c Veltrana_c::askSavePath(const char* title, const char* description, const char* masks,
                                   const FilePath_c& folder)
{
    FileDialog_c dialog(this);
    dialog.title = title;
    dialog.description = description;
    dialog.setMaskText(masks);
    dialog.setStartFolder(folder);
    dialog.mode = FileDialog_c::kSaveFile;
    // Callers take an empty path to mean that nothing is to be saved.
    return dialog.show();
}

// Save and copy leave the wave as it is and return early, without an undo step. Every other
// accepted action runs between the two undo marks, after which the wave is rendered again and the
// mix updated.
void Veltrana_c::processWave(int osc, int w, int action)
{
    osc = std::clamp(osc, 0, kWaveObjects - 1);
    w = std::clamp(w, 0, 1);
    WaveROMVeltrana_c* wave = waveObject(osc);
    if (!wave) return;
    int first = 0, last = 0;
    editRange(w, first, last);
    const EditPattern_c pattern = editPattern(w);
    if (action == WaveROMVeltrana_c::kMenuSave)
    {
        // Saving writes both waves to one file, so neither w nor the edit range matters here.
        const FilePath_c path = askSavePath("Save Waveform (A+B)", "Waveform format", "*.vkg",
                                            FilePath_c::joinText(FilePath_c(".."), "Waveforms"));
        if (!path.isEmpty()) wave->saveShapeFile(path.text().c_str(), true);
        return;
    }
    if (action == WaveROMVeltrana_c::kMenuCopy)
    {
        wave->copyToClipboard(w, first, last, &waveClipboard_);
        return;
    }
    // Relies on the menu codes from paste to reset phases being consecutive. The check comes
    // before the first undo mark, so an unknown action cannot leave a step open.
    if (action < WaveROMVeltrana_c::kMenuPaste || action > WaveROMVeltrana_c::kWaveMenuResetPhases)
        return;
    recordWaveUndo(osc, w, true);
    if (action == WaveROMVeltrana_c::kMenuPaste)
        wave->pasteFromClipboard(w, first, last, &waveClipboard_, pattern);
    else
        wave->waveMenuCommand(w, action, first, last, pattern);
    recordWaveUndo(osc, w, false);
    // The mix is updated last, once the edited wave has been rendered.
    wave->renderTarget(w);
    wave->updateMix();
}

// The filter's counterpart of processWave, with the same early returns and undo bracket. The edit
// pattern plays no part: a paste gets a default-constructed one and the menu commands get none.
void Veltrana_c::processFilter(int osc, int action)
{
    osc = std::clamp(osc, 0, kWaveObjects - 1);
    WaveROMVeltrana_c* wave = waveObject(osc);
    if (!wave) return;
    constexpr int filter = WaveROMVeltrana_c::kTargetFilter;
    int first = 0, last = 0;
    editRange(filter, first, last);
    if (action == WaveROMVeltrana_c::kMenuSave)
    {
        const FilePath_c path = askSavePath("Save filter shape", "Filter shape format", "*.vkf",
                                            FilePath_c::joinText(FilePath_c(".."), "Filtershapes"));
        if (!path.isEmpty()) wave->saveShapeFile(path.text().c_str(), false);
        return;
    }
    if (action == WaveROMVeltrana_c::kMenuCopy)
    {
        wave->copyToClipboard(filter, first, last, &filterClipboard_);
        return;
    }
    if (action < WaveROMVeltrana_c::kMenuPaste || action > WaveROMVeltrana_c::kFilterMenuSmoothen)
        return;
    recordWaveUndo(osc, filter, true);
    if (action == WaveROMVeltrana_c::kMenuPaste)
        wave->pasteFromClipboard(filter, first, last, &filterClipboard_, EditPattern_c());
    else
        wave->filterMenuCommand(action, first, last);
    recordWaveUndo(osc, filter, false);
    // One filter curve serves both waves of the oscillator, so both have to be rendered before the
    // display and the mix follow.
    wave->renderTarget(0);
    wave->renderTarget(1);
    wave->updateFilterDisplay();
    wave->updateMix();
}

// Blends in the source that takeBlendFile last stored. No undo step is recorded here, so a caller
// that wants one must set the marks itself.
void Veltrana_c::blendWave(int osc, int w, bool plus, bool minus, float amount)
{
    if (WaveROMVeltrana_c* wave = waveObject(std::clamp(osc, 0, kWaveObjects - 1)))
        wave->blendWave(&waveBlendSource_, std::clamp(w, 0, 1), plus, minus, amount);
}

// As blendWave, but from the separate filter source, so loading a waveform to blend leaves the
// filter's source alone.
void Veltrana_c::blendFilter(int osc, bool serial, float amount, int shiftSemitones)
{
    if (WaveROMVeltrana_c* wave = waveObject(std::clamp(osc, 0, kWaveObjects - 1)))
        wave->blendFilter(&filterBlendSource_, serial, amount, shiftSemitones);
}

// ---------------------------------------------------------------- commands

bool Veltrana_c::curveCommand(int code, int a, int b)
{
    const int editor = tmp_.getInt(0, VeltranaTmp_c::kEditorOffFilGen);
    // With no edit page open, the commands below fall back to oscillator 0 and target 0.
    const bool open = editor > VeltranaTmp_c::kNoEditPage;
    const int osc = open ? std::clamp(tmp_.getInt(0, VeltranaTmp_c::kOscFilSelect), 0, 3) : 0;
    const int shown = tmp_.getInt(0, VeltranaTmp_c::kShowWaveform);
    // The filter page always means -1. On the waveform page the shown curve's value is passed on
    // unclamped, which is why recordWaveUndo and code 154 clamp it to -1..1.
    const int target = !open ? 0 : (editor == VeltranaTmp_c::kFilterEditPage ? -1 : shown);
    WaveROMVeltrana_c* wave = waveObject(osc);
    ParaSet_c* state = tmp_.getParaSet();
    // A known code returns true even when there is no wave object or parameter set to act on;
    // false means only that the code is not one of these.
    switch (code)
    {
    case 41:
    case 42:
        // The even and odd codes share one path: 41 and 44 step forward, 42 and 45 back, and b is
        // the oscillator.
        stepShapeFile(b, code == 41, true);
        return true;
    case 44:
    case 45:
        stepShapeFile(b, code == 44, false);
        return true;
    case 46:
        // The sign of a picks the kind of file: zero or more opens the waveforms, below zero the
        // filter shapes.
        openLoadPage(a >= 0, false, b);
        return true;
    case 47:
        // A blend page belongs to the selected oscillator, so b is ignored here.
        openLoadPage(a >= 0, true, tmp_.getInt(0, VeltranaTmp_c::kOscFilSelect));
        return true;
    case 140:
        if (wave) wave->renderPending();
        return true;
    case 142:
        // Straight into the table: the slider reports where it already is.
        if (state)
        {
            state->setInt(
                0, target < 0 ? VeltranaTmp_c::kFilEditSliderPos : VeltranaTmp_c::kOscEditSliderPos,
                a);
            editorConnection().editorQueueRefresh(
                target < 0 ? kFilSliderControlTag : kOscSliderControlTag, true);
        }
        return true;
    case 143:
    {
        // Both ends of the range arrive packed in b as start * 1024 + end, so the end must stay
        // below 1024: 5140 gives start 5 and end 20.
        const bool filter = a == -1;
        tmp_.setInt(0, filter ? VeltranaTmp_c::kEditToolFilStart : VeltranaTmp_c::kEditToolGenStart,
                    b / 1024);
        tmp_.setInt(0, filter ? VeltranaTmp_c::kEditToolFilEnd : VeltranaTmp_c::kEditToolGenEnd,
                    b % 1024);
        return true;
    }
    case 144:
        if (state)
        {
            state->setInt(0, VeltranaTmp_c::kEditToolOn, 0);
            for (int tag : kEditToolTags)
                editorConnection().editorQueueRefresh(tag, false);
        }
        return true;
    case 145:
        toggleCurveEditor(b != 0);
        return true;
    case 150:
        // The filter curve is what moves, whichever curve is shown.
        if (!wave) return true;
        recordWaveUndo(osc, WaveROMVeltrana_c::kTargetFilter, true);
        wave->shiftFilterCurve(a);
        recordWaveUndo(osc, WaveROMVeltrana_c::kTargetFilter, false);
        // The curve editor and the previews draw from the stored curve.
        editorConnection().refreshEditor();
        return true;
    case 151:
        if (!wave) return true;
        recordWaveUndo(osc, target, true);
        wave->shiftOctaves(target, a);
        recordWaveUndo(osc, target, false);
        editorConnection().refreshEditor();
        return true;
    case 154:
        // Only a positive a is passed on as true; zero and negative values both give false.
        if (wave) wave->finishBlend(std::clamp(target, -1, 1), a > 0);
        editorConnection().refreshEditor();
        return true;
    default:
        return false;
    }
}

// Closes the editor if the requested curve is already showing; otherwise opens it or switches it
// over. While the filter is showing, asking for the waveform therefore changes the page instead of
// closing it.
void Veltrana_c::toggleCurveEditor(bool filter)
{
    const int editor = tmp_.getInt(0, VeltranaTmp_c::kEditorOffFilGen);
    const int shown = tmp_.getInt(0, VeltranaTmp_c::kShowWaveform);
    const bool waveShowing = editor > VeltranaTmp_c::kNoEditPage &&
                             editor != VeltranaTmp_c::kFilterEditPage && shown >= 0;
    const bool filterShowing = editor == VeltranaTmp_c::kFilterEditPage;
    if (filter ? filterShowing : waveShowing)
        parameterService().setParameterInternal(kEditorOffFilGenTag, 0.0f, true);
    else
    {
        // The mix is no single curve to edit, so opening the waveform editor from it falls back to
        // Wave A. This is set first, so that bindCurveDisplay below finds the final choice.
        if (!filter && shown == VeltranaTmp_c::kShowMix)
            tmp_.setInt(0, VeltranaTmp_c::kShowWaveform, 0);
        parameterService().setParameterInternal(kEditorOffFilGenTag, filter ? 0.5f : 1.0f, true);
        bindCurveDisplay();
    }
    editorConnection().refreshEditor();
}

// --------------------------------------------------------------- load page

void Veltrana_c::openLoadPage(bool waveforms, bool blend, int osc)
{
    // These outlive the call: loadFromPage and cancelLoadPage act on loadOscillator_, whatever
    // oscillator is selected by then.
    loadWaveforms_ = waveforms;
    loadIntoBlend_ = blend;
    loadOscillator_ = std::clamp(osc, 0, kWaveObjects - 1);
    if (WaveROMVeltrana_c* wave = waveObject(loadOscillator_))
    {
        // The snapshot is what cancelLoadPage restores, so it must be taken before any file is
        // loaded. A set that is empty or does not fit below kLoadSnapshotBytes leaves the length
        // at 0, which means there is no snapshot.
        loadSnapshotLength_ = wave->getChunkSize(0);
        if (loadSnapshotLength_ > 0 && loadSnapshotLength_ < kLoadSnapshotBytes)
            wave->writeChunk(loadSnapshot_.data(), 0);
        else
            loadSnapshotLength_ = 0;
    }
    if (waveforms && !blend)
    {
        // From the mix, a file loads into both waves (mode 2, target 0). With Wave B shown it is
        // mode 0 and target 1, so the file's first wave goes into Wave B. loadFromPage reads both
        // values back.
        const int shown = tmp_.getInt(0, VeltranaTmp_c::kShowWaveform);
        const bool mix = shown == VeltranaTmp_c::kShowMix;
        tmp_.setInt(0, kAbLoadMode, mix ? 0 : shown);
        tmp_.setInt(0, kAbBothLoadMode, mix ? kLoadBoth : 0);
    }
    tmp_.setInt(0, VeltranaTmp_c::kLoadPageTitle, waveforms ? kWaveformsTitle : kFilterShapesTitle);
    if (SysGlo_c* settings = settingsSets().systemSettings())
    {
        // The shape folders lie beside the library folder, under the same parent. Without system
        // settings the list keeps the folder it had.
        const FilePath_c folder = FilePath_c::joinText(settings->getLibraryPath().parent(),
                                                       waveforms ? "Waveforms" : "Filtershapes");
        (waveforms ? waveFiles_ : filterFiles_).setFolder(folder, false);
    }
    const int page = waveforms ? (blend ? kWaveformBlendPage : kWaveformsPage)
                               : (blend ? kFilterBlendPage : kFilterShapesPage);
    tmp_.setInt(0, VeltranaTmp_c::kGuiEditPage, page);
    syncPageFlags();
    editorConnection().refreshEditor();
}

// n does two jobs: it is the parameter holding the chosen list index, and it tells the kind of
// load, 101 and 102 for loading waveforms and filters, 103 and 104 for blending them.
void Veltrana_c::loadFromPage(int n)
{
    // This check and the blend test below depend on the four index parameters being consecutive
    // and in this order.
    if (n < kIdxLoadedGen || n > kIdxBlendFil) return;
    const bool waveforms = n == kIdxLoadedGen || n == kIdxBlendGen;
    const bool blend = n >= kIdxBlendGen;
    FileList_c& list = waveforms ? waveFiles_ : filterFiles_;
    const int index = tmp_.getInt(0, n);
    // An index the list does not hold names no file.
    if (!list.isValidIndex(index)) return;
    const FilePath_c path = list.entry(index, true);
    // For a waveform blend the mode is the single wave to take from the file. For a normal load it
    // is the load mode, and the receiving wave goes separately to loadShapeFile.
    const int mode =
        !waveforms ? ShapeFile::kModeFilter : tmp_.getInt(0, blend ? kAbLoadMode : kAbBothLoadMode);
    if (blend)
    {
        // A file that cannot be read leaves both the blend source and its displayed name as they
        // were.
        if (!readBlendFile(path, mode)) return;
        if (waveforms)
            tmp_.setText(0, kBlendNameGen, blendName(path, mode).c_str());
        else
            tmp_.setText(0, kBlendNameFil, path.text().c_str());
        return;
    }
    if (WaveROMVeltrana_c* wave = waveObject(loadOscillator_))
        wave->loadShapeFile(path.text().c_str(), mode, tmp_.getInt(0, kAbLoadMode));
    updateBrowseFlags(loadOscillator_, waveforms, index);
}

void Veltrana_c::cancelLoadPage()
{
    // Puts back the whole set that openLoadPage saved. Any file loaded since may have changed
    // either wave or the filter, so everything drawn or rendered from them is redone. The snapshot
    // is kept, so a second cancel restores the same state.
    WaveROMVeltrana_c* wave = waveObject(loadOscillator_);
    if (!wave || loadSnapshotLength_ <= 0) return;
    if (ParaSet_c* values = wave->getParaSet())
        values->readSet(loadSnapshot_.data(), loadSnapshotLength_, 0);
    wave->renderTarget(0);
    wave->renderTarget(1);
    wave->updateFilterDisplay();
    wave->updateMix();
}

// Works on the file's text alone and touches no member. A source is assigned only after parsing,
// conversion and validation have all succeeded, so on false both keep their old content.
bool Veltrana_c::takeBlendFile(std::string_view file, int target, LevelArray_c& waveSource,
                               LevelArray_c& filterSource)
{
    const int mode = std::clamp(target, -1, 1);
    ShapeFile::Content content;
    if (!ShapeFile::parse(file, mode, content)) return false;
    const bool filter = mode == ShapeFile::kModeFilter;
    LevelArray_c taken = filter ? LevelArray_c(WavetableSet_c::kFilterPoints, false)
                                : LevelArray_c(WavetableSet_c::kWaveEntries, true);
    const std::string& block = filter ? content.curve : (mode == 0 ? content.waveA : content.waveB);
    if (!taken.setFromString(block) || !taken.isValid()) return false;
    (filter ? filterSource : waveSource).assign(taken);
    return true;
}

// Reads the file and hands its bytes to takeBlendFile; false means that the path was empty, the
// file did not open or its content was rejected.
bool Veltrana_c::readBlendFile(const FilePath_c& path, int target)
{
    if (path.isEmpty()) return false;
    File_c file;
    if (!file.openForReading(path.text().c_str())) return false;
    std::string bytes(ShapeFile::bytesNeeded(std::clamp(target, -1, 1)), '\0');
    const int got = file.read(bytes.data(), static_cast<int>(bytes.size()));
    file.close();
    // Cuts the buffer to what was really read. An error reported as a negative count becomes an
    // empty text for the parser to judge.
    bytes.resize(static_cast<size_t>(std::max(got, 0)));
    return takeBlendFile(bytes, target, waveBlendSource_, filterBlendSource_);
}

// ----------------------------------------------------------------- browsing

void Veltrana_c::stepShapeFile(int osc, bool forward, bool waveforms)
{
    osc = std::clamp(osc, 0, kWaveObjects - 1);
    const int indexParameter = waveforms ? kIdxLoadedGen : kIdxLoadedFil;
    FileList_c& list = waveforms ? waveFiles_ : filterFiles_;
    // Stepping does not wrap: with 10 files, forward from index 9 gives 10 and returns with
    // nothing changed. A stored -1 steps forward to the first file.
    const int index = tmp_.getInt(0, indexParameter) + (forward ? 1 : -1);
    if (index < 0 || index >= list.count()) return;
    WaveROMVeltrana_c* wave = waveObject(osc);
    if (!wave) return;
    wave->loadShapeFile(list.entry(index, true).text().c_str(),
                        waveforms ? ShapeFile::kModeBoth : ShapeFile::kModeFilter, 0);
    tmp_.setInt(0, indexParameter, index);
    updateBrowseFlags(osc, waveforms, index);
    // With no edit page open it is enough to notify this oscillator's preview and its two browse
    // buttons; an open page is refreshed as a whole.
    if (tmp_.getInt(0, VeltranaTmp_c::kEditorOffFilGen) == VeltranaTmp_c::kNoEditPage)
    {
        editorConnection().notifyParameterAndLinks(
            (waveforms ? kWaveformPreviewTag : kFilterPreviewTag) + kPreviewTagStride * osc, false,
            true);
        editorConnection().notifyParameterAndLinks(
            (waveforms ? kNextGenButtonTag : kNextFilButtonTag) + osc, false, true);
        editorConnection().notifyParameterAndLinks(
            (waveforms ? kPrevGenButtonTag : kPrevFilButtonTag) + osc, false, true);
    }
    else
        editorConnection().refreshEditor();
}

// There is one set of previous and next flags for all oscillators, valid for the one loaded last.
// Moving to another oscillator clears the flags of the other kind of file, since they described
// the former one; those of this kind are set below in any case.
void Veltrana_c::updateBrowseFlags(int osc, bool waveforms, int index)
{
    osc = std::clamp(osc, 0, kWaveObjects - 1);
    if (osc != tmp_.getInt(0, kLastLoadOscillator))
    {
        tmp_.setBool(0, waveforms ? kPrevFilEnabled : kPrevGenEnabled, false);
        tmp_.setBool(0, waveforms ? kNextFilEnabled : kNextGenEnabled, false);
    }
    tmp_.setInt(0, kLastLoadOscillator, osc);
    const int count = (waveforms ? waveFiles_ : filterFiles_).count();
    // With 3 files, index 0 allows only next, 1 both and 2 only previous. With an empty list and
    // index 0 both are off.
    tmp_.setBool(0, waveforms ? kPrevGenEnabled : kPrevFilEnabled, index > 0);
    tmp_.setBool(0, waveforms ? kNextGenEnabled : kNextFilEnabled, index < count - 1);
}

// ------------------------------------------------------ oscillator copies

void Veltrana_c::copyPasteModule(int first, int last, int waveFirst, int waveLast, int osc,
                                 int action, bool filter)
{
    ParaSet_c* module = tones_[0].generator().getParaSet();
    WaveROMVeltrana_c* wave = waveObject(std::clamp(osc, 0, kWaveObjects - 1));
    ParaSet_c* waveSet = wave ? wave->getParaSet() : nullptr;
    if (!module || !waveSet) return;
    // Filters and oscillators have separate slots, so copying one never replaces the other.
    SharedCopy& copy = filter ? sharedFilterCopy() : sharedOscillatorCopy();
    if (action == kInit)
    {
        // Init resets only the generator's values of this oscillator or filter. The stored curves
        // stay; an oscillator also gets its wave mix set to 50.
        module->resetParams(0, first, last, kModuleStep);
        tones_[0].generator().onParamChanged(0, -1);
        if (!filter) wave->setInt(0, WaveROMVeltrana_c::kParamWaveMix, kInitWaveMix);
    }
    else if (action == kCopy)
    {
        const int64_t moduleBytes = module->sizeOfRange(0, first, last, kModuleStep);
        const int64_t waveBytes = waveSet->sizeOfRange(0, waveFirst, waveLast, 1);
        // Rounds down to a multiple of 4 and adds 512, so at least 509 spare bytes follow the
        // data: 1001 bytes give a buffer of 1512.
        std::vector<uint8_t> bytes(static_cast<size_t>((moduleBytes + waveBytes) / 4 * 4 + 512));
        module->writeRange(bytes.data(), 0, first, last, kModuleStep);
        waveSet->writeRange(bytes.data() + moduleBytes, 0, waveFirst, waveLast, 1);
        // The buffer is filled before the lock is taken, so other instances wait only for the
        // move. Bytes and sizes change under one lock, because a paste relies on them matching.
        const std::lock_guard<std::mutex> lock(sharedCopyMutex());
        copy.bytes = std::move(bytes);
        copy.moduleBytes = moduleBytes;
        copy.waveBytes = waveBytes;
    }
    else if (action == kPaste)
    {
        std::vector<uint8_t> bytes;
        int64_t moduleBytes = 0, waveBytes = 0;
        {
            // The paste takes its own copy under the lock and applies it afterwards, so no other
            // instance is held up by the rendering and a new copy cannot change the bytes midway.
            const std::lock_guard<std::mutex> lock(sharedCopyMutex());
            bytes = copy.bytes;
            moduleBytes = copy.moduleBytes;
            waveBytes = copy.waveBytes;
        }
        if (bytes.empty()) return;
        // The data may come from another oscillator: only the first parameter differs, and the
        // step of 4 keeps the values in line. Both sets are read before the generator is told and
        // the waves are rendered, so neither works from half-pasted values.
        module->readRange(bytes.data(), moduleBytes, 0, first, last, kModuleStep);
        waveSet->readRange(bytes.data() + moduleBytes, waveBytes, 0, waveFirst, waveLast, 1);
        tones_[0].generator().onParamChanged(0, -1);
        wave->renderTarget(0);
        wave->renderTarget(1);
        wave->updateFilterDisplay();
        wave->updateMix();
    }
    editorConnection().refreshEditor();
}

void Veltrana_c::oscillatorCopyPaste(int osc, int action)
{
    osc = std::clamp(osc, 0, kWaveObjects - 1);
    // Oscillator 2 covers generator parameters 7, 11, ... 75. The wave range needs no such offset,
    // because each oscillator has its own wave object.
    copyPasteModule(kFirstOscillatorParameter + osc, kLastOscillatorParameter,
                    WaveROMVeltrana_c::kParamWaveA, WaveROMVeltrana_c::kParamWaveMix, osc, action,
                    false);
}

// The filter number also selects the wave object, whose stored filter curve is the only wave
// parameter copied with the generator's values.
void Veltrana_c::filterCopyPaste(int filter, int action)
{
    filter = std::clamp(filter, 0, kWaveObjects - 1);
    copyPasteModule(kFirstFilterParameter + filter, kLastFilterParameter,
                    WaveROMVeltrana_c::kParamFilter, WaveROMVeltrana_c::kParamFilter, filter,
                    action, true);
}
