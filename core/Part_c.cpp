/*
 * Connects one module to its parameter set, its current note and the render side. Setters store
 * into the set and then call onParamChanged, which tells the host and moves coupled parameters. A
 * note start caches the row and derives the key and velocity factors that the apply functions use
 * later. Buffers are handed over through pending atomics, which beginBlock picks up. The stop
 * functions clear a flag and then wait for the busy flag to drop, so shared buffers may change
 * only after they return.
 */
#include "core/Part_c.h"

#include "core/NoteFreqTable_c.h"
#include "platform/os/Clock.h"
#include "platform/os/ProcessFence.h"
#include "services/FilePath_c.h"
#include "services/SafeDivide.h"
#include "core/ModuleHost.h"
#include "core/NoteLengths.h"
#include "core/ParaSetMCFACT_c.h"
#include "core/ParaSet_c.h"
#include "core/Parameter_c.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace
{

constexpr float kReferenceRateHz = 44100.0f;
constexpr float kMaxScaledValue = 1e9f;

} // namespace

Part_c::Part_c() = default;

Part_c::~Part_c()
{
    // Only the module that created the set deletes it. Modules that found the holder filled share
    // the same set, so they must not use it once the creator is gone.
    if (ownsParaSet_) delete paraSet_;
}

// ------------------------------------------------------------ group operations

void Part_c::setSampleRate(float rateHz)
{
    // The base call stores the rate and updates the children first, so they are ready before this
    // module's own notification.
    PartGroup_c::setSampleRate(rateHz);
    twoOverRate_ = safeDivide(2.0f, rateHz);
    // Below 11000 Hz the three ratios keep their previous values. At 88200 Hz downRatio_ is 0.5,
    // upRatio_ is 2 and smoothingFactor_ is about 0.525; at 22050 Hz they are 1, 0.5 and 1.
    if (rateHz >= kLowestUsableRateHz)
    {
        downRatio_ = std::min(1.0f, kReferenceRateHz / rateHz);
        upRatio_ = rateHz / kReferenceRateHz;
        smoothingFactor_ = std::pow(downRatio_, 0.93f);
    }
    // Comes last so that a handler reads the new rate values. It also sets the active flag again
    // after deactivateAndWait.
    activateAndNotify(kNotifySampleRate);
}

void Part_c::suspend()
{
    PartGroup_c::suspend();
    if (active_) onSuspend();
}

// Replaces the group version without calling it, so it resets this module's own sets and does not
// descend to the children.
void Part_c::prepareReset()
{
    if (paraSet_) paraSet_->resetAll();
}

void Part_c::noteOn(int row, Note_c note, int flag, int extra)
{
    // Children start before this module. Its own startNote runs without a test of the enabled
    // flag, because the group walk makes that test before calling a child.
    PartGroup_c::noteOn(row, note, flag, extra);
    startNote(row, note, flag);
}

void Part_c::noteOff(int row, Note_c note)
{
    PartGroup_c::noteOff(row, note);
    noteActive_ = false;
}

// ------------------------------------------------------ identity and parameters

void Part_c::attach(ModuleHost* host, NoteFreqTable_c* tuning)
{
    if (!host) return;
    owner_ = host;
    const uint32_t code = getTypeId();
    // Unpacks the code from the top byte down, so 0x41424344 becomes "ABCD".
    for (int k = 0; k < 4; ++k)
        typeText_[k] = static_cast<char>(code >> (24 - 8 * k));
    typeText_[4] = 0;
    tuning_ = tuning;
}

void Part_c::createParaSet(ParaSet_c*& holder, int setCount, int paramsPerSet)
{
    // The holder is shared by reference: the first module to arrive creates the set and owns it,
    // and later ones adopt it, whatever counts they pass.
    if (!holder)
    {
        holder = new ParaSet_c(getTypeId(), setCount, paramsPerSet);
        ownsParaSet_ = true;
    }
    paraSet_ = holder;
}

// Shares and owns as createParaSet does, but creates another class of set. A holder already filled
// is used as it is.
void Part_c::createScrambledParaSet(ParaSet_c*& holder, int setCount, int paramsPerSet)
{
    if (!holder)
    {
        holder = new ParaSetMCFACT_c(getTypeId(), setCount, paramsPerSet);
        ownsParaSet_ = true;
    }
    paraSet_ = holder;
}

void Part_c::resetParamSets(int from, int to)
{
    if (!paraSet_) return;
    // The range applies to this module's set only; prepareReset takes no range.
    for (int k = 0; k < childCount_; ++k)
        if (children_[k]) children_[k]->prepareReset();
    paraSet_->resetSets(from, to);
    // Notifications start once the whole range is reset, so no handler sees a half-reset range.
    // The bounds are cut to the existing sets: from -2 to 500 with 440 sets visits 0 to 439.
    for (int s = std::max(from, 0), end = std::min(to, paraSet_->getSetCount()); s < end; ++s)
        onParamChanged(s, -1);
}

void Part_c::declareParameters(ParaSet_c*&, int) {}
void Part_c::declareGlobalParameters(ParaSet_c*&) {}

int64_t Part_c::getChunkSize(int set) const
{
    return paraSet_ ? paraSet_->sizeOfSet(set) : 0;
}

int64_t Part_c::writeChunk(uint8_t* block, int set) const
{
    return paraSet_ ? paraSet_->writeSet(block, set) : 0;
}

Parameter_c* Part_c::getParam(int set, int index) const
{
    return paraSet_ ? paraSet_->getParam(set, index) : nullptr;
}

Parameter_c* Part_c::getParamRow(int set) const
{
    return paraSet_ ? paraSet_->getRow(set) : nullptr;
}

void Part_c::setNormalized(int set, int index, float x)
{
    if (!paraSet_) return;
    // The value is stored before the notification, so handlers read the new one. The other setters
    // that notify keep this order.
    paraSet_->setNormalized(set, index, x);
    onParamChanged(set, index);
}

void Part_c::setInt(int set, int index, int v)
{
    if (!paraSet_) return;
    paraSet_->setInt(set, index, v);
    onParamChanged(set, index);
}

void Part_c::setBool(int set, int index, bool on)
{
    if (!paraSet_) return;
    paraSet_->setBool(set, index, on);
    onParamChanged(set, index);
}

void Part_c::setText(int set, int index, const char* text)
{
    if (!paraSet_) return;
    paraSet_->setText(set, index, text);
    onParamChanged(set, index);
}

void Part_c::setString(int set, int index, const std::string& text)
{
    if (!paraSet_) return;
    paraSet_->setString(set, index, text);
    onParamChanged(set, index);
}

void Part_c::setPath(int set, int index, const FilePath_c& path)
{
    if (!paraSet_) return;
    paraSet_->setPath(set, index, path);
    onParamChanged(set, index);
}

void Part_c::getPath(int set, int index, FilePath_c& out) const
{
    // Cleared first, so a module without a set returns a default path and not the caller's old
    // one.
    out = FilePath_c();
    if (paraSet_) paraSet_->getPath(set, index, out);
}

float Part_c::getNormalized(int set, int index) const
{
    return paraSet_ ? paraSet_->getNormalized(set, index) : 0.0f;
}

void Part_c::setMax(int set, int index, int v)
{
    // A range change does not call onParamChanged; a caller that needs listeners to react must
    // notify them itself.
    if (paraSet_) paraSet_->setMax(set, index, v);
}

void Part_c::setMin(int set, int index, int v)
{
    if (paraSet_) paraSet_->setMin(set, index, v);
}

float Part_c::getFloat(int set, int index) const
{
    return paraSet_ ? paraSet_->getFloat(set, index) : 0.0f;
}

int Part_c::getInt(int set, int index) const
{
    return paraSet_ ? paraSet_->getInt(set, index) : 0;
}

bool Part_c::isOn(int set, int index) const
{
    return paraSet_ && paraSet_->isOn(set, index);
}

float Part_c::calcNormalized(int set, int index) const
{
    return paraSet_ ? paraSet_->calcNormalized(set, index) : 0.0f;
}

int Part_c::indexOfName(int set, int index, const char* text) const
{
    return paraSet_ ? paraSet_->indexOfName(set, index, text) : 0;
}

float Part_c::getGain(int set, int index) const
{
    return paraSet_ ? paraSet_->getGain(set, index) : 0.0f;
}

void Part_c::getText(int set, int index, char* buffer) const
{
    // Without a set the buffer stays untouched, so the caller must fill it beforehand. The
    // std::string getters clear their output instead.
    if (paraSet_) paraSet_->getText(set, index, buffer);
}

void Part_c::getString(int set, int index, std::string& out) const
{
    out.clear();
    if (paraSet_) paraSet_->getString(set, index, out);
}

void Part_c::getUnit(int set, int index, char* buffer) const
{
    if (paraSet_) paraSet_->getUnit(set, index, buffer);
}

void Part_c::formatValue(int set, int index, float x, std::string& out) const
{
    out.clear();
    if (paraSet_) paraSet_->formatValue(set, index, x, out);
}

void Part_c::formatCurrent(int set, int index, std::string& out) const
{
    out.clear();
    if (paraSet_) paraSet_->formatCurrent(set, index, out);
}

void Part_c::getName(int set, int index, char* buffer) const
{
    if (paraSet_) paraSet_->getName(set, index, buffer);
}

float Part_c::getStepSize(int index, int direction) const
{
    return paraSet_ ? paraSet_->getStepSize(index, direction) : 0.0f;
}

void Part_c::setParamsLocked(bool locked)
{
    if (paraSet_) paraSet_->setLocked(locked);
}

void Part_c::copyParamTo(int set, int changed, int source, Part_c* target, int targetIndex)
{
    // A changed index of -1 stands for the whole set and also copies. Copying the normalized
    // position lets source and target have different ranges.
    if (target && (changed == -1 || changed == source))
        target->setNormalized(set, targetIndex, getNormalized(set, source));
}

// ------------------------------------------------------- changes and couplings

void Part_c::onParamChanged(int set, int parameter)
{
    // A whole-set change reaches the children even while this module is inactive or has no host;
    // everything below needs both.
    if (parameter == -1) paramsChanged(set);
    if (!active_ || !owner_) return;
    // Every module of this one's row hears of the change.
    owner_->notifyObjectsOfSet(ModuleHost::kNotifyChange, set, this, parameter);
    // Couplings react to single changes only, so loading a whole set keeps both values of a pair
    // as loaded.
    if (parameter < 0) return;
    for (int k = 0; k < kCouplings; ++k)
        if (couplingFirst_[k] == parameter || couplingSecond_[k] == parameter)
            applyCoupling(set, parameter, couplingFirst_[k], couplingSecond_[k],
                          couplingInverted_[k]);
}

void Part_c::setCoupling(int place, int first, int second, bool inverted)
{
    place = std::clamp(place, 0, kCouplings - 1);
    couplingFirst_[place] = first;
    couplingSecond_[place] = second;
    couplingInverted_[place] = inverted;
}

void Part_c::applyCoupling(int set, int changed, int first, int second, bool inverted)
{
    // An unused coupling holds -1 in both places and is dropped here.
    if (!paraSet_ || changed < 0 || second < 0 || !paraSet_->getRow(set)) return;
    const Parameter_c* follower = paraSet_->getParam(set, second);
    // The follower's minimum is the position in which the coupling is off.
    if (follower->getValue() <= follower->getMin()) return;
    if (changed == first)
    {
        // The follower has n positions, and the lowest is kept for "off". With a linear range of 0
        // to 100, l is 1/101: a leader at 0 puts the follower at about 0.99, which maps to 1, so
        // following never switches the coupling off. Working in double keeps a wide range from
        // overflowing int.
        const double n = static_cast<double>(follower->getMax()) - follower->getMin() + 1.0;
        const float l = static_cast<float>(1.0 / n);
        float y = paraSet_->getNormalized(set, first);
        if (inverted) y = 1.0f - y;
        // Writes to the set directly. This module's own setter would call onParamChanged again and
        // bounce the change between the two parameters.
        paraSet_->setNormalized(set, second, l + (1.0f - l) * y);
        reportCoupledChange(set, second);
    }
    else if (changed == second && first >= 0)
    {
        float y = paraSet_->getNormalized(set, second);
        if (inverted) y = 1.0f - y;
        paraSet_->setNormalized(set, first, y);
        reportCoupledChange(set, first);
    }
}

void Part_c::reportCoupledChange(int set, int parameter)
{
    if (!owner_) return;
    owner_->notifyModuleParameters(this, parameter, set, false, true);
    owner_->notifyObjectsOfSet(ModuleHost::kNotifyChange, set, this, parameter);
}

void Part_c::connectSideBuffers(int row)
{
    if (owner_) owner_->evaluatePatchRoutesFor(this, row);
}

// ------------------------------------------------------------ modulation pairs

void Part_c::setModRouting(const int* list)
{
    // A null list leaves no pairs, which turns the three routing functions below into no-ops.
    pairList_.clear();
    if (!list) return;
    // The loop tests after storing, so the negative terminator is copied too: 4, 9, -1 gives three
    // entries.
    do
        pairList_.push_back(*list);
    while (*list++ >= 0);
}

void Part_c::applyModRouting(int set, bool direction)
{
    if (!paraSet_ || !paraSet_->getRow(set)) return;
    // For entry 4, a true direction copies parameter 4 into 5 and false copies 5 into 4, limited
    // to the receiver's range. Both indices must exist in the row. Nothing is notified here.
    for (int f : pairList_)
    {
        if (f < 0) break;
        if (direction)
            paraSet_->getParam(set, f + 1)->setIntClamped(paraSet_->getInt(set, f));
        else
            paraSet_->getParam(set, f)->setIntClamped(paraSet_->getInt(set, f + 1));
    }
}

void Part_c::snapshotModRouting(int set, bool direction)
{
    // Cleared before the tests, so a missing row leaves nothing for a later restore to write.
    snapshot_.clear();
    if (!paraSet_ || !paraSet_->getRow(set)) return;
    for (int f : pairList_)
    {
        if (f < 0) break;
        // Saves the side that applyModRouting overwrites for the same direction. Take the snapshot
        // before applying, and restore with the same direction and an unchanged list.
        snapshot_.push_back(paraSet_->getInt(set, f + (direction ? 1 : 0)));
    }
}

void Part_c::restoreModRouting(int set, bool direction)
{
    if (!paraSet_ || !paraSet_->getRow(set)) return;
    // The snapshot has no terminator and may be empty, so both lengths bound the loop.
    for (size_t k = 0; k < pairList_.size() && k < snapshot_.size(); ++k)
    {
        if (pairList_[k] < 0) break;
        paraSet_->getParam(set, pairList_[k] + (direction ? 1 : 0))->setIntClamped(snapshot_[k]);
    }
}

// ------------------------------------------------------------------ note start

void Part_c::startNote(int row, Note_c note, int)
{
    row = std::clamp(row, 0, kMaxRows - 1);
    note.clamp();
    // Must be stored before side buffers are requested below, because setPendingSideBuffersFor
    // ignores any row but this one.
    rowIndex_ = row;
    note_.key = note.key;
    note_.velocity = note.velocity;
    // The factor is 1/96: key 60 gives 0, key 108 gives 0.5 and key 12 gives -0.5.
    keyTracking_ = static_cast<float>(note.key - 60) * 0.010416667f;
    // p(x)^4 is close to 2^x: 0.25 at velocity 0, 1 in the middle, 4 at 127.
    const float x = static_cast<float>(note.velocity) * 0.031496f - 2.0f;
    // The cubic approximates 2^(x/4), and squaring twice raises it to the fourth power. At
    // velocity 127, x is 2, p about 1.416 and the factor about 4.02.
    const double p =
        ((0.000837907344980747 * x + 0.0155045803798573) * x + 0.173804692740267) * x + 1.0;
    const double p2 = p * p;
    velocityFactor_ = static_cast<float>(p2 * p2);
    // The row pointer is cached for the note and is null when the module has no set.
    currentRow_ = paraSet_ ? paraSet_->getRow(row) : nullptr;
    if (wantsSideBuffers_ && !sideBuffersGiven_) connectSideBuffers(row);
    std::fill(std::begin(noteValues_), std::end(noteValues_), 0.0f);
    noteActive_ = true;
}

float* Part_c::getNoteValue(int i)
{
    return i >= 0 && i < kNoteValues ? &noteValues_[i] : nullptr;
}

float Part_c::applyKeyTracking(float& value, float amount) const
{
    // With amount 1 the value follows the keyboard exactly: key 72 gives tracking 0.125, exponent
    // 1 and factor 2.
    const float factor = std::exp2(amount * keyTracking_ * 8.0f);
    value *= factor;
    return factor;
}

float Part_c::applyVelocity(float& value, float amount) const
{
    const float k = velocityFactor_;
    // Negative amounts mirror positive ones. With k = 4, amount 0.5 multiplies by 2.5 and -0.5
    // divides by 2.5; amount 0 divides by 1 and changes nothing.
    const float scaled = amount > 0.0f ? ((k - 1.0f) * amount + 1.0f) * value
                                       : safeDivide(value, -(k - 1.0f) * amount + 1.0f);
    value = std::clamp(scaled, 0.0f, kMaxScaledValue);
    return scaled;
}

// ---------------------------------------------------- buffers and the handshake

void Part_c::setPendingSideBuffers(InBuffer2_c* sideInput, InBuffer2_c* sideOutput)
{
    pendingSideInput_.store(sideInput);
    pendingSideOutput_.store(sideOutput);
    // Tells startNote that it need not ask the host again. The buffers become active at the next
    // beginBlock.
    sideBuffersGiven_ = true;
}

void Part_c::setPendingSideBuffersFor(int row, InBuffer2_c* sideInput, InBuffer2_c* sideOutput)
{
    // Buffers meant for another row are dropped. The given flag is not set here, so a later note
    // start may ask again.
    if (row != rowIndex_) return;
    pendingSideInput_.store(sideInput);
    pendingSideOutput_.store(sideOutput);
}

void Part_c::stopAndWait()
{
    // The store must come before the fence and the wait; otherwise a block could start unseen.
    // Calling this between beginBlock and endBlock on the same thread would never return.
    enabled_.store(false);
    os::heavyFence();
    while (busy_.load())
        os::sleepMs(5);
}

void Part_c::deactivateAndWait()
{
    // The enabled flag stays set, so beginBlock still succeeds; a pass must test the active flag
    // itself before it touches the buffers.
    active_.store(false);
    os::heavyFence();
    while (busy_.load())
        os::sleepMs(5);
}

void Part_c::requestReset()
{
    // Ends a stopAndWait. Blocks may start again from here on, even while the notification is
    // still running.
    enabled_.store(true);
    notify(kNotifyInit, -1, -1);
}

void Part_c::notifyChange()
{
    if (enabled_.load() && active_) notify(kNotifyChange, -1, -1);
}

// --------------------------------------------------------------- time and pitch

int Part_c::timeConstantSamples(const Parameter_c* row, int timeIndex, int syncIndex,
                                int limit) const
{
    if (!row || sampleRateHz_ <= kLowestUsableRateHz || timeIndex < 0 || syncIndex < 0) return 0;
    const Parameter_c& sync = row[syncIndex];
    double samples;
    // A sync value at its minimum means free time, read in milliseconds: 10 ms at 48000 Hz is
    // 480.25, cut to 480. The added 0.25 keeps a product that lands just under a whole number from
    // losing a sample.
    if (sync.getValue() > sync.getMin())
        samples = noteSyncSeconds(sync.getValue()) * sampleRateHz_ + 0.25;
    else
        samples = row[timeIndex].getScaled() * sampleRateHz_ * 0.001f + 0.25f;
    // Clamped before the cast, because converting a double outside the int range is undefined.
    int n = static_cast<int>(std::clamp(samples, 0.0, 2147483647.0));
    // Halving never reaches a negative limit: stop at zero.
    while (n > limit && n > 0)
        n /= 2;
    return n;
}

float Part_c::noteToFrequency(float note) const
{
    // Without a tuning table every note yields 440 Hz, and frequencyToNote likewise answers 60.
    return tuning_ ? tuning_->noteToFreq(note) : 440.0f;
}

int Part_c::frequencyToNote(float frequencyHz) const
{
    return tuning_ ? tuning_->freqToNote(frequencyHz) : 60;
}

int Part_c::trackPeak(float sample)
{
    // The returned count includes this sample and starts at 1 in each window.
    const int count = ++peakCount_;
    peak_ = std::max(peak_, std::fabs(sample));
    // A window lasts one second of samples. At its end the peak falls to a small floor, never to
    // zero; while the rate is still -1 this happens on every call.
    if (static_cast<float>(peakCount_) >= sampleRateHz_)
    {
        peak_ = 1e-5f;
        peakCount_ = 0;
    }
    return count;
}

std::unique_ptr<float[]> Part_c::allocSampleBuffer(int n)
{
    if (n < 0) return nullptr;
    // Widened before the addition, so a large n cannot overflow int. Even n = 0 gives 17 floats.
    const size_t size = static_cast<size_t>(n) + 17;
    std::unique_ptr<float[]> buffer(new (std::nothrow) float[size]);
    // The last float stays uninitialised, so it must be written before it is read. A failed
    // allocation skips the fill and returns null.
    if (buffer) std::fill(buffer.get(), buffer.get() + size - 1, 0.0f);
    return buffer;
}
