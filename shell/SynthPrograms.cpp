// Synth's program operations: the host's chunk and program-name calls (the
// hooks around the program store are its ProgramHooks).
#include "shell/Synth.h"

#include "platform/os/Clock.h"
#include "platform/os/Utf16.h"
#include "services/FileList_c.h"
#include "core/Part_c.h"
#include "core/SynGloIns_c.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace
{

constexpr uint32_t kPartSettingsTag = Part_c::makeTypeCode("SYG1");
constexpr int kHostNameChars = kVstMaxProgNameLen - 1;
const char* const kUnknownName = "unknown";

int clampInto(int value, int count)
{
    return count <= 0 ? 0 : std::clamp(value, 0, count - 1);
}

} // namespace

// ------------------------------------------------------------- host calls

VstInt32 Synth::getChunk(void** data, bool isPreset)
{
    if (!lifeCycle_.isOpen || !data) return 0;
    LifeCycle::HostBusyScope busy(lifeCycle_);
    if (host_.getHostKind() == HostIdentity::kHostKore) commandQueues().flushIdleQueue();
    if (!isPreset) return programStore_.getBankChunk(data);
    const uint8_t* bytes = nullptr;
    const int size = programStore_.getInstrumentProgramChunk(currentPart, &bytes);
    if (size <= 0) return 0;
    *data = const_cast<uint8_t*>(bytes);
    return size;
}

VstInt32 Synth::setChunk(void* data, VstInt32 byteSize, bool isPreset)
{
    if (!isPreset) return programStore_.setBankChunk(data, byteSize);
    LifeCycle::HostBusyScope busy(lifeCycle_);
    commandQueues().flushIdleQueue();
    const uint64_t loadOrder = paramService.drawWriteOrder();
    const int result = setInstrumentProgramChunk(currentPart, data, byteSize, nullptr);
    // A refused chunk changed nothing: automation held before it still holds.
    if (result > 0)
        paramService.markAllMade(loadOrder, clampInto(currentPart, figures_.getPartCount()));
    if (Part_c* settings = moduleTable().firstObjectOfTag(kPartSettingsTag))
        settings->setInt(clampInto(currentPart, figures_.getPartCount()), SynGloIns_c::kNotesOn, 0);
    instrumentProgramChanged(currentPart);
    // The host's own sound: the start-up program no longer loads over it.
    if (result > 0) lifeCycle_.stateEstablished = true;
    host_.setLastSetChunkTime(os::milliseconds());
    return result;
}

bool Synth::getProgramNameIndexed(VstInt32, VstInt32 index, char* text)
{
    if (!text || index < 0 || index >= figures_.getProgramCount()) return false;
    if (!lifeCycle_.isOpen) open();
    if (!lifeCycle_.stateEstablished)
    {
        LifeCycle::HostBusyScope busy(lifeCycle_);
        programStore_.setRefreshAfterRestore(false);
        programStore_.loadStartupProgram();
        programStore_.setRefreshAfterRestore(true);
    }
    FileList_c* list = programStore_.getProgramList(currentPart);
    const FilePath_c name = list ? list->entryStem(index) : FilePath_c();
    const char* shown = name.isEmpty() ? kUnknownName : name.c_str();
    // Program names reach hosts in 24 bytes with the terminator, cut at a
    // character's end.
    const size_t n = os::utf8CutLength(shown, static_cast<size_t>(kHostNameChars));
    std::memcpy(text, shown, n);
    text[n] = '\0';
    return true;
}
