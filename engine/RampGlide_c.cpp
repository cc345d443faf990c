// Glide ramp: start offset by mode, glide time by time, rate or note value,
// straight or curved ramp to 0.
#include "engine/RampGlide_c.h"

#include "engine/LFO5_c.h"
#include "services/SafeDivide.h"
#include "core/ParaDecl.h"
#include "core/NoteLengths.h"

#include <algorithm>
#include <cmath>

const char* const RampGlide_c::kGlideModeOldNames[2] = {"Off HeldOn  Bend", nullptr};

RampGlide_c::RampGlide_c() = default;

void RampGlide_c::declareParameters(ParaSet_c*& holder, int setCount)
{
    static constexpr ParaDecl kColumns[] = {
        pd::numeric(kVersion, "Version", nullptr, 0.0f, 200, 9900, 2, 200),
        pd::enumeration(kGlideMode, "Glide Mode", nullptr, 0, 3, 4, 0, "OFF HELDON  BEND",
                        kGlideModeOldNames),
        pd::numeric(kBend, "Bend", "semi", 0.0f, -48, 48, 0, 0),
        pd::numeric(kTime, "Time", "sec", 5.0f, 1, 4000, 3, 30),
        pd::enumeration(kConst, "Const", nullptr, 0, 1, 4, 0, "TimeRate"),
        pd::enumeration(kTimeSync, "Time Sync", "Notes", LFO5_c::kNotesOff, LFO5_c::kNotesLast, 5,
                        LFO5_c::kNotesOff, LFO5_c::kNoteValueEntries),
        pd::numeric(kCurve, "Curve", nullptr, 0.0f, 10, 190, 2, 100),
    };
    static_assert(pd::fitsColumns(kColumns, kParamCount));
    declareFrom(holder, setCount, kParamCount, kColumns);
}

RampGlide_c::~RampGlide_c() = default;

void RampGlide_c::bindPlugin(Synth* plugin, float* fraction)
{
    plugin_ = plugin;
    fraction_ = fraction;
}

void RampGlide_c::setFromKey(int key, bool allowed)
{
    fromKey_ = key;
    allowed_ = allowed;
}

void RampGlide_c::noteOn(int row, Note_c note, int reuse, int legato)
{
    Envelope_c::noteOn(row, note, reuse, legato);
    if (plugin_ == nullptr || fraction_ == nullptr || !hasRow() || !bound_) return;
    glideActive_ = false;
    *value_ = 0.0f;
    *increment_ = 0.0f;
    *fraction_ = 0.0f;
    *count_ = kNever;

    const int semitones = fromKey_ < 0 ? 0 : fromKey_ - noteKey();
    // A key is one semitone of pitch units: the tuning table retunes keys
    // to frequencies but keeps no key step of its own.
    const float unit = 1.0f / 48.0f;
    const int mode = param(kGlideMode);
    switch (mode)
    {
    case kHeld:
        if (allowed_)
        {
            *value_ = semitones * unit;
            glideActive_ = true;
        }
        break;
    case kOn:
        *value_ = semitones * unit;
        glideActive_ = true;
        break;
    case kBendMode:
        *value_ = param(kBend) * unit;
        break;
    default:
        break;
    }
    ended_ = std::fabs(*value_) < 0.001f && !glideActive_;
    *value_ = std::clamp(*value_, -kValueLimit, kValueLimit);

    glideTimeSec_ = 0.0f;
    if (!ended_)
    {
        glideTimeSec_ = param(kTime) / 1000.0f;
        if (param(kTimeSync) > LFO5_c::kNotesOff)
            glideTimeSec_ = static_cast<float>(noteSyncSeconds(param(kTimeSync)));
        if ((mode == kHeld || mode == kOn) && param(kConst) == kConstRate)
            glideTimeSec_ *= static_cast<float>(std::abs(semitones)); // time per semitone
    }
}

void RampGlide_c::startGlide()
{
    if (!bound_ || fraction_ == nullptr) return;
    state_ = 0;
    scaleTimeUp(glideTimeSec_, 0, 0.75f);
    // In floating point first: a long note value at a slow tempo times a wide
    // distance in "Rate" mode would overflow the tick count.
    const int count = std::clamp(
        ticksFrom(controlRateHz() * static_cast<double>(glideTimeSec_) + 0.5), 1, kNever);
    *count_ = count;
    *increment_ = -safeDivide(*value_, static_cast<float>(count));
    *fraction_ = -safeDivide(1.0f, static_cast<float>(count));
    // A legato note keeps its plan; a straight ramp must not run on into it.
    clearPlan();
    const float curve = param(kCurve) / 100.0f;
    if (std::fabs(curve - 1.0f) > 0.001f) planSegments(0.0f, count, curve);
}

void RampGlide_c::run()
{
    if (!bound_) return;
    float increment;
    int ticks;
    if (nextSegment(increment, ticks))
    {
        *increment_ = increment;
        *count_ = ticks;
        return;
    }
    state_ = 1;
    *value_ = 0.0f;
    *increment_ = 0.0f;
    if (fraction_ != nullptr) *fraction_ = 0.0f;
    *count_ = kNever;
    glideActive_ = false;
}
