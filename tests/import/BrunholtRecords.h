// Hand-made Brunholt program records, as that synth stores them, and the
// packed chunk a host hands over when it loads such a preset.
#pragma once

#include "import/BrunholtGlo_c.h"
#include "import/OscAnalog3_c.h"
#include "shell/ChunkPacker.h"
#include "shell/ParaSet_c.h"

#include <cstdint>
#include <vector>

namespace brunholt
{

using Bytes = std::vector<uint8_t>;

// The patch globals of a sound whose generator `generator` (an analog one)
// feeds the first filter at the given volume.
inline Bytes patchGlobals(int volume, int generator = 0)
{
    using B = BrunholtGlo_c;
    BrunholtGlo_c glo;
    ParaSet_c* set = nullptr;
    glo.declareParameters(set, 1);
    set->setInt(0, B::kFirstGenOn, 0);
    const int at = B::kGenStride * generator;
    set->setInt(0, B::kFirstGenOn + at, 1);
    set->setText(0, B::kFirstGenType + at, " Analog       ");
    set->setInt(0, B::kFirstGenRoute + at, 0);
    set->setInt(0, B::kFirstGenVolume + at, volume);
    Bytes block(static_cast<size_t>(set->sizeOfSet(0)));
    set->writeSet(block.data(), 0);
    return block;
}

// The analog oscillator of generator slot 0, transposed.
inline Bytes analogOscillator(int octave, int semitone)
{
    OscAnalog3_c osc;
    ParaSet_c* set = nullptr;
    osc.declareParameters(set, 1);
    set->setInt(0, OscAnalog3_c::kOctave, octave);
    set->setInt(0, OscAnalog3_c::kSemitone, semitone);
    Bytes block(static_cast<size_t>(set->sizeOfSet(0)));
    set->writeSet(block.data(), 0);
    return block;
}

inline Bytes operator+(Bytes a, const Bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

inline Bytes packed(const Bytes& raw)
{
    ChunkPacker packer;
    const uint8_t* data = raw.data();
    int32_t length = static_cast<int32_t>(raw.size());
    packer.compress(data, length);
    return Bytes(data, data + length);
}

} // namespace brunholt
