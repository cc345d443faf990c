// Active slots: first every slot whose amount some live path modulates is
// marked, repeating until nothing changes (a slot with amount 0 passes the
// mark on only once it is marked itself); then a slot is active when it has a
// source, its destination chain ends within 24 hops, and its amount is not 0
// or it is marked.
#include "instrument/Matrix_c.h"

#include "core/ParaSet_c.h"
#include "core/Parameter_c.h"

#include <algorithm>

Matrix_c::Matrix_c(int amountDestinations, int firstAmountDestination)
    : amountIdCount_(std::clamp(amountDestinations, 0, kSlots)),
      firstAmountId_(firstAmountDestination)
{
}

Matrix_c::~Matrix_c() = default;

void Matrix_c::takeRow()
{
    row_ = paraSet_ ? paraSet_->getRow(0) : nullptr;
}

int Matrix_c::amountSlotOf(int destination) const
{
    const int k = destination - firstAmountId_;
    return destination >= firstAmountId_ && k < amountIdCount_ ? k : -1;
}

bool Matrix_c::isSlotActive(int slot) const
{
    return active_[static_cast<size_t>(std::clamp(slot, 0, kSlots - 1))].load(
               std::memory_order_relaxed) != 0;
}

bool Matrix_c::isAmountModulated(int slot) const
{
    return amountModulated_[static_cast<size_t>(std::clamp(slot, 0, kSlots - 1))].load(
               std::memory_order_relaxed) != 0;
}

bool Matrix_c::isDestinationValid(int destination, int depth) const
{
    // Iterative form of following the chain one slot amount at a time.
    for (; row_ && destination >= 0 && depth < kSlots; ++depth)
    {
        const int k = amountSlotOf(destination);
        if (k < 0) return true;
        destination = row_[kFirstDestination + k].getValue();
    }
    return false;
}

void Matrix_c::updateActiveSlots()
{
    if (!row_) return;
    const Parameter_c* r = row_;
    bool modulated[kSlots] = {};
    for (bool changed = true; changed;)
    {
        changed = false;
        for (int i = 0; i < kSlots; ++i)
        {
            const int k = amountSlotOf(r[kFirstDestination + i].getValue());
            if (r[kFirstSource + i].getValue() < 0 || k < 0 || modulated[k]) continue;
            if (r[kFirstAmount + i].getValue() != 0 || modulated[i]) modulated[k] = changed = true;
        }
    }
    for (int i = 0; i < kSlots; ++i)
    {
        const bool active = r[kFirstSource + i].getValue() >= 0 &&
                            isDestinationValid(r[kFirstDestination + i].getValue(), 0) &&
                            (r[kFirstAmount + i].getValue() != 0 || modulated[i]);
        amountModulated_[static_cast<size_t>(i)].store(modulated[i] ? 1 : 0,
                                                       std::memory_order_relaxed);
        active_[static_cast<size_t>(i)].store(active ? 1 : 0, std::memory_order_relaxed);
    }
}

void Matrix_c::clearIncompleteSlots(int set, int firstSlot, int endSlot, const bool* keep)
{
    if (!getParamRow(set)) return;
    for (int i = std::max(firstSlot, 0), end = std::min(endSlot, kSlots); i < end; ++i)
    {
        const bool empty = getInt(set, kFirstSource + i) < 0 ||
                           getInt(set, kFirstDestination + i) < 0 ||
                           (getInt(set, kFirstAmount + i) == 0 && !(keep && keep[i]));
        if (!empty) continue;
        setInt(set, kFirstSource + i, kNone);
        setInt(set, kFirstAmount + i, 0);
        setInt(set, kFirstDestination + i, kNone);
    }
}

void Matrix_c::clean(int set)
{
    if (!getParamRow(set)) return;
    bool keep[kSlots] = {};
    for (int i = 0; i < kSlots; ++i)
    {
        const int k = amountSlotOf(getInt(set, kFirstDestination + i));
        if (k >= 0) keep[k] = true;
    }
    clearIncompleteSlots(set, 0, kSlots, keep);
}

void Matrix_c::onParamChanged(int set, int parameter)
{
    Part_c::onParamChanged(set, parameter);
    updateActiveSlots();
}
