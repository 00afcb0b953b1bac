/*
 * Applies a changed target list to the coordinator, either by rebasing one target or by rebuilding
 * the search plans and preparation bindings for the whole list. Plans are resolved through
 * adapter_ before members are written. If Search Adaptation then refuses the new list, the former
 * committed_ and targets_ are put back, and after a full rebuild the former preparationBindings_
 * too. A full rebuild can also fill Before values into prepared records, or mark the prepared set
 * stale when targets with heard variation were hidden. Refusals share one helper that tells a
 * plain rejection from an interrupted context.
 */
#include "run/ListenRunCoordinator.h"

#include "candidates/CandidateTargetPlan.h"
#include "candidates/CandidateValueSets.h"

#include <algorithm>

namespace tonvik {

namespace {

constexpr const char* kUnresolvedSetup =
    "Target setting change could not resolve the edited search setup.";

} // namespace

ListenRunCommandResult
ListenRunCoordinator::targetSettingsChanged(const ListenRunTargetSettingsCommand& command) {
    const Operation operation(adapter_);
    if (command.change == ListenRunTargetSettingsChange::rebaseTarget) {
        return rebaseTargetSetting(command, operation);
    }
    return synchronizeTargetSettings(command, operation);
}

// The given message is reported just while the operation is still current. Once the context has
// moved, the result is a recovery that asks for restoration instead, whatever the cause of the
// refusal was.
ListenRunCommandResult ListenRunCoordinator::targetChangeRefused(const std::string& message,
                                                                 const Operation& operation) {
    if (operation.current()) {
        return rejected(message);
    }
    return recovery("Target settings interrupted by a project or control-context change; "
                    "restore pending Listen state in its source project.",
                    ListenRunSafety::restorationRequired);
}

ListenRunCommandResult
ListenRunCoordinator::rebaseTargetSetting(const ListenRunTargetSettingsCommand& command,
                                          const Operation& operation) {
    const auto found =
        std::ranges::find(command.targets.targets, command.targetId, &CapturedTarget::stableId);
    if (found == command.targets.targets.end()) {
        return targetChangeRefused(kUnresolvedSetup, operation);
    }
    const CapturedTarget& target = *found;
    // Resolved before a member changes, so an unknown target or a failed mapping returns with
    // targets_, committed_ and the bindings untouched.
    std::optional<CandidateTargetPlan> plan = resolveCandidateTargetPlan(target, adapter_);
    if (!plan) {
        return targetChangeRefused(kUnresolvedSetup, operation);
    }
    // committed_ is copied because it stays installed during the rebase, while targets_ can be
    // moved out since the next line replaces it. Both are put back if the rebase fails.
    CandidatePreparationCommittedState committedBefore = committed_;
    AdjustTargetList targetsBefore = std::move(targets_);
    targets_ = command.targets;
    if (!rebaseAdaptationTarget(command.targetId)) {
        committed_ = std::move(committedBefore);
        targets_ = std::move(targetsBefore);
        return targetChangeRefused("Target setting change could not rebase Search Adaptation.",
                                   operation);
    }
    const auto bound = std::ranges::find_if(preparationBindings_, [&](const auto& binding) {
        return binding.plan.targetId == command.targetId;
    });
    // A target without a binding does not gain one here. The plan is copied because the committed
    // plan below may still take it by move.
    if (bound != preparationBindings_.end()) {
        *bound = {*plan, target.identity, target.automationPolicy};
    }
    const auto planned =
        std::ranges::find(committed_.plans, command.targetId, &CandidateTargetPlan::targetId);
    // Records are refreshed against the plans just when a committed plan was replaced; without one
    // for this target they stay as they are.
    if (planned != committed_.plans.end()) {
        *planned = std::move(*plan);
        committed_.run.updateCompatibleCandidateRecords(committed_.records, committed_.plans);
    }
    return applied("Target search setting rebased.");
}

ListenRunCommandResult
ListenRunCoordinator::synchronizeTargetSettings(const ListenRunTargetSettingsCommand& command,
                                                const Operation& operation) {
    // Built to the side, one plan and one binding per target in list order, so a mapping that
    // fails on the third target leaves the installed lists as they were.
    std::vector<CandidateTargetPlan> plans;
    std::vector<CandidatePreparationTargetBinding> bindings;
    for (const CapturedTarget& target : command.targets.targets) {
        std::optional<CandidateTargetPlan> plan = resolveCandidateTargetPlan(target, adapter_);
        if (!plan) {
            return targetChangeRefused(
                "Target setting change refused: host mapping is unavailable.", operation);
        }
        bindings.push_back({*plan, target.identity, target.automationPolicy});
        plans.push_back(std::move(*plan));
    }
    // The fill works on a copy, so committed_ changes in one step below. Plans inside the copy are
    // replaced on the fill path alone; the other changes keep the committed plans and renew just
    // targets_ and the bindings.
    CandidatePreparationCommittedState working = committed_;
    if (command.change == ListenRunTargetSettingsChange::fillCompatible &&
        working.run.hasPreparedCandidates()) {
        fillCompatibleRecords(working, plans, command.fillTargetIds);
    }
    CandidatePreparationCommittedState committedBefore = std::move(committed_);
    AdjustTargetList targetsBefore = std::move(targets_);
    std::vector<CandidatePreparationTargetBinding> bindingsBefore = std::move(preparationBindings_);
    committed_ = std::move(working);
    targets_ = command.targets;
    preparationBindings_ = std::move(bindings);
    if (!synchronizeAdaptationTargets()) {
        committed_ = std::move(committedBefore);
        targets_ = std::move(targetsBefore);
        preparationBindings_ = std::move(bindingsBefore);
        return targetChangeRefused("Target setting change could not update Search Adaptation.",
                                   operation);
    }
    // Marking comes after Search Adaptation has accepted the list, so a refused change leaves no
    // stale marks behind.
    if (command.change == ListenRunTargetSettingsChange::hideHeardTargets) {
        return markHeardTargetsStale(command.staleTargetIds);
    }
    return applied("Target/search settings synchronized.");
}

// The targets named get their Before values in every committed record, except those whose
// hiding made the prepared set stale: their heard variation stays what it was.
void ListenRunCoordinator::fillCompatibleRecords(
    CandidatePreparationCommittedState& working, const std::vector<CandidateTargetPlan>& plans,
    const std::vector<std::string>& fillTargetIds) const {
    std::vector<std::string> ids;
    for (const std::string& id : fillTargetIds) {
        // With fill targets A and B, and B in staleHiddenTargetIds_, ids becomes A alone and the
        // records keep their heard value for B.
        if (!staleHiddenTargetIds_.contains(id)) {
            ids.push_back(id);
        }
    }
    compatibilityFillCandidateRecords(working.records, plans, ids);
    compatibilityFillCandidateRecords(working.renderedRecords, plans, ids);
    if (working.pendingUnrenderedCandidate) {
        // The fill takes a list of records, so the single pending one is wrapped in a list of one
        // and moved back afterwards. This relies on the fill leaving that element in place.
        std::vector<CandidateRecord> pending{std::move(*working.pendingUnrenderedCandidate)};
        compatibilityFillCandidateRecords(pending, plans, ids);
        working.pendingUnrenderedCandidate = std::move(pending.front());
    }
    working.plans = plans;
    working.run.updateCompatibleCandidateRecords(working.records, plans);
}

ListenRunCommandResult
ListenRunCoordinator::markHeardTargetsStale(const std::vector<std::string>& staleTargetIds) {
    staleHiddenTargetIds_.insert(staleTargetIds.begin(), staleTargetIds.end());
    preparedSetStale_ = true;
    runNotice_ = "Prepared Candidate Set is stale because targets whose variation was heard are "
                 "hidden";
    // The stale marks are already set if this stop fails. changeTargetVisibility takes them back
    // through its rollback when the result is not applied.
    if (probe_.outputActive() && !stopAuditionInternal(true)) {
        return recovery("Prepared auditions became stale and output restoration remains active.",
                        ListenRunSafety::restorationRequired);
    }
    return applied("Target/search settings synchronized.");
}

// Returns those of the given ids that were varied in at least one committed record with a render
// handle, in the order given. Records without a handle do not count. With ids A and B, and B
// varied just in an unrendered record, a rendered record varying A gives A alone. Without prepared
// candidates the result is empty.
std::vector<std::string>
ListenRunCoordinator::preparedVariationTargetIds(const std::vector<std::string>& ids) const {
    std::vector<std::string> varied;
    if (!committed_.run.hasPreparedCandidates()) {
        return varied;
    }
    for (const std::string& id : ids) {
        const bool heard = std::ranges::any_of(committed_.records, [&](const CandidateRecord& r) {
            return r.renderHandle &&
                   std::ranges::find(r.variedTargetIds, id) != r.variedTargetIds.end();
        });
        if (heard) {
            varied.push_back(id);
        }
    }
    return varied;
}

} // namespace tonvik
