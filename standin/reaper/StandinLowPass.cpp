/*
 * Runs a stereo low-pass whose cutoff and wet share are asked of the callbacks anew at each frame,
 * so both can move while the filter state carries on.
 */
#include "standin/reaper/StandinLowPass.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace tonvik::standin {

double lowPassCutoffHz(double normalized) {
    // Input outside 0 to 1 is clamped first; 0.5 gives 20 x sqrt(1000), about 632 Hz.
    return 20.0 * std::pow(1000.0, std::clamp(normalized, 0.0, 1.0));
}

void applyLowPass(std::vector<double>& buffer, double rate,
                  const std::function<double(std::size_t)>& cutoffAt,
                  const std::function<double(std::size_t)>& wetAt) {
    std::array<double, 4> state{}; // two stages for each of two channels
    const std::size_t frames = buffer.size() / 2;
    for (std::size_t frame = 0; frame < frames; ++frame) {
        // The cap follows the rate: at 44100 Hz a parameter of 1 gives 19845 Hz, not 20000.
        const double cutoff = std::min(lowPassCutoffHz(cutoffAt(frame)), 0.45 * rate);
        const double a = 1.0 - std::exp(-2.0 * std::numbers::pi * cutoff / rate);
        const double wet = wetAt(frame);
        for (std::size_t channel = 0; channel < 2; ++channel) {
            double& first = state[2 * channel];
            double& second = state[2 * channel + 1];
            const double dry = buffer[2 * frame + channel];
            first += a * (dry - first);
            // Takes the first stage's value already updated for this frame, so these two lines
            // must keep their order.
            second += a * (first - second);
            buffer[2 * frame + channel] = dry + wet * (second - dry);
        }
    }
}

} // namespace tonvik::standin
