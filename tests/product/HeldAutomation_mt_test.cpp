// Host automation on the audio thread while the user-interface lock is busy,
// through the product's AEffect: every write is held, the latest value per
// parameter, and made at the next block, so none is lost however many there
// are, and a held write never undoes a newer one.
#include "core/SynGloIns_c.h"
#include "instrument/ECS3_c.h"
#include "product/Veltrana_c.h"
#include "shell/Timer_c.h"
#include "support/AudioWorker.h"
#include "support/FakeHost.h"
#include "support/IdleTimerPlaces.h"
#include "support/MidiMessage.h"
#include "support/RunningProduct.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

using testsupport::FakeHost;

namespace
{

constexpr int kHostParameters = 1229;

using testsupport::AudioWorker;

class HeldAutomation : public testsupport::RunningProduct
{
protected:
    void render(AEffect* e)
    {
        float* outputs[2] = {left.data(), right.data()};
        e->processReplacing(e, nullptr, outputs, kFrames);
    }
    float get(AEffect* e, int index) { return e->getParameter(e, index); }
    void set(AEffect* e, int index, float value) { e->setParameter(e, index, value); }

    // Up to count parameters that read back what was written to a
    // thousandth, so values a tenth apart are told apart.
    std::vector<int> finelyReadBack(AEffect* e, size_t count)
    {
        std::vector<int> found;
        for (int i = 0; i < kHostParameters && found.size() < count; ++i)
        {
            bool fine = true;
            for (const float v : {0.25f, 0.7537f, 0.1234f})
            {
                set(e, i, v);
                fine = fine && std::fabs(get(e, i) - v) < 0.001f;
            }
            if (fine) found.push_back(i);
        }
        return found;
    }

    std::vector<float> left = std::vector<float>(kFrames), right = std::vector<float>(kFrames);
};

// The product, which calls hook at the end of every bank load, still inside
// the load and holding the user-interface lock: where a test makes the audio
// thread's writes meet the load.
class LoadWatchingProduct : public Veltrana_c
{
public:
    using Veltrana_c::Veltrana_c;
    void instrumentProgramsChanged(int start, int end) override
    {
        Veltrana_c::instrumentProgramsChanged(start, end);
        if (hook) hook();
    }
    std::function<void()> hook;
};

// An instance started as a host starts one, driven through its AEffect.
template <typename Product> struct Instance
{
    Instance()
    {
        plugin = new Product(FakeHost::callback());
        effect = plugin->getAeffect();
        dispatch(effOpen);
        dispatch(effSetSampleRate, 0, 0, nullptr, 44100.0f);
        dispatch(effSetBlockSize, 0, 256);
        dispatch(effMainsChanged, 0, 1);
    }
    ~Instance()
    {
        dispatch(effMainsChanged, 0, 0);
        dispatch(effClose);
    }
    VstIntPtr dispatch(VstInt32 opcode, VstInt32 index = 0, VstIntPtr value = 0,
                       void* ptr = nullptr, float opt = 0.0f)
    {
        return effect->dispatcher(effect, opcode, index, value, ptr, opt);
    }
    Product* plugin = nullptr;
    AEffect* effect = nullptr;
};

} // namespace

// While the user-interface thread loads a bank, the audio thread sets each
// host parameter once: after the load and one block every parameter reads
// what the same writes give when made at once after the load.
TEST_F(HeldAutomation, ABankLoadLosesNoneOfTheAutomationMadeDuringIt)
{
    std::vector<uint8_t> bank;
    {
        void* data = nullptr;
        const VstIntPtr size = effect->dispatcher(effect, effGetChunk, 0, 0, &data, 0.0f);
        ASSERT_GT(size, 0);
        bank.assign(static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
    }
    std::vector<float> values(kHostParameters);
    std::mt19937 rng(11);
    for (float& v : values)
        v = static_cast<float>(rng() % 1001) / 1000.0f;

    // The two instances below have no idle timer: the work their writes
    // hand to the idle side waits for the effIdle calls here, in both alike.
    const testsupport::IdleTimerPlacesTaken placeTakers;
    Instance<LoadWatchingProduct> loading;
    AudioWorker audio;
    audio.run([&] { render(loading.effect); });
    bool wrote = false;
    loading.plugin->hook = [&]
    {
        if (wrote) return;
        wrote = true;
        audio.run(
            [&]
            {
                for (int i = 0; i < kHostParameters; ++i)
                    set(loading.effect, i, values[static_cast<size_t>(i)]);
            });
    };
    loading.dispatch(effSetChunk, 0, static_cast<VstIntPtr>(bank.size()), bank.data());
    ASSERT_TRUE(wrote);
    audio.run([&] { render(loading.effect); });
    loading.dispatch(effIdle);

    // The same writes made after the load on the audio thread, each at once:
    // in the same order, their idle-side work handed over alike.
    Instance<Veltrana_c> reference;
    reference.dispatch(effSetChunk, 0, static_cast<VstIntPtr>(bank.size()), bank.data());
    audio.run(
        [&]
        {
            render(reference.effect);
            for (int i = 0; i < kHostParameters; ++i)
                set(reference.effect, i, values[static_cast<size_t>(i)]);
            render(reference.effect);
        });
    reference.dispatch(effIdle);

    int lost = 0, first = -1;
    for (int i = 0; i < kHostParameters; ++i)
        if (get(loading.effect, i) != get(reference.effect, i))
        {
            ++lost;
            if (first < 0) first = i;
        }
    EXPECT_EQ(lost, 0) << "the first at host parameter " << first;
}

// Ramps of eight writes on the audio thread, the first ones while another
// thread holds the user-interface lock and the rest after it let go: after
// the next block every parameter reads the last value of its ramp. The
// instance has no idle timer, so that block is sure to get the lock (an idle
// flush holding it would leave the writes held for one more block).
TEST_F(HeldAutomation, RampsAgainstABusyLockEndOnTheirLastValue)
{
    const testsupport::IdleTimerPlacesTaken placeTakers;
    Instance<Veltrana_c> instance;
    AEffect* const e = instance.effect;
#if defined(__SANITIZE_THREAD__)
    constexpr int kRamps = 10'000; // the checked tree runs some ten times slower
#else
    constexpr int kRamps = 100'000;
#endif
    constexpr int kRampWrites = 8;
    const std::vector<int> ramped = finelyReadBack(e, 64);
    ASSERT_GE(ramped.size(), 16u);

    AudioWorker audio;
    audio.run([&] { render(e); });
    std::mt19937 rng(5);
    std::vector<int> held(ramped.size());
    int stale = 0, ramps = 0, firstStale = -1;
    while (ramps < kRamps)
    {
        for (size_t p = 0; p < ramped.size(); ++p)
            held[p] = 1 + static_cast<int>(rng() % kRampWrites); // 1..8 writes while busy
        const float base = static_cast<float>(rng() % 1000) / 10000.0f;
        const auto value = [&](size_t p, int step)
        { return base + 0.1f * static_cast<float>(step) + 0.001f * static_cast<float>(p); };

        ASSERT_TRUE(instance.plugin->getUiLock().lock()); // the host's user-interface thread, busy
        audio.run(
            [&]
            {
                for (int step = 0; step < kRampWrites; ++step)
                    for (size_t p = 0; p < ramped.size(); ++p)
                        if (step < held[p]) set(e, ramped[p], value(p, step));
            });
        instance.plugin->getUiLock().unlock();
        audio.run(
            [&]
            {
                for (int step = 0; step < kRampWrites; ++step)
                    for (size_t p = 0; p < ramped.size(); ++p)
                        if (step >= held[p]) set(e, ramped[p], value(p, step));
                render(e);
                for (size_t p = 0; p < ramped.size(); ++p)
                    if (std::fabs(get(e, ramped[p]) - value(p, kRampWrites - 1)) > 0.01f)
                    {
                        if (firstStale < 0) firstStale = ramped[p];
                        ++stale;
                    }
            });
        ramps += static_cast<int>(ramped.size());
    }
    EXPECT_EQ(stale, 0) << "of " << ramps << " ramps; the first on host parameter " << firstStale;
}

// A write held on the audio thread against writes of the same parameter made
// before or after it by the user-interface thread, or by a program load: after
// the next block the parameter reads the write last in call order.
TEST_F(HeldAutomation, AHeldWriteAndTheUserInterfaceThreadsWritesEndOnTheLastCall)
{
    const testsupport::IdleTimerPlacesTaken placeTakers;
    Instance<Veltrana_c> instance;
    AEffect* const e = instance.effect;
    const std::vector<int> fine = finelyReadBack(e, 1);
    ASSERT_EQ(fine.size(), 1u);
    const int p = fine[0];
    Lock_c& uiLock = instance.plugin->getUiLock();
    AudioWorker audio;
    audio.run([&] { render(e); });

    constexpr float kHeld = 0.25f, kUi = 0.7537f, kLoaded = 0.1234f; // values p reads back
    const auto holdOnAudio = [&]
    {
        EXPECT_TRUE(uiLock.lock()); // busy, so the audio thread's write is held
        audio.run([&] { set(e, p, kHeld); });
    };
    std::vector<uint8_t> program;
    set(e, p, kLoaded);
    {
        void* data = nullptr;
        const VstIntPtr size = instance.dispatch(effGetChunk, 1, 0, &data);
        ASSERT_GT(size, 0);
        program.assign(static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
    }
    const auto load = [&]
    { instance.dispatch(effSetChunk, 1, static_cast<VstIntPtr>(program.size()), program.data()); };
    const auto loadCutShort = [&]
    {
        EXPECT_EQ(instance.dispatch(effSetChunk, 1, static_cast<VstIntPtr>(program.size() / 2),
                                    program.data()),
                  0);
    };

    struct Case
    {
        const char* name;
        std::function<void()> calls;
        float last;
    };
    const Case cases[] = {
        {"the user-interface thread writes while it holds the lock, after the held write",
         [&]
         {
             holdOnAudio();
             set(e, p, kUi);
             uiLock.unlock();
         },
         kUi},
        {"the user-interface thread writes after letting go",
         [&]
         {
             holdOnAudio();
             uiLock.unlock();
             set(e, p, kUi);
         },
         kUi},
        {"the user-interface thread wrote before the held write",
         [&]
         {
             set(e, p, kUi);
             holdOnAudio();
             uiLock.unlock();
         },
         kHeld},
        {"a program load after the held write",
         [&]
         {
             holdOnAudio();
             uiLock.unlock();
             load();
         },
         kLoaded},
        {"a program chunk refused after the held write",
         [&]
         {
             holdOnAudio();
             uiLock.unlock();
             loadCutShort();
         },
         kHeld},
        {"a program load before the held write",
         [&]
         {
             set(e, p, kUi);
             load();
             holdOnAudio();
             uiLock.unlock();
         },
         kHeld},
    };
    for (const Case& c : cases)
    {
        set(e, p, 0.0f);
        c.calls();
        audio.run([&] { render(e); });
        EXPECT_NEAR(get(e, p), c.last, 0.001f) << c.name;
    }
}

// RPN 0's data entry on the audio thread while the user-interface thread holds
// its lock leaves the part settings alone (that side reads their texts under
// it); the next idle pass writes the latest range asked for. With the lock
// free the range changes in the block that brought it.
TEST_F(HeldAutomation, ABendRangeFromMidiWaitsOutABusyLockAndLandsAtTheIdlePass)
{
    const testsupport::IdleTimerPlacesTaken placeTakers;
    Instance<Veltrana_c> instance;
    const SynGloIns_c& settings = *instance.plugin->settingsSets().partSettings();
    const auto range = [&] { return settings.getInt(0, SynGloIns_c::kPitchBendUpAmount); };
    AudioWorker audio;
    const auto sendRanges = [&](std::initializer_list<int> semitones)
    {
        testsupport::MidiList list;
        int at = 0;
        for (const int s : semitones)
        {
            list.add(0xB0, 101, 0, at);
            list.add(0xB0, 100, 0, at);
            list.add(0xB0, 6, s, at++);
        }
        audio.run(
            [&]
            {
                instance.dispatch(effProcessEvents, 0, 0, list.events());
                render(instance.effect);
            });
    };

    const int before = range();
    ASSERT_NE(before, 7);
    ASSERT_TRUE(instance.plugin->getUiLock().lock());
    sendRanges({12, 7});
    EXPECT_EQ(range(), before) << "written beside the lock's holder";
    instance.plugin->getUiLock().unlock();
    instance.dispatch(effIdle);
    EXPECT_EQ(range(), 7);
    EXPECT_EQ(settings.getInt(0, SynGloIns_c::kPitchBendDownAmount), -1) << "down follows up";

    sendRanges({9});
    EXPECT_EQ(range(), 9);
    instance.dispatch(effIdle);
    EXPECT_EQ(range(), 9) << "an older range came back";
}

// A controller that moves in learn mode on the audio thread while the
// user-interface thread holds its lock learns nothing (that side shows and
// saves the map under it); its next message, with the lock free, is learned.
TEST_F(HeldAutomation, LearningWaitsOutABusyLockForTheControllersNextMessage)
{
    const testsupport::IdleTimerPlacesTaken placeTakers;
    Instance<Veltrana_c> instance;
    ECS3_c& map = *instance.plugin->settingsSets().midiLearnMap();
    constexpr int kTouched = 2, kController = 21;
    map.setInt(0, ECS3_c::kMode, ECS3_c::kModeLearn);
    instance.plugin->parameterService().parameterTouched(kTouched);
    AudioWorker audio;
    const auto moveController = [&](int value)
    {
        testsupport::MidiMessage move(0xB0, kController, value);
        audio.run(
            [&]
            {
                instance.dispatch(effProcessEvents, 0, 0, move.events());
                render(instance.effect);
            });
    };

    ECS3_c::Entry entry;
    ASSERT_TRUE(instance.plugin->getUiLock().lock());
    moveController(40);
    instance.plugin->getUiLock().unlock();
    ASSERT_TRUE(map.getEntry(0, entry));
    EXPECT_EQ(entry.mode, 0) << "learned beside the lock's holder";

    moveController(41);
    ASSERT_TRUE(map.getEntry(0, entry));
    EXPECT_EQ(entry.mode, 1);
    EXPECT_EQ(entry.controller, kController);
    EXPECT_EQ(entry.parameter, kTouched);
}
