// Builds the starter library from its text sources: each sound file names
// the sound, its host parameters and the settings a host cannot reach (matrix
// routes, arpeggiator, sound set values, harmonic profiles, filter curves and
// their editing), which are applied to the product object exactly as the
// editor applies them; the program is then written by the product's own
// program-file save. Waveform and filter-shape sources become .vkg and .vkf
// files through the wave object's shape-file writer.
//
//   libmake SOURCE_DIR OUT_DIR     builds SOURCE_DIR/{Library,Waveforms,Filtershapes}
//   libmake --list                 prints every parameter a source may name
//
// A value is written as the plug-in displays it ("-12", "LP+18", "1.200 Hz";
// blanks and case do not count) or as a raw normalized value "@0.42".
#include "instrument/Matrix_c.h"
#include "instrument/StepSeq2_c.h"
#include "platform/os/FileSystem.h"
#include "product/VeltranaGlo_c.h"
#include "product/Veltrana_c.h"
#include "engine/WaveROMVeltrana_c.h"
#include "core/ParaInfo.h"
#include "core/ParaSet_c.h"
#include "core/Parameter_c.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace
{

// Stands in for the host the product is built against: the version question gets 2400, every other
// opcode gets 0.
VstIntPtr hostCallback(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void*, float)
{
    return opcode == audioMasterVersion ? 2400 : 0;
}

std::string trim(const std::string& s)
{
    // The range a..b closes in from both ends: " Name " goes from 0..6 to 1..5. A text of blanks
    // ends with a equal to b and gives an empty string, which apply() uses to skip blank lines.
    size_t a = 0, b = s.size();
    while (a < b && std::isspace(static_cast<unsigned char>(s[a])))
        ++a;
    while (b > a && std::isspace(static_cast<unsigned char>(s[b - 1])))
        --b;
    return s.substr(a, b - a);
}

// Display texts compare without blanks and case.
std::string squeeze(const std::string& s)
{
    // The casts to unsigned char are needed because isspace and tolower are undefined for negative
    // char values. "LP +18" becomes "lp+18".
    std::string out;
    for (char c : s)
        if (!std::isspace(static_cast<unsigned char>(c)))
            out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// Carries one message up to main(). While a source is being applied, apply() catches it on the way
// and puts the file and line number in front, so the code that applies a line need not know its
// position.
struct Failure
{
    std::string text;
};

// Being [[noreturn]], it can close a function that returns a value, such as valueShowing() or
// waveAction(), with no return after it.
[[noreturn]] void fail(const std::string& text)
{
    throw Failure{text};
}

// The module and set a "Module: parameter" line addresses.
struct ModuleRef
{
    // Not owned. setModule() refuses a null module and list() skips it.
    Part_c* module = nullptr;
    int set = 0;
};

// Drives one product instance through a series of source files. The constructor sets it up and
// keeps a copy of its initial program; for each file the caller runs reset(), then apply(), then
// saves through plugin() or wave(). Without the reset, settings from the file before would stay in
// the next one.
class Maker
{
public:
    Maker() : plugin_(std::make_unique<Veltrana_c>(hostCallback))
    {
        plugin_->open();
        // The maker edits as the editor does, on the user-interface side:
        // holding the lock, effect switches happen at once instead of
        // waiting for an idle the timer thread might run between two steps.
        if (!plugin_->getUiLock().lock()) fail("the user-interface lock cannot be had");
        plugin_->setSampleRate(44100.0f);
        plugin_->setBlockSize(256);
        plugin_->setSoundIdStamping(false);
        // Indices are added in ascending order, so the front of each list is the lowest index that
        // carries the name.
        for (int i = 0; i < Veltrana_c::kHostParameters; ++i)
        {
            char name[80] = {};
            plugin_->getParameterName(i, name);
            hostIndex_[squeeze(name)].push_back(i);
        }
        // The bytes are copied into initial_ at once, as reset() needs them long after this call.
        // The flag is true here and in setChunk, so what is taken as a single program is also
        // restored as one.
        void* data = nullptr;
        const int size = plugin_->getChunk(&data, true);
        if (size <= 0 || !data) fail("the product gave no initial program");
        initial_.assign(static_cast<const uint8_t*>(data),
                        static_cast<const uint8_t*>(data) + size);
    }

    // Releases the lock the constructor took. The destructor body runs before the member plugin_
    // is destroyed, so the lock still exists here.
    ~Maker() { plugin_->getUiLock().unlock(); }
    Maker(const Maker&) = delete;
    Maker& operator=(const Maker&) = delete;

    Veltrana_c& plugin() { return *plugin_; }

    void reset()
    {
        // setChunk gets a writable copy, so initial_ keeps its bytes for the next file whatever
        // happens to the buffer.
        std::vector<uint8_t> copy = initial_;
        plugin_->setChunk(copy.data(), static_cast<VstInt32>(copy.size()), true);
        // Effect switches the load left pending are run now, before the first source line edits
        // the program.
        plugin_->runPendingEffectSwitches();
    }

    // Built anew on each call, so the pointers are those the product gives at that moment. Keys
    // must be in squeezed form, because setModule() looks them up with squeeze(); one with
    // capitals or blanks would not be found.
    std::map<std::string, ModuleRef> modules()
    {
        return {{"matrix", {plugin_->matrixModule(), 0}},
                {"arp", {plugin_->instrument().getSequencer(0), 0}},
                {"sound", {&plugin_->globalSet(), 0}}};
    }

    // The normalized value of a module parameter that displays `text`.
    static float valueShowing(Part_c& module, int set, int index, const std::string& text)
    {
        // "@0.42" gives 0.42 directly, with no search through displayed texts.
        if (!text.empty() && text[0] == '@') return std::stof(text.substr(1));
        const std::string wanted = squeeze(text);
        const Parameter_c* p = module.getParam(set, index);
        const long span = p ? std::labs(static_cast<long>(p->getMax()) - p->getMin()) : 0;
        // One step per unit of the parameter's range, but at least 4000 and at most 200000: a span
        // of 100 is searched in steps of 1/4000, a span of 10000 in steps of 1/10000. Without a
        // parameter object the span is 0 and the minimum applies.
        const long steps = std::clamp<long>(span, 4000, 200000);
        // Both ends, 0 and 1, are tried. The search goes upward, so when several values show the
        // same text the lowest one on the grid is returned.
        for (long k = 0; k <= steps; ++k)
        {
            const float x = static_cast<float>(static_cast<double>(k) / steps);
            std::string shown;
            module.formatValue(set, index, x, shown);
            if (squeeze(shown) == wanted) return x;
        }
        // The displays at both ends go into the message, to show the form and range a source
        // should use.
        std::string lo, hi;
        module.formatValue(set, index, 0.0f, lo);
        module.formatValue(set, index, 1.0f, hi);
        fail("no value shows \"" + text + "\" (it runs from \"" + lo + "\" to \"" + hi + "\")");
    }

    // Goes from name to host index to owning module, because a displayed text can be turned into a
    // value only through the module's own formatting. The value found is then set by host index,
    // not on the module.
    void setHost(const std::string& name, const std::string& value)
    {
        auto it = hostIndex_.find(squeeze(name));
        if (it == hostIndex_.end()) fail("no host parameter is named \"" + name + "\"");
        // A repeated name (an envelope's sustain in free and synced time)
        // reaches one parameter; the first entry stands for it.
        const int index = it->second[0];
        // mapGlobalParameter fills param before part, while the module's methods take part first,
        // in the place of the set number. Swapping the two would address another parameter.
        Part_c* owner = nullptr;
        int param = -1, part = -1;
        if (!plugin_->parameterService().mapGlobalParameter(index, &owner, &param, &part) || !owner)
            fail("\"" + name + "\" reaches no module");
        const Parameter_c* p = owner->getParam(part, param);
        if (p && p->getType() == ParaInfo::kText)
        {
            // A text (the gator's patterns) is taken as written.
            owner->setText(part, param, value.c_str());
            // A text set directly on the owner is followed by two notices, to the owner and then
            // to the product, the same pair setModule() sends.
            owner->onParamChanged(part, param);
            plugin_->onParameterChanged(0, owner, param);
        }
        else
            plugin_->setParameter(index, valueShowing(*owner, part, param, value));
        // An effect switch caused by this value is run before the next source line is applied.
        plugin_->runPendingEffectSwitches();
    }

    // Looks for the name as written, and only if that fails takes its last word as a number. "Mod
    // Source 3" then gives nth = 3 and "modsource" for the second pass, and the third match is
    // used. A parameter whose own name ends in a number is thus found before the name is split.
    void setModule(const std::string& moduleName, const std::string& name, const std::string& value)
    {
        auto all = modules();
        auto it = all.find(squeeze(moduleName));
        if (it == all.end() || !it->second.module)
            fail("no module is named \"" + moduleName + "\"");
        Part_c& m = *it->second.module;
        const int set = it->second.set;
        // Without a parameter set the count is 0 and the name is refused below.
        ParaSet_c* ps = m.getParaSet();
        const int count = ps ? ps->getParamsPerSet() : 0;
        // A name the module repeats takes its number: "Mod Source 3".
        std::vector<int> found;
        std::string wanted = squeeze(name);
        // 0 stands for no number given; numbers in a source count from 1.
        int nth = 0;
        for (int pass = 0; pass < 2 && found.empty(); ++pass)
        {
            for (int i = 0; i < count; ++i)
            {
                char text[128] = {};
                m.getName(set, i, text);
                if (squeeze(text) == wanted) found.push_back(i);
            }
            if (!found.empty() || pass) break;
            const size_t blank = name.find_last_of(' ');
            if (blank == std::string::npos) break;
            nth = std::atoi(name.c_str() + blank + 1);
            wanted = squeeze(name.substr(0, blank));
        }
        if (found.empty()) fail(moduleName + " has no parameter \"" + name + "\"");
        // Unlike setHost(), which takes the first of several equal names, a module's repeated name
        // must come with its number.
        if (nth == 0 && found.size() > 1)
            fail("several parameters of " + moduleName + " are named \"" + name + "\"");
        // With three matches, 1 to 3 pass and 4 or a negative number is refused, which keeps the
        // index into found within bounds.
        if (nth > static_cast<int>(found.size()) || (nth == 0 && found.size() != 1) || nth < 0)
            fail(moduleName + " has no parameter \"" + name + "\"");
        const int index = found[static_cast<size_t>(nth > 0 ? nth - 1 : 0)];
        const Parameter_c* p = m.getParam(set, index);
        // A module's text parameter is taken to be an arpeggiator step and encoded, whereas
        // setHost() passes a text on unchanged.
        if (p && p->getType() == ParaInfo::kText)
            m.setText(set, index, stepText(value).c_str());
        else
            m.setNormalized(set, index, valueShowing(m, set, index, value));
        m.onParamChanged(set, index);
        plugin_->onParameterChanged(0, &m, index);
    }

    // An arpeggiator step as "transpose velocity length [legato]"
    // (semitones, 0 rest .. 127, 128 tie, percent), as the step editor keeps it.
    static std::string stepText(const std::string& value)
    {
        // The three numbers are required. The fourth word may be missing; legato then stays empty
        // and the step is written as not legato.
        std::istringstream in(value);
        int transpose = 0, velocity = 100, length = 50;
        std::string legato;
        if (!(in >> transpose >> velocity >> length))
            fail("a step is \"transpose velocity length [legato]\"");
        in >> legato;
        // The added offsets keep the data bytes from being zero, which matters because setModule()
        // passes the result on as a C string: velocity 0 is stored as 1. "12 100 50 legato" gives
        // 73, 101 and 51 in the third to fifth bytes and 2 in the seventh. Numbers out of range
        // are clamped, not refused.
        const char bytes[StepSeq2_c::kStepTextBytes + 1] = {
            1,
            17,
            static_cast<char>(std::clamp(transpose, -48, 48) + 61),
            static_cast<char>(std::clamp(velocity, 0, 128) + 1),
            static_cast<char>(std::clamp(length, 0, 100) + 1),
            1,
            static_cast<char>(squeeze(legato) == "legato" ? 2 : 1),
            0};
        return std::string(bytes, StepSeq2_c::kStepTextBytes);
    }

    // osc counts from 0, the number in the message from 1.
    WaveROMVeltrana_c& wave(int osc)
    {
        WaveROMVeltrana_c* w = plugin_->waveObject(osc);
        if (!w) fail("no wave object " + std::to_string(osc + 1));
        return *w;
    }

    // "Wave 2 A = Profile 3", "Wave 2 B Edit = Swap Harmonics",
    // "Wave 2 A Shift = 1", "Filter 2 = Shape 3", "Filter 2 Edit = Smoothen
    // Shape", "Filter 2 Shift = -12".
    bool setCurve(const std::vector<std::string>& words, const std::string& value)
    {
        // False hands the key back to applyLine(), which then tries it as a host parameter; a
        // curve key with a wrong value fails here instead. The words arrive squeezed, so comparing
        // with lower case is enough.
        if (words.size() < 2 || (words[0] != "wave" && words[0] != "filter")) return false;
        // "Wave 2" gives index 1. A second word that is no number gives 0 from atoi, so -1, which
        // the range check refuses.
        const int osc = std::atoi(words[1].c_str()) - 1;
        if (osc < 0 || osc >= Veltrana_c::kWaveObjects) fail("oscillator number out of 1..4");
        WaveROMVeltrana_c& w = wave(osc);
        const std::string v = squeeze(value);
        if (words[0] == "wave")
        {
            if (words.size() < 3 || (words[2] != "a" && words[2] != "b")) fail("wave A or B?");
            const int target = words[2] == "a" ? 0 : 1;
            const std::string what = words.size() > 3 ? words[3] : "";
            if (what.empty())
            {
                // rfind at position 0 tests for a prefix. The value is squeezed, so "Profile 3"
                // reads "profile3" and its number starts at offset 7.
                if (v.rfind("profile", 0) != 0) fail("a wave takes \"Profile n\"");
                w.loadBuiltinProfile(target, std::atoi(v.c_str() + 7));
            }
            else if (what == "edit")
            {
                const int action = waveAction(v);
                plugin_->processWave(osc, target, action);
            }
            else if (what == "shift")
                w.shiftOctaves(target, std::atoi(v.c_str()));
            else
                fail("unknown wave setting \"" + what + "\"");
            return true;
        }
        const std::string what = words.size() > 2 ? words[2] : "";
        // "Filter 1 Cutoff(Fx)" and the like are the filter effect's.
        if (words.size() > 3 || (!what.empty() && what != "edit" && what != "shift")) return false;
        if (what.empty())
        {
            // "Shape 3" reads "shape3" here, with its number at offset 5.
            if (v.rfind("shape", 0) != 0) fail("a filter curve takes \"Shape n\"");
            w.loadFilterPreset(std::atoi(v.c_str() + 5));
            // The preset must be loaded before this point; both targets (A is 0, B is 1), the
            // display and the mix are then brought up to date in turn.
            w.renderTarget(0);
            w.renderTarget(1);
            w.updateFilterDisplay();
            w.updateMix();
        }
        else if (what == "edit")
            plugin_->processFilter(osc, filterAction(v));
        else if (what == "shift")
            w.shiftFilterCurve(std::atoi(v.c_str()));
        else
            fail("unknown filter setting \"" + what + "\"");
        return true;
    }

    static int waveAction(const std::string& v)
    {
        // The position of a name is the action number handed to processWave(), so "swapharmonics"
        // is 4 and the order must not change. The search starts at 2: copy and paste hold their
        // places but are refused in a source.
        const char* names[] = {"copy",          "paste",  "inittosine",   "normalizelevels",
                               "swapharmonics", "random", "initphasesto0"};
        for (int i = 2; i < 7; ++i)
            if (v == names[i]) return i;
        fail("no wave processing step \"" + v + "\"");
    }

    static int filterAction(const std::string& v)
    {
        // The same scheme for processFilter(): "Top <-> Bottom" squeezes to "top<->bottom" and
        // gives 5. Entries must be in squeezed form, or no value would match them.
        const char* names[] = {"copy",         "paste",        "inittoflat",   "normalizelevels",
                               "left<->right", "top<->bottom", "smoothenshape"};
        for (int i = 2; i < 7; ++i)
            if (v == names[i]) return i;
        fail("no filter processing step \"" + v + "\"");
    }

    // Applies one source file; returns its name.
    std::string apply(const fs::path& file)
    {
        std::ifstream in(file);
        if (!in) fail("cannot read " + file.string());
        std::string line, name;
        int number = 0;
        while (std::getline(in, line))
        {
            ++number;
            // A "#" starts a comment anywhere in the line, so neither a name nor a value can
            // contain one.
            const size_t hash = line.find('#');
            if (hash != std::string::npos) line.resize(hash);
            line = trim(line);
            if (line.empty()) continue;
            // The first "=" splits the line, so a value may hold further ones.
            const size_t eq = line.find('=');
            if (eq == std::string::npos)
                fail(file.string() + ":" + std::to_string(number) + ": no \"=\"");
            const std::string key = trim(line.substr(0, eq)), value = trim(line.substr(eq + 1));
            try
            {
                applyLine(key, value, name);
            }
            catch (const Failure& f)
            {
                fail(file.string() + ":" + std::to_string(number) + ": " + f.text);
            }
        }
        // Empty if the file had no Name line, which build() refuses; of several Name lines the
        // last counts.
        return name;
    }

    // The order of the tests decides what a key means: Name, then a colon for a module, then a
    // curve, and what is left is a host parameter. setCurve() has to come before setHost(), since
    // it can turn a key down without failing.
    void applyLine(const std::string& key, const std::string& value, std::string& name)
    {
        if (squeeze(key) == "name")
        {
            if (value.empty() || value.size() > 24) fail("a name has 1 to 24 characters");
            name = value;
            return;
        }
        const size_t colon = key.find(':');
        if (colon != std::string::npos)
        {
            setModule(trim(key.substr(0, colon)), trim(key.substr(colon + 1)), value);
            return;
        }
        // The key is split before squeezing, which would otherwise remove the blanks between the
        // words: "Wave 2 A" becomes "wave", "2", "a".
        std::vector<std::string> words;
        std::istringstream split(key);
        for (std::string w; split >> w;)
            words.push_back(squeeze(w));
        if (setCurve(words, value)) return;
        setHost(key, value);
    }

    static void listEntries(Part_c& m, int set, int i)
    {
        // Only enumerated parameters are listed. Their choices are found by sweeping 0 to 1 in
        // 4000 steps and printing a text when it differs from the one before.
        const Parameter_c* p = m.getParam(set, i);
        if (!p || p->getType() != ParaInfo::kEnum) return;
        std::string last;
        for (int k = 0; k <= 4000; ++k)
        {
            std::string shown;
            m.formatValue(set, i, k / 4000.0f, shown);
            if (shown != last) std::printf("\t\t\"%s\"\n", shown.c_str());
            last = shown;
        }
    }

    // Host parameters come first, then those of the modules, in tab-separated lines with the
    // choices of an enumeration indented below. No source is applied before this in main(), so the
    // current values shown are the initial ones.
    void list()
    {
        for (int i = 0; i < Veltrana_c::kHostParameters; ++i)
        {
            char name[80] = {}, shown[80] = {};
            plugin_->getParameterName(i, name);
            plugin_->getParameterDisplay(i, shown);
            std::printf("host\t%d\t%s\t%s\n", i, name, shown);
            Part_c* owner = nullptr;
            int param = -1, part = -1;
            if (plugin_->parameterService().mapGlobalParameter(i, &owner, &param, &part) && owner)
                listEntries(*owner, part, param);
        }
        for (auto& [key, ref] : modules())
        {
            ParaSet_c* ps = ref.module ? ref.module->getParaSet() : nullptr;
            for (int i = 0; ps && i < ps->getParamsPerSet(); ++i)
            {
                char name[128] = {};
                std::string lo, hi, now;
                ref.module->getName(ref.set, i, name);
                ref.module->formatValue(ref.set, i, 0.0f, lo);
                ref.module->formatValue(ref.set, i, 1.0f, hi);
                ref.module->formatCurrent(ref.set, i, now);
                std::printf("%s\t%d\t%s\t%s\t[%s .. %s]\n", key.c_str(), i, name, now.c_str(),
                            lo.c_str(), hi.c_str());
                listEntries(*ref.module, ref.set, i);
            }
        }
    }

private:
    std::unique_ptr<Veltrana_c> plugin_;
    // Squeezed name to the host indices that carry it. A list is created together with its first
    // index, so setHost() may take the front without a check.
    std::map<std::string, std::vector<int>> hostIndex_;
    // The program as it stood at the end of construction; reset() goes back to it.
    std::vector<uint8_t> initial_;
};

// Directory iteration has no defined order, so the paths are sorted to give the same sequence on
// each run. A missing folder gives an empty list, which lets a source tree leave out Waveforms or
// Filtershapes.
std::vector<fs::path> sortedFiles(const fs::path& folder)
{
    std::vector<fs::path> files;
    if (fs::is_directory(folder))
        for (const auto& e : fs::directory_iterator(folder))
            if (e.is_regular_file() && e.path().extension() == ".txt") files.push_back(e.path());
    std::sort(files.begin(), files.end());
    return files;
}

// The product's save and load take paths in its own form, so a native path is made absolute and
// converted; one that has no such form stops the build.
std::string programPathOf(const fs::path& native)
{
    const auto p = os::programPath(fs::absolute(native).string());
    if (!p) fail("the program's paths cannot express " + native.string());
    return *p;
}

int build(const fs::path& source, const fs::path& out)
{
    Maker maker;
    Veltrana_c& plugin = maker.plugin();
    fs::create_directories(out);
    int count = 0;
    // Programs: Library/<bank>/<sound>.txt -> Library/<bank>/<name>.fxp
    std::vector<fs::path> banks;
    for (const auto& e : fs::directory_iterator(source / "Library"))
        if (e.is_directory()) banks.push_back(e.path());
    std::sort(banks.begin(), banks.end());
    for (const fs::path& bank : banks)
    {
        const fs::path target = out / "Library" / bank.filename();
        // The bank's earlier output is deleted whole, so a renamed or dropped sound leaves no old
        // file behind. Nothing else should be kept in this folder.
        fs::remove_all(target);
        fs::create_directories(target);
        for (const fs::path& file : sortedFiles(bank))
        {
            maker.reset();
            const std::string name = maker.apply(file);
            if (name.empty()) fail(file.string() + ": no Name");
            // The output is named after the Name line, not the source file, so names must differ
            // within a bank: equal ones lead to the same path.
            const fs::path fxp = target / (name + ".fxp");
            // Saved, loaded and saved again: loading places the file in the
            // program list, which names the program, and the file is then
            // what the product writes for a program it has loaded, so a
            // load and save leave it as it is.
            const FilePath_c path(programPathOf(fxp));
            // The qualified call runs Synth's version of the save even where a derived class
            // overrides it.
            plugin.Synth::saveProgramFile(0, path);
            if (plugin.loadProgramFile(0, path) <= 0)
                fail(file.string() + ": the product does not load what it saved");
            plugin.Synth::saveProgramFile(0, path);
            // The results of the saves are not looked at, so the file itself is the proof. The
            // folder was emptied above, so a file found here comes from this run.
            if (!fs::exists(fxp)) fail(file.string() + ": nothing was written");
            ++count;
        }
    }
    // Shapes: one oscillator's curves each, written by the wave object.
    for (const char* kind : {"Waveforms", "Filtershapes"})
    {
        const bool waves = std::string(kind) == "Waveforms";
        const fs::path target = out / kind;
        fs::remove_all(target);
        fs::create_directories(target);
        for (const fs::path& file : sortedFiles(source / kind))
        {
            maker.reset();
            const std::string name = maker.apply(file);
            if (name.empty()) fail(file.string() + ": no Name");
            const fs::path shape = target / (name + (waves ? ".vkg" : ".vkf"));
            // The first oscillator's wave object is the one saved, so a shape source has to
            // address "Wave 1" or "Filter 1". The flag waves must agree with the extension chosen
            // above.
            if (!maker.wave(0).saveShapeFile(programPathOf(shape).c_str(), waves))
                fail(file.string() + ": the shape was not written");
            ++count;
        }
    }
    std::printf("libmake: %d files in %s\n", count, out.string().c_str());
    return 0;
}

} // namespace

// Exit status 0 means done, 1 a Failure, whose text goes to stderr, and 2 a wrong command line.
int main(int argc, char** argv)
{
    try
    {
        if (argc == 2 && std::string(argv[1]) == "--list")
        {
            Maker maker;
            maker.list();
            return 0;
        }
        if (argc != 3)
        {
            std::fprintf(stderr, "usage: libmake SOURCE_DIR OUT_DIR | libmake --list\n");
            return 2;
        }
        return build(argv[1], argv[2]);
    }
    catch (const Failure& f)
    {
        std::fprintf(stderr, "libmake: %s\n", f.text.c_str());
        return 1;
    }
}
