#include "import/OscAnalog3_c.h"

#include "shell/ParaSet_c.h"
#include "shell/Parameter_c.h"

namespace
{
constexpr float kMinimumRateHz = 22000.0f;
} // namespace

OscAnalog3_c::OscAnalog3_c() : Generator_c(0) {}

OscAnalog3_c::~OscAnalog3_c() = default;

void OscAnalog3_c::attach(Synth* synth, const float* levelStream, const float* pitchStream,
                          const float* pulseWidthStream)
{
    Generator_c::attach(synth, static_cast<uint8_t**>(nullptr));
    levelStream_ = levelStream;
    pitchStream_ = pitchStream;
    pulseWidthStream_ = pulseWidthStream;
}

void OscAnalog3_c::activate()
{
    active_ = levelStream_ != nullptr && pitchStream_ != nullptr && pulseWidthStream_ != nullptr &&
              sampleRateHz_ > kMinimumRateHz && paraSet_ != nullptr;
}

void OscAnalog3_c::declareParameters(ParaSet_c*& holder, int setCount)
{
    createParaSet(holder, setCount, kParamCount);
    if (paraSet_ == nullptr || paraSet_->isDeclared()) return;
    Parameter_c* r = paraSet_->getRow(0);
    r[kVersion].defineNumeric("Version", nullptr, 0.0f, 200, 9900, 2, 200);
    r[kOnOff].defineOnOff("OffOn", 1);
    r[kWaveform].defineNumeric("Waveform", "%", 0.0f, 0, 100, 2, 50);
    r[kPulseWidth].defineNumeric("PulseWidth", "%", 0.0f, 5, 100, 2, 100);
    r[kUnusedMode].defineEnum("Unused Mode", nullptr, 0, 2, 1, 2, "XA0", nullptr);
    r[kOctave].defineNumeric("Octave", nullptr, 0.0f, -2, 7, 0, 0);
    r[kSemitone].defineNumeric("Semitone", nullptr, 0.0f, -11, 11, 0, 0);
    r[kTrack].defineOnOff("Track", 1);
    r[kCent].defineNumeric("Cent", "cent", 0.0f, -99, 99, 0, 0);
    // Index 9 stays undeclared.
    r[kUnused10].defineNumeric("", "%", 0.0f, 50, 150, 2, 100);
    r[kUnused11].defineNumeric("", "%", 0.0f, 1, 3, 0, 2);
    r[kSpread].defineNumeric("Spread", "cent", 4.0f, 0, 5000, 2, 0);
    r[kFreeRun].defineOnOff("FreeRun", 0);
    r[kSubOscVolume].defineNumeric("SubOsc Vol", "%", 0.0f, 0, 100, 2, 0);
    paraSet_->finishDeclaration();
    paraSet_->resetAll();
}
