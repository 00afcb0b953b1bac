/*
 * Compares candidates by the host values they hold and patches stored records for a changed set of
 * targets. Values are matched by target id rather than by position, and host values are compared
 * exactly, with no tolerance. The fill changes records in place and ends each one by deriving its
 * signature from the patched values, so the two stay in step.
 */
#include "candidates/CandidateValueSets.h"

#include "candidates/CandidateCoverageSignature.h"

#include <algorithm>

namespace tonvik {

namespace {

bool listed(const std::vector<std::string>& ids, const std::string& id) {
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

} // namespace

bool candidateValueSetsEqual(const std::vector<CandidateTargetValue>& a,
                             const std::vector<CandidateTargetValue>& b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (const CandidateTargetValue& value : a) {
        // Looked up by id, so two lists in different order can be equal.
        const CandidateTargetValue* other = findCandidateTargetValue(b, value.targetId);
        if (!other) {
            return false;
        }
        // A pill on one side only is no difference: 0.5 from a pill equals 0.5 from a range.
        if (value.pillId && other->pillId && *value.pillId != *other->pillId) {
            return false;
        }
        if (value.value.value != other->value.value) {
            return false;
        }
    }
    return true;
}

bool candidateValueSetEqualsBaseline(const CandidateRecord& record,
                                     const std::vector<CandidateTargetPlan>& plans) {
    // Without this an empty plan list would skip the loop and count as Before.
    if (plans.empty() || record.values.empty()) {
        return false;
    }
    const std::vector<std::size_t> slots = candidatePlanValueSlots(plans);
    for (std::size_t index = 0; index < plans.size(); ++index) {
        const CandidateTargetPlan& plan = plans[index];
        if (listed(record.omittedTargetIds, plan.targetId)) {
            continue;
        }
        const CandidateTargetValue* value =
            findCandidateTargetValue(record.values, plan.targetId, slots[index]);
        if (!value || value->value.value != plan.before.value) {
            return false;
        }
        const DiscreteSearchSetup* discrete = activeDiscreteSearchSetup(plan.searchSetup);
        if (!discrete || !value->pillId) {
            continue;
        }
        // Once a pill is named the host value alone is not enough: it has to be the first pill
        // that resolves to Before, and when no pill stands at Before the candidate is not the
        // baseline.
        const auto beforePill = std::find_if(
            discrete->pills.begin(), discrete->pills.end(), [&](const DiscreteValuePill& pill) {
                return hostResolvedTargetValuesEqual(pill.value, plan.before, 0.0);
            });
        if (beforePill == discrete->pills.end() || beforePill->id != *value->pillId) {
            return false;
        }
    }
    return true;
}

void compatibilityFillCandidateRecords(std::vector<CandidateRecord>& records,
                                       const std::vector<CandidateTargetPlan>& plans,
                                       const std::vector<std::string>& targetIds) {
    for (CandidateRecord& record : records) {
        if (record.candidateId == 0) {
            continue;
        }
        for (const CandidateTargetPlan& plan : plans) {
            if (listed(record.omittedTargetIds, plan.targetId)) {
                continue;
            }
            const auto value = std::find_if(
                record.values.begin(), record.values.end(),
                [&](const CandidateTargetValue& held) { return held.targetId == plan.targetId; });
            if (value == record.values.end()) {
                record.values.push_back({plan.targetId, plan.before,
                                         CandidateTargetValueStatus::unconfirmed, std::nullopt});
            } else if (listed(targetIds, plan.targetId)) {
                // The pill goes with the old value, since Before comes from the plan and not from
                // a pill.
                value->value = plan.before;
                value->status = CandidateTargetValueStatus::unconfirmed;
                value->pillId.reset();
            }
        }
        // Computed after the last value is set; when none can be derived the record gets an empty
        // signature.
        std::optional<CandidateCoverageSignature> signature =
            candidateCoverageSignature(plans, record.values, record.omittedTargetIds);
        record.coverageSignature = signature ? std::move(*signature) : CandidateCoverageSignature{};
    }
}

} // namespace tonvik
