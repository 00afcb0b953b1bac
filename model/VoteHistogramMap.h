#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace tonvik {

// One place on a target's search axis in the stored vote histograms.
struct TargetRowOutcomeSite {
    double position = 0.0;        // normalized coordinate, 0 to 1
    std::int32_t green = 0;       // chosen (+1)
    std::int32_t amber = 0;       // not chosen (0)
    std::int32_t red = 0;         // dropped by Drop Both (-1)
    std::optional<double> winner; // host value of a run's winner at this place

    bool operator==(const TargetRowOutcomeSite&) const = default;
};

// Per stable target id, the sites in strictly increasing position; keys in byte order.
using VoteHistogramMap = std::map<std::string, std::vector<TargetRowOutcomeSite>>;

} // namespace tonvik
