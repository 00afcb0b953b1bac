#pragma once

// The simulated host's tone-changing test FX: a low-pass of two one-pole stages per channel,
// its cutoff given by the FX's first parameter.

#include <functional>
#include <vector>

namespace tonvik::standin {

// The cutoff of a normalised parameter value: 20 Hz at 0 to 20 kHz at 1, logarithmic.
double lowPassCutoffHz(double normalized);

// Filters interleaved stereo in place from silence, mixing each frame as dry + wet x
// (filtered - dry); cutoff and wet are the parameter values at each frame.
void applyLowPass(std::vector<double>& buffer, double rate,
                  const std::function<double(std::size_t)>& cutoffAt,
                  const std::function<double(std::size_t)>& wetAt);

} // namespace tonvik::standin
