// Instrument_c: construction and binding, the MIDI queue, tempo ticks and
// the block, stretch, sub-block and voice rendering loops.
#include "instrument/Instrument_c.h"

#include "instrument/InBuffer2_c.h"
#include "instrument/Tone_c.h"
#include "instrument/VoiceTable_c.h"
#include "core/HostTempo.h"
#include "core/TakeFlag.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <cmath>
#include <new>

Instrument_c::Instrument_c(int outputChannelWidth, bool routeFlag)
    : routeFlag_(routeFlag), outputChannelWidth_(std::clamp(outputChannelWidth, 1, 6))
{
    // A virtual call made in a constructor stops at this class, so an override of reset in a
    // derived class does not run here.
    reset();
}

Instrument_c::~Instrument_c() = default;

void Instrument_c::init(InstrumentHost* host, int partIndex, int voiceCount, int routeViaSynth)
{
    // Without a host nothing changes, so an earlier binding stays as it was.
    if (!host) return;
    // The old list and its count go together before anything else, so the count never speaks of
    // notes in a list that is gone.
    heldNotes_.reset();
    heldNoteCount_ = 0;
    polyphony_ = voiceCount;
    maxVoices_ = voiceCount;
    setSynth(host);
    host_ = host;
    partIndex_ = partIndex;
    routeViaSynth_ = routeViaSynth;
    volumeControllerEnabled_ = true;
    // Room for 2n + 1 notes: 16 voices give 33 places. A negative voice count is taken as 0 here
    // and still gives one place.
    const int places = 2 * std::max(voiceCount, 0) + 1;
    heldNotes_.reset(new (std::nothrow) NoteC_c[places]);
    // When the allocation fails, heldNotes_ stays null and the controllers and notes are not
    // reset; the binding above remains in force.
    if (heldNotes_) reset();
}

void Instrument_c::init()
{
    for (SyncChannel& channel : sync_)
        channel.phase = 0.0;
    Part_c::init();
}

void Instrument_c::setSampleRate(float rateHz)
{
    Part_c::setSampleRate(rateHz);
    // A rate of 1000 Hz or less leaves the tick period and the smoothing rate at their last
    // values, so neither is derived from a missing or absurd rate.
    if (rateHz > 1000.0f)
    {
        updateTickPeriod();
        // Smoothing is per frame, so it shrinks as the rate grows: at 48000 Hz it is 23.4375 /
        // 48000, or 1/2048.
        controllerSmoothingRate_ = 23.4375f / rateHz;
    }
}

void Instrument_c::notifyChange()
{
    Part_c::notifyChange();
    updateTickPeriod();
}

void Instrument_c::updateTickPeriod()
{
    const float rate = getSampleRate();
    // inverseTempo() is 1 / BPM, so 15 times it is a quarter of a beat in seconds. At 48000 Hz,
    // 120 BPM and factor 1 a tick lasts 48000 / 120 * 15 = 6000 frames.
    if (rate > 1000.0f) tickPeriod_ = rate * inverseTempo() * tempoFactor_ * 15.0;
}

void Instrument_c::setTempoFactor(double factor)
{
    tempoFactor_ = std::clamp(factor, 0.0833, 16.01);
    updateTickPeriod();
}

// ---- MIDI queue

namespace
{

// Controllers whose events release notes (pedals when lifted, channel
// resets): a full queue never lets them go.
constexpr uint8_t kReleaseControllers[] = {64, 66, 69, 120, 121, 123, 124, 125, 127};
constexpr int kPedalUpBelow = 64;

// A note-on with velocity 0 counts as a note-off, as MIDI defines it.
bool isNoteOff(const Instrument_c::MidiEvent& e)
{
    const int kind = e.status & 0xF0;
    return kind == 0x80 || (kind == 0x90 && e.data2 == 0);
}

// The slot is the index in kReleaseControllers and also the bit number in
// ReleaseOverflow::controllers, so reordering the list changes both. The first three entries are
// pedals and count only when lifted: controller 64 with value 0 gives slot 0, with value 100 it
// gives -1, while 123 gives slot 5 whatever its value.
int releaseControllerSlot(const Instrument_c::MidiEvent& e)
{
    if ((e.status & 0xF0) != 0xB0) return -1;
    for (int slot = 0; slot < static_cast<int>(std::size(kReleaseControllers)); ++slot)
        if (e.data1 == kReleaseControllers[slot])
            return (slot < 3 && e.data2 >= kPedalUpBelow) ? -1 : slot;
    return -1;
}

bool isRelease(const Instrument_c::MidiEvent& e)
{
    return isNoteOff(e) || releaseControllerSlot(e) >= 0;
}

// A controller whose earlier values a later value may replace. Bank
// selects, parameter numbers and data entry act in sequence and stay.
bool isThinnable(const Instrument_c::MidiEvent& e)
{
    if ((e.status & 0xF0) != 0xB0 || isRelease(e)) return false;
    const int n = e.data1 & 0x7F;
    return n != 0 && n != 32 && n != 6 && n != 38 && !(n >= 96 && n <= 101) && n < 120;
}

// Drops every thinnable controller event that a later event of the same
// channel and controller follows; the order of the rest stays.
int thinControllers(Instrument_c::MidiEvent* events, int count)
{
    uint64_t seen[Instrument_c::kChannels][2] = {};
    int write = count;
    // Walking backwards meets the latest value of a controller first, and that one stays. Kept
    // events are packed against the end, where the write place never passes the read place, then
    // moved to the front. From CC1=10, a note-on, CC1=20 the result is the note-on and CC1=20,
    // count 2.
    for (int i = count - 1; i >= 0; --i)
    {
        const Instrument_c::MidiEvent e = events[i];
        if ((e.status & 0xF0) == 0xB0)
        {
            const int n = e.data1 & 0x7F;
            uint64_t& word = seen[e.status & 0x0F][n >> 6];
            const uint64_t bit = uint64_t{1} << (n & 63);
            const bool replaced = (word & bit) != 0;
            // Pedal-ups mark their controller too, although isThinnable keeps them from being
            // dropped themselves; an earlier pedal-down of the same controller then counts as
            // replaced.
            word |= bit;
            if (replaced && isThinnable(e)) continue;
        }
        events[--write] = e;
    }
    std::copy(events + write, events + count, events);
    return count - write;
}

} // namespace

// Repeated releases of one key or controller fall together in one bit, so this set cannot fill up.
// Key 60 is bit 60 of word 0, key 64 is bit 0 of word 1. Events that release nothing are ignored
// and leave any unchanged.
void Instrument_c::ReleaseOverflow::add(const MidiEvent& event)
{
    const int channel = event.status & 0x0F;
    if (isNoteOff(event))
        keys[channel][(event.data1 & 0x7F) >> 6] |= uint64_t{1} << (event.data1 & 63);
    else if (const int slot = releaseControllerSlot(event); slot >= 0)
        controllers[channel] |= static_cast<uint16_t>(1u << slot);
    else
        return;
    any = true;
}

void Instrument_c::ReleaseOverflow::addIdle(const MidiEvent& event)
{
    if (!isNoteOff(event)) return add(event);
    const int channel = event.status & 0x0F;
    const int key = event.data1 & 0x7F;
    uint64_t& word = idleKeys[channel][key >> 6];
    const uint64_t bit = uint64_t{1} << (key & 63);
    int32_t& frame = idleFrames[channel][key];
    // The stored frame means something only while the key's bit is set, since clear() leaves old
    // frames behind. A first entry therefore overwrites the frame and only a repeated one takes
    // the later of the two.
    frame = (word & bit) ? std::max(frame, event.frameOffset) : event.frameOffset;
    word |= bit;
    any = true;
}

void Instrument_c::ReleaseOverflow::forgetIdleBefore(const MidiEvent& noteOn)
{
    if (!any) return;
    const int channel = noteOn.status & 0x0F;
    const int folded = foldKey(noteOn.data1 & 0x7F);
    // Both keys that play as the folded one: k and, for 109..115, k + 12.
    for (const int key : {folded, folded + 12})
    {
        if (key >= kKeys || foldKey(key) != folded) continue;
        uint64_t& word = idleKeys[channel][key >> 6];
        const uint64_t bit = uint64_t{1} << (key & 63);
        // An idle note-off at the note-on's own frame goes as well, because it came before. With
        // one folded at frame 40, a note-on at 100 removes it, while a note-on at 20 leaves it to
        // run.
        if ((word & bit) && idleFrames[channel][key] <= noteOn.frameOffset) word &= ~bit;
    }
}

void Instrument_c::ReleaseOverflow::merge(const ReleaseOverflow& other)
{
    if (!other.any) return;
    for (int c = 0; c < kChannels; ++c)
    {
        keys[c][0] |= other.keys[c][0];
        keys[c][1] |= other.keys[c][1];
        controllers[c] |= other.controllers[c];
        // Idle keys go through addIdle rather than a plain OR, so that the later frame wins where
        // both sets hold the key.
        for (int key = 0; key < kKeys; ++key)
            if (other.idleKeys[c][key >> 6] & (uint64_t{1} << (key & 63)))
                addIdle({other.idleFrames[c][key], static_cast<uint8_t>(0x80 | c),
                         static_cast<uint8_t>(key), 0});
    }
    any = true;
}

void Instrument_c::ReleaseOverflow::clear()
{
    if (!any) return;
    // idleFrames needs no clearing: addIdle and the other readers look at a frame only when its
    // idle bit is set.
    std::fill(&keys[0][0], &keys[0][0] + 2 * kChannels, uint64_t{0});
    std::fill(&idleKeys[0][0], &idleKeys[0][0] + 2 * kChannels, uint64_t{0});
    std::fill(std::begin(controllers), std::end(controllers), uint16_t{0});
    any = false;
}

namespace
{

bool isNoteOn(const Instrument_c::MidiEvent& e)
{
    return (e.status & 0xF0) == 0x90 && (e.data2 & 0x7F) != 0;
}

// Who gives way in a full list: the lowest rank first, the latest of it;
// a release never.
enum Rank : int
{
    kRankOther,
    kRankNoteOn,
    kRankRelease
};

Rank rankOf(const Instrument_c::MidiEvent& e)
{
    return isRelease(e) ? kRankRelease : isNoteOn(e) ? kRankNoteOn : kRankOther;
}

// Folded keys 0..120 as bits, per channel.
struct KeyBits
{
    uint64_t w[Instrument_c::kChannels][2];
    bool test(int c, int k) const { return (w[c][k >> 6] >> (k & 63)) & 1u; }
    void set(int c, int k, bool on)
    {
        const uint64_t bit = uint64_t{1} << (k & 63);
        w[c][k >> 6] = on ? (w[c][k >> 6] | bit) : (w[c][k >> 6] & ~bit);
    }
};

} // namespace

int Instrument_c::foldIdleReleases(MidiEvent* events, int count, ReleaseOverflow& overflow,
                                   bool sorted) const
{
    // The order the events run in: the queue's own; held events enter the
    // queue by offset, equal offsets in arrival order.
    int16_t order[kQueuePlaces];
    // An insertion sort of indices, so the events themselves stay in place. The strict comparison
    // keeps equal offsets in arrival order; for a sorted list the inner loop is skipped and the
    // order is the identity.
    for (int i = 0; i < count; ++i)
    {
        int j = i;
        while (!sorted && j > 0 && events[order[j - 1]].frameOffset > events[i].frameOffset)
        {
            order[j] = order[j - 1];
            --j;
        }
        order[j] = static_cast<int16_t>(i);
    }
    // Which folded keys may sound at each point: down before the block, or
    // started by a note-on earlier in the list and not released since. Keys
    // 121..127 play as 109..115.
    KeyBits live;
    for (int c = 0; c < kChannels; ++c)
    {
        live.w[c][0] = keysDown_[c][0];
        // Keys 121..127 are bits 57..63 of the upper word. Shifting by 12 puts them on bits
        // 45..51, the keys 109..115 they play as: key 122, bit 58, lands on bit 46, which is key
        // 110. The upper bits themselves stay set but are never asked for, as the tests use folded
        // keys.
        live.w[c][1] = keysDown_[c][1] | ((keysDown_[c][1] >> 12) & (uint64_t{0x7F} << 45));
    }
    bool fold[kQueuePlaces];
    for (int n = 0; n < count; ++n)
    {
        const int i = order[n];
        fold[i] = false;
        const MidiEvent& e = events[i];
        const int c = e.status & 0x0F;
        const int key = foldKey(e.data1 & 0x7F);
        if (isNoteOn(e))
        {
            live.set(c, key, true);
            overflow.forgetIdleBefore(e);
        }
        else if (isNoteOff(e))
        {
            // Only the first note-off after a note-on finds its key live. A second one for the
            // same key is folded, because the first has just cleared the bit.
            fold[i] = !live.test(c, key);
            live.set(c, key, false);
            // Into the overflow in running order, so a later note-on of the
            // list forgets it.
            if (fold[i]) overflow.addIdle(e);
        }
    }
    // The survivors are packed in the list's own order, not the running order, so a held list
    // stays in arrival order.
    int write = 0;
    for (int i = 0; i < count; ++i)
        if (!fold[i]) events[write++] = events[i];
    return write;
}

// Works in stages and stops at the first that frees a place: replaced controllers, idle note-offs,
// then one evicted event. The count is updated even when the result is false, so the caller must
// store it in both cases.
bool Instrument_c::makeRoom(MidiEvent* events, int& count, const MidiEvent& incoming,
                            ReleaseOverflow& overflow, bool sorted) const
{
    count = thinControllers(events, count);
    if (count < kQueueCapacity) return true;
    count = foldIdleReleases(events, count, overflow, sorted);
    if (count < kQueueCapacity) return true;
    // Controllers and the like give way to anything; a note-on only to a
    // later note-on. A release that finds no place waits in the overflow.
    const Rank incomingRank = rankOf(incoming);
    for (const Rank r : {kRankOther, kRankNoteOn})
    {
        if (r == kRankNoteOn && incomingRank != kRankNoteOn) break;
        int latest = count - 1;
        while (latest >= 0 && rankOf(events[latest]) != r)
            --latest;
        if (latest < 0) continue;
        // A held list is in arrival order, so there the incoming event is the latest by
        // definition. In the sorted queue the offset decides: with the latest controller at 200,
        // an incoming controller at 300 gives way itself, while one at 10 takes the place of the
        // one at 200.
        const bool incomingIsLatest = !sorted || incoming.frameOffset >= events[latest].frameOffset;
        if (r == incomingRank && incomingIsLatest) return false;
        std::copy(events + latest + 1, events + count, events + latest);
        --count;
        return true;
    }
    // Reached when nothing in the list may give way to the incoming event. add() records releases
    // only, so an incoming event of another kind ends here.
    overflow.add(incoming);
    return false;
}

// The caller must hold the queue lock. The count is worked on as a local copy and stored last,
// since renderBlock reads queueCount_ before it has the lock.
void Instrument_c::insertQueued(const MidiEvent& event)
{
    int count = queueCount_;
    if (count >= kQueueCapacity && !makeRoom(queue_, count, event, queueOverflow_, true))
    {
        queueCount_ = count;
        return;
    }
    // This comes after makeRoom, which may just have folded note-offs that this note-on follows,
    // and only for a note-on that really gets a place.
    if (isNoteOn(event)) queueOverflow_.forgetIdleBefore(event);
    int place = 0;
    // Passing equal offsets keeps arrival order: with 0, 64, 64, 128 queued, a new event at 64
    // goes to place 3.
    while (place < count && queue_[place].frameOffset <= event.frameOffset)
        ++place;
    for (int i = count; i > place; --i)
        queue_[i] = queue_[i - 1];
    queue_[place] = event;
    queueCount_ = count + 1;
}

void Instrument_c::takeHeldEvents()
{
    // The generation was noted when the first event was held. If the queue has been emptied from
    // the other side since then, the held events and releases belong to the time before and are
    // discarded.
    if (heldGeneration_ == queueGeneration_.load(std::memory_order_acquire))
    {
        for (int i = 0; i < heldCount_; ++i)
            insertQueued(heldEvents_[i]);
        queueOverflow_.merge(heldOverflow_);
    }
    heldCount_ = 0;
    heldOverflow_.clear();
}

void Instrument_c::trackKey(const MidiEvent& event)
{
    const bool on = isNoteOn(event);
    if (!on && !isNoteOff(event)) return;
    const int key = event.data1 & 0x7F;
    uint64_t& word = keysDown_[event.status & 0x0F][key >> 6];
    const uint64_t bit = uint64_t{1} << (key & 63);
    word = on ? (word | bit) : (word & ~bit);
}

// Runs each recorded release once, with value 0, which means pedal up for the pedals. Within a
// channel the note-offs go before the pedals and resets, and trackKey sees them so that keysDown_
// stays true for the next block.
void Instrument_c::runReleaseOverflow()
{
    if (!queueOverflow_.any) return;
    ReleaseOverflow& overflow = queueOverflow_;
    for (int c = 0; c < kChannels; ++c)
    {
        for (int key = 0; key < kKeys; ++key)
        {
            const uint64_t bit = uint64_t{1} << (key & 63);
            if ((overflow.keys[c][key >> 6] | overflow.idleKeys[c][key >> 6]) & bit)
            {
                const MidiEvent off{0, static_cast<uint8_t>(0x80 | c), static_cast<uint8_t>(key),
                                    0};
                trackKey(off);
                doMidiEvent(off.status, off.data1, 0, true);
            }
        }
        for (int slot = 0; slot < static_cast<int>(std::size(kReleaseControllers)); ++slot)
            if (overflow.controllers[c] & (1u << slot))
                doMidiEvent(static_cast<uint8_t>(0xB0 | c), kReleaseControllers[slot], 0, true);
    }
    overflow.clear();
}

void Instrument_c::queueMidi(int frameOffset, uint8_t status, uint8_t data1, uint8_t data2)
{
    if (!midiActive_) return;
    const MidiEvent event{frameOffset, status, data1, data2};
    // Elsewhere than on the audio thread, the event waits for the queue; an
    // event that cannot get in within the lock's timeout is dropped.
    if (!host_ || !host_->onAudioThread())
    {
        if (!midiQueueLock_.lock()) return;
        insertQueued(event);
        midiQueueLock_.unlock();
        return;
    }
    // The audio thread never waits: while the other side holds the queue the
    // event waits beside it, in arrival order.
    if (!midiQueueLock_.tryLock())
    {
        // Noted only for the first held event: an emptying of the queue at any time after it then
        // shows as a difference in takeHeldEvents.
        if (heldCount_ == 0) heldGeneration_ = queueGeneration_.load(std::memory_order_acquire);
        if (heldCount_ < kQueueCapacity ||
            makeRoom(heldEvents_, heldCount_, event, heldOverflow_, false))
        {
            if (isNoteOn(event)) heldOverflow_.forgetIdleBefore(event);
            heldEvents_[heldCount_++] = event;
        }
        return;
    }
    // Events held earlier must enter first, otherwise this one would run before them at an equal
    // offset.
    takeHeldEvents();
    insertQueued(event);
    midiQueueLock_.unlock();
}

const Instrument_c::MidiEvent& Instrument_c::getQueuedEvent(int index) const
{
    return queue_[std::clamp(index, 0, kQueuePlaces - 1)];
}

void Instrument_c::setMidiActive(bool active)
{
    if (midiActive_ && !active)
    {
        // The voices of the part are let go under the queue lock too: the
        // render loop only tries that lock, so it never walks the voice
        // table while this side changes it.
        if (midiQueueLock_.lock())
        {
            queueCount_ = 0;
            queueOverflow_.clear();
            // Tells the audio thread that events it holds beside the queue are older than this
            // emptying. Holding the lock here does not reach those events, as they are the audio
            // thread's own.
            queueGeneration_.fetch_add(1, std::memory_order_release);
            if (host_) releasePartVoices();
            midiQueueLock_.unlock();
        }
    }
    midiActive_ = active;
}

// Changes only the flag: queued events and sounding voices stay, unlike in setMidiActive.
void Instrument_c::setMidiActiveRaw(bool active)
{
    midiActive_ = active;
}

// ---- Rendering

void Instrument_c::render(int frames)
{
    renderBlock(frames);
}

void Instrument_c::renderBlock(int frames)
{
    if (!hasVoices_ && queueCount_ == 0 && heldCount_ == 0 && !alwaysRender_) return;
    blockPosition_ = 0;
    if (!midiQueueLock_.tryLock()) return;
    if (takeFlag(lastNotesClearPending_)) clearLastNotes();
    takeSyncPhaseRequests();
    takeHeldEvents();
    for (int i = 0; i < queueCount_; ++i)
    {
        const MidiEvent event = queue_[i];
        // An event offset past the block runs at the block's end. With 256 frames and offsets 100,
        // 100 and 300, the loop renders 100 frames, runs two events, renders 156 frames and runs
        // the third.
        const int due = std::min(event.frameOffset, frames);
        // A loop, because framesToTick may grant less than the stretch asks for. It ends only
        // because renderSamples moves blockPosition_ forward, which an override must do as well.
        while (blockPosition_ < due)
            renderSamples(framesToTick(due - blockPosition_));
        trackKey(event);
        doMidiEvent(event.status, event.data1, event.data2, true);
    }
    // Before the remaining frames, so the releases act at the last event's position: with that
    // event at 100 in a block of 512, the last 412 frames already have them.
    runReleaseOverflow();
    while (blockPosition_ < frames)
        renderSamples(framesToTick(frames - blockPosition_));
    rewindOutputs(frames);
    queueCount_ = 0;
    midiQueueLock_.unlock();
}

// Grants a stretch that ends just past the next tick, never more than was asked. With a period of
// 6000, position 5990 and a request of 64 it grants floor(10) + 1 = 11 frames and the position
// becomes 6001; the next call runs the tick and goes on from 1.
int Instrument_c::framesToTick(int request)
{
    if (tickPosition_ >= tickPeriod_)
    {
        tempoTick();
        tickPosition_ -= tickPeriod_;
    }
    // When the period has just shrunk, one subtraction may leave the position beyond it and the
    // distance negative. The minimum of 1 keeps the render loops moving, and the next call ticks
    // again.
    if (tickPosition_ + request > tickPeriod_)
        request = std::max(1, static_cast<int>(std::floor(tickPeriod_ - tickPosition_)) + 1);
    tickPosition_ += request;
    return request;
}

void Instrument_c::alignTickPhase(double barLength, double positionInBar, int barIndex)
{
    // Lengths and positions must be in frames, like the period. The 2.0 matches the starting value
    // of tickPosition_: bar length 24000, position 13000, bar 3 and period 6000 give 85000 mod
    // 6000 + 2 = 1002.
    tickPosition_ = std::fmod(positionInBar + barLength * barIndex, tickPeriod_) + 2.0;
}

// Does nothing here; an override is called from framesToTick before the stretch that follows the
// tick is rendered.
void Instrument_c::tempoTick() {}

void Instrument_c::renderSamples(int frames)
{
    renderSplit(frames);
}

void Instrument_c::renderSplit(int frames)
{
    if (!programLock_.tryLock())
    {
        // Position and outputs move on although nothing is rendered: renderBlock's loops would
        // otherwise never end, and later stretches would land at the wrong place.
        advanceOutputs(frames);
        blockPosition_ += frames;
        return;
    }
    const bool haveParamSet = paramSetLock_.tryLock();
    // Settings handed over from other threads are taken while no setter
    // can run: with the set lock held.
    if (haveParamSet && host_) host_->takeHandOvers(partIndex_);
    // The strict comparison leaves 1 to 64 frames for the pass below the loop: 130 frames become
    // 64, 64 and 2, and 128 become 64 and 64. During each pass blockPosition_ is still the start
    // of its sub-block.
    while (frames > kSubBlockFrames)
    {
        renderVoices(kSubBlockFrames);
        blockPosition_ += kSubBlockFrames;
        frames -= kSubBlockFrames;
        advanceOutputs(kSubBlockFrames);
    }
    renderVoices(frames);
    advanceOutputs(frames);
    blockPosition_ += frames;
    if (haveParamSet) paramSetLock_.unlock();
    programLock_.unlock();
}

// Moves the host's own pointers in place, which is why renderBlock must rewind them at the end.
// Both channels move or neither does, and the buses are asked for by index until the first null.
void Instrument_c::advanceOutputs(int frames)
{
    if (float** outputs = currentOutputs(); outputs && outputs[0] && outputs[1])
    {
        outputs[0] += frames;
        outputs[1] += frames;
    }
    for (int i = 0; InBuffer2_c* bus = getInputBus(i); ++i)
        bus->advance(frames);
    for (int i = 0; InBuffer2_c* bus = getOutputBus(i); ++i)
        bus->advance(frames);
}

void Instrument_c::rewindOutputs(int frames)
{
    if (float** outputs = currentOutputs(); outputs && outputs[0] && outputs[1])
    {
        // The subtraction is right only when the stretches advanced by exactly this many frames in
        // all. The buses go back to their start whatever the sum was.
        outputs[0] -= frames;
        outputs[1] -= frames;
    }
    for (int i = 0; InBuffer2_c* bus = getInputBus(i); ++i)
        bus->resetOffset();
    for (int i = 0; InBuffer2_c* bus = getOutputBus(i); ++i)
        bus->resetOffset();
}

inline int Instrument_c::renderVoice(VoiceTable_c& table, int frames, int voice, bool route)
{
    // Only a routed voice asks whether it had ended before this pass.
    const bool wasEnded = route && table.state(voice) == VoiceTable_c::kEnded;
    // The sub-block's pass found whether any bus clears per voice.
    if (perVoiceBusSeen_) beginBusBlocks(frames, true);
    // Both 1, still sounding, and -1, no voice object, end here; only a voice that finished in
    // this pass goes on.
    if (renderVoiceObject(voice, frames, route) != 0) return -1;
    return voiceFinished(voice, route, wasEnded);
}

void Instrument_c::renderVoices(int frames)
{
    if (hasVoices_ && host_)
    {
        smoothControllers(frames);
        beginBusBlocks(frames, false);
        voices_ = host_->getVoices();
        VoiceTable_c* table = voiceTable();
        const int newest = table ? table->newestVoice() : -1;
        int kept = -1;
        if (table)
        {
            table->forEachOfPart(partIndex_, newest,
                                 [&](int v) { renderVoice(*table, frames, v, false); });
            // Only the newest voice carries the route flag, and it runs after the others, so
            // voiceFinished sees a count of voices in use that already lacks those that ended in
            // this sub-block.
            if (newest >= 0) kept = renderVoice(*table, frames, newest, routeFlag_);
        }
        if (historyLength_ > 0) recordHistory(frames);
        finishBlock(frames);
        // Must follow finishBlock, which refreshes hasVoices_: a kept voice is let go once the
        // part counts no voices in use.
        if (routeFlag_ && !hasVoices_ && kept >= 0) retireVoiceFreed(kept);
    }
    // Outside the condition, so the phase channels move on in sub-blocks without voices too.
    advanceSync(frames);
}

// A routed part lets its last voice go in two steps: the pass in which it finishes keeps it as
// ended and returns its number, and a later pass that finds it already ended frees it. Other
// voices are freed at once.
int Instrument_c::voiceFinished(int voice, bool route, bool wasEnded)
{
    // A routed part keeps its last voice, ended.
    if (route && voicesInUse_ <= 1)
    {
        if (wasEnded && voicesInUse_ > 0)
        {
            retireVoiceFreed(voice);
            return -1;
        }
        retireVoiceKept(voice);
        tookHeldVoice_ = false;
        return voice;
    }
    retireVoiceFreed(voice);
    return -1;
}

void Instrument_c::finishBlock(int)
{
    hasVoices_ = voicesInUse_ > 0;
}

// ---- Voices and channels

void Instrument_c::stopVoice(int voice)
{
    if (host_) noteFinished(voice);
}

void Instrument_c::setPolyphony(int voices)
{
    // The last notes belong to the note handling, which runs under the
    // queue lock: cleared now when it can be had, else by the next block.
    if (midiQueueLock_.tryLock())
    {
        clearLastNotes();
        midiQueueLock_.unlock();
    }
    else
        lastNotesClearPending_.store(true, std::memory_order_release);
    // With 16 voices at most, 20 becomes 16 and -3 becomes 0. The outer maximum also gives 0 when
    // the maximum itself is negative, where std::clamp would have crossed bounds.
    polyphony_ = std::max(0, std::min(voices, maxVoices_));
}

int Instrument_c::getPolyphony()
{
    return polyphony_;
}

int32_t Instrument_c::now() const
{
    if (clock_) return static_cast<int32_t>(clock_());
    const VoiceTable_c* table = host_ ? host_->getVoiceTable() : nullptr;
    return table ? static_cast<int32_t>(table->audioMilliseconds()) : 0;
}

bool Instrument_c::isMonoLegato()
{
    return polyphony_ == 1 && legato_;
}

bool Instrument_c::tookHeldVoice()
{
    return tookHeldVoice_;
}

void Instrument_c::voiceFreed(int voice, int)
{
    VoiceTable_c* table = voiceTable();
    // Records the state the voice has at the moment of the call; without a table the answer is
    // false.
    tookHeldVoice_ = table && table->state(voice) == VoiceTable_c::kHeld;
}

bool Instrument_c::isChannelFirstNote(int channel)
{
    return channelFirstNote_[std::clamp(channel, 0, kChannels - 1)];
}

void Instrument_c::setChannelFirstNote(int channel, bool first)
{
    channelFirstNote_[std::clamp(channel, 0, kChannels - 1)] = first;
}

// Either result pointer may be null. Both values are written even when the channel has no voice,
// and the return value tells the two cases apart.
bool Instrument_c::getChannelVoice(int channel, Tone_c** voice, int* voiceNumber)
{
    channel = std::clamp(channel, 0, kChannels - 1);
    if (voice) *voice = channelVoice_[channel];
    if (voiceNumber) *voiceNumber = channelVoiceNumber_[channel];
    return channelVoice_[channel] != nullptr;
}

void Instrument_c::setChannelVoice(int channel, Tone_c* voice, int voiceNumber)
{
    channel = std::clamp(channel, 0, kChannels - 1);
    channelVoice_[channel] = voice;
    channelVoiceNumber_[channel] = voiceNumber;
}

int Instrument_c::getChannelKey(int channel) const
{
    return channelKey_[std::clamp(channel, 0, kChannels - 1)];
}

void Instrument_c::setChannelKey(int channel, int key)
{
    channelKey_[std::clamp(channel, 0, kChannels - 1)] = key;
}

void Instrument_c::setOutputChannel(int first)
{
    firstOutputChannel_ = first;
    // The end is exclusive: first channel 2 with a width of 2 covers 2 and 3 and ends at 4.
    endOutputChannel_ = first + outputChannelWidth_;
}

InBuffer2_c* Instrument_c::getInputBus(int)
{
    return nullptr;
}

InBuffer2_c* Instrument_c::getOutputBus(int)
{
    return nullptr;
}

float Instrument_c::getSyncOffset(int, int)
{
    return 0.0f;
}

// ---- Modulation history

void Instrument_c::setHistoryLength(int length)
{
    history_.reset();
    historyLength_ = 0;
    if (length <= 0) return;
    // Each source has a ring of length + 12 words and 11 more behind it for the mirrored start; a
    // length of 512 gives 535. The 64-bit type keeps the sum and the product below from
    // overflowing an int.
    const int64_t ringWords = int64_t{length} + 12 + 11;
    history_.reset(new (std::nothrow) float[kHistorySources * ringWords]());
    // The length is still 0 here, so after a failed allocation renderVoices does not record at
    // all.
    if (!history_) return;
    historyLength_ = length;
    historyWrite_ = length;
    historyRead_ = 0;
    historyRemainder_ = 0;
}

const float* Instrument_c::getHistoryBuffer(int source)
{
    if (!history_ || source < 0 || source >= kHistorySources) return nullptr;
    // The stride of length + 23 must stay equal to the ring + 11 that recordHistory uses, or
    // readers would get another source's words.
    return history_.get() + int64_t{source} * (historyLength_ + 23) + historyRead_;
}

void Instrument_c::recordHistory(int frames)
{
    if (!history_) return;
    const int ring = historyLength_ + 12;
    const int total = historyRemainder_ + frames;
    // One word per started 8 frames: 64 frames give 8 words, 10 frames give 2. The limit matches
    // the ten values a source supplies.
    const int count = std::min((total + 7) / 8, kHistoryWordsPerSource);
    historyRemainder_ = 0;
    for (int s = 0; s < kHistorySources; ++s)
    {
        const float* values = historySource(s);
        float* words = history_.get() + int64_t{s} * (ring + 11);
        for (int k = 0; k < count; ++k)
            words[(historyWrite_ + k) % ring] = values ? values[k] : 0.0f;
        // Repeats the first ten words behind the ring, so a reader that runs up to ten words over
        // its end still finds the values that follow.
        std::copy(words, words + kHistoryWordsPerSource, words + ring);
    }
    historyWrite_ = (historyWrite_ + count) % ring;
    historyRead_ = std::max(0, historyWrite_ - historyLength_);
}

// ---- Links to the Synth's voices, buses and render driver

VoiceTable_c* Instrument_c::voiceTable()
{
    return host_ ? host_->getVoiceTable() : nullptr;
}
float** Instrument_c::currentOutputs()
{
    return host_ ? host_->currentOutputs() : nullptr;
}
double Instrument_c::inverseTempo()
{
    return sharedBeatPeriod();
}
void Instrument_c::releasePartVoices()
{
    if (host_) host_->releasePartVoices(partIndex_);
}
void Instrument_c::noteFinished(int voice)
{
    if (host_) host_->noteFinished(voice);
}
void Instrument_c::retireVoiceFreed(int voice)
{
    if (host_) host_->retireVoiceFreed(voice);
}
void Instrument_c::retireVoiceKept(int voice)
{
    if (host_) host_->retireVoiceKept(voice);
}
int Instrument_c::renderVoiceObject(int voice, int frames, bool lead)
{
    // The list the sub-block took, as host_->getVoice(voice) would answer.
    Tone_c* tone =
        voice >= 0 && static_cast<size_t>(voice) < voices_.size() ? voices_[voice] : nullptr;
    if (!tone) return -1;
    // The lead mark is set on every pass, because the newest voice may be another one by the next
    // sub-block.
    tone->setLeadVoice(lead ? 1 : 0);
    return tone->render(frames) ? 0 : 1;
}
void Instrument_c::beginBusBlocks(int frames, bool perVoice)
{
    if (!host_) return;
    // The sub-block's pass, which runs before the voices, notes whether any
    // bus clears per voice; the voices' passes are called only then.
    if (perVoice && !perVoiceBusSeen_) return;
    bool seen = false;
    for (InBuffer2_c* bus : host_->getBusBuffers())
    {
        // Noted for every bus, also those not begun in this pass, since the result decides whether
        // the voices of this sub-block call here at all.
        seen = seen || bus->clearsPerVoice();
        if (perVoice ? bus->clearsPerVoice() : bus->clearsPerSubBlock()) bus->beginBlock(frames);
    }
    if (!perVoice) perVoiceBusSeen_ = seen;
}
const float* Instrument_c::historySource(int)
{
    return nullptr;
}
