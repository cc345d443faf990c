// vhost: a small command-line VST 2.4 host. It loads any plug-in with dlopen
// and either prints what the dispatcher answers (info) or renders notes into
// a 32-bit float stereo WAV file (render).
#include "NoteList.h"
#include "WavWriter.h"
#include "platform/vst/VstAbi.h"

#include <dlfcn.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace
{

constexpr VstInt32 kMaxBlockFrames = 65536;

struct HostState
{
    double sampleRateHz = 44100.0;
    VstInt32 blockFrames = 256;
    VstTimeInfo time{};
} host;

VstIntPtr hostCallback(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void* ptr, float)
{
    switch (opcode)
    {
    case audioMasterVersion:
        return kVstVersion;
    case audioMasterGetVendorString:
        std::snprintf(static_cast<char*>(ptr), kVstMaxVendorStrLen, "Veltrana tools");
        return 1;
    case audioMasterGetProductString:
        std::snprintf(static_cast<char*>(ptr), kVstMaxProductStrLen, "vhost");
        return 1;
    case audioMasterGetVendorVersion:
        return 1;
    case audioMasterGetSampleRate:
        return static_cast<VstIntPtr>(host.sampleRateHz);
    case audioMasterGetBlockSize:
        return host.blockFrames;
    case audioMasterGetTime:
        return reinterpret_cast<VstIntPtr>(&host.time);
    case audioMasterWantMidi:
    case audioMasterProcessEvents:
        return 1;
    case audioMasterCanDo:
    {
        const char* text = static_cast<const char*>(ptr);
        for (const char* yes : {"sendVstEvents", "sendVstMidiEvent", "sendVstTimeInfo",
                                "receiveVstEvents", "receiveVstMidiEvent"})
            if (text && std::strcmp(text, yes) == 0) return 1;
        return 0;
    }
    default:
        return 0; // also audioMasterPinConnected: 0 means connected
    }
}

class Plugin
{
public:
    explicit Plugin(const std::string& path)
    {
        library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!library)
        {
            std::fprintf(stderr, "vhost: cannot load %s: %s\n", path.c_str(), dlerror());
            return;
        }
        using Entry = AEffect* (*)(audioMasterCallback);
        auto entry = reinterpret_cast<Entry>(dlsym(library, "VSTPluginMain"));
        if (!entry) entry = reinterpret_cast<Entry>(dlsym(library, "main"));
        if (!entry)
        {
            std::fprintf(stderr, "vhost: %s exports neither VSTPluginMain nor main\n",
                         path.c_str());
            return;
        }
        effect = entry(hostCallback);
        if (!effect || effect->magic != kEffectMagic)
        {
            std::fprintf(stderr, "vhost: %s built no plug-in\n", path.c_str());
            effect = nullptr;
        }
    }
    ~Plugin()
    {
        // The library stays loaded: the process ends right after, and some
        // libraries the plug-in pulls in leave allocations behind when unloaded.
        if (effect) dispatch(effClose);
    }
    Plugin(const Plugin&) = delete;
    Plugin& operator=(const Plugin&) = delete;

    AEffect* get() const { return effect; }
    VstIntPtr dispatch(VstInt32 opcode, VstInt32 index = 0, VstIntPtr value = 0,
                       void* ptr = nullptr, float opt = 0.0f) const
    {
        return effect->dispatcher(effect, opcode, index, value, ptr, opt);
    }
    std::string text(VstInt32 opcode, VstInt32 index = 0) const
    {
        char buffer[256] = {};
        dispatch(opcode, index, 0, buffer);
        buffer[sizeof(buffer) - 1] = '\0';
        return buffer;
    }

private:
    void* library = nullptr;
    AEffect* effect = nullptr;
};

std::string fourCC(VstInt32 id)
{
    std::string text;
    for (int shift = 24; shift >= 0; shift -= 8)
    {
        const char c = static_cast<char>((static_cast<uint32_t>(id) >> shift) & 0xFF);
        text += (c >= 32 && c < 127) ? c : '.';
    }
    return text;
}

std::string flagNames(VstInt32 flags)
{
    const struct
    {
        VstInt32 flag;
        const char* name;
    } names[] = {{effFlagsHasEditor, "editor"},
                 {effFlagsCanReplacing, "replacing"},
                 {effFlagsProgramChunks, "program-chunks"},
                 {effFlagsIsSynth, "synth"},
                 {effFlagsNoSoundInStop, "no-sound-in-stop"},
                 {effFlagsCanDoubleReplacing, "double-replacing"}};
    std::string text;
    for (const auto& n : names)
        if (flags & n.flag) text += std::string(text.empty() ? "" : " ") + n.name;
    return text;
}

int info(const std::string& path)
{
    Plugin plugin(path);
    if (!plugin.get()) return 1;
    plugin.dispatch(effOpen);
    const AEffect* e = plugin.get();
    std::printf("numPrograms: %d\n", e->numPrograms);
    std::printf("numParams: %d\n", e->numParams);
    std::printf("numInputs: %d\n", e->numInputs);
    std::printf("numOutputs: %d\n", e->numOutputs);
    std::printf("uniqueID: 0x%08X \"%s\"\n", static_cast<unsigned>(e->uniqueID),
                fourCC(e->uniqueID).c_str());
    std::printf("flags: 0x%X (%s)\n", static_cast<unsigned>(e->flags), flagNames(e->flags).c_str());
    std::printf("effectName: \"%s\"\n", plugin.text(effGetEffectName).c_str());
    std::printf("productString: \"%s\"\n", plugin.text(effGetProductString).c_str());
    std::printf("vendorString: \"%s\"\n", plugin.text(effGetVendorString).c_str());
    std::printf("vendorVersion: %ld\n", static_cast<long>(plugin.dispatch(effGetVendorVersion)));
    std::printf("category: %ld\n", static_cast<long>(plugin.dispatch(effGetPlugCategory)));
    std::printf("vstVersion: %ld\n", static_cast<long>(plugin.dispatch(effGetVstVersion)));
    std::printf("midiInputChannels: %ld\n",
                static_cast<long>(plugin.dispatch(effGetNumMidiInputChannels)));
    std::printf("midiOutputChannels: %ld\n",
                static_cast<long>(plugin.dispatch(effGetNumMidiOutputChannels)));
    for (const char* query :
         {"receiveVstEvents", "receiveVstMidiEvent", "sendVstEvents", "sendVstMidiEvent",
          "midiProgramNames", "receiveVstEventsX", "receiveVstTimeInfo", "bypass"})
    {
        char text[64];
        std::snprintf(text, sizeof(text), "%s", query);
        std::printf("canDo \"%s\": %ld\n", query,
                    static_cast<long>(plugin.dispatch(effCanDo, 0, 0, text)));
    }
    for (VstInt32 i = 0; i < e->numOutputs; ++i)
    {
        VstPinProperties pin{};
        const VstIntPtr known = plugin.dispatch(effGetOutputProperties, i, 0, &pin);
        pin.label[sizeof(pin.label) - 1] = '\0';
        std::printf("output %d: %s label \"%s\" flags %d\n", i, known ? "known" : "unknown",
                    pin.label, pin.flags);
    }
    std::printf("vendorSpecific stCA/Whee: %ld\n",
                static_cast<long>(plugin.dispatch(effVendorSpecific, vstFourCC('s', 't', 'C', 'A'),
                                                  vstFourCC('W', 'h', 'e', 'e'), nullptr, 1.0f)));
    std::printf("programName: \"%s\"\n", plugin.text(effGetProgramName).c_str());
    return 0;
}

struct MidiAt
{
    int64_t frame;
    unsigned char status, key, velocity;
};

struct ParameterValue
{
    VstInt32 index;
    float value; // normalized 0..1
};

int render(const std::string& path, const std::vector<vhost::Note>& notes,
           const std::vector<ParameterValue>& parameters, const std::string& outPath, double seconds)
{
    Plugin plugin(path);
    if (!plugin.get()) return 1;
    const double rate = host.sampleRateHz;
    std::vector<MidiAt> midi;
    for (const vhost::Note& note : notes)
    {
        const auto on = static_cast<int64_t>(std::llround(note.startSeconds * rate));
        const auto off =
            static_cast<int64_t>(std::llround((note.startSeconds + note.lengthSeconds) * rate));
        midi.push_back({on, 0x90, static_cast<unsigned char>(note.key), 100});
        midi.push_back({std::max(off, on + 1), 0x80, static_cast<unsigned char>(note.key), 0});
    }
    std::stable_sort(midi.begin(), midi.end(),
                     [](const MidiAt& a, const MidiAt& b) { return a.frame < b.frame; });

    plugin.dispatch(effOpen);
    plugin.dispatch(effSetSampleRate, 0, 0, nullptr, static_cast<float>(rate));
    plugin.dispatch(effSetBlockSize, 0, host.blockFrames);
    plugin.dispatch(effMainsChanged, 0, 1);

    const AEffect* e = plugin.get();
    for (const ParameterValue& p : parameters)
        e->setParameter(const_cast<AEffect*>(e), p.index, p.value);
    const int channels = std::max(e->numOutputs, 1);
    const auto totalFrames = static_cast<int64_t>(std::llround(seconds * rate));
    std::vector<std::vector<float>> block(channels, std::vector<float>(host.blockFrames));
    std::vector<float*> pointers(channels);
    std::vector<float> left, right;
    left.reserve(static_cast<size_t>(totalFrames));
    right.reserve(static_cast<size_t>(totalFrames));

    host.time.sampleRate = rate;
    host.time.tempo = 120.0;
    host.time.timeSigNumerator = 4;
    host.time.timeSigDenominator = 4;
    host.time.flags = kVstTransportPlaying | kVstTempoValid | kVstTimeSigValid | kVstPpqPosValid;

    size_t next = 0;
    std::vector<VstMidiEvent> events;
    std::vector<VstEvent*> eventPointers;
    std::vector<unsigned char> eventsRecord;
    for (int64_t done = 0; done < totalFrames;)
    {
        const auto frames =
            static_cast<VstInt32>(std::min<int64_t>(host.blockFrames, totalFrames - done));
        host.time.samplePos = static_cast<double>(done);
        host.time.ppqPos = static_cast<double>(done) / rate * host.time.tempo / 60.0;

        events.clear();
        while (next < midi.size() && midi[next].frame < done + frames)
        {
            VstMidiEvent event{};
            event.type = kVstMidiType;
            event.byteSize = sizeof(VstMidiEvent);
            event.deltaFrames =
                static_cast<VstInt32>(std::max<int64_t>(midi[next].frame - done, 0));
            event.midiData[0] = static_cast<char>(midi[next].status);
            event.midiData[1] = static_cast<char>(midi[next].key);
            event.midiData[2] = static_cast<char>(midi[next].velocity);
            events.push_back(event);
            ++next;
        }
        // VstEvents ends in a pointer array of numEvents entries.
        eventsRecord.assign(sizeof(VstEvents) + events.size() * sizeof(VstEvent*), 0);
        auto* record = reinterpret_cast<VstEvents*>(eventsRecord.data());
        record->numEvents = static_cast<VstInt32>(events.size());
        for (size_t i = 0; i < events.size(); ++i)
            record->events[i] = reinterpret_cast<VstEvent*>(&events[i]);
        plugin.dispatch(effProcessEvents, 0, 0, record);

        for (int c = 0; c < channels; ++c)
        {
            std::fill(block[c].begin(), block[c].end(), 0.0f);
            pointers[c] = block[c].data();
        }
        e->processReplacing(const_cast<AEffect*>(e), nullptr, pointers.data(), frames);
        left.insert(left.end(), block[0].begin(), block[0].begin() + frames);
        const auto& second = block[channels > 1 ? 1 : 0];
        right.insert(right.end(), second.begin(), second.begin() + frames);
        done += frames;
    }
    plugin.dispatch(effMainsChanged, 0, 0);

    if (!vhost::writeFloatWav(outPath, left, right, static_cast<int>(rate)))
    {
        std::fprintf(stderr, "vhost: cannot write %s\n", outPath.c_str());
        return 1;
    }
    float peak = 0.0f;
    for (size_t i = 0; i < left.size(); ++i)
        peak = std::max({peak, std::fabs(left[i]), std::fabs(right[i])});
    std::printf("rendered %lld frames at %.0f Hz into %s (peak %.6f)\n",
                static_cast<long long>(left.size()), rate, outPath.c_str(), peak);
    return 0;
}

int usage()
{
    std::fprintf(stderr, "usage: vhost info PLUGIN\n"
                         "       vhost render PLUGIN --notes KEY@TIME:DUR,... --out FILE.wav\n"
                         "                    [--seconds S] [--rate 44100] [--block 256]\n"
                         "                    [--param INDEX=VALUE]...  (VALUE normalized 0..1)\n");
    return 2;
}

bool parseDouble(const char* text, double& value)
{
    char* end = nullptr;
    value = std::strtod(text, &end);
    return end != text && *end == '\0' && std::isfinite(value);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3) return usage();
    const std::string command = argv[1];
    const std::string plugin = argv[2];
    if (command == "info" && argc == 3) return info(plugin);
    if (command != "render") return usage();

    std::vector<vhost::Note> notes;
    std::vector<ParameterValue> parameters;
    std::string outPath;
    double seconds = -1.0;
    for (int i = 3; i < argc; ++i)
    {
        const std::string option = argv[i];
        if (i + 1 >= argc) return usage();
        const char* value = argv[++i];
        double number = 0.0;
        std::string error;
        if (option == "--notes")
        {
            if (!vhost::parseNoteList(value, notes, error))
            {
                std::fprintf(stderr, "vhost: %s\n", error.c_str());
                return 2;
            }
        }
        else if (option == "--out")
            outPath = value;
        else if (option == "--param")
        {
            const char* equals = std::strchr(value, '=');
            double index = 0.0;
            if (!equals || !parseDouble(std::string(value, equals).c_str(), index) || index < 0 ||
                index != std::floor(index) || index > 1e6 || !parseDouble(equals + 1, number) ||
                number < 0 || number > 1)
                return usage();
            parameters.push_back({static_cast<VstInt32>(index), static_cast<float>(number)});
        }
        else if (option == "--seconds" && parseDouble(value, number) && number > 0 &&
                 number <= 3600)
            seconds = number;
        else if (option == "--rate" && parseDouble(value, number) && number >= 1000 &&
                 number <= 768000)
            host.sampleRateHz = number;
        else if (option == "--block" && parseDouble(value, number) && number >= 1 &&
                 number <= kMaxBlockFrames && number == std::floor(number))
            host.blockFrames = static_cast<VstInt32>(number);
        else
            return usage();
    }
    if (outPath.empty()) return usage();
    if (seconds < 0)
    {
        seconds = 1.0;
        for (const vhost::Note& note : notes)
            seconds = std::max(seconds, note.startSeconds + note.lengthSeconds + 1.0);
    }
    return render(plugin, notes, parameters, outPath, seconds);
}
