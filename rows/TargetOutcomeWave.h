#pragma once

#include "model/VoteHistogramMap.h"
#include "rows/TargetRowGeometry.h"
#include "rows/TargetRowSnapshot.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace tonvik {

struct PanelSrgbColor {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;

    bool operator==(const PanelSrgbColor&) const = default;
};

// The vote wave of a row, drawn between its title and its value track: one soft bump per
// outcome site, coloured by the votes that lead there, with dotted marks where colours tie.
// Immutable once rendered.
struct TargetOutcomeWave {
    // A rectangle the tie marks keep off, in wave coordinates.
    struct Obstacle {
        double left = 0.0;
        double top = 0.0;
        double right = 0.0;
        double bottom = 0.0;

        bool operator==(const Obstacle&) const = default;
    };

    std::int32_t x = 0; // in row coordinates
    std::int32_t y = 0;
    std::int32_t width = 0;  // one column per whole point of the track, both ends included
    std::int32_t height = 0; // down to the track's centre line
    std::vector<std::uint32_t> pixels; // 0xFFRRGGBB, row by row from the top
    std::vector<TargetRowOutcomeSite> sites;
    std::vector<Obstacle> obstacles;
    std::uint32_t background = 0; // 0xFFRRGGBB
    bool discrete = false;
    bool hasMarks = false;
};

// The row's wave over `background`, or null when the row has no outcome sites, no track, or a
// frame too small (or too large) to draw. An unchanged wave is taken from the geometry's cache;
// a new one replaces the cache.
std::shared_ptr<const TargetOutcomeWave> targetOutcomeWave(const TargetRowSnapshot& snapshot,
                                                           const TargetRowGeometry& geometry,
                                                           PanelSrgbColor background);

} // namespace tonvik
