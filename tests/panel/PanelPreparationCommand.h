#pragma once

// The preparation command of four candidates over the panel's targets, as the panel's tests and
// benchmarks commit it through the run engine's own command.

#include "panel/ReaperProbePanel.h"

#include <optional>

namespace tonvik::fixture {

// None when a target has no candidate plan.
inline std::optional<ListenRunPreparationCommand>
fourCandidatePreparation(const ReaperProbePanel& panel) {
    ListenRunPreparationCommand command;
    command.seed = 0x5eed;
    command.requestedCount = 4;
    command.listenWindow =
        ResolvedListenWindow{ListenWindowSource::timeSelection, 2.0, 6.0, 2.0, 6.0, 8.0, false};
    for (const CapturedTarget& target : panel.adjustTargets().targets) {
        const std::optional<CandidateTargetPlan> plan = panel.candidateTargetPlan(target);
        if (!plan) {
            return std::nullopt;
        }
        command.bindings.push_back({*plan, target.identity, target.automationPolicy});
    }
    return command;
}

} // namespace tonvik::fixture
