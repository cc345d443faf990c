// Solo and mute of the instrument parts. While any part of a range is
// soloed, every other part of it is muted; the mutes the parts had before
// the first solo are kept aside and come back when the last solo goes. The
// settings are written without change reactions, since the reactions to
// "Mute" and "Solo" are what call in here.
#include "shell/Synth.h"

#include "core/ParaSet_c.h"
#include "core/SynGloIns_c.h"

void Synth::setPartSolo(int part, bool alternative, bool on)
{
    if (!alternative && partSettingsSet && part >= 0 && part < partCount)
        partSettingsSet->setInt(part, SynGloIns_c::kSolo, on ? 1 : 0);
}

void Synth::setPartMute(int part, bool alternative, bool on)
{
    if (!alternative && partSettingsSet && part >= 0 && part < partCount)
        partSettingsSet->setInt(part, SynGloIns_c::kMute, on ? 1 : 0);
}

bool Synth::getPartSolo(int part, bool alternative)
{
    return !alternative && partSettings && part >= 0 && part < partCount &&
           partSettings->isOn(part, SynGloIns_c::kSolo);
}

bool Synth::getPartMute(int part, bool alternative)
{
    return !alternative && partSettings && part >= 0 && part < partCount &&
           partSettings->isOn(part, SynGloIns_c::kMute);
}

void Synth::applySoloMute(int part, bool soloChanged, int first, int last, bool alternative)
{
    if (!isReady || first < 0 || last >= partCount || part < first || part > last || !savedMutes)
        return;
    int& counter = alternative ? soloCountAlternative : soloCount;
    const int previous = counter;
    if (previous <= 0 && soloChanged)
        for (int k = first; k <= last; ++k)
            savedMutes[k] = getPartMute(k, alternative);

    int soloed = 0;
    for (int k = first; k <= last; ++k)
        soloed += getPartSolo(k, alternative) ? 1 : 0;
    if (soloChanged)
        setPartMute(part, alternative, !getPartSolo(part, alternative));
    else if (!getPartMute(part, alternative) && soloed > 0)
        setPartSolo(part, alternative, true);
    else if (getPartMute(part, alternative))
        setPartSolo(part, alternative, false);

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
        for (int k = first; k <= last; ++k)
            if (soloChanged || k != part) setPartMute(k, alternative, savedMutes[k]);
    }
    counter = soloed;
    editorConnection().refreshEditor();
}
