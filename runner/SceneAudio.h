#pragma once

// Sound for the Listen Run host: the scene's synthesised sources, the listener's measure, and
// the independent loudness of a file as the report gives it.

#include "runner/ListenScene.h"

#include <optional>
#include <string>
#include <vector>

namespace tonvik::host {

// The source as interleaved stereo samples at the rate, for the given seconds.
std::vector<double> synthesiseSource(const SceneSource& source, double rate, double seconds);

// The spectral centroid in Hz of interleaved audio heard at the gain (mono sum, Hann frames);
// none for silence.
std::optional<double> spectralCentroidHz(const std::vector<double>& interleaved, int channels,
                                         double rate, double gain);

struct Loudness {
    double integratedLufs = 0.0;
    double truePeakDbtp = 0.0;
};

// Integrated loudness and true peak of interleaved audio, measured with libebur128; none for
// silence or what cannot be measured.
std::optional<Loudness> measureLoudness(const std::vector<double>& interleaved, int channels,
                                        double rate);

// Integrated loudness (LUFS) of an audio file, read with libsndfile; none when it cannot be
// read or measured.
std::optional<double> fileLoudnessLufs(const std::string& path);

} // namespace tonvik::host
