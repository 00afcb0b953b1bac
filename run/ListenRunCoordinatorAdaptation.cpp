/*
 * Turns the votes of finished checkpoints into new search setups for the captured targets.
 * Checkpoints are ingested into the adaptation session, each target with evidence gets a proposal,
 * and the adjusted setup is validated and read back through the adapter. Changes collect in a
 * working copy of the target list, which replaces the coordinator's list after the adapter has
 * saved it; evidence is consumed after that. The operation is rechecked after host calls in this
 * path, and a lost context ends the pass. Two further methods bring the session in line when
 * targets change.
 */
#include "run/ListenRunCoordinator.h"

#include "candidates/CandidateTargetPlan.h"
#include "model/NumberText.h"
#include "runstate/SearchAdaptationProposals.h"

#include <cmath>

namespace tonvik {

namespace {

// Gives the label, or the id when the label is empty, then the old and new weight. Both are cut to
// four significant digits, so weights that differ further down can print alike.
std::string pillWeightChange(const DiscreteValuePill& pill, double weight) {
    const std::string& label = pill.value.label.empty() ? pill.id : pill.value.label;
    return label + " " + formatSignificantDigits(pill.weight, 4) + "→" +
           formatSignificantDigits(weight, 4);
}

} // namespace

// One adapted target, held back until the whole list is saved. The plan is the one read back from
// the adjusted setup, and the session is anchored to it.
struct ListenRunCoordinator::SuccessfulAdaptation {
    CandidateTargetPlan plan;
    std::string reason;
};

// Returns false when the context is lost or when ingesting or saving fails. Having nothing to
// adapt, or no target that changes, counts as success.
bool ListenRunCoordinator::processAdaptationCheckpoints() {
    const Operation operation(adapter_);
    const std::optional<std::uint64_t>& source = probe_.sourceProject();
    if (source && *source != operation.projectIdentity()) {
        return false;
    }
    SearchAdaptationSession& session = committed_.adaptation;
    const PreparedListenRun& run = committed_.run;
    // Processed checkpoints are passed over, so calling this again does not count their votes
    // twice. If the third of three fails, a retry can resume there.
    for (const SearchAdaptationCheckpoint& checkpoint : run.adaptationCheckpoints()) {
        if (!session.checkpointProcessed(checkpoint.checkpointId) &&
            !session.ingestCheckpoint(checkpoint, run.history())) {
            statusText_ =
                "Search Adaptation checkpoint ingestion failed; evidence remains retryable.";
            statusIsAttention_ = true;
            return false;
        }
    }
    if (session.empty()) {
        return true;
    }
    // Edits go to this copy; targets_ stays as it was until the save succeeds.
    AdjustTargetList working = targets_;
    std::vector<SuccessfulAdaptation> successes;
    // The targets are named first: setEvaluation changes the session while they are walked. A
    // state is read only before its target's first change.
    std::vector<std::string> withEvidence;
    for (const auto& [targetId, state] : session.targets()) {
        if (!state.observations.empty()) {
            withEvidence.push_back(targetId);
        }
    }
    for (const std::string& targetId : withEvidence) {
        const TargetAdaptationState& state = *session.target(targetId);
        // Points into the working list, so adaptTarget changes that copy in place. The list must
        // not grow or shrink while the pointer is in use.
        CapturedTarget* target = nullptr;
        for (CapturedTarget& candidate : working.targets) {
            if (candidate.stableId == targetId) {
                target = &candidate;
                break;
            }
        }
        // A target that is gone or has no search setup is skipped with a reason; the remaining
        // targets are still tried.
        if (!target || !target->searchSetup) {
            session.setEvaluation(targetId, AdaptationEvaluationState::skipped,
                                  "Adaptation skipped: active target setup is unavailable");
            continue;
        }
        // A skipped target lets the loop go on, but a lost context abandons the working copy with
        // all its changes.
        if (adaptTarget(state, *target, successes, operation) == AdaptationStep::contextLost) {
            return false;
        }
    }
    if (successes.empty()) {
        return true;
    }
    const bool saved = adapter_.saveAdjustTargets(working);
    if (!operation.current()) {
        return false;
    }
    // One save covers all targets, so a failure marks every success as not saved. Nothing is
    // consumed, which leaves the votes for another attempt.
    if (!saved) {
        for (const SuccessfulAdaptation& success : successes) {
            session.setEvaluation(success.plan.targetId, AdaptationEvaluationState::notSaved,
                                  "Adaptation could not be saved; evidence retained");
        }
        statusText_ = "Search Adaptation could not be saved; evidence remains retryable.";
        statusIsAttention_ = true;
        return false;
    }
    // The new list is adopted before the evidence is consumed, so votes are used up only for
    // setups that are both saved and in force.
    targets_ = std::move(working);
    for (const SuccessfulAdaptation& success : successes) {
        session.consumeAndReanchor(success.plan, AdaptationEvaluationState::adapted,
                                   success.reason);
    }
    return true;
}

// Proposes the target's next setup from its votes and, when it changes, checks it; the target
// in the working list is replaced only by a setup that reads back.
ListenRunCoordinator::AdaptationStep
ListenRunCoordinator::adaptTarget(const TargetAdaptationState& state, CapturedTarget& target,
                                  std::vector<SuccessfulAdaptation>& successes,
                                  const Operation& operation) {
    SearchAdaptationSession& session = committed_.adaptation;
    // Resolved from the setup before any change: the continuous branch takes its capabilities and
    // its old range labels from this plan.
    const std::optional<CandidateTargetPlan> plan = resolveCandidateTargetPlan(target, adapter_);
    if (!operation.current()) {
        return AdaptationStep::contextLost;
    }
    if (!plan) {
        session.setEvaluation(state.targetId, AdaptationEvaluationState::skipped,
                              "Adaptation skipped: host value resolution failed");
        return AdaptationStep::skipped;
    }
    // A copy, so every early return below leaves the working list's entry untouched.
    CapturedTarget adjusted = target;
    std::string reason;
    if (state.anchor.mode == TargetSearchMode::discrete) {
        const DiscreteAdaptationProposal proposal = proposeDiscreteAdaptation(state);
        DiscreteSearchSetup* discrete = activeDiscreteSearchSetup(*adjusted.searchSetup);
        // No change is not a failure: the state is recorded as evidence with no text, unlike the
        // skipped cases, which carry a reason.
        if (!discrete || !proposal.changed) {
            session.setEvaluation(state.targetId, AdaptationEvaluationState::evidence, "");
            return AdaptationStep::skipped;
        }
        reason = "Discrete weights adjusted: ";
        bool first = true;
        for (const DiscretePillWeightProposal& proposed : proposal.pills) {
            // Pills are matched by id, not position; a proposal whose id is absent changes
            // nothing.
            for (DiscreteValuePill& pill : discrete->pills) {
                if (pill.id != proposed.id) {
                    continue;
                }
                // The tolerance limits only the text. The weight is assigned either way, and after
                // the text is built, because the text needs the old weight.
                if (std::fabs(proposed.proposedWeight - pill.weight) > kRoundingTolerance) {
                    reason += (first ? "" : "; ") + pillWeightChange(pill, proposed.proposedWeight);
                    first = false;
                }
                pill.weight = proposed.proposedWeight;
            }
        }
    } else {
        const AdaptationStep step = adaptContinuous(state, *plan, adjusted, reason, operation);
        if (step != AdaptationStep::adapted) {
            return step;
        }
    }
    return validateAdaptation(state.targetId, target, adjusted, std::move(reason), successes,
                              operation);
}

// Turns the proposed bounds, given as search distances, into host values and writes them into the
// adjusted setup. Validation and read-back are left to the caller's next step.
ListenRunCoordinator::AdaptationStep
ListenRunCoordinator::adaptContinuous(const TargetAdaptationState& state,
                                      const CandidateTargetPlan& plan, CapturedTarget& adjusted,
                                      std::string& reason, const Operation& operation) {
    SearchAdaptationSession& session = committed_.adaptation;
    const ContinuousAdaptationProposal proposal =
        adaptationProposals_.continuous(session, state.targetId, plan.capabilities);
    // Both setups must be continuous, since the plan's range is read and the adjusted one is
    // written below.
    if (!proposal.changed || !plan.searchSetup.continuous || !adjusted.searchSetup->continuous) {
        session.setEvaluation(state.targetId, AdaptationEvaluationState::evidence, "");
        return AdaptationStep::skipped;
    }
    const std::optional<ResolvedTargetValue> lower =
        adapter_.resolveTargetSearchDistanceCoordinate(adjusted.identity, proposal.minimum);
    if (!operation.current()) {
        return AdaptationStep::contextLost;
    }
    const std::optional<ResolvedTargetValue> upper =
        adapter_.resolveTargetSearchDistanceCoordinate(adjusted.identity, proposal.maximum);
    if (!operation.current()) {
        return AdaptationStep::contextLost;
    }
    // The test is a negated less-than, so equal bounds are refused too: 0.4 and 0.4 leave no range
    // to search. A bound without a distance coordinate is refused as well.
    if (!lower || !upper || !lower->distanceCoordinate || !upper->distanceCoordinate ||
        !(lower->normalizedCoordinate < upper->normalizedCoordinate)) {
        session.setEvaluation(state.targetId, AdaptationEvaluationState::skipped,
                              "Continuous adaptation skipped: host bound resolution failed");
        return AdaptationStep::skipped;
    }
    // The old labels come from the plan, which the adjusted setup does not share, so they still
    // show the range before the change.
    const ContinuousSearchSetup& old = *plan.searchSetup.continuous;
    reason = "Continuous range adjusted: " + old.minimum.label + "–" + old.maximum.label + " -> " +
             lower->label + "–" + upper->label;
    adjusted.searchSetup->continuous->minimum = *lower;
    adjusted.searchSetup->continuous->maximum = *upper;
    return AdaptationStep::adapted;
}

// The last gate for both search modes: check against the host's capabilities, resolve the adjusted
// setup again, then accept it.
ListenRunCoordinator::AdaptationStep ListenRunCoordinator::validateAdaptation(
    const std::string& targetId, CapturedTarget& target, const CapturedTarget& adjusted,
    std::string reason, std::vector<SuccessfulAdaptation>& successes, const Operation& operation) {
    SearchAdaptationSession& session = committed_.adaptation;
    const TargetSearchCapabilities capabilities =
        adapter_.targetSearchCapabilities(adjusted.identity);
    if (!operation.current()) {
        return AdaptationStep::contextLost;
    }
    // An empty result means the setup has no objection against it.
    if (!validateTargetSearchSetup(*adjusted.searchSetup, capabilities).empty()) {
        session.setEvaluation(targetId, AdaptationEvaluationState::skipped,
                              "Adaptation skipped: resolved setup is invalid");
        return AdaptationStep::skipped;
    }
    std::optional<CandidateTargetPlan> plan = resolveCandidateTargetPlan(adjusted, adapter_);
    if (!operation.current()) {
        return AdaptationStep::contextLost;
    }
    if (!plan) {
        session.setEvaluation(targetId, AdaptationEvaluationState::skipped,
                              "Adaptation skipped: resolved setup could not be read back");
        return AdaptationStep::skipped;
    }
    // Target is the entry in the working list. It is replaced together with recording the success,
    // so the list to be saved and the list of successes agree.
    target = adjusted;
    successes.push_back({std::move(*plan), std::move(reason)});
    return AdaptationStep::adapted;
}

bool ListenRunCoordinator::synchronizeAdaptationTargets() {
    if (committed_.adaptation.empty()) {
        return true;
    }
    // All plans are collected before the session is touched; one target that cannot be resolved
    // leaves the session as it was.
    std::vector<CandidateTargetPlan> plans;
    for (const CapturedTarget& target : targets_.targets) {
        std::optional<CandidateTargetPlan> plan = resolveCandidateTargetPlan(target, adapter_);
        if (!plan) {
            return false;
        }
        plans.push_back(std::move(*plan));
    }
    committed_.adaptation.synchronizeTargets(plans, committed_.run.lastMatchSequence());
    return true;
}

// Re-anchors a single target. An empty session returns true before the id is looked up, so an
// unknown id fails only when there is something to rebase.
bool ListenRunCoordinator::rebaseAdaptationTarget(const std::string& targetId) {
    if (committed_.adaptation.empty()) {
        return true;
    }
    const CapturedTarget* target = capturedTarget(targetId);
    if (!target) {
        return false;
    }
    const std::optional<CandidateTargetPlan> plan = resolveCandidateTargetPlan(*target, adapter_);
    // The plan is tested first, so an unresolved target returns false without being dereferenced.
    return plan && committed_.adaptation.rebaseTarget(*plan, committed_.run.lastMatchSequence());
}

} // namespace tonvik
