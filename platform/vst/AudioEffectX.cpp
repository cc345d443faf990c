// Dispatcher of the second generation. Text answers are produced in a
// scratch buffer and cut to the capacity the interface gives the host's
// buffer, so no override can overrun what the host handed in.
#include "platform/vst/AudioEffectX.h"

#include "platform/vst/AEffEditor.h"

#include <cstring>

AudioEffectX::AudioEffectX(audioMasterCallback audioMaster, VstInt32 numPrograms,
                           VstInt32 numParams)
    : AudioEffect(audioMaster, numPrograms, numParams)
{
}

// Answers the opcodes this generation adds and hands the rest to AudioEffect::dispatcher. A
// subclass that overrides this has to pass on what it does not handle, or opening, programs,
// parameters and the editor stop working.
VstIntPtr AudioEffectX::dispatcher(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr,
                                   float opt)
{
    char scratch[kTextScratch];
    // The call through a member pointer is still virtual, so naming AudioEffectX::getEffectName
    // reaches a subclass's override. When the operation returns false the host's buffer stays
    // untouched and the answer is 0.
    auto textAnswer = [&](bool (AudioEffectX::*op)(char*), size_t capacity) -> VstIntPtr
    {
        if (!ptr) return 0;
        std::memset(scratch, 0, sizeof(scratch));
        const bool done = (this->*op)(scratch);
        scratch[sizeof(scratch) - 1] = '\0';
        if (done) vstCopyText(static_cast<char*>(ptr), scratch, capacity);
        return done ? 1 : 0;
    };

    switch (opcode)
    {
    case effProcessEvents:
        return processEvents(static_cast<VstEvents*>(ptr));
    case effCanBeAutomated:
        return canParameterBeAutomated(index) ? 1 : 0;
    case effGetProgramNameIndexed:
    {
        if (!ptr) return 0;
        std::memset(scratch, 0, sizeof(scratch));
        // The arguments swap places here: value carries the category and index the program. Unlike
        // textAnswer, the text is copied even on false, so the base version leaves the host an
        // empty name.
        const bool done = getProgramNameIndexed(static_cast<VstInt32>(value), index, scratch);
        scratch[sizeof(scratch) - 1] = '\0';
        vstCopyText(static_cast<char*>(ptr), scratch, kVstMaxProgNameLen);
        return done ? 1 : 0;
    }
    case effGetInputProperties:
        // Overrides can rely on a non-null properties pointer, since a null one answers 0 before
        // they are called.
        return ptr && getInputProperties(index, static_cast<VstPinProperties*>(ptr)) ? 1 : 0;
    case effGetOutputProperties:
        return ptr && getOutputProperties(index, static_cast<VstPinProperties*>(ptr)) ? 1 : 0;
    case effGetPlugCategory:
        return getPlugCategory();
    case effSetBlockSizeAndSampleRate:
        // One opcode carries both settings, the block size in value and the rate in opt. Both go
        // through the same virtual setters as the separate opcodes, so an override sees them
        // either way.
        setBlockSize(static_cast<VstInt32>(value));
        setSampleRate(opt);
        return 1;
    case effGetEffectName:
        return textAnswer(&AudioEffectX::getEffectName, kVstMaxEffectNameLen);
    case effGetVendorString:
        return textAnswer(&AudioEffectX::getVendorString, kVstMaxVendorStrLen);
    case effGetProductString:
        return textAnswer(&AudioEffectX::getProductString, kVstMaxProductStrLen);
    case effGetVendorVersion:
        return getVendorVersion();
    case effVendorSpecific:
        return vendorSpecific(index, value, ptr, opt);
    case effCanDo:
        // 0 stands for "don't know", which is also the answer to a missing text.
        return ptr ? canDo(static_cast<char*>(ptr)) : 0;
    case effGetTailSize:
        return getGetTailSize();
    case effIdle:
        return fxIdle();
    case effGetVstVersion:
        return getVstVersion();
    case effGetNumMidiInputChannels:
        return getNumMidiInputChannels();
    case effGetNumMidiOutputChannels:
        return getNumMidiOutputChannels();
    case effEditKeyDown:
    case effEditKeyUp:
    {
        AEffEditor* ed = getEditor();
        if (!ed) return 0;
        // opt carries the modifier bits; a value outside a byte means none.
        const unsigned char modifier =
            opt >= 0.0f && opt < 256.0f ? static_cast<unsigned char>(opt) : 0;
        // Converting a float that does not fit a byte is undefined in C++, hence the range test:
        // 2.0 gives 2, while 300.0, -1.0 and NaN, which fails both comparisons, give 0. The key is
        // a local copy, so changes the editor makes to it do not reach the host.
        VstKeyCode key{index, static_cast<unsigned char>(value), modifier};
        const bool used = opcode == effEditKeyDown ? ed->onKeyDown(key) : ed->onKeyUp(key);
        return used ? 1 : 0;
    }
    case effSetEditKnob:
        return getEditor() && getEditor()->setKnobMode(static_cast<VstInt32>(value)) ? 1 : 0;
    default:
        // effClose ends up here and deletes this object, so nothing may touch a member after the
        // call returns.
        return AudioEffect::dispatcher(opcode, index, value, ptr, opt);
    }
}

void AudioEffectX::resume()
{
    // Depends on isSynth having been called before the plug-in is switched on. A subclass that
    // overrides resume must call this version to keep the request.
    if (cEffect.flags & effFlagsIsSynth) wantEvents(1);
}

VstInt32 AudioEffectX::processEvents(VstEvents*)
{
    return 0;
}

bool AudioEffectX::canParameterBeAutomated(VstInt32)
{
    // All parameters count as automatable unless a subclass says otherwise.
    return true;
}

bool AudioEffectX::getProgramNameIndexed(VstInt32, VstInt32, char* text)
{
    text[0] = '\0';
    return false;
}

bool AudioEffectX::getInputProperties(VstInt32, VstPinProperties*)
{
    return false;
}

bool AudioEffectX::getOutputProperties(VstInt32, VstPinProperties*)
{
    return false;
}

VstPlugCategory AudioEffectX::getPlugCategory()
{
    // Follows the flag that isSynth sets; an effect has to override this to report a more exact
    // category.
    return (cEffect.flags & effFlagsIsSynth) ? kPlugCategSynth : kPlugCategUnknown;
}

bool AudioEffectX::getEffectName(char*)
{
    return false;
}

bool AudioEffectX::getVendorString(char*)
{
    return false;
}

bool AudioEffectX::getProductString(char*)
{
    return false;
}

VstInt32 AudioEffectX::getVendorVersion()
{
    return 0;
}

VstIntPtr AudioEffectX::vendorSpecific(VstInt32, VstIntPtr, void*, float)
{
    return 0;
}

VstInt32 AudioEffectX::canDo(char*)
{
    return 0;
}

VstInt32 AudioEffectX::getGetTailSize()
{
    return 0;
}

VstInt32 AudioEffectX::fxIdle()
{
    return 0;
}

VstInt32 AudioEffectX::getVstVersion()
{
    return kVstVersion;
}

VstInt32 AudioEffectX::getNumMidiInputChannels()
{
    return 0;
}

VstInt32 AudioEffectX::getNumMidiOutputChannels()
{
    return 0;
}

bool AudioEffectX::wantEvents(VstInt32 filter)
{
    // The filter travels in the callback's value argument; index is unused and stays 0.
    return callHost(audioMasterWantMidi, 0, filter) != 0;
}

// The value 1 asks about an output pin rather than an input. callHost also gives 0 without a host,
// so outputs then count as connected.
bool AudioEffectX::isOutputConnected(VstInt32 output)
{
    // The host answers 0 for a connected pin.
    return callHost(audioMasterPinConnected, output, 1) == 0;
}

VstTimeInfo* AudioEffectX::getTimeInfo(VstInt32 filter)
{
    // The host returns the address of its own time record as an integer. It is null without a host
    // or when the host has no time to give, so callers must test it, and they must not free it.
    return reinterpret_cast<VstTimeInfo*>(callHost(audioMasterGetTime, 0, filter));
}

bool AudioEffectX::sendVstEventsToHost(VstEvents* events)
{
    // Only an answer of exactly 1 counts as delivered; null events are not sent at all.
    return events && callHost(audioMasterProcessEvents, 0, 0, events) == 1;
}

bool AudioEffectX::ioChanged()
{
    return callHost(audioMasterIOChanged) != 0;
}

bool AudioEffectX::getHostVendorString(char* text)
{
    return hostText(audioMasterGetVendorString, text);
}

bool AudioEffectX::getHostProductString(char* text)
{
    return hostText(audioMasterGetProductString, text);
}

VstInt32 AudioEffectX::getHostVendorVersion()
{
    return static_cast<VstInt32>(callHost(audioMasterGetVendorVersion));
}

VstInt32 AudioEffectX::canHostDo(const char* text)
{
    // The cast is needed because the callback takes a plain void pointer. The number is passed on
    // unchanged, and windowResized accepts only 1 as a yes.
    return static_cast<VstInt32>(callHost(audioMasterCanDo, 0, 0, const_cast<char*>(text)));
}

bool AudioEffectX::sizeWindow(VstInt32 width, VstInt32 height)
{
    // Width goes out as index and height as value.
    return callHost(audioMasterSizeWindow, width, height) != 0;
}

// text holds kVstMaxProductStrLen bytes. The host gets a larger zeroed buffer
// of its own: some hosts write past the interface's 64 characters.
bool AudioEffectX::hostText(VstInt32 opcode, char* text)
{
    char answer[kTextScratch] = {};
    const bool known = callHost(opcode, 0, 0, answer) != 0;
    answer[sizeof(answer) - 1] = '\0';
    // An unanswered request empties text instead of leaving its old content, even if the host
    // wrote something into answer. A known text longer than 63 bytes is cut at a whole character.
    vstCopyText(text, known ? answer : "", kVstMaxProductStrLen);
    return known;
}
