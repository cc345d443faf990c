// Base of the filters and panners that run inside a voice. A note start tells
// the voice that its settings changed, so its modules re-read them; the panned
// output spreads a mono input onto the stereo output bus with a level that
// moves linearly to each tick's target and a pan that moves a quarter of the
// way per tick.
#pragma once

#include "instrument/VariatorBase_c.h"

class VariatorTone_c : public VariatorBase_c
{
public:
    static constexpr int kTickSamples = 8;

    VariatorTone_c() = default;

    // Both go through startNote, which sends the notification once.
    void noteOn(int row, Note_c note, int flag, int extra) override;
    void startNote(int row, Note_c note, int flag) override;

    virtual void render(int n) { (void)n; }
    // n samples; levelTargets and panValues hold one value per started tick
    // of 8 samples; currentLevel and panState (0..2) persist between calls.
    // The caller has begun the module's block; it is ended here when a bus
    // cannot be opened.
    virtual void processPanned(int n, const float* levelTargets, const float* panValues,
                               float& currentLevel, float& panState);
};
