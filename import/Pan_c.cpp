// Pan_c: parameters and the linear two-bus pan.
#include "import/Pan_c.h"

#include "instrument/InBuffer2_c.h"
#include "core/ParaDecl.h"
#include "core/ParaSet_c.h"
#include "core/Parameter_c.h"

#include <algorithm>

void Pan_c::attach(const float* panStream)
{
    // renderEffect() reads one value for every started group of 8 samples, so a block of 20 needs
    // three.
    if (panStream) panStream_ = panStream;
}

void Pan_c::declareParameters(ParaSet_c*& holder, int setCount)
{
    static constexpr ParaDecl kColumns[] = {
        pd::numeric(kVersion, "Version", "", 0.0f, 200, 9900, 2, 200),
        pd::onOff(kOnOff, "S0 On/Off", 1),
        pd::numeric(kPan, "Pan", "", 0.0f, -100, 100, 2, 0),
    };
    static_assert(pd::fitsColumns(kColumns, kParamCount));
    createParaSet(holder, setCount, kParamCount);
    // A set that is already declared is left as it is, with its columns and values.
    if (!paraSet_ || paraSet_->isDeclared()) return;
    pd::apply(*paraSet_, kColumns);
    paraSet_->finishDeclaration();
}

uint32_t Pan_c::getTypeId() const
{
    return makeTypeCode("VP02");
}

void Pan_c::renderEffect(int n)
{
    // The position comes from the stream alone; the "Pan" value of the row is not read here.
    if (!getCurrentRow() || !panStream_) return;
    InBuffer2_c* in = inputBus();
    InBuffer2_c* left = outputBus();
    InBuffer2_c* right = getSideBuffer(false);
    float* x = nullptr;
    float* l = nullptr;
    float* r = nullptr;
    if (!in || !left || !right || !in->getMonoRead(&x, false) || !left->getMonoWrite(&l, false) ||
        !right->getMonoWrite(&r, false))
    {
        endBlock();
        return;
    }
    const float* pan = panStream_;
    for (int start = 0, tick = 0; start < n; start += kTickSamples, ++tick)
    {
        // A stream value of 0.5 gives 0.75 on the right and 0.25 on the left. The clamp comes
        // before the left gain is derived, so a value of 1.4 gives 1 and 0, never a negative left
        // gain.
        const float gainR = std::clamp((pan[tick] + 1.0f) * 0.5f, 0.0f, 1.0f);
        const float gainL = 1.0f - gainR;
        // The last group may be short: with n = 20 it covers samples 16 to 19.
        const int end = std::min(n, start + kTickSamples);
        for (int i = start; i < end; ++i)
        {
            // Both sides are added to what the buses already hold, so several voices can share
            // them.
            l[i] += gainL * x[i];
            r[i] += gainR * x[i];
        }
    }
    left->endMonoWrite();
    right->endMonoWrite();
}
