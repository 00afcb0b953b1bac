/*
 * Measures how far apart two candidates are as the mean of one share per dimension, each from 0 to
 * 1. The plans that count as dimensions are chosen first; each record's values are then looked up
 * in that same order, and the two lists are paired by position. How a pair is compared depends on
 * its plan alone: by pill or exact value for a discrete one, by distance coordinate over the
 * range's width for a continuous one.
 */
#include "candidates/CandidateDistance.h"

#include <algorithm>
#include <cmath>

namespace tonvik {

namespace {

// Whether some record's value for the target differs from the first one (within rounding).
bool recordsDisagree(const std::string& targetId, std::size_t slot,
                     std::span<const CandidateRecord> records,
                     std::span<const CandidateRecord> moreRecords) {
    // The reference value carries over from the first list to the second, so a difference between
    // the lists counts too. With fewer than two counted values nothing can disagree.
    const CandidateTargetValue* first = nullptr;
    for (const std::span<const CandidateRecord> list : {records, moreRecords}) {
        for (const CandidateRecord& record : list) {
            const CandidateTargetValue* value =
                findCandidateTargetValue(record.values, targetId, slot);
            if (!candidateValueCountsInDistance(value)) {
                continue;
            }
            if (!first) {
                first = value;
            } else if (!hostResolvedTargetValuesEqual(value->value, first->value,
                                                      kRoundingTolerance)) {
                return true;
            }
        }
    }
    return false;
}

} // namespace

CandidateDistanceDimensionSet
candidateDistanceDimensions(const std::vector<CandidateTargetPlan>& plans,
                            std::span<const CandidateRecord> records,
                            std::span<const CandidateRecord> moreRecords) {
    CandidateDistanceDimensionSet dimensions;
    const std::vector<std::size_t> slots = candidatePlanValueSlots(plans);
    for (std::size_t index = 0; index < plans.size(); ++index) {
        const CandidateTargetPlan& plan = plans[index];
        // The records are scanned only for an active plan that cannot vary; one that can is a
        // dimension whatever they hold.
        if (plan.active && (candidatePlanCanVary(plan) ||
                            recordsDisagree(plan.targetId, slots[index], records, moreRecords))) {
            dimensions.push_back(index);
        }
    }
    return dimensions;
}

std::optional<double> candidateDimensionDistance(const CandidateTargetPlan& plan,
                                                 const CandidateTargetValue* a,
                                                 const CandidateTargetValue* b) {
    return CandidateDimensionMeasure(plan)(a, b);
}

// Unless a branch below sets another kind, the measure stays unmeasurable, and two counted values
// then have no distance.
CandidateDimensionMeasure::CandidateDimensionMeasure(const CandidateTargetPlan& plan) {
    if (candidatePlanIsDiscrete(plan)) {
        kind_ = Kind::discrete;
        return;
    }
    const std::optional<ContinuousSearchSetup>& range = plan.searchSetup.continuous;
    if (!range || !range->minimum.distanceCoordinate || !range->maximum.distanceCoordinate) {
        return;
    }
    // The absolute value allows a distance scale that runs downwards: ends at 0 and -60 give a
    // width of 60, so values at -12 and -42 are 30 / 60 = 0.5 apart.
    double width =
        std::fabs(*range->maximum.distanceCoordinate - *range->minimum.distanceCoordinate);
    if (width == 0.0) {
        // A collapsed range measures over the target's whole distance scale.
        width = std::fabs(plan.capabilities.distanceMaximum - plan.capabilities.distanceMinimum);
    }
    if (std::isfinite(width) && width > 0.0) {
        kind_ = Kind::continuous;
        width_ = width;
    }
}

CandidateDimensionValues candidateDimensionValues(const std::vector<CandidateTargetPlan>& plans,
                                                  const std::vector<std::size_t>& slots,
                                                  const CandidateDistanceDimensionSet& dimensions,
                                                  const CandidateRecord& record) {
    CandidateDimensionValues values;
    values.reserve(dimensions.size());
    for (const std::size_t index : dimensions) {
        // Null stands in for an index beyond the plans, so the list keeps one entry per dimension
        // and stays aligned with it.
        values.push_back(
            index < plans.size()
                ? findCandidateTargetValue(record.values, plans[index].targetId, slots[index])
                : nullptr);
    }
    return values;
}

std::optional<double> candidateValueDistance(const std::vector<CandidateTargetPlan>& plans,
                                             const CandidateDistanceDimensionSet& dimensions,
                                             const CandidateRecord& a, const CandidateRecord& b) {
    const std::vector<std::size_t> slots = candidatePlanValueSlots(plans);
    return candidateValueDistance(plans, dimensions,
                                  candidateDimensionValues(plans, slots, dimensions, a),
                                  candidateDimensionValues(plans, slots, dimensions, b));
}

std::optional<double> candidateValueDistance(const std::vector<CandidateTargetPlan>& plans,
                                             const CandidateDistanceDimensionSet& dimensions,
                                             const CandidateDimensionValues& a,
                                             const CandidateDimensionValues& b) {
    // Without dimensions nothing can differ; returning here also avoids dividing zero by zero at
    // the end.
    if (dimensions.empty()) {
        return 0.0;
    }
    double sum = 0.0;
    for (std::size_t k = 0; k < dimensions.size(); ++k) {
        // Checked before the plan is read, since the dimensions may have been built from a longer
        // list of plans.
        if (dimensions[k] >= plans.size()) {
            return std::nullopt;
        }
        const std::optional<double> part =
            candidateDimensionDistance(plans[dimensions[k]], a[k], b[k]);
        if (!part) {
            return std::nullopt;
        }
        sum += *part;
    }
    // Dividing by all dimensions keeps the result within 0..1. One where a value is missing or
    // unconfirmed adds 0 but still counts: shares of 1, 0.5 and such a 0 give 1.5 / 3 = 0.5.
    return sum / static_cast<double>(dimensions.size());
}

} // namespace tonvik
