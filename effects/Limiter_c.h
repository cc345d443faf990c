// The output limiter, last stage of the signal path. It applies the output
// gain with a glide (G moves 0.001 of the way to its target every sample, the
// first pass starting at the target) and holds peaks near full scale: a peak
// envelope rises at once and falls 60 dB per 0.1 s; while it is above the
// threshold 1.0 the gain is multiplied by r (2 - r), r = threshold /
// envelope, so an isolated peak p leaves at 2 - 1/p and nothing exceeds 2.0.
// It also counts how long the envelope has stayed below 0.0001, which tells
// the rack when its tail has ended. A non-finite input sample leaves as
// silence and never reaches the envelope. LimiterR_c stores its output
// instead of adding it (it writes the host outputs). No user parameter.
#pragma once

#include "instrument/VariatorInst_c.h"

#include <atomic>

class Limiter_c : public VariatorInst_c
{
public:
    static constexpr double kThreshold = 1.0;
    static constexpr double kRestartEnvelope = 0.1;
    static constexpr double kSilentEnvelope = 0.0001;
    static constexpr float kGlideFactor = 0.001f;

    Limiter_c();
    ~Limiter_c() override;

    uint32_t getTypeId() const override { return makeTypeCode("VL01"); }
    void declareParameters(ParaSet_c*& holder, int setCount) override;
    void setSampleRate(float rateHz) override;
    // Handed to the audio thread, taken at the start of the next pass:
    // startNote unsets the gain (the next pass starts at its target) and
    // returns the envelope to 0.1; suspend only returns the envelope.
    void startNote(int row, Note_c note, int flag) override;
    void onSuspend() override;
    // The same hand-over as startNote for a program load on any thread: the
    // next pass starts at the new program's gain instead of gliding to it.
    void restartGain() { restartRequested_.store(true); }

    // Reads its stereo input bus and writes its stereo output bus with the
    // gliding gain and the limiting applied.
    virtual void processWithGainGlide(int n, float targetGain);
    // Limits the output bus's own samples in place, without any gain.
    void renderEffect(int n) override;

    // Seconds the envelope has stayed below 0.0001, as of the last pass.
    float getSilenceSeconds() const { return silentSeconds_; }

private:
    // The per-pass bookkeeping shared by both passes; false when the pass
    // cannot run.
    void takeHandedOver();
    void countSilence(int n);

    // shared: written by rate changes, note start and suspend on any thread
    std::atomic<float> rateForAudio_{0.0f};
    std::atomic<bool> restartRequested_{false};
    std::atomic<bool> envelopeResetRequested_{false};
    // audio thread only
    double envelope_ = kRestartEnvelope;
    double releaseFactor_ = 0.0; // per-sample fall of the envelope
    float releaseRate_ = 0.0f;   // the rate releaseFactor_ was made for
    float outputGain_ = -1.0f;   // negative: the glide has not started
    float silentSeconds_ = 0.0f;
};
