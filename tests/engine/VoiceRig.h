// A voice driven directly, as the plug-in drives it: the product's global
// row and a matrix module as stand-ins with the product's parameter layout,
// the instrument container, four wave objects (sines by default), the seven
// double-rate buses and the shared tick streams. The instrument's controller
// values are plain floats the test sets.
#pragma once

#include "core/ConstantBlocks.h"
#include "engine/VeltranaInst_c.h"
#include "engine/VeltranaTone_c.h"
#include "engine/VoiceHost_c.h"
#include "engine/WaveROMVeltrana_c.h"
#include "instrument/InBuffer2_c.h"
#include "core/NoteFreqTable_c.h"
#include "core/ParaSet_c.h"
#include "core/Parameter_c.h"
#include "support/StandInSynth.h"

#include <array>
#include <memory>
#include <vector>

namespace voicerig
{

constexpr float kRateHz = 44100.0f;
constexpr double kBusRateHz = 2.0 * kRateHz;

// The product's global set as far as the voice reads it, with its defaults.
class GlobalStandIn : public Part_c
{
public:
    using V = VeltranaTone_c;
    static constexpr int kParams = V::kGloGlideRandom + 1;

    explicit GlobalStandIn(bool declare = true)
    {
        if (declare) declareParameters(holder_, 1);
    }
    void declare() { declareParameters(holder_, 1); }
    uint32_t getTypeId() const override { return makeTypeCode("SYG3"); }
    void declareParameters(ParaSet_c*& holder, int setCount) override
    {
        createParaSet(holder, setCount, kParams);
        Parameter_c* r = paraSet_->getRow(0);
        for (int i = 0; i < kParams; ++i)
            r[i].defineNumeric("Unused", "", 0.0f, 0, 100, 0, 0);
        r[V::kGloExactness].defineNumeric("Exactness", "%", 0.0f, 90, 100, 2, 100);
        r[V::kGloVelToVol].defineNumeric("Vel->Vol", "", 0.0f, 0, 100, 2, 73);
        for (int i = 0; i < V::kLfos; ++i)
            r[V::kGloFirstLfoMode + i].defineNumeric("LFO Mode", "", 0.0f, 0, 2, 0, 0);
        for (int k = 0; k < V::kOscillators; ++k)
        {
            r[V::kGloFirstGlideToOscPitch + k].defineOnOff("Glide To Osc Pitch", 1);
            r[V::kGloFirstGlideToFilCutoff + k].defineOnOff("Glide To Fil Cutoff", 1);
            r[V::kGloFirstBendToGen + k].defineOnOff("Pitch Bend to Gen", 1);
            r[V::kGloFirstBendToFilter + k].defineOnOff("Pitch Bend to Filter", 1);
        }
        r[V::kGloPitchBendUp].defineNumeric("Pitch Bend Up Amount", "semi", 0.0f, 0, 48, 0, 2);
        r[V::kGloPitchBendDown].defineNumeric("Pitch Bend Down Amount", "semi", 0.0f, 0, 48, 0, 2);
        for (int i = V::kGloGlideKeyLevel; i <= V::kGloGlideRandom; ++i)
            r[i].defineOnOff("Glide Source", 1);
        paraSet_->finishDeclaration();
        paraSet_->resetAll();
    }

private:
    ParaSet_c* holder_ = nullptr;
};

// The matrix's parameter layout: sources 2.., amounts 26.. (x 10000), destinations 50...
class MatrixStandIn : public Part_c
{
public:
    using V = VeltranaTone_c;
    MatrixStandIn() { declareParameters(holder_, 1); }
    uint32_t getTypeId() const override { return makeTypeCode("PMX0"); }
    void declareParameters(ParaSet_c*& holder, int setCount) override
    {
        createParaSet(holder, setCount, V::kMatrixDestFirst + Tone_c::kSlotCount);
        Parameter_c* r = paraSet_->getRow(0);
        r[0].defineNumeric("Version", "", 0.0f, 200, 9900, 2, 200);
        r[1].defineNumeric("File IO", "", 0.0f, 2, 5, 0, 2);
        for (int s = 0; s < Tone_c::kSlotCount; ++s)
        {
            r[V::kMatrixSourceFirst + s].defineNumeric("Mod Source", "", 0.0f, -1, 37, 0, -1);
            r[V::kMatrixAmountFirst + s].defineNumeric("Mod.Amount", "", 0.0f, -10000, 10000, 4, 0);
            r[V::kMatrixDestFirst + s].defineNumeric("Mod Dest", "", 0.0f, -1, 198, 0, -1);
        }
        paraSet_->finishDeclaration();
        paraSet_->resetAll();
    }
    void route(int slot, int source, float amount, int destination)
    {
        setInt(0, V::kMatrixSourceFirst + slot, source);
        setInt(0, V::kMatrixAmountFirst + slot,
               static_cast<int>(amount * 10000.0f + (amount < 0 ? -0.5f : 0.5f)));
        setInt(0, V::kMatrixDestFirst + slot, destination);
    }

private:
    ParaSet_c* holder_ = nullptr;
};

// The instrument's controller values, each followed by itself minus one.
struct Controllers
{
    float modWheel[2] = {0.0f, -1.0f};
    float pressure[2] = {0.0f, -1.0f};
    float bend[3] = {}; // bend, up, down
    float pan = 0.0f;
    float cc[4] = {};
    void setModWheel(float x) { modWheel[0] = x, modWheel[1] = x - 1.0f; }
    void setBend(float b) { bend[0] = b, bend[1] = b > 0 ? b : 0, bend[2] = b < 0 ? -b : 0; }
};

class TestVoice : public VeltranaTone_c
{
public:
    explicit TestVoice(Controllers& c) : controllers_(c) {}

    double syncPhases[5] = {};

protected:
    double instrumentSyncPhase(int channel) override { return syncPhases[channel]; }
    void setInstrumentSyncPhase(int channel, double phase) override { syncPhases[channel] = phase; }
    bool partContext(int, TonePartContext& context) override
    {
        context.modWheel[0] = &controllers_.modWheel[0];
        context.modWheel[1] = &controllers_.modWheel[1];
        context.pressureSource[0] = &controllers_.pressure[0];
        context.pressureSource[1] = &controllers_.pressure[1];
        context.velocityCurve = 0.0f;
        context.mwSource = 0;
        context.atSource = 1;
        context.bend = &controllers_.bend[0];
        context.bendUp = &controllers_.bend[1];
        context.bendDown = &controllers_.bend[2];
        context.pan = &controllers_.pan;
        for (int i = 0; i < 4; ++i)
            context.cc[i] = &controllers_.cc[i];
        return true;
    }

private:
    Controllers& controllers_;
};

// Wave objects with their default sines, for the first `count` oscillators.
struct WaveSet
{
    explicit WaveSet(int count = VoiceHost_c::kWaves)
    {
        for (int k = 0; k < count; ++k)
        {
            waves[k] = std::make_unique<WaveROMVeltrana_c>();
            waves[k]->declareParameters(holders[k], 1);
            waves[k]->bindOwner(k, nullptr, &editorState);
            waves[k]->onParamChanged(0, -1);
        }
    }
    ParaSet_c editorState{Part_c::makeTypeCode("STG3"), 1, 1};
    ParaSet_c* holders[VoiceHost_c::kWaves] = {};
    std::array<std::unique_ptr<WaveROMVeltrana_c>, VoiceHost_c::kWaves> waves;
};

// Rendering the tables takes a while: rigs that leave the waves alone share one set.
inline WaveSet& sharedWaves()
{
    static WaveSet waves;
    return waves;
}

class VoiceRig : public testsupport::StandInSynth, public VoiceHost_c
{
public:
    static constexpr int kMaxBlock = 64;

    // ownWaves: the test edits the wave object of oscillator 1, the only one
    // sounding by default; the others are left out.
    // lateGlobal: the global set is declared only after the voices are bound.
    explicit VoiceRig(int voiceCount = 1, bool ownWaves = false, bool lateGlobal = false)
        : StandInSynth(nullptr), ownedWaves(ownWaves ? std::make_unique<WaveSet>(1) : nullptr),
          waveSet(ownWaves ? *ownedWaves : sharedWaves()), global(!lateGlobal)
    {
        tuning.declareGlobalParameters();
        for (auto& b : buses)
            b.init("DS Buf", 2 * kMaxBlock, 2, silenceBlock(), false, true);
        instrument.init(this, &global);
        instrument.setSampleRate(kRateHz);
        for (int v = 0; v < voiceCount; ++v)
        {
            voices.push_back(std::make_unique<TestVoice>(controllers));
            TestVoice& voice = *voices.back();
            for (int c = 0; c < voice.getChildCount(); ++c)
                voice.getChild(c)->declareParameters(moduleHolders[c], 1);
            voice.generator().attach(moduleHostOf(this), &tuning);
            voice.setSampleRate(kRateHz);
            voice.setTickStreams(streams.data());
            voice.bindVoice(this, &global, v);
        }
        if (lateGlobal) global.declare();
    }

    Synth* voiceSynth() override { return this; }
    VeltranaInst_c* voiceInstrument() override { return &instrument; }
    WaveROMVeltrana_c* voiceWave(int k) override { return waveSet.waves[k].get(); }
    InBuffer2_c* voiceBus(int i) override { return &buses[i]; }
    const uint8_t* crossModFlags() override { return xmodFlags; }
    Part_c* matrixModule() override { return useMatrix ? &matrix : nullptr; }

    TestVoice& voice(int v = 0) { return *voices[v]; }
    // Module parameters shared by every voice (the row of part 0).
    void setGlobal(int index, int value) { global.setInt(0, index, value); }
    void setGenerator(int index, int value) { voice().generator().setInt(0, index, value); }
    void setEnvelope(int e, int index, int value) { voice().envelope(e).setInt(0, index, value); }
    void setGlide(int index, int value) { voice().glide().setInt(0, index, value); }
    void setLfo(int i, int index, int value) { voice().lfo(i).setInt(0, index, value); }

    // A note start as the voice table makes it: the channel's first note
    // unless another voice holds the channel; afterwards the voice serves it.
    void start(int v, int key, int velocity = 100, bool reuse = false, bool legato = false)
    {
        NoteC_c note;
        note.key = key;
        note.velocity = velocity;
        note.channel = 0;
        instrument.setChannelFirstNote(0, firstNote);
        voice(v).startNote(0, note, reuse, legato);
        instrument.setChannelVoice(0, &voice(v), v);
    }
    void noteOff(int v) { voice(v).noteOff(0, Note_c{}); }

    // One render call of n (1..64) samples of voice v; its audio (the left
    // channels of all buses, at twice the rate) is appended to `out`.
    bool renderCall(int v, int n, std::vector<float>* out = nullptr, bool lead = true)
    {
        for (auto& b : buses)
            b.beginBlock(2 * n);
        voice(v).setLeadVoice(lead ? 1 : 0);
        const bool ended = voice(v).render(n);
        if (out)
            for (int i = 0; i < 2 * n; ++i)
            {
                float sum = 0.0f;
                for (auto& b : buses)
                    sum += b.getArray(0)[i];
                out->push_back(sum);
            }
        return ended;
    }
    // Renders `samples` host samples in calls of `block`; the audio at twice the rate.
    std::vector<float> render(int v, int samples, int block = kMaxBlock)
    {
        std::vector<float> out;
        out.reserve(2 * static_cast<size_t>(samples));
        for (int done = 0; done < samples; done += block)
            renderCall(v, std::min(block, samples - done), &out);
        return out;
    }
    // Value that stream s holds for tick slot t: a generator stream of voice
    // v's own, or an effect stream of the shared set.
    float stream(int s, int t, int v = 0) const
    {
        const float* from =
            s < VeltranaTone_c::kGeneratorStreams ? voices[v]->tickStreams() : streams.data();
        return from[s * VeltranaTone_c::kTickStreamFloats + t];
    }

    Controllers controllers;
    bool firstNote = true;
    bool useMatrix = true;
    NoteFreqTable_c tuning;
    std::unique_ptr<WaveSet> ownedWaves;
    WaveSet& waveSet;
    std::array<InBuffer2_c, kVoiceBuses> buses;
    uint8_t xmodFlags[kCrossModFlags] = {};
    std::vector<float> streams =
        std::vector<float>(VeltranaTone_c::kTickStreams * VeltranaTone_c::kTickStreamFloats);
    GlobalStandIn global;
    MatrixStandIn matrix;
    VeltranaInst_c instrument;
    ParaSet_c* moduleHolders[Part_c::kMaxChildren] = {};
    std::vector<std::unique_ptr<TestVoice>> voices;
};

} // namespace voicerig
