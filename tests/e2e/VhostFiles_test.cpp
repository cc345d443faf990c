// The command-line host with real material, run on the built plug-in:
// programs, banks and states saved and rendered again, standard MIDI files
// played through their tempo map with host time that tempo-synced modules
// follow, and damaged or foreign files refused without output.
#include "VhostRun.h"
#include "instrument/Matrix_c.h"
#include "instrument/StepSeq2_c.h"
#include "product/Veltrana_c.h"
#include "support/AudioAnalysis.h"
#include "support/FakeHost.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

using testsupport::quoted;
using testsupport::runVhostSplit;
using testsupport::TempDir;
using testsupport::VhostRun;

namespace
{

const std::string kPlugin = quoted(VELTRANA_PLUGIN_PATH);
constexpr double kRate = 44100.0;

// Standard MIDI file bytes, so each test states its own events.
struct SmfEvent
{
    uint32_t pulse;
    std::vector<uint8_t> bytes; // as stored: running status may leave out the status
};

void putVlq(std::vector<uint8_t>& out, uint32_t value)
{
    std::vector<uint8_t> bytes{static_cast<uint8_t>(value & 0x7F)};
    while (value >>= 7)
        bytes.push_back(static_cast<uint8_t>(0x80 | (value & 0x7F)));
    out.insert(out.end(), bytes.rbegin(), bytes.rend());
}

void put32(std::vector<uint8_t>& out, uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<uint8_t>(value >> shift));
}

// Events in time order; the end of track follows the last.
std::vector<uint8_t> smfTrack(const std::vector<SmfEvent>& events)
{
    std::vector<uint8_t> body;
    uint32_t now = 0;
    for (const SmfEvent& e : events)
    {
        putVlq(body, e.pulse - now);
        now = e.pulse;
        body.insert(body.end(), e.bytes.begin(), e.bytes.end());
    }
    body.insert(body.end(), {0x00, 0xFF, 0x2F, 0x00});
    std::vector<uint8_t> chunk{'M', 'T', 'r', 'k'};
    put32(chunk, static_cast<uint32_t>(body.size()));
    chunk.insert(chunk.end(), body.begin(), body.end());
    return chunk;
}

std::vector<uint8_t> smfFile(int format, int division,
                             const std::vector<std::vector<uint8_t>>& tracks)
{
    std::vector<uint8_t> file{'M', 'T', 'h', 'd', 0, 0, 0, 6};
    for (int field : {format, static_cast<int>(tracks.size()), division})
    {
        file.push_back(static_cast<uint8_t>(field >> 8));
        file.push_back(static_cast<uint8_t>(field));
    }
    for (const auto& t : tracks)
        file.insert(file.end(), t.begin(), t.end());
    return file;
}

std::vector<uint8_t> tempoEvent(double bpm)
{
    const auto micros = static_cast<uint32_t>(std::lround(60e6 / bpm));
    return {0xFF,
            0x51,
            0x03,
            static_cast<uint8_t>(micros >> 16),
            static_cast<uint8_t>(micros >> 8),
            static_cast<uint8_t>(micros)};
}

// The tempo map every MIDI test uses: 480 pulses a quarter, 120 bpm, then
// 90 bpm from the second bar (two seconds in), in 4/4.
constexpr uint32_t kPpqn = 480;
constexpr uint32_t kChangePulse = 4 * kPpqn;

double secondsAt(double pulse)
{
    if (pulse <= kChangePulse) return pulse / kPpqn * 0.5;
    return 2.0 + (pulse - kChangePulse) / kPpqn * (60.0 / 90.0);
}

std::vector<uint8_t> tempoTrack()
{
    return smfTrack({{0, tempoEvent(120)},
                     {0, {0xFF, 0x58, 0x04, 4, 2, 24, 8}},
                     {0, {0xFF, 0x03, 0x05, 'T', 'e', 'm', 'p', 'o'}},
                     {kChangePulse, tempoEvent(90)}});
}

void writeFile(const std::filesystem::path& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream file(path, std::ios::binary);
    file.write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
}

std::vector<uint8_t> readBytes(const std::filesystem::path& path)
{
    const std::string text = testsupport::readText(path.string());
    return std::vector<uint8_t>(text.begin(), text.end());
}

// Renders and reads back the WAV; fails the test when either goes wrong.
std::vector<float> renderMono(const std::string& arguments, const std::filesystem::path& wav)
{
    const VhostRun run =
        runVhostSplit("render " + kPlugin + " " + arguments + " --out " + quoted(wav.string()));
    EXPECT_EQ(run.exitCode, 0) << run.err;
    // Progress goes to a terminal only: a test's stderr stays empty.
    EXPECT_EQ(run.err, "");
    EXPECT_NE(run.out.find("(peak "), std::string::npos) << run.out;
    EXPECT_NE(run.out.find(", rms "), std::string::npos) << run.out;
    testsupport::WavData data;
    if (!testsupport::readWav(wav.string(), data) || data.channels != 2) return {};
    std::vector<float> mono(data.samples[0].size());
    for (size_t i = 0; i < mono.size(); ++i)
        mono[i] = std::fabs(data.samples[0][i]) + std::fabs(data.samples[1][i]);
    return mono;
}

// First samples that sound after at least `quiet` silent ones.
std::vector<size_t> onsets(const std::vector<float>& level, size_t quiet)
{
    std::vector<size_t> found;
    size_t silent = quiet;
    for (size_t i = 0; i < level.size(); ++i)
    {
        if (level[i] == 0.0f)
        {
            ++silent;
            continue;
        }
        if (silent >= quiet) found.push_back(i);
        silent = 0;
    }
    return found;
}

// The plug-in's whole state after `edit`, as a host saves it in a project.
std::vector<uint8_t> stateAfter(const std::function<void(Veltrana_c&)>& edit)
{
    testsupport::FakeHost host;
    Veltrana_c plugin(testsupport::FakeHost::callback());
    plugin.resume();
    edit(plugin);
    void* data = nullptr;
    const VstInt32 size = plugin.getChunk(&data, false);
    EXPECT_GT(size, 0);
    const auto* bytes = static_cast<const uint8_t*>(data);
    return std::vector<uint8_t>(bytes, bytes + std::max(size, 0));
}

// Host parameter value whose display reads `text` (blanks aside).
float valueShowing(Veltrana_c& plugin, VstInt32 index, const std::string& text)
{
    for (int step = 0; step <= 1000; ++step)
    {
        char shown[64] = {};
        plugin.setParameter(index, step / 1000.0f);
        plugin.getParameterDisplay(index, shown);
        std::string s = shown;
        s.erase(std::remove(s.begin(), s.end(), ' '), s.end());
        if (s == text) return step / 1000.0f;
    }
    ADD_FAILURE() << "no value of parameter " << index << " shows " << text;
    return 0.0f;
}

// Times at which a level, averaged over windows, rises through its middle.
std::vector<double> risesThroughMiddle(const std::vector<float>& level, size_t window)
{
    std::vector<double> envelope;
    for (size_t i = 0; i + window <= level.size(); i += window)
    {
        double sum = 0.0;
        for (size_t j = i; j < i + window; ++j)
            sum += level[j];
        envelope.push_back(sum / window);
    }
    std::vector<double> rises;
    if (envelope.empty()) return rises;
    const auto [lo, hi] = std::minmax_element(envelope.begin(), envelope.end());
    const double middle = (*lo + *hi) / 2.0;
    for (size_t k = 1; k < envelope.size(); ++k)
        if (envelope[k - 1] < middle && envelope[k] >= middle) rises.push_back(k * window / kRate);
    return rises;
}

// LFO 1 synced to quarter notes, a sine on the main volume.
void quarterNoteTremolo(Veltrana_c& p)
{
    p.setParameter(388, valueShowing(p, 388, "1/4")); // "LFO 1 Sync"
    p.setParameter(390, 0.0f);                        // "LFO 1 Wave": sine
    Part_c& matrix = *p.matrixModule();
    matrix.setInt(0, Matrix_c::kFirstSource, 12); // LFO 1
    matrix.setInt(0, Matrix_c::kFirstAmount, 9000);
    matrix.setText(0, Matrix_c::kFirstDestination, "Main     $Volume    ");
}

// Mean time between rises through the middle within [from, to) seconds.
double meanCycle(const std::vector<double>& rises, double from, double to)
{
    std::vector<double> inside;
    for (double t : rises)
        if (t > from && t < to) inside.push_back(t);
    if (inside.size() < 3)
    {
        ADD_FAILURE() << inside.size() << " rises between " << from << " and " << to << " s";
        return 0.0;
    }
    return (inside.back() - inside.front()) / (inside.size() - 1);
}

} // namespace

TEST(VhostFiles, SavedProgramsAndBanksRenderAsTheParametersThatMadeThem)
{
    TempDir dir;
    const std::string changes = " --param 1222=0.3 --param 'Osc 2 On/Off=1' --param 16=0.75";
    const std::string notes = " --notes 60@0:0.4,64@0.2:0.4 --seconds 1";
    const auto direct = renderMono(notes + changes, dir.path() / "direct.wav");
    ASSERT_FALSE(direct.empty());
    EXPECT_NE(direct, renderMono(notes, dir.path() / "plain.wav")) << "the changes are heard";
    const std::vector<uint8_t> directBytes = readBytes(dir.path() / "direct.wav");

    for (const char* kind : {"fxp", "fxb", "state"})
    {
        SCOPED_TRACE(kind);
        const auto saved = dir.path() / (std::string("saved.") + kind);
        const VhostRun save =
            runVhostSplit("state save " + kPlugin + changes + " --out " + quoted(saved.string()));
        ASSERT_EQ(save.exitCode, 0) << save.err;
        const std::string option = kind == std::string("fxp")   ? " --program "
                                   : kind == std::string("fxb") ? " --bank "
                                                                : " --state ";
        const auto again = dir.path() / (std::string("again-") + kind + ".wav");
        renderMono(notes + option + quoted(saved.string()), again);
        EXPECT_EQ(readBytes(again), directBytes) << "bit for bit";
    }
    const std::vector<uint8_t> program = readBytes(dir.path() / "saved.fxp");
    ASSERT_GE(program.size(), 60u);
    EXPECT_EQ(std::string(program.begin(), program.begin() + 4), "CcnK");
    EXPECT_EQ(std::string(program.begin() + 8, program.begin() + 12), "FPCh");
    EXPECT_EQ(std::string(program.begin() + 16, program.begin() + 20), "KVT9");
    const std::vector<uint8_t> bank = readBytes(dir.path() / "saved.fxb");
    ASSERT_GE(bank.size(), 160u);
    EXPECT_EQ(std::string(bank.begin() + 8, bank.begin() + 12), "FBCh");
}

TEST(VhostFiles, MidiFileNotesStartWhereTheTempoMapPutsThem)
{
    TempDir dir;
    // Short notes on a second track, one with running status, before and
    // after the change from 120 to 90 bpm.
    const uint32_t starts[] = {0, 2 * kPpqn, 5 * kPpqn, 7 * kPpqn, 8 * kPpqn + 240};
    // A text event's length written in two bytes (0x80 0x03, legal but not
    // the shortest) ahead of them must not shift where the notes are read.
    std::vector<SmfEvent> notes{{0, {0xFF, 0x01, 0x80, 0x03, 'a', 'b', 'c'}}};
    for (uint32_t start : starts)
    {
        notes.push_back({start, {0x90, 60, 100}});
        notes.push_back({start + 120, {60, 0}}); // running status: a note-on of velocity 0
    }
    writeFile(dir.path() / "song.mid", smfFile(1, kPpqn, {tempoTrack(), smfTrack(notes)}));
    const auto level =
        renderMono("--midi " + quoted((dir.path() / "song.mid").string()), dir.path() / "song.wav");
    // Without --seconds the render ends two seconds after the last event.
    EXPECT_EQ(level.size(),
              static_cast<size_t>(std::llround((secondsAt(8 * kPpqn + 360) + 2.0) * kRate)));

    const std::vector<size_t> found = onsets(level, 2000);
    ASSERT_EQ(found.size(), std::size(starts));
    // The first note shows how long the plug-in takes to sound; every other
    // note keeps that distance from its place in the tempo map.
    const double lag = static_cast<double>(found[0]);
    for (size_t i = 0; i < found.size(); ++i)
        EXPECT_NEAR(found[i] - lag, secondsAt(starts[i]) * kRate, 1.0) << "note " << i;
}

TEST(VhostFiles, TempoSyncedModulesFollowTheMidiFilesTempoChange)
{
    TempDir dir;
    // One key held across the change from 120 to 90 bpm.
    const uint32_t end = 9 * kPpqn;
    writeFile(
        dir.path() / "held.mid",
        smfFile(1, kPpqn, {tempoTrack(), smfTrack({{0, {0x90, 57, 100}}, {end, {0x80, 57, 0}}})}));
    const std::string midi = "--midi " + quoted((dir.path() / "held.mid").string()) + " --tail 0";

    struct Case
    {
        const char* what;
        std::function<void(Veltrana_c&)> edit;
        double beatsPerCycle;
    };
    const Case cases[] = {
        {"arpeggiator at 1/16",
         [](Veltrana_c& p)
         { p.instrument().getSequencer(0)->setInt(0, StepSeq2_c::kOpMode, StepSeq2_c::kUp); },
         0.25},
        {"LFO synced to 1/4 on the volume", quarterNoteTremolo, 1.0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const auto state = dir.path() / "state";
        writeFile(state, stateAfter(c.edit));
        const auto level =
            renderMono(midi + " --state " + quoted(state.string()), dir.path() / "out.wav");
        ASSERT_EQ(level.size(), static_cast<size_t>(std::llround(secondsAt(end) * kRate)));
        // Mean cycle on each side of the change from rises in 5 ms windows; the
        // first cycle and the one across the change are left out.
        const double before = c.beatsPerCycle * 0.5, after = c.beatsPerCycle * (60.0 / 90.0);
        const std::vector<double> rises = risesThroughMiddle(level, 220);
        EXPECT_NEAR(meanCycle(rises, 0.2, 2.0), before, 0.003);
        EXPECT_NEAR(meanCycle(rises, 2.0 + 1.5 * after, 1e9), after, 0.003);
    }
}

TEST(VhostFiles, DamagedAndForeignFilesAreRefusedWithOneLineAndNoOutput)
{
    TempDir dir;
    const auto program = dir.path() / "good.fxp";
    ASSERT_EQ(
        runVhostSplit("state save " + kPlugin + " --out " + quoted(program.string())).exitCode, 0);
    const std::vector<uint8_t> good = readBytes(program);

    std::vector<uint8_t> truncated(good.begin(), good.begin() + static_cast<long>(good.size() / 2));
    std::vector<uint8_t> foreign = good;
    foreign[16] = 'X'; // the plug-in id
    const std::vector<uint8_t> song =
        smfFile(1, kPpqn, {tempoTrack(), smfTrack({{0, {0x90, 60, 100}}, {480, {0x80, 60, 0}}})});
    std::vector<uint8_t> cutSong(song.begin(), song.end() - 6);
    std::vector<uint8_t> runOn = song;
    runOn[runOn.size() - 2] = 0x01; // the last track's end becomes a text event

    struct Case
    {
        const char* option;
        std::vector<uint8_t> bytes;
        const char* reason; // part of the message
    };
    const Case cases[] = {
        {"--program", truncated, "truncated"},
        {"--program", foreign, "made for the plug-in \"XVT9\""},
        {"--bank", good, "a program file, given as a bank"},
        {"--program",
         {'n', 'o', 't', ' ', 'a', ' ', 'p', 'r', 'e', 's', 'e', 't'},
         "not a program or bank file"},
        {"--midi", cutSong, "truncated"},
        {"--midi", runOn, "end-of-track"},
        {"--midi", good, "not a MIDI file"},
        {"--midi", {}, "not a MIDI file"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.option) + " " + c.reason);
        const auto input = dir.path() / "input";
        writeFile(input, c.bytes);
        const auto wav = dir.path() / "out.wav";
        const VhostRun run =
            runVhostSplit("render " + kPlugin + " " + c.option + " " + quoted(input.string()) +
                          " --notes 60@0:0.1 --out " + quoted(wav.string()));
        EXPECT_NE(run.exitCode, 0);
        EXPECT_TRUE(run.out.empty()) << run.out;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
        EXPECT_EQ(run.err.rfind("vhost: " + input.string() + ": ", 0), 0u) << run.err;
        EXPECT_NE(run.err.find(c.reason), std::string::npos) << run.err;
        EXPECT_FALSE(std::filesystem::exists(wav));
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                                std::filesystem::directory_iterator()),
                  2)
            << "only the program and the input";
    }
    const VhostRun missing = runVhostSplit("render " + kPlugin + " --midi " +
                                           quoted((dir.path() / "none.mid").string()) + " --out " +
                                           quoted((dir.path() / "out.wav").string()));
    EXPECT_NE(missing.exitCode, 0);
    EXPECT_NE(missing.err.find("none.mid: No such file or directory"), std::string::npos)
        << missing.err;
}

TEST(VhostFiles, TempoOptionSetsTheHostTempo)
{
    TempDir dir;
    const auto state = dir.path() / "state";
    writeFile(state, stateAfter(quarterNoteTremolo));
    // Given with --tempo, 100 bpm holds for notes and over a MIDI file's own tempo map.
    writeFile(
        dir.path() / "held.mid",
        smfFile(1, kPpqn,
                {tempoTrack(), smfTrack({{0, {0x90, 57, 100}}, {6 * kPpqn, {0x80, 57, 0}}})}));
    for (const std::string& notes :
         {std::string("--notes 57@0:3.6"), "--midi " + quoted((dir.path() / "held.mid").string())})
    {
        SCOPED_TRACE(notes);
        const auto level =
            renderMono(notes + " --tempo 100 --tail 0 --state " + quoted(state.string()),
                       dir.path() / "out.wav");
        EXPECT_EQ(level.size(), static_cast<size_t>(std::llround(3.6 * kRate)));
        EXPECT_NEAR(meanCycle(risesThroughMiddle(level, 220), 0.2, 1e9), 0.6, 0.003);
    }
}

TEST(VhostFiles, ParametersAreFoundByTheNamesThePluginAnnounces)
{
    TempDir dir;
    const auto byIndex =
        renderMono("--notes 60@0:0.3 --seconds 0.5 --param 1222=0.2", dir.path() / "a.wav");
    EXPECT_EQ(renderMono("--notes 60@0:0.3 --seconds 0.5 --param 'Main Volume=0.2'",
                         dir.path() / "b.wav"),
              byIndex);
    struct Case
    {
        const char* parameter;
        const char* reason;
    };
    const Case cases[] = {
        {"'Glide to Pitch=1'", "4 parameters have that name (1198, 1199, 1200, 1201)"},
        {"'No Such Knob=1'", "no parameter has that name"},
        {"1229=0.5", "the plug-in has parameters 0 to 1228"}};
    for (const Case& c : cases)
    {
        const VhostRun run =
            runVhostSplit("render " + kPlugin + " --notes 60@0:0.1 --param " + c.parameter +
                          " --out " + quoted((dir.path() / "c.wav").string()));
        EXPECT_NE(run.exitCode, 0) << c.parameter;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
        EXPECT_NE(run.err.find(c.reason), std::string::npos) << run.err;
        EXPECT_FALSE(std::filesystem::exists(dir.path() / "c.wav"));
    }
}

TEST(VhostFiles, ProgramsOfRegularParametersAreSetOneByOne)
{
    TempDir dir;
    // A program in the regular form, as a host keeps it for a plug-in
    // without chunks: every parameter's value, here with Main Volume at 0.2.
    std::vector<float> values;
    {
        testsupport::FakeHost host;
        Veltrana_c plugin(testsupport::FakeHost::callback());
        plugin.open();
        for (VstInt32 i = 0; i < plugin.getAeffect()->numParams; ++i)
            values.push_back(i == 1222 ? 0.2f : plugin.getParameter(i));
        plugin.close();
    }
    std::vector<uint8_t> body{'F', 'x', 'C', 'k'};
    put32(body, 1);
    body.insert(body.end(), {'K', 'V', 'T', '9'});
    put32(body, 1);
    put32(body, static_cast<uint32_t>(values.size()));
    const std::string name = "Quiet";
    body.insert(body.end(), name.begin(), name.end());
    body.resize(body.size() + 28 - name.size());
    for (float v : values)
    {
        uint32_t bits = 0;
        std::memcpy(&bits, &v, 4);
        put32(body, bits);
    }
    std::vector<uint8_t> file{'C', 'c', 'n', 'K'};
    put32(file, static_cast<uint32_t>(body.size()));
    file.insert(file.end(), body.begin(), body.end());
    writeFile(dir.path() / "quiet.fxp", file);

    const std::string notes = "--notes 60@0:0.3 --seconds 0.5";
    const auto loud = renderMono(notes, dir.path() / "loud.wav");
    const auto quiet =
        renderMono(notes + " --program " + quoted((dir.path() / "quiet.fxp").string()),
                   dir.path() / "quiet.wav");
    EXPECT_EQ(quiet, renderMono(notes + " --param 1222=0.2", dir.path() / "direct.wav"));
    EXPECT_LT(*std::max_element(quiet.begin(), quiet.end()),
              0.5f * *std::max_element(loud.begin(), loud.end()));

    // One value short of the plug-in's parameters: refused.
    file[27] -= 1;
    writeFile(dir.path() / "short.fxp", file);
    const VhostRun run = runVhostSplit("render " + kPlugin + " --program " +
                                       quoted((dir.path() / "short.fxp").string()) + " " + notes +
                                       " --out " + quoted((dir.path() / "short.wav").string()));
    EXPECT_NE(run.exitCode, 0);
    EXPECT_NE(run.err.find("holds 1228 parameter values, the plug-in has 1229"), std::string::npos)
        << run.err;
}
