// VeltranaTone_c: assembly, binding and note start of the voice; the
// control loop is in VeltranaToneControl.cpp.
#include "engine/VeltranaTone_c.h"

#include "engine/VeltranaInst_c.h"
#include "engine/VoiceHost_c.h"
#include "platform/os/Rand15.h"
#include "core/ParaSet_c.h"
#include "core/Parameter_c.h"
#include "core/SynGlo_c.h"
#include "shell/Synth.h"

#include <algorithm>
#include <cmath>

namespace
{
// Scales of the per-oscillator drifts at the lowest "Exactness".
constexpr float kPitchDriftScale = 0.0125f;
constexpr float kCutoffDriftScale = 0.175f;
constexpr float kResonanceDriftScale = 0.4f;
constexpr float kVolumeDriftScale = 1.25f;
constexpr float kPanDriftScale = 0.625f;
// The highest global index the voice reads is 65, so a usable row has at least 66 parameters. A
// parameter added to GlobalParam above that index must raise this bound too.
constexpr int kGlobalParamsNeeded = VeltranaTone_c::kGloGlideRandom + 1;
constexpr int kMatrixParamsNeeded = VeltranaTone_c::kMatrixDestFirst + Tone_c::kSlotCount;

// Maps a 15-bit draw linearly onto -1..1: 0 gives -1 and 32767 gives +1.
float drawBipolar()
{
    return static_cast<float>(os::rand15()) * 2.0f / 32767.0f - 1.0f;
}

// True for entry 0 of each oscillator (ids 0, 11, 22 and 33) and for the main pitch, 80. The id >=
// 0 test matters because a negative multiple of 11 also has remainder 0.
bool isPitchDestination(int id)
{
    return id == VeltranaTone_c::kDstMainPitch ||
           (id >= 0 && id < VeltranaTone_c::kDstFilterFirst &&
            id % VeltranaTone_c::kDstOscStride == 0);
}

const Parameter_c* rowWithAtLeast(Part_c* module, int part, int params)
{
    // A set shorter than the caller's highest index counts as no row at all, so callers need a
    // single null test before indexing.
    if (module == nullptr || module->getParaSet() == nullptr ||
        module->getParaSet()->getParamsPerSet() < params)
        return nullptr;
    return module->getParamRow(part);
}
} // namespace

VeltranaTone_c::VeltranaTone_c() : Tone_c(false)
{
    // Places run on across the groups: LFOs 0..4, envelopes 5..16, glide 17, generator 18.
    int place = 0;
    for (LFO5_c& l : lfos_)
        addChild(place++, &l);
    for (int e = 0; e < kEnvelopes; ++e)
    {
        envelopes_[e].setAmp(e < kFirstCutEnvelope);
        addChild(place++, &envelopes_[e]);
    }
    addChild(place++, &glide_);
    addChild(place++, &generator_);
    glide_.coupleParamsInverted(0, RampGlide_c::kTime, RampGlide_c::kTimeSync);

    for (int i = 0; i < kLfos; ++i)
        lfos_[i].bindOutputs(&modValue_[i], &modIncrement_[i], &modCount_[i]);
    // Envelope outputs follow the five LFO lanes, so envelope 11 writes lane 16 and the glide
    // takes lane 17.
    for (int e = 0; e < kEnvelopes; ++e)
        envelopes_[e].bindOutputs(&modValue_[kLfos + e], &modIncrement_[kLfos + e],
                                  &modCount_[kLfos + e]);
    glide_.bindOutputs(&modValue_[kGlideModulator], &modIncrement_[kGlideModulator],
                       &modCount_[kGlideModulator]);
    // 18 modulators round up to 20 lanes. Lanes 18 and 19 would otherwise keep a count of 0 and
    // look due on each pass over the counts.
    for (int m = kModulators; m < kModulatorLanes; ++m)
        modCount_[m] = kNeverDue;
    registerRouting();
}

VeltranaTone_c::~VeltranaTone_c() = default;

// Sources and destinations are registered by address, so the routings reach the members directly.
// The part's controller sources are added later by bindInstrumentSources, which needs a part
// context.
void VeltranaTone_c::registerRouting()
{
    setModSource(kSrcNote, &glidable_[kGlideNote], false, false, false);
    setModSource(kSrcVelocity, &glidable_[kGlideVelocity], false, false, false);
    setModSource(kSrcArpVelocity, &glidable_[kGlideArpVelocity], false, false, false);
    setModSource(kSrcArpTranspose, &glidable_[kGlideArpTranspose], false, false, false);
    setModSource(kSrcArpLength, &glidable_[kGlideArpLength], false, false, false);
    for (int i = 0; i < kLfos; ++i)
        setModSource(kSrcFirstLfo + i, &modValue_[i], false, false, false);
    for (int e = 0; e < kEnvelopes; ++e)
        setModSource(kSrcFirstEnvelope + e, &modValue_[kLfos + e], false, true, false);
    setModSource(kSrcGlideCurve, &modValue_[kGlideModulator], false, false, false);
    setModSource(kSrcRandomBipolar, &glidable_[kGlideRandomBipolar], false, false, false);
    setModSource(kSrcRandomUnipolar, &glidable_[kGlideRandomUnipolar], false, true, false);
    setModSource(kSrcAlternate, &glidable_[kGlideAlternate], false, false, false);
    setModSource(kSrcConstant, &constantOne_, true, true, false);

    // Ids run oscillator by oscillator, while the working block runs entry by entry. Id 13 is
    // entry 2 of oscillator 1 and lives in work_[4 * 2 + 1], that is work_[9]; osc() and filter()
    // hide the difference.
    for (int k = 0; k < kOscillators; ++k)
    {
        for (int j = 0; j < kDstOscStride; ++j)
            setModDestination(kDstOscFirst + kDstOscStride * k + j, &osc(k, j),
                              j != kOscVolume && j != kOscGain, false);
        for (int j = 0; j < kDstFilterStride; ++j)
            setModDestination(kDstFilterFirst + kDstFilterStride * k + j, &filter(k, j),
                              j != kFilVolume, false);
    }
    setModDestination(kDstMainPitch, &work(kDstMainPitch), true, false);
    setModDestination(kDstMainVolume, &work(kDstMainVolume), false, false);
    setModDestination(kDstMainPan, &work(kDstMainPan), true, false);
    setModDestination(kDstMainRouteBal, &work(kDstMainRouteBal), true, false);
    for (int i = 0; i < kLfos; ++i)
        setModDestination(kDstFirstLfoSpeed + i, &work(kDstFirstLfoSpeed + i), true, false);
    // Stage ids 89..148 point into the envelopes' own note values, not into the working block.
    // Block entry 89 belongs to "Arp Gate", so work() must not be called with a stage id.
    for (int e = 0; e < kEnvelopes; ++e)
        for (int s = 0; s < 5; ++s)
            setModDestination(kDstFirstEnvelopeStage + 5 * e + s, envelopes_[e].getNoteValue(s),
                              true, true);
    setModDestination(kDstGlideTime, glide_.getNoteValue(0), true, true);
    // Slot amounts are destinations themselves, which lets one matrix slot modulate another's
    // amount; computeDoubledAmounts has to follow such chains.
    for (int s = 0; s < kSlotCount; ++s)
        setModDestination(kDstFirstAmount + s, amountPointer(s), true, false);
    setModDestination(kDstArpGate, &work(kDstArpGate), true, false);
    // The matrix points these at the voice's auxiliary values when it binds
    // an effect parameter.
    for (int j = 0; j < kSlotCount; ++j)
        setModDestination(kDstFirstEffect + j, nullptr, true, false);
}

void VeltranaTone_c::bindVoice(VoiceHost_c* plugin, Part_c* global, int voiceIndex)
{
    VeltranaInst_c* instrument = plugin != nullptr ? plugin->voiceInstrument() : nullptr;
    Synth* synth = plugin != nullptr ? plugin->voiceSynth() : nullptr;
    // Returns before any member is written, so a failed bind leaves an earlier binding as it was.
    if (instrument == nullptr || synth == nullptr) return;
    host_ = plugin;
    instrument_ = instrument;
    globalModule_ = global;
    boundIndex_ = voiceIndex;
    // bindRouting reads host_, globalModule_ and boundIndex_, so it can run only after they are
    // set.
    bindRouting();

    WaveROMVeltrana_c* waves[VoiceHost_c::kWaves];
    for (int k = 0; k < VoiceHost_c::kWaves; ++k)
        waves[k] = plugin->voiceWave(k);
    for (int k = 0; k < kOscillators; ++k)
        waves_[k] = k < VoiceHost_c::kWaves ? waves[k] : nullptr;
    InBuffer2_c* buses[VoiceHost_c::kVoiceBuses];
    for (int i = 0; i < VoiceHost_c::kVoiceBuses; ++i)
        buses[i] = plugin->voiceBus(i);
    // The generator reads the voice's own streams, but gets null unless the shared set has been
    // given, so setTickStreams has to come before this call.
    generator_.bindInputs(synth, waves, streams_ != nullptr ? ownStreams_.data() : nullptr,
                          kTickStreamFloats, buses, plugin->crossModFlags());
    glide_.bindPlugin(synth, &glideFraction_);
    for (int i = 0; i < kLfos; ++i)
        lfos_[i].bindRandomSource(i, instrument);

    TonePartContext context;
    // Part 0 serves until a note arrives; startNote registers the sources again for the note's own
    // part.
    if (partContext(0, context)) bindInstrumentSources(context);
    takeRows();
}

void VeltranaTone_c::bindRouting()
{
    // A new binding may change what the block pass reads and writes, so its kept results no longer
    // count.
    passKept_ = false;
    // The set may still be null here. startNote and bindSources bind again as long as owner_ is
    // null.
    ParaSet_c* set = globalModule_ != nullptr ? globalModule_->getParaSet() : nullptr;
    // Both sizes are in bytes: the 90 floats of the working block make 360.
    bind(moduleHostOf(host_->voiceSynth()), set, boundIndex_, saved_, work_,
         static_cast<int>(sizeof(work_)), static_cast<int>(sizeof(float)) * kSlotCount);
}

void VeltranaTone_c::bindInstrumentSources(const TonePartContext& context)
{
    bindControllerSources(context, kSrcModWheel, kSrcModWheelSub, kSrcAftertouch,
                          kSrcAftertouchSub);
    setModSource(kSrcPitchWheel, context.bend, true, false, false);
    setModSource(kSrcPitchWheelUp, context.bendUp, true, true, false);
    setModSource(kSrcPitchWheelDown, context.bendDown, true, true, false);
    for (int i = 0; i < 4; ++i)
        setModSource(kSrcFirstCc + i, context.cc[i], false, false, false);
    panSource_ = context.pan;
    bendSource_ = context.bend;
}

const Parameter_c* VeltranaTone_c::globalRow() const
{
    return rowWithAtLeast(globalModule_, partIndex_, kGlobalParamsNeeded);
}

const Parameter_c* VeltranaTone_c::matrixRow() const
{
    return rowWithAtLeast(host_ != nullptr ? host_->matrixModule() : nullptr, partIndex_,
                          kMatrixParamsNeeded);
}

// The rows depend on partIndex_, except the synth settings, which use row 0 for any part. Each may
// come out null.
void VeltranaTone_c::takeRows()
{
    noteGlobal_ = globalRow();
    noteMatrix_ = matrixRow();
    const SynGlo_c* settings = owner_ != nullptr ? owner_->getSynthSettings() : nullptr;
    tuneRow_ = settings != nullptr ? settings->getParamRow(0) : nullptr;
}

float VeltranaTone_c::ownValue(int glidable) const
{
    switch (glidable)
    {
    case kGlideNote:
        return keyFrom60;
    case kGlideVelocity:
        return velocityBipolar;
    case kGlideAlternate:
        return alternate;
    case kGlideRandomUnipolar:
        return randomUnipolar;
    case kGlideRandomBipolar:
        return randomBipolar;
    // The three arpeggiator sources, 5..7, become the instrument's indices 0..2;
    // kGlideArpTranspose, 6, asks for value 1.
    default:
        return instrument_ != nullptr ? instrument_->getArpModValue(glidable - kGlideArpVelocity)
                                      : 0.0f;
    }
}

void VeltranaTone_c::resetSourceGlides()
{
    for (int i = 0; i < kGlidables; ++i)
    {
        glidable_[i] = ownValue(i);
        glidableIncrement_[i] = 0.0f;
    }
    // Maps -1..1 onto 0..1, so -0.5 becomes 0.25. This copy is derived and must be recomputed
    // wherever the velocity source changes.
    unipolarVelocity_ = (glidable_[kGlideVelocity] + 1.0f) * 0.5f;
}

void VeltranaTone_c::bindSources(int part)
{
    if (host_ == nullptr || instrument_ == nullptr || globalModule_ == nullptr) return;
    if (owner_ == nullptr) bindRouting();
    TonePartContext context;
    if (partContext(part, context)) bindInstrumentSources(context);
}

void VeltranaTone_c::startNote(int part, NoteC_c note, bool reuse, bool legato)
{
    // Cleared ahead of the early returns, so even a note that gets no further forces a full block
    // pass.
    passKept_ = false;
    if (host_ == nullptr || instrument_ == nullptr || globalModule_ == nullptr) return;
    // The plug-in may declare its global set only after binding its voices.
    if (owner_ == nullptr) bindRouting();
    VeltranaInst_c& inst = *instrument_;

    // Where the note glides from: the channel's previous voice and key.
    const bool tied = inst.isLegatoTrigger();
    const bool firstNote = inst.isChannelFirstNote(note.channel);
    Tone_c* previous = nullptr;
    inst.getChannelVoice(note.channel, &previous, nullptr);
    // The cast gives null both for no previous voice and for one of another type. The result may
    // also be this very voice, which the source handling below depends on.
    glideFrom_ = dynamic_cast<VeltranaTone_c*>(previous);
    // The channel's own previous key: its voice may since play another
    // channel's note.
    const int previousKey = inst.getChannelKey(note.channel);
    // Without a usable previous voice or key the note glides from its own key, a distance of zero:
    // previous key 60 and new key 67 give 60, previous key -1 gives 67.
    const int fromKey = glideFrom_ != nullptr && previousKey >= 0 ? previousKey : note.key;
    setupPending_ = true;
    glide_.setFromKey(fromKey, !firstNote || tied);
    for (LFO5_c& l : lfos_)
        l.setKeepRunning(inst.isMonoLegato());

    TonePartContext context;
    // A note that stops here, or at a missing global row, never reaches the line that clears
    // ended_.
    if (!partContext(part, context)) return;
    bindInstrumentSources(context);

    Tone_c::startNote(part, note, reuse, legato);
    takeRows();
    const Parameter_c* global = noteGlobal_;
    if (global == nullptr) return;
    const Parameter_c* matrix = noteMatrix_;
    // Sets the amount scales that copyAmounts multiplies by, so it has to run first. It also
    // accepts a null matrix row.
    computeDoubledAmounts(matrix);
    glideNow_ = glide_.isGlideActive();

    startMonLfos(global, firstNote);

    velToVol_ = global[kGloVelToVol].getScaled();
    buildRouting(host_->matrixModule(), kMatrixSourceFirst, kMatrixAmountFirst, kMatrixDestFirst,
                 kDstFirstAmount, kSlotCount, kSlotCount);
    // Reads the lists that buildRouting has just filled, so the two must stay in this order.
    findRoutedSlots();

    // A reused voice keeps its earlier drifts, so its oscillators do not jump to new offsets on a
    // retrigger.
    if (!reuse) drawDrifts(global[kGloExactness].getScaled());
    readOscillatorFlags(global);
    resetSmoothing();

    // When the voice glides from itself, its current source values are where the glide begins.
    // They are set aside while the note-start routings run on the new note's own values, then put
    // back.
    const bool keepSources = glideFrom_ == this && glide_.isGlideActive();
    if (keepSources) glidableSaved_ = glidable_;
    resetSourceGlides();
    // Writes the unmodulated amounts before the note-start routings use them; a routing may then
    // modulate an amount in place.
    copyAmounts(matrix);
    applyNoteStartModulation();
    if (keepSources)
    {
        // Only the values come back. The increments stay at the 0 that resetSourceGlides gave them
        // until the source glide is set up.
        glidable_ = glidableSaved_;
        unipolarVelocity_ = (glidable_[kGlideVelocity] + 1.0f) * 0.5f;
    }

    // Envelope stages and the glide time are modulation destinations, so the envelopes and the
    // glide start only after applyNoteStartModulation. Under legato the envelopes carry on from
    // their present stage.
    if (!legato)
        for (EnvAHDSFR_c& e : envelopes_)
            e.enterStage(EnvAHDSFR_c::kAttack);
    glide_.startGlide();
    ended_ = false;
}

// LFOs in this mode take their phase from the instrument's channel of the same index, so a new
// voice joins the running phase. A channel's first note may reset that shared phase, and must do
// so before the seek to start from it.
void VeltranaTone_c::startMonLfos(const Parameter_c* global, bool firstNote)
{
    for (int i = 0; i < kLfos; ++i)
    {
        if (global[kGloFirstLfoMode + i].getValue() != kLfoModeMon) continue;
        LFO5_c& l = lfos_[i];
        const Parameter_c* row = l.getCurrentRow();
        // The phase parameter is in percent of a cycle: 25 becomes 0.25.
        if (row != nullptr && firstNote &&
            row[LFO5_c::kFreeRun].getValue() == LFO5_c::kFreeRunPhaseMon)
            setInstrumentSyncPhase(i, row[LFO5_c::kPhase].getScaled() * 0.01);
        l.seekPhase(instrumentSyncPhase(i));
    }
}

double VeltranaTone_c::instrumentSyncPhase(int channel)
{
    return instrument_ != nullptr ? instrument_->getSyncPhase(channel) : 0.0;
}

void VeltranaTone_c::setInstrumentSyncPhase(int channel, double phase)
{
    if (instrument_ != nullptr) instrument_->setSyncPhase(channel, phase);
}

void VeltranaTone_c::drawDrifts(float exactness)
{
    // Exactness 1 gives 0 and no drift, 0.75 gives 0.25^1.5 * 4 = 0.5, and 0 gives 4. At 0 the
    // pitch drift thus reaches 0.05 units, or 2.4 semitones, either way. The clamp keeps a value
    // above 1 from turning the fractional power into NaN.
    const float e = std::pow(std::max(1.0f - exactness, 0.0f), 1.5f) * 4.0f;
    for (int k = 0; k < kOscillators; ++k)
    {
        drift_.pitch[k] = drawBipolar() * e * kPitchDriftScale;
        drift_.cutoff[k] = drawBipolar() * e * kCutoffDriftScale;
        drift_.resonance[k] = drawBipolar() * e * kResonanceDriftScale;
        // Volume drift is a factor around 1, whereas the other four are offsets around 0.
        drift_.volume[k] = 1.0f - drawBipolar() * e * kVolumeDriftScale;
        drift_.pan[k] = drawBipolar() * e * kPanDriftScale;
    }
}

// The global row must not be null, which startNote has checked. Missing generator or glide rows
// are allowed and just leave tracking and bend mode off.
void VeltranaTone_c::readOscillatorFlags(const Parameter_c* global)
{
    const Parameter_c* gen = generator_.getCurrentRow();
    const Parameter_c* glideRow = glide_.getCurrentRow();
    const bool bendMode = glideRow != nullptr &&
                          glideRow[RampGlide_c::kGlideMode].getValue() == RampGlide_c::kBendMode;
    for (int k = 0; k < kOscillators; ++k)
    {
        OscFlags& f = flags_[k];
        const bool track = gen != nullptr && gen[GenVeltrana_c::kOscTrack + k].isOn();
        f.pitchTrack = gen != nullptr ? gen[GenVeltrana_c::kFilPitTrack + k].getScaled() : 0.0f;
        // An oscillator that does not track the keyboard follows the glide only in bend mode.
        f.glideToPitch = global[kGloFirstGlideToOscPitch + k].isOn() && (track || bendMode);
        f.glideToCutoff = global[kGloFirstGlideToFilCutoff + k].isOn();
        f.bendToOsc = global[kGloFirstBendToGen + k].isOn();
        f.bendToFilter = global[kGloFirstBendToFilter + k].isOn();
    }
}

// ---- Doubled amounts

void VeltranaTone_c::computeDoubledAmounts(const Parameter_c* matrix)
{
    doubled_.fill(false);
    // Doubling the scale doubles each amount exactly as doubling the product would.
    auto takeScales = [this]
    {
        // Single scale is 0.0001 and double 0.0002, so a raw amount of 2500 becomes 0.25 or 0.5.
        for (int s = 0; s < kSlotCount; ++s)
            amountScale_[s] = kMatrixAmountScale * (doubled_[s] ? 2.0f : 1.0f);
    };
    if (matrix == nullptr)
    {
        takeScales();
        return;
    }
    auto dest = [matrix](int slot) { return matrix[kMatrixDestFirst + slot].getValue(); };
    auto isAmount = [](int id)
    { return id >= kDstFirstAmount && id < kDstFirstAmount + kSlotCount; };
    // Slots whose destination is not a slot amount first: a slot that
    // modulates a later slot's amount reads that slot's flag.
    for (int i = 0; i < kSlotCount; ++i)
    {
        const int src = matrix[kMatrixSourceFirst + i].getValue();
        const int dst = dest(i);
        if (src < 0 || dst < 0 || isAmount(dst)) continue;
        // The range only serves as a switch: 48 for a pitch destination fails the test below, so
        // pitch amounts are never doubled here.
        const int pitchRange = isPitchDestination(dst) ? 48 : 0;
        doubled_[i] = isUnipolarSource(src) && !isOffsetSource(src) && pitchRange < 1 &&
                      isAdditiveDestination(dst);
    }
    // A slot that modulates an amount takes the flag of the slot at the end of its chain. If slot
    // 2 targets the amount of slot 5 (id 155) and slot 5 a filter entry, slot 2 copies slot 5's
    // flag. The end is a slot settled in the first pass, so the order of this pass does not
    // matter.
    for (int i = 0; i < kSlotCount; ++i)
    {
        const int src = matrix[kMatrixSourceFirst + i].getValue();
        const int dst = dest(i);
        if (src < 0 || !isAmount(dst)) continue;
        const int t = dst - kDstFirstAmount;
        doubled_[i] = isAmount(dest(t)) ? followMatrixChain(matrix, dest(t) - kDstFirstAmount, 1)
                                        : doubled_[t];
    }
    takeScales();
}

bool VeltranaTone_c::followMatrixChain(const Parameter_c* matrix, int slot, int hops) const
{
    if (matrix == nullptr) return false;
    // Counting hops ends the walk when slots form a loop, such as 0 to 1 and back to 0; the result
    // is then false. The caller passes 1 because it has already taken one step.
    for (int a = slot, b = hops; b <= kSlotCount; ++b)
    {
        // Keeps a start slot outside the table from indexing past either end of it.
        const int p = std::clamp(a, 0, kSlotCount - 1);
        a = matrix[kMatrixDestFirst + p].getValue() - kDstFirstAmount;
        if (a < 0 || a >= kSlotCount) return doubled_[p];
    }
    return false;
}

void VeltranaTone_c::copyAmounts(const Parameter_c* matrix)
{
    // Without a matrix row the amounts keep their last values.
    if (matrix == nullptr) return;
    // The amounts are one array: its start once, not a call per slot.
    float* const amounts = amountPointer(0);
    for (int s = 0; s < kSlotCount; ++s)
        amounts[s] =
            static_cast<float>(matrix[kMatrixAmountFirst + s].getValue()) * amountScale_[s];
}

// Recovers each routing's slot from the distance of its amount pointer to the first amount. A slot
// found in several lists is kept once, so copyRoutedAmounts writes it once.
void VeltranaTone_c::findRoutedSlots()
{
    const float* const first = amountPointer(0);
    std::array<bool, kSlotCount> seen{};
    routedCount_ = 0;
    // Relies on the block and tick lists being numbered consecutively from kBlockAdd to
    // kTickScaled.
    for (int l = kBlockAdd; l <= kTickScaled; ++l)
        for (int i = 0; i < routingCount(l); ++i)
        {
            const ptrdiff_t s = routing(l, i).amount - first;
            if (s < 0 || s >= kSlotCount || seen[s]) continue;
            seen[s] = true;
            routedSlots_[routedCount_++] = static_cast<int>(s);
        }
    // Unlike the amounts, the speed mask looks through every list. Bit i is set when some routing
    // writes the speed of LFO i.
    lfoSpeedRouted_ = 0;
    for (int l = 0; l < kListCount; ++l)
        for (int i = 0; i < routingCount(l); ++i)
            for (int k = 0; k < kLfos; ++k)
                if (routing(l, i).destination == &work(kDstFirstLfoSpeed + k))
                    lfoSpeedRouted_ |= 1u << k;
    // 31, all five bits: each LFO's speed is due to be set once after a new routing build, even
    // where no routing writes it.
    lfoSpeedWatch_ = (1u << kLfos) - 1;
}

// Uses the same product as copyAmounts, and the two must stay alike. Slots outside the block and
// tick lists keep what the note start left in them.
void VeltranaTone_c::copyRoutedAmounts(const Parameter_c* matrix)
{
    if (matrix == nullptr) return;
    float* const amounts = amountPointer(0);
    for (int i = 0; i < routedCount_; ++i)
    {
        const int s = routedSlots_[i];
        amounts[s] =
            static_cast<float>(matrix[kMatrixAmountFirst + s].getValue()) * amountScale_[s];
    }
}

void VeltranaTone_c::addToSource(int glidable, float x)
{
    // Out-of-range indices are ignored, as is a move before the note's first control tick.
    if (glidable < 0 || glidable >= kGlidables || controlTicks_ < 1) return;
    glidable_[glidable] += x;
    if (glidable == kGlideVelocity) unipolarVelocity_ = (glidable_[kGlideVelocity] + 1.0f) * 0.5f;
}
