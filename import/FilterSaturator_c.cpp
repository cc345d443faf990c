// FilterSaturator_c: parameters and the four in-place shaping loops.
#include "import/FilterSaturator_c.h"

#include "instrument/InBuffer2_c.h"
#include "core/ParaDecl.h"
#include "core/ParaSet_c.h"
#include "core/Parameter_c.h"

#include <algorithm>
#include <cmath>

namespace
{
// One shaping loop over n samples in place: the amount is derived from each
// tick's intensity value, then every sample of the tick is shaped.
template <class Amount, class Shape>
void shapeInPlace(float* x, int n, const float* intensity, Amount amount, Shape shape)
{
    // The stream is read once per tick, so it must hold a value for each started group of 8
    // samples. With n = 20 the ticks start at 0, 8 and 16, and the last shapes only four samples.
    for (int start = 0, tick = 0; start < n; start += VariatorTone_c::kTickSamples, ++tick)
    {
        const auto a = amount(intensity[tick]);
        const int end = std::min(n, start + VariatorTone_c::kTickSamples);
        for (int i = start; i < end; ++i)
            x[i] = shape(x[i], a);
    }
}
} // namespace

FilterSaturator_c::FilterSaturator_c()
{
    for (int i = 0; i < kCurveEntries; ++i)
        curve_[i] = static_cast<float>(std::pow(i * 0.01, 0.25));
}

bool FilterSaturator_c::attach(const float* intensityStream)
{
    // Only the pointer is kept, so the stream must outlive its use here. While it is null,
    // renderEffect shapes nothing.
    intensity_ = intensityStream;
    return true;
}

void FilterSaturator_c::declareParameters(ParaSet_c*& holder, int setCount)
{
    static constexpr ParaDecl kColumns[] = {
        pd::numeric(kVersion, "Version", "", 0.0f, 200, 9900, 2, 200),
        pd::onOff(kOnOff, "S0 On/Off", 1),
        pd::numeric(kIntense, "Intense", "%", 0.0f, 0, 100, 2, 0),
        pd::enumeration(kType, "Type ", "", 0, 3, 6, 0, "Hard  Soft  Modulaxxxxxx"),
    };
    static_assert(pd::fitsColumns(kColumns, kParamCount));
    createParaSet(holder, setCount, kParamCount);
    if (!paraSet_ || paraSet_->isDeclared()) return;
    pd::apply(*paraSet_, kColumns);
    paraSet_->finishDeclaration();
}

uint32_t FilterSaturator_c::getTypeId() const
{
    return makeTypeCode("VD01");
}

float FilterSaturator_c::getModBase(int index) const
{
    const Parameter_c* row = getCurrentRow();
    if (index != 0 || !row) return 0.0f;
    return row[kIntense].getScaled() * 2.0f;
}

void FilterSaturator_c::renderEffect(int n)
{
    const Parameter_c* row = getCurrentRow();
    InBuffer2_c* in = inputBus();
    if (!row || !in || in->isStereo()) return;
    const int type = row[kType].getValue();
    // An unknown type leaves before either buffer is opened.
    if (type < kHard || type > kCubic) return;
    InBuffer2_c* out = outputBus();
    float* source = nullptr;
    float* target = nullptr;
    if (!out || !intensity_ || !out->getMonoWrite(&target, false) ||
        !in->getMonoRead(&source, false))
    {
        endBlock();
        return;
    }
    // The loops below read and write target alone, so the input reaches them only when both
    // pointers name the same memory.
    if (source != target) return;
    switch (type)
    {
    case kHard:
        shapeInPlace(
            target, n, intensity_,
            [this](float i)
            {
                // The negated test sends NaN as well as zero and negative intensity to e = 0,
                // which leaves x unchanged. An intensity of 1 gives h = 0.5, entry 50 and e of
                // about 0.841.
                const float h = 0.5f * i;
                if (!(h > 0.0f)) return 0.0f;
                if (h > 0.989f) return 1.0f;
                return curve_[std::clamp(static_cast<int>(100.0 * static_cast<double>(h)), 0,
                                         kCurveEntries - 1)];
            },
            [](float x, float e)
            {
                const double ed = e;
                // The 1.001 keeps the divisor at 0.001 or more when e is 1, so x = 0 cannot divide
                // by zero. At e = 1, x = 0.1 gives about 0.396 and x = 1 about 0.3996.
                return static_cast<float>(
                    (ed * 0.4 / (std::fabs(static_cast<double>(x)) + 1.001 - ed) + (1.0 - ed)) * x);
            });
        break;
    case kSoft:
        // Intensity 1 gives m = 0.5, so x = 0.1 becomes 0.05 + 0.25 = 0.3.
        shapeInPlace(
            target, n, intensity_, [](float i) { return std::clamp(i, 0.0f, 2.0f) * 0.5f; },
            [](float x, float m)
            { return (1.0f - m) * x + m * std::clamp(128.0f * x, -0.5f, 0.5f); });
        break;
    case kModula:
        shapeInPlace(
            target, n, intensity_,
            [](float i)
            {
                // Squaring makes the low end of the range gentler: intensity 1 gives d = 0.25 and
                // a gain of 9, intensity 2 gives d = 1 and a gain of 33.
                const float c = std::clamp(i, 0.0f, 2.0f);
                return c * c * 0.25f;
            },
            [](float x, float d)
            {
                float y = (32.0f * d + 1.0f) * x;
                // An infinity would turn into NaN in the fmod below and be passed on, so
                // non-finite samples become silence.
                if (!std::isfinite(y)) return 0.0f;
                // Folding repeats every 4; a far sample first drops whole
                // periods, since each reflection pair moves y by only 4.
                if (std::fabs(y) > 64.0f) y = std::fmod(y, 4.0f);
                // One pass may reflect at both edges: 3.4 becomes -1.4, then -0.6. A value of 2.5
                // needs only the first reflection and ends at -0.5.
                while (std::fabs(y) > 1.0f)
                {
                    if (y > 1.0f) y = 2.0f - y;
                    if (y < -1.0f) y = -2.0f - y;
                }
                return y;
            });
        break;
    case kCubic:
        // The cubic has no limiter: at m = 1, x = 0.5 gives about 0.21, but x = 1 gives 1.6818.
        shapeInPlace(
            target, n, intensity_, [](float i) { return std::clamp(i, 0.0f, 2.0f) * 0.5f; },
            [](float x, float m) { return 1.6818f * m * x * x * x + (1.0f - m) * x; });
        break;
    }
    out->endMonoWrite();
}
