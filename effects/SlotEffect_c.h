// SlotEffect_c: the framing several slot effects share. Their parameters are
// one row, declared once and kept as row 0 for the parameter reactions; a
// restart fades the wet part in again and raises a flag the audio pass takes
// at its next pass.
#pragma once

#include "effects/EffectPass.h"
#include "instrument/VariatorInst_c.h"
#include "core/ParaDecl.h"
#include "core/ParaSet_c.h"

#include <atomic>
#include <span>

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

    // Declares the set from the table on first use, then takes row 0 and
    // activates, which reads every parameter.
    void declareOneRow(ParaSet_c*& holder, int setCount, int parameters,
                       std::span<const ParaDecl> table)
    {
        createParaSet(holder, setCount, parameters);
        if (!paraSet_) return;
        pd::declareSet(paraSet_, table);
        row_ = paraSet_->getRow(0);
        activateAndNotify(kNotifyInit);
    }

    EffectWetDry wet_;
    std::atomic<bool> restartPending_;
    const Parameter_c* row_ = nullptr;
};
