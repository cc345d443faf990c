// Harmonic amplitudes of one cycle of a periodic table, by real FFT: entry k
// is the peak amplitude of the component with k cycles per table.
#pragma once

#include <vector>

namespace testsupport
{

// n even; answers n / 2 + 1 amplitudes (entry 0 is twice the mean).
std::vector<double> harmonicAmplitudes(const float* table, int n);

} // namespace testsupport
