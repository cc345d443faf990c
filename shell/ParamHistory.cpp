// Undo history of parameter changes (see ParamHistory.h).
#include "shell/ParamHistory.h"

#include "core/Part_c.h"
#include "shell/Synth.h"

#include <algorithm>
#include <new>

ParamHistory::ParamHistory(Synth* owner, int entryCount) : owner_(owner)
{
    if (owner && entryCount > 0)
    {
        entries_.reset(new (std::nothrow) Entry[static_cast<size_t>(entryCount)]);
        if (entries_) count_ = entryCount;
    }
    clear();
}

ParamHistory::~ParamHistory() = default;

void ParamHistory::clear()
{
    last_ = -1;
    top_ = -1;
    floor_ = 0;
    newStep_ = false;
    replaying_ = false;
}

int ParamHistory::exclude(int parameter)
{
    if (excludedCount_ >= kMaxExcluded) return -1;
    excluded_[excludedCount_] = parameter;
    return excludedCount_++;
}

bool ParamHistory::isExcluded(int parameter) const
{
    return std::find(excluded_, excluded_ + excludedCount_, parameter) !=
           excluded_ + excludedCount_;
}

void ParamHistory::markChanged()
{
    newStep_ = true;
}

ParamHistory::Entry& ParamHistory::openEntry(int parameter, Part_c* module, int localIndex)
{
    if (top_ == last_)
    {
        ++last_;
        floor_ = std::max(floor_, last_ + 1 - count_);
    }
    else
    {
        last_ = top_ + 1; // the undone steps above go
    }
    Entry& entry = at(last_);
    entry.parameter = parameter;
    entry.module = module;
    entry.localIndex = localIndex;
    entry.oldValue = -1.0f;
    entry.newValue = -1.0f;
    newStep_ = false;
    return entry;
}

ParamHistory::Entry* ParamHistory::entryForChange(int parameter, Part_c* module, int localIndex,
                                                  bool& opened)
{
    opened = false;
    if (!entries_ || !module || isExcluded(parameter)) return nullptr;
    // An empty history has no newest entry to merge with.
    const bool changed = last_ < 0 || at(last_).parameter != parameter || newStep_;
    newStep_ = changed;
    if (replaying_) return nullptr;
    opened = changed;
    return changed ? &openEntry(parameter, module, localIndex) : &at(last_);
}

void ParamHistory::recordValue(int parameter, Part_c* module, int localIndex, float normalized)
{
    bool opened = false;
    // Read before the entry is opened: the change has not been applied yet.
    const float before = module && entries_ ? module->getNormalized(0, localIndex) : -1.0f;
    Entry* entry = entryForChange(parameter, module, localIndex, opened);
    if (!entry) return;
    if (opened) entry->oldValue = before;
    entry->newValue = normalized;
    top_ = last_;
}

void ParamHistory::recordText(int parameter, Part_c* module, int localIndex, std::string_view text)
{
    bool opened = false;
    Entry* entry = entryForChange(parameter, module, localIndex, opened);
    if (!entry) return;
    if (opened) module->getString(0, localIndex, entry->oldText);
    entry->newText.assign(text);
    top_ = last_;
}

void ParamHistory::apply(const Entry& entry, bool forward)
{
    const std::string& text = forward ? entry.newText : entry.oldText;
    if (entry.oldValue > -0.5f)
        owner_->parameterService().setParameterInternal(
            entry.parameter, forward ? entry.newValue : entry.oldValue, false);
    else if (entry.module)
    {
        // The text goes back where it was taken: the number's mapping may
        // point at another module by now (a curve display follows the
        // selected oscillator).
        entry.module->setString(0, entry.localIndex, text);
        owner_->parameterService().afterParameterSet(entry.parameter, entry.module,
                                                     entry.localIndex, 0);
    }
    else
        owner_->parameterService().setParameterFromValue(entry.parameter, text.c_str());
    // The host still shows the value from before the replay otherwise: a host
    // parameter goes out as the editor's changes do, with the value it now holds.
    if (entry.parameter >= 0 && entry.parameter < owner_->getAeffect()->numParams)
        owner_->setParameterAutomated(entry.parameter,
                                      owner_->parameterService().getParameterRaw(entry.parameter));
}

void ParamHistory::undo()
{
    if (!entries_ || !owner_) return;
    newStep_ = false;
    replaying_ = true;
    if (top_ >= floor_)
    {
        apply(at(top_), false);
        --top_;
    }
    replaying_ = false;
}

void ParamHistory::redo()
{
    if (!entries_ || !owner_) return;
    newStep_ = false;
    replaying_ = true;
    if (top_ < last_)
    {
        ++top_;
        apply(at(top_), true);
    }
    replaying_ = false;
}
