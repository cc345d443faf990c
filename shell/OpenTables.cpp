// The tables of open (see OpenTables.h): made empty at open, released at close.
#include "shell/OpenTables.h"

#include <new>

// The effect-slot locks are made with the object, so the set path finds a
// slot's lock before the first open and after a close.
OpenTables::OpenTables(const SynthFigures& figures) : figures_(figures)
{
    const int effectSlotCount = figures_.getEffectSlotCount();
    if (effectSlotCount > 0) effectSlotLocks_.reset(new (std::nothrow) Lock_c[effectSlotCount]);
}

bool OpenTables::allocate()
{
    voices_.reset(new (std::nothrow) Tone_c*[figures_.getVoiceCount() + 1]());
    instruments_.reset(new (std::nothrow) Instrument_c*[figures_.getPartCount() + 1]());
    if (!voices_ || !instruments_) return false;
    if (figures_.getEffectSlotCount() > 0)
    {
        effects_.reset(new (std::nothrow) PartGroup_c*[figures_.getEffectSlotCount()]());
        if (!effects_) return false;
    }
    return true;
}

void OpenTables::release()
{
    voices_.reset();
    instruments_.reset();
    effects_.reset();
    standInInstruments_ = false;
}

Instrument_c* OpenTables::getInstrument(int part) const
{
    if (!instruments_) return nullptr;
    const int count = figures_.getPartCount();
    if (part >= count) part = count - 1;
    return instruments_[part < 0 ? 0 : part];
}

bool OpenTables::instrumentPresent(int part) const
{
    return instruments_ && (instruments_[part] != nullptr || standInInstruments_);
}
