// Stored settings and the MIDI-learn map as the built plug-in uses them:
// each test gives the instances a settings store of their own, filled as a
// musician's earlier sessions would have left it.
#include "instrument/ECS3_c.h"
#include "platform/os/FileSystem.h"
#include "platform/os/Registry.h"
#include "platform/os/Utf16.h"
#include "services/RegistryValues.h"
#include "product/Veltrana_c.h"
#include "core/ParaSet_c.h"
#include "core/SynGlo_c.h"
#include "core/SysGlo_c.h"
#include "support/AudioAnalysis.h"
#include "support/FakeHost.h"
#include "support/FifoTrap.h"
#include "support/MidiMessage.h"
#include "support/PluginLibrary.h"
#include "support/ScopedEnv.h"
#include "support/StandInSynth.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <vector>

namespace
{

namespace fs = std::filesystem;
using testsupport::FakeHost;
using testsupport::MidiMessage;
using testsupport::PluginInstance;

constexpr float kRate = 44100.0f;
constexpr int kBlock = 512;
constexpr VstInt32 kLearnedTag = 1;     // "Osc 1 Semi"
constexpr VstInt32 kNrpnLearnedTag = 2; // learned on NRPN 130

class SettingsPlugin : public ::testing::Test
{
protected:
    fs::path registryFolder() const { return home.path() / "config" / "Korbeth" / "registry"; }
    fs::path valueFile(const char* name) const
    {
        return registryFolder() / os::Registry::fileNameOf(name);
    }

    std::unique_ptr<PluginInstance> create() { return testsupport::newInstance(library); }
    static void start(PluginInstance& plugin)
    {
        plugin.dispatch(effOpen);
        plugin.dispatch(effSetSampleRate, 0, 0, nullptr, kRate);
        plugin.dispatch(effSetBlockSize, 0, kBlock);
        plugin.dispatch(effMainsChanged, 0, 1);
    }
    std::unique_ptr<PluginInstance> started()
    {
        return testsupport::startInstance(library, kRate, kBlock);
    }
    static void send(PluginInstance& plugin, int status, int data1, int data2)
    {
        MidiMessage m(status, data1, data2);
        plugin.dispatch(effProcessEvents, 0, 0, m.events());
    }
    static double level(PluginInstance& plugin, int blocks)
    {
        std::vector<float> out;
        for (int b = 0; b < blocks; ++b)
        {
            const auto block = plugin.render(kBlock, 0.0f)[0];
            out.insert(out.end(), block.begin(), block.end());
        }
        return testsupport::rms(out);
    }

    // Runs what the idle side still holds (program selections a load posted)
    // and a few blocks, which carry the audio side's echoes out.
    static void settle(PluginInstance& plugin)
    {
        plugin.dispatch(effIdle);
        level(plugin, 3);
    }

    // A stored system-settings block with one switch changed.
    void storeSystemSwitch(int index, bool on)
    {
        SysGlo_c settings("Veltrana", true);
        ParaSet_c* set = nullptr;
        settings.declareGlobalParameters(set);
        set->resetAll();
        set->setBool(0, index, on);
        settings.saveSettings();
    }
    // A stored learn map: host parameter 1 on controller 20 and host
    // parameter 2 on NRPN 130, both on channel 1.
    void storeLearnMap()
    {
        testsupport::StandInSynth owner(nullptr);
        ECS3_c map(&owner.moduleHost(), "Veltrana");
        ParaSet_c* set = nullptr;
        map.declareGlobalParameters(set);
        ECS3_c::Entry e;
        e.mode = 1;
        e.part = 0;
        e.channel = 0;
        e.controller = 20;
        e.parameter = kLearnedTag;
        map.setEntry(0, e);
        e.controller = 130;
        e.parameter = kNrpnLearnedTag;
        map.setEntry(1, e);
        map.saveSettings();
    }
    // The controller messages the plug-in sent to the host since the last call.
    std::vector<std::vector<int>> sentControllers()
    {
        std::vector<std::vector<int>> out;
        const auto all = host.sentMidi();
        for (size_t i = seenMidi; i < all.size(); ++i)
            if ((all[i].bytes[0] & 0xF0) == 0xB0)
                out.push_back({all[i].bytes[0], all[i].bytes[1], all[i].bytes[2]});
        seenMidi = all.size();
        return out;
    }
    // A bank of a fresh instance with its "MIDI CC Mode" set.
    std::vector<uint8_t> bankWithCcMode(int mode)
    {
        Veltrana_c synth(FakeHost::callback());
        synth.resume();
        synth.settingsSets().synthSettings()->setInt(0, SynGlo_c::kMidiCcMode, mode);
        void* data = nullptr;
        const VstInt32 size = synth.getChunk(&data, false);
        return data && size > 0 ? std::vector<uint8_t>(static_cast<uint8_t*>(data),
                                                       static_cast<uint8_t*>(data) + size)
                                : std::vector<uint8_t>{};
    }

    testsupport::TempDir home;
    testsupport::ScopedEnv config{"XDG_CONFIG_HOME", (home.path() / "config").string()};
    testsupport::ScopedEnv machine{"XDG_CONFIG_DIRS", (home.path() / "etc").string()};
    testsupport::PluginLibrary library;
    FakeHost host;
    size_t seenMidi = 0;
};

TEST_F(SettingsPlugin, FifosInPlaceOfStoredValuesNeverHoldUpOpenOrResume)
{
    // A FIFO that held up open or resume would be caught holding it open
    // (the traps let it go only after their patience).
    std::vector<std::unique_ptr<testsupport::FifoTrap>> traps;
    for (const char* name : {"VeltranaSysGlo", "Veltrana_VPP", "VeltranaECS2"})
    {
        traps.push_back(std::make_unique<testsupport::FifoTrap>(valueFile(name)));
        ASSERT_TRUE(traps.back()->made()) << name;
    }
    auto plugin = create();
    ASSERT_TRUE(plugin);
    start(*plugin);
    plugin->dispatch(effMainsChanged, 0, 0);
    plugin->dispatch(effMainsChanged, 0, 1);
    for (const auto& trap : traps)
        EXPECT_FALSE(trap->caughtAnOpener());
    // Defaults are in force: a note sounds and controller 7 at 0 silences it.
    send(*plugin, 0x90, 69, 100);
    const double playing = level(*plugin, 8);
    EXPECT_GT(playing, 1e-3);
    send(*plugin, 0xB0, 7, 0);
    level(*plugin, 20);
    EXPECT_LT(level(*plugin, 4), playing * 0.01);
}

TEST_F(SettingsPlugin, AStoredVolumeControllerChoiceHoldsInANewInstance)
{
    struct Case
    {
        bool accept;
        bool falls;
    };
    for (const Case c : {Case{false, false}, Case{true, true}})
    {
        storeSystemSwitch(SysGlo_c::kAcceptMidiVolCc7, c.accept);
        auto plugin = started();
        ASSERT_TRUE(plugin);
        send(*plugin, 0x90, 69, 100);
        const double playing = level(*plugin, 8);
        ASSERT_GT(playing, 1e-3);
        send(*plugin, 0xB0, 7, 0);
        level(*plugin, 20);
        const double after = level(*plugin, 4);
        if (c.falls)
            EXPECT_LT(after, playing * 0.01);
        else
            EXPECT_GT(after, playing * 0.5) << "controller 7 ignored";
        // A suspend and resume keeps it so.
        plugin->dispatch(effMainsChanged, 0, 0);
        plugin->dispatch(effMainsChanged, 0, 1);
        send(*plugin, 0xB0, 7, 0);
        send(*plugin, 0x90, 69, 100);
        level(*plugin, 20);
        if (c.falls)
            EXPECT_LT(level(*plugin, 4), playing * 0.01);
        else
            EXPECT_GT(level(*plugin, 4), playing * 0.5) << "after resume";
    }
}

TEST_F(SettingsPlugin, LearnedParametersEchoInSendModeAndNrpnsAsNrpns)
{
    storeLearnMap();
    auto plugin = started();
    ASSERT_TRUE(plugin);
    settle(*plugin);
    sentControllers();

    // The stored map is in force: controller 20 moves its parameter.
    send(*plugin, 0xB0, 20, 127);
    settle(*plugin);
    EXPECT_FLOAT_EQ(plugin->get()->getParameter(plugin->get(), kLearnedTag), 1.0f);
    sentControllers();

    // A fresh instance is "receive+send": a host change is echoed.
    plugin->get()->setParameter(plugin->get(), kLearnedTag, 0.0f);
    settle(*plugin);
    EXPECT_EQ(sentControllers(), (std::vector<std::vector<int>>{{0xB0, 20, 0}}));

    // An NRPN-learned parameter goes out as its NRPN, never as controller 2.
    plugin->get()->setParameter(plugin->get(), kNrpnLearnedTag, 1.0f);
    settle(*plugin);
    EXPECT_EQ(sentControllers(), (std::vector<std::vector<int>>{
                                     {0xB0, 99, 1}, {0xB0, 98, 2}, {0xB0, 6, 127}, {0xB0, 38, 0}}));

    // A bank decides the mode: "receive only" silences, "receive+send" sends.
    struct Case
    {
        int mode;
        bool echoes;
    };
    for (const Case c : {Case{0, false}, Case{1, true}})
    {
        std::vector<uint8_t> bank = bankWithCcMode(c.mode);
        ASSERT_FALSE(bank.empty());
        plugin->dispatch(effSetChunk, 0, static_cast<VstIntPtr>(bank.size()), bank.data());
        settle(*plugin);
        sentControllers();
        plugin->get()->setParameter(plugin->get(), kLearnedTag, 0.5f);
        settle(*plugin);
        const auto sent = sentControllers();
        bool echoed = false;
        for (const auto& m : sent)
            echoed = echoed || m[1] == 20;
        EXPECT_EQ(echoed, c.echoes) << "mode " << c.mode;
    }
}

TEST_F(SettingsPlugin, ProgramNamesReachTheHostAsWholeCharacters)
{
    // Names of 24 and more bytes, whose 23-byte cut falls inside a character.
    const std::vector<std::string> stems = {"ÄÄÄÄÄÄÄÄÄÄÄÄ", "aÄÄÄÄÄÄÄÄÄÄÄÄ", "€€€€€€€€",
                                            "ab€€€€€€€€", "Plain"};
    const fs::path bank = home.path() / "Lib" / "Bank";
    fs::create_directories(bank);
    {
        Veltrana_c source(FakeHost::callback());
        source.resume();
        for (const std::string& stem : stems)
            source.saveProgramFile(0,
                                   FilePath_c(*os::programPath((bank / (stem + ".fxp")).string())));
    }
    ASSERT_TRUE(writeRegistryString("Veltrana_VPP",
                                    *os::programPath((bank / (stems[0] + ".fxp")).string())));
    auto plugin = started();
    ASSERT_TRUE(plugin);

    std::vector<std::string> announced;
    for (int index = 0; index < static_cast<int>(stems.size()); ++index)
    {
        char name[256] = {};
        if (plugin->dispatch(effGetProgramNameIndexed, index, 0, name) != 0)
            announced.push_back(name);
    }
    EXPECT_EQ(announced.size(), stems.size()) << "the bank folder's programs are listed";
    announced.push_back(plugin->text(effGetProgramName));
    int cut = 0;
    for (const std::string& name : announced)
    {
        EXPECT_TRUE(os::isValidUtf8(name)) << name;
        bool beginsAStem = false;
        for (const std::string& stem : stems)
            beginsAStem = beginsAStem || (!name.empty() && stem.starts_with(name) &&
                                          name.size() + 3 >= std::min<size_t>(stem.size(), 23));
        EXPECT_TRUE(beginsAStem) << name;
        cut += name.size() < 23 && name != "Plain";
    }
    EXPECT_GT(cut, 0) << "some name was cut back";
}

} // namespace
