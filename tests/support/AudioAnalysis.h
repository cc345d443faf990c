// Measurements on rendered audio: the frequency of the strongest component
// by a zero-padded windowed FFT with peak interpolation, the level of a
// component, RMS level, and a reader of the float WAV files the
// command-line host writes.
#pragma once

#include <string>
#include <vector>

namespace testsupport
{

// Frequency of the strongest component between loHz and hiHz. Hann window,
// zero padding to at least 8x, Gaussian interpolation of the peak: for a
// steady tone of a second the error stays well below 0.01 Hz.
double peakFrequencyHz(const std::vector<float>& x, double rateHz, double loHz = 20.0,
                       double hiHz = 20000.0);

// Peak amplitude of the component nearest hz (Hann window, the strongest bin
// within one bin of it), corrected for the window's gain.
double componentAmplitude(const std::vector<float>& x, double rateHz, double hz);
// The same for several components from one transform (a transform per
// component is slow under an emulator).
std::vector<double> componentAmplitudes(const std::vector<float>& x, double rateHz,
                                        const std::vector<double>& hz);

double rms(const std::vector<float>& x, size_t from = 0, size_t to = static_cast<size_t>(-1));

struct WavData
{
    int rateHz = 0;
    int channels = 0;
    std::vector<std::vector<float>> samples; // per channel
};
// False when the file is missing or not a 32-bit float WAV.
bool readWav(const std::string& path, WavData& out);

} // namespace testsupport
