// The plug-in object's tables of open: one entry per voice, per instrument
// part and per effect slot, made empty by open and filled by the product's
// open, the module a program load resets from (the product's main module),
// and the parameter-set lock of each effect slot. The framework's own tests
// may let every instrument slot count as filled.
//
// Threads: the tables are written on the user-interface side by open, the
// product's open and close, while no block runs (readiness is closed until
// the product's open ends, and close raises loading first); the audio
// thread reads them while rendering. The effect-slot locks are made with the
// object and live as long as it; both threads take them by the set path's
// rules.
#pragma once

#include "core/Lock_c.h"
#include "shell/SynthFigures.h"

#include <algorithm>
#include <memory>
#include <span>

class Instrument_c;
class PartGroup_c;
class Tone_c;

class OpenTables
{
public:
    explicit OpenTables(const SynthFigures& figures);
    OpenTables(const OpenTables&) = delete;
    OpenTables& operator=(const OpenTables&) = delete;

    // Open: the voice, instrument and effect tables, every entry empty (the
    // effect table only with effect slots). False when one could not be made.
    bool allocate();
    // Close: the tables go, and the stand-in for missing instruments with them.
    void release();

    // The tables themselves; null until open. The voice and instrument
    // tables hold one entry more than there are voices and parts.
    Tone_c** voices() { return voices_.get(); }
    Tone_c* const* voices() const { return voices_.get(); }
    Instrument_c** instruments() { return instruments_.get(); }
    Instrument_c* const* instruments() const { return instruments_.get(); }
    PartGroup_c** effects() { return effects_.get(); }
    PartGroup_c* const* effects() const { return effects_.get(); }

    // The entry's voice; null outside the voices or before open.
    Tone_c* getVoice(int entry) const
    {
        return voices_ && entry >= 0 && entry < figures_.getVoiceCount() ? voices_[entry] : nullptr;
    }
    // The voices as getVoice answers them, one per entry; empty before open.
    std::span<Tone_c* const> voiceList() const
    {
        if (!voices_) return {};
        return {voices_.get(), static_cast<size_t>(std::max(figures_.getVoiceCount(), 0))};
    }
    // The part's instrument, the part clamped into the parts; null before open.
    Instrument_c* getInstrument(int part) const;
    // Whether the part's slot is filled (or stood in for); false before open.
    bool instrumentPresent(int part) const;
    // For the framework's own tests and fuzzers, which run it without a
    // product: every instrument slot counts as filled, so readiness can be
    // reached while no real instrument is installed. Until close.
    void standInForMissingInstruments() { standInInstruments_ = true; }

    // The slot's parameter-set lock; null outside the slots.
    Lock_c* effectSlotLock(int slot)
    {
        return effectSlotLocks_ && slot >= 0 && slot < figures_.getEffectSlotCount()
                   ? &effectSlotLocks_[slot]
                   : nullptr;
    }

    // The module a program load resets the part's modules from; null until
    // the product's open names it (no reset then). Close keeps it.
    PartGroup_c* mainModule() const { return mainModule_; }
    void setMainModule(PartGroup_c* module) { mainModule_ = module; }

private:
    // set at construction, read-only after
    const SynthFigures& figures_;
    std::unique_ptr<Lock_c[]> effectSlotLocks_; // the locks: both threads, by the set path's rules

    // user-interface side, while no block runs (open, the product's open,
    // close); read by the audio thread while rendering
    std::unique_ptr<Tone_c*[]> voices_;
    std::unique_ptr<Instrument_c*[]> instruments_;
    std::unique_ptr<PartGroup_c*[]> effects_;
    bool standInInstruments_ = false;
    PartGroup_c* mainModule_ = nullptr;
};
