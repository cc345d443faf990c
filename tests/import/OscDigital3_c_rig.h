// An oscillator of the Brunholt model on a Classic wave set, driven as a
// voice would drive it: held control streams, a mono output bus and an input
// bus carrying a constant.
#pragma once

#include "core/ConstantBlocks.h"
#include "import/OscDigital3_c.h"
#include "import/WaveROM3C_c.h"
#include "instrument/InBuffer2_c.h"
#include "core/NoteFreqTable_c.h"
#include "core/ParaSet_c.h"
#include "shell/Synth.h"
#include "support/AudioAnalysis.h"

#include <array>
#include <vector>

namespace testsupport
{

// An oscillator converting notes through a tuning table, as the plug-in
// object's attach would.
class TunedOscillator : public OscDigital3_c
{
public:
    void useTuning(NoteFreqTable_c* table) { tuning_ = table; }
};

// One oscillator on a Classic wave set at 44100 Hz, rendered in blocks with
// its streams held, into a mono bus; the input bus carries a constant.
struct OscillatorRig
{
    static constexpr float kRate = 44100.0f;
    static constexpr int kMaxBlock = 64;

    explicit OscillatorRig(int wave = 0)
    {
        tuning.declareGlobalParameters();
        waves.buildKeyTable();
        waves.declareParameters(waveHolder, 1);
        waves.setSampleRate(kRate);
        waves.setInt(0, WaveROM3C_c::kWave1, wave);
        waves.setInt(0, WaveROM3C_c::kBalance, 0);
        out.init("out", kMaxBlock, 1, silenceBlock(), false, true);
        in.init("in", kMaxBlock, 1, silenceBlock(), false, true);
        osc.declareParameters(oscHolder, 1);
        osc.useTuning(&tuning);
        osc.attach(nullptr, &waves, level.data(), pitch.data(), width.data());
        osc.setSampleRate(kRate);
        osc.setPendingOutput(&out);
        osc.setPendingInput(&in);
        streams(1.0f, 0.0f, 0.0f);
    }
    void streams(float l, float p, float w)
    {
        level.fill(l);
        pitch.fill(p);
        width.fill(w);
    }
    void start(int key, int reused = 0)
    {
        Note_c note;
        note.setKeyVelocity(key, 100);
        osc.startNote(0, note, reused);
    }
    std::vector<float> render(int samples, float input = 0.0f, int block = kMaxBlock)
    {
        std::vector<float> result;
        std::vector<float> inputBlock(static_cast<size_t>(block), input);
        while (static_cast<int>(result.size()) < samples)
        {
            out.beginBlock(block);
            in.beginBlock(block);
            in.writeMono(inputBlock.data(), block);
            osc.renderGate(block);
            const float* o = out.getArray(0);
            result.insert(result.end(), o, o + block);
        }
        result.resize(static_cast<size_t>(samples));
        return result;
    }
    double hz(const std::vector<float>& x) const
    {
        return testsupport::peakFrequencyHz(x, kRate, 5.0, 20000.0);
    }
    const float* waveForKey(int key) const
    {
        const float* wave = nullptr;
        float factor = 0.0f;
        waves.getWaveForKey(0, key, wave, factor);
        return wave;
    }

    NoteFreqTable_c tuning;
    WaveROM3C_c waves;
    ParaSet_c* waveHolder = nullptr;
    TunedOscillator osc;
    ParaSet_c* oscHolder = nullptr;
    InBuffer2_c out, in;
    std::array<float, kMaxBlock / 8> level{}, pitch{}, width{};
};

} // namespace testsupport
