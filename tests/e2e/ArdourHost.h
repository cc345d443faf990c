// Where Debian's Ardour 7 keeps its tools, and whether this test program can
// hand the built plug-in to it: a 64-bit plug-in without sanitizer runtimes.
#pragma once

namespace ardourhost
{

constexpr const char* kLibraries = "/usr/lib/ardour7";
constexpr const char* kScanner = "/usr/lib/ardour7/ardour-vst-scanner";
constexpr const char* kLua = "/usr/bin/ardour7-lua";

constexpr bool pluginLoadable()
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    return false;
#else
    return sizeof(void*) == 8;
#endif
}

} // namespace ardourhost
