// Gator6_c: parameters, the pattern links, the step lookup and the gate.
#include "effects/Gator6_c.h"

#include "effects/EffectPass.h"
#include "services/SafeDivide.h"
#include "core/ParaDecl.h"
#include "core/NoteLengths.h"
#include "core/ParaSet_c.h"
#include "core/Parameter_c.h"
#include "core/HostTempo.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr auto kRelaxed = std::memory_order_relaxed;
constexpr int kTempoChange = PartGroup_c::kNotifyChange;
const char kDefaultSteps[] = "1010101010101010";
// The delay list without its "Off": values 4 (" 1/2 ") to 18 (" 1/64").
constexpr int kFrequencyMin = kNoteDelayListMin + 1;
constexpr int kFrequencyMax = 18;
// The list starts one cell in, so value 4 picks the first cell shown; moving kFrequencyMin without
// this pointer would label every note value wrongly.
constexpr const char* kStepCells = kNoteDelayCells + kNoteCellWidth;
const char kLinkCells[] = "OFF  LINK XLINK";
} // namespace

Gator6_c::Gator6_c()
{
    inputCount_ = kInputs;
    resetInputs();
}

Gator6_c::~Gator6_c() = default;

void Gator6_c::declareParameters(ParaSet_c*& holder, int setCount)
{
    static constexpr ParaDecl kColumns[] = {
        pd::numeric(kVersion, "Version", "", 0.0f, 200, 9900, 2, 200),
        pd::text(kStepsLeft, "Step On/Off", false, false, kDefaultSteps),
        pd::text(kStepsRight, "Step On/Off", false, false, kDefaultSteps),
        pd::enumeration(kFrequency, "Frequency", "Notes", kFrequencyMin, kFrequencyMax,
                        kNoteCellWidth, 13, kStepCells),
        pd::numeric(kSmooth, "Smooth", "", 0.0f, 0, 100, 2, 5),
        pd::enumeration(kLink, "Link", "Mode", 0, 2, 5, 0, kLinkCells),
        pd::numeric(kUnusedWet, "Unused Wet", "%", 0.0f, 0, 200, 0, 100),
        pd::numeric(kWet, "Wet", "%", 0.0f, 0, 100, 0, 100),
    };
    static_assert(pd::fitsColumns(kColumns, kParamCount));
    createParaSet(holder, setCount, kParamCount);
    // Without a set, row_ stays null and notify returns at its first check.
    if (!paraSet_) return;
    pd::declareSet(paraSet_, kColumns);
    // row_ must be set before the init notification below, because notify works from it and does
    // nothing while it is null.
    row_ = paraSet_->getRow(0);
    activateAndNotify(kNotifyInit);
}

void Gator6_c::init()
{
    PartGroup_c::init();
    // The step index, sample count and gains belong to the audio thread, so this only raises a
    // flag that the next pass takes in renderEffect.
    resetStepsPending_.store(true);
}

void Gator6_c::markInitialised()
{
    PartGroup_c::markInitialised();
    initPending_.store(true);
}

// Packs the pattern into one word, so the render pass reads it in a single atomic load and never
// sees half of an edit. Character k becomes bit k: the default "1010101010101010" gives 0x5555,
// steps 0, 2, 4 and so on.
uint16_t Gator6_c::patternMask(const Parameter_c& text)
{
    // At most the first 16 characters count; a step the text lacks is off.
    const char* s = text.storedText();
    uint16_t mask = 0;
    for (int k = 0; k < kSteps && s[k] != '\0'; ++k)
        if (s[k] == '1') mask = static_cast<uint16_t>(mask | (1u << k));
    return mask;
}

// Turns the parameter row into the values the audio thread reads. A tempo change recomputes only
// the step length, the one value here that depends on the tempo.
void Gator6_c::notify(int kind, int, int)
{
    if (!row_) return;
    const Parameter_c* r = row_;
    const float rate = getSampleRate();
    if (kind != kTempoChange)
    {
        wetBase_.store(r[kWet].getScaled() * 0.01f, kRelaxed);
        patternL_.store(patternMask(r[kStepsLeft]), kRelaxed);
        patternR_.store(patternMask(r[kStepsRight]), kRelaxed);
        // Smooth runs from 0 to 1, so b runs from 1 to 0.2 and its cube from 1 to 0.008. The cube
        // scales the gain speed down and the lookahead up: at 48000 Hz the lookahead grows from 12
        // samples to 1500.
        const float b = 1.0f - 0.8f * r[kSmooth].getScaled();
        const float b3 = b * b * b;
        smoothBase_.store(b3 * getSampleRateReciprocal() * 1000.0f, kRelaxed);
        lookahead_.store(safeDivide(0.001f, b3) * rate * 0.25f, kRelaxed);
    }
    stepBeats_ = static_cast<float>(noteSyncBeats(r[kFrequency].getValue()));
    // Half a beat at 120 BPM and 48000 Hz gives 0.5 * 60 / 120 * 48000 = 12000 samples per step.
    stepLength_.store(static_cast<float>(stepBeats_ * 60.0 * (1.0 / sharedTempoBpm()) * rate),
                      kRelaxed);
}

void Gator6_c::invertSteps(char* text)
{
    if (!text) return;
    for (char* c = text; *c != '\0'; ++c)
        *c = *c == '1' ? '0' : '1';
}

void Gator6_c::onParamChanged(int set, int parameter)
{
    Part_c::onParamChanged(set, parameter);
    Parameter_c* r = paraSet_ ? paraSet_->getRow(set) : nullptr;
    if (!r) return;
    const int mode = r[kLink].getValue();
    if (mode != kLinkOn && mode != kLinkInverted) return;
    char text[Parameter_c::kMaxTextLength + 1];
    auto copy = [&](int from, int to)
    {
        r[from].getText(text);
        if (mode == kLinkInverted) invertSteps(text);
        r[to].setText(text);
    };
    // With -1 both copies run, left to right first, so the left pattern wins. In inverted mode it
    // comes back inverted twice, which only turns characters other than "1" into "0": "1x10" gives
    // "0101" on the right and "1010" on the left.
    if (parameter == -1 || parameter == kStepsLeft) copy(kStepsLeft, kStepsRight);
    if (parameter == -1 || parameter == kStepsRight) copy(kStepsRight, kStepsLeft);
}

void Gator6_c::updateControls(const float* m)
{
    depth_ = std::clamp(wetBase_.load(kRelaxed) + 0.5f * m[0], 0.0f, 1.0f);
    const double slower = fastPow32(std::clamp(-m[1], -2.0f, 2.0f));
    // The cap holds however far the modulation input pushes the speed: a gain slope never aims at
    // more than an eighth of the remaining distance per sample.
    smooth_ = std::min(0.125f, static_cast<float>(smoothBase_.load(kRelaxed) * slower));
}

void Gator6_c::updateSteps(int counter)
{
    const float length = stepLength_.load(kRelaxed);
    // A step length of zero or less would make the division meaningless, so the last step is kept.
    if (length > 0.0f)
    {
        // The count is a double: in single precision it would stop advancing
        // after 2^30 samples and freeze the gate.
        const double position =
            static_cast<double>(static_cast<int>(lookahead_.load(kRelaxed)) + counter) + samplePos_;
        // The 0.1 lets a position just short of a boundary count as having reached it. With a
        // length of 12000 and a lookahead of 12, step 1 begins once rendered samples plus counter
        // reach 11988.
        const double steps = std::trunc((position + 0.1) / length);
        const int index = static_cast<int>(std::fmod(steps, static_cast<double>(kSteps)));
        stepIndex_ = index < 0 ? 0 : index;
    }
    const float off = (1.0f - depth_) * (1.0f - depth_);
    // The index is still -1 if no step was ever found; the check avoids a negative shift and plays
    // the off level.
    const bool inRange = stepIndex_ >= 0 && stepIndex_ < kSteps;
    const float gL = inRange && (patternL_.load(kRelaxed) >> stepIndex_ & 1u) ? 1.0f : off;
    const float gR = inRange && (patternR_.load(kRelaxed) >> stepIndex_ & 1u) ? 1.0f : off;
    // The distance to the step's level is measured once per tick and held, while the per-sample
    // code moves slope and gain.
    slopeTargetL_ = (gL - gainL_) * smooth_;
    slopeTargetR_ = (gR - gainR_) * smooth_;
}

void Gator6_c::renderEffect(int n)
{
    int sample = 0; // of this pass
    runEffectPass(
        *this, n,
        [&]
        {
            // This request clears the motion but keeps the gains; the step reset below also zeroes
            // the gains, so the gate then opens from silence.
            if (initPending_.exchange(false))
            {
                slopeL_ = slopeR_ = slopeTargetL_ = slopeTargetR_ = depth_ = 0.0f;
                smooth_ = smoothBase_.load(kRelaxed);
            }
            if (resetStepsPending_.exchange(false))
            {
                stepIndex_ = 0;
                samplePos_ = 0.0;
                gainL_ = gainR_ = slopeL_ = slopeR_ = 0.0f;
            }
        },
        [&](const EffectTick& tick)
        {
            const float m[kInputs] = {tick.input(0), tick.input(1)};
            updateControls(m);
            updateSteps(sample + 1);
        },
        [&](float inL, float inR, float& outL, float& outR)
        {
            // The gain is applied before it moves, so the first sample after a step reset is
            // silent.
            outL = inL * gainL_;
            outR = inR * gainR_;
            gainL_ += slopeL_;
            gainR_ += slopeR_;
            slopeL_ = 0.8f * slopeL_ + 0.2f * slopeTargetL_;
            slopeR_ = 0.8f * slopeR_ + 0.2f * slopeTargetR_;
            ++sample;
        });
    // The grid counts what was rendered; a pass that did not run adds nothing.
    samplePos_ += sample;
}
