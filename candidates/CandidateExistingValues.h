#pragma once

#include "candidates/CandidateRecord.h"
#include "candidates/CandidateTargetPlan.h"

#include <cstddef>
#include <vector>

namespace tonvik {

// Each earlier record's value for each plan's target (null: the record has none), looked up
// once for a whole preparation: its passes over a long run's records read them from here. The
// records must outlive it.
class CandidateExistingValues {
  public:
    CandidateExistingValues(const std::vector<CandidateTargetPlan>& plans,
                            const std::vector<CandidateRecord>& records);

    std::size_t recordCount() const { return recordCount_; }
    // One value per record, in record order.
    const std::vector<const CandidateTargetValue*>& ofPlan(std::size_t plan) const {
        return byPlan_[plan];
    }

  private:
    std::size_t recordCount_ = 0;
    std::vector<std::vector<const CandidateTargetValue*>> byPlan_;
};

} // namespace tonvik
