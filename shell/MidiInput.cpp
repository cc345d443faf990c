// MIDI input of the plug-in object. The instruments call back for
// controllers (NRPN program and bank steps, learned assignments), system
// messages and note filtering. Program changes from the host wait for quiet
// moments after a state load or open; editor notes travel to the audio side
// as commands; learned parameters are echoed to the host as controllers.
// Solo and mute: while any part of a range is soloed, every other part of it
// is muted; the mutes the parts had before the first solo are kept aside and
// come back when the last solo goes. The settings are written without change
// reactions, since the reactions to "Mute" and "Solo" are what call in here.
#include "shell/MidiInput.h"

#include "instrument/ECS3_c.h"
#include "instrument/Instrument_c.h"
#include "platform/os/Clock.h"
#include "core/ParaSet_c.h"
#include "core/Parameter_c.h"
#include "core/Part_c.h"
#include "core/SynGloIns_c.h"
#include "core/SysGlo_c.h"
#include "shell/CmdEntry.h"
#include "shell/Synth.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <new>

namespace
{

constexpr int kCmdSelectProgram = 77;
constexpr int kCmdSelectBank = 78;
// NRPN numbers that step the current part's program or bank.
constexpr int kNrpnProgramDown = 1024;
constexpr int kNrpnProgramUp = 1025;
constexpr int kNrpnBankDown = 1026;
constexpr int kNrpnBankUp = 1027;
constexpr int kNrpnStepFrom = 64; // smaller values step nothing

// Learned assignment kinds.
constexpr int kLearnAbsolute = 1;
constexpr int kLearnUp = 2;
constexpr int kLearnDown = 3;

// Quiet times after which a host program change is taken.
constexpr uint32_t kAfterSetChunkMs = 1000;
constexpr uint32_t kAfterOpenFruityMs = 1500;

// Shared by every instance: a display update already running is not entered
// again.
std::atomic<bool> gHostProgramDisplayBusy{false};

int clampChannel(int channel)
{
    return std::clamp(channel, 0, MidiInput::kMidiChannels - 1);
}

} // namespace

MidiInput::MidiInput(Synth& synth, ECS3_c& learnMap)
    : synth(synth), mapAnswers(learnMap),
      randomMidi(&synth, kRandomMidiHeldNotes, kRandomMidiPrograms)
{
}

// ------------------------------------------------------------ MIDI input

bool MidiInput::listensOnChannel(int channel, int part) const
{
    const SynGloIns_c* settings = synth.settingsSets().partSettings();
    if (synth.figures().getPartCount() <= 0 || !settings) return false;
    // With no parts the upper bound would fall below the lower one, which std::clamp does not
    // allow; the count check above prevents that.
    part = std::clamp(part, 0, synth.figures().getPartCount() - 1);
    const int listening = settings->getInt(part, SynGloIns_c::kInsChIdx);
    // A clamped channel is at most 15, so it never equals kOmniChannel (16) by accident; omni
    // needs its own comparison.
    return listening == kOmniChannel || listening == clampChannel(channel);
}

// True means that the part listens to the note's channel, not that the note is to be filtered out.
bool MidiInput::filterNoteChannel(int part, const NoteC_c& note) const
{
    return listensOnChannel(note.channel, part);
}

void MidiInput::handleController(int status, int controller, int value)
{
    const int channel = status & 0x0F;
    int number = controller;
    int data = value;
    // When decode answers false the message is treated as a plain controller, and the untouched
    // controller and value go to the learn map. Learning comes first, so an assignment made by
    // this message can already match in the walk that follows.
    if (!nrpnTable.decode(channel, number, data))
    {
        learnController(channel, controller, value);
        applyLearnedController(channel, controller, value);
        return;
    }
    if (data < kNrpnStepFrom) return;
    const int part = synth.currentPart;
    CommandQueues& queues = synth.commandQueues();
    // The steps arrive on the audio thread, so they are only posted as idle commands. The target
    // is worked out here, at posting time: up from program 5 posts program 6.
    switch (number)
    {
    case kNrpnProgramDown:
        queues.postIdleCommand(kCmdSelectProgram, part, synth.programOfPart(part) - 1, nullptr,
                               nullptr, CommandQueues::kPushRemoveEqual);
        break;
    case kNrpnProgramUp:
        queues.postIdleCommand(kCmdSelectProgram, part, synth.programOfPart(part) + 1, nullptr,
                               nullptr, CommandQueues::kPushRemoveEqual);
        break;
    case kNrpnBankDown:
        queues.postIdleCommand(kCmdSelectBank, part, synth.currentBank - 1, nullptr, nullptr,
                               CommandQueues::kPushRemoveEqual);
        break;
    case kNrpnBankUp:
        queues.postIdleCommand(kCmdSelectBank, part, synth.currentBank + 1, nullptr, nullptr,
                               CommandQueues::kPushRemoveEqual);
        break;
    default:
        break;
    }
}

// Blends between one unit of the range (speed 0) and 0.05 (speed 1), then raises the result where
// it would be less than a unit. With range 100 and a parameter step of 0, speed 0 gives about
// 0.01, speed 0.5 about 0.03 and speed 1 gives 0.05. With range 4 and speed 1, 0.05 is less than a
// unit, so the step becomes about 0.25.
float MidiInput::learnedRelativeStep(int range, float speed, float parameterStep)
{
    range = std::clamp(range, 1, 512);
    const float unit = 1.0f / static_cast<float>(range);
    float step = (1.0f - speed) * unit * 1.00001f + speed * 0.05f;
    step = std::min(std::max(step, 1.00001f * unit), 1.0f);
    // The parameter's own step counts by its size, whatever its sign: a step of 0.3 gives at least
    // 0.301 at any speed.
    return std::max(step, std::fabs(parameterStep) + 0.001f);
}

template <class Work> bool MidiInput::withUiSide(Work&& work)
{
    if (!synth.renderDriver().onAudioThread())
    {
        work();
        return true;
    }
    // Waiting here could stall the audio. On false the work has not run and the caller decides
    // what follows: learnController lets the message go, setBendRangeFromRpn posts a command.
    if (!synth.getUiLock().tryLock()) return false;
    work();
    synth.getUiLock().unlock();
    return true;
}

void MidiInput::learnController(int channel, int controller, int value)
{
    // Learning writes the map's entries, which the user-interface side shows,
    // sorts and saves under its lock. A busy lock leaves the touched parameter
    // waiting for the controller's next message. With nothing waiting, the
    // lock is not asked for.
    if (!answers->mapWaitsToLearn()) return;
    withUiSide([&] { answers->mapLearnController(channel, controller, value); });
}

void MidiInput::applyLearnedController(int channel, int controller, int value)
{
    ParameterService& parameters = synth.parameterService();
    int position = -1;
    int part = 0, parameter = 0, kind = 0;
    float speed = 0.0f;
    // position is the walk's cursor: it starts at -1, goes back in on each round and names the
    // matched entry, which the conversions below need. One message can drive several parameters
    // this way.
    while (answers->mapNextMatch(channel, controller, value, &position, &part, &parameter, &kind,
                                 &speed))
    {
        if (kind == 0) continue;
        Part_c* owner = nullptr;
        int index = -1, ownerPart = -1;
        // An assignment whose parameter has no owner ends the walk.
        if (!parameters.mapGlobalParameter(parameter, &owner, &index, &ownerPart) || !owner) return;
        float v = 0.0f;
        if (kind == kLearnAbsolute)
            v = answers->mapControllerToParam(position, value);
        else if (kind == kLearnUp || kind == kLearnDown)
        {
            const Parameter_c* p = owner->getParam(ownerPart, index);
            if (!p) return;
            const int direction = kind == kLearnUp ? 1 : -1;
            const float step =
                learnedRelativeStep(p->getMax() - p->getMin(), speed, p->getStepSize(direction));
            // A relative message moves the parameter from where it stands now, in normalized
            // terms, and stops at the ends: 0.98 with an upward step of 0.05 becomes 1.0. The
            // entry's curve is applied to the result afterwards, not to the step.
            const float x = std::clamp(p->getNormalized() + direction * step, 0.0f, 1.0f);
            v = answers->mapApplyCurve(position, x);
        }
        else
            continue;
        parameters.setParameterFromController(parameter, owner, ownerPart, index, v);
    }
}

void MidiInput::setBendRangeFromRpn(int semitones)
{
    // Stored before the lock is tried, because the posted command carries no value: whoever runs
    // takeHeldBendRange finds the latest range here.
    heldBendRange.store(semitones);
    if (!withUiSide([this] { takeHeldBendRange(); }))
        synth.commandQueues().postIdleCommand(CommandQueues::kCmdBendRange, 0, 0, nullptr, nullptr,
                                              CommandQueues::kPushRemoveEqual);
}

void MidiInput::takeHeldBendRange()
{
    // Taking the value and leaving -1 is one atomic step, so a request is written once; a command
    // that comes after its range was already written finds -1 and returns.
    const int semitones = heldBendRange.exchange(-1);
    if (semitones < 0) return;
    if (SynGloIns_c* settings = synth.settingsSets().partSettings())
    {
        settings->setInt(0, SynGloIns_c::kPitchBendUpAmount, semitones);
        settings->setInt(0, SynGloIns_c::kPitchBendDownAmount, -1);
    }
}

void MidiInput::handleSystemMessage(int status, int, int)
{
    switch (status)
    {
    case 0xF0:
        // Stays set until 0xF7 arrives or endSysex is called; status bytes that reach the default
        // branch, such as the clock 0xF8, leave it alone.
        sysexActive = true;
        break;
    case 0xF7:
        sysexActive = false;
        break;
    case 0xFF:
        synth.noteRouter().allSoundOff();
        break;
    default:
        break;
    }
}

// ------------------------------------------------- program changes, notes

bool MidiInput::hostProgramChangeHeldOff() const
{
    const uint32_t now = os::milliseconds();
    const HostIdentity& host = synth.hostIdentity();
    // Unsigned differences stay right when the millisecond counter wraps: from 0xFFFFFF00 to
    // 0x00000100 is 512 ms, still inside the first hold-off. The second one counts from the open
    // and applies to a single host kind.
    return now - host.getLastSetChunkTime() < kAfterSetChunkMs ||
           (host.getHostKind() == HostIdentity::kHostFruity &&
            now - host.getOpenTime() < kAfterOpenFruityMs);
}

void MidiInput::hostProgramChange(int program)
{
    // A change that comes too early is dropped here, not kept for later; a caller that wants to
    // wait can ask hostProgramChangeHeldOff first.
    if (hostProgramChangeHeldOff())
    {
        if (!gHostProgramDisplayBusy.exchange(true))
        {
            synth.updateDisplayIfOpen();
            gHostProgramDisplayBusy.store(false);
        }
        return;
    }
    if (synth.lifeCycle().isOpen && program != synth.programOfCurrentPart())
        synth.selectProgram(synth.currentPart, program);
}

void MidiInput::queueGuiNote(int part, NoteC_c note, bool on)
{
    const int key = std::clamp(note.key, 0, 127);
    int velocity = std::clamp(note.velocity, 0, 127);
    const int channel = clampChannel(note.channel);
    const SysGlo_c* system = synth.settingsSets().systemSettings();
    // Velocity 0 must stay 0, since it selects note-off below; only a sounding velocity is raised
    // to 127 when pad velocity is off.
    if (velocity > 0 && system && !system->isOn(0, SysGlo_c::kPadVelocity)) velocity = 127;
    CmdEntry e;
    e.type = on ? 'Q' : 'X';
    e.a = part;
    // The velocity chooses the status, and on goes only into the record's type. Channel 2 gives
    // 0x92 with velocity 100 and 0x82 with velocity 0.
    e.midi[0] = static_cast<uint8_t>((velocity > 0 ? 0x90 : 0x80) + channel);
    e.midi[1] = static_cast<uint8_t>(key);
    e.midi[2] = static_cast<uint8_t>(velocity);
    synth.commandQueues().postRecord(true, e, CommandQueues::kPushAppend);
}

void MidiInput::playNote(NoteC_c note)
{
    Instrument_c* const* instruments = synth.openTables().instruments();
    Instrument_c* instrument =
        instruments && synth.figures().getPartCount() > 0 ? instruments[0] : nullptr;
    if (!instrument) return;
    // The note's own start marks the part as sounding, on the audio side.
    note.channel = 0;
    queueGuiNote(0, note, true);
}

// -------------------------------------------------------------- MIDI out

void MidiInput::sendMidiToHost(int channel, int controller, int value)
{
    if (!synth.lifeCycle().isOpen || midiCcMode.load() <= 0) return;
    // A learned number above the plain controllers is an NRPN: it goes out as
    // its number (99, 98) and the value as data entry (6, 38), never as the
    // plain controller its low bits would name.
    const bool nrpn = controller > 127;
    if (controller < 0 || controller > NrpnTable::kMaxNumber) return;
    const uint8_t status = static_cast<uint8_t>(0xB0 + clampChannel(channel));
    const uint8_t data = static_cast<uint8_t>(std::clamp(value, 0, 127));
    // The order matters: a receiver applies data entry to the number selected last, so 99 and 98
    // go ahead of 6 and 38. Number 1025 is sent as 99 = 8 and 98 = 1, since 8 * 128 + 1 = 1025.
    // The value has seven bits, so the fine byte is 0.
    const uint8_t messages[4][2] = {
        {99, static_cast<uint8_t>(controller >> 7)},
        {98, static_cast<uint8_t>(controller & 0x7F)},
        {6, data},
        {38, 0},
    };
    VstMidiEvent midi[4]{};
    int count = 0;
    auto add = [&](uint8_t number, uint8_t byte)
    {
        VstMidiEvent& event = midi[count++];
        event.type = kVstMidiType;
        event.byteSize = sizeof(VstMidiEvent);
        event.midiData[0] = static_cast<char>(status);
        event.midiData[1] = static_cast<char>(number);
        event.midiData[2] = static_cast<char>(byte);
    };
    if (nrpn)
        for (const auto& m : messages)
            add(m[0], m[1]);
    else
        add(static_cast<uint8_t>(controller), data);
    // The list's record holds two event places; the other two follow it.
    struct
    {
        VstEvents list;
        VstEvent* more[2];
    } events{};
    events.list.numEvents = count;
    VstEvent** places = &events.list.events[0];
    for (int i = 0; i < count; ++i)
        places[i] = reinterpret_cast<VstEvent*>(&midi[i]);
    synth.sendVstEventsToHost(&events.list);
}

void MidiInput::sendLearnedFeedback(int part, int localIndex)
{
    // sendMidiToHost makes the same test; made here as well, it spares the parameter read and the
    // walk through the map when nothing would go out.
    if (!synth.lifeCycle().isOpen || midiCcMode.load() <= 0) return;
    const float x = synth.parameterService().getParameterRaw(localIndex);
    int channel = 0, controller = 0, entry = 0;
    for (int n = 0; answers->mapFindByParam(part, localIndex, n, &channel, &controller, &entry);
         ++n)
        sendMidiToHost(channel, controller, answers->mapParamToController(entry, x));
}

void MidiInput::sendAllLearnedValues()
{
    if (!synth.lifeCycle().isOpen || midiCcMode.load() <= 0) return;
    int channel = 0, controller = 0, part = 0, parameter = 0;
    for (int entry = 0; answers->mapEntryTarget(entry, &channel, &controller, &part, &parameter);
         ++entry)
        sendMidiToHost(channel, controller,
                       answers->mapParamToController(
                           entry, synth.parameterService().getParameterRaw(parameter)));
}

// ------------------------------------------------------------ solo, mute

void MidiInput::setPartSolo(int part, bool alternative, bool on)
{
    ParaSet_c* set = synth.settingsSets().partSettingsSet();
    if (!alternative && set && part >= 0 && part < synth.figures().getPartCount())
        set->setInt(part, SynGloIns_c::kSolo, on ? 1 : 0);
}

void MidiInput::setPartMute(int part, bool alternative, bool on)
{
    ParaSet_c* set = synth.settingsSets().partSettingsSet();
    if (!alternative && set && part >= 0 && part < synth.figures().getPartCount())
        set->setInt(part, SynGloIns_c::kMute, on ? 1 : 0);
}

bool MidiInput::getPartSolo(int part, bool alternative)
{
    const SynGloIns_c* settings = synth.settingsSets().partSettings();
    return !alternative && settings && part >= 0 && part < synth.figures().getPartCount() &&
           settings->isOn(part, SynGloIns_c::kSolo);
}

bool MidiInput::getPartMute(int part, bool alternative)
{
    const SynGloIns_c* settings = synth.settingsSets().partSettings();
    return !alternative && settings && part >= 0 && part < synth.figures().getPartCount() &&
           settings->isOn(part, SynGloIns_c::kMute);
}

// The changed setting is already written when this runs; it brings the other parts into line.
// Example with parts 0 to 2 and part 2 muted: soloing part 0 saves the mutes (off, off, on),
// unmutes part 0 and mutes 1 and 2. Taking that solo away leaves none, so the saved mutes return
// and only part 2 is muted. part must lie in first..last; otherwise, or without the saved table,
// nothing happens.
void MidiInput::applySoloMute(int part, bool soloChanged, int first, int last, bool alternative)
{
    if (!synth.lifeCycle().isReady || first < 0 || last >= synth.figures().getPartCount() ||
        part < first || part > last || !savedMutes)
        return;
    int& counter = alternative ? soloCountAlternative : soloCount;
    const int previous = counter;
    // Saved only while the last update left no solo. Saving at a second solo would keep the mutes
    // that the first one forced, and the parts' own would be lost.
    if (previous <= 0 && soloChanged)
        for (int k = first; k <= last; ++k)
            savedMutes[k] = getPartMute(k, alternative);

    int soloed = 0;
    for (int k = first; k <= last; ++k)
        soloed += getPartSolo(k, alternative) ? 1 : 0;
    // A changed solo sets the part's mute to its opposite. A changed mute works the other way:
    // unmuting a part while some part is soloed solos it as well, and muting a part takes its solo
    // away.
    if (soloChanged)
        setPartMute(part, alternative, !getPartSolo(part, alternative));
    else if (!getPartMute(part, alternative) && soloed > 0)
        setPartSolo(part, alternative, true);
    else if (getPartMute(part, alternative))
        setPartSolo(part, alternative, false);

    // Counted again because the mute branches above may have set or cleared a solo.
    soloed = 0;
    for (int k = first; k <= last; ++k)
        soloed += getPartSolo(k, alternative) ? 1 : 0;
    if (soloed > 0)
    {
        for (int k = first; k <= last; ++k)
            if (k != part) setPartMute(k, alternative, !getPartSolo(k, alternative));
    }
    else if (previous > 0)
    {
        // When a mute took away the last solo, the part keeps the mute just given to it and only
        // the others get theirs back; after a solo change the part itself is restored too.
        for (int k = first; k <= last; ++k)
            if (soloChanged || k != part) setPartMute(k, alternative, savedMutes[k]);
    }
    counter = soloed;
    synth.editorConnection().refreshEditor();
}

bool MidiInput::allocateSavedMutes(std::size_t parts)
{
    // The trailing parentheses start every mute as false. A table held before is freed, and after
    // a failed allocation applySoloMute returns without doing anything.
    savedMutes.reset(new (std::nothrow) bool[parts]());
    return savedMutes != nullptr;
}

// ------------------------------------------------- the learn map's answers

bool MidiLearnAnswers::mapWaitsToLearn() const
{
    return map.waitsToLearn();
}

void MidiLearnAnswers::mapLearnController(int channel, int controller, int value)
{
    map.learnController(channel, controller, value);
}

// The map takes references, so a null pointer must be caught before the call; it answers false,
// which ends a caller's walk as if nothing matched. mapFindByParam and mapEntryTarget do the same.
bool MidiLearnAnswers::mapNextMatch(int channel, int controller, int value, int* position,
                                    int* part, int* parameter, int* kind, float* speed)
{
    return position && part && parameter && kind && speed &&
           map.nextMatch(channel, controller, value, *position, *part, *parameter, *kind, *speed);
}

float MidiLearnAnswers::mapControllerToParam(int entry, int value)
{
    return map.controllerToParam(entry, value);
}

float MidiLearnAnswers::mapApplyCurve(int entry, float x)
{
    return map.applyCurve(entry, x);
}

bool MidiLearnAnswers::mapFindByParam(int part, int parameter, int n, int* channel, int* controller,
                                      int* entry)
{
    return channel && controller && entry &&
           map.findByParam(part, parameter, n, *channel, *controller, *entry);
}

bool MidiLearnAnswers::mapEntryTarget(int entry, int* channel, int* controller, int* part,
                                      int* parameter)
{
    return channel && controller && part && parameter &&
           map.getEntryTarget(entry, *channel, *controller, *part, *parameter);
}

int MidiLearnAnswers::mapParamToController(int entry, float x)
{
    return map.paramToController(entry, x);
}
