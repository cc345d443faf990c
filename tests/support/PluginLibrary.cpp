/*
 * Loads a plug-in binary at run time and drives it through its VST 2 entry points as a host would.
 * startInstance builds on newInstance, which looks up the entry function and wraps the effect it
 * returns. The library must outlive its instances, since closing one still calls into the loaded
 * code.
 */
#include "PluginLibrary.h"

#include "FakeHost.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstring>

namespace testsupport
{

PluginLibrary::PluginLibrary(const std::string& path)
{
    handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) loadError = dlerror();
}

PluginLibrary::~PluginLibrary()
{
    if (handle) dlclose(handle);
}

PluginEntry PluginLibrary::entry(const char* name) const
{
    return handle ? reinterpret_cast<PluginEntry>(dlsym(handle, name)) : nullptr;
}

PluginInstance::~PluginInstance()
{
    close();
}

void PluginInstance::close()
{
    if (effect) effect->dispatcher(effect, effClose, 0, 0, nullptr, 0.0f);
    // Makes a second close, such as the destructor's after an explicit one, do nothing. The other
    // calls use the pointer unchecked, so none may follow.
    effect = nullptr;
}

VstIntPtr PluginInstance::dispatch(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr,
                                   float opt) const
{
    return effect->dispatcher(effect, opcode, index, value, ptr, opt);
}

std::string PluginInstance::text(VstInt32 opcode, VstInt32 index, VstIntPtr value) const
{
    char buffer[256];
    std::memset(buffer, 0, sizeof(buffer));
    dispatch(opcode, index, value, buffer);
    buffer[sizeof(buffer) - 1] = '\0';
    return buffer;
}

std::vector<std::vector<float>> PluginInstance::render(VstInt32 frames, float fill,
                                                       bool replacing) const
{
    const int channels = effect->numOutputs;
    // With frames of 0 or less each channel still gets one sample of fill, so the pointers stay
    // valid and a stray write shows; frames itself is passed on unchanged.
    std::vector<std::vector<float>> out(channels,
                                        std::vector<float>(frames > 0 ? frames : 1, fill));
    std::vector<float*> pointers(channels);
    for (int i = 0; i < channels; ++i)
        pointers[i] = out[i].data();
    if (replacing)
        effect->processReplacing(effect, nullptr, pointers.data(), frames);
    else
        effect->process(effect, nullptr, pointers.data(), frames);
    return out;
}

std::unique_ptr<PluginInstance> newInstance(const PluginLibrary& library)
{
    if (!library.loaded())
    {
        // Marks the test as failed without stopping it, so callers must cope with the null result.
        ADD_FAILURE() << library.error();
        return nullptr;
    }
    const PluginEntry entry = library.entry("VSTPluginMain");
    AEffect* effect = entry ? entry(FakeHost::callback()) : nullptr;
    if (!effect)
    {
        ADD_FAILURE() << "VSTPluginMain gave no plug-in";
        return nullptr;
    }
    return std::make_unique<PluginInstance>(effect);
}

std::unique_ptr<PluginInstance> startInstance(const PluginLibrary& library, float rate,
                                              VstInt32 block)
{
    std::unique_ptr<PluginInstance> plugin = newInstance(library);
    if (plugin)
    {
        // Rate and block size are set before effMainsChanged with 1 switches processing on. A
        // block of 0 or less sends no block size.
        plugin->dispatch(effOpen);
        plugin->dispatch(effSetSampleRate, 0, 0, nullptr, rate);
        if (block > 0) plugin->dispatch(effSetBlockSize, 0, block);
        plugin->dispatch(effMainsChanged, 0, 1);
    }
    return plugin;
}

} // namespace testsupport
