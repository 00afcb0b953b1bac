#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace tonvik {

// A target value as the host resolved it. Ranges, pills, histogram bins and every
// comparison work on normalizedCoordinate (or the step identity), never on value.
struct ResolvedTargetValue {
    double value = 0.0;                       // host units; what is written and read back
    double normalizedCoordinate = 0.0;        // place on the search axis, 0 to 1
    std::optional<std::int64_t> stepIdentity; // stepped (enumerated) controls
    std::string label;
    std::optional<double> distanceCoordinate; // place on the distance scale (dB for volumes)

    bool operator==(const ResolvedTargetValue&) const = default;
};

// The tolerances of the search axis. Coordinates and weights that a round trip through the
// host or a stored text may have moved are the same within kRoundingTolerance; numbers that
// must be equal but for the noise of floating-point arithmetic (distances and scores summed in
// another order, the two weights of a probe pair) tie within kArithmeticTolerance.
inline constexpr double kRoundingTolerance = 1e-9;
inline constexpr double kArithmeticTolerance = 1e-12;

// The one equality rule for resolved values: equal step identities when both carry one,
// else coordinates within the tolerance (0 for "the same", kRoundingTolerance for "the same
// within rounding").
bool hostResolvedTargetValuesEqual(const ResolvedTargetValue& a, const ResolvedTargetValue& b,
                                   double tolerance);

// A finite value at a finite coordinate within 0..1: a place on the search axis, and what
// the stored texts can carry.
bool wellFormedResolvedValue(const ResolvedTargetValue& value);

} // namespace tonvik
