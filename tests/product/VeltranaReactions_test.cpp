// The product's reaction to parameter changes, on the object as open leaves
// it, under the user-interface lock as the dispatcher's calls are: polyphony,
// the order of a whole-program apply, phase displays, usage indicators, the
// page switches, the mod selectors and copy/paste of LFOs and effects.
#include "product/Veltrana_c.h"
#include "core/Parameter_c.h"
#include "core/SynGloIns_c.h"
#include "core/SysGlo_c.h"
#include "support/FakeHost.h"
#include "support/ScopedEnv.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

using testsupport::FakeHost;

namespace
{

// Records what the LFO modes see of the earlier steps of a whole apply.
class OrderWatch : public Veltrana_c
{
public:
    using Veltrana_c::Veltrana_c;
    // Closed before this part goes, as the product closes in its own
    // destructor: the idle timer may call the overrides until then.
    ~OrderWatch() override { close(); }
    void updateUsageIndicators() override
    {
        Veltrana_c::updateUsageIndicators();
        ++indicatorUpdates;
    }
    int indicatorUpdates = 0;
};

class Reactions : public ::testing::Test
{
protected:
    Reactions() : plugin(std::make_unique<OrderWatch>(FakeHost::callback()))
    {
        plugin->setSampleRate(44100.0f);
        plugin->resume();
        locked = plugin->getUiLock().lock();
    }
    ~Reactions() override
    {
        if (locked) plugin->getUiLock().unlock();
    }

    // A change as the framework reports it: value first, then the reaction.
    void change(Part_c& owner, int index, int value)
    {
        owner.setInt(0, index, value);
        plugin->onParameterChanged(0, &owner, index);
    }
    int tmp(int index) { return plugin->editorState().getInt(0, index); }
    Part_c& matrix() { return *plugin->matrixModule(); }
    GenVeltrana_c& osc() { return plugin->voice(0).generator(); }
    // Sets slot k's source to the entry shown as `name`.
    void setSource(int k, const char* name)
    {
        Parameter_c* p = matrix().getParam(0, Matrix_c::kFirstSource + k);
        ASSERT_NE(p, nullptr);
        for (int v = -1; v < 60; ++v)
        {
            matrix().setInt(0, Matrix_c::kFirstSource + k, v);
            char text[Parameter_c::kMaxCellWidth + 1] = {};
            p->getEntryText(text);
            std::string shown(text);
            shown.erase(shown.find_last_not_of(' ') + 1); // cells are padded
            if (shown == name) return;
        }
        FAIL() << "no source " << name;
    }
    void use(int k, const char* source)
    {
        setSource(k, source);
        matrix().setInt(0, Matrix_c::kFirstDestination + k, 33);
        change(matrix(), Matrix_c::kFirstAmount + k, 5000);
    }
    void clearMatrix()
    {
        for (int k = 0; k < Matrix_c::kSlots; ++k)
            matrix().setInt(0, Matrix_c::kFirstAmount + k, 0);
        change(matrix(), Matrix_c::kFirstDestination, -1);
    }

    testsupport::TempDir temp;
    testsupport::ScopedEnv home{"XDG_CONFIG_HOME", (temp.path() / "cfg").string()};
    testsupport::ScopedEnv dirs{"XDG_CONFIG_DIRS", (temp.path() / "etc").string()};
    FakeHost host;
    std::unique_ptr<OrderWatch> plugin;
    bool locked = false;
};

} // namespace

TEST_F(Reactions, VoicesEntriesSetPolyphonyAndTheMonoFlagOnly)
{
    ASSERT_TRUE(locked);
    VeltranaInst_c& rack = plugin->instrument();
    VariatorInst_c* slot0 = rack.getCurrentEffect(0);
    const struct
    {
        int entry, voices;
        bool mono;
    } cases[] = {{0, 1, true}, {7, 8, false}, {13, 32, false}, {4, 4, false}};
    for (const auto& c : cases)
    {
        plugin->indicatorUpdates = 0;
        change(plugin->globalSet(), VeltranaGlo_c::kVoices, c.entry);
        EXPECT_EQ(rack.getPolyphony(), c.voices) << c.entry;
        EXPECT_EQ(rack.isLegato(), c.mono) << c.entry;
        // No effect switch: a switch also refreshes the indicators.
        EXPECT_EQ(plugin->indicatorUpdates, 0) << c.entry;
        EXPECT_EQ(rack.getCurrentEffect(0), slot0);
    }
}

TEST_F(Reactions, AWholeApplySetsPolyphonySlotsAndFmModeBeforeTheLfoModes)
{
    Veltrana_c& p = *plugin;
    VeltranaGlo_c& glo = p.globalSet();
    glo.setInt(0, VeltranaGlo_c::kVoices, 0);
    for (int s = 0; s < Veltrana_c::kFxSlots; ++s)
        glo.setInt(0, VeltranaGlo_c::kFirstFxType + VeltranaGlo_c::kFxSlotStride * s, 12 - s);
    glo.setInt(0, VeltranaGlo_c::kFirstLfoMode + 1, 2); // "One"
    p.instrument().setSyncPhase(1, 0.3);
    p.onParameterChanged(0, nullptr, -1);
    EXPECT_EQ(p.instrument().getPolyphony(), 1);
    for (int s = 0; s < Veltrana_c::kFxSlots; ++s)
        EXPECT_EQ(p.instrument().getCurrentEffect(s), p.effectModule(12 - s, s)) << s;
    for (int v = 0; v < Veltrana_c::kVoices; ++v)
        EXPECT_TRUE(p.voice(v).lfo(1).isOneShot()) << v;
    EXPECT_EQ(p.instrument().getSyncPhase(1), 0.0);
}

TEST_F(Reactions, PhaseDisplayStaysAtZeroWhileTheOscillatorRunsFree)
{
    constexpr int kOsc = 2;
    osc().setBool(0, 21 + kOsc, true);
    for (int phase : {300, 700})
    {
        change(osc(), 29 + kOsc, phase);
        EXPECT_EQ(tmp(13 + kOsc), 0) << phase;
    }
    change(osc(), 21 + kOsc, 0);
    EXPECT_EQ(tmp(13 + kOsc), 700);
}

TEST_F(Reactions, UsageIndicatorsFollowTheMatrixSourcesAndTheGlide)
{
    for (int i = 0; i < 4; ++i)
        osc().setBool(0, 5 + i, false);
    clearMatrix();
    const struct
    {
        const char* source;
        int indicator; // -1: none of 9..29
    } cases[] = {{"Mod 2 Envelope", 22},
                 {"Amp 3 Envelope", 11},
                 {"Cut 4 Envelope", 20},
                 {"Main Envelope", -1},
                 {"LFO 5", 28}};
    for (const auto& c : cases)
    {
        clearMatrix();
        use(0, c.source);
        for (int index = 9; index <= 29; ++index)
            EXPECT_EQ(tmp(index), index == c.indicator ? 1 : 0) << c.source << " " << index;
    }
    // Slot 12 is on the matrix's second page.
    clearMatrix();
    EXPECT_EQ(tmp(119), 0);
    EXPECT_EQ(tmp(120), 0);
    use(12, "Velocity");
    EXPECT_EQ(tmp(119), 0);
    EXPECT_EQ(tmp(120), 1);

    // A glide source marks the glide only while the glide is not OFF.
    RampGlide_c& glide = plugin->voice(0).glide();
    clearMatrix();
    change(glide, 1, 1);
    use(3, "Glide Curve");
    EXPECT_EQ(tmp(29), 1);
    change(glide, 1, 0);
    EXPECT_EQ(tmp(29), 0);
}

TEST_F(Reactions, PageSwitchesFollowBankProgramAndSelectorChanges)
{
    VeltranaTmp_c& state = plugin->editorState();
    SynGloIns_c& settings = *plugin->settingsSets().partSettings();
    SysGlo_c& system = *plugin->settingsSets().systemSettings();

    // A bank change with the bank selector open opens the sound selector.
    state.setInt(0, 3, 1);
    plugin->onParameterChanged(0, &state, 3);
    EXPECT_EQ(tmp(VeltranaTmp_c::kGuiEditPage), 3);
    plugin->onParameterChanged(0, &settings, SynGloIns_c::kBank);
    EXPECT_EQ(tmp(VeltranaTmp_c::kGuiEditPage), 4);
    EXPECT_EQ(tmp(4), 1);
    EXPECT_EQ(tmp(3), 0);
    EXPECT_EQ(tmp(VeltranaTmp_c::kLoadPageTitle), 1);

    // Choosing a program closes it only with "Close on Preset Select".
    system.setBool(0, SysGlo_c::kCloseOnPresetSelect, false);
    plugin->onParameterChanged(0, &settings, SynGloIns_c::kProgram);
    EXPECT_EQ(tmp(VeltranaTmp_c::kGuiEditPage), 4);
    system.setBool(0, SysGlo_c::kCloseOnPresetSelect, true);
    plugin->onParameterChanged(0, &settings, SynGloIns_c::kProgram);
    EXPECT_EQ(tmp(VeltranaTmp_c::kGuiEditPage), 0);
    EXPECT_EQ(tmp(4), 0);

    // "Osc/Fil Select" moves the modulation selectors only with "Switch Env
    // With Gen".
    state.setInt(0, VeltranaTmp_c::kLeftModSelect, 7);
    state.setInt(0, VeltranaTmp_c::kRightModSelect, 5);
    system.setBool(0, SysGlo_c::kSwitchEnvWithGen, false);
    change(state, VeltranaTmp_c::kOscFilSelect, 2);
    EXPECT_EQ(tmp(VeltranaTmp_c::kLeftModSelect), 7);
    EXPECT_EQ(tmp(VeltranaTmp_c::kRightModSelect), 5);
    system.setBool(0, SysGlo_c::kSwitchEnvWithGen, true);
    change(state, VeltranaTmp_c::kOscFilSelect, 3);
    EXPECT_EQ(tmp(VeltranaTmp_c::kLeftModSelect), 3);
    EXPECT_EQ(tmp(VeltranaTmp_c::kRightModSelect), 3);
}

TEST_F(Reactions, ACopiedLfoModeTravelsToAnotherInstance)
{
    constexpr int kLfo2Io = VeltranaTmp_c::kFirstFileIo + 20 + 1;
    constexpr int kLfo2Mode = VeltranaGlo_c::kFirstLfoMode + 1;
    plugin->globalSet().setInt(0, kLfo2Mode, 2);
    change(plugin->editorState(), kLfo2Io, 2); // "Copy "

    Veltrana_c other(FakeHost::callback());
    other.resume();
    ASSERT_TRUE(other.getUiLock().lock());
    ASSERT_EQ(other.globalSet().getInt(0, kLfo2Mode), 0);
    other.editorState().setInt(0, kLfo2Io, 3); // "Paste"
    other.onParameterChanged(0, &other.editorState(), kLfo2Io);
    EXPECT_EQ(other.globalSet().getInt(0, kLfo2Mode), 2);
    EXPECT_TRUE(other.voice(0).lfo(1).isOneShot());
    other.getUiLock().unlock();
}

TEST_F(Reactions, APastedEffectSwitchesTheSlotToItsTypeAndCarriesItsValues)
{
    constexpr int kReverb = 12, kCrusher = 3;
    constexpr int kFxIo = VeltranaTmp_c::kFirstFileIo + 25; // slot 0; slot 1 follows
    change(plugin->globalSet(), VeltranaGlo_c::kFirstFxType, kReverb);
    change(plugin->globalSet(), VeltranaGlo_c::kFirstFxType + VeltranaGlo_c::kFxSlotStride,
           kCrusher);
    VariatorInst_c* reverb0 = plugin->effectModule(kReverb, 0);
    ASSERT_EQ(plugin->instrument().getCurrentEffect(0), reverb0);
    constexpr int kParameter = 5;
    reverb0->setNormalized(0, kParameter, 0.37f);
    const int value = reverb0->getInt(0, kParameter);
    ASSERT_NE(value, plugin->effectModule(kReverb, 1)->getInt(0, kParameter));
    change(plugin->editorState(), kFxIo, 2);
    change(plugin->editorState(), kFxIo + 1, 3);
    EXPECT_EQ(
        plugin->globalSet().getInt(0, VeltranaGlo_c::kFirstFxType + VeltranaGlo_c::kFxSlotStride),
        kReverb);
    VariatorInst_c* reverb1 = plugin->effectModule(kReverb, 1);
    EXPECT_EQ(plugin->instrument().getCurrentEffect(1), reverb1);
    EXPECT_EQ(reverb1->getInt(0, kParameter), value);
}

TEST_F(Reactions, AnAmplitudeEnvelopeInitPutsItsReleaseAtTheMaximum)
{
    Part_c& amp2 = plugin->voice(0).envelope(1);
    for (int parameter : {6, 12, 18})
        amp2.setNormalized(0, parameter, 0.2f);
    change(plugin->editorState(), VeltranaTmp_c::kFirstFileIo + 8 + 1, 4); // "Init "
    for (int parameter : {6, 12, 18})
        EXPECT_EQ(amp2.getNormalized(0, parameter), 1.0f) << parameter;
}

// Through the AEffect, as a host drives it: a program chunk taken from one
// instance brings its mono voice setting and its reverb to a fresh one, and
// "Velocity to Volume" at 0 turns the velocity usage switch off.
TEST_F(Reactions, AProgramChunkBringsVoicesAndEffectsToAFreshInstance)
{
    plugin->getUiLock().unlock();
    locked = false;
    AEffect* source = plugin->getAeffect();
    auto dispatch = [](AEffect* e, VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr)
    { return e->dispatcher(e, opcode, index, value, ptr, 0.0f); };
    dispatch(source, effOpen, 0, 0, nullptr);
    constexpr VstInt32 kVoicesTag = 1225, kVelToVolTag = 1223, kSlot0TypeTag = 492;
    source->setParameter(source, kVoicesTag, 0.0f);
    source->setParameter(source, kSlot0TypeTag, 12.0f / 13.0f);
    dispatch(source, effIdle, 0, 0, nullptr);
    void* data = nullptr;
    const VstIntPtr size = dispatch(source, effGetChunk, 1, 0, &data);
    ASSERT_GT(size, 0);
    const std::vector<uint8_t> program(static_cast<uint8_t*>(data),
                                       static_cast<uint8_t*>(data) + size);

    Veltrana_c* fresh = new Veltrana_c(FakeHost::callback());
    AEffect* target = fresh->getAeffect();
    dispatch(target, effOpen, 0, 0, nullptr);
    ASSERT_EQ(fresh->instrument().getPolyphony(), 16);
    dispatch(target, effSetChunk, 1, static_cast<VstIntPtr>(program.size()),
             const_cast<uint8_t*>(program.data()));
    EXPECT_EQ(fresh->instrument().getPolyphony(), 1);
    EXPECT_TRUE(fresh->instrument().isLegato());
    EXPECT_EQ(fresh->instrument().getCurrentEffect(0), fresh->effectModule(12, 0));
    EXPECT_TRUE(fresh->effectModule(12, 0)->isEnabled());

    EXPECT_TRUE(fresh->settingsSets().partSettings()->isOn(0, SynGloIns_c::kUsageVelocity));
    target->setParameter(target, kVelToVolTag, 0.0f);
    dispatch(target, effIdle, 0, 0, nullptr);
    EXPECT_FALSE(fresh->settingsSets().partSettings()->isOn(0, SynGloIns_c::kUsageVelocity));
    dispatch(target, effClose, 0, 0, nullptr); // deletes the object
}

// Through the AEffect: a host's "LFO 3 Mode" reaches the one-shot flags and
// the shared phase channel, and the editor's clean-up command, posted to the
// idle queue, resets an LFO no matrix slot reads.
TEST_F(Reactions, LfoModesAndTheCleanUpThroughTheAEffect)
{
    plugin->getUiLock().unlock();
    locked = false;
    AEffect* effect = plugin->getAeffect();
    effect->dispatcher(effect, effOpen, 0, 0, nullptr, 0.0f);
    constexpr VstInt32 kLfo3ModeTag = 388 + 2 * 11 + 3;
    plugin->instrument().setSyncPhase(2, 0.4);
    effect->setParameter(effect, kLfo3ModeTag, 1.0f); // "One"
    for (int v = 0; v < Veltrana_c::kVoices; ++v)
        EXPECT_TRUE(plugin->voice(v).lfo(2).isOneShot()) << v;
    EXPECT_EQ(plugin->instrument().getSyncPhase(2), 0.0);
    effect->setParameter(effect, kLfo3ModeTag, 0.0f); // "Nrm"
    EXPECT_FALSE(plugin->voice(31).lfo(2).isOneShot());
    const double stopped = plugin->instrument().getSyncPhase(2);
    std::vector<float> left(256), right(256);
    float* outputs[2] = {left.data(), right.data()};
    for (int b = 0; b < 4; ++b)
        effect->processReplacing(effect, nullptr, outputs, 256);
    EXPECT_EQ(plugin->instrument().getSyncPhase(2), stopped);

    LFO5_c& lfo3 = plugin->voice(0).lfo(2);
    const int fresh = lfo3.getInt(0, LFO5_c::kFrequencyNotes);
    lfo3.setInt(0, LFO5_c::kFrequencyNotes, fresh + 3);
    constexpr int kCleanUp = 25;
    plugin->commandQueues().postIdleCommand(kCleanUp, 0, 0, nullptr, nullptr,
                                            CommandQueues::kPushAppend);
    effect->dispatcher(effect, effIdle, 0, 0, nullptr, 0.0f);
    EXPECT_EQ(lfo3.getInt(0, LFO5_c::kFrequencyNotes), fresh);
}
