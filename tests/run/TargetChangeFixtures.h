#pragma once

// A prepared run whose adjust targets the panel changes: visibility commands built as the panel
// builds them, and what of the run a target change installs, to compare before and after.

#include "run/ListenRunTargetCommands.h"

#include "tests/run/ListenRunPreparationFixtures.h"

#include <cstddef>
#include <set>
#include <string>
#include <vector>

namespace tonvik::fixture {

// The members a target change replaces; plans and bindings by what tells them apart.
struct TargetChangeState {
    AdjustTargetList targets;
    std::vector<CandidateRecord> records;
    std::vector<CandidateRecord> renderedRecords;
    std::vector<std::pair<std::string, bool>> plans;    // target id, active
    std::vector<std::pair<std::string, bool>> bindings; // target id, active
    SearchAdaptationSession adaptation;
    std::set<std::string> staleHiddenTargetIds;
    bool preparedSetStale = false;
    std::string runNotice;

    bool operator==(const TargetChangeState&) const = default;
};

struct TargetChangeScene : PreparedRunScene {
    explicit TargetChangeScene(std::size_t targetCount = 4) : PreparedRunScene(targetCount) {
        prepare();
    }

    TargetChangeState state() {
        ListenRunCoordinatorTestAccess a = access();
        TargetChangeState s;
        s.targets = a.targets();
        s.records = a.committed().records;
        s.renderedRecords = a.committed().renderedRecords;
        for (const CandidateTargetPlan& plan : a.committed().plans) {
            s.plans.emplace_back(plan.targetId, plan.active);
        }
        for (const CandidatePreparationTargetBinding& binding : a.preparationBindings()) {
            s.bindings.emplace_back(binding.plan.targetId, binding.plan.active);
        }
        s.adaptation = a.committed().adaptation;
        s.staleHiddenTargetIds = {a.staleHiddenTargetIds().begin(), a.staleHiddenTargetIds().end()};
        s.preparedSetStale = snapshot().preparedSetStale;
        s.runNotice = a.runNotice();
        return s;
    }

    // Hides target k through the coordinator and requires it to be saved.
    void hide(std::size_t k) {
        require(coordinator->changeTargetVisibility(visibilityCommand(k)).saved,
                "the hidden target is not saved");
    }
};

} // namespace tonvik::fixture
