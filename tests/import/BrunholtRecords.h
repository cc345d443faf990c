// Hand-made Brunholt program records, as that synth stores them, and the
// packed chunk a host hands over when it loads such a preset.
#pragma once

#include "import/BrunholtGlo_c.h"
#include "import/OscAnalog3_c.h"
#include "shell/ChunkPacker.h"
#include "core/ParaSet_c.h"

#include <cstdint>
#include <string>
#include <utility>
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

// ------------------------------------------------------- the stored layout
// Records written word by word as the Brunholt synth stores them, without
// the module model's own writer, so that a declaration drifting from the
// layout shows: words are 32-bit little-endian; the header is the tag (its
// first letter in the most significant byte), the size in bytes and the
// order; then one cell per parameter in index order - a number one word, a
// text (or an enumeration's cell) a length word, the next multiple of 4
// above its length, and its bytes padded with zeros. A record may end after
// any parameter; the ones after it keep their defaults.
struct Cell
{
    bool isText = false;
    int32_t value = 0;
    std::string text;
};

class Stored
{
public:
    Stored(const char* tag, std::vector<Cell> cells, int order = 0)
        : code_(static_cast<uint32_t>(tag[0]) << 24 | static_cast<uint32_t>(tag[1]) << 16 |
                static_cast<uint32_t>(tag[2]) << 8 | static_cast<uint32_t>(tag[3])),
          order_(order), cells_(std::move(cells))
    {
    }
    Stored& num(int index, int value)
    {
        cells_.at(static_cast<size_t>(index)) = Cell{false, value, {}};
        return *this;
    }
    Stored& text(int index, const std::string& value)
    {
        cells_.at(static_cast<size_t>(index)) = Cell{true, 0, value};
        return *this;
    }
    Stored& order(int order)
    {
        order_ = order;
        return *this;
    }
    Bytes bytes() const
    {
        Bytes out;
        auto word = [&out](uint32_t w)
        {
            for (int k = 0; k < 4; ++k)
                out.push_back(static_cast<uint8_t>(w >> (8 * k)));
        };
        word(code_);
        word(0); // size, filled below
        word(static_cast<uint32_t>(order_ < 0 ? 0 : order_));
        for (const Cell& c : cells_)
        {
            if (!c.isText)
            {
                word(static_cast<uint32_t>(c.value));
                continue;
            }
            const size_t length = (c.text.size() & ~size_t{3}) + 4;
            word(static_cast<uint32_t>(length));
            for (size_t k = 0; k < length; ++k)
                out.push_back(k < c.text.size() ? static_cast<uint8_t>(c.text[k]) : 0);
        }
        const uint32_t size = static_cast<uint32_t>(out.size());
        for (int k = 0; k < 4; ++k)
            out[static_cast<size_t>(4 + k)] = static_cast<uint8_t>(size >> (8 * k));
        return out;
    }

private:
    uint32_t code_;
    int order_;
    std::vector<Cell> cells_;
};

inline Cell num(int value)
{
    return Cell{false, value, {}};
}
inline Cell txt(const std::string& value)
{
    return Cell{true, 0, value};
}

// "SYG2", the patch globals, every one of its 170 parameters at its default:
// generator 0 a digital one on route 0 at -6 dB, the others off, filter 0
// on, the first two effect slots off.
inline Stored storedPatchGlobals()
{
    const std::string noSlot = "      - - -     ";
    std::vector<Cell> c;
    c.push_back(num(200));     // 0 "Version"
    c.push_back(txt("Sound")); // 1 "PrgName"
    c.push_back(num(-30));     // 2 "Main Vol."
    c.push_back(num(60));      // 3 "Scal.Centr"
    for (int k = 0; k < 24; ++k)
        c.push_back(txt(noSlot)); // 4..27 "Mod.Source"
    for (int k = 0; k < 24; ++k)
        c.push_back(num(0)); // 28..51 "Mod.Amount"
    for (int k = 0; k < 24; ++k)
        c.push_back(txt(noSlot)); // 52..75 "Mod.Dest."
    for (int k = 0; k < 3; ++k)
        c.push_back(num(1)); // 76..78 "DMVol", "DMVel", "DMWh "
    c.push_back(txt(""));    // 79 "Unused"
    c.push_back(txt(""));    // 80 "Unused"
    for (int k = 0; k < 4; ++k)
        c.push_back(num(0));    // 81..84 "LFO0 Perm".."LFO3 Perm"
    for (int g = 0; g < 4; ++g) // 85..100 type, on, route, volume
    {
        c.push_back(txt(" Digital      "));
        c.push_back(num(g == 0 ? 1 : 0));
        c.push_back(num(0));
        c.push_back(num(-30));
    }
    c.push_back(txt(" Cream          ")); // 101 "Var 0 Type"
    c.push_back(num(1));                  // 102 "Var 0 On"
    c.push_back(num(1));                  // 103 "Var 0 Route"
    c.push_back(txt(" Cream          ")); // 104 "Var 1 Type"
    c.push_back(num(0));                  // 105 "Var 1 On"
    c.push_back(num(1));                  // 106 "Var 1 Route"
    c.push_back(num(0));                  // 107 "Var01Bal" (older place)
    c.push_back(num(100));                // 108 "EnvDepth0"
    c.push_back(num(0));                  // 109 "EnvInv0"
    c.push_back(num(100));                // 110 "EnvDepth1"
    c.push_back(num(0));                  // 111 "EnvInv1"
    c.push_back(txt("13"));               // 112 "Gen Sel"
    c.push_back(txt("A "));               // 113 "Env Sel"
    c.push_back(txt("X"));                // 114 "Mod Sel"
    for (int k = 0; k < 8; ++k)
        c.push_back(txt(" ADSFR        ")); // 115..122
    c.push_back(txt("Delay         "));     // 123 "Eff 0 Type"
    c.push_back(num(0));                    // 124 "Eff 0 On"
    c.push_back(txt("Chorus        "));     // 125 "Eff 1 Type"
    c.push_back(num(0));                    // 126 "Eff 1 On"
    c.push_back(num(100));                  // 127 "Exactness"
    for (int k = 0; k < 2; ++k)             // 128..131 "SV n Type", "SV n Mode"
    {
        c.push_back(txt("LP"));
        c.push_back(txt("12"));
    }
    c.push_back(txt("all "));   // 132 "Voices"
    c.push_back(num(0));        // 133 "Env-Legato"
    c.push_back(num(0));        // 134 "Var0Pan"
    c.push_back(num(0));        // 135 "Var1Pan"
    c.push_back(num(100));      // 136 "Vel->Vol"
    c.push_back(num(0));        // 137 "Vel->F1Cut"
    c.push_back(num(0));        // 138 "Vel->F2Cut"
    c.push_back(num(5001));     // 139 "Spread" (older place; 5001 unset)
    c.push_back(num(0));        // 140 "Sync 1 from 0"
    c.push_back(num(0));        // 141 "Sync 3 from 2"
    c.push_back(num(0));        // 142 "Var01Bal"
    for (int v = 0; v < 2; ++v) // 143..148 cutoff, resonance, key track
    {
        c.push_back(num(20000));
        c.push_back(num(0));
        c.push_back(num(0));
    }
    for (int k = 0; k < 4; ++k)
        c.push_back(num(0));            // 149..152 "LFOn Perm Retrigger"
    c.push_back(num(2));                // 153 "Fx 0 Route" (older form; 2 unset)
    c.push_back(txt("Fx 2"));           // 154 "Fx 0 Route"
    c.push_back(txt("Fx 3"));           // 155 "Fx 1 Route"
    c.push_back(txt("Fx 4"));           // 156 "Fx 2 Route"
    c.push_back(num(1));                // 157 "Layers used"
    c.push_back(num(204));              // 158 "AnaSpe"
    c.push_back(num(0));                // 159 "AnaDri"
    c.push_back(txt("1"));              // 160 "Fx Sel"
    c.push_back(txt("Delay         ")); // 161 "Eff 2 Type"
    c.push_back(num(0));                // 162 "Eff 2 On"
    c.push_back(txt("Chorus        ")); // 163 "Eff 3 Type"
    c.push_back(num(0));                // 164 "Eff 3 On"
    for (int k = 0; k < 4; ++k)
        c.push_back(num(0)); // 165..168 "Spread" per generator
    c.push_back(num(0));     // 169 "MatrixSel"
    return Stored("SYG2", std::move(c));
}

// Indices of the stored "SYG2" layout the tests set.
namespace syg2
{
constexpr int kModSource = 4, kModAmount = 28, kModDest = 52;
constexpr int kGenType = 85, kGenOn = 86, kGenRoute = 87, kGenVolume = 88, kGenStride = 4;
constexpr int kVar0On = 102, kVar0Route = 103, kOldBalance = 107;
constexpr int kEff0Type = 123, kEff0On = 124;
constexpr int kOldSpread = 139, kBalance = 142, kOldFx0Route = 153, kFx0Route = 154;
constexpr int kSpread = 165;
} // namespace syg2

// The patch globals with one generator of the given type on route value
// `route` at `volume`, the other generators off.
inline Stored storedGenerator(int g, const char* type, int route, int volume)
{
    using namespace syg2;
    Stored s = storedPatchGlobals();
    s.num(kGenOn, 0);
    s.text(kGenType + kGenStride * g, type)
        .num(kGenOn + kGenStride * g, 1)
        .num(kGenRoute + kGenStride * g, route)
        .num(kGenVolume + kGenStride * g, volume);
    return s;
}

// "VD02", the delay: 12 parameters; "Sync" 0 means "Time" applies.
inline Stored storedDelay()
{
    return Stored("VD02", {num(200), num(1), num(1000), num(0), num(0), num(40), num(50), num(0),
                           num(0), txt("1/16 "), num(0), txt(" Off ")});
}
namespace vd02
{
constexpr int kTime = 2, kFeed = 3, kOldFilter = 4, kWet = 5, kSync = 8, kDelayNote = 9,
              kFilter = 10;
}

// "ML01", the LFO with delay: 13 parameters, index 9 undeclared (one word).
inline Stored storedLfo()
{
    return Stored("ML01", {num(200), num(1), txt("Triang"), num(100), num(1), txt(" 1/4 "), num(0),
                           num(0), num(10001), num(0), num(50), num(0), num(0)});
}
namespace ml01
{
constexpr int kWaveform = 2, kFrequency = 3, kSync = 4, kNoteValue = 5, kPhase = 11;
}

// "VP02", the panner.
inline Stored storedPan(int pan)
{
    return Stored("VP02", {num(200), num(1), num(pan)});
}

// "TM01", the Classic wave set: "Wave 1", "Range 1", "Wave 2", "Range 2" as
// their cells, "Balance".
inline Stored storedWaveSet(const std::string& wave1, const std::string& wave2, int balance,
                            const std::string& range1 = " 0 ", const std::string& range2 = " 0 ")
{
    return Stored("TM01",
                  {num(300), txt(wave1), txt(range1), txt(wave2), txt(range2), num(balance)});
}

// "GO02", the analog oscillator, up to "SubOsc Vol" (index 9 undeclared).
inline Stored storedAnalogOscillator(int waveform, int octave, int subVolume)
{
    return Stored("GO02",
                  {num(200), num(1), num(waveform), num(100), txt("0"), num(octave), num(0), num(1),
                   num(0), num(0), num(100), num(2), num(0), num(0), num(subVolume)});
}

// "GOD2", the wave oscillator.
inline Stored storedDigitalOscillator(int octave, int semitone)
{
    return Stored("GOD2", {num(200), num(1), num(0), num(octave), num(semitone), num(1), num(0),
                           num(50), num(0)});
}

// "VF01" (ladder), "VFS0" (state-variable) up to "Cut KeyF"; "VD01" (saturator).
inline Stored storedLadder(const char* type, int cutoff, int resonance)
{
    return Stored("VF01",
                  {num(200), num(1), txt(type), num(cutoff), num(resonance), num(0), num(0)});
}
inline Stored storedStateVariable(const char* type, int cutoff, int resonance)
{
    return Stored("VFS0",
                  {num(200), num(1), txt(type), num(cutoff), num(resonance), num(0), num(0)});
}
inline Stored storedSaturator(int intense)
{
    return Stored("VD01", {num(200), num(1), num(intense), txt("Hard  ")});
}

inline Bytes operator+(Bytes a, const Stored& b)
{
    return a + b.bytes();
}
inline Bytes operator+(const Stored& a, const Stored& b)
{
    return a.bytes() + b.bytes();
}

// A sound of four generators: two digital ones with their wave sets, on
// the first and the second filter, two analog ones with sub-octaves, a
// saturator on each, a ladder filter first and a state-variable one second.
inline Bytes fourGeneratorSound()
{
    using namespace syg2;
    Stored globals = storedPatchGlobals();
    const char* const types[] = {" Digital      ", " Digital      ", " Analog       ",
                                 " Analog       "};
    for (int g = 0; g < 4; ++g)
        globals.text(kGenType + kGenStride * g, types[g])
            .num(kGenOn + kGenStride * g, 1)
            .num(kGenRoute + kGenStride * g, g % 2)
            .num(kGenVolume + kGenStride * g, -40);
    globals.text(101, " Silk           ").num(105, 1);
    Bytes sound = globals.bytes();
    sound = sound +
            storedWaveSet("Classic  $RichSaw1", "VeltranaA$Veltra15", 30, " 0 ", "+1 ").order(0) +
            storedDigitalOscillator(0, 0).order(0);
    sound = sound +
            storedWaveSet("Classic  $RichSaw4", "VeltranaB$Veltra35", 70, "-1 ", " 0 ").order(1) +
            storedDigitalOscillator(0, 7).order(1);
    sound = sound + storedAnalogOscillator(30, -1, 60).order(2) +
            storedAnalogOscillator(70, 0, 40).order(3);
    for (int g = 0; g < 4; ++g)
        sound = sound + storedSaturator(20 + 10 * g).order(g);
    return sound + storedLadder("LP 24 ", 2000, 30).order(0) +
           storedStateVariable("LP24", 3000, 20).order(1);
}

} // namespace brunholt
