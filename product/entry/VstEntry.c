/* Placeholder entry until the product object exists: answers no plug-in. */
#include <stddef.h>

#define VELTRANA_EXPORT __attribute__((visibility("default")))

VELTRANA_EXPORT void* VSTPluginMain(void* hostCallback)
{
    (void)hostCallback;
    return NULL;
}

VELTRANA_EXPORT void* main(void* hostCallback) __asm__("main");
void* main(void* hostCallback) { return VSTPluginMain(hostCallback); }
