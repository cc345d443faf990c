// The VST 2.4 binary interface as a host and a plug-in see it: the effect
// record, the entry and callback signatures, the opcodes both ways, events,
// time information, pin properties and the editor rectangle. Numeric values
// and field orders are the interface's; every record is laid out exactly as
// hosts expect on x86 and x86_64 (natural alignment, no packing).
#pragma once

#include <cstdint>

using VstInt16 = int16_t;
using VstInt32 = int32_t;
using VstIntPtr = intptr_t;

// Declared ahead because the callback types below take an AEffect pointer while the record itself
// holds pointers of those types.
struct AEffect;

using audioMasterCallback = VstIntPtr (*)(AEffect* effect, VstInt32 opcode, VstInt32 index,
                                          VstIntPtr value, void* ptr, float opt);
using AEffectDispatcherProc = VstIntPtr (*)(AEffect* effect, VstInt32 opcode, VstInt32 index,
                                            VstIntPtr value, void* ptr, float opt);
using AEffectProcessProc = void (*)(AEffect* effect, float** inputs, float** outputs,
                                    VstInt32 sampleFrames);
using AEffectProcessDoubleProc = void (*)(AEffect* effect, double** inputs, double** outputs,
                                          VstInt32 sampleFrames);
using AEffectSetParameterProc = void (*)(AEffect* effect, VstInt32 index, float parameter);
using AEffectGetParameterProc = float (*)(AEffect* effect, VstInt32 index);

// Four characters as one word, the first character in the most significant byte.
constexpr VstInt32 vstFourCC(char a, char b, char c, char d)
{
    // Each character goes through unsigned char first: a plain char of 0x80 or above may be
    // negative, and its sign extension would fill the bytes above it with ones. The shifts are
    // done unsigned so the top byte can set bit 31 without signed overflow.
    return static_cast<VstInt32>((static_cast<uint32_t>(static_cast<unsigned char>(a)) << 24) |
                                 (static_cast<uint32_t>(static_cast<unsigned char>(b)) << 16) |
                                 (static_cast<uint32_t>(static_cast<unsigned char>(c)) << 8) |
                                 static_cast<uint32_t>(static_cast<unsigned char>(d)));
}

// The letters are 0x56, 0x73, 0x74 and 0x50, so the word is 0x56737450.
constexpr VstInt32 kEffectMagic = vstFourCC('V', 's', 't', 'P');
constexpr VstInt32 kVstVersion = 2400;

// The record a plug-in fills and hands to the host, which then calls through its function pointers
// and reads its counts directly. Field order and types fix every offset, so nothing may be
// inserted, reordered or resized. With 8-byte pointers the fields run from magic at 0 to future at
// 136, ending at 192; with 4-byte pointers future starts at 88 and the record ends at 144.
struct AEffect
{
    VstInt32 magic;
    // At offset 8 on x86_64, after four bytes of padding behind magic; at offset 4 on x86.
    AEffectDispatcherProc dispatcher;
    // Adds to what the output buffers already hold, whereas processReplacing overwrites them.
    AEffectProcessProc process; // accumulating form
    AEffectSetParameterProc setParameter;
    AEffectGetParameterProc getParameter;
    // The four counts are plain data, read by the host without a call.
    VstInt32 numPrograms;
    VstInt32 numParams;
    VstInt32 numInputs;
    VstInt32 numOutputs;
    // A combination of VstAEffectFlags bits. The pointer-sized field after it makes the compiler
    // add four bytes of padding here on x86_64.
    VstInt32 flags;
    VstIntPtr resvd1;
    VstIntPtr resvd2;
    // Latency in sample frames, which a host uses to line this effect up with other tracks.
    VstInt32 initialDelay;
    VstInt32 realQualities;
    VstInt32 offQualities;
    float ioRatio;
    // For the plug-in's own use, typically a pointer back to its C++ object, since the callbacks
    // receive only the AEffect.
    void* object;
    void* user;
    // Identifies the plug-in to hosts, so changing it makes saved projects lose track of the
    // plug-in.
    VstInt32 uniqueID;
    VstInt32 version;
    AEffectProcessProc processReplacing;
    AEffectProcessDoubleProc processDoubleReplacing;
    // Padding that brings the record to its full size; a field added to the record would have to
    // be taken out of these 56 bytes.
    char future[56];
};

// Bit positions are fixed by the interface and have gaps, so each one is written out as a shift.
enum VstAEffectFlags : VstInt32
{
    effFlagsHasEditor = 1 << 0,
    effFlagsCanReplacing = 1 << 4,
    effFlagsProgramChunks = 1 << 5,
    effFlagsIsSynth = 1 << 8,
    effFlagsNoSoundInStop = 1 << 9,
    // Announces processDoubleReplacing, as effFlagsCanReplacing announces processReplacing.
    effFlagsCanDoubleReplacing = 1 << 12,
};

// Host -> plug-in.
enum AEffectOpcodes : VstInt32
{
    // Only this first value is written; the others follow by counting, so effEditOpen is 14,
    // effProcessEvents is 25 and effGetNumMidiOutputChannels is 79. Inserting, removing or moving
    // an entry would renumber every opcode after it and break the match with hosts, so unused
    // opcodes keep their place.
    effOpen = 0,
    effClose,
    effSetProgram,
    effGetProgram,
    effSetProgramName,
    effGetProgramName,
    effGetParamLabel,
    effGetParamDisplay,
    effGetParamName,
    effGetVu,
    effSetSampleRate,
    effSetBlockSize,
    effMainsChanged,
    // The answer is an ERect pointer stored through ptr, so the rectangle must outlive the call.
    effEditGetRect,
    effEditOpen,
    effEditClose,
    effEditDraw,
    effEditMouse,
    effEditKey,
    effEditIdle,
    effEditTop,
    effEditSleep,
    effIdentify,
    // The plug-in stores the address of its own data through ptr and returns the byte count, so
    // that memory must stay valid after the call returns.
    effGetChunk,
    effSetChunk,
    // Carries a VstEvents list in ptr.
    effProcessEvents,
    effCanBeAutomated,
    effString2Parameter,
    effGetNumProgramCategories,
    effGetProgramNameIndexed,
    effCopyProgram,
    effConnectInput,
    effConnectOutput,
    effGetInputProperties,
    effGetOutputProperties,
    effGetPlugCategory,
    effGetCurrentPosition,
    effGetDestinationBuffer,
    effOfflineNotify,
    effOfflinePrepare,
    effOfflineRun,
    effProcessVarIo,
    effSetSpeakerArrangement,
    effSetBlockSizeAndSampleRate,
    effSetBypass,
    effGetEffectName,
    effGetErrorText,
    effGetVendorString,
    effGetProductString,
    effGetVendorVersion,
    effVendorSpecific,
    effCanDo,
    effGetTailSize,
    effIdle,
    effGetIcon,
    effSetViewPosition,
    effGetParameterProperties,
    effKeysRequired,
    effGetVstVersion,
    effEditKeyDown,
    effEditKeyUp,
    effSetEditKnob,
    effGetMidiProgramName,
    effGetCurrentMidiProgram,
    effGetMidiProgramCategory,
    effHasMidiProgramsChanged,
    effGetMidiKeyName,
    effBeginSetProgram,
    effEndSetProgram,
    effGetSpeakerArrangement,
    effShellGetNextPlugin,
    effStartProcess,
    effStopProcess,
    effSetTotalSampleToProcess,
    effSetPanLaw,
    effBeginLoadBank,
    effBeginLoadProgram,
    effSetProcessPrecision,
    effGetNumMidiInputChannels,
    effGetNumMidiOutputChannels,
};

// Plug-in -> host.
enum AudioMasterOpcodes : VstInt32
{
    audioMasterAutomate = 0,
    // Can be asked with a null effect before any AEffect exists; the plug-in entry does this and
    // gives up when the answer is 0.
    audioMasterVersion = 1,
    audioMasterCurrentId = 2,
    audioMasterIdle = 3,
    audioMasterPinConnected = 4,
    // The number 5 is skipped, which is why this list spells out its values instead of counting.
    audioMasterWantMidi = 6,
    // The answer is a VstTimeInfo pointer cast to VstIntPtr.
    audioMasterGetTime = 7,
    audioMasterProcessEvents = 8,
    audioMasterSetTime = 9,
    audioMasterTempoAt = 10,
    audioMasterGetNumAutomatableParameters = 11,
    audioMasterGetParameterQuantization = 12,
    audioMasterIOChanged = 13,
    audioMasterNeedIdle = 14,
    audioMasterSizeWindow = 15,
    audioMasterGetSampleRate = 16,
    audioMasterGetBlockSize = 17,
    audioMasterGetInputLatency = 18,
    audioMasterGetOutputLatency = 19,
    audioMasterGetPreviousPlug = 20,
    audioMasterGetNextPlug = 21,
    audioMasterWillReplaceOrAccumulate = 22,
    audioMasterGetCurrentProcessLevel = 23,
    audioMasterGetAutomationState = 24,
    audioMasterOfflineStart = 25,
    audioMasterOfflineRead = 26,
    audioMasterOfflineWrite = 27,
    audioMasterOfflineGetCurrentPass = 28,
    audioMasterOfflineGetCurrentMetaPass = 29,
    audioMasterSetOutputSampleRate = 30,
    audioMasterGetOutputSpeakerArrangement = 31,
    audioMasterGetVendorString = 32,
    audioMasterGetProductString = 33,
    audioMasterGetVendorVersion = 34,
    audioMasterVendorSpecific = 35,
    audioMasterSetIcon = 36,
    audioMasterCanDo = 37,
    audioMasterGetLanguage = 38,
    audioMasterOpenWindow = 39,
    audioMasterCloseWindow = 40,
    audioMasterGetDirectory = 41,
    audioMasterUpdateDisplay = 42,
    audioMasterBeginEdit = 43,
    audioMasterEndEdit = 44,
    audioMasterOpenFileSelector = 45,
    audioMasterCloseFileSelector = 46,
    audioMasterEditFile = 47,
    audioMasterGetChunkFile = 48,
    audioMasterGetInputSpeakerArrangement = 49,
};

// Text capacities, terminator included.
constexpr int kVstMaxProgNameLen = 24;
// Room for seven characters and the terminator.
constexpr int kVstMaxParamStrLen = 8;
constexpr int kVstMaxVendorStrLen = 64;
constexpr int kVstMaxProductStrLen = 64;
constexpr int kVstMaxEffectNameLen = 32;
constexpr int kVstMaxLabelLen = 64;
constexpr int kVstMaxShortLabelLen = 8;

// Counted from 0, so the order is part of the interface: kPlugCategSynth is 2 and
// kPlugCategGenerator is 11.
enum VstPlugCategory : VstInt32
{
    kPlugCategUnknown = 0,
    kPlugCategEffect,
    kPlugCategSynth,
    kPlugCategAnalysis,
    kPlugCategMastering,
    kPlugCategSpacializer,
    kPlugCategRoomFx,
    kPlugSurroundFx,
    kPlugCategRestoration,
    kPlugCategOfflineProcess,
    kPlugCategShell,
    kPlugCategGenerator,
};

// Selects how a VstEvent is to be read. The numbers between the two are not used here.
enum VstEventTypes : VstInt32
{
    kVstMidiType = 1,
    kVstSysExType = 6,
};

// The common head of an event: type says which concrete record the pointer really leads to. For
// kVstMidiType that is VstMidiEvent, which begins with the same four fields and has the same 32
// bytes.
struct VstEvent
{
    VstInt32 type;
    VstInt32 byteSize;
    // Offset in sample frames from the start of the block, which lets an event take effect inside
    // a block.
    VstInt32 deltaFrames;
    VstInt32 flags;
    char data[16];
};

// A header with a variable-length tail. To hold more than two events, allocate extra pointers
// behind the record; sizeof covers two only.
struct VstEvents
{
    VstInt32 numEvents;
    VstIntPtr reserved;
    // Pointers, not events, so entries of different kinds can share one list. Loop up to numEvents
    // and not to the declared bound.
    VstEvent* events[2]; // really numEvents entries
};

// Must keep its first four fields in step with VstEvent, because receivers cast between the two
// after checking type.
struct VstMidiEvent
{
    VstInt32 type;
    VstInt32 byteSize;
    VstInt32 deltaFrames;
    VstInt32 flags;
    VstInt32 noteLength;
    VstInt32 noteOffset;
    // The raw MIDI bytes, status byte first. They are plain char, so a status such as 0x90 reads
    // as negative where char is signed; mask with 0xFF before comparing.
    char midiData[4];
    char detune;
    char noteOffVelocity;
    char reserved1;
    char reserved2;
};

enum VstMidiEventFlags : VstInt32
{
    kVstMidiEventIsRealtime = 1 << 0,
};

// Eight doubles and six 32-bit integers, 64 + 24 = 88 bytes without padding. Fields such as tempo
// or ppqPos mean something only when the matching valid bit in flags is set.
struct VstTimeInfo
{
    double samplePos;
    double sampleRate;
    double nanoSeconds;
    double ppqPos;
    double tempo;
    double barStartPos;
    double cycleStartPos;
    double cycleEndPos;
    VstInt32 timeSigNumerator;
    VstInt32 timeSigDenominator;
    VstInt32 smpteOffset;
    VstInt32 smpteFrameRate;
    VstInt32 samplesToNextClock;
    VstInt32 flags;
};

// The low bits report transport and automation state; bits 8 to 15 say which fields of VstTimeInfo
// hold usable values.
enum VstTimeInfoFlags : VstInt32
{
    kVstTransportChanged = 1,
    kVstTransportPlaying = 1 << 1,
    kVstTransportCycleActive = 1 << 2,
    kVstTransportRecording = 1 << 3,
    kVstAutomationWriting = 1 << 6,
    kVstAutomationReading = 1 << 7,
    kVstNanosValid = 1 << 8,
    kVstPpqPosValid = 1 << 9,
    kVstTempoValid = 1 << 10,
    kVstBarsValid = 1 << 11,
    kVstCyclePosValid = 1 << 12,
    kVstTimeSigValid = 1 << 13,
    kVstSmpteValid = 1 << 14,
    kVstClockValid = 1 << 15,
};

// The sizes add up to 64 + 4 + 4 + 8 + 48 = 128, so changing either label capacity would break the
// layout.
struct VstPinProperties
{
    char label[kVstMaxLabelLen];
    VstInt32 flags;
    VstInt32 arrangementType;
    char shortLabel[kVstMaxShortLabelLen];
    char future[48];
};

enum VstPinPropertiesFlags : VstInt32
{
    kVstPinIsActive = 1 << 0,
    kVstPinIsStereo = 1 << 1,
    kVstPinUseSpeaker = 1 << 2,
};

// The order is top, left, bottom, right, unlike the Windows RECT, which starts with left. Width is
// right minus left, height is bottom minus top.
struct ERect
{
    VstInt16 top;
    VstInt16 left;
    VstInt16 bottom;
    VstInt16 right;
};

// A key event of effEditKeyDown / effEditKeyUp: the character (index), the
// virtual key (value) and the modifier bits (opt).
struct VstKeyCode
{
    VstInt32 character;
    unsigned char virt;     // VstVirtualKey, 0 for a plain character
    unsigned char modifier; // VstModifierKey bits
};

// Counted from 1, leaving 0 for no virtual key: VKEY_NUMPAD0 is 24, VKEY_F1 is 40 and VKEY_EQUALS
// is 57. The order must not change.
enum VstVirtualKey : unsigned char
{
    VKEY_BACK = 1,
    VKEY_TAB,
    VKEY_CLEAR,
    VKEY_RETURN,
    VKEY_PAUSE,
    VKEY_ESCAPE,
    VKEY_SPACE,
    VKEY_NEXT,
    VKEY_END,
    VKEY_HOME,
    VKEY_LEFT,
    VKEY_UP,
    VKEY_RIGHT,
    VKEY_DOWN,
    VKEY_PAGEUP,
    VKEY_PAGEDOWN,
    VKEY_SELECT,
    VKEY_PRINT,
    VKEY_ENTER,
    VKEY_SNAPSHOT,
    VKEY_INSERT,
    VKEY_DELETE,
    VKEY_HELP,
    VKEY_NUMPAD0,
    VKEY_NUMPAD1,
    VKEY_NUMPAD2,
    VKEY_NUMPAD3,
    VKEY_NUMPAD4,
    VKEY_NUMPAD5,
    VKEY_NUMPAD6,
    VKEY_NUMPAD7,
    VKEY_NUMPAD8,
    VKEY_NUMPAD9,
    VKEY_MULTIPLY,
    VKEY_ADD,
    VKEY_SEPARATOR,
    VKEY_SUBTRACT,
    VKEY_DECIMAL,
    VKEY_DIVIDE,
    VKEY_F1,
    VKEY_F2,
    VKEY_F3,
    VKEY_F4,
    VKEY_F5,
    VKEY_F6,
    VKEY_F7,
    VKEY_F8,
    VKEY_F9,
    VKEY_F10,
    VKEY_F11,
    VKEY_F12,
    VKEY_NUMLOCK,
    VKEY_SCROLL,
    VKEY_SHIFT,
    VKEY_CONTROL,
    VKEY_ALT,
    VKEY_EQUALS,
};

// Separate bits, so shift with control arrives as 1 + 8 = 9.
enum VstModifierKey : unsigned char
{
    MODIFIER_SHIFT = 1 << 0,
    MODIFIER_ALTERNATE = 1 << 1,
    MODIFIER_COMMAND = 1 << 2,
    MODIFIER_CONTROL = 1 << 3,
};

// These checks stop the build when a type, order or packing change alters a record's size.
// Swapping two fields of equal size passes them unnoticed.
static_assert(sizeof(VstTimeInfo) == 88, "VstTimeInfo layout");
static_assert(sizeof(VstMidiEvent) == 32, "VstMidiEvent layout");
static_assert(sizeof(VstPinProperties) == 128, "VstPinProperties layout");
static_assert(sizeof(ERect) == 8, "ERect layout");
static_assert(sizeof(AEffect) == (sizeof(void*) == 8 ? 192 : 144), "AEffect layout");
