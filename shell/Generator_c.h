// The base of sound generators: detuned-copy rendering (3 or 5 copies, each
// with its own small pitch drift), the render-mode dispatch and the
// note-number and note-frequency helpers of the oscillators.
#pragma once

#include "core/Part_c.h"

class Generator_c : public Part_c
{
public:
    static constexpr int kMaxGateCopies = 6;
    static constexpr int kDefaultFixedNote = 24; // the note used while key tracking is off

    explicit Generator_c(int reportsGate = 0) : reportsGate_(reportsGate) {}

    using Part_c::attach;
    void startNote(int row, Note_c note, int flag) override;

    // Attaches to the plug-in object keeping the current tuning table, then
    // stores the table of per-copy gate bit arrays (one bit per frame).
    virtual void attach(ModuleHost* host, uint8_t** gateBuffers);
    virtual void setRenderMode(int mode) { renderMode_ = mode; }
    virtual void setVariant(int value) { variant_ = value; }
    virtual bool renderGate(int frames);
    virtual bool renderAll(int frames, float amount);
    virtual float driftFactor(int copy, float amount) const;
    virtual bool renderOscillator(int frames, int copy);
    virtual bool renderMode0(int, int) { return false; }
    virtual bool renderMode2(int, int) { return false; }
    virtual bool renderMode1(int, int) { return false; }

    // The note of the current row's parameters (a negative index means none).
    float noteNumber(float baseNote, int switchIndex, int octaveIndex, int semitoneIndex) const;
    float noteFrequency(float baseNote, int switchIndex, int octaveIndex, int semitoneIndex,
                        int centsIndex) const;
    int getCopyCount() const { return copyCount_; }
    float getDriftFactor() const { return driftFactor_; }
    void setDriftAmount(float amount) { driftAmount_ = amount; }
    void setCopyCount(int count) { copyCount_ = count == 3 ? 3 : 5; }
    void setGateBuffersOn(bool on) { gateBuffersOn_ = on; }

protected:
    bool gateBuffersOn_ = false;
    bool secondFlag_ = false;
    int fixedNote_ = kDefaultFixedNote;
    int copyCount_ = 5;        // 3 or 5 detuned copies
    float driftFactor_ = 1.0f; // pitch factor of the copy being rendered
    int renderMode_ = 0;       // 0, 1 or 2
    int variant_ = 0;
    float driftAmount_ = 0.0f;
    uint8_t** gateBuffers_ = nullptr; // up to kMaxGateCopies bit arrays
    int reportsGate_ = 0;
};
