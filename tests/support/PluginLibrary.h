// The built plug-in, loaded with dlopen exactly as a host loads it, and one
// instance of it driven through its AEffect record only.
#pragma once

#include "platform/vst/VstAbi.h"

#include <memory>
#include <string>
#include <vector>

namespace testsupport
{

using PluginEntry = AEffect* (*)(audioMasterCallback);

class PluginLibrary
{
public:
    explicit PluginLibrary(const std::string& path = VELTRANA_PLUGIN_PATH);
    ~PluginLibrary();
    PluginLibrary(const PluginLibrary&) = delete;
    PluginLibrary& operator=(const PluginLibrary&) = delete;

    bool loaded() const { return handle != nullptr; }
    const std::string& error() const { return loadError; }
    PluginEntry entry(const char* name) const; // "main" or "VSTPluginMain"

private:
    void* handle = nullptr;
    std::string loadError;
};

// One plug-in instance; closed (effClose) when destroyed unless released.
class PluginInstance
{
public:
    explicit PluginInstance(AEffect* effect) : effect(effect) {}
    ~PluginInstance();
    PluginInstance(const PluginInstance&) = delete;
    PluginInstance& operator=(const PluginInstance&) = delete;

    AEffect* get() const { return effect; }
    VstIntPtr dispatch(VstInt32 opcode, VstInt32 index = 0, VstIntPtr value = 0,
                       void* ptr = nullptr, float opt = 0.0f) const;
    // A text answer read from a 256-byte buffer, and the answer itself.
    std::string text(VstInt32 opcode, VstInt32 index = 0, VstIntPtr value = 0) const;

    // Renders frames into numOutputs channels pre-filled with fill; returns
    // the channels.
    std::vector<std::vector<float>> render(VstInt32 frames, float fill = 0.5f,
                                           bool replacing = true) const;
    void close();

private:
    AEffect* effect;
};

// A new instance from the library's VSTPluginMain, not yet opened; null, with
// a test failure saying why, when the library or its entry is missing.
std::unique_ptr<PluginInstance> newInstance(const PluginLibrary& library);
// The same, started as a host starts one: opened, told the rate and (unless
// block is 0) the block size, and resumed.
std::unique_ptr<PluginInstance> startInstance(const PluginLibrary& library, float rate = 44100.0f,
                                              VstInt32 block = 256);

} // namespace testsupport
