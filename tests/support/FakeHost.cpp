/*
 * Answers a plug-in's host callback from members that a test sets, and records what was asked. The
 * callback carries no object of ours, so dispatch finds its host through one process-wide pointer,
 * which the constructor takes over and the destructor hands back. A call is recorded first and
 * answered afterwards. One mutex guards the recorded calls and the MIDI sent, which readers
 * receive as copies; the answer members lie outside it.
 */
#include "FakeHost.h"

#include <atomic>
#include <cstring>

namespace testsupport
{

namespace
{
std::atomic<FakeHost*> currentHost{nullptr};
}

FakeHost::FakeHost() : previous(currentHost.exchange(this))
{
    timeInfo.sampleRate = 44100.0;
    timeInfo.tempo = 120.0;
    timeInfo.timeSigNumerator = 4;
    timeInfo.timeSigDenominator = 4;
    // The beat position is flagged valid too, and stays 0 until a test moves it.
    timeInfo.flags = kVstTempoValid | kVstTimeSigValid | kVstPpqPosValid;
}

// Hands the callback back to the host that was current before, so nested hosts must go in the
// reverse order of their making, as locals of one scope do.
FakeHost::~FakeHost()
{
    currentHost = previous;
}

audioMasterCallback FakeHost::callback()
{
    return &FakeHost::dispatch;
}

VstIntPtr FakeHost::dispatch(AEffect*, VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr,
                             float opt)
{
    FakeHost* host = currentHost.load();
    // A call that comes while no host lives is answered 0 and recorded nowhere.
    return host ? host->answer(opcode, index, value, ptr, opt) : 0;
}

VstIntPtr FakeHost::answer(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt)
{
    {
        // The lock ends with this block: audioMasterProcessEvents takes the same non-recursive
        // mutex again below, and pinConnected may be a test's function that reads the records.
        std::lock_guard<std::mutex> lock(mutex);
        recorded.push_back({opcode, index, value, opt});
    }
    switch (opcode)
    {
    case audioMasterVersion:
        return version;
    case audioMasterGetProductString:
    case audioMasterGetVendorString:
    {
        const std::string& text = opcode == audioMasterGetProductString ? productText : vendorText;
        // strncpy leaves no terminator when the text fills the limit, hence the explicit one. The
        // caller's buffer must hold kVstMaxProductStrLen bytes for either string.
        std::strncpy(static_cast<char*>(ptr), text.c_str(), kVstMaxProductStrLen - 1);
        static_cast<char*>(ptr)[kVstMaxProductStrLen - 1] = '\0';
        return 1;
    }
    case audioMasterGetVendorVersion:
        return vendorVersion;
    case audioMasterPinConnected:
        return pinConnected(index) ? 0 : 1; // 0 means connected
    case audioMasterGetTime:
        // The plug-in gets the address of the member itself, so it is valid only while this host
        // lives.
        return provideTime ? reinterpret_cast<VstIntPtr>(&timeInfo) : 0;
    case audioMasterWantMidi:
        return 1;
    case audioMasterCanDo:
        for (const std::string& text : canDo)
            if (ptr && text == static_cast<const char*>(ptr)) return 1;
        return 0;
    case audioMasterSizeWindow:
        for (const std::string& text : canDo)
            if (text == "sizeWindow") return 1;
        return 0;
    case audioMasterProcessEvents:
        if (const auto* events = static_cast<const VstEvents*>(ptr))
        {
            std::lock_guard<std::mutex> lock(mutex);
            for (VstInt32 i = 0; i < events->numEvents; ++i)
                if (const VstEvent* e = events->events[i]; e && e->type == kVstMidiType)
                {
                    // Only events typed as MIDI are cast and kept; their bytes are copied because
                    // the event belongs to the caller.
                    const auto* m = reinterpret_cast<const VstMidiEvent*>(e);
                    SentMidi sent{m->byteSize, m->deltaFrames, {}};
                    std::memcpy(sent.bytes, m->midiData, 4);
                    midiOut.push_back(sent);
                }
        }
        return 1;
    default:
        return 0;
    }
}

std::vector<FakeHost::Call> FakeHost::calls() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return recorded;
}

int FakeHost::count(VstInt32 opcode) const
{
    std::lock_guard<std::mutex> lock(mutex);
    int n = 0;
    for (const Call& call : recorded)
        n += call.opcode == opcode;
    return n;
}

std::vector<FakeHost::SentMidi> FakeHost::sentMidi() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return midiOut;
}

void FakeHost::clearCalls()
{
    std::lock_guard<std::mutex> lock(mutex);
    // The MIDI sent is kept; only the call record is emptied.
    recorded.clear();
}

} // namespace testsupport
