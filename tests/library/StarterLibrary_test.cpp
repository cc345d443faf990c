// The starter library as a fresh install meets it: the install image in the
// build tree (the built plug-in with its library beside it, as scripts/install
// lays them out) loaded as a host loads it, with a home of its own. Programs
// are stepped through the host's program calls and the banks through the
// bank-step controller; every sound is rendered and measured.
#include "platform/os/FileSystem.h"
#include "platform/vst/AudioEffect.h"
#include "product/Veltrana_c.h"
#include "services/FileList_c.h"
#include "support/AudioAnalysis.h"
#include "support/FakeHost.h"
#include "support/PluginLibrary.h"
#include "support/UiLockHeld.h"

#include <gtest/gtest.h>
#include <kiss_fftr.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace testsupport;

namespace
{

constexpr float kRate = 44100.0f;
constexpr int kBlock = 256;

const fs::path kImage = fs::path(VELTRANA_PLUGIN_PATH).parent_path() / "install";
const fs::path kLibrary = kImage / "Veltrana" / "Library";

std::string lower(std::string s)
{
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// The order the plug-in's lists keep: names without regard to case.
bool listOrder(const fs::path& a, const fs::path& b)
{
    return lower(a.filename().string()) < lower(b.filename().string());
}

std::vector<fs::path> entries(const fs::path& folder, bool folders,
                              const std::string& extension = "")
{
    std::vector<fs::path> out;
    if (fs::is_directory(folder))
        for (const auto& e : fs::directory_iterator(folder))
            if (folders ? e.is_directory()
                        : (e.is_regular_file() && e.path().extension() == extension))
                out.push_back(e.path());
    std::sort(out.begin(), out.end(), listOrder);
    return out;
}

std::vector<uint8_t> readBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)),
                                std::istreambuf_iterator<char>());
}

// The program chunk a program file carries.
std::vector<uint8_t> chunkOf(const std::vector<uint8_t>& file)
{
    if (file.size() < 60) return {};
    const size_t n = static_cast<size_t>(file[56]) << 24 | static_cast<size_t>(file[57]) << 16 |
                     static_cast<size_t>(file[58]) << 8 | file[59];
    if (file.size() < 60 + n) return {};
    return std::vector<uint8_t>(file.begin() + 60, file.begin() + 60 + static_cast<long>(n));
}

// A column of the sound-identity page.
std::string pad36(std::string text)
{
    text.resize(std::max<size_t>(text.size(), 36), ' ');
    return text;
}

std::vector<uint8_t> currentChunk(const PluginInstance& p)
{
    void* data = nullptr;
    const VstIntPtr size = p.dispatch(effGetChunk, 1, 0, &data);
    if (size <= 0 || !data) return {};
    return std::vector<uint8_t>(static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
}

struct Sound
{
    std::string bank, name;
    fs::path file;
};

std::vector<Sound> allSounds()
{
    std::vector<Sound> out;
    for (const fs::path& bank : entries(kLibrary, true))
        for (const fs::path& file : entries(bank, false, ".fxp"))
            out.push_back({bank.filename().string(), file.stem().string(), file});
    return out;
}

class StarterLibrary : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(library.loaded()) << library.error();
        host.timeInfo.sampleRate = kRate;
        host.timeInfo.tempo = 120.0;
        host.timeInfo.timeSigNumerator = 4;
        host.timeInfo.timeSigDenominator = 4;
        host.timeInfo.flags =
            kVstTransportPlaying | kVstPpqPosValid | kVstTempoValid | kVstBarsValid;
    }

    void sendMidi(const PluginInstance& p, std::initializer_list<std::array<uint8_t, 3>> messages)
    {
        std::vector<VstMidiEvent> events(messages.size());
        std::vector<char> storage(sizeof(VstEvents) + messages.size() * sizeof(VstEvent*));
        auto* list = reinterpret_cast<VstEvents*>(storage.data());
        list->numEvents = static_cast<VstInt32>(messages.size());
        size_t i = 0;
        for (const auto& m : messages)
        {
            VstMidiEvent& e = events[i];
            e = VstMidiEvent{};
            e.type = kVstMidiType;
            e.byteSize = sizeof(VstMidiEvent);
            std::memcpy(e.midiData, m.data(), 3);
            list->events[i++] = reinterpret_cast<VstEvent*>(&e);
        }
        p.dispatch(effProcessEvents, 0, 0, list);
    }

    // Renders blocks with host time running; returns left and right.
    void renderInto(const PluginInstance& p, int frames, std::vector<float>& left,
                    std::vector<float>& right)
    {
        std::vector<float> l(kBlock), r(kBlock);
        float* outs[2] = {l.data(), r.data()};
        for (int done = 0; done < frames; done += kBlock)
        {
            host.timeInfo.samplePos = position;
            host.timeInfo.ppqPos = position / kRate * 2.0;
            host.timeInfo.barStartPos = std::floor(host.timeInfo.ppqPos / 4.0) * 4.0;
            p.get()->processReplacing(p.get(), nullptr, outs, kBlock);
            left.insert(left.end(), l.begin(), l.end());
            right.insert(right.end(), r.begin(), r.end());
            position += kBlock;
        }
    }

    std::unique_ptr<PluginInstance> start() { return startInstance(library, kRate, kBlock); }

    FakeHost host;
    PluginLibrary library{(kImage / "Veltrana.so").string()};
    double position = 0.0;
};

TEST_F(StarterLibrary, HoldsEnoughSoundsInBanksAndShapeFiles)
{
    const auto sounds = allSounds();
    EXPECT_GE(sounds.size(), 48u);
    std::map<std::string, int> perBank;
    for (const Sound& s : sounds)
    {
        ++perBank[s.bank];
        EXPECT_LE(s.name.size(), 24u) << s.name;
    }
    EXPECT_GE(perBank.size(), 6u);
    for (const auto& [bank, count] : perBank)
        EXPECT_GE(count, 4) << bank;
    EXPECT_GE(entries(kImage / "Veltrana" / "Waveforms", false, ".vkg").size(), 8u);
    EXPECT_GE(entries(kImage / "Veltrana" / "Filtershapes", false, ".vkf").size(), 8u);
}

// A fresh install starts on the first sound of the first bank; the host's
// program calls then reach every sound of a bank by name, and the
// bank-step controller (NRPN 1027) the next bank. Each sound keeps the
// identity rules of any saved program.
TEST_F(StarterLibrary, AFreshInstallStepsThroughEverySoundByName)
{
    auto plugin = start();
    ASSERT_TRUE(plugin);
    auto* product = static_cast<Veltrana_c*>(static_cast<AudioEffect*>(plugin->get()->object));
    const auto banks = entries(kLibrary, true);
    ASSERT_FALSE(banks.empty());
    std::vector<float> left, right;
    for (size_t b = 0; b < banks.size(); ++b)
    {
        SCOPED_TRACE(banks[b].filename().string());
        const auto programs = entries(banks[b], false, ".fxp");
        ASSERT_FALSE(programs.empty());
        if (b > 0)
        {
            sendMidi(*plugin, {{{0xB0, 99, 8}}, {{0xB0, 98, 3}}, {{0xB0, 6, 127}}});
            renderInto(*plugin, kBlock, left, right);
            plugin->dispatch(effIdle);
        }
        for (size_t i = 0; i < programs.size(); ++i)
            EXPECT_EQ(plugin->text(effGetProgramNameIndexed, static_cast<VstInt32>(i), 0),
                      programs[i].stem().string());
        EXPECT_EQ(plugin->text(effGetProgramNameIndexed, static_cast<VstInt32>(programs.size()), 0),
                  "unknown");
        EXPECT_EQ(plugin->text(effGetProgramName), programs[0].stem().string())
            << "a bank starts on its first sound";
        for (size_t i = 0; i < programs.size(); ++i)
        {
            plugin->dispatch(effSetProgram, 0, static_cast<VstIntPtr>(i));
            plugin->dispatch(effIdle);
            EXPECT_EQ(plugin->dispatch(effGetProgram), static_cast<VstIntPtr>(i));
            EXPECT_EQ(plugin->text(effGetProgramName), programs[i].stem().string());
            EXPECT_EQ(currentChunk(*plugin), chunkOf(readBytes(programs[i]))) << programs[i];
            // The sound-identity page of a starter sound: one id, no history
            // made up, its file's name and sound set 0, the catalogue's
            // factory entry rather than an invented name.
            testsupport::UiLockHeld held(*product);
            std::string ids, sets, shown;
            product->globalSet().getString(0, VeltranaGlo_c::kSoundId, ids);
            product->globalSet().getString(0, VeltranaGlo_c::kSoundBankId, sets);
            product->showSoundInfo();
            product->editorState().getString(0, VeltranaTmp_c::kFirstSoundInfo, shown);
            EXPECT_EQ(sets, "0");
            EXPECT_FALSE(ids.empty());
            EXPECT_EQ(ids.find(';'), std::string::npos) << ids;
            EXPECT_EQ(shown,
                      pad36(ids) + pad36(programs[i].stem().string()) + "FACTORY OR UNKNOWN");
        }
    }
}

// The files are what the product writes: each loads whole, and saving the
// loaded program gives the file's own chunk back, so it loads back to the
// same parameters.
TEST_F(StarterLibrary, EveryFileLoadsBackToTheSameProgram)
{
    auto plugin = start();
    ASSERT_TRUE(plugin);
    for (const Sound& s : allSounds())
    {
        SCOPED_TRACE(s.file.string());
        const auto file = readBytes(s.file);
        ASSERT_GE(file.size(), 60u);
        EXPECT_EQ(std::string(file.begin(), file.begin() + 4), "CcnK");
        EXPECT_EQ(std::string(file.begin() + 8, file.begin() + 12), "FPCh");
        EXPECT_EQ(std::string(file.begin() + 16, file.begin() + 20), "KVT9");
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(file.data()) + 28), s.name);
        auto chunk = chunkOf(file);
        ASSERT_FALSE(chunk.empty());
        ASSERT_GT(
            plugin->dispatch(effSetChunk, 1, static_cast<VstIntPtr>(chunk.size()), chunk.data()),
            0);
        EXPECT_EQ(currentChunk(*plugin), chunkOf(file));
    }
}

// Band levels in dB (third octaves from 40 Hz to 16 kHz) of a stretch, the
// whole spectrum normalised to its loudest band.
std::vector<double> bandLevels(const std::vector<float>& x)
{
    constexpr int kFft = 1 << 15;
    std::vector<double> power(kFft / 2 + 1, 0.0);
    kiss_fftr_cfg cfg = kiss_fftr_alloc(kFft, 0, nullptr, nullptr);
    std::vector<float> frame(kFft);
    std::vector<kiss_fft_cpx> bins(kFft / 2 + 1);
    int frames = 0;
    for (size_t at = 0; at + kFft <= x.size(); at += kFft / 2, ++frames)
    {
        for (int i = 0; i < kFft; ++i)
            frame[static_cast<size_t>(i)] =
                x[at + static_cast<size_t>(i)] *
                static_cast<float>(0.5 - 0.5 * std::cos(2.0 * M_PI * i / kFft));
        kiss_fftr(cfg, frame.data(), bins.data());
        for (size_t k = 0; k < bins.size(); ++k)
            power[k] += static_cast<double>(bins[k].r) * bins[k].r +
                        static_cast<double>(bins[k].i) * bins[k].i;
    }
    kiss_fftr_free(cfg);
    std::vector<double> bands;
    for (double lo = 40.0; lo < 16000.0; lo *= std::pow(2.0, 1.0 / 3.0))
    {
        const double hi = lo * std::pow(2.0, 1.0 / 3.0);
        double sum = 1e-12;
        for (size_t k = static_cast<size_t>(lo / kRate * kFft);
             k < static_cast<size_t>(hi / kRate * kFft); ++k)
            sum += power[k];
        bands.push_back(10.0 * std::log10(sum));
    }
    const double top = *std::max_element(bands.begin(), bands.end());
    for (double& b : bands)
        b = std::max(b - top, -80.0);
    return bands;
}

double distanceDb(const std::vector<double>& a, const std::vector<double>& b)
{
    double sum = 0.0;
    for (size_t i = 0; i < a.size(); ++i)
        sum += (a[i] - b[i]) * (a[i] - b[i]);
    return std::sqrt(sum / static_cast<double>(a.size()));
}

// Note starts: 10 ms windows whose level in dB rose by 4 dB over the two
// before and lies within 20 dB of the loudest, at least 50 ms apart. One for
// a held chord, one per note for an arpeggio.
int noteStarts(const std::vector<float>& x)
{
    constexpr size_t kWindow = 441;
    std::vector<double> level;
    for (size_t i = 0; i + kWindow <= x.size(); i += kWindow)
    {
        double sum = 0.0;
        for (size_t j = i; j < i + kWindow; ++j)
            sum += std::fabs(x[j]);
        level.push_back(20.0 * std::log10(std::max(sum / kWindow, 1e-5)));
    }
    if (level.empty()) return 0;
    const double top = *std::max_element(level.begin(), level.end());
    int starts = 0;
    size_t last = 0;
    for (size_t k = 2; k < level.size(); ++k)
        if (level[k] > level[k - 2] + 4.0 && level[k] > top - 20.0 &&
            (starts == 0 || k >= last + 5))
        {
            ++starts;
            last = k;
        }
    return starts;
}

// The sounds whose source runs the arpeggiator.
std::set<std::string> arpeggiatedInSources()
{
    std::set<std::string> out;
    const fs::path sources = fs::path(VELTRANA_SOURCE_DIR) / "resources" / "library" / "Library";
    for (const fs::path& bank : entries(sources, true))
        for (const fs::path& file : entries(bank, false, ".txt"))
        {
            std::ifstream in(file);
            std::string line, name;
            bool arp = false;
            while (std::getline(in, line))
            {
                if (line.rfind("Name = ", 0) == 0) name = line.substr(7);
                if (line.rfind("Arp: Op.Mode = ", 0) == 0 &&
                    lower(line.substr(15)).rfind("off", 0) != 0)
                    arp = true;
            }
            if (arp) out.insert(bank.filename().string() + "/" + name);
        }
    return out;
}

double db(double x)
{
    return 20.0 * std::log10(std::max(x, 1e-12));
}

double mean(const std::vector<float>& x)
{
    double sum = 0.0;
    for (float v : x)
        sum += v;
    return x.empty() ? 0.0 : sum / static_cast<double>(x.size());
}

// The largest sample-to-sample step of either channel from sample `from` up
// to `to`.
double largestStep(const std::vector<float>& left, const std::vector<float>& right, size_t from,
                   size_t to)
{
    double step = 0.0;
    for (size_t i = std::max<size_t>(from, 1); i < std::min(to, left.size()); ++i)
        step = std::max({step, static_cast<double>(std::fabs(left[i] - left[i - 1])),
                         static_cast<double>(std::fabs(right[i] - right[i - 1]))});
    return step;
}

// A host that restores its own state before the first resume keeps it: the
// factory start-up sound loads only into an instance nothing was set on.
// Each case sets its state on an opened instance that has not been resumed;
// after the resume and an idle the program chunk is the chosen sound's.
TEST_F(StarterLibrary, AHostsOwnStateBeforeTheFirstResumeWins)
{
    const auto banks = entries(kLibrary, true);
    ASSERT_FALSE(banks.empty());
    const auto firstBank = entries(banks.front(), false, ".fxp");
    const auto lastBank = entries(banks.back(), false, ".fxp");
    ASSERT_GE(firstBank.size(), 2u);
    ASSERT_FALSE(lastBank.empty());
    const fs::path startUp = firstBank.front();
    const fs::path chosen = lastBank.back();
    auto programChunk = chunkOf(readBytes(chosen));
    ASSERT_FALSE(programChunk.empty());

    // The bank chunk of an instance playing the chosen sound.
    std::vector<uint8_t> bankChunk;
    {
        auto source = start();
        ASSERT_TRUE(source);
        ASSERT_GT(source->dispatch(effSetChunk, 1, static_cast<VstIntPtr>(programChunk.size()),
                                   programChunk.data()),
                  0);
        void* data = nullptr;
        const VstIntPtr size = source->dispatch(effGetChunk, 0, 0, &data);
        ASSERT_GT(size, 0);
        bankChunk.assign(static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
    }

    // A held note's band levels from a started instance.
    auto noteBands = [&](const PluginInstance& p)
    {
        std::vector<float> left, right;
        position = 0.0;
        sendMidi(p, {{{0x90, 60, 100}}});
        renderInto(p, static_cast<int>(kRate), left, right);
        sendMidi(p, {{{0x80, 60, 0}}});
        std::vector<float> mono(left.size());
        for (size_t i = 0; i < mono.size(); ++i)
            mono[i] = 0.5f * (left[i] + right[i]);
        EXPECT_GT(db(rms(mono)), -40.0) << "the note is heard";
        return bandLevels(mono);
    };
    auto startedWith = [&](const fs::path& file)
    {
        auto p = start();
        auto chunk = chunkOf(readBytes(file));
        EXPECT_GT(p->dispatch(effSetChunk, 1, static_cast<VstIntPtr>(chunk.size()), chunk.data()),
                  0);
        p->dispatch(effIdle);
        return noteBands(*p);
    };
    const auto chosenBands = startedWith(chosen);
    const auto startUpBands = startedWith(startUp);
    ASSERT_GT(distanceDb(chosenBands, startUpBands), 2.0)
        << "the chosen sound is told apart from the start-up sound";

    struct Case
    {
        const char* what;
        std::function<void(PluginInstance&)> set;
        fs::path expected;
    };
    const Case cases[] = {
        {"program chunk",
         [&](PluginInstance& p)
         {
             EXPECT_GT(p.dispatch(effSetChunk, 1, static_cast<VstIntPtr>(programChunk.size()),
                                  programChunk.data()),
                       0);
         },
         chosen},
        {"bank chunk",
         [&](PluginInstance& p) {
             p.dispatch(effSetChunk, 0, static_cast<VstIntPtr>(bankChunk.size()), bankChunk.data());
         },
         chosen},
        {"program number",
         [&](PluginInstance& p)
         { p.dispatch(effSetProgram, 0, static_cast<VstIntPtr>(firstBank.size() - 1)); },
         firstBank.back()},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        auto plugin = newInstance(library);
        ASSERT_TRUE(plugin);
        plugin->dispatch(effOpen);
        plugin->dispatch(effSetSampleRate, 0, 0, nullptr, kRate);
        plugin->dispatch(effSetBlockSize, 0, kBlock);
        c.set(*plugin);
        plugin->dispatch(effMainsChanged, 0, 1);
        plugin->dispatch(effIdle);
        EXPECT_EQ(currentChunk(*plugin), chunkOf(readBytes(c.expected)));
        if (c.expected == chosen)
        {
            EXPECT_LT(distanceDb(noteBands(*plugin), chosenBands), 0.5)
                << "the note plays the chosen sound";
        }
    }
}

// Every sound plays a chord of three notes for two seconds and is let ring
// out: finite, below -0.3 dBFS, within 6 dB of its bank's median level and
// not a copy of another sound of its bank. It is heard within its first
// 200 ms (unless its bank may fade in), carries no DC and starts without a
// click. Every effect type is switched on
// in at least one sound (read back through the host parameters), and the
// sounds that run the arpeggiator play the chord as a run of notes; the test
// prints which sounds use which.
TEST_F(StarterLibrary, EverySoundPlaysAChordAtItsBanksLevel)
{
    constexpr double kMinDistanceDb = 2.0;
    // A held chord is heard within 200 ms except on the banks whose sounds
    // may fade in slowly.
    constexpr size_t kStart = static_cast<size_t>(0.2 * kRate);
    constexpr double kSilentDb = -60.0;
    const std::set<std::string> slowStarts = {"Pad"};
    // The note start's steepest step against the steepest step of the rest
    // of the held chord: a click stands out of the sound's own steps. It is
    // measured on a second chord, once the loaded sound has settled (the
    // first chord after a load is compared with a settled one further down).
    constexpr size_t kClickWindow = 64;
    constexpr double kClickMarginDb = 6.0;
    constexpr int kHeld = static_cast<int>(2 * kRate), kRelease = static_cast<int>(3 * kRate);
    constexpr int kAgain = static_cast<int>(kRate);
    struct Measured
    {
        Sound sound;
        double peak = 0.0, rmsDb = 0.0;
        std::vector<double> bands = {};
        double startDb = 0.0, dcDb = 0.0, startStepDb = 0.0;
    };
    std::vector<Measured> measured;
    std::map<std::string, std::vector<std::string>> effectUsers;
    const std::set<std::string> arpeggiated = arpeggiatedInSources();
    for (const Sound& s : allSounds())
    {
        SCOPED_TRACE(s.file.string());
        auto plugin = start();
        ASSERT_TRUE(plugin);
        auto chunk = chunkOf(readBytes(s.file));
        ASSERT_GT(
            plugin->dispatch(effSetChunk, 1, static_cast<VstIntPtr>(chunk.size()), chunk.data()),
            0);
        std::vector<float> left, right;
        position = 0.0;
        sendMidi(*plugin, {{{0x90, 57, 100}}, {{0x90, 60, 100}}, {{0x90, 64, 100}}});
        renderInto(*plugin, kHeld, left, right);
        sendMidi(*plugin, {{{0x80, 57, 0}}, {{0x80, 60, 0}}, {{0x80, 64, 0}}});
        renderInto(*plugin, kRelease, left, right);
        // The chord again, on the sound as it stands once loaded, for the
        // click check.
        std::vector<float> againLeft, againRight;
        sendMidi(*plugin, {{{0x90, 57, 100}}, {{0x90, 60, 100}}, {{0x90, 64, 100}}});
        renderInto(*plugin, kAgain, againLeft, againRight);
        Measured m{s, 0.0, 0.0, {}, 0.0, 0.0, 0.0};
        bool finite = true;
        for (size_t i = 0; i < left.size(); ++i)
        {
            finite = finite && std::isfinite(left[i]) && std::isfinite(right[i]);
            m.peak = std::max({m.peak, static_cast<double>(std::fabs(left[i])),
                               static_cast<double>(std::fabs(right[i]))});
        }
        EXPECT_TRUE(finite);
        EXPECT_LE(db(m.peak), -0.3);
        std::vector<float> mono(left.begin(), left.begin() + kHeld);
        for (size_t i = 0; i < mono.size(); ++i)
            mono[i] = 0.5f * (left[i] + right[i]);
        m.rmsDb = db(rms(mono));
        EXPECT_GT(m.rmsDb, -40.0) << "the sound is heard";
        m.bands = bandLevels(mono);
        m.startDb = db(rms(mono, 0, kStart));
        if (m.startDb < kSilentDb)
        {
            EXPECT_TRUE(slowStarts.count(s.bank))
                << "silent for the first 200 ms: " << m.startDb << " dBFS";
        }
        m.dcDb = std::max(db(std::fabs(mean(left))), db(std::fabs(mean(right))));
        EXPECT_LE(m.dcDb, -40.0) << "DC offset";
        m.startStepDb = db(largestStep(againLeft, againRight, 1, kClickWindow)) -
                        db(largestStep(againLeft, againRight, kClickWindow, againLeft.size()));
        EXPECT_LE(m.startStepDb, kClickMarginDb) << "a click at the note start";
        for (int slot = 0; slot < 6; ++slot)
        {
            const VstInt32 on = 491 + 117 * slot, type = 492 + 117 * slot;
            if (plugin->text(effGetParamDisplay, on).rfind("On", 0) != 0) continue;
            std::string shown = plugin->text(effGetParamDisplay, type);
            shown.erase(shown.find_last_not_of(' ') + 1);
            effectUsers[shown].push_back(s.bank + "/" + s.name);
        }
        if (arpeggiated.count(s.bank + "/" + s.name))
        {
            EXPECT_GE(noteStarts(mono), 6) << "the arpeggiator plays the held chord as notes";
        }
        measured.push_back(m);
    }
    std::printf("Effect types and the sounds that use them:\n");
    for (const auto& [type, users] : effectUsers)
    {
        std::printf("  %-16s", type.c_str());
        for (const std::string& u : users)
            std::printf(" %s;", u.c_str());
        std::printf("\n");
    }
    EXPECT_EQ(effectUsers.size(), 14u) << "every effect type is used";
    std::printf("The arpeggiator:");
    for (const std::string& u : arpeggiated)
        std::printf(" %s;", u.c_str());
    std::printf("\n");
    EXPECT_FALSE(arpeggiated.empty());
    std::map<std::string, std::vector<const Measured*>> banks;
    for (const Measured& m : measured)
        banks[m.sound.bank].push_back(&m);
    for (const auto& [bank, list] : banks)
    {
        std::vector<double> levels;
        for (const Measured* m : list)
            levels.push_back(m->rmsDb);
        std::sort(levels.begin(), levels.end());
        const double median =
            levels.size() % 2 ? levels[levels.size() / 2]
                              : 0.5 * (levels[levels.size() / 2 - 1] + levels[levels.size() / 2]);
        for (const Measured* m : list)
        {
            EXPECT_NEAR(m->rmsDb, median, 6.0) << bank << "/" << m->sound.name;
            std::printf("%-9s %-14s peak %6.1f dB  rms %6.1f dB  first 200 ms %6.1f dB  dc %6.1f "
                        "dB  start step %+5.1f dB\n",
                        bank.c_str(), m->sound.name.c_str(), db(m->peak), m->rmsDb, m->startDb,
                        m->dcDb, m->startStepDb);
        }
        double closest = 1e9;
        std::string pair;
        for (size_t i = 0; i < list.size(); ++i)
            for (size_t j = i + 1; j < list.size(); ++j)
            {
                const double d = distanceDb(list[i]->bands, list[j]->bands);
                EXPECT_GT(d, kMinDistanceDb) << bank << ": " << list[i]->sound.name << " and "
                                             << list[j]->sound.name << " sound alike";
                if (d < closest)
                {
                    closest = d;
                    pair = list[i]->sound.name + " and " + list[j]->sound.name;
                }
            }
        std::printf("%-9s median rms %6.1f dB, closest spectra %.1f dB apart (%s)\n", bank.c_str(),
                    median, closest, pair.c_str());
    }
}

// A host that loads a program and sends a chord in the very next block hears
// the new program whole: its effects, its level. Each case loads sound B on
// the user-interface side (the dispatcher holds its lock) of an instance that
// played sound A, or of a fresh one, and plays the chord in the first block
// after the load; the same chord on an instance that loaded B and settled
// (idle and a few silent blocks) is the reference. The start's steepest step
// stays within a few dB of the reference's (no click through the effects of
// the program before) and the peak within 1 dB of the reference's (no glide
// down from the volume before).
TEST_F(StarterLibrary, ANoteInTheFirstBlockAfterALoadPlaysTheNewProgram)
{
    constexpr VstInt32 kMainVolume = 1222;
    constexpr size_t kClickWindow = 64;
    constexpr double kStepMarginDb = 3.0, kPeakMarginDb = 1.0;
    constexpr int kChord = static_cast<int>(0.5 * kRate);
    struct Case
    {
        const char* before; // empty: a fresh instance
        const char* after;
        bool volumeAtTop; // Main Volume at its top before the load
    };
    const Case cases[] = {
        {"", "Effects/Bit Storm", false},
        {"Bass/Saw Bass", "Effects/Bit Storm", false},
        {"Bass/Saw Bass", "Lead/Hard Lead", false},
        {"Bass/Saw Bass", "Effects/Bit Storm", true},
        {"", "Effects/Bit Storm", true},
    };
    auto load = [&](const PluginInstance& p, const std::string& sound)
    {
        auto chunk = chunkOf(readBytes(kLibrary / (sound + ".fxp")));
        ASSERT_FALSE(chunk.empty()) << sound;
        ASSERT_GT(p.dispatch(effSetChunk, 1, static_cast<VstIntPtr>(chunk.size()), chunk.data()),
                  0);
    };
    // The chord from the next block on; left and right.
    auto chord = [&](const PluginInstance& p, std::vector<float>& left, std::vector<float>& right)
    {
        position = 0.0;
        sendMidi(p, {{{0x90, 57, 100}}, {{0x90, 60, 100}}, {{0x90, 64, 100}}});
        renderInto(p, kChord, left, right);
    };
    auto peakOf = [](const std::vector<float>& left, const std::vector<float>& right)
    {
        double peak = 0.0;
        for (size_t i = 0; i < left.size(); ++i)
            peak = std::max({peak, static_cast<double>(std::fabs(left[i])),
                             static_cast<double>(std::fabs(right[i]))});
        return peak;
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(*c.before ? c.before : "fresh") + " -> " + c.after +
                     (c.volumeAtTop ? ", Main Volume at its top" : ""));
        std::vector<float> settledL, settledR, loadedL, loadedR, scratchL, scratchR;
        {
            auto settled = start();
            ASSERT_TRUE(settled);
            load(*settled, c.after);
            settled->dispatch(effIdle);
            renderInto(*settled, 4 * kBlock, scratchL, scratchR);
            chord(*settled, settledL, settledR);
        }
        auto plugin = start();
        ASSERT_TRUE(plugin);
        if (*c.before)
        {
            // Sound A plays a chord and rings out.
            load(*plugin, c.before);
            plugin->dispatch(effIdle);
            sendMidi(*plugin, {{{0x90, 45, 100}}, {{0x90, 52, 100}}});
            renderInto(*plugin, static_cast<int>(0.3 * kRate), scratchL, scratchR);
            sendMidi(*plugin, {{{0x80, 45, 0}}, {{0x80, 52, 0}}});
            renderInto(*plugin, static_cast<int>(2.0 * kRate), scratchL, scratchR);
        }
        if (c.volumeAtTop)
        {
            plugin->get()->setParameter(plugin->get(), kMainVolume, 1.0f);
            plugin->dispatch(effIdle);
            renderInto(*plugin, kBlock, scratchL, scratchR);
        }
        load(*plugin, c.after);
        chord(*plugin, loadedL, loadedR);

        const double settledStep = db(largestStep(settledL, settledR, 1, kClickWindow));
        const double loadedStep = db(largestStep(loadedL, loadedR, 1, kClickWindow));
        const double settledPeak = db(peakOf(settledL, settledR));
        const double loadedPeak = db(peakOf(loadedL, loadedR));
        std::printf("%-14s -> %-18s %-4s start step %+6.1f dB (settled %+6.1f)  peak %+6.1f dBFS "
                    "(settled %+6.1f)\n",
                    *c.before ? c.before : "fresh", c.after, c.volumeAtTop ? "vol+" : "",
                    loadedStep, settledStep, loadedPeak, settledPeak);
        EXPECT_LE(loadedStep, settledStep + kStepMarginDb)
            << "a click at the first note after the load";
        EXPECT_LE(loadedPeak, settledPeak + kPeakMarginDb)
            << "the first note is louder than the program plays";
    }
}

// The editor's side of the same fresh install, on the product object with
// the install image as its folder (read-only, as a system-wide install): the
// bank and sounds pages list the library, the editor's next-program button
// steps through a bank by name, and the curve load pages list the shape files.
TEST_F(StarterLibrary, TheEditorsPagesListTheLibrary)
{
    struct ImageFolder
    {
        ImageFolder() { os::usePluginFolder(kImage.string(), false); }
        ~ImageFolder() { os::usePluginFolder(std::string(), true); }
    } image;
    auto plugin = std::make_unique<Veltrana_c>(FakeHost::callback());
    // The calls take turns with the idle timer's flush, which open starts,
    // as a host's dispatcher calls do.
    testsupport::UiLockHeld held(*plugin);
    plugin->open();
    char name[64] = {};
    ASSERT_TRUE(plugin->getProgramNameIndexed(0, 0, name));
    const auto banks = entries(kLibrary, true);
    const auto firstBank = entries(banks.at(0), false, ".fxp");
    EXPECT_EQ(name, firstBank.at(0).stem().string());

    FileList_c& bankPage = *plugin->programStore().getBankList(0);
    ASSERT_EQ(bankPage.count(), static_cast<int>(banks.size()));
    for (int i = 0; i < bankPage.count(); ++i)
        EXPECT_EQ(bankPage.entryStem(i).text(), banks[static_cast<size_t>(i)].filename().string());
    FileList_c& soundsPage = *plugin->programStore().getProgramList(0);
    ASSERT_EQ(soundsPage.count(), static_cast<int>(firstBank.size()));
    for (size_t i = 0; i < firstBank.size(); ++i)
    {
        EXPECT_EQ(soundsPage.entryStem(static_cast<int>(i)).text(), firstBank[i].stem().string());
        plugin->getProgramName(name);
        EXPECT_EQ(name, firstBank[i].stem().string());
        plugin->stepProgram(0, true);
    }

    for (const bool waveforms : {true, false})
    {
        plugin->openLoadPage(waveforms, false, 0);
        FileList_c& page = waveforms ? plugin->waveformFiles() : plugin->filterShapeFiles();
        const auto files = entries(kImage / "Veltrana" / (waveforms ? "Waveforms" : "Filtershapes"),
                                   false, waveforms ? ".vkg" : ".vkf");
        ASSERT_EQ(page.count(), static_cast<int>(files.size()));
        for (size_t i = 0; i < files.size(); ++i)
            EXPECT_EQ(page.entryStem(static_cast<int>(i)).text(), files[i].stem().string());
        plugin->cancelLoadPage();
    }
    plugin->close();
}

} // namespace
