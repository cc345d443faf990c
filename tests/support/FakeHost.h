// A scripted VST 2.4 host for tests: answers the plug-in's callback with
// configurable identity, version, pin connections and time information, and
// records every call. One FakeHost is current at a time (the callback has no
// user pointer before the effect exists); constructing one makes it current.
#pragma once

#include "platform/vst/VstAbi.h"

#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace testsupport
{

class FakeHost
{
public:
    struct Call
    {
        VstInt32 opcode;
        VstInt32 index;
        VstIntPtr value;
        float opt;
    };

    FakeHost();
    ~FakeHost();
    FakeHost(const FakeHost&) = delete;
    FakeHost& operator=(const FakeHost&) = delete;

    static audioMasterCallback callback();

    // Answers.
    VstIntPtr version = 2400;
    std::string productText = "Fake Host";
    std::string vendorText = "Test Vendor";
    VstInt32 vendorVersion = 1;
    std::function<bool(VstInt32 pin)> pinConnected = [](VstInt32) { return true; };
    bool provideTime = true;
    VstTimeInfo timeInfo{};
    // canDo texts answered 1 ("sizeWindow" also makes audioMasterSizeWindow succeed).
    std::vector<std::string> canDo;

    // Records.
    struct SentMidi
    {
        VstInt32 byteSize;
        VstInt32 deltaFrames;
        unsigned char bytes[4];
    };
    std::vector<Call> calls() const;
    // Every MIDI event the plug-in sent with audioMasterProcessEvents.
    std::vector<SentMidi> sentMidi() const;
    int count(VstInt32 opcode) const;
    void clearCalls();

private:
    static VstIntPtr dispatch(AEffect* effect, VstInt32 opcode, VstInt32 index, VstIntPtr value,
                              void* ptr, float opt);
    VstIntPtr answer(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt);

    FakeHost* previous;
    mutable std::mutex mutex;
    std::vector<Call> recorded;
    std::vector<SentMidi> midiOut;
};

} // namespace testsupport
