/*
 * Makes white, pink or brown noise by reading short runs from one random table that all instances
 * share. Every 8 samples render() picks a new random start in the table, a new level and a new
 * leak for the colour filter. The filter's running value passes from block to block through
 * filter_ and is cleared when a note starts. Rendering needs both attach() for the level stream
 * and declareParameters() for the parameter set.
 */
#include "import/OscNoiseWPB_c.h"

#include "instrument/InBuffer2_c.h"
#include "platform/os/Rand15.h"
#include "core/ParaDecl.h"
#include "core/ParaSet_c.h"
#include "core/Parameter_c.h"
#include "shell/Synth.h"

#include <algorithm>
#include <mutex>

namespace
{
float sNoiseTable[OscNoiseWPB_c::kTableSize] = {};
std::mutex sNoiseTableLock; // held while a construction refills the table
constexpr float kMinimumRateHz = 22000.0f;
constexpr int kTickSamples = 8;
// The highest start is 127, so a window ends at entry 134 at the latest and stays inside the
// table.
constexpr int kWindowStarts = 128; // a window of 8 values starts below this entry
// Both this array and kLeak are indexed by the "Mode" value, in the order white, pink, brown.
constexpr float kGain[] = {1.0f, 0.33f, 0.6f};
constexpr float kLeak[] = {0.0f, -0.0625f, -0.05f};
constexpr float kPinkFactor = 0.9f;
constexpr float kBrownReferenceHz = 11000.0f;
} // namespace

OscNoiseWPB_c::OscNoiseWPB_c() : Generator_c(0)
{
    // Every construction draws the whole shared table anew; hosts build
    // plug-in objects on several threads at once, so one refill at a time.
    const std::lock_guard<std::mutex> refill(sNoiseTableLock);
    // Maps a draw of 0 to -1 and one of 32767 to +1.
    for (float& v : sNoiseTable)
        v = static_cast<float>(os::rand15()) * (2.0f / 32767.0f) - 1.0f;
}

OscNoiseWPB_c::~OscNoiseWPB_c() = default;

const float* OscNoiseWPB_c::noiseTable()
{
    return sNoiseTable;
}

void OscNoiseWPB_c::attach(Synth* synth, const float* levelStream)
{
    Generator_c::attach(moduleHostOf(synth), static_cast<uint8_t**>(nullptr));
    levelStream_ = levelStream;
    activateAndNotify(kNotifyInit);
}

void OscNoiseWPB_c::activate()
{
    active_ = levelStream_ != nullptr && paraSet_ != nullptr && sampleRateHz_ > kMinimumRateHz;
}

void OscNoiseWPB_c::declareParameters(ParaSet_c*& holder, int setCount)
{
    // The "Mode" text holds three names of five characters each, so "Pink" carries a padding
    // space.
    static constexpr ParaDecl kColumns[] = {
        pd::numeric(kVersion, "Version", nullptr, 0.0f, 200, 9900, 2, 200),
        pd::onOff(kOnOff, "OffOn", 1),
        pd::enumeration(kMode, "Mode", nullptr, kWhite, kBrown, 5, kWhite, "WhitePink Brown"),
    };
    static_assert(pd::fitsColumns(kColumns, kParamCount));
    createParaSet(holder, setCount, kParamCount);
    // A set that is already declared keeps its columns and its values; the reset belongs to the
    // first declaration.
    if (paraSet_ != nullptr && !paraSet_->isDeclared())
    {
        pd::apply(*paraSet_, kColumns);
        paraSet_->finishDeclaration();
        paraSet_->resetAll();
    }
    // activate() also tests the parameter set, so this call and the one in attach() let the two
    // run in either order.
    activateAndNotify(kNotifyInit);
}

void OscNoiseWPB_c::startNote(int row, Note_c note, int flag)
{
    if (!isActive()) return;
    Generator_c::startNote(row, note, flag);
    // Without this the new note would start from the offset the last one had reached.
    if (currentRow_ != nullptr) filter_ = 0.0f;
}

bool OscNoiseWPB_c::renderMode0(int frames, int)
{
    return render<false>(frames);
}

bool OscNoiseWPB_c::renderMode1(int frames, int copy)
{
    return renderMode0(frames, copy);
}

bool OscNoiseWPB_c::renderMode2(int frames, int)
{
    return render<true>(frames);
}

template <bool amplitudeInput> bool OscNoiseWPB_c::render(int frames)
{
    if (!beginBlock()) return false;
    float* out = nullptr;
    float* in = nullptr;
    if (!isActive() || currentRow_ == nullptr || frames <= 0 || output_ == nullptr ||
        (amplitudeInput && (input_ == nullptr || !input_->getMonoRead(&in, true))) ||
        !output_->getMonoWrite(&out, false))
    {
        endBlock();
        return false;
    }
    // The clamp keeps the index inside the three-entry gain and leak arrays.
    const int mode = std::clamp(currentRow_[kMode].getValue(), static_cast<int>(kWhite),
                                static_cast<int>(kBrown));
    // Scales the brown step to the sample rate: about 0.25 at 44100 Hz and half that at 88200 Hz,
    // where twice as many steps are added per second.
    const float brownFactor = std::clamp(kBrownReferenceHz * sampleRateReciprocal_, 0.0f, 1.0f);
    float y = filter_;
    int index = readIndex_;
    float level = 0.0f;
    float leak = 0.0f;
    for (int s = 0; s < frames; ++s)
    {
        if (s % kTickSamples == 0)
        {
            level = levelStream_[s / kTickSamples] * kGain[mode];
            index = os::rand15() % kWindowStarts;
            // The leak pulls the pink and brown filters back once they pass 0.5.
            leak = y > 0.5f    ? (y - 0.5f) * kLeak[mode]
                   : y < -0.5f ? (y + 0.5f) * kLeak[mode]
                               : 0.0f;
        }
        const float w = sNoiseTable[index & (kTableSize - 1)];
        ++index;
        float v = w;
        if (mode == kPink)
        {
            y = (w + y) * kPinkFactor + leak;
            v = y;
        }
        else if (mode == kBrown)
        {
            // This sum has no decay of its own, unlike the pink filter with its factor of 0.9, so
            // only the leak holds it back from drifting off.
            y = brownFactor * w + y + leak;
            v = y;
        }
        out[s] += amplitudeInput ? level * v * in[s] : level * v;
    }
    filter_ = y;
    readIndex_ = index;
    output_->endMonoWrite();
    endBlock();
    return false;
}
