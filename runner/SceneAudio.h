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

// Integrated loudness (LUFS) of an audio file, read with libsndfile and measured with
// libebur128; none when it cannot be read or measured.
std::optional<double> fileLoudnessLufs(const std::string& path);

} // namespace tonvik::host
