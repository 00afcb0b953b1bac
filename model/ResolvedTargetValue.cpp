#include "model/ResolvedTargetValue.h"

#include <cmath>

namespace tonvik {

bool hostResolvedTargetValuesEqual(const ResolvedTargetValue& a, const ResolvedTargetValue& b,
                                   double tolerance) {
    if (a.stepIdentity && b.stepIdentity) {
        return *a.stepIdentity == *b.stepIdentity;
    }
    return std::fabs(a.normalizedCoordinate - b.normalizedCoordinate) <= tolerance;
}

} // namespace tonvik
