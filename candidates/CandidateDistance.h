#pragma once

#include "candidates/CandidateRecord.h"
#include "candidates/CandidateTargetPlan.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <span>
#include <vector>

namespace tonvik {

// The ascending plan indices over which candidate distances are measured.
using CandidateDistanceDimensionSet = std::vector<std::size_t>;

// Active plans that can vary, or on which the records (first, then more) disagree.
CandidateDistanceDimensionSet
candidateDistanceDimensions(const std::vector<CandidateTargetPlan>& plans,
                            std::span<const CandidateRecord> records,
                            std::span<const CandidateRecord> moreRecords = {});

// The normalised distance of two candidates in 0..1; empty when some dimension cannot be
// measured.
std::optional<double> candidateValueDistance(const std::vector<CandidateTargetPlan>& plans,
                                             const CandidateDistanceDimensionSet& dimensions,
                                             const CandidateRecord& a, const CandidateRecord& b);

// A record's value for each dimension, in dimension order (null: it has none), found once for
// the many pairs the record is measured in. `slots` are the plans' (candidatePlanValueSlots).
using CandidateDimensionValues = std::vector<const CandidateTargetValue*>;
CandidateDimensionValues candidateDimensionValues(const std::vector<CandidateTargetPlan>& plans,
                                                  const std::vector<std::size_t>& slots,
                                                  const CandidateDistanceDimensionSet& dimensions,
                                                  const CandidateRecord& record);

// The distance of two records from their dimension values, as candidateValueDistance.
std::optional<double> candidateValueDistance(const std::vector<CandidateTargetPlan>& plans,
                                             const CandidateDistanceDimensionSet& dimensions,
                                             const CandidateDimensionValues& a,
                                             const CandidateDimensionValues& b);

// What one dimension adds to the distance of two values (null: the candidate has none).
std::optional<double> candidateDimensionDistance(const CandidateTargetPlan& plan,
                                                 const CandidateTargetValue* a,
                                                 const CandidateTargetValue* b);

// An unconfirmed value, or none, adds nothing to a distance.
inline bool candidateValueCountsInDistance(const CandidateTargetValue* value) {
    return value && value->status != CandidateTargetValueStatus::unconfirmed;
}

// What two distance coordinates of a range add to a distance, at most 1; not a number when
// non-finite coordinates (such as two silent volumes at -inf dB) give no number to compare.
inline double candidateCoordinateShare(double a, double b, double width) {
    return std::min(std::fabs(a - b) / width, 1.0);
}

// candidateDimensionDistance for one plan, the plan read once for the many pairs it measures.
class CandidateDimensionMeasure {
  public:
    enum class Kind { discrete, continuous, unmeasurable };

    explicit CandidateDimensionMeasure(const CandidateTargetPlan& plan);

    std::optional<double> operator()(const CandidateTargetValue* a,
                                     const CandidateTargetValue* b) const;

    Kind kind() const { return kind_; }
    double width() const { return width_; }

  private:
    Kind kind_ = Kind::unmeasurable;
    double width_ = 0.0; // continuous: the range's width on the distance scale
};

// Measured inside the loops over many pairs.
inline std::optional<double>
CandidateDimensionMeasure::operator()(const CandidateTargetValue* a,
                                      const CandidateTargetValue* b) const {
    if (!candidateValueCountsInDistance(a) || !candidateValueCountsInDistance(b)) {
        return 0.0;
    }
    if (kind_ == Kind::discrete) {
        if (a->pillId && b->pillId) {
            return *a->pillId == *b->pillId ? 0.0 : 1.0;
        }
        return hostResolvedTargetValuesEqual(a->value, b->value, 0.0) ? 0.0 : 1.0;
    }
    if (kind_ == Kind::unmeasurable || !a->value.distanceCoordinate ||
        !b->value.distanceCoordinate) {
        return std::nullopt;
    }
    const double share = candidateCoordinateShare(*a->value.distanceCoordinate,
                                                  *b->value.distanceCoordinate, width_);
    if (std::isnan(share)) {
        return std::nullopt;
    }
    return share;
}

} // namespace tonvik
