// The ping-pong delay of the effect slots ("VDP5"). The stereo input first
// passes a stereo pre-delay (the centre tap); the pre-delayed pair, summed to
// mono, runs through a left line and a right line in series, and the right
// line feeds back into the left one. Each line's tap has its own place in the
// stereo field, so the echoes alternate between the two places; "Balance
// Pre/LR" mixes the pre-delayed pair against the two taps.
//
// Each of the three times is set in milliseconds or as a note value at the
// host tempo. A read position glides towards its target one control tick
// ahead at a quarter to four times normal speed, so a changed time bends the
// pitch instead of jumping. The four rings (1.3 s or more each) exist only
// while the delay is a slot's active effect.
#pragma once

#include "effects/DelayRing.h"
#include "effects/EffectPass.h"
#include "instrument/VariatorInst_c.h"

#include <atomic>

class DelayPP6_c : public VariatorInst_c
{
public:
    static constexpr int kInputs =
        8; // wet, centre, left, right, feedback, balance, pan left, pan right

    enum Param
    {
        kVersion = 0,
        kTimeCenter = 1,
        kSyncCenter = 2,
        kTimeLeft = 3,
        kSyncLeft = 4,
        kPanLeft = 5,
        kTimeRight = 6,
        kSyncRight = 7,
        kPanRight = 8,
        kFeedback = 9,
        kBalance = 10,
        kUnusedWet = 11,
        kFeedbackIntermediate = 12,
        kWet = 13,
        kParamCount = 14,
    };

    DelayPP6_c();
    ~DelayPP6_c() override;

    uint32_t getTypeId() const override { return makeTypeCode("VDP5"); }
    // How long a sound may stay inside before any of it leaves: three lines in series, each a ring
    // of under 2 x 1.3 s.
    float getTailSeconds() const override { return 7.8f; }
    bool dependsOnTempo() const override { return true; }
    void declareParameters(ParaSet_c*& holder, int setCount) override;
    void setSampleRate(float rateHz) override;
    void requestReset() override;
    void stopAndWait() override;
    void activate() override;
    void markInitialised() override;
    void onSuspend() override;
    void notify(int kind, int set, int parameter) override;
    void renderEffect(int n) override;
    void idle(int n) override;

    int ringSize() const { return rings_.size(); }
    bool holdsRings() const { return rings_.holds(); }

private:
    const Parameter_c* row() const;
    // Shuts the pass out while the rings change; activates again unless the
    // caller's base rate change does so once its own fields are written.
    void allocateRings(float rateHz, bool activateAfter = true);
    void beginPass();
    void updateControls(const EffectTick& t);
    void updateTaps();
    void updateSample();

    // Settings derived from the parameters by notify, on whichever thread
    // changed them; each pass reads them into locals.
    struct Settings
    {
        std::atomic<float> centreBase{0.0f}; // samples, 8 or more
        std::atomic<float> leftBase{0.0f};
        std::atomic<float> rightBase{0.0f};
        std::atomic<float> panLeftBase{0.0f};  // -1..1
        std::atomic<float> panRightBase{0.0f}; // -1..1
        std::atomic<float> wetTarget{0.0f};    // 0..1
        std::atomic<float> feedbackBase{0.0f}; // 0..0.99
        std::atomic<float> balanceBase{0.0f};  // 0 pre-delay only .. 1 taps only
        std::atomic<bool> intermediate{false};
    } settings_;
    std::atomic<bool> restartPending_{false};
    std::atomic<bool> clearPending_{false};

    // Rings, changed only with the pass shut out: the pre-delay's left and
    // right input, then the left and the right line.
    DelayRing rings_;
    float maxDelay_ = 0.0f; // ringSize - 16

    // Audio thread only.
    bool restart_ = false;
    bool intermediate_ = false;
    float centreBase_ = 0.0f, leftBase_ = 0.0f, rightBase_ = 0.0f;
    float panLeftBase_ = 0.0f, panRightBase_ = 0.0f, feedbackBase_ = 0.0f, balanceBase_ = 0.0f;
    float wetBase_ = 0.0f;
    float wet_ = 0.0f, wetStep_ = 0.0f, dry_ = 0.0f, dryStep_ = 0.0f;
    float centreDelay_ = 1.0f, leftDelay_ = 1.0f, rightDelay_ = 1.0f; // modulated times, samples
    float feedback_ = 0.0f, feedbackStep_ = 0.0f;
    float balance_ = 0.0f, balanceStep_ = 0.0f;
    float panLeft_ = 0.0f, panLeftStep_ = 0.0f;   // 0 left .. 1 right
    float panRight_ = 0.0f, panRightStep_ = 0.0f; // 0 left .. 1 right
    int writeIndex_ = 0;
    double centrePos_ = 0.0, centreSpeed_ = 1.0;
    double leftPos_ = 0.0, leftSpeed_ = 1.0;
    double rightPos_ = 0.0, rightSpeed_ = 1.0;
};
