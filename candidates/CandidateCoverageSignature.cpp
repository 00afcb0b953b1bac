/*
 * Turns a candidate's target values into text tokens and joins them, in plan order, into a
 * signature compared by plain equality. One function decides the token of a value for both the
 * signature builder and the record cache, so their results can be matched. The cache keeps tokens
 * per plan rather than finished signatures, which lets one stored row answer for different lists
 * of omitted targets. A separate calculation counts a range's coverage cells.
 */
#include "candidates/CandidateCoverageSignature.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <limits>

namespace tonvik {

namespace {

// The value's 64 bits are written as a decimal integer, so only bit-identical values (zeros aside)
// share a token and no text rounding can merge two of them: for a target "gain", 1.0 gives
// "gain=v4607182418800017408".
std::string continuousToken(const std::string& targetId, double hostValue) {
    // -0.0 and +0.0 are one point of the search space.
    const std::uint64_t bits = hostValue == 0.0 ? 0 : std::bit_cast<std::uint64_t>(hostValue);
    // An unsigned 64-bit number has at most 20 decimal digits, so the buffer cannot run out and
    // the error code needs no check.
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
            // A value that names a pill must match it by id and by exact value; one without an id
            // takes the first weighted pill of equal value, so list order decides between equal
            // pills.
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
    const std::vector<std::size_t> slots = candidatePlanValueSlots(plans);
    for (std::size_t index = 0; index < plans.size(); ++index) {
        const CandidateTargetPlan& plan = plans[index];
        if (!plan.active || listed(omittedTargetIds, plan.targetId)) {
            continue;
        }
        std::optional<std::string> token = candidateCoverageToken(
            plan, findCandidateTargetValue(values, plan.targetId, slots[index]));
        if (!token) {
            // One value without a token voids the whole signature, whereas having no active plan
            // gives a signature that is present but empty.
            return std::nullopt;
        }
        signature.push_back(std::move(*token));
    }
    return signature;
}

// Plans and records are held by reference, so both must outlive the cache. The slots are found
// once, here, so the plans must not change afterwards.
CandidateCoverageTokenCache::CandidateCoverageTokenCache(
    const std::vector<CandidateTargetPlan>& plans, const std::vector<CandidateRecord>& records)
    : plans_(plans), records_(records), slots_(candidatePlanValueSlots(plans)) {}

bool CandidateCoverageTokenCache::anyHasSignature(
    const CandidateCoverageSignature& signature, const std::vector<std::string>& omittedTargetIds) {
    // The plans the signature has a token for, in its order.
    std::vector<std::size_t> keyed;
    for (std::size_t p = 0; p < plans_.size(); ++p) {
        if (plans_[p].active && !listed(omittedTargetIds, plans_[p].targetId)) {
            keyed.push_back(p);
        }
    }
    if (keyed.size() != signature.size()) {
        return false;
    }
    // Rows are added only for records beyond the cached ones. They cover every active plan, even
    // one omitted now, because a later call may omit others.
    while (tokens_.size() < records_.size()) {
        const std::vector<CandidateTargetValue>& values = records_[tokens_.size()].values;
        std::vector<std::optional<std::string>> tokens(plans_.size());
        for (std::size_t p = 0; p < plans_.size(); ++p) {
            if (plans_[p].active) {
                tokens[p] = candidateCoverageToken(
                    plans_[p], findCandidateTargetValue(values, plans_[p].targetId, slots_[p]));
            }
        }
        tokens_.push_back(std::move(tokens));
    }
    return std::any_of(tokens_.begin(), tokens_.end(),
                       [&](const std::vector<std::optional<std::string>>& tokens) {
                           // With three active plans and the second omitted, keyed is {0, 2}, so
                           // signature[1] is compared with tokens[2].
                           for (std::size_t k = 0; k < keyed.size(); ++k) {
                               const std::optional<std::string>& token = tokens[keyed[k]];
                               if (!token || *token != signature[k]) {
                                   return false;
                               }
                           }
                           return true;
                       });
}

std::int32_t continuousCoverageCellCount(const ContinuousSearchSetup& setup) {
    const double width = setup.maximum.normalizedCoordinate - setup.minimum.normalizedCoordinate;
    if (!std::isfinite(width) || !(width > 0.0)) {
        return 0;
    }
    // Taking the tolerance off before rounding up keeps a product a hair above a whole number from
    // adding a cell: width 0.25 gives 25 cells, 0.255 gives 26. The lower limit of 1 covers widths
    // so small that rounding up gives 0.
    const double cells = std::max(1.0, std::ceil(std::fma(width, 100.0, -kArithmeticTolerance)));
    // Coordinates lie within 0..1; a wider range from unchecked input must not overflow.
    return static_cast<std::int32_t>(
        std::min(cells, static_cast<double>(std::numeric_limits<std::int32_t>::max())));
}

} // namespace tonvik
