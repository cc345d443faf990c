/*
 * Renders a note as one plain copy or as several slightly detuned ones, and turns the current
 * row's parameters into a pitch. Control runs from renderGate through renderAll, or straight on,
 * to renderOscillator, which picks a render-mode method for a subclass to override. driftFactor_
 * carries the pitch factor of the copy being rendered, so it is set before each render call.
 */
#include "shell/Generator_c.h"

#include "core/ParaSet_c.h"
#include "core/Parameter_c.h"

#include <algorithm>
#include <cstring>

namespace
{
constexpr int kNotesPerOctave = 12;
}

void Generator_c::startNote(int row, Note_c note, int flag)
{
    Part_c::startNote(row, note, flag);
    notify(kNotifyNoteStart, rowIndex_, -1);
}

void Generator_c::attach(ModuleHost* host, uint8_t** gateBuffers)
{
    Part_c::attach(host, tuning_);
    gateBuffers_ = gateBuffers;
}

// At a drift amount of 0.001 or less only copy 0 is rendered, at factor 1. The sound is rendered
// even when reportsGate_ is 0; just the result is then false.
bool Generator_c::renderGate(int frames)
{
    bool rendered;
    if (driftAmount_ > 0.001f)
    {
        rendered = renderAll(frames, driftAmount_);
    }
    else
    {
        driftFactor_ = 1.0f;
        rendered = renderOscillator(frames, 0);
    }
    return rendered && reportsGate_ != 0;
}

bool Generator_c::renderAll(int frames, float amount)
{
    bool result = false;
    for (int copy = 0; copy < copyCount_; ++copy)
    {
        driftFactor_ = driftFactor(copy, amount);
        const bool rendered = renderOscillator(frames, copy);
        // Copy 1 alone decides the result; the other copies' returns are dropped.
        if (copy == 1) result = rendered;
    }
    driftFactor_ = 1.0f;
    return result;
}

float Generator_c::driftFactor(int copy, float amount) const
{
    switch (copy)
    {
    case 1:
        // At amount 1 this is 1.0011, about 1.9 cents sharp.
        return 1.0f + 0.0011f * amount;
    case 2:
        return 1.0f - 0.00117f * amount;
    case 3:
        return 1.0f - 0.00056f * amount;
    case 4:
        return 1.0f + 0.0006f * amount;
    default:
        return 1.0f;
    }
}

bool Generator_c::renderOscillator(int frames, int copy)
{
    if (gateBuffersOn_)
    {
        copy = std::clamp(copy, 0, kMaxGateCopies - 1);
        if (!gateBuffers_ || !gateBuffers_[copy]) return false;
        // One bit per frame, rounded up to whole bytes: 64 frames clear 8 bytes, 65 clear 9.
        if (frames > 0)
            std::memset(gateBuffers_[copy], 0, static_cast<size_t>((frames - 1) / 8 + 1));
    }
    switch (renderMode_)
    {
    case 0:
        return renderMode0(frames, copy);
    case 1:
        return renderMode1(frames, copy);
    case 2:
        return renderMode2(frames, copy);
    default:
        return false;
    }
}

float Generator_c::noteNumber(float baseNote, int switchIndex, int octaveIndex,
                              int semitoneIndex) const
{
    if (!tuning_) return 60.0f;
    const Parameter_c* row = currentRow_;
    const int n = paraSet_ ? paraSet_->getParamsPerSet() : 0;
    auto param = [&](int i) -> const Parameter_c*
    { return row && i >= 0 && i < n ? &row[i] : nullptr; };
    float note = baseNote;
    // A switched-off key switch replaces the played note, but octave and semitone still apply:
    // fixed note 24, octave 1, semitone -2 give 34.
    if (const Parameter_c* keySwitch = param(switchIndex); keySwitch && !keySwitch->isOn())
        note = static_cast<float>(fixedNote_);
    if (const Parameter_c* octave = param(octaveIndex))
        note += static_cast<float>(octave->getValue() * kNotesPerOctave);
    if (const Parameter_c* semitone = param(semitoneIndex))
        note += static_cast<float>(semitone->getValue());
    return note;
}

float Generator_c::noteFrequency(float baseNote, int switchIndex, int octaveIndex,
                                 int semitoneIndex, int centsIndex) const
{
    float note = noteNumber(baseNote, switchIndex, octaveIndex, semitoneIndex);
    const int n = paraSet_ ? paraSet_->getParamsPerSet() : 0;
    // Hundredths of a semitone: a scaled value of 50 adds 0.5 to the note.
    if (currentRow_ && centsIndex >= 0 && centsIndex < n)
        note += currentRow_[centsIndex].getScaled() * 0.01f;
    return noteToFrequency(note);
}
