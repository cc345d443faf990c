// Host-facing thunks and the dispatcher of the interface's first generation.
// The thunks find the object through AEffect::object and stop every
// exception at the boundary: a host must never unwind through plug-in code.
#include "platform/vst/AudioEffect.h"

#include "platform/vst/AEffEditor.h"

#include "platform/os/Utf16.h"

#include <cstring>

// The scan covers capacity bytes, one more than can be kept, so the cut can see whether the first
// dropped byte continues a character. With capacity 4, "Größe" gives the bytes G, r, C3, B6; byte
// 3 is a continuation, so the cut steps back to the lead byte at 2 and dst becomes "Gr". A null
// src gives an empty text.
void vstCopyText(char* dst, const char* src, size_t capacity)
{
    if (!dst || capacity == 0) return;
    size_t n = 0;
    if (src)
    {
        // Texts reach hosts as UTF-8: a cut keeps whole characters.
        n = os::utf8CutLength(std::string_view(src, strnlen(src, capacity)), capacity - 1);
    }
    // memmove allows src and dst to overlap. The test keeps a null src away from it.
    if (n > 0) std::memmove(dst, src, n);
    dst[n] = '\0';
}

namespace
{

// A record that fromAeffect rejects and an exception both answer 0, the same as an opcode nobody
// handles. After effClose the object is already deleted, so nothing here may touch effect or e
// once the dispatcher has returned.
VstIntPtr dispatchEffect(AEffect* e, VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr,
                         float opt)
{
    AudioEffect* effect = AudioEffect::fromAeffect(e);
    if (!effect) return 0;
    try
    {
        return effect->dispatcher(opcode, index, value, ptr, opt);
    }
    catch (...)
    {
        return 0;
    }
}

// The call has no result that could report a failure: an exception ends the block, and the outputs
// keep what process had written until then.
void processAccumulating(AEffect* e, float** inputs, float** outputs, VstInt32 frames)
{
    if (AudioEffect* effect = AudioEffect::fromAeffect(e))
    {
        try
        {
            effect->process(inputs, outputs, frames);
        }
        catch (...)
        {
        }
    }
}

void processReplacingThunk(AEffect* e, float** inputs, float** outputs, VstInt32 frames)
{
    if (AudioEffect* effect = AudioEffect::fromAeffect(e))
    {
        try
        {
            effect->processReplacing(inputs, outputs, frames);
        }
        catch (...)
        {
        }
    }
}

void setParameterThunk(AEffect* e, VstInt32 index, float value)
{
    if (AudioEffect* effect = AudioEffect::fromAeffect(e))
    {
        try
        {
            effect->setParameter(index, value);
        }
        catch (...)
        {
        }
    }
}

// An unknown record or an exception reads as 0.0.
float getParameterThunk(AEffect* e, VstInt32 index)
{
    if (AudioEffect* effect = AudioEffect::fromAeffect(e))
    {
        try
        {
            return effect->getParameter(index);
        }
        catch (...)
        {
        }
    }
    return 0.0f;
}

} // namespace

AudioEffect::AudioEffect(audioMasterCallback audioMaster, VstInt32 numPrograms, VstInt32 numParams)
    : audioMaster(audioMaster), numPrograms(numPrograms), numParams(numParams)
{
    // Must come before the assignments below. Fields not set there, such as the flags and the
    // initial delay, start at 0.
    std::memset(&cEffect, 0, sizeof(cEffect));
    cEffect.magic = kEffectMagic;
    cEffect.dispatcher = dispatchEffect;
    cEffect.process = processAccumulating;
    cEffect.setParameter = setParameterThunk;
    cEffect.getParameter = getParameterThunk;
    cEffect.numPrograms = numPrograms;
    cEffect.numParams = numParams;
    // Starting values only; a subclass changes them with setNumInputs and setNumOutputs.
    cEffect.numInputs = 1;
    cEffect.numOutputs = 2;
    cEffect.ioRatio = 1.0f;
    // this is an AudioEffect pointer here, exactly the type fromAeffect casts the void pointer
    // back to. A pointer to a derived class stored instead could have a different address under
    // multiple inheritance.
    cEffect.object = this;
    cEffect.uniqueID = vstFourCC('N', 'o', 'E', 'f');
    cEffect.version = 1;
    cEffect.processReplacing = processReplacingThunk;
}

AudioEffect::~AudioEffect()
{
    // The derived parts are gone by now, so an editor whose destructor calls virtual methods of
    // its effect reaches AudioEffect's versions, not the plug-in's.
    delete editor;
}

AudioEffect* AudioEffect::fromAeffect(AEffect* effect)
{
    // The magic number is checked before object is used, so a record without it is treated like a
    // null one.
    if (!effect || effect->magic != kEffectMagic) return nullptr;
    return static_cast<AudioEffect*>(effect->object);
}

VstIntPtr AudioEffect::dispatcher(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr,
                                  float opt)
{
    char scratch[kTextScratch];
    switch (opcode)
    {
    case effOpen:
        open();
        return 0;
    case effClose:
        // close runs while the whole object still exists. The delete requires an object created
        // with new, and it also ends the AEffect record, which is a member: the host's pointer is
        // invalid afterwards.
        close();
        delete this;
        return 1;
    case effSetProgram:
        // The range is tested on the full-width value, before the cast narrows it. With 16
        // programs 0 to 15 pass; anything else is ignored, and the answer is 0 either way.
        if (value >= 0 && value < numPrograms) setProgram(static_cast<VstInt32>(value));
        return 0;
    case effGetProgram:
        return getProgram();
    case effSetProgramName:
        if (!ptr) return 0;
        // setProgramName takes a writable pointer, so it gets a shortened copy and cannot change
        // the host's own text.
        vstCopyText(scratch, static_cast<const char*>(ptr), kVstMaxProgNameLen);
        setProgramName(scratch);
        return 1;
    case effGetProgramName:
        if (!ptr) return 0;
        // Zeroed first, so an override that writes nothing yields an empty name. The last byte is
        // set again after the call in case the override filled the whole buffer.
        std::memset(scratch, 0, sizeof(scratch));
        getProgramName(scratch);
        scratch[sizeof(scratch) - 1] = '\0';
        vstCopyText(static_cast<char*>(ptr), scratch, kVstMaxProgNameLen);
        return 1;
    case effGetParamLabel:
    case effGetParamDisplay:
    case effGetParamName:
        if (!ptr) return 0;
        std::memset(scratch, 0, sizeof(scratch));
        if (opcode == effGetParamLabel)
            getParameterLabel(index, scratch);
        else if (opcode == effGetParamDisplay)
            getParameterDisplay(index, scratch);
        else
            getParameterName(index, scratch);
        scratch[sizeof(scratch) - 1] = '\0';
        // The three parameter texts share one limit: an override may write up to kTextScratch
        // bytes, but the host receives at most kVstMaxLabelLen, terminator included.
        vstCopyText(static_cast<char*>(ptr), scratch, kVstMaxLabelLen);
        return 1;
    case effSetSampleRate:
        setSampleRate(opt);
        return 1;
    case effSetBlockSize:
        setBlockSize(static_cast<VstInt32>(value));
        return 1;
    // A nonzero value switches the plug-in on, zero switches it off.
    case effMainsChanged:
        if (value)
            resume();
        else
            suspend();
        return 1;
    case effEditGetRect:
        if (!editor || !ptr) return 0;
        return editor->getRect(static_cast<ERect**>(ptr)) ? 1 : 0;
    case effEditOpen:
        return editor && editor->openWindow(ptr) ? 1 : 0;
    case effEditClose:
        if (editor) editor->closeWindow();
        return editor ? 1 : 0;
    case effEditIdle:
        if (editor) editor->idle();
        return editor ? 1 : 0;
    case effGetChunk:
        if (!ptr) return 0;
        // A nonzero index asks for the single program, zero for the whole bank. The result is the
        // chunk's size in bytes, so the base version's 0 means no data.
        return getChunk(static_cast<void**>(ptr), index != 0);
    case effSetChunk:
        if (!ptr || value <= 0) return 0;
        return setChunk(ptr, static_cast<VstInt32>(value), index != 0);
    default:
        return 0;
    }
}

void AudioEffect::processReplacing(float**, float**, VstInt32) {}

void AudioEffect::process(float**, float**, VstInt32) {}

void AudioEffect::setParameter(VstInt32, float) {}

float AudioEffect::getParameter(VstInt32)
{
    return 0.0f;
}

void AudioEffect::setParameterAutomated(VstInt32 index, float value)
{
    // The value is set before the host hears of it, so a host that reads the parameter back during
    // the callback gets the new one.
    setParameter(index, value);
    callHost(audioMasterAutomate, index, 0, nullptr, value);
}

void AudioEffect::getParameterLabel(VstInt32, char* text)
{
    text[0] = '\0';
}

void AudioEffect::getParameterDisplay(VstInt32, char* text)
{
    text[0] = '\0';
}

void AudioEffect::getParameterName(VstInt32, char* text)
{
    text[0] = '\0';
}

void AudioEffect::setProgramName(char*) {}

void AudioEffect::getProgramName(char* name)
{
    name[0] = '\0';
}

VstInt32 AudioEffect::getChunk(void**, bool)
{
    return 0;
}

VstInt32 AudioEffect::setChunk(void*, VstInt32, bool)
{
    return 0;
}

void AudioEffect::setEditor(AEffEditor* newEditor)
{
    // The comparison keeps an editor that is registered twice from being deleted while still in
    // use. Passing null deletes the current editor and clears the flag.
    if (editor != newEditor) delete editor;
    editor = newEditor;
    setFlag(effFlagsHasEditor, editor != nullptr);
}

VstInt32 AudioEffect::getMasterVersion()
{
    const VstIntPtr version = callHost(audioMasterVersion);
    // No host, or an answer of zero or less, gives 0.
    return version > 0 ? static_cast<VstInt32>(version) : 0;
}

void AudioEffect::updateDisplay()
{
    callHost(audioMasterUpdateDisplay);
}

bool AudioEffect::beginEdit(VstInt32 index)
{
    return callHost(audioMasterBeginEdit, index) != 0;
}

bool AudioEffect::endEdit(VstInt32 index)
{
    return callHost(audioMasterEndEdit, index) != 0;
}

VstIntPtr AudioEffect::callHost(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr,
                                float opt)
{
    // Without a host each request answers 0, so callers need no test of their own but must accept
    // 0 as an answer. The record's address tells the host which plug-in is calling.
    return audioMaster ? audioMaster(&cEffect, opcode, index, value, ptr, opt) : 0;
}

void AudioEffect::setFlag(VstInt32 flag, bool state)
{
    if (state)
        cEffect.flags |= flag;
    else
        cEffect.flags &= ~flag;
}
