// Effect switching under the user-interface lock, matrix amount chains, LFO
// modes, the usage switches of the sound's controllers and the clean-up
// command, on the product object as open leaves it.
#include "platform/os/Presenter.h"
#include "product/Veltrana_c.h"
#include "core/Parameter_c.h"
#include "core/SynGloIns_c.h"
#include "support/FakeHost.h"
#include "support/ScopedEnv.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using testsupport::FakeHost;

namespace
{

// Block length that render() uses: render(8) covers 8 * 256 = 2048 frames, about 46 ms at the
// fixture's 44100 Hz.
constexpr int kFrames = 256;

// Holds the product's user-interface lock from the end of the constructor to the destructor body,
// so the tests can call the product directly. The member order matters: the temporary folder and
// both environment settings are in place before the plug-in is built, and they outlast it.
class Modulation : public ::testing::Test
{
protected:
    Modulation() : plugin(std::make_unique<Veltrana_c>(FakeHost::callback()))
    {
        plugin->setSampleRate(44100.0f);
        plugin->resume();
        locked = plugin->getUiLock().lock(); // as every dispatcher call holds it
    }
    // The body runs before the members are destroyed, so the lock is given back while the plug-in
    // that owns it still exists. If lock() did not succeed there is nothing to give back.
    ~Modulation() override
    {
        if (locked) plugin->getUiLock().unlock();
    }

    Part_c& matrix() { return *plugin->matrixModule(); }
    // Writes the destination straight into the matrix set. Slots count from 0, so slot 7 is the
    // eighth.
    void aim(int slot, int destination)
    {
        matrix().setInt(0, Matrix_c::kFirstDestination + slot, destination);
    }
    bool usage(int parameter) { return plugin->settingsSets().partSettings()->isOn(0, parameter); }
    void render(int blocks)
    {
        std::vector<float> left(kFrames), right(kFrames);
        float* outputs[2] = {left.data(), right.data()};
        for (int b = 0; b < blocks; ++b)
            plugin->processReplacing(nullptr, outputs, kFrames);
    }

    testsupport::TempDir temp;
    testsupport::ScopedEnv home{"XDG_CONFIG_HOME", (temp.path() / "cfg").string()};
    testsupport::ScopedEnv dirs{"XDG_CONFIG_DIRS", (temp.path() / "etc").string()};
    FakeHost host;
    std::unique_ptr<Veltrana_c> plugin;
    bool locked = false;
};

} // namespace

TEST_F(Modulation, SwitchingStopsTheOldEffectAndStartsTheNewOneOnlyOnAChange)
{
    ASSERT_TRUE(locked);
    VeltranaInst_c& rack = plugin->instrument();
    plugin->setEffectType(0, 3); // CHORUS 1
    // effectModule() takes the module's index and the slot. The pointer is kept so that the later
    // checks can ask this same object whether it was switched off.
    VariatorInst_c* chorus1 = plugin->effectModule(3, 0);
    ASSERT_EQ(rack.getCurrentEffect(0), chorus1);
    ASSERT_TRUE(chorus1->isEnabled());
    // The same type again keeps the running object.
    plugin->setEffectType(0, 3);
    EXPECT_EQ(rack.getCurrentEffect(0), chorus1);
    EXPECT_TRUE(chorus1->isEnabled());
    plugin->setEffectType(0, 4); // CHORUS 2
    EXPECT_FALSE(chorus1->isEnabled());
    EXPECT_EQ(rack.getCurrentEffect(0), plugin->effectModule(4, 0));
    EXPECT_TRUE(plugin->effectModule(4, 0)->isEnabled());
    // A type number is not always a module index: types 3 and 4 sit at modules 3 and 4, but type
    // 20 is expected at module 13.
    plugin->setEffectType(0, 20);
    EXPECT_EQ(rack.getCurrentEffect(0), plugin->effectModule(13, 0));

    // Index of slot 2's type in the global set. Reading it beside getCurrentEffect(2) shows that
    // the stored type and the running module change together.
    const int slot2Type = VeltranaGlo_c::kFirstFxType + 2 * VeltranaGlo_c::kFxSlotStride;
    plugin->setEffectTypeByCode(2, Part_c::makeTypeCode("VCH3"));
    EXPECT_EQ(plugin->globalSet().getInt(0, slot2Type), 1);
    EXPECT_EQ(rack.getCurrentEffect(2), plugin->effectModule(1, 2));
    // A code that matches no effect must leave both the stored type and the running module as the
    // previous call set them.
    plugin->setEffectTypeByCode(2, Part_c::makeTypeCode("XXXX"));
    EXPECT_EQ(plugin->globalSet().getInt(0, slot2Type), 1);
    EXPECT_EQ(rack.getCurrentEffect(2), plugin->effectModule(1, 2));
}

// Destinations from 150 up aim at another slot's amount: 155 - 150 = 5, so 155 means slot 5. In
// the second case slot 0 leads to slot 5 and slot 5 to destination 33, a pitch, which gives 48. In
// the first, slots 0 and 1 point at each other, so the walk has to end by itself and give 0.
TEST_F(Modulation, AmountChainsEndAtAPitchOrGiveNoPitchRange)
{
    const struct
    {
        int slot0, slot1, slot5;
        int expected;
    } cases[] = {
        {151, 150, 44, 0}, // slot 0 and slot 1 aim at each other's amount
        {155, 44, 33, 48}, // slot 0 at slot 5's amount, slot 5 at a pitch
        {0, 44, 44, 48},   // a pitch itself
        {155, 44, 44, 0},  // the chain ends at no pitch
    };
    for (const auto& c : cases)
    {
        // All three slots are written for each case, so no link from the case before can extend
        // the chain.
        aim(0, c.slot0);
        aim(1, c.slot1);
        aim(5, c.slot5);
        EXPECT_EQ(plugin->matrixPitchRange(0, 0), c.expected) << c.slot0 << " " << c.slot5;
        EXPECT_EQ(plugin->slotPitchRange(0), c.expected) << c.slot0 << " " << c.slot5;
    }
    aim(0, 155);
    EXPECT_EQ(plugin->amountTargetSlot(0), 5);
    aim(0, 33);
    // -1 is the answer for a slot that aims at something other than an amount; 0 could not serve,
    // as it is a valid slot.
    EXPECT_EQ(plugin->amountTargetSlot(0), -1);
}

TEST_F(Modulation, LfoModesSetOneShotFlagsAndThePhaseChannel)
{
    constexpr int kLfo = 2;
    const int index = VeltranaGlo_c::kFirstLfoMode + kLfo;
    plugin->globalSet().setInt(0, index, 2); // "One"
    // With the last argument false the stored mode "One" must not reach the voices; the same call
    // with true, further down, sets the flag on them.
    plugin->applyLfoMode(0, index, kLfo, false);
    for (int v = 0; v < Veltrana_c::kVoices; ++v)
        EXPECT_FALSE(plugin->voice(v).lfo(kLfo).isOneShot()) << v;
    // A phase other than zero is planted first, so that the 0.0 expected below proves a reset and
    // not merely an untouched start value.
    plugin->instrument().setSyncPhase(kLfo, 0.4);
    plugin->applyLfoMode(0, index, kLfo, true);
    for (int v = 0; v < Veltrana_c::kVoices; ++v)
        EXPECT_TRUE(plugin->voice(v).lfo(kLfo).isOneShot()) << v;
    EXPECT_EQ(plugin->instrument().getSyncPhase(kLfo), 0.0);

    // "Mon" runs the shared phase; "Nrm" stops it.
    plugin->globalSet().setInt(0, index, 1);
    plugin->applyLfoMode(0, index, kLfo, true);
    render(8);
    const double moving = plugin->instrument().getSyncPhase(kLfo);
    EXPECT_NE(moving, 0.0);
    plugin->globalSet().setInt(0, index, 0);
    plugin->applyLfoMode(0, index, kLfo, false);
    EXPECT_FALSE(plugin->voice(0).lfo(kLfo).isOneShot());
    // Read after the switch to "Nrm", not compared with the earlier phase: the switch itself may
    // move the phase, but rendering afterwards may not.
    const double stopped = plugin->instrument().getSyncPhase(kLfo);
    render(8);
    EXPECT_EQ(plugin->instrument().getSyncPhase(kLfo), stopped);
}

TEST_F(Modulation, UsageSwitchesFollowTheSoundsControllers)
{
    // The switches are recomputed by this call, so the test repeats it after each change to the
    // sound before reading them.
    plugin->updateUsageSwitches();
    EXPECT_TRUE(usage(SynGloIns_c::kUsageVelocity));
    EXPECT_TRUE(usage(SynGloIns_c::kUsagePitWheel));
    EXPECT_FALSE(usage(SynGloIns_c::kUsageModWheel));
    EXPECT_FALSE(usage(SynGloIns_c::kUsageAtPressure));

    constexpr int kSlot = 7;
    matrix().setInt(0, Matrix_c::kFirstSource + kSlot, 3); // "Mod Wheel Sub"
    aim(kSlot, 0);
    // Zero comes first to show that a routed source with no amount does not count as used. The set
    // stores whole numbers, so 0.5 is written as 0.5 * 10000 = 5000.
    for (const float amount : {0.0f, 0.5f})
    {
        // "Mod.Amount" keeps four decimals.
        matrix().setInt(0, Matrix_c::kFirstAmount + kSlot, static_cast<int>(amount * 10000));
        plugin->updateUsageSwitches();
        EXPECT_EQ(usage(SynGloIns_c::kUsageModWheel), amount != 0.0f) << amount;
    }
    plugin->globalSet().setInt(0, VeltranaGlo_c::kVelToVol, 0);
    plugin->updateUsageSwitches();
    EXPECT_FALSE(usage(SynGloIns_c::kUsageVelocity));
}

// Shifts values away from their defaults in modules the sound leaves idle, then expects the
// clean-up to bring them back. The defaults must be read before the shifts, or the comparisons at
// the end would prove nothing.
TEST_F(Modulation, CleanUpResetsTheModulesTheSoundDoesNotUse)
{
    VeltranaTone_c& voice0 = plugin->voice(0);
    // No matrix slot reads LFO 3 in the default program.
    LFO5_c& lfo3 = voice0.lfo(2);
    const int lfoDefault = lfo3.getInt(0, LFO5_c::kFrequencyNotes);
    lfo3.setInt(0, LFO5_c::kFrequencyNotes, lfoDefault + 3);
    // Oscillator 2 off, with changed oscillator, filter and envelope values.
    GenVeltrana_c& osc = voice0.generator();
    // The + 1 picks oscillator 2, since these parameters lie side by side per oscillator: its
    // on/off switch is 5 + 1, one after oscillator 1's. The envelopes follow the same pattern,
    // with the cutoff ones starting at 4 and the amplitude ones at 0.
    const int oscParameter = 9 + 1, filParameter = 81 + 1;
    const int oscDefault = osc.getInt(0, oscParameter), filDefault = osc.getInt(0, filParameter);
    osc.setBool(0, 5 + 1, false);
    osc.setInt(0, oscParameter, oscDefault + 1);
    osc.setInt(0, filParameter, filDefault + 1);
    Part_c& cut2 = voice0.envelope(4 + 1);
    Part_c& amp2 = voice0.envelope(1);
    const int cutDefault = cut2.getInt(0, 1), ampDefault = amp2.getInt(0, 1);
    cut2.setInt(0, 1, cutDefault + 5);
    amp2.setInt(0, 1, ampDefault + 5);
    plugin->waveObject(1)->setInt(0, 6, 20);

    plugin->initUnusedModules(0);
    EXPECT_EQ(lfo3.getInt(0, LFO5_c::kFrequencyNotes), lfoDefault);
    EXPECT_EQ(osc.getInt(0, oscParameter), oscDefault);
    EXPECT_EQ(osc.getInt(0, filParameter), filDefault);
    EXPECT_EQ(plugin->waveObject(1)->getInt(0, 6), 50);
    EXPECT_EQ(cut2.getInt(0, 1), cutDefault);
    EXPECT_EQ(amp2.getInt(0, 1), ampDefault);
    for (int parameter : {6, 12, 18})
        EXPECT_EQ(amp2.getNormalized(0, parameter), 1.0f) << parameter;
}

TEST_F(Modulation, InitIsAskedBeforeThePartsSetLockIsTaken)
{
    // Records whether the part's set lock was held while the question was up.
    struct Watcher final : os::Presenter
    {
        Lock_c* lock = nullptr;
        std::vector<bool> heldWhileAsked;
        // Installs the watcher as it is constructed and keeps the presenter it replaces, which the
        // destructor puts back when the test ends.
        os::Presenter* previous = os::installPresenter(this);
        ~Watcher() override { os::installPresenter(previous); }
        os::MessageAnswer showMessage(std::string_view, std::string_view, os::MessageKind) override
        {
            heldWhileAsked.push_back(lock->isHeldByThisThread());
            return os::MessageAnswer::No;
        }
        std::string chooseFile(const os::FileRequest&) override { return {}; }
    } watcher;
    // Must be set before the command runs, because showMessage() dereferences the pointer. This is
    // the part's set lock, not the user-interface lock the fixture already holds.
    watcher.lock = &plugin->instrument().paramSetLock();
    Part_c& m = matrix();
    const Parameter_c* io = m.getParam(0, Matrix_c::kFileIo);
    ASSERT_NE(io, nullptr);
    // The controller entry point takes a normalized value, so the loop tries 0, 0.001, 0.002 and
    // so on up to 1 and stops at the first that converts to kInit. A result still at -1 means no
    // step hit it.
    float init = -1.0f;
    for (int i = 0; i <= 1000 && init < 0.0f; ++i)
        if (io->calcValueFromNormalized(static_cast<float>(i) / 1000.0f) == VeltranaMatrix_c::kInit)
            init = static_cast<float>(i) / 1000.0f;
    ASSERT_GE(init, 0.0f);
    // A recognisable destination, so that an initialisation carried out despite the answer no
    // would show.
    aim(2, 80);
    plugin->parameterService().setParameterFromControllerCore(0, &m, 0, Matrix_c::kFileIo, init,
                                                              false);
    EXPECT_EQ(watcher.heldWhileAsked, std::vector<bool>{false}) << "asked once, before the lock";
    EXPECT_EQ(m.getInt(0, Matrix_c::kFirstDestination + 2), 80) << "the answer no keeps the slots";
}
