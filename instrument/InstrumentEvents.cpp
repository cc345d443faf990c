// Instrument_c: what an executed event does. Notes pass the sustain pedal,
// the octave folding of keys into 0..120 and the mono-legato return to an
// older held key; controllers set targets that every sub-block smooths (a
// note after silence jumps to them, pressure is never smoothed); pitch bend,
// pressure and the bend range through RPN 0; program and bank requests go to
// the user-interface side; and the five phase channels follow the song
// position.
#include "instrument/Instrument_c.h"

#include "instrument/Tone_c.h"
#include "instrument/VoiceTable_c.h"
#include "core/Parameter_c.h"
#include "core/SynGloIns_c.h"
#include "core/SysGlo_c.h"
#include "core/TakeFlag.h"

#include <algorithm>
#include <cmath>

namespace
{

constexpr float kBy127 = 0.007874016f; // 1 / 127 as the controllers scale
// Pedal values 32 to 127 count as down and 0 to 31 as up, since doController tests for strictly
// above.
constexpr int kPedalDownAbove = 31;
constexpr int kCentreValue = 64;
constexpr int kFirstResetController = 123; // all sound off, reset, all notes off, modes
constexpr int kBendCentre = 8192;
// Above the centre the bend is scaled so that 16383 reaches 1.0.
constexpr float kBendStepUp = 0.00012208521548f;
constexpr float kLargestSmoothingStep = 0.25f;
constexpr int kFirstAssignable = 16;   // MIDI CC 16..19
constexpr int kFirstCcSourceEntry = 5; // "MW Source"/"AT Source" entry of "MIDI CC 16"
constexpr int kLastSourceEntry = 8;

// Idle commands of the user-interface side.
constexpr int kCmdSelectProgram = 77;
constexpr int kCmdSelectBank = 78;
constexpr int kCmdModWheel = 91;

// The controller a "MW Source"/"AT Source" entry stands for, -1 for none.
int sourceController(int entry)
{
    // Entry 5 gives controller 16 and entry 8 gives 19; entries 0 to 4 give -1. A number beyond
    // the list is taken as its nearest end.
    entry = std::clamp(entry, 0, kLastSourceEntry);
    return entry >= kFirstCcSourceEntry ? kFirstAssignable + entry - kFirstCcSourceEntry : -1;
}

} // namespace

int Instrument_c::foldKey(int key)
{
    while (key > kHighestPlayedKey)
        key -= 12;
    while (key < 0)
        key += 12;
    return key;
}

int Instrument_c::tableKey(int key)
{
    // A key that fits the table keeps its own slot even above kHighestPlayedKey, so two held keys
    // that fold onto the same played key do not overwrite each other's time.
    return key >= 0 && key < kKeys ? key : foldKey(key);
}

// ---- Decoding

void Instrument_c::doMidiEvent(uint8_t status, uint8_t data1, uint8_t data2, bool noteFilter)
{
    if (!host_ || !midiActive_) return;
    if (SynGloIns_c* settings = host_->getPartSettings())
        if (Parameter_c* indicator = settings->getParam(0, SynGloIns_c::kIndicatorAnyMidiReceived))
            indicator->setValue(1);
    host_->refreshQuickParameters(partIndex_);

    const int channel = status & 0x0F;
    const int d1 = data1 & 0x7F;
    const int d2 = data2 & 0x7F;
    NoteC_c note;
    note.key = d1;
    note.velocity = d2;
    note.channel = channel;
    if (status >= 0xF0)
    {
        host_->handleSystemMessage(status, data1, data2);
        midiSeen_ = true;
        return;
    }
    switch (status & 0xF0)
    {
    case 0x90:
        if (d2 > 0)
        {
            // Only starts are filtered. Releases pass unchecked, so a sounding note can still end
            // when the filter would now refuse its key.
            if (!noteFilter || host_->filterNoteChannel(partIndex_, note))
            {
                noteOn(note);
                lastKey_ = d1 / 127.0f;
            }
            break;
        }
        noteOff(note);
        break;
    case 0x80:
        noteOff(note);
        break;
    case 0xA0:
        if (VoiceTable_c* table = voiceTable())
        {
            // Voices play the folded key.
            const int entry = table->findVoice(partIndex_, foldKey(d1), channel);
            if (Tone_c* voice = entry >= 0 ? host_->getVoice(entry) : nullptr)
                voice->setPressureTarget(d2 / 127.0f);
        }
        break;
    case 0xC0:
        if (acceptsProgramChange())
            host_->postIdleCommand(kCmdSelectProgram, partIndex_, d1, nullptr, nullptr,
                                   ModuleHost::kPushAppend);
        break;
    case 0xD0:
        setPressure(d1 / 127.0f);
        break;
    case 0xE0:
    {
        // The mask keeps 14 bits: data bytes 0 and 96 give 12288, which becomes about 0.5, while
        // 4096 becomes -0.5 and 0 becomes -1.0. Only the target changes here; smoothControllers
        // moves the bend towards it.
        const int v = ((data2 << 7) & 0x3FFF) | d1;
        if (v < kBendCentre)
            bendTarget_ = static_cast<float>(v) / kBendCentre - 1.0f;
        else if (v > kBendCentre)
            bendTarget_ = (v - kBendCentre) * kBendStepUp;
        else
            bendTarget_ = 0.0f;
        break;
    }
    case 0xB0:
        // Controllers leave the RPN pair state alone.
        if (data1 == 0) return;
        if (data1 == 32)
        {
            if (acceptsProgramChange())
                host_->postIdleCommand(kCmdSelectBank, partIndex_, d2, nullptr, nullptr,
                                       ModuleHost::kPushAppend);
            return;
        }
        if (data1 < kFirstResetController)
        {
            // Part 0 alone passes controllers on to the host, so the whole plug-in does not act on
            // them once per part.
            if (partIndex_ == 0) host_->handleController(status, data1, d2);
            doController(channel, data1, d2);
            // Returning skips the midiSeen_ line at the end of the function. Otherwise the first
            // half of an RPN pair would count as complete at once, and the second half would
            // replace it instead of being added.
            return;
        }
        resetChannel(channel);
        return;
    default:
        break; // a data byte without status
    }
    midiSeen_ = true;
}

bool Instrument_c::acceptsProgramChange() const
{
    const SysGlo_c* settings = host_ ? host_->getSystemSettings() : nullptr;
    return settings && settings->isOn(0, SysGlo_c::kAcceptProgramChange);
}

// ---- Notes

void Instrument_c::noteOn(NoteC_c note)
{
    // Comes before the trigger because updateSyncPhases picks new start phases only while
    // voicesInUse_ is 0, so it has to look before this note can take a voice.
    updateSyncPhases();
    triggerNote(note, note);
}

void Instrument_c::noteOff(NoteC_c note)
{
    // With the pedal down the release is stored for later. If the list is absent or full, holdNote
    // fails and the note is released now instead of hanging.
    if (isSustainDown(note.channel) && holdNote(note)) return;
    releaseNote(note);
}

int Instrument_c::triggerNote(NoteC_c played, NoteC_c source)
{
    if (!hasVoices_)
    {
        // The part was silent: nothing glides in from stale values.
        setPitchBend(bendTarget_);
        // These copies precede the note-on because voices read the values through the pointers
        // from fillPartContext. Later notes skip the block, so they do not disturb smoothing under
        // sounding notes.
        for (int c = 0; c < kSmoothedControllers; ++c)
            controllerValues_[c][0] = controllerTargets_[c];
        std::copy(std::begin(assignableTargets_), std::end(assignableTargets_),
                  std::begin(assignableValues_));
        updateControllerOffsets();
        hasVoices_ = true;
    }
    NoteC_c folded = played;
    folded.key = foldKey(played.key);
    int result = -1;
    if (routeViaSynth_ != 0)
    {
        if (!host_) return 0;
        host_->routeNoteOn(partIndex_, folded, source);
    }
    else
    {
        // Looked up before this note enters the table; afterwards the search could find the new
        // key itself instead of one already held.
        if (isMonoLegato() && legatoVelocityHold_) folded.velocity = heldVelocity(played);
        const int key = tableKey(played.key);
        const int32_t time = now();
        // kNoTime marks an empty slot, so a clock reading that happens to equal it is stored one
        // tick earlier.
        lastNoteTimes_[key] = time == kNoTime ? time - 1 : time;
        // The slot follows the key as struck, but the stored note carries the folded key, ready
        // for monoLegatoNoteOff to play again.
        lastNotes_[key] = folded;
        if (host_) result = host_->noteOnToVoices(partIndex_, folded, source);
    }
    alternatingSign_ = -alternatingSign_;
    tookHeldVoice_ = false;
    return result;
}

void Instrument_c::releaseNote(NoteC_c note)
{
    if (isMonoLegato())
    {
        monoLegatoNoteOff(note);
        return;
    }
    note.key = foldKey(note.key);
    if (host_) host_->noteOffToVoices(partIndex_, note);
}

void Instrument_c::monoLegatoNoteOff(NoteC_c note)
{
    // Take key 60 pressed at time 100 and key 64 at 200. Releasing 64 finds 60 as the newest other
    // key, 200 - 100 is not negative, and 60 is played again. Releasing 60 first gives 100 - 200,
    // so only its note-off is sent.
    const int k = tableKey(note.key);
    NoteC_c folded = note;
    folded.key = foldKey(note.key);
    // Times are compared by their wrap-safe difference, so a clock past
    // half its 32-bit range still orders them.
    int newest = -1;
    for (int j = 0; j < kKeys; ++j)
        if (j != k && lastNoteTimes_[j] != kNoTime &&
            (newest < 0 || lastNoteTimes_[j] - lastNoteTimes_[newest] > 0))
            newest = j;
    // Only the newest key's release returns the voice to the older one.
    if (host_ && newest >= 0 && lastNoteTimes_[k] != kNoTime &&
        lastNoteTimes_[k] - lastNoteTimes_[newest] >= 0)
    {
        // Sent before the note-off, with the released note as the previous one, so the older key
        // takes over before the released key ends.
        host_->noteOnToVoices(partIndex_, lastNotes_[newest], folded);
        alternatingSign_ = -alternatingSign_;
    }
    if (host_) host_->noteOffToVoices(partIndex_, folded);
    // Cleared last, as the comparison above needs the released key's time. A key whose slot is
    // empty causes no return, but its note-off is still sent.
    clearLastNote(k);
}

bool Instrument_c::holdNote(NoteC_c note)
{
    // This check is what keeps the write below inside heldNotes_, which must have room for two
    // entries per voice. Repeated releases of one key each take an entry.
    if (!heldNotes_ || heldNoteCount_ >= 2 * maxVoices_) return false;
    heldNotes_[heldNoteCount_++] = note;
    return true;
}

void Instrument_c::releaseHeld(int channel)
{
    if (!heldNotes_) return;
    int kept = 0;
    for (int i = 0; i < heldNoteCount_; ++i)
    {
        NoteC_c note = heldNotes_[i];
        if (note.channel != channel)
        {
            // kept never passes i, so packing in place overwrites nothing unread. With channels 0,
            // 1, 0 and channel 0 released, the middle note moves to index 0 and one entry remains.
            heldNotes_[kept++] = note;
            continue;
        }
        // The voice plays the folded key, so that is the key it is released by.
        note.key = foldKey(note.key);
        if (host_) host_->noteOffToVoices(partIndex_, note);
    }
    heldNoteCount_ = kept;
}

bool Instrument_c::isSustainDown(int channel) const
{
    return channel >= 0 && channel < kChannels && sustain_[channel];
}

void Instrument_c::setSustain(int channel, bool on)
{
    if (channel < 0 || channel >= kChannels) return;
    // Only the change from down to up releases notes; repeated pedal-up messages do nothing.
    if (sustain_[channel] && !on) releaseHeld(channel);
    sustain_[channel] = on;
}

void Instrument_c::resetChannel(int channel)
{
    if (!host_) return;
    host_->allNotesOff(partIndex_);
    if (channel >= kChannels)
    {
        for (int c = 0; c < kChannels; ++c)
            resetChannel(c);
        return;
    }
    if (channel < 0) return;
    if (sustain_[channel]) releaseHeld(channel);
    sustain_[channel] = false;
}

void Instrument_c::allSoundOff()
{
    // Has to precede reset(), which empties the held-note list and lifts the pedals without
    // sending any releases.
    resetChannel(kChannels);
    reset();
}

void Instrument_c::clearLastNote(int key)
{
    key = std::clamp(key, 0, kKeys - 1);
    lastNoteTimes_[key] = kNoTime;
    lastNotes_[key] = NoteC_c();
}

void Instrument_c::clearLastNotes()
{
    for (int key = 0; key < kKeys; ++key)
        clearLastNote(key);
}

int Instrument_c::heldVelocity(NoteC_c note)
{
    // Takes the lowest held key, not the newest: with 48 held at velocity 90 and 72 at 40, a new
    // key 60 gets 90. triggerNote stores the inherited velocity, so it carries on along a legato
    // line. With no key held, the note keeps its own.
    for (int key = 0; key < kKeys; ++key)
        if (lastNoteTimes_[key] != kNoTime) return std::max(lastNotes_[key].velocity, 0);
    return note.velocity;
}

// ---- Controllers

void Instrument_c::setPressure(float pressure)
{
    pressure_ = pressure;
    VoiceTable_c* table = voiceTable();
    if (!host_ || !table) return;
    table->forEachOfPart(partIndex_, -1,
                         [&](int v)
                         {
                             if (Tone_c* voice = host_->getVoice(v))
                                 voice->setPressureTarget(pressure);
                         });
}

void Instrument_c::setPitchBend(float bend)
{
    bend_ = bend;
    // Both halves are zero or positive: a bend of -0.5 gives up 0 and down 0.5. Setting bend_
    // elsewhere would leave them behind.
    bendUp_ = std::max(bend, 0.0f);
    bendDown_ = -std::min(bend, 0.0f);
}

float Instrument_c::controllerCurve(int, int value)
{
    // Two slopes put the centre exactly on 0.5: 32 gives 0.25, 64 gives 0.5 and 127 gives 1.0. A
    // plain division by 127 would put 64 at about 0.504.
    return value <= kCentreValue ? value * 0.0078125f
                                 : (value - kCentreValue) * 0.007936508f + 0.5f;
}

void Instrument_c::enableVolumeController(bool on)
{
    // 0 means full volume, because volumeRaw_ is the controller value minus 1. volumeRaw_ is
    // updated even while the controller is off, so switching on takes up the last position
    // received.
    if (!on)
        volumeApplied_ = 0.0f;
    else if (!volumeControllerEnabled_)
        volumeApplied_ = volumeRaw_;
    volumeControllerEnabled_ = on;
}

void Instrument_c::doController(int channel, int number, int value)
{
    if (!host_) return;
    const float x = value * kBy127;
    switch (number)
    {
    case 1:
        controllerTargets_[kModWheel] = x;
        host_->postIdleCommand(kCmdModWheel, channel, value, nullptr, nullptr,
                               ModuleHost::kPushRemoveEqual);
        break;
    case 2:
        controllerTargets_[kBreath] = x;
        break;
    case 4:
        controllerTargets_[kFoot] = x;
        break;
    case 6:
        // Data entry for RPN 0, the pitch-bend range; down follows up.
        if (midiSeen_ && rpnNumber_ == 0) host_->setBendRangeFromRpn(value);
        break;
    case 7:
        volumeRaw_ = x - 1.0f;
        if (volumeControllerEnabled_) volumeApplied_ = volumeRaw_;
        break;
    case 10:
        // The centre is handled apart because 2 * 64 / 127 - 1 would leave about 0.008 instead of
        // 0.
        pan_ = value == kCentreValue ? 0.0f : 2.0f * x - 1.0f;
        break;
    case 11:
        controllerTargets_[kExpression] = x;
        break;
    case 16:
    case 17:
    case 18:
    case 19:
        assignableTargets_[number - kFirstAssignable] = controllerCurve(number, value);
        applyAssignableSources(number, x);
        break;
    case 38:
        break;
    case 64:
        setSustain(channel, value > kPedalDownAbove);
        break;
    case 100:
    case 101:
    {
        // The RPN number arrives as a pair in either order; MIDI seen is the
        // pair state and every other message restarts the pairing.
        const int w = number == 101 ? value * 128 : value;
        if (midiSeen_)
        {
            rpnNumber_ = w;
            midiSeen_ = false;
        }
        else
        {
            rpnNumber_ += w;
            midiSeen_ = true;
        }
        break;
    }
    case 121:
        resetControllers();
        break;
    default:
        applyAssignableSources(number, x);
        break;
    }
}

void Instrument_c::applyAssignableSources(int controller, float value)
{
    const SysGlo_c* settings = host_ ? host_->getSystemSettings() : nullptr;
    // sourceController returns -1 for no controller, which a negative controller number would
    // otherwise match.
    if (controller < 0 || !settings) return;
    if (controller == sourceController(settings->getInt(0, SysGlo_c::kMwSource)))
        controllerTargets_[kMwSource] = value;
    if (controller == sourceController(settings->getInt(0, SysGlo_c::kAtSource)))
        controllerTargets_[kAtSource] = value;
}

void Instrument_c::smoothControllers(int frames)
{
    // The target's weight grows with the sub-block length, up to a quarter. 32 frames at a rate of
    // 0.002 give 0.064: a value at 0 with target 1 moves to 0.064, then to about 0.124.
    const float d = std::min(frames * controllerSmoothingRate_, kLargestSmoothingStep);
    const float e = 1.0f - d;
    setPitchBend(d * bendTarget_ + e * bend_);
    for (int c = 0; c < kSmoothedControllers; ++c)
        controllerValues_[c][0] = d * controllerTargets_[c] + e * controllerValues_[c][0];
    for (int i = 0; i < kAssignableControllers; ++i)
        assignableValues_[i] = d * assignableTargets_[i] + e * assignableValues_[i];
    updateControllerOffsets();
}

void Instrument_c::updateControllerOffsets()
{
    for (auto& value : controllerValues_)
        value[1] = value[0] - 1.0f;
}

void Instrument_c::resetControllers()
{
    std::fill(std::begin(controllerTargets_), std::end(controllerTargets_), 0.0f);
    controllerTargets_[kExpression] = 1.0f;
    // Values take the targets directly, so nothing glides after the reset. Volume, pan and the
    // pedals are left as they are.
    for (int c = 0; c < kSmoothedControllers; ++c)
        controllerValues_[c][0] = controllerTargets_[c];
    pressure_ = 0.0f;
    bendTarget_ = 0.0f;
    setPitchBend(0.0f);
    std::fill(std::begin(assignableTargets_), std::end(assignableTargets_), 0.0f);
    std::fill(std::begin(assignableValues_), std::end(assignableValues_), 0.0f);
    updateControllerOffsets();
}

void Instrument_c::reset()
{
    queueCount_ = 0;
    resetControllers();
    volumeApplied_ = 0.0f;
    volumeRaw_ = 0.0f;
    pan_ = 0.0f;
    for (int c = 0; c < kChannels; ++c)
    {
        sustain_[c] = false;
        channelFirstNote_[c] = false;
        channelVoice_[c] = nullptr;
        channelVoiceNumber_[c] = -1;
        channelKey_[c] = -1;
    }
    lastKey_ = 60.0f / 127.0f;
    clearLastNotes();
    // Kept releases are forgotten, not sent, so sounding notes need resetChannel first, as in
    // allSoundOff.
    heldNoteCount_ = 0;
}

void Instrument_c::fillPartContext(TonePartContext& context) const
{
    // Pressure and the sign are copied as they stand now. The controllers, bends and pan are
    // pointers into this object, so voices follow them without a refill, and the instrument must
    // outlive their use.
    context.pressure = pressure_;
    context.alternatingSign = alternatingSign_;
    context.modWheel[0] = &controllerValues_[kModWheel][0];
    context.modWheel[1] = &controllerValues_[kModWheel][1];
    context.breath[0] = &controllerValues_[kBreath][0];
    context.breath[1] = &controllerValues_[kBreath][1];
    context.foot[0] = &controllerValues_[kFoot][0];
    context.foot[1] = &controllerValues_[kFoot][1];
    context.expression[0] = &controllerValues_[kExpression][0];
    context.expression[1] = &controllerValues_[kExpression][1];
    context.wheelSource[0] = &controllerValues_[kMwSource][0];
    context.wheelSource[1] = &controllerValues_[kMwSource][1];
    context.pressureSource[0] = &controllerValues_[kAtSource][0];
    context.pressureSource[1] = &controllerValues_[kAtSource][1];
    context.bend = &bend_;
    context.bendUp = &bendUp_;
    context.bendDown = &bendDown_;
    context.pan = &pan_;
    for (int i = 0; i < kAssignableControllers; ++i)
        context.cc[i] = &assignableValues_[i];
    if (const SysGlo_c* settings = host_ ? host_->getSystemSettings() : nullptr)
    {
        context.velocityCurve = settings->getNormalized(0, SysGlo_c::kVelCurve);
        context.mwSource =
            std::clamp(settings->getInt(0, SysGlo_c::kMwSource), 0, kLastSourceEntry);
        context.atSource =
            std::clamp(settings->getInt(0, SysGlo_c::kAtSource), 0, kLastSourceEntry);
    }
}

// ---- Song position and phase channels

bool Instrument_c::getSongPosition(double* barLength, double* offset, int* numerator,
                                   int* denominator, int* barIndex)
{
    int samplesPerBar = 0, offsetInBar = 0, num = 4, den = 4, bar = 0;
    const bool playing =
        host_ ? host_->getBarPosition(&samplesPerBar, &offsetInBar, &num, &den, &bar) : false;
    double length = samplesPerBar;
    // blockPosition_ moves the host's offset on to the current sub-block. In a bar of 96000
    // frames, 95900 plus 200 becomes 100 in the next bar.
    double position = static_cast<double>(offsetInBar) + blockPosition_;
    if (length > 0.0 && position >= length)
    {
        position -= length;
        ++bar;
    }
    if (barLength) *barLength = length;
    if (offset) *offset = position;
    if (numerator) *numerator = num;
    if (denominator) *denominator = den;
    if (barIndex) *barIndex = bar;
    return playing;
}

void Instrument_c::advanceSync(int frames)
{
    for (SyncChannel& channel : sync_)
    {
        if (channel.settings.ratePerFrame < 0.0) channel.settings.ratePerFrame = 0.0;
        channel.phase += frames * channel.settings.ratePerFrame;
        while (channel.phase > 1.0)
            channel.phase -= 1.0;
        if (channel.phase < 0.0) channel.phase = 0.0;
    }
}

bool Instrument_c::updateSyncPhases()
{
    double barLength = 0.0, offset = 0.0;
    int numerator = 4, denominator = 4, barIndex = 0;
    getSongPosition(&barLength, &offset, &numerator, &denominator, &barIndex);
    // Without a usable bar length nothing is aligned, and the channels run on from where
    // advanceSync left them.
    if (barLength < 1.0 || offset < 0.0) return false;
    for (SyncChannel& channel : sync_)
    {
        const double r = channel.settings.ratePerFrame;
        if (!channel.enabled || !(r > 0.0)) continue;
        const double cyclesPerBar = barLength * r;
        double f = std::fmod(r * offset, 1.0);
        // With 96000 frames per bar and 64000 per cycle there are 1.5 cycles in a bar, so g is 0.5
        // and bar 3 starts at fmod(4.5, 1) = 0.5. Values within 0.01 of a whole number count as
        // whole, or a rounding error would be multiplied by the bar index.
        const double g = std::fmod(cyclesPerBar, 1.0);
        // A fractional number of cycles per bar: earlier bars shift the phase.
        if (g > 0.01 && g < 0.99) f += std::fmod(barIndex * cyclesPerBar, 1.0);
        while (f >= 1.0)
            f -= 1.0;
        // A negative bar index makes the added remainder negative; this brings the phase back into
        // range.
        while (f < 0.0)
            f += 1.0;
        // The start phase is chosen only while no voice is in use, so later notes keep it. With f
        // = 0.3 and an offset of 0.25, restart gives 0.95, and f + 0.95 wraps to 0.25: the cycle
        // begins at its offset. Without restart the phase is 0.55, tied to the song.
        if (voicesInUse_ == 0)
            channel.startPhase = channel.settings.restart ? channel.settings.phaseOffset + 1.0 - f
                                                          : channel.settings.phaseOffset.load();
        channel.phase = f + channel.startPhase;
        while (channel.phase > 1.0)
            channel.phase -= 1.0;
    }
    return true;
}

void Instrument_c::setSyncRate(int channel, double ratePerFrame)
{
    if (channel < 0 || channel >= kSyncChannels) return;
    sync_[channel].settings.ratePerFrame = std::max(ratePerFrame, 0.0);
}

void Instrument_c::setSync(int channel, const SyncSettings& settings)
{
    if (channel < 0 || channel >= kSyncChannels) return;
    sync_[channel].settings = settings;
}

void Instrument_c::setSyncEnabled(int channel, bool enabled)
{
    if (channel >= 0 && channel < kSyncChannels) sync_[channel].enabled = enabled;
}

void Instrument_c::setSyncPhase(int channel, double phase)
{
    if (channel >= 0 && channel < kSyncChannels) sync_[channel].phase = phase;
}

void Instrument_c::requestSyncPhase(int channel, double phase)
{
    if (channel < 0 || channel >= kSyncChannels) return;
    // The phase is written before the flag. The release store pairs with the acquire load in
    // getSyncPhase, so a reader that sees the flag also sees this phase.
    sync_[channel].requestedPhase = phase;
    sync_[channel].phaseRequested.store(true, std::memory_order_release);
}

void Instrument_c::takeSyncPhaseRequests()
{
    for (SyncChannel& channel : sync_)
        if (takeFlag(channel.phaseRequested)) channel.phase = channel.requestedPhase;
}

double Instrument_c::getSyncPhase(int channel) const
{
    if (channel < 0 || channel >= kSyncChannels) return 0.0;
    // A requested phase is the channel's phase from now on.
    const SyncChannel& c = sync_[channel];
    return c.phaseRequested.load(std::memory_order_acquire) ? c.requestedPhase.load() : c.phase;
}
