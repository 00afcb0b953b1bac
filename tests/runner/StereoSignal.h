#pragma once

// The test sounds of the runner's checks: one signal on both channels of a stereo render.

#include <cstddef>
#include <vector>

namespace tonvik::host {

// `seconds` of `sample(t)` at `rate`, the same on both channels, interleaved.
template <typename Sample>
std::vector<double> stereoSignal(double seconds, double rate, Sample sample) {
    const auto frames = static_cast<std::size_t>(seconds * rate);
    std::vector<double> samples(2 * frames);
    for (std::size_t i = 0; i < frames; ++i) {
        samples[2 * i] = samples[2 * i + 1] = sample(static_cast<double>(i) / rate);
    }
    return samples;
}

} // namespace tonvik::host
