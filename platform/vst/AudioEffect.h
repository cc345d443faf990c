// The plug-in side of the VST 2.4 interface: owns the AEffect record the host
// sees, turns the host's calls (dispatcher, process, parameter access) into
// virtual operations, and wraps the host callback. No exception ever crosses
// into the host, and every text the host receives is written within the
// capacity the interface gives its buffer.
#pragma once

#include "platform/vst/VstAbi.h"

#include <cstddef>

class AEffEditor;

// Copies src into dst of capacity bytes (terminator included), cutting the
// text when it does not fit. Nothing happens for a null dst or capacity 0.
void vstCopyText(char* dst, const char* src, size_t capacity);

class AudioEffect
{
public:
    AudioEffect(audioMasterCallback audioMaster, VstInt32 numPrograms, VstInt32 numParams);
    virtual ~AudioEffect();
    AudioEffect(const AudioEffect&) = delete;
    AudioEffect& operator=(const AudioEffect&) = delete;

    AEffect* getAeffect() { return &cEffect; }
    static AudioEffect* fromAeffect(AEffect* effect);

    virtual VstIntPtr dispatcher(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr,
                                 float opt);

    virtual void open() {}
    virtual void close() {}
    virtual void suspend() {}
    virtual void resume() {}
    virtual void setSampleRate(float rate) { sampleRate = rate; }
    virtual void setBlockSize(VstInt32 frames) { blockSize = frames; }

    virtual void processReplacing(float** inputs, float** outputs, VstInt32 frames);
    virtual void process(float** inputs, float** outputs, VstInt32 frames);

    virtual void setParameter(VstInt32 index, float value);
    virtual float getParameter(VstInt32 index);
    virtual void setParameterAutomated(VstInt32 index, float value);
    // Texts go into buffers of at least kTextScratch bytes; the dispatcher
    // cuts them to what the host's buffer holds.
    virtual void getParameterLabel(VstInt32 index, char* text);
    virtual void getParameterDisplay(VstInt32 index, char* text);
    virtual void getParameterName(VstInt32 index, char* text);

    virtual void setProgram(VstInt32 program) { curProgram = program; }
    virtual VstInt32 getProgram() { return curProgram; }
    virtual void setProgramName(char* name);
    virtual void getProgramName(char* name);

    virtual VstInt32 getChunk(void** data, bool isPreset);
    virtual VstInt32 setChunk(void* data, VstInt32 byteSize, bool isPreset);

    float getSampleRate() const { return sampleRate; }
    VstInt32 getBlockSize() const { return blockSize; }
    AEffEditor* getEditor() const { return editor; }
    // Takes ownership; the has-editor flag follows the editor's presence.
    void setEditor(AEffEditor* newEditor);

    void setUniqueID(VstInt32 id) { cEffect.uniqueID = id; }
    void setNumInputs(VstInt32 inputs) { cEffect.numInputs = inputs; }
    void setNumOutputs(VstInt32 outputs) { cEffect.numOutputs = outputs; }
    void canProcessReplacing(bool state = true) { setFlag(effFlagsCanReplacing, state); }
    void programsAreChunks(bool state = true) { setFlag(effFlagsProgramChunks, state); }
    void setInitialDelay(VstInt32 frames) { cEffect.initialDelay = frames; }

    // Host services. Without a host (a test's object) there are none.
    bool hasHost() const { return audioMaster != nullptr; }
    VstInt32 getMasterVersion();
    void updateDisplay();
    virtual bool beginEdit(VstInt32 index);
    virtual bool endEdit(VstInt32 index);

    // Scratch size handed to the text operations above.
    static constexpr size_t kTextScratch = 256;

protected:
    VstIntPtr callHost(VstInt32 opcode, VstInt32 index = 0, VstIntPtr value = 0,
                       void* ptr = nullptr, float opt = 0.0f);
    void setFlag(VstInt32 flag, bool state);

    audioMasterCallback audioMaster; // null when built without a host
    AEffEditor* editor = nullptr;    // owned
    float sampleRate = 44100.0f;     // Hz
    VstInt32 blockSize = 1024;       // frames
    VstInt32 numPrograms;
    VstInt32 numParams;
    VstInt32 curProgram = 0;
    AEffect cEffect;
};
