// The 2:1 bus decimator: turns a double-rate voice bus (its input) into an
// output-rate bus (its output), writing over what that bus held. Per output
// sample and channel it runs two steps of a state-variable low-pass with the
// fixed frequency coefficient 0.70711 (a corner near 0.163 x the input rate),
// averages the two low-pass values and removes DC with a one-pole tracker of
// 60 / rate (a corner near 9.5 Hz at any rate). It works only while its input
// was written in the sub-block or a tracker still holds more than 0.0001, so
// a silent bus settles and then costs nothing. No user parameter. The rack
// runs its seven through renderGroup, which gives each decimator's
// renderEffect result bit for bit while two working ones share the lanes of
// one vector register. When both channels carry the same bits, one channel
// runs as quarters (or halves) in the lanes and the other takes a copy.
#pragma once

#include "instrument/VariatorInst_c.h"

#include <atomic>

class Downsample_c : public VariatorInst_c
{
public:
    static constexpr float kFrequencyCoeff = 0.70711f;
    static constexpr float kSettledDc = 0.0001f;

    Downsample_c();
    ~Downsample_c() override;

    uint32_t getTypeId() const override { return makeTypeCode("VDO1"); }
    void declareParameters(ParaSet_c*& holder, int setCount) override;
    // A rate of 0 or less changes nothing, not even the base's rate.
    void setSampleRate(float rateHz) override;
    // Both clear the filter values, handed to the audio thread: the next pass
    // starts from zero. startNote only wires the output bus besides.
    void onSuspend() override;
    void startNote(int row, Note_c note, int flag) override;
    // Decimates 2n samples per channel of the input bus into n of the output bus.
    void renderEffect(int n) override;
    // renderEffect(n) of each of `count` decimators, in order. When their
    // buses are all distinct, the working ones run two at a time.
    static void renderGroup(Downsample_c* group, int count, int n);

    float getDcCoeff() const { return dcCoeff_.load(std::memory_order_relaxed); }

private:
    // Filter values of one channel (single precision, as the sound relies on).
    struct Channel
    {
        float band = 0.0f;
        float low = 0.0f;
        float dc = 0.0f; // DC tracker
    };
    // One decimator's pass between its handshake calls: the opened buses.
    // No member initialisers: a group's array of them is filled as each is
    // opened, not cleared first.
    struct Pass
    {
        const float* inL;
        const float* inR;
        float* outL;
        float* outR;
        bool opened; // the output bus was opened for writing
        bool ready;  // every position is there: decimate
    };
    // Two decimators at once, lanes left and right of a, then of b; one alone
    // is passed as both.
    static void decimatePair(Downsample_c& a, const Pass& pa, Downsample_c& b, const Pass& pb,
                             int n);
    // Both channels' inputs and filter values are the same bits (a centred
    // mono sound), and n splits into two halves the response covers.
    bool sameChannels(const Pass& pass, int n) const;
    // Such a decimator's pass: its left channel as segments side by side,
    // copied to the right.
    void decimateSame(const Pass& pass, int n);
    // Input, filter state and tracker coefficient are other's, bit for bit.
    bool sameAs(const Downsample_c& other, const Pass& pass, const Pass& otherPass, int n) const;
    // Such a pass ran out as `segments` segments of `length` samples side by
    // side with tracker coefficient coeff, the first from the filter state,
    // the others from rest, and ended in ends[k] (band, low, dc). Each later
    // segment takes the response to the state the one before it ended in;
    // both channels take the state after the last.
    void takeResponse(float coeff, const float (*ends)[3], int segments, float* out, int length);
    void workOutResponse(float coeff);
    // The steps of renderEffect: begin (handshake and clear request), open
    // (working test and bus requests), the filter, finish (close and release).
    bool begin();
    // True when the pass would do nothing (no clear pending, input bus
    // missing or unwritten, trackers settled): it is skipped whole.
    bool idleThisBlock() const;
    // Fills pass whole.
    void open(int n, Pass& pass);
    void run(const Pass& pass, int n);
    void finish(const Pass& pass);

    // A group's handed-over buses as last seen and whether they were all
    // distinct, kept in the group's first decimator.
    struct Topology
    {
        static constexpr int kMost = 8;
        int count = 0;
        const InBuffer2_c* ins[kMost] = {};
        const InBuffer2_c* outs[kMost] = {};
        bool distinct = false;
    };

    // shared: written by rate changes, suspend and note start on any thread
    std::atomic<float> dcCoeff_{0.001f};
    std::atomic<bool> clearRequested_{false};
    // audio thread only
    Channel left_;
    Channel right_;
    Topology topology_;
    // What a state (band, low, dc) becomes with no input, for the tracker
    // coefficient it was worked out for: the output j samples on, and the
    // state j samples on (band and low from band and low; dc from all three).
    static constexpr int kResponseSpan = 64;
    struct Response
    {
        float coeff = 0.0f; // no rate gives 0
        float output[3][kResponseSpan] = {};
        float state[kResponseSpan + 1][7] = {};
    };
    Response response_;
};
