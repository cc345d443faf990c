// The shared, constant blocks of one sub-block: silence, the source for
// clearing outputs and buses and for an unbound additive input, and unity,
// for an unbound gain input. Built on first use, so touch them once off the
// audio thread (the plug-in object does at its construction).
#pragma once

constexpr int kConstantBlockFrames = 64;

const float* silenceBlock();
const float* unityBlock();
