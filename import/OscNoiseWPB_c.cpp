#include "import/OscNoiseWPB_c.h"

#include "platform/os/Rand15.h"
#include "shell/ParaSet_c.h"
#include "shell/Parameter_c.h"

namespace
{
float sNoiseTable[OscNoiseWPB_c::kTableSize] = {};
constexpr float kMinimumRateHz = 22000.0f;
} // namespace

OscNoiseWPB_c::OscNoiseWPB_c() : Generator_c(0)
{
    // Every construction draws the whole shared table anew.
    for (float& v : sNoiseTable)
        v = static_cast<float>(os::rand15()) * (2.0f / 32767.0f) - 1.0f;
}

OscNoiseWPB_c::~OscNoiseWPB_c() = default;

const float* OscNoiseWPB_c::noiseTable() { return sNoiseTable; }

void OscNoiseWPB_c::attach(Synth* synth, const float* levelStream)
{
    Generator_c::attach(synth, static_cast<uint8_t**>(nullptr));
    levelStream_ = levelStream;
    activateAndNotify(kNotifyInit);
}

void OscNoiseWPB_c::activate()
{
    active_ = levelStream_ != nullptr && paraSet_ != nullptr && sampleRateHz_ > kMinimumRateHz;
}

void OscNoiseWPB_c::declareParameters(ParaSet_c*& holder, int setCount)
{
    createParaSet(holder, setCount, kParamCount);
    if (paraSet_ != nullptr && !paraSet_->isDeclared())
    {
        Parameter_c* r = paraSet_->getRow(0);
        r[kVersion].defineNumeric("Version", nullptr, 0.0f, 200, 9900, 2, 200);
        r[kOnOff].defineOnOff("OffOn", 1);
        r[kMode].defineEnum("Mode", nullptr, kWhite, kBrown, 5, kWhite, "WhitePink Brown", nullptr);
        paraSet_->finishDeclaration();
        paraSet_->resetAll();
    }
    activateAndNotify(kNotifyInit);
}
