// What a load and the arpeggiator's preset commands do on the product
// object itself: a bank that leaves the per-part settings out brings their
// defaults back; the arpeggiator's "File IO" reaches the module presets
// (initialise on a yes, copy and paste between instances, save and load a
// module file) and its running step reaches the product's step display.
#include "instrument/StepSeq2_c.h"
#include "product/Veltrana_c.h"
#include "shell/ChunkRecordReader.h"
#include "core/SynGloIns_c.h"
#include "support/FakeHost.h"
#include "support/MidiMessage.h"
#include "support/ScopedEnv.h"
#include "support/ScriptedPresenter.h"
#include "support/TempDir.h"
#include "support/UiLockHeld.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

using testsupport::FakeHost;

namespace
{

using Bytes = std::vector<uint8_t>;

class Plugin : public ::testing::Test
{
protected:
    static void start(Veltrana_c& p)
    {
        p.open();
        p.setSampleRate(44100.0f);
        p.setBlockSize(kFrames);
        p.resume();
    }
    void SetUp() override { start(plugin); }
    void TearDown() override { plugin.close(); }

    Bytes bank()
    {
        void* data = nullptr;
        const VstInt32 size = plugin.getChunk(&data, false);
        const auto* bytes = static_cast<const uint8_t*>(data);
        return size > 0 ? Bytes(bytes, bytes + size) : Bytes{};
    }
    void render(Veltrana_c& p, int blocks)
    {
        std::vector<float> left(kFrames), right(kFrames);
        float* outputs[2] = {left.data(), right.data()};
        for (int i = 0; i < blocks; ++i)
            p.processReplacing(nullptr, outputs, kFrames);
    }
    static StepSeq2_c& arp(Veltrana_c& p) { return *p.instrument().getSequencer(0); }
    static std::string stepText(Veltrana_c& p, int step)
    {
        std::string text;
        arp(p).getString(0, StepSeq2_c::kFirstStepData + step, text);
        return text;
    }

    static constexpr int kFrames = 256;
    testsupport::TempDir temp;
    testsupport::ScopedEnv config{"XDG_CONFIG_HOME", (temp.path() / "cfg").string()};
    testsupport::ScopedEnv machine{"XDG_CONFIG_DIRS", (temp.path() / "etc").string()};
    testsupport::ScriptedPresenter presenter;
    FakeHost host;
    Veltrana_c plugin{FakeHost::callback()};
    // The test's thread plays the host's user-interface thread and holds the
    // user-interface lock throughout, as the dispatcher holds it around each
    // call, so the idle timer's flush never runs beside a direct call.
    testsupport::UiLockHeld held{plugin};
};

// A copy of the bank with its "SYG1" record left out, or cut after
// parameter 0 (its header and "Version" only).
Bytes withSettingsRecord(const Bytes& bank, bool cut)
{
    Bytes out;
    ChunkRecordReader reader(bank.data(), static_cast<int64_t>(bank.size()));
    ChunkRecordReader::Record r;
    while (reader.next(r))
    {
        if (r.tag != Part_c::makeTypeCode("SYG1"))
            out.insert(out.end(), r.data, r.data + r.size);
        else if (cut)
        {
            const size_t at = out.size();
            out.insert(out.end(), r.data, r.data + 16);
            out[at + 4] = 16;
            out[at + 5] = out[at + 6] = out[at + 7] = 0;
        }
        reader.skip(r.size);
    }
    return out;
}

} // namespace

TEST_F(Plugin, ABankWithoutThePartSettingsRestoresTheirDefaults)
{
    Part_c* settings = plugin.settingsSets().partSettings();
    ASSERT_NE(settings, nullptr);
    const int changed[] = {SynGloIns_c::kChoke, SynGloIns_c::kInsChIdx,
                           SynGloIns_c::kPitchBendUpAmount, SynGloIns_c::kVeloHi};
    std::vector<int> defaults;
    for (int p : changed)
        defaults.push_back(settings->getInt(0, p));
    const Bytes saved = bank();
    ASSERT_FALSE(saved.empty());

    for (const bool cut : {false, true})
    {
        for (int p : changed)
            settings->setInt(0, p, settings->getInt(0, p) == 3 ? 4 : 3);
        Bytes edited = withSettingsRecord(saved, cut);
        ASSERT_LT(edited.size(), saved.size());
        plugin.setChunk(edited.data(), static_cast<VstInt32>(edited.size()), false);
        for (size_t i = 0; i < defaults.size(); ++i)
            EXPECT_EQ(settings->getInt(0, changed[i]), defaults[i])
                << "parameter " << changed[i] << (cut ? ", cut record" : ", no record");
    }
}

TEST_F(Plugin, ArpeggiatorInitAsksAndResetsOnYes)
{
    StepSeq2_c& seq = arp(plugin);
    seq.setInt(0, StepSeq2_c::kSwing, 40);
    presenter.answer(os::MessageAnswer::No);
    seq.setInt(0, StepSeq2_c::kFileIo, 4);
    EXPECT_EQ(seq.getInt(0, StepSeq2_c::kSwing), 40);
    presenter.answer(os::MessageAnswer::Yes);
    seq.setInt(0, StepSeq2_c::kFileIo, 4);
    EXPECT_EQ(seq.getInt(0, StepSeq2_c::kSwing), 0);
    ASSERT_EQ(presenter.shown.size(), 2u);
    EXPECT_EQ(presenter.shown[1].text, "Initialize the whole Arpeggiator ?");
}

TEST_F(Plugin, ArpeggiatorStepsTravelByClipboardAndByModuleFile)
{
    StepSeq2_c& seq = arp(plugin);
    // Transpose +5, velocity 90, length 30, note index 2, legato: each byte + 1.
    const std::string step{'\x01', '\x11', 65 + 1, 90 + 1, 30 + 1, 2 + 1, 1 + 1};
    seq.setText(0, StepSeq2_c::kFirstStepData + 3, step.c_str());
    seq.setInt(0, StepSeq2_c::kSwing, 25);

    // Copy here, paste into another instance.
    seq.setInt(0, StepSeq2_c::kFileIo, 2);
    Veltrana_c other(FakeHost::callback());
    testsupport::UiLockHeld otherHeld{other};
    start(other);
    arp(other).setInt(0, StepSeq2_c::kFileIo, 3);
    EXPECT_EQ(stepText(other, 3).substr(2), step.substr(2));
    EXPECT_EQ(arp(other).getInt(0, StepSeq2_c::kSwing), 25);
    other.close();

    // Save to a module file, change, load it back.
    const std::string file = (temp.path() / "arp.mod").string();
    presenter.choose(file);
    seq.setInt(0, StepSeq2_c::kFileIo, 1);
    std::ifstream in(file, std::ios::binary);
    unsigned char word[4] = {};
    ASSERT_TRUE(in.read(reinterpret_cast<char*>(word), 4));
    const uint32_t tag =
        word[0] | word[1] << 8 | word[2] << 16 | static_cast<uint32_t>(word[3]) << 24;
    EXPECT_EQ(tag, Part_c::makeTypeCode("SEQ2"));
    seq.setInt(0, StepSeq2_c::kSwing, 0);
    seq.setText(0, StepSeq2_c::kFirstStepData + 3,
                std::string{'\x01', '\x11', 61, 101, 51, 1, 1}.c_str());
    presenter.choose(file);
    seq.setInt(0, StepSeq2_c::kFileIo, 0);
    EXPECT_EQ(seq.getInt(0, StepSeq2_c::kSwing), 25);
    EXPECT_EQ(stepText(plugin, 3).substr(2), step.substr(2));
}

namespace
{

// Records the running steps the product's step display is asked to show.
class StepWatch : public Veltrana_c
{
public:
    using Veltrana_c::Veltrana_c;
    // Closed before this part goes, as the product closes in its own
    // destructor: the idle timer may call the overrides until then.
    ~StepWatch() override { close(); }
    std::vector<int> steps;
    void refreshQuickParameter(int step) override
    {
        steps.push_back(step);
        Veltrana_c::refreshQuickParameter(step);
    }
};

} // namespace

TEST(VeltranaArpeggiator, TheRunningStepIsReportedAsThePatternPlays)
{
    testsupport::TempDir temp;
    testsupport::ScopedEnv config{"XDG_CONFIG_HOME", (temp.path() / "cfg").string()};
    FakeHost host;
    StepWatch plugin(FakeHost::callback());
    testsupport::UiLockHeld held{plugin}; // as the host's dispatcher holds it
    plugin.open();
    plugin.setSampleRate(44100.0f);
    plugin.setBlockSize(256);
    plugin.resume();
    plugin.instrument().getSequencer(0)->setInt(0, StepSeq2_c::kOpMode, StepSeq2_c::kUp);
    testsupport::MidiMessage on(0x90, 60, 100);
    plugin.processEvents(on.events());
    std::vector<float> left(256), right(256);
    float* outputs[2] = {left.data(), right.data()};
    // Two seconds at 120 bpm: several steps of the default resolution.
    for (int i = 0; i < 44100 * 2 / 256; ++i)
        plugin.processReplacing(nullptr, outputs, 256);
    ASSERT_GE(plugin.steps.size(), 4u);
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ(plugin.steps[i], static_cast<int>(i));
    plugin.close();
}
