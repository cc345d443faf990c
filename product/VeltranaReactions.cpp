// The product's reaction to every parameter change: indicators, the editor
// state's page switches and action triggers, polyphony, effect slots, usage
// switches, phase displays, conditional routes, the startup preset and LFO
// modes. Steps that load or save files, ask, scan folders or call the editor
// never run off the user-interface side: there they wait, one record per
// (set, module, index), for the next idle flush.
#include "product/Veltrana_c.h"

#include "instrument/ECS3_c.h"
#include "services/FileList_c.h"
#include "shell/SynthEditorLink.h"
#include "shell/EPAS_c.h"
#include "shell/ModuleManager_c.h"
#include "core/ParaSet_c.h"
#include "core/Parameter_c.h"
#include "core/SynGloIns_c.h"
#include "core/SynGlo_c.h"
#include "core/SysGlo_c.h"
#include "shell/SynthEditorLink.h"

#include <algorithm>
#include <atomic>
#include <cstring>

namespace
{

constexpr int kSlots = Matrix_c::kSlots;
constexpr int kOscillators = 4;

// Editor-state parameters the reaction reads or writes.
enum TmpParam : int
{
    kBankSelectorVisible = 3,
    kSoundSelectorVisible = 4,
    kFirstOscUsed = 9,
    kFirstOscPhaseUsed = 13,
    kFirstFilUsed = 17,
    kFirstModEnvUsed = 21,
    kFirstLfoUsed = 24,
    kGlideUsed = 29,
    kLastFileIo = 70,
    kEditPatternUse = 89,
    kEditPatternStart = 90,
    kEditPatternCount1 = 92,
    kFirstLoadIndex = 101, // 101..104
    kLastLoadIndex = 104,
    kPrevGenEnabled = 107,
    kNextGenEnabled = 108,
    kPrevFilEnabled = 109,
    kNextFilEnabled = 110,
    kOscFilEditingCurve = 81,
    kMatrixPageAUsed = 119,
    kMatrixPageBUsed = 120,
};
constexpr int kPatternStartAtTool = 2; // "EdT"

// Oscillator-module parameters, + oscillator or filter i.
constexpr int kOscOn = 5;
// The same indices as the "Free-Run", "Start Phase", "On/Bypass" and "Velocity" rows of the host
// parameter map; the two files must agree.
constexpr int kOscFreeRun = 21;
constexpr int kOscPhase = 29;
constexpr int kFilOn = 77;
constexpr int kFilVelTrack = 93;
constexpr int kFirstFilRoute = 133; // "Fil Route 1" 133..136, "Fil Route 2" 137..140
constexpr int kLastFilRoute = 140;

constexpr int kGlideMode = 1; // of the glide: "OFF", "HELDON", "BEND"
constexpr int kGlideBend = 2;
constexpr int kWaveMix = 6;     // of a wave object
constexpr int kFilterCurve = 1; // wave-object parameter of the filter curve; 2.. the waves

// LFO parameters whose change re-applies the LFO's mode.
constexpr int kLfoRateParameters[] = {2, 3, 7, 11};

// Control tags the reaction notifies.
constexpr int kSetupVisibleTag = 1236;
constexpr int kBankSelectorTag = 1243;
constexpr int kSoundSelectorTag = 1245;
constexpr int kOscFilSelectTag = 1246;
constexpr int kLeftModSelectTag = 1247;
constexpr int kRightModSelectTag = 1248;
constexpr int kMatrixSelectTag = 1251;
constexpr int kFirstPhasePreviewTag = 1362; // + 17 per oscillator
constexpr int kFirstShowWaveformTag = 1364;
constexpr int kOscillatorTagStride = 17;
constexpr int kFirstPatternStartTag = 1448;
constexpr int kSecondPatternStartTag = 1454;
constexpr int kFirstArpStepTag = 1528; // .. 1557
constexpr int kLastArpStepTag = 1557;

// File IO entries.
constexpr int kFileCopy = 2;
constexpr int kFilePaste = 3;
constexpr int kFileInit = 4;
// Each block ends where the next begins: oscillators 40..43, filters 44..47, envelopes 48..59,
// LFOs 60..64, effect slots 65..70. runFileIoAction relies on that order.
constexpr int kFirstOscFileIo = 40;
constexpr int kFirstFilFileIo = 44;
constexpr int kFirstEnvFileIo = 48;
constexpr int kFirstLfoFileIo = 60;
constexpr int kFirstFxFileIo = 65;
constexpr int kAmpEnvelopes = 4;
constexpr int kReleaseParameters[] = {6, 12, 18}; // "R Time", "R c", "R Sync"

// "Voices" entries: mono, 1..6, 8, 10, 12, 16, 20, 24, 32.
constexpr int kVoiceCounts[] = {1, 1, 2, 3, 4, 5, 6, 8, 10, 12, 16, 20, 24, 32};

// Set while this thread runs a deferred record: its steps run at once and
// never post again, lock or not.
thread_local int runningDeferred = 0;

// The "LFO Mode" of the last LFO copied in this process, -1 before any.
std::atomic<int> copiedLfoMode{-1};

bool contains(const char* text, const char* part)
{
    return std::strstr(text, part) != nullptr;
}

// The character at position 4 of a source name, where "Mod 2 Envelope" or
// "LFO 3" hold their digit; 0 for a shorter name.
char digitOf(const char* text)
{
    return std::strlen(text) > 4 ? text[4] : '\0';
}

} // namespace

bool Veltrana_c::onUserInterfaceSide()
{
    // Host automation on the audio thread holds the user-interface lock when
    // its try succeeded: it is still the audio side.
    if (onAudioSide()) return false;
    return runningDeferred > 0 || getUiLock().isHeldByThisThread() ||
           lifeCycle().initialising.load() > 0;
}

void Veltrana_c::runDeferredRecord(const CmdEntry& record)
{
    // Raised before the steps and lowered after them, so nothing in between may return early, or
    // this thread would count as the user-interface side from then on.
    ++runningDeferred;
    // The record carries set, index and module but no value, so the steps read whatever is set
    // when the flush runs. Records of other types are editor-state changes and go to tmp_.
    if (record.type == static_cast<uint32_t>(kCmdDeferredReaction))
        runDeferredReaction(record.a, static_cast<Part_c*>(record.data), record.b);
    else
        tmp_.onParamChanged(record.a, record.b);
    --runningDeferred;
}

// A negative index stands for a change of the whole set: the general steps then run whatever the
// owner is, while a few, such as the startup preset, still need their exact index. Work allowed on
// either side is done here at once; the user-interface steps run in between or go out together in
// one queued record.
void Veltrana_c::onParameterChanged(int part, Part_c* owner, int parameterIndex)
{
    const int a = part;
    const int n = parameterIndex;
    const bool all = n < 0;
    Synth::onParameterChanged(a, owner, n);

    const bool uiSide = onUserInterfaceSide();
    const bool deferredSteps = needsUserInterfaceSide(owner, n);
    // One record stands for all five user-interface steps, which is why the later calls are
    // guarded by uiSide and do not run as well.
    if (deferredSteps && !uiSide)
        commandQueues().postIdleCommand(kCmdDeferredReaction, a, n, owner, nullptr,
                                        CommandQueues::kPushUnlessQueued);
    else if (deferredSteps)
    {
        reactIndicators(owner, n);
    }

    // Arpeggiator length: its step controls.
    if (n == StepSeq2_c::kLength && owner != nullptr && owner == rack_.getSequencer(0))
        for (int tag = kFirstArpStepTag; tag <= kLastArpStepTag; ++tag)
            editorConnection().notifyParameterAndLinks(tag, false, false);

    if (deferredSteps && uiSide) reactEditorState(a, owner, n);

    // Global set.
    if (owner == &glo_ || all)
    {
        ParaSet_c* set = glo_.getParaSet();
        // Leaves the whole method, not just this block: without a row for this set, the phase
        // displays, routes and LFO modes below are skipped too.
        if (!set || !set->getRow(a)) return;
        if (all || n == VeltranaGlo_c::kVoices)
        {
            // Clamped because the entry indexes a table of 14. Entries 0 and 1 both give one
            // voice, but only entry 0 turns legato on; entry 9 gives 12 voices.
            const int entry = std::clamp(glo_.getInt(a, VeltranaGlo_c::kVoices), 0, 13);
            rack_.setPolyphony(kVoiceCounts[entry]);
            rack_.setLegato(entry == 0);
        }
        for (int s = 0; s < kFxSlots; ++s)
        {
            const int type = VeltranaGlo_c::kFirstFxType + VeltranaGlo_c::kFxSlotStride * s;
            if (all || n == type) setEffectType(s, glo_.getInt(a, type));
        }
        if (all || n == VeltranaGlo_c::kVelToVol || n == VeltranaGlo_c::kPitchBendUpAmount ||
            n == VeltranaGlo_c::kPitchBendDownAmount)
            updateUsageSwitches();
        if (all || n == VeltranaGlo_c::kOscFmHpMode) applyFmHighPassMode(a);
    }

    if (deferredSteps && uiSide) reactInstrumentSettings(a, owner, n);
    // Not covered by needsUserInterfaceSide, so it is done at once on either side. A whole-set
    // change reaches copyArpSongLock through reactInstrumentSettings instead.
    if (owner == settingsSets().synthSettings() && n == SynGlo_c::kLockArpToSongPosition)
        copyArpSongLock(a);

    // Phase displays.
    GenVeltrana_c& osc = tones_[0].generator();
    for (int i = 0; i < kOscillators; ++i)
    {
        // Index 30 with the generator as owner is the start phase of oscillator 1, counted from 0:
        // its display value goes to editor-state index 14, and tag 1379 is notified.
        if (!all && !(owner == &osc && (n == kOscFreeRun + i || n == kOscPhase + i))) continue;
        // With free-run on, the display gets 0 instead of the stored start phase, which itself
        // stays as it is.
        const int phase = osc.isOn(a, kOscFreeRun + i) ? 0 : osc.getInt(a, kOscPhase + i);
        if (ParaSet_c* values = tmp_.getParaSet()) values->setInt(0, kFirstOscPhaseUsed + i, phase);
        editorConnection().notifyParameterAndLinks(kFirstPhasePreviewTag + kOscillatorTagStride * i,
                                                   false, false);
    }

    // Conditional routes.
    const bool filterRoute = owner == &osc && n >= kFirstFilRoute && n <= kLastFilRoute;
    // The offset has to be tested for its sign as well, because a negative multiple of the stride
    // would also leave 0 in the modulo. The division keeps the match within the existing slots:
    // two strides past kFirstFxRoute is slot 2.
    const int routeOffset = n - VeltranaGlo_c::kFirstFxRoute;
    const bool fxRoute = owner == &glo_ && routeOffset >= 0 &&
                         routeOffset % VeltranaGlo_c::kFxSlotStride == 0 &&
                         routeOffset / VeltranaGlo_c::kFxSlotStride < kFxSlots;
    if (all || filterRoute || fxRoute) moduleTable().evaluatePatchRoutes(a);

    if (deferredSteps && uiSide) reactStartupPreset(a, owner, n);

    // LFO modes.
    for (int i = 0; i < VeltranaTone_c::kLfos; ++i)
    {
        const int index = VeltranaGlo_c::kFirstLfoMode + i;
        // The last argument tells a change of the mode itself from a mere re-application after a
        // new frequency, sync, phase or free-run value.
        if (all || (owner == &glo_ && n == index))
            applyLfoMode(a, index, i, true);
        else if (owner == &tones_[0].lfo(i) &&
                 std::find(std::begin(kLfoRateParameters), std::end(kLfoRateParameters), n) !=
                     std::end(kLfoRateParameters))
            applyLfoMode(a, index, i, false);
    }

    if (deferredSteps && uiSide) reactWaveMix(owner, n);
}

// The steps that need the user-interface side: indicators, the editor
// state, the instrument settings, the startup preset and the wave-mix
// display.
bool Veltrana_c::needsUserInterfaceSide(Part_c* owner, int n)
{
    // A whole-set change counts for any owner, because the indicators and page flags are rebuilt
    // then.
    if (n < 0 || owner == &matrix_ || owner == &tones_[0].glide() || owner == &tmp_ ||
        owner == settingsSets().partSettings() || owner == settingsSets().systemSettings())
        return true;
    if (owner == &glo_ && n >= VeltranaGlo_c::kFirstGlideToOscPitch &&
        n < VeltranaGlo_c::kFirstGlideToFilCutoff + kOscillators)
        return true;
    // The same ranges are tested again in reactIndicators. A range added only there would never be
    // reached, because that method is called only for changes accepted here.
    if (owner == &tones_[0].generator() &&
        ((n >= kOscOn && n < kOscOn + kOscillators) || (n >= kFilOn && n < kFilOn + kOscillators) ||
         (n >= kFilVelTrack && n < kFilVelTrack + kOscillators)))
        return true;
    // Index 6 exists in other modules too, an envelope's release for one, so the owner is compared
    // with the wave objects before the change counts as a wave mix.
    if (n == kWaveMix)
        for (int w = 0; w < kWaveObjects; ++w)
            if (owner == waves_[static_cast<size_t>(w)].get()) return true;
    return false;
}

// Each step checks owner and index itself, so all five can be called for any record, and those not
// concerned do nothing. They run in the same order as on the direct path.
void Veltrana_c::runDeferredReaction(int a, Part_c* owner, int n)
{
    reactIndicators(owner, n);
    reactEditorState(a, owner, n);
    reactInstrumentSettings(a, owner, n);
    reactStartupPreset(a, owner, n);
    reactWaveMix(owner, n);
}

void Veltrana_c::reactIndicators(Part_c* owner, int n)
{
    GenVeltrana_c& osc = tones_[0].generator();
    const bool oscRange = owner == &osc && ((n >= kOscOn && n < kOscOn + kOscillators) ||
                                            (n >= kFilOn && n < kFilOn + kOscillators) ||
                                            (n >= kFilVelTrack && n < kFilVelTrack + kOscillators));
    const bool glideSwitch = owner == &glo_ && n >= VeltranaGlo_c::kFirstGlideToOscPitch &&
                             n < VeltranaGlo_c::kFirstGlideToFilCutoff + kOscillators;
    if (n < 0 || owner == &matrix_ || owner == &tones_[0].glide() || glideSwitch || oscRange)
    {
        updateUsageIndicators();
        updateUsageSwitches();
    }
}

// A chain of index tests, most of which return once the change is handled. Where a branch does not
// return, later tests still apply to the same index, so the order of the branches matters.
void Veltrana_c::reactEditorState(int a, Part_c* owner, int n)
{
    if (owner != &tmp_ && n >= 0) return;
    ParaSet_c* values = tmp_.getParaSet();
    if (!values || !values->getRow(0)) return;
    const bool open =
        values->getInt(0, VeltranaTmp_c::kEditorOffFilGen) > VeltranaTmp_c::kNoEditPage;
    const int selected =
        open ? std::clamp(values->getInt(0, VeltranaTmp_c::kOscFilSelect), 0, 3) : 0;
    const int editorState = values->getInt(0, VeltranaTmp_c::kEditorOffFilGen);
    // The curve being edited: -1 is the filter curve, otherwise the number of the shown waveform,
    // and 0 when no edit page is open.
    const int target = editorState == VeltranaTmp_c::kFilterEditPage
                           ? -1
                           : (open ? values->getInt(0, VeltranaTmp_c::kShowWaveform) : 0);
    SysGlo_c* system = settingsSets().systemSettings();
    const bool switchEnvWithGen = system && system->isOn(0, SysGlo_c::kSwitchEnvWithGen);
    SynthEditorLink* link = editorConnection().getEditorLink();

    if (n == VeltranaTmp_c::kEcsEditorVisible)
    {
        settingsSets().midiLearnMap()->saveSettings();
        selectEditPage(VeltranaTmp_c::kEcsEditorVisible);
        return;
    }
    if (n == VeltranaTmp_c::kSetupVisible || n == kBankSelectorVisible ||
        n == kSoundSelectorVisible)
    {
        selectEditPage(n);
        if (n == VeltranaTmp_c::kSetupVisible) return;
        // The row of set a is checked separately, because only row 0 was tested above.
        if (values->getRow(a) && values->isOn(a, n)) programStore().beginSnapshot(a);
        return;
    }
    if (n == VeltranaTmp_c::kEcsTool)
    {
        const int tool = values->getInt(0, VeltranaTmp_c::kEcsTool);
        if (tool >= 0 && tool <= 2)
            settingsSets().midiLearnMap()->sortEntries(tool);
        else if (tool == 3)
            settingsSets().midiLearnMap()->clearAllAsk();
        if (editorConnection().editorIsOpen()) editorConnection().editorUpdateControlEnables();
        editorConnection().refreshEditor();
        return;
    }
    // Loads first and goes on, as the same index is met again further down: 101 and 102 close the
    // page only if the setting asks for it, 103 and 104 close it regardless.
    if (n >= kFirstLoadIndex && n <= kLastLoadIndex) loadFromPage(n);
    if (n >= VeltranaTmp_c::kFirstFileIo && n <= kLastFileIo) runFileIoAction(n);
    if (n == VeltranaTmp_c::kEditToolOn)
    {
        resetPatternStart();
        if (open && link)
            link->setRangeSlidersFullRange(values->isOn(0, VeltranaTmp_c::kEditToolOn));
        return;
    }
    if (n == VeltranaTmp_c::kOscEditMode || n == VeltranaTmp_c::kFilEditMode ||
        (n >= kEditPatternUse && n <= kEditPatternCount1))
    {
        // Done before editPattern is called, so the pattern sent to the slider already has the
        // corrected start.
        resetPatternStart();
        const EditPattern_c pattern = editPattern(target);
        if (open && link) link->setRangeSliderPattern(target, pattern);
    }
    if (n == kOscFilEditingCurve)
    {
        // The stored curve is a whole number of hundredths, so 50 is passed on as 0.5.
        if (open && link)
            link->setRangeSlidersCurve(static_cast<float>(values->getInt(0, kOscFilEditingCurve)) *
                                       0.01f);
        return;
    }
    if (n == kFirstLoadIndex || n == kFirstLoadIndex + 1)
    {
        if (system && system->isOn(0, SysGlo_c::kCloseOnPresetSelect))
        {
            // Page 0 means that none is open; syncPageFlags then clears the visible flags that
            // would otherwise contradict it.
            values->setInt(0, VeltranaTmp_c::kGuiEditPage, 0);
            syncPageFlags();
            editorConnection().refreshEditor();
        }
    }
    if (n == kFirstLoadIndex + 2 || n == kLastLoadIndex)
    {
        values->setInt(0, VeltranaTmp_c::kGuiEditPage, 0);
        syncPageFlags();
        editorConnection().refreshEditor();
    }
    if (n == VeltranaTmp_c::kOscFilSelect)
    {
        if (open)
        {
            // A blend amount above zero is finished on the wave object of the new selection before
            // the curve display is bound to that same object.
            if (values->getInt(0, VeltranaTmp_c::kWaveBlendAmount) > 0)
                if (WaveROMVeltrana_c* wave = waveObject(selected))
                    wave->finishBlend(std::clamp(target, -1, 1), true);
            bindCurveDisplay();
        }
        if (switchEnvWithGen) setModSelectors(values->getInt(0, VeltranaTmp_c::kOscFilSelect));
        for (int flag : {kPrevFilEnabled, kNextFilEnabled, kPrevGenEnabled, kNextGenEnabled})
            values->setInt(0, flag, 0);
        return;
    }
    if (n == VeltranaTmp_c::kLeftModSelect || n == VeltranaTmp_c::kRightModSelect)
    {
        const int value = values->getInt(0, n);
        // Only values 0..3 match one of the four oscillators or filters, so larger ones leave the
        // other selectors where they are.
        if (switchEnvWithGen && value < 4) setModSelectors(value);
        return;
    }
    if (n == VeltranaTmp_c::kShowWaveform)
    {
        if (open) bindCurveDisplay();
        return;
    }
    // After a whole-set change the flags are derived again from the stored page; no load, paste or
    // page switch is triggered.
    if (n < 0) syncPageFlags();
}

void Veltrana_c::reactInstrumentSettings(int a, Part_c* owner, int n)
{
    SynGloIns_c* settings = settingsSets().partSettings();
    if (owner != settings && n >= 0) return;
    ParaSet_c* values = tmp_.getParaSet();
    if (values && values->getRow(0) && settings)
    {
        if (n == SynGloIns_c::kBank && values->isOn(0, kBankSelectorVisible))
        {
            // Set before the call, because selectEditPage reads this flag to decide between
            // opening and closing. Choosing a bank thus moves on to the sound selector; choosing a
            // program below closes it by the same call with the flag at 0.
            values->setInt(0, kSoundSelectorVisible, 1);
            selectEditPage(kSoundSelectorVisible);
        }
        SysGlo_c* system = settingsSets().systemSettings();
        if (n == SynGloIns_c::kProgram && values->isOn(0, kSoundSelectorVisible) && system &&
            system->isOn(0, SysGlo_c::kCloseOnPresetSelect))
        {
            values->setInt(0, kSoundSelectorVisible, 0);
            selectEditPage(kSoundSelectorVisible);
        }
    }
    if (n < 0) copyArpSongLock(a);
}

void Veltrana_c::copyArpSongLock(int a)
{
    SynGlo_c* synthWide = settingsSets().synthSettings();
    StepSeq2_c* arp = rack_.getSequencer(0);
    if (!synthWide || !arp) return;
    // The synth-wide set has one set; a part beyond it reads set 0.
    (void)a;
    arp->setLockToSongPosition(synthWide->isOn(0, SynGlo_c::kLockArpToSongPosition));
}

void Veltrana_c::reactStartupPreset(int a, Part_c* owner, int n)
{
    SysGlo_c* system = settingsSets().systemSettings();
    // Needs the exact index, so a whole-set change does not load the preset again. An empty path
    // leaves the current sound alone.
    if (!system || owner != system || n != SysGlo_c::kDefaultPresetPath) return;
    const FilePath_c path = system->getStartupPresetPath();
    if (!path.isEmpty()) loadProgramFile(a, path);
}

void Veltrana_c::reactWaveMix(Part_c* owner, int n)
{
    if (n != kWaveMix) return;
    for (int w = 0; w < kWaveObjects; ++w)
    {
        if (owner != waves_[static_cast<size_t>(w)].get()) continue;
        // The display moves to the mix only when no edit page is open and something below kShowMix
        // was shown; the control is notified in either case.
        if (tmp_.getInt(0, VeltranaTmp_c::kShowWaveform) < VeltranaTmp_c::kShowMix &&
            tmp_.getInt(0, VeltranaTmp_c::kEditorOffFilGen) == VeltranaTmp_c::kNoEditPage)
            tmp_.setInt(0, VeltranaTmp_c::kShowWaveform, VeltranaTmp_c::kShowMix);
        editorConnection().notifyParameterAndLinks(kFirstShowWaveformTag + kOscillatorTagStride * w,
                                                   false, false);
    }
}

// Works out the used flags afresh from set 0 instead of adjusting old ones, so a source that is no
// longer routed drops out by itself. Matrix slots are read first, then the glide and the
// oscillator and filter switches; only at the end are the results compared with the stored flags.
void Veltrana_c::updateUsageIndicators()
{
    ParaSet_c* values = tmp_.getParaSet();
    if (!values || !values->getRow(0)) return;
    bool osc[kOscillators] = {}, fil[kOscillators] = {}, modEnv[3] = {};
    bool lfo[VeltranaTone_c::kLfos] = {};
    bool glide = false, pageA = false, pageB = false;
    for (int k = 0; k < kSlots; ++k)
    {
        // An active slot marks its page, A for the first half and B for the second, even if its
        // source is not recognised below.
        if (!matrix_.isSlotActive(k)) continue;
        (k < kSlots / 2 ? pageA : pageB) = true;
        const Parameter_c* source = matrix_.getParam(0, Matrix_c::kFirstSource + k);
        if (!source) continue;
        char text[Parameter_c::kMaxCellWidth + 1] = {};
        source->getEntryText(text);
        // A short name yields 0, which fails the digit tests that follow. "Amp 3 Envelope" gives
        // '3' and marks osc[2].
        const char c = digitOf(text);
        if (contains(text, "Envelope"))
        {
            // Today's names are "Amp n" and "Cut n"; "Osc n" and "Fil n" are
            // the older ones a source may still read back as.
            if (contains(text, "Mod") && c >= '1' && c <= '3') modEnv[c - '1'] = true;
            if ((contains(text, "Amp") || contains(text, "Osc")) && c >= '1' && c <= '4')
                osc[c - '1'] = true;
            if ((contains(text, "Cut") || contains(text, "Fil")) && c >= '1' && c <= '4')
                fil[c - '1'] = true;
        }
        if (contains(text, "LFO ") && c >= '1' && c <= '5') lfo[c - '1'] = true;
        if (contains(text, "Glide ")) glide = true;
    }

    RampGlide_c& glideModule = tones_[0].glide();
    // Mode 0 wins over the matrix: the glide is unused even if a slot names it as source.
    if (glideModule.getInt(0, kGlideMode) < 1)
        glide = false;
    else
    {
        // One of the eight switches, four for pitch and four for cutoff, is enough. In a bend mode
        // they count only with a bend amount other than 0, so with amount 0 and no matrix slot the
        // glide stays unused.
        bool toTarget = false;
        for (int k = 0; k < 2 * kOscillators; ++k)
            toTarget = toTarget || glo_.isOn(0, VeltranaGlo_c::kFirstGlideToOscPitch + k);
        char mode[Parameter_c::kMaxCellWidth + 1] = {};
        if (const Parameter_c* p = glideModule.getParam(0, kGlideMode)) p->getEntryText(mode);
        if (!contains(mode, "Bend") && !contains(mode, "BEND"))
            glide = glide || toTarget;
        else
            glide = glide || (toTarget && glideModule.getInt(0, kGlideBend) != 0);
    }

    GenVeltrana_c& gen = tones_[0].generator();
    for (int i = 0; i < kOscillators; ++i)
    {
        // A filter's own switch counts only when its oscillator is on. A matrix slot naming its
        // envelope has marked it already, whatever the switches say.
        if (!gen.isOn(0, kOscOn + i)) continue;
        osc[i] = true;
        if (gen.isOn(0, kFilOn + i)) fil[i] = true;
    }

    auto show = [&](int index, bool on, int tag)
    {
        // Equal values are skipped, so a selector control is notified only when a flag really
        // flips.
        if (values->isOn(0, index) == on) return;
        values->setInt(0, index, on ? 1 : 0);
        editorConnection().notifyParameterAndLinks(tag, false, false);
    };
    for (int i = 0; i < kOscillators; ++i)
    {
        show(kFirstOscUsed + i, osc[i], kLeftModSelectTag);
        show(kFirstFilUsed + i, fil[i], kRightModSelectTag);
    }
    for (int i = 0; i < 3; ++i)
        show(kFirstModEnvUsed + i, modEnv[i], kLeftModSelectTag);
    for (int i = 0; i < VeltranaTone_c::kLfos; ++i)
        show(kFirstLfoUsed + i, lfo[i], kRightModSelectTag);
    show(kGlideUsed, glide, kLeftModSelectTag);

    values->setInt(0, kMatrixPageAUsed, pageA ? 1 : 0);
    values->setInt(0, kMatrixPageBUsed, pageB ? 1 : 0);
    editorConnection().notifyParameterAndLinks(kMatrixSelectTag, false, false);
    if (SynthEditorLink* link = editorConnection().getEditorLink();
        link && editorConnection().editorIsOpen())
        link->refreshMatrixRows();
}

// Opens the page if its flag is on and closes the open one if it is off. Key, flag index and page
// number are the same value, 1..4, and the clamp keeps the flag read within that range. The pages
// exclude each other, because syncPageFlags clears the flags of the rest.
void Veltrana_c::selectEditPage(int key)
{
    ParaSet_c* values = tmp_.getParaSet();
    if (!values || !values->getRow(0)) return;
    key = std::clamp(key, 1, 4);
    const int page = values->isOn(0, key) ? key : 0;
    values->setInt(0, VeltranaTmp_c::kGuiEditPage, page);
    if (page == kSoundSelectorVisible) values->setInt(0, VeltranaTmp_c::kLoadPageTitle, 1);
    if (page == kBankSelectorVisible)
    {
        values->setInt(0, VeltranaTmp_c::kLoadPageTitle, 0);
        if (FileList_c* banks = programStore().getBankList(currentPart)) banks->scan(true);
    }
    syncPageFlags();
    editorConnection().refreshEditor();
}

void Veltrana_c::syncPageFlags()
{
    ParaSet_c* values = tmp_.getParaSet();
    if (!values || !values->getRow(0)) return;
    const int page = values->getInt(0, VeltranaTmp_c::kGuiEditPage);
    // The page number decides and the flags follow, so at most one is 1 afterwards. Page 3 gives
    // 0, 0, 1, 0.
    for (int flag = 1; flag <= 4; ++flag)
        values->setInt(0, flag, page == flag ? 1 : 0);
    for (int tag : {kSetupVisibleTag, kBankSelectorTag, kSoundSelectorTag})
        editorConnection().notifyParameterAndLinks(tag, false, false);
}

void Veltrana_c::bindCurveDisplay()
{
    const int state = tmp_.getInt(0, VeltranaTmp_c::kEditorOffFilGen);
    if (state == VeltranaTmp_c::kNoEditPage) return;
    WaveROMVeltrana_c* wave =
        waveObject(std::clamp(tmp_.getInt(0, VeltranaTmp_c::kOscFilSelect), 0, 3));
    const int shown = tmp_.getInt(0, VeltranaTmp_c::kShowWaveform);
    // Wave-object parameter 1 is the filter curve and 2..4 are the waveforms: shown = 1 gives 1 +
    // 1 + 1 = 3, and anything above 2 is treated as 2.
    const int parameter = state == VeltranaTmp_c::kFilterEditPage || shown < 0
                              ? kFilterCurve
                              : kFilterCurve + 1 + std::clamp(shown, 0, 2);
    // Two range sliders share the binding, so both get the new owner before the editor is
    // refreshed.
    for (int tag : {VeltranaTmp_c::kProfileRangeSliderTag, VeltranaTmp_c::kFilterRangeSliderTag})
        if (EPAS_c* entry = parameterService().parameterMapEntry(tag))
            entry->setOwner(wave, parameter);
    editorConnection().refreshEditor();
}

void Veltrana_c::setModSelectors(int value)
{
    ParaSet_c* values = tmp_.getParaSet();
    if (!values || !values->getRow(0)) return;
    value = std::clamp(value, 0, 3);
    // All three selectors are written before the first control is notified, so they already agree
    // when the controls read them.
    for (int index : {VeltranaTmp_c::kOscFilSelect, VeltranaTmp_c::kLeftModSelect,
                      VeltranaTmp_c::kRightModSelect})
        values->setInt(0, index, value);
    for (int tag : {kOscFilSelectTag, kLeftModSelectTag, kRightModSelectTag})
        editorConnection().notifyParameterAndLinks(tag, false, false);
}

void Veltrana_c::resetPatternStart()
{
    ParaSet_c* values = tmp_.getParaSet();
    if (!values || !values->getRow(0)) return;
    // Only a start placed at the tool while the tool is off is reset; other starts are kept.
    if (values->getInt(0, kEditPatternStart) != kPatternStartAtTool ||
        values->isOn(0, VeltranaTmp_c::kEditToolOn))
        return;
    values->setInt(0, kEditPatternStart, 0);
    if (editorConnection().editorIsOpen())
    {
        editorConnection().editorQueueRefresh(kFirstPatternStartTag, false);
        editorConnection().editorQueueRefresh(kSecondPatternStartTag, false);
    }
}

// Turns an index into a module number by subtracting the start of its block: index 50 is envelope
// 2 and index 62 is LFO 2, both counted from 0.
void Veltrana_c::runFileIoAction(int n)
{
    if (n < VeltranaTmp_c::kFirstFileIo || n > kLastFileIo) return;
    const int action = tmp_.getInt(0, n);
    if (action < kFileCopy || action > kFileInit) return;
    if (n < kFirstFilFileIo)
    {
        oscillatorCopyPaste(n - kFirstOscFileIo, action);
        return;
    }
    if (n < kFirstEnvFileIo)
    {
        filterCopyPaste(n - kFirstFilFileIo, action);
        return;
    }
    if (n < kFirstLfoFileIo)
    {
        const int k = n - kFirstEnvFileIo;
        Part_c& envelope = tones_[0].envelope(k);
        moduleCommand(&envelope, 0, action, "Envelope");
        // Follows the command, so these values are the ones that remain. Only envelopes 0..3 are
        // concerned: release time, curve and sync go to the top of their normalised range.
        if (action == kFileInit && k < kAmpEnvelopes)
            for (int parameter : kReleaseParameters)
                envelope.setNormalized(0, parameter, 1.0f);
        return;
    }
    if (n < kFirstFxFileIo)
    {
        const int i = n - kFirstLfoFileIo;
        // The mode is kept in the global set, outside the LFO module, so a copy of the module does
        // not carry it and it is copied apart.
        const int modeIndex = VeltranaGlo_c::kFirstLfoMode + i;
        if (action == kFileCopy) copiedLfoMode.store(glo_.getInt(0, modeIndex));
        if (action == kFilePaste)
        {
            const int mode = copiedLfoMode.load();
            // A value of -1 means that no LFO was copied yet; the paste then leaves the mode as it
            // is.
            if (mode >= 0)
            {
                glo_.setInt(0, modeIndex, mode);
                // Passes the pasted mode on, so that applyLfoMode runs for it before the LFO's own
                // values are pasted.
                onParameterChanged(0, &glo_, modeIndex);
            }
        }
        moduleCommand(&tones_[0].lfo(i), 0, action, "LFO");
        return;
    }
    const int slot = n - kFirstFxFileIo;
    if (action == kFilePaste)
    {
        // The slot must change to the copied effect's type before the paste, because the current
        // effect is looked up only afterwards. Code 0 leaves the type unchanged.
        const uint32_t code = modulePresets().manager().clipboardACode();
        if (code != 0) setEffectTypeByCode(slot, code);
    }
    if (VariatorInst_c* effect = rack_.getCurrentEffect(slot))
        moduleCommand(effect, 0, action, "Effect");
}
