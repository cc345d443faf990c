// The voice's glide ramp: at note start it takes a start offset in pitch units
// (1.0 = 48 semitones) - the distance from the previous key, or a fixed bend -
// and ramps it to 0 over the glide time, straight or along a curve. A second
// output, the per-tick fraction, stays linear: the voice glides its
// note-derived sources with it in the same number of ticks.
#pragma once

#include "instrument/Envelope_c.h"

class Synth;

class RampGlide_c : public Envelope_c
{
public:
    enum Param
    {
        kVersion,
        kGlideMode,
        kBend,
        kTime,
        kConst,
        kTimeSync,
        kCurve,
        kParamCount
    };
    enum Mode
    {
        kOff,
        kHeld,
        kOn,
        kBendMode
    };
    enum ConstMode
    {
        kConstTime,
        kConstRate
    };
    static constexpr uint32_t kTypeId = 0x4D524730; // "MRG0"
    static constexpr float kValueLimit = 1.25f;     // 60 semitones
    // Alternative names of the "Glide Mode" entries in older programs.
    static const char* const kGlideModeOldNames[2]; // older entry names, null-ended

    RampGlide_c();
    ~RampGlide_c() override;

    uint32_t getTypeId() const override { return kTypeId; }
    void declareParameters(ParaSet_c*& holder, int setCount) override;

    // plugin: needed for the tuning; fraction: the voice's per-tick fraction output.
    void bindPlugin(Synth* plugin, float* fraction);
    // Before each note start: the channel's previous key (or the new key when
    // there is none) and whether a glide is allowed ("HELD" mode).
    void setFromKey(int key, bool allowed);

    void noteOn(int row, Note_c note, int reuse, int legato) override;
    // After the voice's note-start routings (which may have set per-note value 0).
    void startGlide();
    void run() override;

    bool isGlideActive() const { return glideActive_; }
    float glideTimeSec() const { return glideTimeSec_; }

private:
    Synth* plugin_ = nullptr;
    float* fraction_ = nullptr; // -1/ticks per tick while gliding
    int fromKey_ = -1;
    bool allowed_ = false;
    bool glideActive_ = false;
    float glideTimeSec_ = 0.0f;
};
