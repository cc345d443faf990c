// The body of the plug-in's exported entry, callable from C.
#pragma once

#ifdef __cplusplus
extern "C"
{
#endif

    // Asks the host for its VST version; null when the host answers 0, when the
    // callback is null or when the plug-in object cannot be built. Otherwise a
    // new Veltrana object's AEffect record.
    void* veltranaPluginMain(void* hostCallback);

#ifdef __cplusplus
}
#endif
