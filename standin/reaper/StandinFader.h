#pragma once

// The simulated host's fader curve: positions from 0 (silence) to 1000 (+12 dB) along the
// fourth root of the gain. Volume envelopes store fader positions.

#include <cmath>

namespace tonvik::standin {

inline constexpr double kFaderTop = 1000.0;
inline constexpr double kFaderTopGain = 4.0;

inline double faderPositionOfGain(double gain) {
    return kFaderTop * std::pow(std::fmax(gain, 0.0) / kFaderTopGain, 0.25);
}

inline double faderGainOfPosition(double position) {
    return kFaderTopGain * std::pow(std::fmax(position, 0.0) / kFaderTop, 4.0);
}

} // namespace tonvik::standin
