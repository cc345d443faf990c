#include "PluginLibrary.h"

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

} // namespace testsupport
