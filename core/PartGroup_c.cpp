/*
 * Passes sample-rate, suspend, init, reset, parameter and note calls down to the children, in
 * place order, skipping empty places. The walks are bounded by childCount_, which addChild raises
 * and removeChild lowers, so gaps below it are legal and need the null test. Note calls reach
 * enabled children only; the other calls reach disabled ones too. The group holds bare pointers
 * and deletes no child.
 */
#include "core/PartGroup_c.h"

#include "services/SafeDivide.h"
#include "core/Part_c.h"

#include <algorithm>

int PartGroup_c::clampPlace(int place)
{
    // An outside place moves to the nearest end: 200 becomes 127 and -5 becomes 0.
    return std::clamp(place, 0, kMaxChildren - 1);
}

Part_c* PartGroup_c::getChild(int place) const
{
    return children_[clampPlace(place)];
}

void PartGroup_c::setSampleRate(float rateHz)
{
    sampleRateHz_ = rateHz;
    sampleRateReciprocal_ = safeDivide(1.0f, rateHz);
    for (int k = 0; k < childCount_; ++k)
        if (children_[k]) children_[k]->setSampleRate(rateHz);
}

void PartGroup_c::suspend()
{
    for (int k = 0; k < childCount_; ++k)
        if (children_[k]) children_[k]->suspend();
}

void PartGroup_c::init()
{
    for (int k = 0; k < childCount_; ++k)
        if (children_[k]) children_[k]->init();
    // The children are initialised by now, so a notify handler may rely on them.
    markInitialised();
    activateAndNotify(kNotifyInit);
}

void PartGroup_c::prepareReset()
{
    for (int k = 0; k < childCount_; ++k)
        if (children_[k]) children_[k]->prepareReset();
}

void PartGroup_c::notify(int, int, int) {}

void PartGroup_c::paramsChanged(int set)
{
    // The -1 makes a child run its own paramsChanged, which carries the call further down the
    // tree.
    for (int k = 0; k < childCount_; ++k)
        if (children_[k]) children_[k]->onParamChanged(set, -1);
}

void PartGroup_c::noteOn(int row, Note_c note, int flag, int extra)
{
    for (int k = 0; k < childCount_; ++k)
        if (children_[k] && children_[k]->isEnabled()) children_[k]->noteOn(row, note, flag, extra);
}

void PartGroup_c::noteOff(int row, Note_c note)
{
    for (int k = 0; k < childCount_; ++k)
        if (children_[k] && children_[k]->isEnabled()) children_[k]->noteOff(row, note);
}

void PartGroup_c::allNotesOff()
{
    for (int k = 0; k < childCount_; ++k)
        if (children_[k] && children_[k]->isEnabled()) children_[k]->allNotesOff();
}

void PartGroup_c::addChild(int place, Part_c* part)
{
    place = clampPlace(place);
    children_[place] = part;
    childCount_ = std::max(childCount_, place + 1);
    if (part) part->setAuxPointer(this);
}

void PartGroup_c::removeChild(int place)
{
    place = clampPlace(place);
    children_[place] = nullptr;
    // The count falls to one past the highest remaining child, so the
    // children above the removed place are still visited.
    while (childCount_ > 0 && !children_[childCount_ - 1])
        --childCount_;
}

void PartGroup_c::activateAndNotify(int kind)
{
    activate();
    // activate is virtual, so an override may leave the flag clear; then no notification follows.
    if (active_) notify(kind, -1, -1);
}
