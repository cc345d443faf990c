/* The plug-in's only exports. A host calls main (older hosts) or
 * VSTPluginMain with its callback and receives the effect record, or null. */
#include "product/PluginEntry.h"

/* main here is the interface's entry, not a program's start. */
#pragma GCC diagnostic ignored "-Wmain"

#define VELTRANA_EXPORT __attribute__((visibility("default")))

VELTRANA_EXPORT void* VSTPluginMain(void* hostCallback)
{
    return veltranaPluginMain(hostCallback);
}

/* A function named main that returns a pointer is only possible in C; the
 * assembler name keeps it exactly "main" for the host's symbol lookup. */
VELTRANA_EXPORT void* main(void* hostCallback) __asm__("main");
void* main(void* hostCallback)
{
    return veltranaPluginMain(hostCallback);
}
