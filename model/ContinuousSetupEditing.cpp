/*
 * Edits a continuous search range and its center, all compared by normalized coordinate. The two
 * bound setters and the center move check everything before they write, so a refused edit leaves
 * the setup as it was. Host read-backs take a separate path that may put the center outside the
 * range, and the center move then refuses to work until the center lies inside again.
 */
#include "model/SearchSetupEditing.h"

#include <algorithm>

namespace tonvik {

SearchSetupEditResult setContinuousMinimum(TargetSearchSetup& setup,
                                           const ResolvedTargetValue& value,
                                           const TargetSearchCapabilities& capabilities) {
    if (!setup.continuous || !legalResolved(value, capabilities)) {
        return SearchSetupEditResult::refused("Invalid continuous minimum");
    }
    // Equal bounds are allowed, giving a range of one point. The center is not adjusted, so
    // raising the minimum past it leaves it detached.
    if (value.normalizedCoordinate > setup.continuous->maximum.normalizedCoordinate) {
        return SearchSetupEditResult::refused("Continuous minimum cannot exceed maximum");
    }
    setup.continuous->minimum = value;
    return SearchSetupEditResult::done();
}

SearchSetupEditResult setContinuousMaximum(TargetSearchSetup& setup,
                                           const ResolvedTargetValue& value,
                                           const TargetSearchCapabilities& capabilities) {
    if (!setup.continuous || !legalResolved(value, capabilities)) {
        return SearchSetupEditResult::refused("Invalid continuous maximum");
    }
    if (value.normalizedCoordinate < setup.continuous->minimum.normalizedCoordinate) {
        return SearchSetupEditResult::refused("Continuous maximum cannot be below minimum");
    }
    setup.continuous->maximum = value;
    return SearchSetupEditResult::done();
}

// A move within the range changes only the center. Beyond it, the whole range shifts by the same
// distance if translateRange is set, and is stopped at the ends of the axis.
SearchSetupEditResult moveContinuousCenter(ContinuousSearchSetup& continuous,
                                           const ResolvedTargetValue& value,
                                           const TargetSearchCapabilities& capabilities,
                                           const TargetSearchCoordinateResolver& resolver,
                                           bool translateRange) {
    if (!legalResolved(value, capabilities)) {
        return SearchSetupEditResult::refused("Invalid Target Search Center");
    }
    const double lo = continuous.minimum.normalizedCoordinate;
    const double hi = continuous.maximum.normalizedCoordinate;
    const double c = continuous.center.normalizedCoordinate;
    const double v = value.normalizedCoordinate;
    // Written so that a NaN center counts as detached, as it is presented.
    if (!(c >= lo && c <= hi)) {
        return SearchSetupEditResult::refused("Detached Search Center is indicator-only");
    }
    if (v >= lo && v <= hi) {
        continuous.center = value;
        return SearchSetupEditResult::done();
    }
    if (!translateRange) {
        return SearchSetupEditResult::refused(
            "Target Search Center is bounded by the active range");
    }

    // With a range of 0.2 to 0.6 and a center moved from 0.4 to 0.9, the shift of 0.5 gives 0.7 to
    // 1.1; the overshoot of 0.1 is then taken off both ends, giving 0.6 to 1.0 with the width
    // kept.
    const double d = v - c;
    double lo2 = lo + d;
    double hi2 = hi + d;
    if (lo2 < 0.0) {
        hi2 -= lo2;
        lo2 = 0.0;
    }
    if (hi2 > 1.0) {
        lo2 -= hi2 - 1.0;
        hi2 = 1.0;
    }
    // For a range about as wide as the axis, the correction at the top can push the lower end
    // below 0 again.
    lo2 = std::max(lo2, 0.0);

    const auto resolve = [&](double coordinate) -> std::optional<ResolvedTargetValue> {
        // Without a resolver the shifted ends have no host values, so the move is refused like a
        // failed lookup.
        if (!resolver) {
            return std::nullopt;
        }
        return resolver(coordinate);
    };
    const std::optional<ResolvedTargetValue> minimum = resolve(lo2);
    const std::optional<ResolvedTargetValue> maximum = resolve(hi2);
    // Nor is a value the host places off the axis or outside the legal domain.
    if (!minimum || !maximum || !legalResolved(*minimum, capabilities) ||
        !legalResolved(*maximum, capabilities) ||
        minimum->normalizedCoordinate > maximum->normalizedCoordinate) {
        return SearchSetupEditResult::refused("Host could not resolve the translated range");
    }
    // The resolver's own coordinates are stored, which need not equal the computed ends exactly.
    continuous.minimum = *minimum;
    continuous.maximum = *maximum;
    continuous.center = value;
    return SearchSetupEditResult::done();
}

// Follows the host without comparing against the range, which stays unchanged.
void applyExternalContinuousReadback(ContinuousSearchSetup& continuous,
                                     const ResolvedTargetValue& value) {
    // A read-back that is no place on the axis is not followed: the setup stays storable.
    if (wellFormedResolvedValue(value)) {
        continuous.center = value;
    }
}

} // namespace tonvik
