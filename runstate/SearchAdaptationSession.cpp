/*
 * Keeps, for each planned target, the search setup its votes refer to and the votes collected
 * since. begin or synchronizeTargets creates the states, ingestCheckpoint turns a range of the
 * match history into observations, and rebaseTarget or consumeAndReanchor drops those observations
 * and takes the setup of a new plan. Each state's history cursor ties these together: a match at
 * or before it is not observed, so overlapping checkpoints cannot count a vote twice.
 */
#include "runstate/SearchAdaptationSession.h"

#include <atomic>
#include <unordered_set>

namespace tonvik {

namespace {

TargetAdaptationState newState(const CandidateTargetPlan& plan, std::uint64_t cursor) {
    TargetAdaptationState state;
    state.targetId = plan.targetId;
    state.anchor = searchAdaptationAnchor(plan);
    state.historyCursor = cursor;
    state.active = plan.active;
    return state;
}

// Observations go with the old anchor because they were votes on its setup. The history cursor is
// left to the caller, since the two callers treat it differently.
void reanchor(TargetAdaptationState& state, const CandidateTargetPlan& plan) {
    state.anchor = searchAdaptationAnchor(plan);
    state.observations.clear();
    state.active = plan.active;
    ++state.anchorRevision;
}

void observe(TargetAdaptationState& state, const ListenMatchHistoryEntry& entry,
             const ListenMatchParticipantTruth& participant) {
    const CandidateTargetValue* value =
        findCandidateTargetValue(participant.values, state.targetId);
    // A participant without a value for this target, or whose value no render has confirmed,
    // leaves no observation.
    if (!value || !candidateValueIsRenderConfirmedEvidence(*value)) {
        return;
    }
    state.observations.push_back({entry.sequence, entry.kind, participant.outcome,
                                  participant.participantKind, participant.candidateId,
                                  participant.candidateNumber, participant.renderHandle,
                                  participant.auditionRevision, *value});
}

} // namespace

// The optional setup is checked beside the mode: a mode whose setup is absent gives an anchor with
// the mode alone. Pills keep the setup's order.
SearchAdaptationAnchor searchAdaptationAnchor(const CandidateTargetPlan& plan) {
    const TargetSearchSetup& setup = plan.searchSetup;
    SearchAdaptationAnchor anchor;
    anchor.mode = setup.activeMode;
    if (setup.activeMode == TargetSearchMode::continuous && setup.continuous) {
        anchor.continuous =
            ContinuousSearchAdaptationAnchor{setup.continuous->minimum, setup.continuous->maximum};
    } else if (setup.activeMode == TargetSearchMode::discrete && setup.discrete) {
        for (const DiscreteValuePill& pill : setup.discrete->pills) {
            anchor.pills.push_back({pill.id, pill.value, pill.weight});
        }
    }
    return anchor;
}

void SearchAdaptationSession::changed() {
    // One counter serves all sessions, atomic so that sessions on different threads still draw
    // distinct numbers. The first number drawn is 1, which leaves 0 to sessions that never changed
    // and so are empty.
    static std::atomic<std::uint64_t> revisions{0};
    revision_ = ++revisions;
}

void SearchAdaptationSession::clear() {
    changed();
    targetStates_.clear();
    ingestedCheckpointIds_.clear();
}

void SearchAdaptationSession::begin(const std::vector<CandidateTargetPlan>& plans) {
    clear();
    for (const CandidateTargetPlan& plan : plans) {
        // With the cursor at 0, every match from sequence 1 on can still count. If two plans name
        // one target, the first gives the state.
        targetStates_.try_emplace(plan.targetId, newState(plan, 0));
    }
}

void SearchAdaptationSession::synchronizeTargets(const std::vector<CandidateTargetPlan>& plans,
                                                 std::uint64_t historySequence) {
    changed();
    std::unordered_set<std::string> planned;
    for (const CandidateTargetPlan& plan : plans) {
        planned.insert(plan.targetId);
        // A target that joins late starts at the current history sequence, so earlier matches do
        // not count for it. A known target keeps its anchor, votes and cursor and takes over only
        // the active flag.
        const auto [state, added] =
            targetStates_.try_emplace(plan.targetId, newState(plan, historySequence));
        if (!added) {
            state->second.active = plan.active;
        }
    }
    std::erase_if(targetStates_, [&](const auto& entry) { return !planned.contains(entry.first); });
}

bool SearchAdaptationSession::rebaseTarget(const CandidateTargetPlan& plan,
                                           std::uint64_t historySequence) {
    changed();
    const auto state = targetStates_.find(plan.targetId);
    if (state == targetStates_.end()) {
        return false;
    }
    reanchor(state->second, plan);
    // Moving the cursor keeps matches up to this sequence from being counted against the new
    // anchor by a later checkpoint.
    state->second.historyCursor = historySequence;
    state->second.evaluation = AdaptationEvaluationState::none;
    state->second.evaluationReason.clear();
    return true;
}

bool SearchAdaptationSession::consumeAndReanchor(const CandidateTargetPlan& plan,
                                                 AdaptationEvaluationState evaluation,
                                                 const std::string& reason) {
    changed();
    const auto state = targetStates_.find(plan.targetId);
    if (state == targetStates_.end()) {
        return false;
    }
    // Unlike rebaseTarget, this leaves the cursor where ingestion stopped, so matches after the
    // consumed ones are still taken up, now for the new anchor.
    reanchor(state->second, plan);
    state->second.evaluation = evaluation;
    state->second.evaluationReason = reason;
    return true;
}

bool SearchAdaptationSession::setEvaluation(const std::string& targetId,
                                            AdaptationEvaluationState evaluation,
                                            const std::string& reason) {
    const auto state = targetStates_.find(targetId);
    if (state == targetStates_.end()) {
        return false;
    }
    // Every vote sets the evaluation again; only a new one is a change, so what was built of
    // the session (its proposals) stays.
    if (state->second.evaluation != evaluation || state->second.evaluationReason != reason) {
        changed();
        state->second.evaluation = evaluation;
        state->second.evaluationReason = reason;
    }
    return true;
}

bool SearchAdaptationSession::ingestCheckpoint(
    const SearchAdaptationCheckpoint& checkpoint,
    const std::vector<ListenMatchHistoryEntry>& history) {
    changed();
    if (checkpoint.checkpointId == 0) {
        return false;
    }
    // Repeating a checkpoint succeeds without adding anything, so a caller may retry it.
    if (ingestedCheckpointIds_.contains(checkpoint.checkpointId)) {
        return true;
    }
    const std::uint64_t first = checkpoint.firstMatchSequence;
    const std::uint64_t last = checkpoint.lastMatchSequence;
    // Both bounds are zero or neither is: 0 to 5 is refused, while 0 to 0 passes as a checkpoint
    // without matches.
    if (last < first || (first == 0) != (last == 0)) {
        return false;
    }
    for (auto& [id, state] : targetStates_) {
        for (const ListenMatchHistoryEntry& entry : history) {
            // The cursor moves along inside this loop, so the history must ascend by sequence.
            // With the cursor at 4 and a checkpoint of 3 to 6, only matches 5 and 6 are observed.
            if (entry.sequence < first || entry.sequence > last ||
                entry.sequence <= state.historyCursor) {
                continue;
            }
            if (state.active) {
                observe(state, entry, entry.participantA);
                observe(state, entry, entry.participantB);
            }
            // The cursor also passes matches seen while the target is inactive, so activating it
            // later does not bring those votes in.
            state.historyCursor = entry.sequence;
        }
        if (state.historyCursor < last) {
            state.historyCursor = last;
        }
        if (!state.observations.empty()) {
            state.evaluation = AdaptationEvaluationState::evidence;
        }
    }
    ingestedCheckpointIds_.insert(checkpoint.checkpointId);
    return true;
}

// Refused checkpoints are not recorded, so this stays false for them.
bool SearchAdaptationSession::checkpointProcessed(std::uint64_t checkpointId) const {
    return ingestedCheckpointIds_.contains(checkpointId);
}

const TargetAdaptationState* SearchAdaptationSession::target(const std::string& targetId) const {
    const auto state = targetStates_.find(targetId);
    return state == targetStates_.end() ? nullptr : &state->second;
}

} // namespace tonvik
