// Output configuration: how many stereo pairs and mono outputs the plug-in
// offers, narrowing them to the pins the host has connected, and the pin
// labels and flags the host asks for.
#include "shell/Synth.h"

#include "instrument/Instrument_c.h"
#include "shell/SynGloIns_c.h"

#include <cstdio>
#include <new>

void Synth::setOutputConfiguration(int pairs, int mono, int inputs)
{
    stereoPairCount = pairs > 0 ? pairs : 0;
    monoOutputCount = mono > 0 ? mono : 0;
    inputCount = inputs > 0 ? inputs : 0;
    // A pair takes two channels and a mono output one, so 2 pairs and 1 mono output make 5.
    const int count = 2 * stereoPairCount + monoOutputCount;
    if (count > outputCapacity || !outputPointers)
    {
        // Only a wider configuration allocates, and only the user-interface
        // side asks for one; the audio side only narrows.
        const int capacity = count > 2 ? count : 2;
        std::unique_ptr<float*[]> pointers(new (std::nothrow) float*[capacity]());
        std::unique_ptr<unsigned char[]> unchanged(new (std::nothrow) unsigned char[capacity]());
        // Both arrays must exist before either replaces an old one, so a failure keeps the old
        // arrays and their capacity together; the output count drops to 0.
        if (!pointers || !unchanged)
        {
            outputCount = 0;
            return;
        }
        outputPointers = std::move(pointers);
        outputUnchanged = std::move(unchanged);
        outputCapacity = capacity;
    }
    // Clears the whole capacity and not just the new count, so no pointer from a wider
    // configuration stays behind.
    for (int i = 0; i < outputCapacity; ++i)
    {
        outputPointers[i] = nullptr;
        outputUnchanged[i] = 0;
    }
    outputCount = count;
    if (audioMaster)
    {
        setNumOutputs(outputCount);
        setNumInputs(inputCount);
    }
}

void Synth::reportConfiguration()
{
    refreshEditor();
    updateDisplayIfOpen();
    outputsConfigured = true;
}

void Synth::configureOutputs()
{
    // For these two hosts the pins are not queried and the full configuration stays.
    if (hostKind == kHostCubase || hostKind == kHostLive)
    {
        outputsConfigured = true;
        return;
    }
    int pairs = stereoPairCount;
    int mono = monoOutputCount;
    // Setting pairs to j also ends the loop. With 3 pairs and pin 3 unconnected, j = 1 fails and
    // one pair remains, even if pins 4 and 5 are connected.
    for (int j = 0; j < pairs; ++j)
        if (!isOutputConnected(2 * j) || !isOutputConnected(2 * j + 1)) pairs = j;
    for (int j = 0; j < mono; ++j)
        if (!isOutputConnected(2 * pairs + j)) mono = j;
    // At least two channels are kept: no pairs and one mono output count as 1, so one pair is put
    // back and the total becomes 3.
    if (2 * pairs + mono < 2) pairs = 1;
    setOutputConfiguration(pairs, mono, inputCount);
    // Narrowing can remove the output a part had selected; such a part moves to output 0 and its
    // instrument is told at once.
    for (int part = 0; partSettings && part < partCount; ++part)
        if (partSettings->getInt(part, SynGloIns_c::kOutputSelection) >= pairs + mono)
        {
            partSettings->setInt(part, SynGloIns_c::kOutputSelection, 0);
            applyOutputAssignment(part);
        }
    reportConfiguration();
}

// Outputs 0..pairs-1 are the stereo pairs, the mono outputs follow them.
void Synth::applyOutputAssignment(int part)
{
    if (!partSettings || part < 0 || part >= partCount) return;
    int out = partSettings->getInt(part, SynGloIns_c::kOutputSelection);
    if (out >= stereoPairCount + monoOutputCount)
    {
        partSettings->setInt(part, SynGloIns_c::kOutputSelection, 0);
        out = 0;
    }
    // Turns an output number into its first channel. With 2 pairs and 3 mono outputs, output 1 is
    // a pair at channel 2, and output 3 is mono at 2 + 3 = 5.
    if (instruments && instruments[part])
        instruments[part]->setOutputChannel(out < stereoPairCount ? 2 * out
                                                                  : stereoPairCount + out);
}

void Synth::updateDisplayIfOpen()
{
    if (stateEstablished) updateDisplay();
}

bool Synth::getOutputProperties(VstInt32 index, VstPinProperties* properties)
{
    if (!properties) return false;
    const char* name = productName.c_str();
    const int size = static_cast<int>(sizeof(properties->label));
    if (stereoPairCount == 1 && monoOutputCount == 0)
    {
        std::snprintf(properties->label, size, "%.6s", name);
        properties->flags = kVstPinIsActive | kVstPinIsStereo;
        return true;
    }
    // An index outside the range is answered with the nearest output instead of being refused;
    // with no outputs it becomes 0.
    const int last = outputCount > 0 ? outputCount - 1 : 0;
    const int clamped = index < 0 ? 0 : (index > last ? last : index);
    const char first = name[0];
    // The second character is read only if the first is not the terminator, so an empty name is
    // not read past its end.
    const char second = first ? name[1] : '\0';
    if (clamped >= 2 * stereoPairCount)
    {
        // Mono labels count from 1 after the pairs: with 1 pair, index 3 gives 3 - 2 + 1 = 2,
        // shown as M02.
        std::snprintf(properties->label, size, "%c%c M%02d", first, second,
                      clamped - 2 * stereoPairCount + 1);
        properties->flags = kVstPinIsActive;
    }
    else
    {
        // Both channels of a pair share a label: indices 2 and 3 both give S02.
        std::snprintf(properties->label, size, "%c%c S%02d", first, second, clamped / 2 + 1);
        properties->flags = kVstPinIsActive | kVstPinIsStereo;
    }
    return true;
}
