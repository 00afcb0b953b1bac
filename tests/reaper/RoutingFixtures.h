#pragma once

// Routing records for tests: outputs whose twelve values all differ from the defaults.

#include "reaper/ReaperRouting.h"

#include <string>
#include <utility>
#include <vector>

namespace tonvik::test {

inline HardwareOutputSend hardwareOutput(double volume, std::int32_t destinationChannel = 2) {
    return {.mute = true,
            .mono = true,
            .destinationChannel = destinationChannel,
            .volume = volume,
            .pan = -0.25,
            .panLaw = 0.5,
            .sendMode = 3,
            .automationMode = 4,
            .sourceChannel = 1024,
            .slotHint = -7,
            .midiFlags = 31,
            .phase = true};
}

inline RouteTrackState routeTrack(std::string key, std::vector<HardwareOutputSend> outputs = {},
                                  bool soloed = false) {
    const bool master = key == "MASTER";
    return {.trackKey = std::move(key),
            .master = master,
            .auditionTrack = false,
            .soloed = soloed,
            .hardwareOutputs = std::move(outputs)};
}

} // namespace tonvik::test
