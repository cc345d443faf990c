// The parameter service of the plug-in object (see ParameterService.h): the
// map and every operation that reads or writes a parameter through it. Host
// calls, the editor and learned MIDI controllers all end in writeParameter,
// which writes under the part's parameter-set mutex.
//
// The mutex is taken only by the outermost write of a thread: a change that
// causes further changes (settings reactions, couplings) re-enters on the
// same thread and must not take a second part's mutex. The nesting depth and
// the mutex held are therefore kept per thread, so the host's user-interface
// thread and the audio thread (learned controllers) never see each other's
// depth or release each other's mutex. A write whose mutex cannot be had
// within the lock's timeout is dropped rather than made unguarded.
#include "shell/ParameterService.h"

#include "instrument/Instrument_c.h"
#include "instrument/Tone_c.h"
#include "platform/os/NumberText.h"
#include "platform/os/Rand15.h"
#include "shell/EPAS_c.h"
#include "core/Lock_c.h"
#include "core/ParaSet_c.h"
#include "core/Parameter_c.h"
#include "core/PartGroup_c.h"
#include "core/Part_c.h"
#include "shell/Synth.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace
{

// Each tag is compared with a module's getTypeId in isModule, so settings modules are recognised
// by their type code and not by their place in the module table.
constexpr uint32_t kSynthSettingsTag = Part_c::makeTypeCode("SYG0");
constexpr uint32_t kPartSettingsTag = Part_c::makeTypeCode("SYG1");
constexpr uint32_t kSystemSettingsTag = Part_c::makeTypeCode("SYPS");
// Passed as the parameter index, together with a null owner in the reaction hook, to mean that all
// parameters may have changed.
constexpr int kAllParameters = -1;

// Synth-wide settings (read in set 0).
constexpr int kSettingGenerationRange = 16; // "Generation Range", percent
// Per-part settings.
constexpr int kPartSettingMute = 4; // "Mute"
constexpr int kPartSettingSolo = 5; // "Solo"

// The extra byte is for the terminator, which getParameterLabel writes itself, so a unit that
// fills the buffer still ends.
constexpr size_t kUnitCapacity = ParaSet_c::kNameChars + 1;
constexpr size_t kDisplayCapacity = 24; // 23 characters shown
const char* const kUnopenedLabel = "---";

// The largest draw, 32767, gives about 0.99999998, so a scaled draw stays within 0..1.
constexpr double kRandUnit = 0.000030518509; // 1 / 32767: rand15 into 0..1
// At a generation range of 50 percent the threshold is 0.5 * 0.666 = 0.333: about a third of the
// parameters get a fresh value and the others are nudged from their present one.
constexpr double kFreshDrawShare = 0.666;    // of the generation range

// Per-thread state of setParameterFromControllerCore: how deep this thread is
// inside it for one plug-in object, and the mutex its outermost call holds.
struct CoreNesting
{
    // Only compared, to tell whether a call concerns the object this thread is already inside; it
    // is not dereferenced here.
    const Synth* synth = nullptr;
    int depth = 0;
    Lock_c* held = nullptr;
};
thread_local CoreNesting coreNesting;

// Enters the core on this thread; a call for another object than the one the
// thread is already inside starts its own count and restores the outer one.
class CoreScope
{
public:
    // The order matters: the outer state is saved first, then replaced when the object differs,
    // and only then is the depth read. A call for another object therefore counts as outermost and
    // takes its own mutex.
    explicit CoreScope(const Synth* synth) : saved(coreNesting)
    {
        foreign = coreNesting.synth != synth;
        if (foreign) coreNesting = CoreNesting{synth, 0, nullptr};
        outermost = coreNesting.depth == 0;
    }
    ~CoreScope()
    {
        // A scope whose acquire failed never raised the depth, so it must not lower it.
        if (entered) --coreNesting.depth;
        // A nested scope also sees held set, but leaves it alone: the mutex has to stay locked
        // until the outermost write has finished its reactions.
        if (outermost && coreNesting.held)
        {
            coreNesting.held->unlock();
            coreNesting.held = nullptr;
        }
        // Comes last, because it overwrites held; done before the unlock, it would lose the
        // pointer to this object's mutex.
        if (foreign) coreNesting = saved;
    }
    bool tryAcquire(Lock_c* lock) { return acquire(lock, false); }
    CoreScope(const CoreScope&) = delete;
    CoreScope& operator=(const CoreScope&) = delete;

    // Takes lock for the outermost call (none to take: true).
    bool acquire(Lock_c* lock, bool waits = true)
    {
        // A nested call passes without locking, whatever mutex it names, and so does a call with
        // nothing to lock. Both still count in the depth, so writes they cause are seen as nested.
        if (outermost && lock)
        {
            // On failure neither held nor the depth has changed, so the destructor has nothing to
            // unlock or count down and the caller can simply return.
            if (!(waits ? lock->lock() : lock->tryLock())) return false;
            coreNesting.held = lock;
        }
        ++coreNesting.depth;
        entered = true;
        return true;
    }

private:
    CoreNesting saved;
    bool foreign = false;
    bool outermost = false;
    bool entered = false;
};

// A null owner matches no tag, so callers may pass the result of a failed mapping.
bool isModule(const Part_c* owner, uint32_t tag)
{
    return owner && owner->getTypeId() == tag;
}

// How deep this thread is inside parameter writes made for the audio side.
thread_local int audioSideWrites = 0;

// Marks a stretch of work on this thread as a write for the audio side, for as long as the object
// lives. It is a count and not a flag, so an inner mark that ends does not clear an outer one.
class AudioSideWrite
{
public:
    AudioSideWrite() { ++audioSideWrites; }
    ~AudioSideWrite() { --audioSideWrites; }
    AudioSideWrite(const AudioSideWrite&) = delete;
    AudioSideWrite& operator=(const AudioSideWrite&) = delete;
};

// Strictly newer: a write whose order equals the recorded one is not treated as overtaken.
bool isNewer(uint64_t order, uint64_t than)
{
    return order > than;
}

// Brings value into 0..count-1. With count 4, 5 becomes 3 and -2 becomes 0; with count 0, 2 first
// becomes -1 and then 0, so the result is never negative.
int clampInto(int value, int count)
{
    if (value >= count) value = count - 1;
    return value < 0 ? 0 : value;
}

} // namespace

ParameterService::ParameterService(Synth& synth) : synth(synth), paramHistory(&synth, kUndoSteps) {}

ParameterService::~ParameterService() = default;

// Neither allocation throws; false tells the caller that the map or the held-write arrays could
// not be had. A null map makes the lookups report every parameter as unmapped.
bool ParameterService::allocateMap()
{
    parameterMap.reset(new (std::nothrow)
                           EPAS_c[static_cast<size_t>(synth.figures().getTotalParameters())]);
    return parameterMap && allocateHeldWrites();
}

// Frees the map alone. The held-write arrays stay, and allocateHeldWrites finds them again at the
// next allocateMap.
void ParameterService::freeMap()
{
    parameterMap.reset();
}

// Answers for the calling thread only, and stays true inside reactions that a marked write causes.
bool ParameterService::makingAudioSideWrite()
{
    return audioSideWrites > 0;
}

// Checks only the range, so the entry may still have no owner. Use mapGlobalParameter when the
// owner is needed.
EPAS_c* ParameterService::parameterMapEntry(int localIndex) const
{
    return parameterMap && localIndex >= 0 && localIndex < synth.figures().getTotalParameters()
               ? &parameterMap[localIndex]
               : nullptr;
}

// While the object is closed the outputs are left untouched; once open they are written even when
// the parameter is unmapped, so test the result before using them. Null outputs are skipped.
bool ParameterService::mapGlobalParameter(int localIndex, Part_c** owner, int* parameterIndex,
                                          int* part) const
{
    if (!synth.lifeCycle().isOpen) return false;
    const MappedParameter mapped = mapGlobalParameter(localIndex);
    if (owner) *owner = mapped.owner;
    if (parameterIndex) *parameterIndex = mapped.index;
    if (part) *part = mapped.part;
    return mapped.owner != nullptr;
}

// Reads the map entry alone, so it works without an owner; an index outside the map reads as not
// read-only.
int ParameterService::getParameterFlag(int localIndex) const
{
    const EPAS_c* entry = parameterMapEntry(localIndex);
    return entry && entry->isReadOnly() ? 1 : 0;
}

// Null when the parameter is unmapped. The range, width, names and type getters below build on
// this and turn null into 0 or a null pointer.
Parameter_c* ParameterService::getParameterObject(int localIndex) const
{
    Part_c* owner = nullptr;
    int index = -1, part = -1;
    return mapGlobalParameter(localIndex, &owner, &index, &part) ? owner->getParam(part, index)
                                                                 : nullptr;
}

int ParameterService::getParameterInt(int localIndex) const
{
    Part_c* owner = nullptr;
    int index = -1, part = -1;
    return mapGlobalParameter(localIndex, &owner, &index, &part) ? owner->getInt(part, index) : 0;
}

float ParameterService::getParameterNormalized(int localIndex) const
{
    Part_c* owner = nullptr;
    int index = -1, part = -1;
    return mapGlobalParameter(localIndex, &owner, &index, &part) ? owner->getNormalized(part, index)
                                                                 : 0.0f;
}

int ParameterService::getParameterMin(int localIndex) const
{
    const Parameter_c* parameter = getParameterObject(localIndex);
    return parameter ? parameter->getMin() : 0;
}

int ParameterService::getParameterMax(int localIndex) const
{
    const Parameter_c* parameter = getParameterObject(localIndex);
    return parameter ? parameter->getMax() : 0;
}

int ParameterService::getParameterWidth(int localIndex) const
{
    const Parameter_c* parameter = getParameterObject(localIndex);
    return parameter ? parameter->getWidth() : 0;
}

const char* ParameterService::getParameterNames(int localIndex) const
{
    const Parameter_c* parameter = getParameterObject(localIndex);
    return parameter ? parameter->getNames() : nullptr;
}

int ParameterService::getParameterType(int localIndex) const
{
    const Parameter_c* parameter = getParameterObject(localIndex);
    return parameter ? parameter->getType() : 0;
}

// An unmapped parameter leaves the caller's text as it was, whereas getParameterText replaces it
// with the unmapped text.
void ParameterService::getParameterString(int localIndex, std::string& text) const
{
    Part_c* owner = nullptr;
    int index = -1, part = -1;
    if (mapGlobalParameter(localIndex, &owner, &index, &part)) owner->getString(part, index, text);
}

void ParameterService::getParameterPath(int localIndex, FilePath_c& path) const
{
    Part_c* owner = nullptr;
    int index = -1, part = -1;
    if (mapGlobalParameter(localIndex, &owner, &index, &part)) owner->getPath(part, index, path);
}

float ParameterService::getParameterFloat(int localIndex) const
{
    Part_c* owner = nullptr;
    int index = -1, part = -1;
    return mapGlobalParameter(localIndex, &owner, &index, &part) ? owner->getFloat(part, index)
                                                                 : 0.0f;
}

// Writes straight to the owner: it records no undo step, runs no reaction, sends no report and
// does not mark the write order, all of which the setParameterInternal path does.
void ParameterService::setParameterInt(int localIndex, int value)
{
    Part_c* owner = nullptr;
    int index = -1, part = -1;
    if (mapGlobalParameter(localIndex, &owner, &index, &part)) owner->setInt(part, index, value);
}

// Host entry point. The index is stride * part + local index: with a stride of 1000, 2005 means
// parameter 5 of part 2. The remainder is tested against the automatable count, so the limit
// applies alike in every part.
void ParameterService::setParameter(int index, float value)
{
    if (index < 0 ||
        index % synth.figures().getStride() >= synth.figures().getAutomatableParameters())
        return;
    // Such a write is dropped and not held, so nothing replays it once rendering starts.
    if (synth.hostIdentity().getHostKind() == HostIdentity::kHostSamplitude &&
        synth.render.nothingRendered())
        return;
    // Host calls write the same sets as the editor, the dispatcher and the
    // idle work, all under the user-interface lock. The audio thread only
    // tries it and holds the write for its next block.
    if (synth.render.onAudioThread())
    {
        // Made before the lock is tried, so the write and every reaction it causes run while
        // makingAudioSideWrite is true on this thread.
        AudioSideWrite audioSide;
        if (!synth.uiLock.tryLock())
        {
            holdHostWrite(index, value);
            return;
        }
        setParameterInternal(index, value, true);
        synth.uiLock.unlock();
        return;
    }
    if (!synth.uiLock.lock()) return;
    setParameterInternal(index, value, true);
    synth.uiLock.unlock();
}

// Gives every parameter of every part one place: 100 parameters and 16 parts need 1600. Repeated
// calls keep the existing arrays and whatever they hold.
bool ParameterService::allocateHeldWrites()
{
    if (heldWrites) return true;
    const int places =
        synth.figures().getTotalParameters() * std::max(1, synth.figures().getPartCount());
    // The trailing parentheses clear the array, so no place starts out as listed.
    heldWrites.reset(new (std::nothrow) HeldWrite[static_cast<size_t>(places)]());
    // As long as the places, which is enough: the listed flag lets a place enter the list only
    // once, so holding needs no growth check and no allocation.
    heldList.reset(new (std::nothrow) int[static_cast<size_t>(places)]);
    heldSpare.reset(new (std::nothrow) int[static_cast<size_t>(places)]);
    madeOrder.reset(new (std::nothrow) std::atomic<uint64_t>[static_cast<size_t>(places)]);
    if (!heldWrites || !heldList || !heldSpare || !madeOrder)
    {
        // This pointer alone decides whether the arrays count as allocated, so clearing it is
        // enough for the next call to try all four again.
        heldWrites.reset();
        return false;
    }
    // Zero stands for a parameter not yet written, older than the orders drawWriteOrder hands out.
    for (int i = 0; i < places; ++i)
        madeOrder[i].store(0, std::memory_order_relaxed);
    // Set last, since holdWrite and markMade use it as their bound for all the arrays.
    heldPlaces = places;
    return true;
}

// Packs part and parameter into one index, total * part + localIndex: with 100 parameters,
// parameter 5 of part 2 is place 205. makeHeldWrites undoes it with 205 / 100 and 205 % 100, so
// the two must change together. It uses the total and not the stride, which belongs to host
// indices. An invalid parameter gives -1, which holdWrite and markMade ignore.
int ParameterService::heldPlaceOf(int localIndex, int part) const
{
    if (!heldWrites || localIndex < 0 || localIndex >= synth.figures().getTotalParameters())
        return -1;
    return clampInto(part, std::max(1, synth.figures().getPartCount())) *
               synth.figures().getTotalParameters() +
           localIndex;
}

// Each call gets a larger number than the one before, on any thread. Relaxed order is enough
// because only the number is compared; no other data is published through it.
uint64_t ParameterService::drawWriteOrder()
{
    return writeOrder.fetch_add(1, std::memory_order_relaxed) + 1;
}

// Raises the place's order and never lowers it: with 7 recorded, 5 changes nothing and 9 is
// stored. When another thread stores first, the failed exchange reloads seen, so the loop ends if
// that thread's order is already the newer one.
void ParameterService::markMade(int place, uint64_t order)
{
    if (place < 0 || place >= heldPlaces) return;
    std::atomic<uint64_t>& made = madeOrder[place];
    uint64_t seen = made.load(std::memory_order_relaxed);
    while (isNewer(order, seen) &&
           !made.compare_exchange_weak(seen, order, std::memory_order_relaxed))
    {
    }
}

// Records a change of a whole part, or of all parts when part is negative, as if each parameter
// had been written at this order. Held writes with an older order then give way to it. With 100
// parameters, part 2 covers places 200 to 299.
void ParameterService::markAllMade(uint64_t order, int part)
{
    const int first = part < 0 ? 0 : heldPlaceOf(0, part);
    const int end = part < 0 ? heldPlaces : first + synth.figures().getTotalParameters();
    for (int place = std::max(first, 0); place < end; ++place)
        markMade(place, order);
}

// Keeps a host write that found the user-interface lock busy. The order is drawn now, at the time
// of the call, so any write made while this one waits counts as newer.
void ParameterService::holdHostWrite(int g, float value)
{
    const int localIndex = g % synth.figures().getStride();
    const EPAS_c* entry = synth.lifeCycle().isOpen ? parameterMapEntry(localIndex) : nullptr;
    if (!entry) return; // never made either
    // Only an entry without a fixed part (-1) takes the part from the host index; otherwise the
    // entry's own part decides, so calls through different parts share one place.
    const int part = entry->getPart() == -1 ? clampInto(g / synth.figures().getStride(),
                                                        synth.figures().getPartCount())
                                            : entry->getPart();
    // Owner and index stay empty because a held host call is mapped afresh when it is made.
    holdWrite(heldPlaceOf(localIndex, part),
              {value, nullptr, -1, drawWriteOrder(), true, true, false});
}

void ParameterService::holdWrite(int place, const HeldWrite& write)
{
    if (place < 0 || place >= heldPlaces) return;
    HeldWrite& held = heldWrites[place];
    // Read before the assignment below, which overwrites the flag with the caller's false. Three
    // writes to one place within a block thus leave one list entry with the last value.
    const bool listed = held.listed;
    held = write; // the latest value wins
    held.listed = true;
    if (!listed) heldList[heldCount++] = place;
}

// Replays what the audio side had to hold. The empty list is tested first, so the usual case
// touches no lock; when the lock is busy everything stays listed for the next call.
void ParameterService::makeHeldWrites()
{
    if (heldCount == 0 || !synth.uiLock.tryLock()) return;
    AudioSideWrite audioSide;
    // A write that still finds its set busy holds itself again, into the
    // list emptied here.
    const int count = heldCount;
    // Swapping the two arrays lets this loop read the old list while holdWrite fills the other,
    // without copying or allocating.
    std::swap(heldList, heldSpare);
    heldCount = 0;
    for (int i = 0; i < count; ++i)
    {
        const int place = heldSpare[i];
        HeldWrite& held = heldWrites[place];
        // Cleared before the write is made; otherwise a write that holds itself again would find
        // its place already listed and never be retried.
        held.listed = false;
        // A copy, because a write that finds its set busy overwrites this very place while its
        // values are still in use.
        const HeldWrite w = held;
        const int localIndex = place % synth.figures().getTotalParameters();
        const int part = place / synth.figures().getTotalParameters();
        // Host calls go back through the full path with its mapping and read-only test, using the
        // stride to rebuild the host index. Controller writes already know their owner. Both carry
        // their original order, so waiting does not make them look newer.
        if (w.hostCall)
            setParameterOrdered(localIndex + synth.figures().getStride() * part, w.value, true,
                                w.order);
        else
            writeParameter(localIndex, w.owner, part, w.parameterIndex, w.value, w.notifyLinks,
                           w.order);
    }
    synth.uiLock.unlock();
}

// Host read of a normalised value. The index is used as it stands, without splitting off a part,
// and anything unmapped reads as 0.
float ParameterService::getParameter(int index)
{
    // Hosts read values before effOpen and may set them back afterwards: they
    // must be the ones the open instance has, so open now as the text opcodes do.
    if (!synth.lifeCycle().isOpen) synth.open();
    const EPAS_c* entry = synth.lifeCycle().isOpen ? parameterMapEntry(index) : nullptr;
    if (!entry || entry->getIndex() != index || !entry->getOwner()) return 0.0f;
    LifeCycle::HostBusyScope busy(synth.lifeCycle());
    // Values are read whole without a lock; off the audio thread the lock
    // still keeps a read out of a set being replaced.
    const bool locked = !synth.render.onAudioThread() && synth.uiLock.lock();
    // An entry without a fixed part reads part 0 here, so the host's value does not move when the
    // current part changes; getParameterRaw follows the current part instead.
    const float value = entry->getOwner()->getNormalized(
        entry->getPart() == -1 ? 0 : entry->getPart(), entry->getParamIndex());
    if (locked) synth.uiLock.unlock();
    return value;
}

// Reads through the mapping, which resolves an entry without a fixed part to the current one. It
// neither opens the plug-in nor takes a lock.
float ParameterService::getParameterRaw(int g)
{
    Part_c* owner = nullptr;
    int index = -1, part = -1;
    if (!mapGlobalParameter(g, &owner, &index, &part)) return 0.0f;
    LifeCycle::HostBusyScope busy(synth.lifeCycle());
    return owner->getNormalized(part, index);
}

float ParameterService::getParameterDefaultNormalized(int g)
{
    Part_c* owner = nullptr;
    int index = -1, part = -1;
    if (!mapGlobalParameter(g, &owner, &index, &part)) return 0.0f;
    LifeCycle::HostBusyScope busy(synth.lifeCycle());
    return std::clamp(owner->calcNormalized(part, index), 0.0f, 1.0f);
}

// The editor's way to change a parameter. Mute and solo are written directly without an undo step,
// parameters the host cannot automate directly with one, and the rest through the VST base class,
// which tells the host and then calls setParameter.
void ParameterService::setParameterAutomated(int index, float value)
{
    Part_c* owner = nullptr;
    int parameterIndex = -1, part = -1;
    if (!mapGlobalParameter(index, &owner, &parameterIndex, &part)) return;
    // Adds the mapped part to the index: with a stride of 1000, parameter 5 while part 2 is
    // current becomes 2005, which setParameterOrdered splits again.
    const int global = index + synth.figures().getStride() * part;
    if (isModule(owner, kPartSettingsTag) &&
        (parameterIndex == kPartSettingMute || parameterIndex == kPartSettingSolo))
        setParameterInternal(global, value, false);
    else if (index >= synth.figures().getAutomatableParameters())
        setParameterInternal(global, value, true);
    else
        synth.AudioEffectX::setParameterAutomated(global, value);
    const EPAS_c* entry = parameterMapEntry(index);
    // Editing a parameter that is fixed to another part brings that part to the front, if its
    // entry asks for it. The synth-wide and system settings are excluded.
    if (!isModule(owner, kSynthSettingsTag) && !isModule(owner, kSystemSettingsTag) &&
        entry->getPart() >= 0 && entry->getPart() != synth.currentPart && entry->switchesPart())
        synth.setCurrentPart(entry->getPart());
    if (index != quickParameterBaseB) synth.editorConnection().touchDisplayRange(index);
}

void ParameterService::getParameterLabel(int index, char* text)
{
    if (!text) return;
    if (!synth.lifeCycle().isOpen) synth.open();
    if (!synth.lifeCycle().isOpen)
    {
        vstCopyText(text, kUnopenedLabel, kVstMaxLabelLen);
        return;
    }
    LifeCycle::HostBusyScope busy(synth.lifeCycle());
    Part_c* owner = nullptr;
    int parameterIndex = -1, part = -1;
    if (!mapGlobalParameter(index, &owner, &parameterIndex, &part))
    {
        vstCopyText(text, unmappedText.c_str(), kVstMaxLabelLen);
        return;
    }
    char unit[kUnitCapacity] = {};
    owner->getUnit(part, parameterIndex, unit);
    unit[kUnitCapacity - 1] = '\0';
    vstCopyText(text, unit, kVstMaxLabelLen);
}

// When the plug-in cannot open, value stays empty and the host gets an empty text.
void ParameterService::getParameterDisplay(int index, char* text)
{
    if (!text) return;
    std::string value;
    getParameterText(index, value);
    vstCopyText(text, value.c_str(), kDisplayCapacity);
}

void ParameterService::getParameterText(int g, std::string& text)
{
    // A plug-in that cannot open leaves the caller's text, so a label keeps its placeholder.
    if (!synth.lifeCycle().isOpen) synth.open();
    if (!synth.lifeCycle().isOpen) return;
    text.clear();
    LifeCycle::HostBusyScope busy(synth.lifeCycle());
    Part_c* owner = nullptr;
    int index = -1, part = -1;
    if (mapGlobalParameter(g, &owner, &index, &part))
        owner->formatCurrent(part, index, text);
    else
        text = unmappedText.c_str();
}

// Formats the value passed in and not the stored one. It does not open the plug-in: while closed
// the text is just emptied. A display without a target yields -1, which maps to nothing and gives
// the unmapped text.
void ParameterService::getParameterDisplayString(int displayId, float value, std::string& text)
{
    text.clear();
    if (!synth.lifeCycle().isOpen) return;
    LifeCycle::HostBusyScope busy(synth.lifeCycle());
    Part_c* owner = nullptr;
    int index = -1, part = -1;
    if (mapGlobalParameter(synth.displayTargetOf(displayId, value), &owner, &index, &part))
        owner->formatValue(part, index, value, text);
    else
        text = unmappedText.c_str();
}

void ParameterService::setParameterInternal(int g, float value, bool record)
{
    setParameterOrdered(g, value, record, kFreshWrite);
}

// Common path of direct and replayed writes. A part beyond the last is clamped to the last one; a
// negative index, the change marker and read-only parameters are ignored.
void ParameterService::setParameterOrdered(int g, float value, bool record, uint64_t order)
{
    if (!synth.lifeCycle().isOpen || g < 0) return;
    const int part = clampInto(g / synth.figures().getStride(), synth.figures().getPartCount());
    const int localIndex = g % synth.figures().getStride();
    const EPAS_c* entry = parameterMapEntry(localIndex);
    if (!entry || localIndex == changeMarkerParameter || entry->isReadOnly()) return;
    Part_c* owner = nullptr;
    int index = -1, mappedPart = -1;
    if (!mapGlobalParameter(localIndex, &owner, &index, &mappedPart)) return;
    LifeCycle::HostBusyScope busy(synth.lifeCycle());
    // The mapping above resolves an entry without a fixed part to the current part, but the
    // caller's index names the part it means, so that one is used.
    const int target = entry->getPart() == -1 ? part : entry->getPart();
    // The history belongs to the user-interface side: automation on the
    // audio thread records no step.
    if (undoRecording && record && !synth.render.onAudioThread())
        synth.recordUndo(g, owner, index, value);
    writeParameter(localIndex, owner, target, index, value, true, order);
    synth.commandQueues().postAudioCommand('Y', target, localIndex, nullptr, nullptr,
                                           CommandQueues::kPushAppend);
}

void ParameterService::setParameterFromControllerCore(int localIndex, Part_c* owner, int part,
                                                      int parameterIndex, float value,
                                                      bool notifyLinks)
{
    writeParameter(localIndex, owner, part, parameterIndex, value, notifyLinks, kFreshWrite);
}

// Every ordered write ends here: take the set's mutex, settle which write is newer, store, mark,
// notify the objects, run the reaction, and report after the scope has closed. Keep the store and
// the mark together under the mutex, so that a later held write compares against what is really
// stored.
void ParameterService::writeParameter(int localIndex, Part_c* owner, int part, int parameterIndex,
                                      float value, bool notifyLinks, uint64_t order)
{
    if (!owner || !synth.lifeCycle().isOpen) return;
    const int kind = synth.moduleTable().getModuleKindOfParaSet(owner->getParaSet());
    const int place = heldPlaceOf(localIndex, part);
    {
        CoreScope scope(&synth);
        // Asked through the object so that an override of the hook applies. Other set kinds have
        // no mutex and are written without one.
        Lock_c* lock = kind == ModuleTable::kSetsPerPart || kind == ModuleTable::kSetsPerEffectSlot
                           ? synth.paramSetLockOf(kind, part)
                           : nullptr;
        // The audio thread (a learned controller, host automation) never
        // waits: it only tries the locks and holds the write when one is busy.
        if (synth.render.onAudioThread())
        {
            if (!scope.tryAcquire(lock))
            {
                // A write held for a second time keeps the order it was first given; drawing a new
                // one would let an old value beat a later edit.
                holdWrite(place, {value, owner, parameterIndex,
                                  order == kFreshWrite ? drawWriteOrder() : order, false,
                                  notifyLinks, false});
                return;
            }
        }
        else
        {
            owner->askBeforeChange(part, parameterIndex, value); // never under the lock
            if (!scope.acquire(lock)) return;
        }
        // A fresh write is the newest once it has its locks; a held one
        // gives way to any write of the parameter made since its call.
        if (order == kFreshWrite)
            order = drawWriteOrder();
        else if (place >= 0 && isNewer(madeOrder[place].load(std::memory_order_relaxed), order))
            return;
        owner->setNormalized(part, parameterIndex, value);
        markMade(place, order);
        synth.moduleTable().notifyObjectsOfParameter(ModuleHost::kNotifyChange, part, localIndex,
                                                     parameterIndex);
        // Only a write of an instrument module or the settings has a reaction.
        if (kind != ModuleTable::kSetsPerEffectSlot)
            synth.onParameterChanged(part, owner, parameterIndex);
    }
    // Outside the scope, so an outermost write reports with its mutex already released; a nested
    // one still runs under the outer write's mutex.
    synth.reportParameterChange(localIndex, notifyLinks);
}

// Passes no link notification and records no undo step, unlike a host write.
void ParameterService::setParameterFromController(int localIndex, Part_c* owner, int part,
                                                  int parameterIndex, float value)
{
    // On the audio thread a learned controller writes as host automation
    // there does: holding the user-interface lock, which it only tries, so
    // a write never lands in the middle of a load or an edit on the other
    // side. A busy lock holds the write for the next block.
    if (synth.render.onAudioThread())
    {
        if (!synth.uiLock.tryLock())
        {
            // The owner and index are kept as given, since the replay hands them straight to
            // writeParameter without mapping again.
            holdWrite(heldPlaceOf(localIndex, part),
                      {value, owner, parameterIndex, drawWriteOrder(), false, false, false});
            return;
        }
        setParameterFromControllerCore(localIndex, owner, part, parameterIndex, value, false);
        synth.uiLock.unlock();
        return;
    }
    setParameterFromControllerCore(localIndex, owner, part, parameterIndex, value, false);
}

void ParameterService::recordUndoText(int localIndex, Part_c* owner, int parameterIndex,
                                      const char* text)
{
    if (text) paramHistory.recordText(localIndex, owner, parameterIndex, text);
}

// Sets a parameter from text. Null text and read-only parameters are refused, and the undo step is
// recorded before the owner changes.
void ParameterService::setParameterFromValue(int localIndex, const char* text)
{
    const EPAS_c* entry = parameterMapEntry(localIndex);
    if (!text || !entry || entry->isReadOnly()) return;
    Part_c* owner = nullptr;
    int index = -1, part = -1;
    if (mapGlobalParameter(localIndex, &owner, &index, &part))
    {
        if (undoRecording) recordUndoText(localIndex, owner, index, text);
        owner->setString(part, index, text);
    }
    // Also reached when the mapping failed: the null owner then skips the reaction and the report.
    afterParameterSet(localIndex, owner, index, part);
}

void ParameterService::setParameterValue(int localIndex, const FilePath_c& path)
{
    Part_c* owner = nullptr;
    int index = -1, part = -1;
    if (mapGlobalParameter(localIndex, &owner, &index, &part)) owner->setPath(part, index, path);
    afterParameterSet(localIndex, owner, index, part);
}

// Follow-up of the text and path writes, which do not pass through writeParameter: the same
// notification, reaction and report, with the links included, and then the switch to the
// parameter's part.
void ParameterService::afterParameterSet(int localIndex, Part_c* owner, int parameterIndex,
                                         int part)
{
    if (owner)
    {
        synth.moduleTable().notifyObjectsOfParameter(ModuleHost::kNotifyChange, part, localIndex,
                                                     parameterIndex);
        if (synth.moduleTable().getModuleKindOfParaSet(owner->getParaSet()) !=
            ModuleTable::kSetsPerEffectSlot)
            synth.onParameterChanged(part, owner, parameterIndex);
        synth.reportParameterChange(localIndex, true);
        if (synth.hostIdentity().getHostKind() == HostIdentity::kHostLive)
            synth.updateDisplayIfOpen();
    }
    const EPAS_c* entry = parameterMapEntry(localIndex);
    if (entry && !isModule(owner, kSynthSettingsTag) && !isModule(owner, kSystemSettingsTag) &&
        entry->getPart() >= 0 && entry->getPart() != synth.currentPart && entry->switchesPart())
        synth.setCurrentPart(entry->getPart());
}

float ParameterService::getParameterStep(int localIndex, int direction) const
{
    Part_c* owner = nullptr;
    int index = -1, part = -1;
    return mapGlobalParameter(localIndex, &owner, &index, &part)
               ? owner->getStepSize(index, direction)
               : 0.0f;
}

void ParameterService::nudgeParameter(int localIndex, int direction)
{
    float value = getParameterRaw(localIndex) + getParameterStep(localIndex, direction);
    if (!(value >= 0.0f)) value = 0.0f; // also catches a step that is not a number
    if (value > 1.0f) value = 1.0f;
    synth.setParameterAutomated(localIndex, value);
}

// Here n counts from zero: "Part", 0, "Volume" gives "Part 1 Volume", and a negative n leaves the
// number out. Widening before the addition keeps the largest int from overflowing.
std::string ParameterService::formatNameNumberText(const char* prefix, int n, const char* item)
{
    if (!prefix) prefix = "";
    if (!item) item = "";
    if (n < 0) return os::formatString("%s %s", prefix, item);
    return os::formatString("%s %lld %s", prefix, static_cast<long long>(n) + 1, item);
}

// Walks a list that ends with a negative number. The first entry that is unmapped, belongs to
// another part or has no parameter row ends the walk, so later entries stay unchanged; the part is
// initialised once afterwards in either case.
void ParameterService::randomizeParameters(int part, const int* list)
{
    if (!list) return;
    const Part_c* settings = synth.moduleTable().firstObjectOfTag(kSynthSettingsTag);
    // Percent to a fraction. Without the settings object the range is 0, which makes every draw a
    // nudge of size 0 and keeps the values.
    const double range = (settings ? settings->getInt(0, kSettingGenerationRange) : 0) * 0.01;
    for (const int* entry = list; *entry >= 0; ++entry)
    {
        Part_c* owner = nullptr;
        int index = -1, mappedPart = -1;
        if (!mapGlobalParameter(*entry, &owner, &index, &mappedPart) || mappedPart != part ||
            !owner->getParamRow(part))
            break;
        const double u = os::rand15() * kRandUnit;
        if (u >= range * kFreshDrawShare)
        {
            const double v = owner->getNormalized(part, index);
            const double w = os::rand15() * kRandUnit;
            // Moves towards the nearer limit's side by a share of the room left there. With v 0.4
            // and range 0.5, w 0.75 gives 0.4 + 0.25 * 0.5 * 2 * 0.6 = 0.55, and w 0.25 gives 0.3.
            // Up to a range of 1 the result cannot leave 0..1.
            const double nudged = w >= 0.5 ? v + (w - 0.5) * range * 2.0 * (1.0 - v)
                                           : v - (0.5 - w) * range * 2.0 * v;
            owner->setNormalized(part, index, static_cast<float>(nudged));
        }
        else
        {
            // Takes a new draw: u is known to be below the threshold here and would only give low
            // values.
            owner->getParaSet()->setNormalized(part, index,
                                               static_cast<float>(os::rand15() * kRandUnit));
        }
    }
    synth.initInstrumentAfterProgram(part);
}

// For the effect kind, part is the slot number. Null means there is nothing to lock, and the write
// then goes ahead without a mutex.
Lock_c* ParameterService::paramSetLockOf(int setCountKind, int part) const
{
    OpenTables& tables = synth.openTables();
    if (setCountKind == ModuleTable::kSetsPerPart)
    {
        Instrument_c* const* instruments = tables.instruments();
        Instrument_c* instrument = instruments && part >= 0 && part < synth.figures().getPartCount()
                                       ? instruments[part]
                                       : nullptr;
        return instrument ? &instrument->paramSetLock() : nullptr;
    }
    if (setCountKind == ModuleTable::kSetsPerEffectSlot) return tables.effectSlotLock(part);
    return nullptr;
}

// Brings everything that depends on the part's parameters up to date after a bulk change: the
// settings' reactions first, then the part's modules, the voice and instrument, the patch routes,
// and the editor last, so it shows the final state.
void ParameterService::initInstrumentAfterProgram(int part)
{
    part = clampInto(part, synth.figures().getPartCount());
    synth.onParameterChanged(part, nullptr, kAllParameters);
    const ModuleTable& table = synth.moduleTable();
    // Rows 0 and 1 hold the settings modules; they are told even when the main module does not
    // exist and the rest is skipped.
    for (int row = 0; row < 2 && row < table.getModuleRowCount(); ++row)
        if (const ModuleTable::ModuleRow* r = table.getModuleRow(row); r->objects && r->objects[0])
            r->objects[0]->onParamChanged(part, kAllParameters);
    const OpenTables& tables = synth.openTables();
    if (!tables.mainModule()) return;
    synth.moduleTable().resetPartModules(part, ModuleTable::kSetsPerPart);
    if (Tone_c* voice = tables.getVoice(0)) voice->paramsChanged(part);
    if (Instrument_c* instrument = tables.getInstrument(part)) instrument->paramsChanged(part);
    synth.moduleTable().evaluatePatchRoutes(part);
    synth.editorConnection().refreshEditor();
}

// The counterpart for one effect slot. The slot is not clamped: an invalid one only skips the
// effect's own call.
void ParameterService::initEffectAfterProgram(int slot)
{
    synth.moduleTable().resetPartModules(slot, ModuleTable::kSetsPerEffectSlot);
    PartGroup_c* const* effects = synth.openTables().effects();
    if (effects && slot >= 0 && slot < synth.figures().getEffectSlotCount() && effects[slot])
        effects[slot]->paramsChanged(slot);
    synth.editorConnection().refreshEditor();
}

// Resolves a local index to its owner, the owner's parameter index and the part. An entry counts
// as mapped only if it carries its own index and has an owner; otherwise the result keeps its
// defaults.
ParameterService::MappedParameter ParameterService::mapGlobalParameter(int l) const
{
    MappedParameter mapped;
    if (!parameterMap || l < 0 || l >= synth.figures().getTotalParameters()) return mapped;
    const EPAS_c& entry = parameterMap[static_cast<size_t>(l)];
    if (entry.getIndex() != l || !entry.getOwner()) return mapped;
    mapped.owner = entry.getOwner();
    mapped.index = entry.getParamIndex();
    mapped.part = entry.getPart();
    // -1 means the parameter follows the current part. The inner max keeps the upper bound at 0
    // when there are no parts, since std::clamp needs its bounds in order.
    if (mapped.part == -1)
        mapped.part =
            std::clamp(synth.currentPart, 0, std::max(0, synth.figures().getPartCount() - 1));
    mapped.display = entry.getDisplay();
    return mapped;
}

void ParameterService::getParameterName(int index, char* text)
{
    if (!text) return;
    if (!synth.lifeCycle().isOpen) synth.open();
    if (!synth.lifeCycle().isOpen)
    {
        std::strcpy(text, "uninitialized");
        return;
    }
    if (!parameterMap) return;
    LifeCycle::HostBusyScope busy(synth.lifeCycle());
    // The part is stripped from the index, so a parameter has the same name in every part.
    const int l = index < 0 ? -1 : static_cast<int>(index % synth.figures().getStride());
    const char* name = l >= 0 && l < synth.figures().getTotalParameters()
                           ? parameterMap[static_cast<size_t>(l)].getName()
                           : nullptr;
    // Missing, empty and dash-led names all show the same placeholder.
    if (!name || !*name || *name == '-') name = "hidden/reserved";
    // strncpy adds no terminator when the name fills the count, hence the next line; the caller's
    // buffer needs kMaxNameChars + 1 bytes.
    std::strncpy(text, name, EPAS_c::kMaxNameChars);
    text[EPAS_c::kMaxNameChars] = '\0';
}

// Called when the user takes hold of a parameter. During MIDI learn it becomes the parameter to
// learn, for the current part if it has no fixed one, unless it is the excluded parameter.
void ParameterService::parameterTouched(int l)
{
    if (l < 0 || l >= synth.figures().getTotalParameters() || !parameterMap) return;
    const int part = parameterMap[static_cast<size_t>(l)].getPart();
    ECS3_c* learnMap = synth.settingsSets().midiLearnMap();
    if (learnMap->isLearning() && l != learnExcludedParameter)
        learnMap->paramTouched(part == -1 ? synth.currentPart : part, l);
    if (undoRecording) paramHistory.markChanged();
    touchedParameter = l;
}

// Ends the touch: -1 stands for no parameter being held.
void ParameterService::parameterReleased(int l)
{
    if (l < 0 || l >= synth.figures().getTotalParameters()) return;
    synth.editorConnection().shortenDisplayCountdown(EditorConnection::kDisplayTicks);
    touchedParameter = -1;
}
