#pragma once

#include "candidates/CandidateRecord.h"
#include "candidates/CandidateTargetPlan.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tonvik {

// What a distance reads of one earlier value: the distance coordinate of a range, or which of
// the plan's groups of values that measure alike it belongs to.
struct CandidateMeasuredValue {
    double coordinate = 0.0; // a range's value: its distance coordinate, NaN when it has none
    // 0: adds nothing to a distance (no value, or an unconfirmed one); else 1, or on pills the
    // group's number: values of one group are alike in all that a distance reads of them.
    std::int32_t group = 0;
};

// What a preparation reads of each earlier record's value for each plan's target, looked up
// once for a whole preparation: its passes over a long run's records read it from here, never
// from the records, whose values lie far apart. What the distances read lies in one flat array,
// record by record in plan order. The records must outlive it.
class CandidateExistingValues {
  public:
    CandidateExistingValues(const std::vector<CandidateTargetPlan>& plans,
                            const std::vector<CandidateRecord>& records);

    std::size_t recordCount() const { return recordCount_; }
    // Per record, in record order: the normalized coordinate of its value for a plan that is
    // not on pills, NaN where it has none that counts (none, or an unconfirmed one).
    const std::vector<double>& positionsOf(std::size_t plan) const { return positions_[plan]; }
    // Record e's measured values, one per plan.
    const CandidateMeasuredValue* measuredOf(std::size_t e) const {
        return measured_.data() + e * planCount_;
    }
    // The first value of each group of a plan (group 0, which adds nothing: null), so that a
    // share towards a group is measured once. A range's values are measured by their
    // coordinates instead: its group 1 holds them all.
    const std::vector<const CandidateTargetValue*>& groupValues(std::size_t plan) const {
        return groups_[plan];
    }
    // How many records' values each group of a plan holds.
    const std::vector<std::size_t>& groupSizes(std::size_t plan) const { return groupSizes_[plan]; }

  private:
    std::size_t recordCount_ = 0;
    std::size_t planCount_ = 0;
    std::vector<CandidateMeasuredValue> measured_;
    std::vector<std::vector<double>> positions_;
    std::vector<std::vector<const CandidateTargetValue*>> groups_;
    std::vector<std::vector<std::size_t>> groupSizes_;
};

} // namespace tonvik
