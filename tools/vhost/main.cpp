// vhost: a small command-line VST 2.4 host. It loads any plug-in with dlopen
// and prints what the dispatcher answers (info), renders notes, MIDI files,
// programs and banks into a 32-bit float stereo WAV file with the host time
// a sequencer would send (render), or saves the plug-in's program, bank or
// state (state save). Every input file is read and checked before the
// plug-in sees it; a fault ends the run with one line and no output file.
#include "MidiFile.h"
#include "NoteList.h"
#include "PresetFile.h"
#include "TempoMap.h"
#include "WavWriter.h"
#include "platform/vst/VstAbi.h"

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace
{

constexpr VstInt32 kMaxBlockFrames = 65536;
// Render keeps the whole output in memory before writing, so its length is bounded: an hour at
// 44100 Hz is 158,760,000 frames.
constexpr double kMaxRenderSeconds = 3600.0;

// Shared between the command line, the render loop and the callback, which receives no pointer to
// our own objects. parseOptions sets rate and block size before a plug-in is loaded; info leaves
// the defaults.
struct HostState
{
    double sampleRateHz = 44100.0;
    VstInt32 blockFrames = 256;
    VstTimeInfo time{};
} host;

// Answers the plug-in's questions from `host` alone. The effect argument stays unused because a
// plug-in may call back from inside its entry point, before an AEffect has been returned. An
// opcode without a case gets 0.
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
        // The return type is an integer, so a fractional rate loses its fraction here;
        // effSetSampleRate in prepare passes it as a float.
        return static_cast<VstIntPtr>(host.sampleRateHz);
    case audioMasterGetBlockSize:
        return host.blockFrames;
    case audioMasterGetTime:
        // Points into the global, so the plug-in sees the current block's values without a copy;
        // the mask of wanted fields is ignored, and the flags say what is valid.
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

// Owns one plug-in instance. Construction reports its own failures on stderr and leaves `effect`
// null, so callers test get() before using dispatch or text, which do not check it.
class Plugin
{
public:
    explicit Plugin(const std::string& path)
    {
        // RTLD_NOW makes an unresolved symbol fail here with a message and not in the middle of a
        // render; RTLD_LOCAL keeps the plug-in's symbols out of later lookups by other libraries.
        library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!library)
        {
            std::fprintf(stderr, "vhost: cannot load %s: %s\n", path.c_str(), dlerror());
            return;
        }
        using Entry = AEffect* (*)(audioMasterCallback);
        auto entry = reinterpret_cast<Entry>(dlsym(library, "VSTPluginMain"));
        // Older plug-ins export the entry point under the name main.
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
            // A wrong magic means the structure is not an effect, so even the destructor must not
            // dispatch effClose through it.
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
        // Starts zeroed, so an opcode the plug-in ignores yields an empty string, and the last
        // byte is reset in case the text filled the buffer.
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
        // Bytes from 0x80 up are negative where char is signed and above 127 where it is not;
        // either way they become dots.
        text += (c >= 32 && c < 127) ? c : '.';
    }
    return text;
}

// Lists the known bits in table order with a space between names, such as "replacing synth"; other
// bits show only in the hexadecimal value info prints.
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
        // The dispatcher takes a non-const pointer, so each query goes in a writable copy; the
        // longest fits well within 64 bytes.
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

// The layout hosts pass with effBeginLoadProgram and effBeginLoadBank.
struct PatchChunkInfo
{
    // Plug-ins read this through a raw pointer, so field order and sizes are fixed: four 4-byte
    // fields and 48 spare bytes make 64.
    VstInt32 version;
    VstInt32 pluginUniqueID;
    VstInt32 pluginVersion;
    VstInt32 numElements;
    char future[48];
};

// A channel message at an absolute frame of the render; the block loop turns that into an offset
// within the block.
struct MidiAt
{
    int64_t frame;
    unsigned char bytes[3];
};

// Kept as text until prepare, since names and the number of parameters are known only once the
// plug-in is loaded.
struct ParameterRequest
{
    std::string key; // an index, or the name the plug-in announces
    float value;     // normalized 0..1
};

// Everything a command line asks for.
struct Request
{
    std::string plugin;
    // parseOptions lets at most one of programPath, bankPath and statePath be set; an empty path
    // means the option was not given.
    std::string programPath, bankPath, statePath, midiPath, outPath;
    std::vector<vhost::Note> notes;
    std::vector<ParameterRequest> parameters;
    double bpm = 0.0; // 0: the MIDI file's tempo map, else 120
    // At most one of the two is set: seconds fixes the length, tail extends it past the last
    // event. With neither, render adds a tail of 2 s.
    std::optional<double> seconds, tail;
};

// One line on stderr, naming the file at fault.
int fail(const std::string& what, const std::string& why)
{
    // The 1 returned below serves as an exit code; bool functions discard it with `, false`, and
    // parseOptions adds 1 to reach the command-line code 2.
    std::fprintf(stderr, "vhost: %s%s%s\n", what.c_str(), what.empty() ? "" : ": ", why.c_str());
    return 1;
}

constexpr size_t kMaxInputBytes = 256u << 20;

// Sizes the buffer from stat and then requires exactly that many bytes, so a file that shrinks in
// between is refused. An empty file succeeds with an empty vector; callers decide whether that is
// acceptable.
bool readWholeFile(const std::string& path, std::vector<uint8_t>& bytes, std::string& error)
{
    struct stat info
    {
    };
    if (stat(path.c_str(), &info) != 0) return error = std::strerror(errno), false;
    if (!S_ISREG(info.st_mode)) return error = "not a regular file", false;
    if (static_cast<uint64_t>(info.st_size) > kMaxInputBytes)
        return error = "larger than " + std::to_string(kMaxInputBytes >> 20) + " MB", false;
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return error = std::strerror(errno), false;
    bytes.resize(static_cast<size_t>(info.st_size));
    const size_t got = bytes.empty() ? 0 : std::fread(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
    if (got != bytes.size()) return error = "cannot be read whole", false;
    return true;
}

// Output goes to a file beside the target that is renamed once complete, so
// a failed run leaves no partial file; devices and pipes are written directly.
std::string stagingPath(const std::string& path)
{
    struct stat info
    {
    };
    // Renaming over a device such as /dev/null would replace the node itself.
    if (stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) return path;
    // "out.wav" becomes "out.wav.part": the same directory, so that rename need not cross file
    // systems.
    return path + ".part";
}

bool finishStaging(const std::string& staged, const std::string& path, bool written)
{
    if (staged == path) return written;
    // rename replaces an existing target in one step; if the write or the rename failed, the old
    // target is untouched and only the staging file goes.
    if (written && std::rename(staged.c_str(), path.c_str()) == 0) return true;
    std::remove(staged.c_str());
    return false;
}

bool writeWholeFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    const std::string staged = stagingPath(path);
    std::FILE* file = std::fopen(staged.c_str(), "wb");
    if (!file) return false;
    bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // fclose comes first in the expression so that the file is closed even after a short write,
    // and its own failure counts.
    written = std::fclose(file) == 0 && written;
    return finishStaging(staged, path, written);
}

// Only text is lowered, so tail must be given in lower case: "Lead.FXP" ends with ".fxp".
bool endsWith(const std::string& text, const char* tail)
{
    const size_t n = std::strlen(tail);
    if (text.size() < n) return false;
    for (size_t i = 0; i < n; ++i)
        if (std::tolower(static_cast<unsigned char>(text[text.size() - n + i])) != tail[i])
            return false;
    return true;
}

std::string trimmed(std::string text)
{
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
        text.pop_back();
    size_t first = 0;
    while (first < text.size() && std::isspace(static_cast<unsigned char>(text[first])))
        ++first;
    return text.substr(first);
}

// The inputs, read and checked before any plug-in is loaded.
struct Inputs
{
    std::optional<vhost::PresetFile> preset;
    std::string presetPath;
    std::vector<uint8_t> state;
    vhost::MidiSong song;
    // Told apart from an empty event list: a MIDI file without notes still brings its tempo map
    // and length.
    bool hasMidi = false;
};

bool readInputs(const Request& request, Inputs& inputs)
{
    std::string error;
    std::vector<uint8_t> bytes;
    const std::string& presetPath =
        request.programPath.empty() ? request.bankPath : request.programPath;
    if (!presetPath.empty())
    {
        vhost::PresetFile preset;
        if (!readWholeFile(presetPath, bytes, error) ||
            !vhost::readPresetFile(bytes.data(), bytes.size(), preset, error))
            return fail(presetPath, error), false;
        const bool wantBank = request.programPath.empty();
        if (preset.bank != wantBank)
            return fail(presetPath, std::string("a ") + (preset.bank ? "bank" : "program") +
                                        " file, given as a " + (wantBank ? "bank" : "program")),
                   false;
        inputs.preset = std::move(preset);
        inputs.presetPath = presetPath;
    }
    if (!request.statePath.empty())
    {
        if (!readWholeFile(request.statePath, inputs.state, error))
            return fail(request.statePath, error), false;
        // prepare reads an empty state as none given, so an empty file has to be refused here or
        // it would be ignored silently.
        if (inputs.state.empty()) return fail(request.statePath, "empty file"), false;
    }
    if (!request.midiPath.empty())
    {
        if (!readWholeFile(request.midiPath, bytes, error) ||
            !vhost::readMidiFile(bytes.data(), bytes.size(), request.bpm, inputs.song, error))
            return fail(request.midiPath, error), false;
        inputs.hasMidi = true;
    }
    return true;
}

// Hands a program or bank to the plug-in as a host does: asks first where the
// plug-in answers, then sets the chunk or the parameters one by one.
bool applyPreset(const Plugin& plugin, const vhost::PresetFile& preset, const std::string& path)
{
    AEffect* e = plugin.get();
    if (preset.pluginId != e->uniqueID)
        return fail(path, "made for the plug-in \"" + vhost::fourCharText(preset.pluginId) +
                              "\", not \"" + vhost::fourCharText(e->uniqueID) + "\""),
               false;
    if (preset.opaque && !(e->flags & effFlagsProgramChunks))
        return fail(path, "holds a chunk, and the plug-in takes parameters only"), false;
    PatchChunkInfo info{1, preset.pluginId, preset.pluginVersion, preset.count, {}};
    // Only -1 refuses; 0 comes from plug-ins that do not know the opcode, and loading goes on.
    if (plugin.dispatch(preset.bank ? effBeginLoadBank : effBeginLoadProgram, 0, 0, &info) == -1)
        return fail(path, "the plug-in refuses it"), false;

    auto setProgram = [&](const vhost::PresetProgram& program)
    {
        // In range because setProgram runs only after the value counts below have been compared
        // with numParams.
        for (size_t i = 0; i < program.values.size(); ++i)
            e->setParameter(e, static_cast<VstInt32>(i), program.values[i]);
        char name[kVstMaxProgNameLen + 8] = {};
        std::snprintf(name, kVstMaxProgNameLen, "%s", program.name.c_str());
        plugin.dispatch(effSetProgramName, 0, 0, name);
    };
    // All programs are compared before the first setParameter, so a mismatch in the last one does
    // not leave the plug-in half loaded. An opaque preset has no entries here and passes.
    for (const vhost::PresetProgram& program : preset.programs)
        if (program.values.size() != static_cast<size_t>(e->numParams))
            return fail(path, "holds " + std::to_string(program.values.size()) +
                                  " parameter values, the plug-in has " +
                                  std::to_string(e->numParams)),
                   false;
    if (preset.bank && !preset.opaque && preset.count > e->numPrograms)
        return fail(path, "holds " + std::to_string(preset.count) + " programs, the plug-in has " +
                              std::to_string(e->numPrograms)),
               false;

    if (preset.opaque)
    {
        // Index 1 marks a single program's chunk, 0 a whole bank's. A 0 answer draws a warning and
        // the run goes on.
        if (plugin.dispatch(effSetChunk, preset.bank ? 0 : 1,
                            static_cast<VstIntPtr>(preset.chunk.size()),
                            const_cast<uint8_t*>(preset.chunk.data())) == 0)
            std::fprintf(stderr, "vhost: %s: the plug-in answered 0 to its chunk\n", path.c_str());
    }
    else if (!preset.bank)
        setProgram(preset.programs.front());
    else
    {
        for (size_t i = 0; i < preset.programs.size(); ++i)
        {
            // Parameters and name go to the selected program, so each one is selected before it is
            // filled.
            plugin.dispatch(effSetProgram, 0, static_cast<VstIntPtr>(i));
            setProgram(preset.programs[i]);
        }
        // Filling the bank left its last program selected. An index that is -1 or beyond the
        // plug-in's programs falls back to 0.
        const VstInt32 current =
            preset.currentProgram >= 0 && preset.currentProgram < e->numPrograms
                ? preset.currentProgram
                : 0;
        plugin.dispatch(effSetProgram, 0, current);
    }
    return true;
}

// Opens the plug-in at the request's rate and block size and puts it in the
// requested state: program, bank or raw state first, then the parameters.
bool prepare(const Plugin& plugin, const Request& request, const Inputs& inputs)
{
    AEffect* e = plugin.get();
    // Rate and block size follow effOpen and come before any state, so that the plug-in loads it
    // with its final settings; render switches the mains on only afterwards.
    plugin.dispatch(effOpen);
    plugin.dispatch(effSetSampleRate, 0, 0, nullptr, static_cast<float>(host.sampleRateHz));
    plugin.dispatch(effSetBlockSize, 0, host.blockFrames);
    if (inputs.preset && !applyPreset(plugin, *inputs.preset, inputs.presetPath)) return false;
    if (!inputs.state.empty())
    {
        if (!(e->flags & effFlagsProgramChunks))
            return fail(request.statePath, "the plug-in takes no state chunks"), false;
        // Index 0, the bank form, matches what saveState asks for when it writes a raw state file,
        // so such a file loads back through --state.
        if (plugin.dispatch(effSetChunk, 0, static_cast<VstIntPtr>(inputs.state.size()),
                            const_cast<uint8_t*>(inputs.state.data())) == 0)
            std::fprintf(stderr, "vhost: %s: the plug-in answered 0 to it\n",
                         request.statePath.c_str());
    }
    // Applied after preset and state so that they override loaded values; for a repeated parameter
    // the last one counts.
    for (const ParameterRequest& p : request.parameters)
    {
        char* end = nullptr;
        // A key that strtol consumes whole is an index: "12" is one, "2x" and "Osc 1" are names. A
        // number too large for long is clamped by strtol and then fails the range test.
        const long number = std::strtol(p.key.c_str(), &end, 10);
        VstInt32 index = -1;
        if (!p.key.empty() && *end == '\0')
        {
            if (number < 0 || number >= e->numParams)
                return fail("--param " + p.key,
                            "the plug-in has parameters 0 to " + std::to_string(e->numParams - 1)),
                       false;
            index = static_cast<VstInt32>(number);
        }
        else
        {
            // Collects all matches, because plug-ins may give several parameters one name and
            // picking the first would be a silent guess. The comparison is case-sensitive.
            std::vector<VstInt32> matches;
            for (VstInt32 i = 0; i < e->numParams; ++i)
                if (trimmed(plugin.text(effGetParamName, i)) == trimmed(p.key))
                    matches.push_back(i);
            if (matches.empty())
                return fail("--param " + p.key, "no parameter has that name"), false;
            if (matches.size() > 1)
            {
                std::string list;
                for (size_t i = 0; i < matches.size() && i < 8; ++i)
                    list += (i ? ", " : "") + std::to_string(matches[i]);
                return fail("--param " + p.key,
                            std::to_string(matches.size()) + " parameters have that name (" + list +
                                (matches.size() > 8 ? ", ..." : "") + "): give the index"),
                       false;
            }
            index = matches.front();
        }
        e->setParameter(e, index, p.value);
    }
    // As a host's user interface idles between editing and playing: work the
    // plug-in leaves for its idle time (effect switches) is done before the
    // first block.
    plugin.dispatch(effIdle);
    return true;
}

// Progress on an interactive stderr: percentage and speed against real time.
class Progress
{
public:
    // Shown only on a terminal and for more than 5 seconds of audio: above 220,500 frames at 44100
    // Hz. `last` is initialised from `start`, so start must stay declared before it.
    Progress(int64_t totalFrames, double rate)
        : total(totalFrames), rate(rate), shown(isatty(STDERR_FILENO) && totalFrames > 5 * rate),
          start(std::chrono::steady_clock::now()), last(start)
    {
    }
    void update(int64_t done)
    {
        if (!shown) return;
        const auto now = std::chrono::steady_clock::now();
        // At most four updates a second, except the final call, which has to print 100% and end
        // the line.
        if (done < total && now - last < std::chrono::milliseconds(250)) return;
        last = now;
        const double wall = std::chrono::duration<double>(now - start).count();
        // The carriage return rewrites the same line. Half of 441,000 frames at 44100 Hz after 2 s
        // shows 50% and 2.5x.
        std::fprintf(stderr, "\rvhost: rendering %3d%% (%.1fx real time)",
                     static_cast<int>(100 * done / std::max<int64_t>(total, 1)),
                     wall > 0 ? done / rate / wall : 0.0);
        if (done >= total) std::fputc('\n', stderr);
        std::fflush(stderr);
    }

private:
    int64_t total;
    double rate;
    bool shown;
    std::chrono::steady_clock::time_point start, last;
};

// Runs in a fixed order: read inputs, load and prepare the plug-in, merge the events, render block
// by block into memory, write the file, print the levels. No output file is touched before the
// last block is done.
int render(const Request& request)
{
    Inputs inputs;
    if (!readInputs(request, inputs)) return 1;
    Plugin plugin(request.plugin);
    if (!plugin.get()) return 1;
    if (!prepare(plugin, request, inputs)) return 1;

    const double rate = host.sampleRateHz;
    // readMidiFile has already been given --tempo for the song's map, so bpm matters here only
    // without a MIDI file.
    const vhost::TempoMap tempo =
        inputs.hasMidi ? inputs.song.tempo : vhost::TempoMap(request.bpm > 0 ? request.bpm : 120.0);
    std::vector<MidiAt> midi;
    double lastSeconds = inputs.hasMidi ? inputs.song.lastSeconds : 0.0;
    for (const vhost::MidiFileEvent& event : inputs.song.events)
        midi.push_back({static_cast<int64_t>(std::llround(event.seconds * rate)),
                        {event.bytes[0], event.bytes[1], event.bytes[2]}});
    for (const vhost::Note& note : request.notes)
    {
        const auto on = static_cast<int64_t>(std::llround(note.startSeconds * rate));
        const auto off =
            static_cast<int64_t>(std::llround((note.startSeconds + note.lengthSeconds) * rate));
        // Status 0x90 and 0x80 are note on and note off on the first channel; 100 is a fixed
        // velocity, as the note list carries none.
        midi.push_back({on, {0x90, static_cast<unsigned char>(note.key), 100}});
        // The off comes at least one frame later: a note of 0.00001 s from time 0 at 44100 Hz
        // rounds to zero frames, and its off would otherwise share the frame of its on.
        midi.push_back({std::max(off, on + 1), {0x80, static_cast<unsigned char>(note.key), 0}});
        lastSeconds = std::max(lastSeconds, note.startSeconds + note.lengthSeconds);
    }
    // Stable, so equal frames keep insertion order: MIDI file events first, then notes as listed.
    // For "60@0:1,60@1:1" the first note's off and the second's on share frame 44100 at 44100 Hz,
    // and the off stays ahead.
    std::stable_sort(midi.begin(), midi.end(),
                     [](const MidiAt& a, const MidiAt& b) { return a.frame < b.frame; });
    // --seconds can end the render before the last event; events past the end are never sent.
    const double seconds =
        request.seconds ? *request.seconds : lastSeconds + request.tail.value_or(2.0);
    // parseOptions bounds --seconds and --tail singly, but a late event plus a tail can still pass
    // the limit. Checked before the buffers are reserved.
    if (seconds > kMaxRenderSeconds)
        return fail(inputs.hasMidi ? request.midiPath : "--notes",
                    "the render would last " + std::to_string(std::llround(seconds)) +
                        " s, more than the " + std::to_string(std::llround(kMaxRenderSeconds)) +
                        " s allowed");
    const auto totalFrames = static_cast<int64_t>(std::llround(seconds * rate));

    AEffect* e = plugin.get();
    plugin.dispatch(effMainsChanged, 0, 1);
    // A plug-in with no outputs still gets one buffer, since the loop reads block[0] regardless.
    const int channels = std::max(e->numOutputs, 1);
    std::vector<std::vector<float>> block(channels, std::vector<float>(host.blockFrames));
    std::vector<float*> pointers(channels);
    std::vector<float> left, right;
    left.reserve(static_cast<size_t>(totalFrames));
    right.reserve(static_cast<size_t>(totalFrames));

    host.time = VstTimeInfo{};
    host.time.sampleRate = rate;
    Progress progress(totalFrames, rate);
    size_t next = 0;
    std::vector<VstMidiEvent> events;
    std::vector<unsigned char> eventsRecord;
    for (int64_t done = 0; done < totalFrames;)
    {
        // The last block is shorter when the length is no multiple: 1000 frames in blocks of 256
        // end with 232.
        const auto frames =
            static_cast<VstInt32>(std::min<int64_t>(host.blockFrames, totalFrames - done));
        // Host time at the block's first sample.
        const double now = static_cast<double>(done) / rate;
        // The callback hands out this structure by address, so it has to be complete before events
        // or audio reach the plug-in.
        host.time.samplePos = static_cast<double>(done);
        // At 120 bpm a block starting at frame 22050 of 44100 Hz is at 0.5 s, quarter 1. A tempo
        // change inside a block shows from the next block on.
        host.time.ppqPos = tempo.quartersAt(now);
        host.time.tempo = tempo.bpmAt(now);
        const vhost::TempoMap::Meter meter = tempo.meterAt(host.time.ppqPos);
        host.time.barStartPos = meter.barStartQuarters;
        host.time.timeSigNumerator = meter.numerator;
        host.time.timeSigDenominator = meter.denominator;
        host.time.flags = kVstTransportPlaying | kVstPpqPosValid | kVstTempoValid | kVstBarsValid |
                          kVstTimeSigValid | (done == 0 ? kVstTransportChanged : 0);

        events.clear();
        while (next < midi.size() && midi[next].frame < done + frames)
        {
            VstMidiEvent event{};
            event.type = kVstMidiType;
            event.byteSize = sizeof(VstMidiEvent);
            // Offset from the block start: with blocks of 256, frame 300 falls in the block from
            // 256 and gets 44.
            event.deltaFrames =
                static_cast<VstInt32>(std::max<int64_t>(midi[next].frame - done, 0));
            for (int i = 0; i < 3; ++i)
                event.midiData[i] = static_cast<char>(midi[next].bytes[i]);
            events.push_back(event);
            ++next;
        }
        // VstEvents ends in a pointer array of numEvents entries.
        eventsRecord.assign(sizeof(VstEvents) + events.size() * sizeof(VstEvent*), 0);
        auto* record = reinterpret_cast<VstEvents*>(eventsRecord.data());
        record->numEvents = static_cast<VstInt32>(events.size());
        // Taken only once `events` is complete, since a push_back may move its elements. Both
        // vectors live outside the loop body, so the record stays valid through processReplacing.
        for (size_t i = 0; i < events.size(); ++i)
            record->events[i] = reinterpret_cast<VstEvent*>(&events[i]);
        plugin.dispatch(effProcessEvents, 0, 0, record);

        for (int c = 0; c < channels; ++c)
        {
            // Channels the plug-in leaves unwritten read as silence and not as the previous
            // block's audio.
            std::fill(block[c].begin(), block[c].end(), 0.0f);
            pointers[c] = block[c].data();
        }
        e->processReplacing(e, nullptr, pointers.data(), frames);
        left.insert(left.end(), block[0].begin(), block[0].begin() + frames);
        // A mono plug-in feeds both sides; outputs beyond the second are processed but not kept.
        const auto& second = block[channels > 1 ? 1 : 0];
        right.insert(right.end(), second.begin(), second.begin() + frames);
        done += frames;
        progress.update(done);
    }
    plugin.dispatch(effMainsChanged, 0, 0);

    const std::string staged = stagingPath(request.outPath);
    if (!finishStaging(staged, request.outPath,
                       vhost::writeFloatWav(staged, left, right, static_cast<int>(rate))))
        return fail(request.outPath, "cannot be written");
    float peak = 0.0f;
    double energy = 0.0;
    for (size_t i = 0; i < left.size(); ++i)
    {
        peak = std::max({peak, std::fabs(left[i]), std::fabs(right[i])});
        energy += static_cast<double>(left[i]) * left[i] + static_cast<double>(right[i]) * right[i];
    }
    // The mean covers both channels, hence 2 per frame: a constant 0.5 on both sides gives 0.5. A
    // render of no frames, as with --tail 0 and no events, skips the division by zero.
    const double rms = left.empty() ? 0.0 : std::sqrt(energy / (2.0 * left.size()));
    std::printf("rendered %lld frames at %.0f Hz into %s (peak %.6f, rms %.6f)\n",
                static_cast<long long>(left.size()), rate, request.outPath.c_str(), peak, rms);
    return 0;
}

// Copies the chunk, because the memory belongs to the plug-in and may change with a later call. A
// size of zero or below, or a null pointer, gives an empty vector, which saveState reports as a
// failure.
std::vector<uint8_t> chunkOf(const Plugin& plugin, bool program)
{
    void* data = nullptr;
    const VstIntPtr size = plugin.dispatch(effGetChunk, program ? 1 : 0, 0, &data);
    if (size <= 0 || !data) return {};
    const auto* bytes = static_cast<const uint8_t*>(data);
    return std::vector<uint8_t>(bytes, bytes + size);
}

int saveState(const Request& request)
{
    Inputs inputs;
    if (!readInputs(request, inputs)) return 1;
    // The extension chooses the form: .fxp one program, .fxb the bank, anything else the plug-in's
    // raw chunk with no header.
    const bool program = endsWith(request.outPath, ".fxp");
    const bool bank = endsWith(request.outPath, ".fxb");
    Plugin plugin(request.plugin);
    if (!plugin.get()) return 1;
    if (!prepare(plugin, request, inputs)) return 1;
    AEffect* e = plugin.get();
    const bool chunks = e->flags & effFlagsProgramChunks;

    std::vector<uint8_t> bytes;
    if (!program && !bank)
    {
        if (!chunks)
            return fail(request.outPath, "the plug-in keeps no state chunk: save a .fxp or .fxb");
        bytes = chunkOf(plugin, false);
        if (bytes.empty()) return fail(request.outPath, "the plug-in gave no state");
    }
    else
    {
        vhost::PresetFile preset;
        preset.bank = bank;
        preset.opaque = chunks;
        preset.pluginId = e->uniqueID;
        preset.pluginVersion = e->version;
        preset.count = bank ? e->numPrograms : e->numParams;
        preset.name = plugin.text(effGetProgramName);
        // Reads the program that is selected when it is called, so the caller selects first.
        auto values = [&]
        {
            vhost::PresetProgram entry{plugin.text(effGetProgramName), {}};
            for (VstInt32 i = 0; i < e->numParams; ++i)
                entry.values.push_back(e->getParameter(e, i));
            return entry;
        };
        if (chunks)
        {
            preset.chunk = chunkOf(plugin, program);
            if (preset.chunk.empty()) return fail(request.outPath, "the plug-in gave no chunk");
        }
        else if (program)
            preset.programs.push_back(values());
        else
        {
            // Reading a bank means selecting each program in turn; the selection is remembered and
            // restored so that the file records the original one.
            const VstIntPtr current = plugin.dispatch(effGetProgram);
            for (VstInt32 i = 0; i < e->numPrograms; ++i)
            {
                plugin.dispatch(effSetProgram, 0, i);
                preset.programs.push_back(values());
            }
            plugin.dispatch(effSetProgram, 0, current);
            preset.currentProgram = static_cast<int32_t>(current);
        }
        // Asked for chunk banks too, which never pass through the loop above; program files have
        // no field for it.
        if (bank) preset.currentProgram = static_cast<int32_t>(plugin.dispatch(effGetProgram));
        bytes = vhost::writePresetFile(preset);
    }
    if (!writeWholeFile(request.outPath, bytes)) return fail(request.outPath, "cannot be written");
    std::printf("saved %s of %zu bytes into %s\n",
                program ? "a program"
                : bank  ? "a bank"
                        : "the state",
                bytes.size(), request.outPath.c_str());
    return 0;
}

// Prints the syntax and returns 2, the exit code for a faulty command line, as against 1 for a
// failed run.
int usage()
{
    std::fprintf(
        stderr,
        "usage: vhost info PLUGIN\n"
        "       vhost render PLUGIN [--program FILE.fxp | --bank FILE.fxb | --state FILE]\n"
        "                    [--midi FILE.mid] [--notes KEY@TIME:DUR,...] [--tempo BPM]\n"
        "                    [--rate 44100] [--block 256] [--param INDEX=VALUE | --param "
        "NAME=VALUE]...\n"
        "                    [--seconds S | --tail S] --out FILE.wav\n"
        "       vhost state save PLUGIN [the inputs of render] --out FILE.fxp|FILE.fxb|FILE\n"
        "  VALUE is normalized 0..1; times in seconds; without --seconds the render\n"
        "  ends --tail seconds (2) after the last event.\n");
    return 2;
}

// Succeeds only if strtod consumes the whole text, so "10ms" fails. Rejecting NaN matters to the
// --param check for number < 0 or > 1, which NaN would pass.
bool parseDouble(const char* text, double& value)
{
    char* end = nullptr;
    value = std::strtod(text, &end);
    return end != text && *end == '\0' && std::isfinite(value);
}

// -1 when the command line is whole, else the exit code after saying why.
int parseOptions(int argc, char** argv, int first, Request& request)
{
    for (int i = first; i < argc; ++i)
    {
        // The conditions below carry the range checks, so a known option with a bad value, or a
        // repeated --midi, falls through to usage.
        const std::string option = argv[i];
        // Each option takes exactly one value, so an option in last place is incomplete.
        if (i + 1 >= argc) return usage();
        const char* value = argv[++i];
        double number = 0.0;
        std::string error;
        if (option == "--notes")
        {
            // fail gives 1, and the added 1 makes it 2. parseNoteList clears its list, so a second
            // --notes replaces the first.
            if (!vhost::parseNoteList(value, request.notes, error)) return fail("", error) + 1;
        }
        else if (option == "--out")
            request.outPath = value;
        else if (option == "--program" || option == "--bank" || option == "--state")
        {
            if (!request.programPath.empty() || !request.bankPath.empty() ||
                !request.statePath.empty())
                return fail("", "one of --program, --bank and --state at a time") + 1;
            (option == "--program" ? request.programPath
             : option == "--bank"  ? request.bankPath
                                   : request.statePath) = value;
        }
        else if (option == "--midi" && request.midiPath.empty())
            request.midiPath = value;
        else if (option == "--param")
        {
            // Splits at the last '=' so that names may contain one: "Dry=Wet=0.5" sets "Dry=Wet"
            // to 0.5. An empty key is refused.
            const char* equals = std::strrchr(value, '=');
            if (!equals || equals == value || !parseDouble(equals + 1, number) || number < 0 ||
                number > 1)
                return fail("--param " + std::string(value),
                            "expects INDEX=VALUE or NAME=VALUE with VALUE 0..1") +
                       1;
            request.parameters.push_back({std::string(value, equals), static_cast<float>(number)});
        }
        else if (option == "--tempo" && parseDouble(value, number) && number >= 1 && number <= 999)
            request.bpm = number;
        else if ((option == "--seconds" || option == "--tail") && parseDouble(value, number) &&
                 number >= (option == "--tail" ? 0 : 1e-3) && number <= 3600 && !request.seconds &&
                 !request.tail)
            (option == "--seconds" ? request.seconds : request.tail) = number;
        else if (option == "--rate" && parseDouble(value, number) && number >= 1000 &&
                 number <= 768000)
            host.sampleRateHz = number;
        else if (option == "--block" && parseDouble(value, number) && number >= 1 &&
                 number <= kMaxBlockFrames && number == std::floor(number))
            host.blockFrames = static_cast<VstInt32>(number);
        else
            return usage();
    }
    return request.outPath.empty() ? usage() : -1;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3) return usage();
    const std::string command = argv[1];
    if (command == "info" && argc == 3) return info(argv[2]);
    Request request;
    if (command == "render")
    {
        request.plugin = argv[2];
        const int refused = parseOptions(argc, argv, 3, request);
        return refused >= 0 ? refused : render(request);
    }
    // argc is tested before argv[2] and argv[3] are used; options start one place later than for
    // render.
    if (command == "state" && argc >= 4 && std::string(argv[2]) == "save")
    {
        request.plugin = argv[3];
        const int refused = parseOptions(argc, argv, 4, request);
        return refused >= 0 ? refused : saveState(request);
    }
    return usage();
}
