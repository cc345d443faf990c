// The voice envelope: attack, hold, decay, sustain with a fall, release.
//
// Each stage is a curved move (a segment plan of the base) to the stage's
// target level. While the key is held the sustain stage "falls": it rises
// toward 1 or falls toward 0 at the speed "F Time" sets; a rise ends held at
// 1, a fall that reaches the bottom ends the envelope. Note-off releases from
// wherever the envelope stands; released during attack, hold or decay it
// continues the release curve planned from the top at its current level.
// Times follow the key ("Pit Scale"), the velocity ("Vel Scale", attack only)
// and per-note modulation (x 64^m, at most 300 s), or count sixteenth notes
// at the host tempo when "Sync" is on.
#pragma once

#include "instrument/Envelope_c.h"

class EnvAHDSFR_c : public Envelope_c
{
public:
    enum Param
    {
        kVersion,
        kATime,
        kHTime,
        kDTime,
        kSLevel,
        kFTime,
        kRTime,
        kPitScale,
        kVelScale,
        kACurve,
        kDCurve,
        kFCurve,
        kRCurve,
        kSync,
        kASync,
        kHSync,
        kDSync,
        kFSync,
        kRSync,
        kParamCount
    };
    enum Stage
    {
        kAttack,
        kHold,
        kDecay,
        kSustain, // sustain and fall
        kRelease,
        kEnded
    };
    static constexpr uint32_t kTypeId = 0x4D453035; // "ME05"
    // Top of "R Time" (ms); on an "Amp" envelope it stands for an endless release.
    static constexpr int kRTimeMax = 15000;

    EnvAHDSFR_c();
    ~EnvAHDSFR_c() override;

    uint32_t getTypeId() const override { return kTypeId; }
    void declareParameters(ParaSet_c*& holder, int setCount) override;

    // Set by the voice on its "Amp" envelopes: "R Time" at its maximum then
    // means an endless (10800 s) release.
    void setAmp(bool amp) { amp_ = amp; }

    void noteOn(int row, Note_c note, int reuse, int legato) override;
    void noteOff(int row, Note_c note) override;
    void run() override;
    // time x 64^m, m = per-note value index; limited to 0..300 s.
    void scaleTimeUp(float& time, int index, float x = 0.0f) override;

    void enterStage(int stage);
    int stageTicks(int stage);
    float stageTarget(int stage);
    // Ends at once: value 0, count never, ended flag set.
    void forceEnd();

private:
    int fallValue() const; // raw "F Sync" when synced, else raw "F Time"
    float stageCurve(int stage) const;
    void ensureSustainLevel();

    bool amp_ = false;
    bool releaseFromTop_ = false; // released during attack, hold or decay
    float sustainLevel_ = -1.0f;  // 0..1 once known for this note
    float keyTimeFactor_ = 1.0f;
    float velocityTimeFactor_ = 1.0f;
};
