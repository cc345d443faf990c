// One product instance as a host starts it: opened, at 44.1 kHz with blocks
// of 512 frames, resumed; stopped and closed when it goes. Program chunks are
// taken and set through the dispatcher, and direct edits (the editor's wave
// pages) hold the user-interface lock as the editor does, so the idle timer's
// flush never runs beside them.
#pragma once

#include "product/Veltrana_c.h"

#include <cstdint>
#include <ctime>
#include <vector>

namespace bench
{

// CPU time of the whole process (every thread) in milliseconds: beside the
// wall time, it shows the work apart from the waits a busy machine adds.
inline double processCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) * 1e-6;
}

inline VstIntPtr quietHost(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void*, float)
{
    return opcode == audioMasterVersion ? 2400 : 0;
}

struct Instance
{
    Veltrana_c* plugin = new Veltrana_c(&quietHost); // deleted by effClose
    AEffect* e = plugin->getAeffect();

    Instance()
    {
        e->dispatcher(e, effOpen, 0, 0, nullptr, 0.0f);
        e->dispatcher(e, effSetSampleRate, 0, 0, nullptr, 44100.0f);
        e->dispatcher(e, effSetBlockSize, 0, 512, nullptr, 0.0f);
        e->dispatcher(e, effMainsChanged, 0, 1, nullptr, 0.0f);
    }
    ~Instance()
    {
        e->dispatcher(e, effMainsChanged, 0, 0, nullptr, 0.0f);
        e->dispatcher(e, effClose, 0, 0, nullptr, 0.0f);
    }
    Instance(const Instance&) = delete;
    Instance& operator=(const Instance&) = delete;

    std::vector<uint8_t> program()
    {
        void* data = nullptr;
        const VstIntPtr size = e->dispatcher(e, effGetChunk, 1, 0, &data, 0.0f);
        const auto* bytes = static_cast<const uint8_t*>(data);
        return size > 0 && bytes ? std::vector<uint8_t>(bytes, bytes + size)
                                 : std::vector<uint8_t>{};
    }
    // False when the program was refused (or there was none).
    bool load(std::vector<uint8_t>& bytes)
    {
        return !bytes.empty() &&
               e->dispatcher(e, effSetChunk, 1, static_cast<VstIntPtr>(bytes.size()), bytes.data(),
                             0.0f) > 0;
    }
    // The wave object k, edited under the user-interface lock.
    template <class Edit> void editWave(int k, Edit edit)
    {
        if (!plugin->getUiLock().lock()) return;
        edit(*plugin->waveObject(k));
        plugin->getUiLock().unlock();
    }
};

} // namespace bench
