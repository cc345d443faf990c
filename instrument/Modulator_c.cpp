// Base of the voice's control-rate modulators: output binding, the 10 ms
// all-notes-off ramp, and the module values the modulators read.
#include "instrument/Modulator_c.h"

#include "services/SafeDivide.h"

#include <algorithm>
#include <atomic>
#include <cmath>

namespace
{
std::atomic<double> gSharedTempoBpm{120.0};
}

Modulator_c::Modulator_c() = default;
Modulator_c::~Modulator_c() = default;

void Modulator_c::setSampleRate(float rateHz)
{
    controlRateHz_ = rateHz * 0.125f;
}

void Modulator_c::bindOutputs(float* value, float* increment, int* count)
{
    if (value == nullptr || increment == nullptr || count == nullptr) return;
    value_ = value;
    increment_ = increment;
    count_ = count;
    *value_ = 0.0f;
    *increment_ = 0.0f;
    *count_ = kNever;
    bound_ = true;
}

void Modulator_c::allNotesOff()
{
    if (!bound_) return;
    state_ = kStateStopping;
    targetLevel_ = 0.0f;
    *count_ = static_cast<int>(controlRateHz_ * 0.01 + 0.5); // the ticks of 10 ms
    *increment_ = safeDivide(-*value_, static_cast<float>(*count_));
}

void Modulator_c::setParam(int index, int raw)
{
    if (index >= 0 && index < kMaxParams) params_[index] = raw;
}

int Modulator_c::param(int index) const
{
    return index >= 0 && index < kMaxParams ? params_[index] : 0;
}

void Modulator_c::resetParams(const ModParamDecl* decls, int count)
{
    for (int i = 0; i < count; ++i)
        setParam(i, decls[i].defaultValue);
}

float* Modulator_c::noteValue(int index)
{
    return index >= 0 && index < kNoteValueCount ? &noteValues_[index] : nullptr;
}

void Modulator_c::startModuleNote(int key, int velocity)
{
    key_ = std::clamp(key, 0, 127);
    velocity = std::clamp(velocity, 0, 127);
    keyTracking_ = static_cast<float>(key_ - 60) * 0.010416667f;
    // Close to 2^x: 0.25 at velocity 0, 1 in the middle, 4 at 127.
    const float x = static_cast<float>(velocity) * 0.031496f - 2.0f;
    const double p =
        ((0.000837907344980747 * x + 0.0155045803798573) * x + 0.173804692740267) * x + 1.0;
    velocityFactor_ = static_cast<float>(p * p * p * p);
    noteValues_.fill(0.0f);
}

float Modulator_c::applyKeyTracking(float& value, float amount) const
{
    const float factor = std::exp2(amount * keyTracking_ * 8.0f);
    value *= factor;
    return factor;
}

float Modulator_c::applyVelocity(float& value, float amount) const
{
    const float k = velocityFactor_;
    const float scaled = amount > 0.0f ? ((k - 1.0f) * amount + 1.0f) * value
                                       : safeDivide(value, -(k - 1.0f) * amount + 1.0f);
    value = std::clamp(scaled, 0.0f, 1e9f);
    if (std::isnan(scaled)) value = 0.0f;
    return scaled;
}

int Modulator_c::ticksFrom(double ticks)
{
    if (!(ticks > 0.0)) // also not a number
        return 0;
    if (ticks >= static_cast<double>(kNever)) return kNever;
    return static_cast<int>(ticks);
}

double Modulator_c::seamSharedTempoBpm()
{
    return gSharedTempoBpm.load(std::memory_order_relaxed);
}

void Modulator_c::seamSetSharedTempoBpm(double bpm)
{
    if (bpm > 1.0) gSharedTempoBpm.store(bpm, std::memory_order_relaxed);
}
