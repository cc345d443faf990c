// The render hooks' defaults: the shell's own work on the audio side.
#include "shell/RenderHooks.h"

#include "instrument/Instrument_c.h"
#include "core/Part_c.h"
#include "core/PartGroup_c.h"
#include "core/SynGloIns_c.h"
#include "instrument/Tone_c.h"
#include "shell/MidiInput.h"
#include "shell/OpenTables.h"
#include "shell/ModuleTable.h"
#include "shell/SettingsSets.h"
#include "shell/SynthFigures.h"

// Each queued message carries its frame offset and three bytes, so the caller's buffer must hold
// three readable bytes even for shorter messages.
void RenderHooks::dispatchMidiMessage(VstInt32 frameOffset, const unsigned char* bytes)
{
    Instrument_c* const* instruments = tables_.instruments();
    if (!instruments || !bytes || figures_.getPartCount() <= 0) return;
    const int status = bytes[0];
    // Status bytes from 0xF0 up have no channel in their low four bits, so they skip the channel
    // test and go to the first part alone.
    if (status >= 0xF0)
    {
        if (instruments[0]) instruments[0]->queueMidi(frameOffset, bytes[0], bytes[1], bytes[2]);
        return;
    }
    // The low four bits are the channel counted from 0: status 0x93 asks about channel 3. Parts
    // that share a channel each queue the message.
    for (int part = 0; part < figures_.getPartCount(); ++part)
        if (instruments[part] && midiInput_.listensOnChannel(status & 0x0F, part))
            instruments[part]->queueMidi(frameOffset, bytes[0], bytes[1], bytes[2]);
}

void RenderHooks::setTempo(double beatPeriod)
{
    (void)beatPeriod;
    if (Instrument_c* const* instruments = tables_.instruments())
        for (int i = 0; i < figures_.getPartCount(); ++i)
            if (instruments[i]) instruments[i]->notifyChange();
    // Rows whose modules follow the tempo (the synced effects) hear of it.
    for (int row = 0; row < moduleTable_.getModuleRowCount(); ++row)
    {
        const ModuleTable::ModuleRow& r = *moduleTable_.getModuleRow(row);
        // The first object answers for the whole row, so a row with an empty first column is
        // skipped even when later columns are filled.
        if (!r.objects || !r.objects[0] || !r.objects[0]->dependsOnTempo()) continue;
        for (int column = 0; column < r.count; ++column)
            if (Part_c* object = r.objects[column]) object->notifyChange();
    }
    // Comes last, so an override finds the instruments and the tempo-following modules already
    // notified.
    onRateOrTempoChanged();
}

void RenderHooks::renderInstrumentsAndEffects(VstInt32 frames)
{
    if (Instrument_c* const* instruments = tables_.instruments())
        for (int i = 0; i < figures_.getPartCount(); ++i)
            if (instruments[i]) instruments[i]->render(frames);
}

void RenderHooks::initVoicesInstrumentsEffects()
{
    Tone_c* const* voices = tables_.voices();
    Instrument_c* const* instruments = tables_.instruments();
    PartGroup_c* const* effects = tables_.effects();
    // A null table ends its loop at the first test, and the other tables are still handled.
    for (int i = 0; voices && i < figures_.getVoiceCount(); ++i)
        if (voices[i]) voices[i]->init();
    SynGloIns_c* partSettings = settingsSets_.partSettings();
    for (int part = 0; instruments && part < figures_.getPartCount(); ++part)
    {
        // NotesOn goes back to 0 before the part's instrument is initialised, and also for a part
        // without an instrument.
        if (partSettings) partSettings->setInt(part, SynGloIns_c::kNotesOn, 0);
        if (instruments[part]) instruments[part]->init();
    }
    for (int i = 0; effects && i < figures_.getEffectSlotCount(); ++i)
        if (effects[i]) effects[i]->init();
}
