#pragma once

// Small builders of plans, values and records for the candidate tests.

#include "candidates/CandidateRecord.h"
#include "candidates/CandidateTargetPlan.h"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tonvik::fixture {

// A value whose host value, coordinate and distance coordinate are all the same number.
inline ResolvedTargetValue measured(double coordinate) {
    return {coordinate, coordinate, std::nullopt, "v", coordinate};
}

// A continuous plan over [minimum, maximum] whose mapping is the identity.
inline CandidateTargetPlan continuousPlan(std::string id, double minimum, double maximum,
                                          double before = 0.0) {
    CandidateTargetPlan plan;
    plan.targetId = std::move(id);
    plan.searchSetup.activeMode = TargetSearchMode::continuous;
    plan.searchSetup.continuous =
        ContinuousSearchSetup{measured(minimum), measured(maximum), measured(minimum)};
    plan.before = measured(before);
    plan.active = true;
    plan.coordinateMapping = [](double coordinate) {
        return std::optional<ResolvedTargetValue>(measured(coordinate));
    };
    return plan;
}

struct PillSpec {
    double value;
    double weight;
};

// A discrete plan with pills "pill-1", "pill-2", ... in the given order.
inline CandidateTargetPlan discretePlan(std::string id, const std::vector<PillSpec>& pills,
                                        double before = 0.0) {
    CandidateTargetPlan plan;
    plan.targetId = std::move(id);
    plan.searchSetup.activeMode = TargetSearchMode::discrete;
    DiscreteSearchSetup discrete;
    for (std::size_t k = 0; k < pills.size(); ++k) {
        discrete.pills.push_back(DiscreteValuePill{
            "pill-" + std::to_string(k + 1), measured(pills[k].value), pills[k].weight, false});
    }
    discrete.current = measured(before);
    plan.searchSetup.discrete = std::move(discrete);
    plan.before = measured(before);
    plan.active = true;
    return plan;
}

inline CandidateTargetValue
valueOf(std::string targetId, double coordinate,
        CandidateTargetValueStatus status = CandidateTargetValueStatus::sampled,
        std::optional<std::string> pillId = std::nullopt) {
    return {std::move(targetId), measured(coordinate), status, std::move(pillId)};
}

inline CandidateRecord recordOf(std::uint64_t id, std::vector<CandidateTargetValue> values) {
    CandidateRecord record;
    record.candidateId = id;
    record.candidateNumber = static_cast<std::int32_t>(id);
    record.values = std::move(values);
    return record;
}

} // namespace tonvik::fixture
