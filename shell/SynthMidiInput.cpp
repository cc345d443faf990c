// MIDI input of the plug-in object: the host's events of the coming block go
// to the instruments listening on their channels (system messages to the
// first part only). The instruments call back for controllers (NRPN program
// and bank steps, learned assignments), system messages and note filtering.
// Program changes from the host wait for quiet moments after a state load or
// open; editor notes travel to the audio side as commands; learned
// parameters are echoed to the host as controllers.
#include "shell/Synth.h"

#include "instrument/Instrument_c.h"
#include "platform/os/Clock.h"
#include "services/FileList_c.h"
#include "core/Parameter_c.h"
#include "core/Part_c.h"
#include "core/SynGloIns_c.h"
#include "core/SysGlo_c.h"

#include <algorithm>
#include <atomic>
#include <cmath>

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
    return std::clamp(channel, 0, Synth::kMidiChannels - 1);
}

} // namespace

VstInt32 Synth::processEvents(VstEvents* events)
{
    if (!events || events->numEvents <= 0 || isLoading) return 1;
    RenderDriver::AudioBlockScope block(render, false);
    if (!block.admitted()) return 1;
    for (VstInt32 i = 0; i < events->numEvents; ++i)
    {
        const VstEvent* event = events->events[i];
        if (!event || event->type != kVstMidiType) continue;
        const auto* midi = reinterpret_cast<const VstMidiEvent*>(event);
        dispatchMidiMessage(midi->deltaFrames,
                            reinterpret_cast<const unsigned char*>(midi->midiData));
    }
    return 1;
}

void Synth::dispatchMidiMessage(VstInt32 frameOffset, const unsigned char* bytes)
{
    if (!instruments || !bytes || partCount <= 0) return;
    const int status = bytes[0];
    if (status >= 0xF0)
    {
        if (instruments[0]) instruments[0]->queueMidi(frameOffset, bytes[0], bytes[1], bytes[2]);
        return;
    }
    for (int part = 0; part < partCount; ++part)
        if (instruments[part] && listensOnChannel(status & 0x0F, part))
            instruments[part]->queueMidi(frameOffset, bytes[0], bytes[1], bytes[2]);
}

bool Synth::listensOnChannel(int channel, int part) const
{
    if (partCount <= 0 || !partSettings) return false;
    part = std::clamp(part, 0, partCount - 1);
    const int listening = partSettings->getInt(part, SynGloIns_c::kInsChIdx);
    return listening == kOmniChannel || listening == clampChannel(channel);
}

bool Synth::filterNoteChannel(int part, const NoteC_c& note) const
{
    return listensOnChannel(note.channel, part);
}

void Synth::handleController(int status, int controller, int value)
{
    const int channel = status & 0x0F;
    int number = controller;
    int data = value;
    if (!nrpnTable.decode(channel, number, data))
    {
        mapLearnController(channel, controller, value);
        applyLearnedController(channel, controller, value);
        return;
    }
    if (data < kNrpnStepFrom) return;
    const int part = currentPart;
    switch (number)
    {
    case kNrpnProgramDown:
        commandQueues().postIdleCommand(kCmdSelectProgram, part, programOfPart(part) - 1, nullptr,
                                        nullptr, CommandQueues::kPushRemoveEqual);
        break;
    case kNrpnProgramUp:
        commandQueues().postIdleCommand(kCmdSelectProgram, part, programOfPart(part) + 1, nullptr,
                                        nullptr, CommandQueues::kPushRemoveEqual);
        break;
    case kNrpnBankDown:
        commandQueues().postIdleCommand(kCmdSelectBank, part, currentBank - 1, nullptr, nullptr,
                                        CommandQueues::kPushRemoveEqual);
        break;
    case kNrpnBankUp:
        commandQueues().postIdleCommand(kCmdSelectBank, part, currentBank + 1, nullptr, nullptr,
                                        CommandQueues::kPushRemoveEqual);
        break;
    default:
        break;
    }
}

float Synth::learnedRelativeStep(int range, float speed, float parameterStep)
{
    range = std::clamp(range, 1, 512);
    const float unit = 1.0f / static_cast<float>(range);
    float step = (1.0f - speed) * unit * 1.00001f + speed * 0.05f;
    step = std::min(std::max(step, 1.00001f * unit), 1.0f);
    return std::max(step, std::fabs(parameterStep) + 0.001f);
}

void Synth::applyLearnedController(int channel, int controller, int value)
{
    int position = -1;
    int part = 0, parameter = 0, kind = 0;
    float speed = 0.0f;
    while (mapNextMatch(channel, controller, value, &position, &part, &parameter, &kind, &speed))
    {
        if (kind == 0) continue;
        Part_c* owner = nullptr;
        int index = -1, ownerPart = -1;
        // An assignment whose parameter has no owner ends the walk.
        if (!paramService.mapGlobalParameter(parameter, &owner, &index, &ownerPart) || !owner)
            return;
        float v = 0.0f;
        if (kind == kLearnAbsolute)
            v = mapControllerToParam(position, value);
        else if (kind == kLearnUp || kind == kLearnDown)
        {
            const Parameter_c* p = owner->getParam(ownerPart, index);
            if (!p) return;
            const int direction = kind == kLearnUp ? 1 : -1;
            const float step =
                learnedRelativeStep(p->getMax() - p->getMin(), speed, p->getStepSize(direction));
            const float x = std::clamp(p->getNormalized() + direction * step, 0.0f, 1.0f);
            v = mapApplyCurve(position, x);
        }
        else
            continue;
        paramService.setParameterFromController(parameter, owner, ownerPart, index, v);
    }
}

void Synth::handleSystemMessage(int status, int, int)
{
    switch (status)
    {
    case 0xF0:
        sysexActive = true;
        break;
    case 0xF7:
        sysexActive = false;
        break;
    case 0xFF:
        allSoundOff();
        break;
    default:
        break;
    }
}

bool Synth::hostProgramChangeHeldOff() const
{
    const uint32_t now = os::milliseconds();
    return now - lastSetChunkTime < kAfterSetChunkMs ||
           (hostKind == kHostFruity && now - openTime < kAfterOpenFruityMs);
}

void Synth::hostProgramChange(int program)
{
    if (hostProgramChangeHeldOff())
    {
        if (!gHostProgramDisplayBusy.exchange(true))
        {
            updateDisplayIfOpen();
            gHostProgramDisplayBusy.store(false);
        }
        return;
    }
    if (isOpen && program != programOfCurrentPart()) selectProgram(currentPart, program);
}

void Synth::stepProgram(int part, bool up)
{
    if (partCount <= 0) return;
    part = std::clamp(part, 0, partCount - 1);
    const int p = programOfPart(part);
    const FileList_c* list = programStore_.getProgramList(part);
    const int n = list ? list->count() : 0;
    if (n <= 0) return;
    const int q = std::clamp(up ? p + 1 : p - 1, 0, n - 1);
    if (q == p) return;
    selectProgram(part, q);
    clearSnapshot(part);
}

void Synth::sendMidiToHost(int channel, int controller, int value)
{
    if (!isOpen || midiCcMode.load() <= 0) return;
    // A learned number above the plain controllers is an NRPN: it goes out as
    // its number (99, 98) and the value as data entry (6, 38), never as the
    // plain controller its low bits would name.
    const bool nrpn = controller > 127;
    if (controller < 0 || controller > NrpnTable::kMaxNumber) return;
    const uint8_t status = static_cast<uint8_t>(0xB0 + clampChannel(channel));
    const uint8_t data = static_cast<uint8_t>(std::clamp(value, 0, 127));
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
    sendVstEventsToHost(&events.list);
}

void Synth::sendLearnedFeedback(int part, int localIndex)
{
    if (!isOpen || midiCcMode.load() <= 0) return;
    const float x = paramService.getParameterRaw(localIndex);
    int channel = 0, controller = 0, entry = 0;
    for (int n = 0; mapFindByParam(part, localIndex, n, &channel, &controller, &entry); ++n)
        sendMidiToHost(channel, controller, mapParamToController(entry, x));
}

void Synth::sendAllLearnedValues()
{
    if (!isOpen || midiCcMode.load() <= 0) return;
    int channel = 0, controller = 0, part = 0, parameter = 0;
    for (int entry = 0; mapEntryTarget(entry, &channel, &controller, &part, &parameter); ++entry)
        sendMidiToHost(channel, controller,
                       mapParamToController(entry, paramService.getParameterRaw(parameter)));
}

void Synth::queueGuiNote(int part, NoteC_c note, bool on)
{
    const int key = std::clamp(note.key, 0, 127);
    int velocity = std::clamp(note.velocity, 0, 127);
    const int channel = clampChannel(note.channel);
    if (velocity > 0 && systemSettings && !systemSettings->isOn(0, SysGlo_c::kPadVelocity))
        velocity = 127;
    CmdEntry e;
    e.type = on ? 'Q' : 'X';
    e.a = part;
    e.midi[0] = static_cast<uint8_t>((velocity > 0 ? 0x90 : 0x80) + channel);
    e.midi[1] = static_cast<uint8_t>(key);
    e.midi[2] = static_cast<uint8_t>(velocity);
    commandQueues().postRecord(true, e, CommandQueues::kPushAppend);
}

void Synth::playNote(NoteC_c note)
{
    Instrument_c* instrument = instruments && partCount > 0 ? instruments[0] : nullptr;
    if (!instrument) return;
    // The note's own start marks the part as sounding, on the audio side.
    note.channel = 0;
    queueGuiNote(0, note, true);
}
