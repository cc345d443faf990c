// EQ4_c: the design from the parameter row, its hand-over to the audio
// thread, and one sample loop for each combination of running stages.
// Coefficients and filter states are doubles, the samples passed from stage
// to stage floats.
#include "effects/EQ4_c.h"

#include "instrument/InBuffer2_c.h"
#include "core/ParaDecl.h"
#include "core/ParaSet_c.h"
#include "core/Parameter_c.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace
{
constexpr double kHalfPi = 1.5707963267948966;
// 2 / 44100 to four digits: the cut corners are referred to 44.1 kHz.
constexpr float kCutScale = 4.535e-5f;
constexpr float kLowCutOff = 3e-5f;    // a low-cut u at or below this is off (below 1 Hz)
constexpr float kHighCutOff = 0.9999f; // a high-cut u at or above this is off (22049 Hz up)
// Gain moves in steps of 0.1 dB, so only a setting of exactly 0 falls inside this limit.
constexpr float kBandOffDb = 0.08f;    // a band within this of 0 dB is off
} // namespace

EQ4_c::EQ4_c() = default;
EQ4_c::~EQ4_c() = default;

void EQ4_c::declareParameters(ParaSet_c*& holder, int setCount)
{
    static constexpr ParaDecl kColumns[] = {
        pd::numeric(kVersion, "Version", nullptr, 0.0f, 200, 9900, 2, 200),
        pd::numeric(kFreqLo, "Freq Lo", "Hz", 4.0f, 0, 640, 0, 0),
        pd::numeric(kStagesLo, "Stages Lo", nullptr, 0.0f, 1, 8, 0, 4),
        pd::numeric(kFreq1, "Freq", "Hz", 4.0f, 20, 11000, 0, 400),
        pd::numeric(kGain1, "Gain", "dB", 0.0f, -180, 180, 1, 0),
        pd::numeric(kQ1, "Q", "Q", 4.0f, 33, 800, 2, 100),
        pd::numeric(kFreq2, "Freq", "Hz", 4.0f, 20, 11000, 0, 4000),
        pd::numeric(kGain2, "Gain", "dB", 0.0f, -180, 180, 1, 0),
        pd::numeric(kQ2, "Q", "Q", 4.0f, 33, 800, 2, 100),
        pd::numeric(kFreqHi, "Freq Hi", "Hz", 4.0f, 320, 22050, 0, 22050),
        pd::numeric(kStagesHi, "Stages Hi", nullptr, 0.0f, 1, 8, 0, 1),
    };
    static_assert(pd::fitsColumns(kColumns, kParamCount));
    createParaSet(holder, setCount, kParamCount);
    if (!paraSet_) return;
    pd::declareSet(paraSet_, kColumns);
    // The row must be set before the next call, because notify() returns without designing while
    // row_ is null.
    row_ = paraSet_->getRow(0);
    activateAndNotify(kNotifyInit);
}

void EQ4_c::activate()
{
    active_ = getSampleRate() > kLowestActiveRateHz && paraSet_ != nullptr;
}

void EQ4_c::notify(int kind, int, int)
{
    // A change that arrives while the effect is inactive is dropped here, so an activation has to
    // be followed by a notify, as in declareParameters(), for the design to catch up.
    if (kind == kNotifyChange || !isActive() || !row_) return;
    publishDesign();
}

void EQ4_c::onSuspend()
{
    // The filter states belong to the audio thread, so this only raises a flag that renderEffect()
    // takes.
    clearRequested_.store(true);
}

void EQ4_c::design(Design& d) const
{
    const Parameter_c* r = row_;
    // Slots are reused and the bits below are added, not assigned, so the mode has to start from
    // 0. With all four stages running it ends at 8 + 4 + 2 + 1 = 15.
    d.mode = 0;
    const float lowU = r[kFreqLo].getScaled() * kCutScale;
    // The corner becomes sin(u x pi/2), with u about 1 at 22050 Hz: 640 Hz gives u = 0.029 and a
    // coefficient of about 0.0456, 11025 Hz would give about 0.707.
    d.lowCutCoeff = std::sin(static_cast<double>(lowU) * kHalfPi);
    // runChain() indexes arrays of kMaxStages with this count, so the clamp also keeps a stray row
    // value inside them.
    d.stagesLo = std::clamp(r[kStagesLo].getValue(), 1, kMaxStages);
    if (lowU > kLowCutOff) d.mode += kLowCutOn;

    const float rateReciprocal = getSampleRateReciprocal();
    // The band is designed even when its bit stays clear, so the slot keeps nothing from an
    // earlier change.
    d.band1 = designPeakingBand(r[kFreq1].getScaled(), r[kGain1].getScaled(), r[kQ1].getScaled(),
                                rateReciprocal);
    if (std::fabs(r[kGain1].getScaled()) > kBandOffDb) d.mode += kBand1On;
    d.band2 = designPeakingBand(r[kFreq2].getScaled(), r[kGain2].getScaled(), r[kQ2].getScaled(),
                                rateReciprocal);
    if (std::fabs(r[kGain2].getScaled()) > kBandOffDb) d.mode += kBand2On;

    const float highU = r[kFreqHi].getScaled() * kCutScale;
    d.highCutCoeff = std::sin(static_cast<double>(highU) * kHalfPi);
    d.stagesHi = std::clamp(r[kStagesHi].getValue(), 1, kMaxStages);
    // Near u = 1 the coefficient is about 1 and each low-pass just copies its input. The default
    // of 22050 Hz gives 0.99997, so the high cut is off.
    if (highU < kHighCutOff) d.mode += kHighCutOn;
}

void EQ4_c::publishDesign()
{
    // Whoever holds `designing_` designs; a change arriving meanwhile leaves
    // the request pending and the holder designs again before it lets go.
    designPending_.store(true);
    // Testing the request again after designing_ is released catches a thread that was turned away
    // in between. This needs the default sequentially consistent order: with weaker stores both
    // threads could miss each other's flag and the change would be lost.
    while (designPending_.load())
    {
        if (designing_.exchange(true)) return;
        // Cleared before the row is read, so a change made during design() raises it again and
        // causes another round.
        designPending_.store(false);
        design(slots_[writeSlot_]);
        // Hands over the filled slot and takes back whichever one was in the middle, so the write,
        // middle and read indices stay distinct. From 0, 1, 2 the first publish leaves 0 | 4 in
        // middle_ and 1 to write next; an unread design is simply replaced by a newer one.
        writeSlot_ = middle_.exchange(writeSlot_ | kFresh) & kSlotMask;
        designing_.store(false);
    }
}

// Mode and Store are template arguments, so the stage tests are settled at compile time and a
// stage left out does not touch its state.
template <int Mode, bool Store>
void EQ4_c::runChain(const Design& d, ChannelState& s, const float* in, float* out, int n)
{
    const double lowC = d.lowCutCoeff;
    const double highC = d.highCutCoeff;
    const int stagesLo = d.stagesLo;
    const int stagesHi = d.stagesHi;
    for (int i = 0; i < n; ++i)
    {
        float v = in[i];
        if constexpr ((Mode & kLowCutOn) != 0)
        {
            // Each stage subtracts its own low-pass from its input.
            for (int k = 0; k < stagesLo; ++k)
            {
                // The low-pass moves first and its new value is subtracted: from state 0, an input
                // of 1 with a coefficient of 0.0456 leaves 0.9544. On a constant input the state
                // catches up and the output falls to 0.
                s.lowCut[k] += (v - s.lowCut[k]) * lowC;
                v = v - static_cast<float>(s.lowCut[k]);
            }
        }
        if constexpr ((Mode & kBand1On) != 0) v = runPeakingBand(d.band1, s.band1, v);
        if constexpr ((Mode & kBand2On) != 0) v = runPeakingBand(d.band2, s.band2, v);
        if constexpr ((Mode & kHighCutOn) != 0)
        {
            // The value stays double through all high-cut stages and is rounded to float once,
            // unlike the low cut, which rounds after each stage.
            double h = v;
            for (int k = 0; k < stagesHi; ++k)
            {
                s.highCut[k] += (h - s.highCut[k]) * highC;
                h = s.highCut[k];
            }
            v = static_cast<float>(h);
        }
        if constexpr (Store)
            out[i] = v;
        else
            out[i] += v;
    }
}

EQ4_c::Chain EQ4_c::chainFor(int mode, bool store)
{
    // Entry M of both tables is the loop for mode M, so the mode bits serve directly as the index.
    // The table is built at compile time and costs the audio thread no initialisation.
    static constexpr auto kChains = []<int... M>(std::integer_sequence<int, M...>)
    {
        struct Table
        {
            Chain add[sizeof...(M)];
            Chain store[sizeof...(M)];
        };
        return Table{{&runChain<M, false>...}, {&runChain<M, true>...}};
    }
    (std::make_integer_sequence<int, 16>{});
    mode &= 15;
    return store ? kChains.store[mode] : kChains.add[mode];
}

void EQ4_c::renderEffect(int n)
{
    if (!beginBlock()) return;
    // The swap is made only when the middle slot is fresh; an unconditional one would bring back
    // an older design. Storing readSlot_ without kFresh marks the returned slot as read.
    if (middle_.load() & kFresh) readSlot_ = middle_.exchange(readSlot_) & kSlotMask;
    // The cheap load spares the exchange in the usual case. The exchange takes the request once,
    // and one raised later waits for the next pass.
    if (clearRequested_.load(std::memory_order_relaxed) && clearRequested_.exchange(false))
        left_ = right_ = ChannelState{};
    const Design& d = slots_[readSlot_];
    InBuffer2_c* in = inputBus();
    InBuffer2_c* out = outputBus();
    float *inL = nullptr, *inR = nullptr, *outL = nullptr, *outR = nullptr;
    // getStereoWrite() is tested last because once it succeeds endStereoWrite() has to follow,
    // even when the input cannot be read.
    if (isActive() && d.mode > 0 && in && out && n >= 0 && n <= in->getCapacity() &&
        n <= out->getCapacity() && out->getStereoWrite(&outL, &outR))
    {
        if (in->getStereoRead(&inL, &inR) && inL && inR && outL && outR)
        {
            const Chain chain = chainFor(d.mode, storesSamples());
            chain(d, left_, inL, outL, n);
            chain(d, right_, inR, outR, n);
        }
        out->endStereoWrite();
    }
    endBlock();
}
