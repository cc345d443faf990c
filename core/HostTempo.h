// The host tempo every instance and module reads: one value per process, as
// the modules' synced times and rates share it. Beats per minute (120 until
// a host reports one) and its reciprocal, each a relaxed atomic: the audio
// thread writes them at a block's start, any thread reads them.
#pragma once

double sharedTempoBpm();
double sharedBeatPeriod();
// Stores a tempo above 1 BPM with its reciprocal; lower values are ignored.
void setSharedTempoBpm(double bpm);
void resetSharedTempo();
