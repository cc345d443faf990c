// SlotEffect_c: the framing several slot effects share. Their parameters are
// one row, declared once and kept as row 0 for the parameter reactions; a
// restart fades the wet part in again and raises a flag the audio pass takes
// at its next pass.
#pragma once

#include "effects/EffectPass.h"
#include "instrument/VariatorInst_c.h"
#include "core/ParaSet_c.h"

#include <atomic>

class SlotEffect_c : public VariatorInst_c
{
public:
    void markInitialised() override
    {
        PartGroup_c::markInitialised();
        wet_.restart();
        restartPending_.store(true);
    }
    void settleAfterLoad() override { wet_.settle(); }

protected:
    // restartPending: whether the first pass already counts as a restart.
    explicit SlotEffect_c(bool restartPending = false) : restartPending_(restartPending) {}

    // Declares the set on first use (declareRow names the parameters of row
    // 0), then takes row 0 and activates, which reads every parameter.
    template <class DeclareRow>
    void declareOneRow(ParaSet_c*& holder, int setCount, int parameters, DeclareRow&& declareRow)
    {
        createParaSet(holder, setCount, parameters);
        if (!paraSet_) return;
        if (!paraSet_->isDeclared())
        {
            declareRow(paraSet_->getRow(0));
            paraSet_->finishDeclaration();
            paraSet_->resetAll();
        }
        row_ = paraSet_->getRow(0);
        activateAndNotify(kNotifyInit);
    }

    EffectWetDry wet_;
    std::atomic<bool> restartPending_;
    const Parameter_c* row_ = nullptr;
};
