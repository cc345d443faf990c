// An effect that swaps its ring at every rate change, rendered on one thread
// while another changes the rate and the wet level: the pass never reads a
// freed ring (AddressSanitizer) and nothing races (ThreadSanitizer).
#include "effects/EffectPass.h"
#include "instrument/InBuffer2_c.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <memory>
#include <thread>

namespace
{
const float kSilence[64] = {};

class RingProbe_c : public VariatorInst_c
{
public:
    RingProbe_c()
    {
        inputCount_ = 1;
        resetInputs();
    }
    void setSampleRate(float rateHz) override
    {
        // Has to come first: the ring may only be replaced once no pass is reading it, and the
        // wait ends when the running pass has.
        deactivateAndWait();
        // 44100 Hz gives 2205, rounded up to 4096; 96000 gives 8192 and 22050 gives 2048, so the
        // test's rate changes really alter the size.
        const int size = nextPowerOfTwo(static_cast<int>(rateHz * 0.05f));
        ring_ = allocSampleBuffer(size);
        mask_ = size - 1;
        // Comes last, so rendering resumes only when ring and mask belong together.
        VariatorInst_c::setSampleRate(rateHz); // the activation
    }
    void activate() override { active_ = ring_ != nullptr; }
    void markInitialised() override
    {
        VariatorInst_c::markInitialised();
        wet.restart();
    }
    void renderEffect(int n) override
    {
        runEffectPass(
            *this, n, [&] { wet.pass(); }, [&](const EffectTick& t) { wet.tick(t.input(0)); },
            [&](float inL, float inR, float& l, float& r)
            {
                wet.sample();
                // The write precedes the read. With a mask of 4095 the read lies 2047.75 samples
                // back, about half the ring.
                ring_[write_ & mask_] = 0.5f * (inL + inR);
                const float delayed =
                    readRingInterpolated(ring_.get(), write_ - mask_ * 0.5 - 0.25, mask_);
                ++write_;
                l = wet.dry() * inL + wet.wet() * delayed;
                r = wet.dry() * inR + wet.wet() * delayed;
            });
        // Keeps the running index far from integer overflow.
        if (write_ > (1 << 28)) write_ = 0;
    }

    EffectWetDry wet;

private:
    std::unique_ptr<float[]> ring_;
    int mask_ = 0;
    int write_ = 0;
};
} // namespace

TEST(EffectPassThreads, RateAndWetChangesWhileRendering)
{
    RingProbe_c fx;
    fx.setSampleRate(44100.0f);
    fx.init();
    InBuffer2_c in, out;
    in.init("in", 64, 2, kSilence, false, true);
    out.init("out", 64, 2, kSilence, false, true);
    fx.setPendingInput(&in);
    fx.setPendingSideBuffers(&out, nullptr);

    std::atomic<bool> done{false};
    std::atomic<int> passes{0};
    // A plain bool is enough: only the audio thread touches it while running, and the test reads
    // it after the join.
    bool finite = true;
    std::thread audio(
        [&]
        {
            float x[64];
            for (int i = 0; i < 64; ++i)
                x[i] = std::sin(0.1f * static_cast<float>(i));
            while (!done.load())
            {
                in.beginBlock(64);
                out.beginBlock(64);
                in.writeStereo(x, x, 64);
                fx.renderEffect(64);
                finite = finite && std::isfinite(out.getArray(0)[63]);
                passes.fetch_add(1);
            }
        });
    const float rates[] = {44100.0f, 96000.0f, 22050.0f, 48000.0f};
    // Rates repeat every 4 rounds and wet levels every 5, so 40 rounds meet each pairing twice.
    for (int i = 0; i < 40; ++i)
    {
        fx.setSampleRate(rates[i % 4]);
        fx.wet.setTarget(static_cast<float>(i % 5) * 0.25f);
        // One pass may already be under way when the count is read, so waiting for two guarantees
        // a whole pass begun after the change.
        const int seen = passes.load();
        while (passes.load() < seen + 2)
            std::this_thread::yield();
    }
    done.store(true);
    // The join must come before the checks and before the effect and buses used by the thread go
    // out of scope.
    audio.join();
    EXPECT_TRUE(finite);
    EXPECT_TRUE(fx.isActive());
}
