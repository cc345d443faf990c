// Limiter_c: the gain glide, the peak envelope, the limit curve r (2 - r)
// and the silence clock. Envelope and limit gain are doubles, samples and
// the glide floats; the per-sample order is part of the sound.
#include "effects/Limiter_c.h"

#include "instrument/InBuffer2_c.h"
#include "services/Float4.h"
#include "services/SafeDivide.h"
#include "core/ParaDecl.h"
#include "core/ParaSet_c.h"
#include "core/Parameter_c.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>

namespace
{
// A non-finite sample counts as silence.
inline float finiteOrZero(float x)
{
    return std::isfinite(x) ? x : 0.0f;
}

// The envelope's step: it takes a higher peak at once, else falls. A branch:
// a rise starts the chain anew from the peak, and a fall is one multiply, so
// the chain runs at the multiply's pace while the choice is predicted; a
// note's peaks change between rising and falling about once per piece.
inline double riseOrFall(float peak, double envelope, double releaseFactor)
{
    return peak > envelope ? static_cast<double>(peak) : envelope * releaseFactor;
}

// Output: added into the bus, or stored over it.
template <bool Store> inline void put(float* out, float value)
{
    if constexpr (Store)
        *out = value;
    else
        *out += value;
}

// One pass of processWithGainGlide over n sample pairs while the gain moves.
template <bool Store>
void glideEachSample(const float* inL, const float* inR, float* outL, float* outR, int n,
                     float target, float& gain, double& envelope, double releaseFactor)
{
    float g = gain;
    double env = envelope;
    for (int i = 0; i < n; ++i)
    {
        const float l = finiteOrZero(inL[i]);
        const float r = finiteOrZero(inR[i]);
        const float peak = std::max(std::fabs(l), std::fabs(r)) * g;
        if (peak > env)
            env = peak;
        else
            env *= releaseFactor;
        float applied = g;
        if (env > Limiter_c::kThreshold)
        {
            const double ratio = Limiter_c::kThreshold / env;
            applied = static_cast<float>((2.0 - ratio) * g * ratio);
        }
        put<Store>(outL + i, applied * l);
        put<Store>(outR + i, applied * r);
        g = g + (target - g) * Limiter_c::kGlideFactor;
    }
    gain = g;
    envelope = env;
}

// The pass at a settled gain g (once a step leaves it where it is, every
// later step of the pass does too), in pieces of kPiece samples: the clean
// samples and their peaks four at a time, the envelope's chain, and the
// outputs four at a time. Every value rounds as in the loop above.
// Stored outputs are first written as if the envelope stayed at or below
// the threshold (the samples leave at g), the chain's steps running between
// the groups of four; a piece that started above the threshold or had a peak
// above it is then passed again in full. The chain decides nothing there, so
// nothing waits for it.
template <bool Store>
void limitSettled(const float* inL, const float* inR, float* outL, float* outR, int n, float g,
                  double& envelope, double releaseFactor)
{
    constexpr int kPiece = 64;
    alignas(16) float l[kPiece], r[kPiece], peak[kPiece], applied[kPiece];
    double env = envelope;
    const Float4 gain = splat4(g);
    const Float4 threshold = splat4(static_cast<float>(Limiter_c::kThreshold));
    for (int done = 0; done < n; done += kPiece)
    {
        const int m = std::min(kPiece, n - done);
        const float* xl = inL + done;
        const float* xr = inR + done;
        float* yl = outL + done;
        float* yr = outR + done;
        const double start = env;
        // The envelope stays at or below the threshold while it starts there
        // and no peak rises above it; the chain's steps only carry it on.
        const bool speculating = Store && start <= Limiter_c::kThreshold;
        Float4 highest = splat4(0.0f);
        int i = 0;
        for (; i + 4 <= m; i += 4)
        {
            const Float4 cl = finiteOrZero4(load4(xl + i));
            const Float4 cr = finiteOrZero4(load4(xr + i));
            const Float4 p = max4(abs4(cl), abs4(cr)) * gain;
            store4(l + i, cl);
            store4(r + i, cr);
            store4(peak + i, p);
            if (speculating)
            {
                highest = max4(highest, p);
                env = riseOrFall(peak[i], env, releaseFactor);
                env = riseOrFall(peak[i + 1], env, releaseFactor);
                env = riseOrFall(peak[i + 2], env, releaseFactor);
                env = riseOrFall(peak[i + 3], env, releaseFactor);
                store4(yl + i, gain * cl);
                store4(yr + i, gain * cr);
            }
        }
        for (; i < m; ++i)
        {
            l[i] = finiteOrZero(xl[i]);
            r[i] = finiteOrZero(xr[i]);
            peak[i] = std::max(std::fabs(l[i]), std::fabs(r[i])) * g;
            if (speculating)
            {
                highest = max4(highest, splat4(peak[i]));
                env = riseOrFall(peak[i], env, releaseFactor);
                yl[i] = g * l[i];
                yr[i] = g * r[i];
            }
        }
        // +0 in every lane: no peak above the threshold.
        if (speculating && allBitsZero4(max4(highest, threshold) - threshold)) continue;
        env = start;
        for (i = 0; i < m; ++i)
        {
            env = riseOrFall(peak[i], env, releaseFactor);
            float a = g;
            if (env > Limiter_c::kThreshold)
            {
                const double ratio = Limiter_c::kThreshold / env;
                a = static_cast<float>((2.0 - ratio) * g * ratio);
            }
            applied[i] = a;
        }
        for (i = 0; i + 4 <= m; i += 4)
        {
            const Float4 a = load4(applied + i);
            const Float4 vl = a * load4(l + i);
            const Float4 vr = a * load4(r + i);
            store4(yl + i, Store ? vl : load4(yl + i) + vl);
            store4(yr + i, Store ? vr : load4(yr + i) + vr);
        }
        for (; i < m; ++i)
        {
            put<Store>(yl + i, applied[i] * l[i]);
            put<Store>(yr + i, applied[i] * r[i]);
        }
    }
    envelope = env;
}

// Every sample is +0.
bool allPositiveZero(const float* x, int n)
{
    Float4 bits4 = splat4(0.0f);
    int i = 0;
    for (; i + 4 <= n; i += 4)
        bits4 = or4(bits4, load4(x + i));
    uint32_t bits = allBitsZero4(bits4) ? 0u : 1u;
    for (; i < n; ++i)
        bits |= std::bit_cast<uint32_t>(x[i]);
    return bits == 0;
}

// unwritten: the input bus holds nothing this sub-block, so every sample is +0.
template <bool Store>
void glideAndLimit(const float* inL, const float* inR, float* outL, float* outR, int n,
                   float target, float& gain, double& envelope, double releaseFactor,
                   bool unwritten)
{
    const float g = gain;
    const bool settled = g + (target - g) * Limiter_c::kGlideFactor == g;
    // Written silence at a positive gain needs no look for it: the settled
    // pass leaves the same +0 samples and the same fall (the envelope is
    // never negative, so a zero peak never rises above it).
    if (Store && settled && g >= 0.0f && std::isfinite(g) && envelope <= Limiter_c::kThreshold &&
        (unwritten || (g == 0.0f && allPositiveZero(inL, n) && allPositiveZero(inR, n))))
    {
        // Silence in, below the threshold, at a settled gain: the samples
        // leave as +0 and only the envelope's fall goes on (0 stays 0).
        std::fill_n(outL, n, 0.0f);
        std::fill_n(outR, n, 0.0f);
        double env = envelope;
        for (int i = 0; i < n && env != 0.0; ++i)
            env *= releaseFactor;
        envelope = env;
        return;
    }
    if (settled)
        limitSettled<Store>(inL, inR, outL, outR, n, g, envelope, releaseFactor);
    else
        glideEachSample<Store>(inL, inR, outL, outR, n, target, gain, envelope, releaseFactor);
}
} // namespace

Limiter_c::Limiter_c() = default;
Limiter_c::~Limiter_c() = default;

void Limiter_c::declareParameters(ParaSet_c*& holder, int setCount)
{
    static constexpr ParaDecl kColumns[] = {
        pd::numeric(0, "Version", nullptr, 0.0f, 200, 9900, 2, 200),
    };
    createParaSet(holder, setCount, 1);
    pd::declareSet(paraSet_, kColumns);
}

void Limiter_c::setSampleRate(float rateHz)
{
    VariatorInst_c::setSampleRate(rateHz);
    rateForAudio_.store(rateHz, std::memory_order_relaxed);
}

void Limiter_c::startNote(int row, Note_c, int)
{
    // The output bus comes through the side-buffer routes, asked for here as
    // for every module; none of the note's own handling applies.
    if (wantsSideBuffers_ && !sideBuffersGiven_) connectSideBuffers(row);
    restartRequested_.store(true);
}

void Limiter_c::onSuspend()
{
    envelopeResetRequested_.store(true);
}

void Limiter_c::takeHandedOver()
{
    const float rate = rateForAudio_.load(std::memory_order_relaxed);
    if (rate != releaseRate_)
    {
        releaseRate_ = rate;
        // 60 dB in a tenth of a second at any rate.
        releaseFactor_ = std::pow(0.001, safeDivideDouble(1.0, 0.1 * static_cast<double>(rate)));
    }
    // Plain loads first: the exchanges, locked operations, only when set.
    if (restartRequested_.load(std::memory_order_relaxed) && restartRequested_.exchange(false))
    {
        outputGain_ = -1.0f;
        envelope_ = kRestartEnvelope;
    }
    if (envelopeResetRequested_.load(std::memory_order_relaxed) &&
        envelopeResetRequested_.exchange(false))
        envelope_ = kRestartEnvelope;
}

void Limiter_c::countSilence(int n)
{
    if (envelope_ < kSilentEnvelope)
        silentSeconds_ += static_cast<float>(n) * safeDivide(1.0f, releaseRate_);
    else
        silentSeconds_ = 0.0f;
}

void Limiter_c::processWithGainGlide(int n, float targetGain)
{
    if (!beginBlock()) return;
    takeHandedOver();
    InBuffer2_c* in = inputBus();
    InBuffer2_c* out = outputBus();
    float *inL = nullptr, *inR = nullptr, *outL = nullptr, *outR = nullptr;
    if (in && out && n >= 0 && n <= in->getCapacity() && n <= out->getCapacity() &&
        in->getStereoRead(&inL, &inR) && out->getStereoWrite(&outL, &outR))
    {
        if (inL && inR && outL && outR)
        {
            if (outputGain_ < 0.0f) outputGain_ = targetGain;
            const bool unwritten = in->getLastAccess() == InBuffer2_c::kAccessNone;
            if (storesSamples())
                glideAndLimit<true>(inL, inR, outL, outR, n, targetGain, outputGain_, envelope_,
                                    releaseFactor_, unwritten);
            else
                glideAndLimit<false>(inL, inR, outL, outR, n, targetGain, outputGain_, envelope_,
                                     releaseFactor_, unwritten);
            out->endStereoWrite();
            countSilence(n);
        }
        else
            out->endStereoWrite();
    }
    endBlock();
}

void Limiter_c::renderEffect(int n)
{
    if (!beginBlock()) return;
    takeHandedOver();
    InBuffer2_c* out = outputBus();
    float *left = nullptr, *right = nullptr;
    if (out && n >= 0 && n <= out->getCapacity() && out->getStereoWrite(&left, &right))
    {
        if (left && right)
        {
            double env = envelope_;
            const double release = releaseFactor_;
            for (int i = 0; i < n; ++i)
            {
                const float l = finiteOrZero(left[i]);
                const float r = finiteOrZero(right[i]);
                const float peak = std::max(std::fabs(l), std::fabs(r));
                if (peak > env)
                    env = peak;
                else
                    env *= release;
                float applied = 1.0f;
                if (env > kThreshold)
                {
                    const double ratio = kThreshold / env;
                    applied = static_cast<float>(ratio * (2.0 - ratio));
                }
                left[i] = applied * l;
                right[i] = applied * r;
            }
            envelope_ = env;
            countSilence(n);
        }
        out->endStereoWrite();
    }
    endBlock();
}
