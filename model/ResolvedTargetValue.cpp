/*
 * Decides when two resolved values count as the same and when one is a finite place on the search
 * axis.
 */
#include "model/ResolvedTargetValue.h"

#include <cmath>

namespace tonvik {

bool hostResolvedTargetValuesEqual(const ResolvedTargetValue& a, const ResolvedTargetValue& b,
                                   double tolerance) {
    if (a.stepIdentity && b.stepIdentity) {
        return *a.stepIdentity == *b.stepIdentity;
    }
    // Also used when just one side has a step identity; a NaN coordinate equals nothing.
    return std::fabs(a.normalizedCoordinate - b.normalizedCoordinate) <= tolerance;
}

bool wellFormedResolvedValue(const ResolvedTargetValue& value) {
    const double coordinate = value.normalizedCoordinate;
    return std::isfinite(value.value) && std::isfinite(coordinate) && coordinate >= 0.0 &&
           coordinate <= 1.0;
}

} // namespace tonvik
