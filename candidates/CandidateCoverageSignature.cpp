#include "candidates/CandidateCoverageSignature.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <limits>

namespace tonvik {

namespace {

std::string continuousToken(const std::string& targetId, double hostValue) {
    // -0.0 and +0.0 are one point of the search space.
    const std::uint64_t bits = hostValue == 0.0 ? 0 : std::bit_cast<std::uint64_t>(hostValue);
    char digits[24];
    const std::to_chars_result written = std::to_chars(digits, digits + sizeof digits, bits);
    std::string token;
    token.reserve(targetId.size() + 2 + static_cast<std::size_t>(written.ptr - digits));
    token.append(targetId).append("=v").append(digits, written.ptr);
    return token;
}

bool listed(const std::vector<std::string>& ids, const std::string& id) {
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

} // namespace

std::optional<std::string> candidateCoverageToken(const CandidateTargetPlan& plan,
                                                  const CandidateTargetValue* value) {
    if (!value || value->status == CandidateTargetValueStatus::unconfirmed) {
        return std::nullopt;
    }
    if (candidatePlanIsDiscrete(plan)) {
        const DiscreteSearchSetup* discrete = activeDiscreteSearchSetup(plan.searchSetup);
        if (!discrete) {
            return std::nullopt;
        }
        for (const DiscreteValuePill& pill : discrete->pills) {
            if (pill.weight > 0.0 && (!value->pillId || *value->pillId == pill.id) &&
                hostResolvedTargetValuesEqual(pill.value, value->value, 0.0)) {
                return plan.targetId + "=p" + pill.id;
            }
        }
        return std::nullopt;
    }
    if (!plan.searchSetup.continuous) {
        return std::nullopt;
    }
    const ContinuousSearchSetup& range = *plan.searchSetup.continuous;
    const double width = range.maximum.normalizedCoordinate - range.minimum.normalizedCoordinate;
    if (std::isfinite(width) && width > 0.0) {
        const double coordinate = value->value.normalizedCoordinate;
        // A value drawn before the range was narrowed is no longer a point of this space.
        if (coordinate < range.minimum.normalizedCoordinate ||
            coordinate > range.maximum.normalizedCoordinate) {
            return std::nullopt;
        }
        return continuousToken(plan.targetId, value->value.value);
    }
    if (hostResolvedTargetValuesEqual(value->value, range.minimum, 0.0)) {
        return plan.targetId + "=fixed";
    }
    return std::nullopt;
}

std::optional<CandidateCoverageSignature>
candidateCoverageSignature(const std::vector<CandidateTargetPlan>& plans,
                           const std::vector<CandidateTargetValue>& values,
                           const std::vector<std::string>& omittedTargetIds) {
    CandidateCoverageSignature signature;
    for (const CandidateTargetPlan& plan : plans) {
        if (!plan.active || listed(omittedTargetIds, plan.targetId)) {
            continue;
        }
        std::optional<std::string> token =
            candidateCoverageToken(plan, findCandidateTargetValue(values, plan.targetId));
        if (!token) {
            return std::nullopt;
        }
        signature.push_back(std::move(*token));
    }
    return signature;
}

std::int32_t continuousCoverageCellCount(const ContinuousSearchSetup& setup) {
    const double width = setup.maximum.normalizedCoordinate - setup.minimum.normalizedCoordinate;
    if (!std::isfinite(width) || !(width > 0.0)) {
        return 0;
    }
    const double cells = std::max(1.0, std::ceil(std::fma(width, 100.0, -kArithmeticTolerance)));
    // Coordinates lie within 0..1; a wider range from unchecked input must not overflow.
    return static_cast<std::int32_t>(
        std::min(cells, static_cast<double>(std::numeric_limits<std::int32_t>::max())));
}

} // namespace tonvik
