#pragma once

// A coordinate resolver for the pill suggestion tests: it snaps a coordinate to the nearest
// listed value (the lower one on a tie), labelled as the fake host labels it, counts its calls
// and fails on chosen coordinates.

#include "model/ResolvedTargetValue.h"
#include "model/SearchSetupEditing.h"
#include "tests/rows/RowFixtures.h"

#include <cmath>
#include <cstddef>
#include <optional>
#include <vector>

namespace tonvik::fixture {

struct ValueListResolver {
    std::vector<double> values; // ascending
    std::vector<double> failing;
    std::vector<double> calls;

    // The values k × step for k = 0 to last.
    static ValueListResolver grid(double step, std::size_t last) {
        ValueListResolver resolver;
        for (std::size_t k = 0; k <= last; ++k) {
            resolver.values.push_back(static_cast<double>(k) * step);
        }
        return resolver;
    }

    std::optional<ResolvedTargetValue> resolve(double coordinate) {
        calls.push_back(coordinate);
        for (const double f : failing) {
            if (f == coordinate) {
                return std::nullopt;
            }
        }
        std::optional<double> nearest;
        for (const double v : values) {
            if (!nearest || std::fabs(v - coordinate) < std::fabs(*nearest - coordinate)) {
                nearest = v;
            }
        }
        if (!nearest) {
            return std::nullopt;
        }
        return hostValue(*nearest);
    }

    TargetSearchCoordinateResolver function() {
        return [this](double coordinate) { return resolve(coordinate); };
    }
};

} // namespace tonvik::fixture
