// Voice variators: note-start notification and the panned output.
#include "instrument/VariatorTone_c.h"

#include "instrument/InBuffer2_c.h"

#include <algorithm>

void VariatorTone_c::noteOn(int row, Note_c note, int flag, int extra)
{
    // The derived override adds nothing of its own and hands all four arguments on.
    Part_c::noteOn(row, note, flag, extra);
}

void VariatorTone_c::startNote(int row, Note_c note, int flag)
{
    Part_c::startNote(row, note, flag);
    // A module without a parent notifies itself, so the call below always has a target.
    PartGroup_c* voice = getParent() ? getParent() : this;
    voice->notify(kNotifyNoteStart, getRowIndex(), -1);
}

namespace
{

// kStore picks overwriting or adding at compile time, which keeps that choice out of the sample
// loop.
template <bool kStore>
void pannedKernel(int n, const float* in, float* left, float* right, const float* levelTargets,
                  const float* panValues, float& currentLevel, float& panState)
{
    float level = currentLevel;
    float s = panState;
    for (int start = 0, tick = 0; start < n; start += VariatorTone_c::kTickSamples, ++tick)
    {
        // A pan of -1..1 aims at 0..2, and s covers a quarter of the distance: from 1 with pan 1
        // it goes to 1.25, then 1.4375. The clamp keeps both gains from going negative.
        s = std::clamp((panValues[tick] + 1.0f) * 0.25f + 0.75f * s, 0.0f, 2.0f);
        // An eighth per sample matches kTickSamples, so the two must change together. A last tick
        // of 4 samples gets only half way, and the next call goes on from that level.
        const float step = (levelTargets[tick] - level) * 0.125f;
        const float gainL = 2.0f - s;
        const int end = std::min(n, start + VariatorTone_c::kTickSamples);
        for (int i = start; i < end; ++i)
        {
            level += step;
            const float x = level * in[i];
            if constexpr (kStore)
            {
                left[i] = gainL * x;
                right[i] = s * x;
            }
            else
            {
                left[i] += gainL * x;
                right[i] += s * x;
            }
        }
    }
    currentLevel = level;
    panState = s;
}

} // namespace

void VariatorTone_c::processPanned(int n, const float* levelTargets, const float* panValues,
                                   float& currentLevel, float& panState)
{
    InBuffer2_c* in = inputBus();
    InBuffer2_c* out = outputBus();
    float* source = nullptr;
    float* left = nullptr;
    float* right = nullptr;
    // The tests run left to right, so the stereo write is opened last and a failure leaves no
    // write to end. Level and pan state then keep their values.
    if (!in || !out || !levelTargets || !panValues || !in->getMonoRead(&source, false) ||
        !out->getStereoWrite(&left, &right))
    {
        endBlock();
        return;
    }
    if (storesSamples())
        pannedKernel<true>(n, source, left, right, levelTargets, panValues, currentLevel, panState);
    else
        pannedKernel<false>(n, source, left, right, levelTargets, panValues, currentLevel,
                            panState);
    out->endStereoWrite();
}
