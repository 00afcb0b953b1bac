#include "candidates/CandidateExistingValues.h"

namespace tonvik {

CandidateExistingValues::CandidateExistingValues(const std::vector<CandidateTargetPlan>& plans,
                                                 const std::vector<CandidateRecord>& records)
    : recordCount_(records.size()), byPlan_(plans.size()) {
    const std::vector<std::size_t> slots = candidatePlanValueSlots(plans);
    for (std::size_t p = 0; p < plans.size(); ++p) {
        byPlan_[p].reserve(records.size());
    }
    // Record by record, so that each record's values are read while they are at hand.
    for (const CandidateRecord& record : records) {
        for (std::size_t p = 0; p < plans.size(); ++p) {
            byPlan_[p].push_back(
                findCandidateTargetValue(record.values, plans[p].targetId, slots[p]));
        }
    }
}

} // namespace tonvik
