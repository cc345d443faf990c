// The framework's voice: note state and modulation routing.
//
// A voice offers 48 modulation sources and 256 destinations, each a reference
// to a float that a module of the voice keeps up to date. At each note start
// the 24 matrix slots become nine flat routing lists: note-start, block (once
// per render call) and tick (once per control tick of 8 samples) groups, each
// with add, multiply and scaled-multiply lists. A slot whose source changes at
// most once per render call ("steady") goes to the block group, so only the
// routings that can move within a block run per tick. A slot that modulates
// another slot's amount comes before it in its list, deeper chains first.
// The tick pass restores the block pass's results by plain block copies
// instead of recomputing them.
#pragma once

#include "instrument/NoteC_c.h"
#include "core/PartGroup_c.h"

#include <array>
#include <cstdint>

class InstrumentHost;
class ParaSet_c;
class Part_c;

// One routing: destination += source x amount (or a multiplying form).
struct ModRouting
{
    const float* source = nullptr;
    const float* amount = nullptr;
    float* destination = nullptr;
};

// The integer values of one parameter row (the matrix row of a part).
class ParamRowReader
{
public:
    virtual ~ParamRowReader() = default;
    virtual int value(int index) const = 0;
};

// What a voice reads of its part at note start: the instrument's controller
// values and the part's settings.
struct TonePartContext
{
    float pressure = 0.0f;         // the instrument's current pressure, 0..1
    float alternatingSign = -1.0f; // negated by the instrument at every note-on
    float velocityCurve = 0.0f;    // "Vel Curve", normalized 0..1
    int mwSource = 0;              // "MW Source" 0..8
    int atSource = 1;              // "AT Source" 0..8
    // Controller values and the same minus one, smoothed by the instrument.
    const float* modWheel[2] = {};
    const float* breath[2] = {};
    const float* expression[2] = {};
    const float* foot[2] = {};
    const float* wheelSource[2] = {};    // "MIDI CC 16".."19" chosen for the wheel
    const float* pressureSource[2] = {}; // the same for the pressure
    const float* bend = nullptr;         // pitch wheel -1..1
    const float* bendUp = nullptr;       // max(bend, 0)
    const float* bendDown = nullptr;     // -min(bend, 0)
    const float* pan = nullptr;          // CC 10, -1..1
    const float* cc[4] = {};             // CC 16..19, smoothed
};

class Tone_c : public PartGroup_c
{
public:
    static constexpr int kSourceCount = 48;
    static constexpr int kDestinationCount = 256;
    static constexpr int kSlotCount = 24;
    static constexpr int kListCapacity = 25; // 24 routings and the end
    static constexpr int kMaxChainDepth = kSlotCount + 1;
    static constexpr int kPressureStepSamples = 64;

    enum List
    {
        kNoteAdd,
        kNoteMultiply,
        kNoteScaled,
        kBlockAdd,
        kBlockMultiply,
        kBlockScaled,
        kTickAdd,
        kTickMultiply,
        kTickScaled,
        kListCount
    };

    explicit Tone_c(bool scaledMultiply);
    ~Tone_c() override;

    void setSampleRate(float rateHz) override;
    // Stores the bindings; nothing is stored without a host or global set, or
    // with a block size but a missing block.
    virtual void bind(InstrumentHost* host, ParaSet_c* globalSet, int voiceIndex, void* savedBlock,
                      void* workingBlock, int blockBytes, int amountBytes);
    virtual void startNote(int part, NoteC_c note, bool reuse, bool legato);
    virtual void setPressureTarget(float value) { pressureTarget_ = value; }
    // Renders samples; true when the voice has ended. The base renders nothing.
    virtual bool render(int samples);
    virtual void registerAuxDestination(int id, int k, bool additive);
    // From the matrix module's row for the voice's part.
    virtual void buildRouting(Part_c* matrix, int sourceFirst, int amountFirst, int destFirst,
                              int firstAmountId, int slotCount, int amountIdCount);
    void buildRoutingFromRow(const ParamRowReader* matrixRow, int sourceFirst, int amountFirst,
                             int destFirst, int firstAmountId, int slotCount, int amountIdCount);
    virtual float* amountPointer(int slot);
    virtual bool isUnipolarSource(int id) const;
    virtual bool isOffsetSource(int id) const;
    virtual bool isAdditiveDestination(int id) const;
    // The tick pass, once per control tick.
    virtual void applyTickModulation();
    // One control tick: a step of the pressure smoothing every 64 samples.
    // Inline: the voice runs it every tick.
    virtual void controlTick()
    {
        if (controlTicks_ % kPressureStepSamples == 0)
        {
            const float s = pressureCoefficient_;
            pressure_ = (1.0f - s) * pressure_ + s * pressureTarget_;
            pressureMinusOne_ = pressure_ - 1.0f;
        }
        controlTicks_ += 8;
    }
    // The block pass, once per render call.
    virtual void applyModulation();
    virtual void bindControllerSources(const TonePartContext& part, int wheelId, int wheelSubId,
                                       int pressureId, int pressureSubId);
    virtual float* destinationPointer(int id);

    void setModSource(int id, const float* value, bool steady, bool unipolar, bool offset);
    void setModDestination(int id, float* value, bool additive, bool noteStart);
    const float* sourcePointer(int id) const;

    // The note-start group, applied by the product voice after each build.
    void applyNoteStartModulation();

    // A tick list has routings the tick pass applies.
    bool tickListsApply() const;
    // Routings in list l, in order.
    int routingCount(int list) const { return listCounts_[list]; }
    const ModRouting& routing(int list, int i) const { return lists_[list][i]; }
    int chainDepth(int slot) const { return depth_[slot]; }
    // Effect-destination values the voice carries (0..24); the matrix sets it.
    void setAuxCount(int n)
    {
        ++routingChanges_;
        auxCount_ = n < 0 ? 0 : n > kSlotCount ? kSlotCount : n;
    }
    // Counts the changes of the routing's bindings, lists and effect
    // destinations, and the note starts; made where they are, on the audio
    // thread or before the voice renders.
    uint32_t routingChanges() const { return routingChanges_; }
    int auxCount() const { return auxCount_; }

    const NoteC_c& note() const { return note_; }
    int partIndex() const { return partIndex_; }
    int voiceIndex() const { return voiceIndex_; }
    float smoothedPressure() const { return pressure_; }
    float pressureCoefficient() const { return pressureCoefficient_; }
    void setLeadVoice(int lead) { leadVoice_ = lead; }

    // Note-derived values (set at note start).
    float keyBipolar = -1.0f;
    float keyCurve = -1.0f;
    float keyFrom60 = -1.0f;
    float keyFrom63 = -1.0f;
    float velocity = -1.0f;
    float velocityBipolar = -1.0f;
    float alternate = 0.0f;
    float randomUnipolar = 0.0f;
    float randomBipolar = 0.0f;
    float pitchBend = 0.0f; // pitch units, written by the product voice per render call

protected:
    // The part's instrument state at note start; false when the part has no
    // instrument.
    virtual bool partContext(int part, TonePartContext& context);

    bool isSteadySlot(const ParamRowReader* row, int slot, int depth, int sourceFirst,
                      int destFirst, int firstAmountId, int slotCount) const;
    void applyList(int list);

    struct Source
    {
        const float* value = nullptr;
        bool steady = false;
        bool unipolar = false;
        bool offset = false;
    };
    struct Destination
    {
        float* value = nullptr;
        bool additive = false;
        bool noteStart = false;
    };

    NoteC_c note_;
    int partIndex_ = -1;
    int voiceIndex_ = -1;
    InstrumentHost* instrumentHost_ = nullptr; // the plug-in object, set by bind
    ParaSet_c* globalSet_ = nullptr;

    float pressure_ = 0.0f;          // smoothed, 0..1
    float pressureMinusOne_ = -1.0f; // smoothed - 1
    float pressureTarget_ = 0.0f;
    float pressureCoefficient_ = 0.0025f; // one-pole step every 64 samples
    int leadVoice_ = 0;
    int controlTicks_ = 0; // samples since note start, in steps of 8
    uint32_t routingChanges_ = 0;
    int subTickSamples_ = 0;

    const float one_ = 1.0f; // what unregistered sources read
    float scratch_ = 0.0f;   // what unregistered destinations write
    std::array<Source, kSourceCount> sources_;
    std::array<Destination, kDestinationCount> destinations_;

    std::array<float, kSlotCount> amounts_{};
    std::array<float, kSlotCount> savedAmounts_{};
    std::array<float, kSlotCount> auxBase_{};
    std::array<float, kSlotCount> auxWorking_{};
    std::array<float, kSlotCount> auxSaved_{};
    int auxCount_ = 0;

    std::array<std::array<ModRouting, kListCapacity>, kListCount> lists_{};
    std::array<int, kListCount> listCounts_{};
    std::array<int, kSlotCount> depth_{};
    const bool scaledMultiply_;

    void* savedBlock_ = nullptr;
    void* workingBlock_ = nullptr;
    int blockBytes_ = 0;
    int amountBytes_ = 0;
};
