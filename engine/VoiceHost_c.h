// What a voice needs of the plug-in object that owns it: the instrument it
// plays in, the four wave objects its oscillators read, the seven
// double-rate buses it mixes into, the cross-modulation flag table the
// matrix writes and the matrix module whose slots become its routings. The
// product's plug-in object implements it; tests implement it with stand-ins.
#pragma once

#include <cstdint>

class InBuffer2_c;
class Part_c;
class Synth;
class VeltranaInst_c;
class WaveROMVeltrana_c;

class VoiceHost_c
{
public:
    static constexpr int kWaves = 4;
    static constexpr int kVoiceBuses = 7;
    static constexpr int kCrossModFlags = 16;

    virtual ~VoiceHost_c() = default;

    virtual Synth* voiceSynth() = 0;
    // The instrument of part 0; null when missing.
    virtual VeltranaInst_c* voiceInstrument() = 0;
    // Wave object k (0..3), serving oscillator k of every voice.
    virtual WaveROMVeltrana_c* voiceWave(int k) = 0;
    // Double-rate voice bus i (0..6).
    virtual InBuffer2_c* voiceBus(int i) = 0;
    // 16 bytes, oscillator x 4 + route slot; set while a matrix slot drives that amount.
    virtual const uint8_t* crossModFlags() = 0;
    // The modulation matrix module ("PMX0"); null while there is none.
    virtual Part_c* matrixModule() = 0;
};
