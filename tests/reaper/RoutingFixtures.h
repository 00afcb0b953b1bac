/*
 * Builds output and track records for routing tests and can lay the same values on a simulated
 * output. A test can thus set up the host from a record with setOutputValues and later compare
 * what the routing code reads back with that same record.
 */
#pragma once

// Routing records for tests: outputs whose twelve values all differ from the defaults.

#include "reaper/routing/ReaperRouting.h"
#include "standin/reaper/StandinObjects.h"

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
    // Worked out before the key is moved into the record, as a moved-from string need no longer
    // equal "MASTER".
    const bool master = key == "MASTER";
    return {.trackKey = std::move(key),
            .master = master,
            .auditionTrack = false,
            .soloed = soloed,
            .hardwareOutputs = std::move(outputs)};
}

// Gives a simulated hardware output the twelve values.
inline void setOutputValues(standin::Send& output, const HardwareOutputSend& values) {
    // Replaces the whole info map, so anything set earlier under another name is dropped. Flags
    // are stored as 1.0 or 0.0.
    output.info = {{"B_MUTE", values.mute ? 1.0 : 0.0},
                   {"B_PHASE", values.phase ? 1.0 : 0.0},
                   {"B_MONO", values.mono ? 1.0 : 0.0},
                   {"D_VOL", values.volume},
                   {"D_PAN", values.pan},
                   {"D_PANLAW", values.panLaw},
                   {"I_SENDMODE", values.sendMode},
                   {"I_AUTOMODE", values.automationMode},
                   {"I_SRCCHAN", values.sourceChannel},
                   {"I_DSTCHAN", values.destinationChannel},
                   {"I_SLOT_HINT", values.slotHint},
                   {"I_MIDIFLAGS", values.midiFlags}};
}

} // namespace tonvik::test
