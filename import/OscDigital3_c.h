// The wave oscillator of the Brunholt module model ("GOD2"). It plays the
// mixed waves of a wave memory: a phase of 1024 table samples per cycle runs
// through the wave of the played key's zone with linear interpolation, bent by
// a pulse width (phase distortion: the first half of the wave passes while the
// phase runs up to the knee, the second half after it). Pitch modulation moves
// the frequency by up to four octaves either way and the wave to the zone of
// the modulated pitch. Level, pitch and pulse width come as control streams,
// one value per 8 output samples, read from the first value at every render
// call. Up to five detuned copies, sync bits, and frequency or amplitude
// modulation by the input bus come from the generator base.
//
// Threads: the note start and the renders run on the audio thread; the wave
// lookup they use takes no lock.
#pragma once

#include "shell/Generator_c.h"

class WaveROM3_c;

class OscDigital3_c : public Generator_c
{
public:
    enum Param
    {
        kVersion = 0,
        kOnOff = 1,
        kCent = 2,
        kOctave = 3,
        kSemitone = 4,
        kTrack = 5,
        kFreeRun = 6,
        kPulseWidth = 7,
        kPhase = 8,
        kParamCount = 9,
    };
    static constexpr int kCopies = 5;
    static constexpr int kTableSamples = 1024;
    static constexpr float kLowestRateHz = 1000.0f;

    OscDigital3_c() : Generator_c(0) {}
    ~OscDigital3_c() override = default;

    using Generator_c::attach;
    // The wave memory and the three control streams; then activates.
    virtual void attach(Synth* synth, WaveROM3_c* waves, const float* levelStream,
                        const float* pitchStream, const float* pulseWidthStream);
    void activate() override;
    void declareParameters(ParaSet_c*& holder, int setCount) override;
    uint32_t getTypeId() const override { return makeTypeCode("GOD2"); }
    // Reused flag set: the copies' phases run on.
    void startNote(int row, Note_c note, int reused) override;
    bool renderMode0(int frames, int copy) override; // plain
    bool renderMode1(int frames, int copy) override; // frequency modulation
    bool renderMode2(int frames, int copy) override; // amplitude modulation

    float getBaseIncrement() const { return baseIncrement_; }
    int getNoteNumber() const { return noteNumber_; }
    double getPhase(int copy) const;
    const float* getCurrentWave() const { return wave_; }

private:
    enum class Input
    {
        plain,
        frequency,
        amplitude,
    };
    template <Input mode> bool render(int frames, int copy);

    WaveROM3_c* waves_ = nullptr;
    const float* levelStream_ = nullptr;
    const float* pitchStream_ = nullptr;
    const float* pulseWidthStream_ = nullptr;

    float baseIncrement_ = 0.0f;  // table samples per output sample at the note's pitch
    int noteNumber_ = 60;         // played key after "Track", "Octave", "Semitone"
    double phases_[kCopies] = {}; // table samples, 0..1024
    const float* wave_ = nullptr; // wave of the last lookup; none before the first
};
