// The product: Veltrana's plug-in object. It hands the framework its fixed
// figures (160 programs, 1229 host parameters out of 2559, 32 voices, one
// instrument part, unique identifier "KVT9") and one stereo output pair. It
// owns every module of the instrument - the four wave objects, the
// instrument container with its effect rack, the global sound set and the
// editor-state set, the fifteen audio buses - and at open registers them in
// the module table and builds the audio routing graph: voices into seven
// double-rate buses, seven decimators, six effect slots, the master
// equaliser in place on the mix bus and the limiter into the host outputs.
#pragma once

#include "engine/VeltranaInst_c.h"
#include "engine/VeltranaMatrix_c.h"
#include "engine/VeltranaTone_c.h"
#include "engine/VoiceHost_c.h"
#include "engine/WaveROMVeltrana_c.h"
#include "instrument/EditPattern_c.h"
#include "instrument/InBuffer2_c.h"
#include "product/SoundIdDb.h"
#include "product/VeltranaGlo_c.h"
#include "product/VeltranaTmp_c.h"
#include "services/FileList_c.h"
#include "services/FileMaskList_c.h"
#include "shell/Synth.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

class ForeignSoundImport;

class Veltrana_c : public Synth, public VoiceHost_c, public VeltranaMatrix_c::Host
{
public:
    static constexpr int kPrograms = 160;
    static constexpr int kTotalParameters = 2559;
    static constexpr int kHostParameters = 1229;
    static constexpr int kParameterStride = 4096;
    static constexpr int kParts = 1;
    static constexpr int kVoices = 32;
    static constexpr int kWaveObjects = 4;
    static constexpr int kBuses = 7;  // double-rate voice buses, and output-rate buses
    static constexpr int kMixBus = 6; // the output-rate bus the last slot feeds
    static constexpr int kFxSlots = 6;
    static constexpr int kFxTypes = 14;
    static constexpr int kChangeMarkerParameter = 1228;
    static constexpr int kLearnExcludedParameter = 1278;
    static constexpr int kQuickParameterBase = 1487;
    static constexpr int kQuickSingleParameter = 1526;
    static constexpr int kDisplayParameter = 1233;
    static constexpr int kHostOutputFrames = 8192; // host frames the output bus covers at least

    // "1.1.1 64 bit" in the x64 build, "1.1.1 32 bit" in the x86 build.
    static const char* versionText();

    explicit Veltrana_c(audioMasterCallback audioMaster);
    ~Veltrana_c() override;

    void open() override;
    void setSampleRate(float rate) override;
    void setBlockSize(VstInt32 frames) override;
    // Registers the product's module rows, sets up the buses and routes,
    // binds the instrument container; once, from open.
    void rebuildRouting();
    void outputsChanged() override;
    void onParameterChanged(int part, Part_c* owner, int parameterIndex) override;
    // Makes the wave objects' tables side by side first (VeltranaUpgrades.cpp).
    void initInstrumentAfterProgram(int part) override;
    void initInstrumentRange(int start, int end) override;
    void instrumentProgramsChanged(int start, int end) override;
    void transportStarted() override;
    // Hands the phase channels the rates of the LFOs in "Mon" mode.
    void onRateOrTempoChanged() override;
    void takeHandOvers(int part) override;
    // Effect switches marked on the audio side whose record the full idle
    // queue refused.
    void takeIdleHandOvers() override { runPendingEffectSwitches(); }
    void refreshQuickParameter(int step) override;

    // Editor commands and the overrides beside them (VeltranaCommands.cpp).
    // a and b of a command are its part and value.
    bool handleEditorCommand(int code, int part, int value, void* note) override;
    // Closes the curve editor (one undo step), then steps.
    void stepProgram(int part, bool up) override;
    // Opens the MIDI-learn page.
    void learnHook() override;
    // The arpeggiator's and the learn map's presets start in their own
    // folders below the library's parent.
    bool moduleCommand(Part_c* module, int set, int command, const char* name) override;
    // The learned parameter of a learn row's tag (1626..2521), else -1.
    int displayTargetOf(int displayId, float value) override;
    // State -2 (closed), -1 (filter curve) or 0 (harmonic profile).
    void setCurveEditor(int state);
    void setEditorSwitch(int index, bool value, int hostParameter);
    void clearBrowseFlags();
    // Writes the value when asked to, or when the store holds none yet.
    void syncRegistryString(const char* valueName, const char* value, bool write);
    // The next command sends the editor its pending notification.
    void requestEditorNotification() { editorNotificationPending_ = true; }

    // The effect object of type 0..13 in rack slot 0..5 (both clamped).
    VariatorInst_c* effectModule(int type, int slot) override;
    // Idle command: switch slot a to its "Fx Type" as it is then.
    static constexpr int kCmdSwitchEffect = 240;

    // Makes that type the active effect of the slot; nothing before open.
    // Stopping an effect sleeps and starting one allocates, so a call on a
    // thread that does not hold the user-interface lock (the audio thread
    // for a learned controller or automation, a host's setParameter) only
    // queues the switch for the next idle flush (effIdle, setChunk or the
    // idle timer). Under the lock, inside the flush and while the object
    // initialises it switches at once.
    void setEffectType(int slot, int type);
    // Makes the switches still queued for the idle flush now, so a program
    // or bank taken before the next idle carries the slot's new effect.
    // Only on the user-interface side.
    void runPendingEffectSwitches();
    void writePartChunk(int index, int kind) override;
    int writeBankChunk(void** data, int firstPart, int lastPart, int firstSlot, int lastSlot,
                       bool withSynthSettings, bool withGlobalRows, bool withTuning) override;
    // Selects by four-character code: the first type whose object in slot 0
    // reports it; an unknown code changes nothing.
    void setEffectTypeByCode(int slot, uint32_t code);

    // Five digits of the first instrument's program checksum ("00000"
    // without a program).
    std::string programChecksumText() const;

    // Program loads (VeltranaUpgrades.cpp). Every load passes the load
    // frame: the editor keeps its page, the loaded program is brought up to
    // the current preset version with MIDI input off and the program lock
    // held, then indicators and editor are refreshed.
    static constexpr int kPresetVersion = 1072;
    int setInstrumentProgramChunk(int part, const void* data, int size, const char* path) override;
    // Old effect type codes map to today's; every other code to itself.
    uint32_t upgradeModuleTypeId(uint32_t tag) override;
    // A record no module takes goes to the legacy importer; one it does not
    // take whole is skipped (0) and clears the import-complete flag. Never
    // below 0, so no foreign record stops a load or shows a box.
    int readExtraRecord(uint32_t tag, int order, const uint8_t* record, int size,
                        int index) override;
    // Codes of retired modules.
    bool ignoreUnknownRecord(uint32_t tag, int order) override;
    // Runs the upgrade steps the loaded program's "DSP Version" is below,
    // then sets it to the current version.
    void upgradeOldPreset();
    // Set before a load whose records must all be taken; cleared by a
    // record nothing takes.
    bool isImportComplete() const { return importComplete_ != 0; }
    void setImportComplete(bool complete) { importComplete_ = complete ? 1 : 0; }
    // 48 when matrix slot n (clamped) aims at a pitch, the pitch range of the
    // chain when it aims at another slot's amount, else 0.
    int slotPitchRange(int n);
    // Follows amount destinations from slot n; 48 when the chain ends at a
    // pitch, 0 otherwise or when it passes 24 hops.
    int matrixPitchRange(int n, int hops);
    // The slot whose amount matrix slot n (clamped) aims at, else -1.
    int amountTargetSlot(int n) const;
    // Applies LFO lfo's (0..4) "LFO Mode", parameter index of global set
    // `set`: "Mon" hands voice 0's LFO phase to the shared phase channel,
    // the others stop the channel. resetPhase also puts the channel at phase
    // 0 and sets the LFO's one-shot flag in every voice to (mode is "One").
    // Returns whether the LFO follows the song position (a tempo-synced
    // "Frequency"), which the channel is told too.
    bool applyLfoMode(int set, int index, int lfo, bool resetPhase);
    // Which controllers the sound reacts to, into the part settings' four
    // usage switches: velocity, pitch wheel, mod wheel, aftertouch.
    void updateUsageSwitches();
    // The editor's clean-up: unused matrix slots, and the LFOs, oscillators
    // with their filters and envelopes that nothing uses, back to defaults.
    void initUnusedModules(int set);

    // Saves a program file; while stamping is on, the sound first gets a new
    // Sound Id and the sound set 0 (a sound of the user's).
    void saveProgramFile(int part, const FilePath_c& path) override;
    bool soundIdStamping() const { return soundIdStamping_; }
    void setSoundIdStamping(bool on) { soundIdStamping_ = on; }
    SoundIdDb& soundIds() { return soundIds_; }
    // The name of sound set `id`: "FACTORY OR UNKNOWN" for 0, "SOUND SET 1"
    // to "SOUND SET 6", else "Unknown".
    static const char* soundSetName(int id);

    // Sound-identity tools (VeltranaSoundIdTools.cpp), run from editor
    // commands on the first instrument; each leaves the last program it
    // visited loaded and stamping on.
    // The current program file's name without folder and extension.
    void programFileTitle(std::string& title) const;
    // Every program of every bank folder into the database: its last Sound
    // Id, title, the id before it ("0" for none) and its sound set.
    void collectSoundIds();
    // Asks, then gives every program of the current bank folder sound set n,
    // saving back only those that carried another.
    void setBankSoundSet(int n);
    // Asks, then keeps of the Sound Id history the last id and every id the
    // database knows, and saves the program back; the page is refilled
    // either way.
    void removeUnknownSoundIds();
    // The information page (editor page 9): one line per id, newest first.
    virtual void showSoundInfo();
    // From the current program file on, every later "fxp" file of its
    // folder loaded and saved unstamped into "<folder>_C" below the export
    // root; a file that does not load, or that the importer does not take
    // whole, is not written.
    void exportSoundBank();
    // "Export" in "Veltrana" below the plug-in's folder.
    FilePath_c exportRoot() const;
    // The label the legacy importer gives its log entries for the sound
    // being exported.
    const std::string& importSoundLabel() const;
    // The legacy importer the entry's maker made; null without one.
    ForeignSoundImport* importModel() { return importModel_.get(); }

    // Hover status texts (VeltranaHover.cpp): the mouse resting over the
    // waveform or filter-curve display shows the entry under it, over a few
    // buttons it cuts the value display short, over any other control it
    // starts the value display of the control's parameter.
    void controlHovered(VSTGUI::CControl* control, const VSTGUI::CPoint& point) override;
    // The reaction to a hovered control of tag `tag`; step is the entry
    // under the mouse on the two curve displays.
    void hoverTag(int tag, int step);
    // Writes "Editor Data Disp" for partial a of the shown wave, or for
    // filter band a - 120 while the filter editor is open.
    void showHarmonicStatus(int a);
    static bool isShortDisplayTag(int tag);
    // Notifies the oscillator's waveform preview, or its filter preview for
    // a negative target.
    void refreshCurvePreview(int osc, int target);
    // The entry under the point on a curve display, counted from the
    // display's first step; 0 when the editor shows no such display.
    int curveStepAt(int tag, const VSTGUI::CPoint& point);

    // Wave objects: 0 Wave A, 1 Wave B, 2 the mix, on all four.
    void selectShownWave(int shown);

    // Waveform and filter-shape editing (VeltranaCurveEditing.cpp). Every
    // edit of a curve is one undo step; an oscillator without a wave object
    // makes each a no-op.
    static constexpr int kListedShapeFiles = 160;
    static constexpr int kLoadSnapshotBytes = 16000;
    // The edit range of a wave (target 0 or more) or of the filter curve.
    void editRange(int target, int& first, int& last);
    // The edit pattern of "Osc Edit Mode" or "Fil Edit Mode" and the
    // pattern settings.
    EditPattern_c editPattern(int target);
    // Takes the target's text into the undo history; `mark` opens a step.
    void recordWaveUndo(int osc, int target, bool mark);
    // "Wave Processing" and "Filter Processing" actions 0..7.
    virtual void processWave(int osc, int wave, int action);
    virtual void processFilter(int osc, int action);
    // Blends toward the blend source the load page read.
    virtual void blendWave(int osc, int wave, bool plus, bool minus, float amount);
    virtual void blendFilter(int osc, bool serial, float amount, int shiftSemitones);
    // A save dialog starting in `folder`; an empty path when cancelled.
    FilePath_c askSavePath(const char* title, const char* description, const char* masks,
                           const FilePath_c& folder);
    // Opens the load page of the fields' kind for oscillator osc: snapshots
    // its wave object, points the list at the library's shape folder.
    void openLoadPage(bool waveforms, bool blend, int osc);
    // Loads, or blend-loads, the file whose index editor-state parameter
    // n (101..104) holds.
    void loadFromPage(int n);
    // Gives the load oscillator's wave object its snapshot back.
    void cancelLoadPage();
    // Fills a blend source from a waveform (target 0..2) or filter-shape
    // (-1) file; whole or not at all.
    bool readBlendFile(const FilePath_c& path, int target);
    // The same from a file's bytes into the given sources.
    static bool takeBlendFile(std::string_view file, int target, LevelArray_c& waveSource,
                              LevelArray_c& filterSource);
    // Next or previous file of the list into oscillator osc.
    void stepShapeFile(int osc, bool forward, bool waveforms);
    void updateBrowseFlags(int osc, bool waveforms, int index);
    // Copy (2), paste (3) or init (4) of an oscillator with its waves, or of
    // a filter with its curve, through buffers every instance shares.
    void oscillatorCopyPaste(int osc, int action);
    void filterCopyPaste(int filter, int action);
    FileList_c& waveformFiles() { return waveFiles_; }
    FileList_c& filterShapeFiles() { return filterFiles_; }
    const LevelArray_c& waveBlendSource() const { return waveBlendSource_; }
    const LevelArray_c& filterBlendSource() const { return filterBlendSource_; }
    // Parameter reactions (VeltranaReactions.cpp).
    // The editor state's usage indicators of the oscillators, filters,
    // modulation envelopes, LFOs and glide, and the two matrix pages in use.
    virtual void updateUsageIndicators();
    // Opens the page of visibility flag 1..4 when that flag is set, else
    // none; the bank page rescans the bank folders.
    void selectEditPage(int key);
    // The four visibility flags from "GUI Edit Page".
    void syncPageFlags();
    // Points tags 1359 and 1360 at the selected oscillator's shown curve.
    void bindCurveDisplay();
    // "Osc/Fil Select" and both modulation selectors to one value (0..3),
    // without their reactions.
    void setModSelectors(int value);
    // "Edit Pattern Start" leaves the edit tool once the tool is off.
    void resetPatternStart();
    // Copy, paste or init of the module of "File IO" entry n (40..70).
    void runFileIoAction(int n);
    // Holding the user-interface lock, or inside open; never on the audio side.
    bool onUserInterfaceSide();
    // Idle commands: the reaction's steps that waited for the user-interface
    // side (a = set, b = index, data = module), and the editor-state set's
    // own reaction (a = set, b = index).
    static constexpr int kCmdDeferredReaction = 241;
    static constexpr int kCmdDeferredEditorState = 242;

    VeltranaGlo_c& globalSet() { return glo_; }
    VeltranaTmp_c& editorState() { return tmp_; }
    VeltranaInst_c& instrument() { return rack_; }
    WaveROMVeltrana_c* waveObject(int k) const;
    VeltranaTone_c& voice(int v)
    {
        return tones_[static_cast<size_t>(std::clamp(v, 0, kVoices - 1))];
    }
    InBuffer2_c& effectBus(int j) { return effectBuses_[j]; }
    InBuffer2_c& hostOutputBus() { return hostOutputBus_; }

    // What the voices need of the plug-in.
    Synth* voiceSynth() override { return this; }
    VeltranaInst_c* voiceInstrument() override { return &rack_; }
    WaveROMVeltrana_c* voiceWave(int k) override { return waveObject(k); }
    InBuffer2_c* voiceBus(int j) override;
    const uint8_t* crossModFlags() override { return crossModFlags_; }
    Part_c* matrixModule() override { return &matrix_; }

    // What the matrix needs of the plug-in.
    int matrixFxType(int slot) const override;
    int matrixVoiceCount() const override { return kVoices; }
    Tone_c* matrixVoice(int i) override;
    const float* effectTickStream(int n) override;
    uint8_t* crossModFlagTable() override { return crossModFlags_; }

private:
    enum class VoiceModule
    {
        kGenerator,
        kEnvelope, // 0..11
        kLfo,      // 0..4
        kGlide,
    };

    void buildAudioRouting();
    void executeIdleCommand(const CmdEntry& record) override;
    // The switch itself: stop, store, reset, matrix relabel, refresh.
    void switchEffect(int slot, int type);
    // Entries 0..1228 of the parameter map: names, owners, display and
    // fixed flags of the host parameters.
    void fillHostParameters();
    // Entries 1229..2558: the editor's tags (VeltranaEditorTags.cpp), their
    // links, and the tags the undo history ignores.
    void fillEditorTags();
    void addParameterLinks();
    void addUndoExclusions();
    // Modules of the first voice and the matrix; null until they exist.
    Part_c* firstVoiceModule(VoiceModule kind, int index);
    // The reaction's steps by group; the deferred ones run together.
    bool needsUserInterfaceSide(Part_c* owner, int parameterIndex);
    void runDeferredReaction(int set, Part_c* owner, int parameterIndex);
    void runDeferredRecord(const CmdEntry& record);
    void reactIndicators(Part_c* owner, int parameterIndex);
    void reactEditorState(int set, Part_c* owner, int parameterIndex);
    void reactInstrumentSettings(int set, Part_c* owner, int parameterIndex);
    void reactStartupPreset(int set, Part_c* owner, int parameterIndex);
    void reactWaveMix(Part_c* owner, int parameterIndex);
    void copyArpSongLock(int set);
    // "Osc FM HP Mode" onto the generator of every voice.
    void applyFmHighPassMode(int part);
    // The curve editors' commands; false for another code.
    bool curveCommand(int code, int a, int b);
    // Command 145: opens the filter or waveform editor, or closes it when
    // that one shows.
    void toggleCurveEditor(bool filter);
    // Copy, paste or init of a module range (every fourth parameter) with
    // a range of the wave object's parameters.
    void copyPasteModule(int first, int last, int waveFirst, int waveLast, int osc, int action,
                         bool filter);
    // Commands 48 ("Mono") and 49 ("Poly"): the first press plays test
    // notes and arms the peak meter, the second measures and asks.
    void levelCheck(bool poly);
    // Saves the current program unstamped into its own file.
    void saveProgramBack();
    // The upgrade steps, each on the first instrument's program.
    void upgradeEnvelopeTimeAmounts();
    void upgradeUnipolarSlotAmounts();
    void upgradeChainedAmounts();
    void upgradeModWheelSub();
    void upgradeEffectDestinations();
    void upgradeEffectWet();
    void upgradeGlideRate();
    // An amount rewritten as int(a x factor x 10000 + 0.1) in single precision.
    void scaleSlotAmount(int slot, float factor);

    // Members in construction order.
    std::array<std::unique_ptr<WaveROMVeltrana_c>, kWaveObjects> waves_;
    VeltranaInst_c rack_;
    std::array<VeltranaTone_c, kVoices> tones_;
    VeltranaMatrix_c matrix_;
    InBuffer2_c voiceBuses_[kBuses];  // "DS Buf": 2 x 64 frames, written by the voices
    InBuffer2_c effectBuses_[kBuses]; // "Fx Buf": 64 frames; bus s feeds slot s, bus 6 mixes
    InBuffer2_c hostOutputBus_;       // "Host Out Buf": the host's output pair
    SoundIdDb soundIds_;              // "Veltrana\SoundIdDb.txt" below the plug-in's folder
    int lastQuickStep_ = -1;          // arpeggiator step refreshed last, -1 none
    VeltranaGlo_c glo_{this};
    VeltranaTmp_c tmp_{this};
    // Shared by the voices, which render one after another: the 24
    // effect-destination streams after the first 96 (each voice hands its
    // generator streams of its own; stream 95 here names the lead voice that
    // wrote the effect streams last); 10 values (one per control tick) each.
    std::array<float, VeltranaTone_c::kTickStreams * VeltranaTone_c::kTickStreamFloats>
        tickStreams_{};
    // Oscillator x 4 + cross-modulation route: set while a matrix slot drives it.
    uint8_t crossModFlags_[kCrossModFlags] = {};
    bool editorNotificationPending_ = false;
    // Per slot: a switch is queued and not yet made.
    std::array<std::atomic<bool>, kFxSlots> switchPending_{};
    uint8_t importComplete_ = 0;  // set before a batch load, cleared by a record nothing takes
    bool soundIdStamping_ = true; // program-file saves stamp a new Sound Id
    // Curve editing.
    FileList_c waveFiles_;
    FileList_c filterFiles_;
    FileMaskList_c waveMasks_{"vkg"};
    FileMaskList_c filterMasks_{"vkf"};
    LevelArray_c waveClipboard_{WavetableSet_c::kWaveEntries, true};
    LevelArray_c waveBlendSource_{WavetableSet_c::kWaveEntries, true};
    LevelArray_c filterClipboard_{WavetableSet_c::kFilterPoints, false};
    LevelArray_c filterBlendSource_{WavetableSet_c::kFilterPoints, false};
    // The load page: waveform or filter-shape files, into the blend source
    // or the oscillator, and the oscillator's wave object as it was opened.
    bool loadWaveforms_ = true;
    bool loadIntoBlend_ = false;
    int loadOscillator_ = 0;
    std::array<uint8_t, kLoadSnapshotBytes> loadSnapshot_{};
    int64_t loadSnapshotLength_ = 0;
    // Built after the voices, the matrix and the sound-identity database;
    // goes first, before the instrument its arpeggiator model refers to.
    std::unique_ptr<ForeignSoundImport> importModel_;
};
