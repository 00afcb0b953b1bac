/*
 * Decides whether a Live Preview may hand back to the blind audition, and whether an unfinished
 * iteration may be extended. Both answers compare what the preview recorded about its origin with
 * the run as it stands, and ask the adapter whether the needed audio is still available. The
 * methods are const and restore nothing. Because the project can change during an adapter call,
 * operation.current() is asked again before an answer is relied on.
 */
#include "run/ListenRunAuditionMessages.h"
#include "run/ListenRunCoordinator.h"

#include <algorithm>

namespace tonvik {

namespace {

constexpr const char* kOriginUnavailable =
    "Audition resume refused: Candidate Preview origin is unavailable.";
constexpr const char* kDecisionStale =
    "Audition resume refused: the exact Listen decision identity is stale.";
constexpr const char* kBeforeStale =
    "Audition resume refused: exact Before media or revision is stale.";
constexpr const char* kCandidateStale =
    "Audition resume refused: exact candidate ID, revision, or media is stale.";
constexpr const char* kBaselineMediaStale =
    "Audition resume refused: exact Baseline Match media is stale.";
// Kept apart from the stale texts: it means that the check could not be completed, not that
// something was found stale.
constexpr const char* kResumeInterrupted = "Audition resume validation interrupted.";

} // namespace

// A Live Preview hands back to the blind audition only while it still stands for exactly the
// decision on screen, and that decision's renders are still there.
std::string ListenRunCoordinator::previewAuditionResumeRefusal() const {
    // An empty string means that the audition may resume; otherwise the text gives the reason. The
    // decision is compared before the records, since a record can only be judged against the
    // decision it belongs to.
    const Operation operation(adapter_);
    const std::optional<PreviewResolution>& resolution = preview_.activeResolution();
    if (!resolution) {
        return kOriginUnavailable;
    }
    const PreviewOrigin& origin = resolution->origin;
    const PreparedListenRun& run = committed_.run;
    // Outside a tournament the round is 0 whatever the run reports, and a negative tournament
    // round also counts as 0. A preview from round 2 therefore no longer matches once the run is
    // in round 3.
    const std::int32_t round = origin.sourceMode == PreviewSourceMode::tournament
                                   ? std::max(run.tournamentRoundNumber(), 0)
                                   : 0;
    // The side is part of the match: the same decision heard from the other side is refused too.
    if (origin.decisionIdentity != run.currentDecisionIdentity() ||
        origin.tournamentRound != round ||
        static_cast<std::int32_t>(origin.side) != run.currentSide()) {
        return kDecisionStale;
    }
    // Reads refused because the ground moved say nothing about the records.
    if (std::string refusal = previewRecordRefusal(origin); !refusal.empty()) {
        return operation.current() ? refusal : kResumeInterrupted;
    }
    if (!operation.current()) {
        return kResumeInterrupted;
    }
    // A single contender's decision has no blind pair to hand back to.
    if (origin.decisionState == PreviewDecisionState::singleContender) {
        return kExplicitDecisionRequired;
    }
    // previewRecordRefusal checks only the side that was previewed. A Baseline Match plays the
    // candidate against Before, so both need their media here.
    if (origin.decisionState == PreviewDecisionState::baselineMatch) {
        const CandidateRecord* record = recordAt(run.baselineMatchCandidateIndex());
        const bool candidateAvailable = record && record->renderHandle &&
                                        adapter_.candidateAuditionAvailable(*record->renderHandle);
        if (!operation.current()) {
            return kResumeInterrupted;
        }
        // Before is queried only when the candidate is available. The answer is stored first so
        // that an interruption can be told from missing media.
        const bool beforeAvailable = candidateAvailable && adapter_.baselineAuditionAvailable();
        if (!operation.current()) {
            return kResumeInterrupted;
        }
        if (!beforeAvailable) {
            return kBaselineMediaStale;
        }
    }
    return operation.current() ? std::string() : kResumeInterrupted;
}

// The previewed record against the run: Before, or the candidate the decision expects, with
// the revision and the render the preview was made from.
std::string ListenRunCoordinator::previewRecordRefusal(const PreviewOrigin& origin) const {
    const PreparedListenRun& run = committed_.run;
    if (origin.kind == PreviewKind::before) {
        // Before takes part only in a Baseline Match, so a Before preview under another decision
        // state can't belong to the current decision.
        if (origin.decisionState != PreviewDecisionState::baselineMatch) {
            return kDecisionStale;
        }
        const std::optional<CandidateRecord> before = run.baselineCandidateRecord();
        const bool current = before && before->auditionRevision == origin.auditionRevision &&
                             adapter_.baselineAuditionAvailable();
        return current ? std::string() : kBeforeStale;
    }
    // The expected index depends on the decision: the candidate now heard in a match, the winner
    // in a tournament winner decision, and the Baseline candidate in the last two states.
    std::int32_t expected = -1;
    switch (origin.decisionState) {
    case PreviewDecisionState::none:
    case PreviewDecisionState::poolChallenge:
    case PreviewDecisionState::tournamentMatch:
        expected = run.currentCandidateIndex();
        break;
    case PreviewDecisionState::tournamentWinnerDecision:
        expected = run.tournamentWinnerCandidateIndex();
        break;
    case PreviewDecisionState::baselineMatch:
    case PreviewDecisionState::singleContender:
        expected = run.baselineMatchCandidateIndex();
        break;
    }
    const CandidateRecord* expectedRecord = recordAt(expected);
    // A different candidate in the expected place means that the decision has moved on. The same
    // candidate with changed content is reported further down as a stale candidate.
    if (!expectedRecord || expectedRecord->candidateId != origin.candidateId) {
        return kDecisionStale;
    }
    const auto originRecord = std::find_if(
        committed_.records.begin(), committed_.records.end(),
        [&](const CandidateRecord& record) { return record.candidateId == origin.candidateId; });
    // The end test comes first because the later terms dereference the iterator. A preview made
    // from revision 2 is stale once the record holds revision 3, even if a render is available.
    const bool current = originRecord != committed_.records.end() &&
                         originRecord->auditionRevision == origin.auditionRevision &&
                         originRecord->renderHandle &&
                         adapter_.candidateAuditionAvailable(*originRecord->renderHandle);
    return current ? std::string() : kCandidateStale;
}

bool ListenRunCoordinator::canExtendUnfinishedIteration() const {
    const PreparedListenRun& run = committed_.run;
    // Plain member checks come first, so a pending recovery, a stale set or a running transition
    // refuses without a host call.
    if (recoverySafety_ != ListenRunSafety::none || recoveryKind_ != ListenRunRecoveryKind::none ||
        preparedSetStale_ || transitionPhase_ != ListenRunTransitionPhase::none) {
        return false;
    }
    const Operation operation(adapter_);
    const bool staleRecovery = adapter_.staleAuditionRecoveryRequired();
    if (staleRecovery || !operation.current()) {
        return false;
    }
    // Only an active match of the first pass can be extended, and neither a tournament nor a
    // Baseline Match may have begun.
    if (!run.hasActiveMatch() || run.firstPassComplete() || run.tournamentActive() ||
        run.baselineMatchActive()) {
        return false;
    }
    // The project must still render as it did when the fingerprint was stored. Save Render stores
    // a new one after adding its track.
    const bool fingerprintHolds =
        committed_.trackMixStates == adapter_.renderRelevantProjectStateFingerprint();
    if (!fingerprintHolds || !operation.current() || !preparedWetTargetsResolvable() ||
        !operation.current()) {
        return false;
    }
    // With no preview live, the checks above are enough. A live preview must also stand for the
    // candidate being heard.
    if (!preview_.liveApply().active()) {
        return true;
    }
    const std::optional<PreviewResolution>& resolution = preview_.activeResolution();
    return resolution && unfinishedIterationPreviewCurrent(*resolution) && operation.current();
}

// A Wet control the host no longer resolves would be rendered differently from what was
// prepared.
bool ListenRunCoordinator::preparedWetTargetsResolvable() const {
    // The value the control has now is read and resolved again. Other target kinds are skipped, so
    // a run without Wet bindings passes.
    const Operation operation(adapter_);
    for (const CandidatePreparationTargetBinding& binding : preparationBindings_) {
        if (binding.target.kind != TargetKind::fxWet) {
            continue;
        }
        const std::optional<double> value = adapter_.getTargetValue(binding.target);
        if (!value || !operation.current()) {
            return false;
        }
        const bool resolved = adapter_.resolveTargetSearchValue(binding.target, *value).has_value();
        if (!resolved || !operation.current()) {
            return false;
        }
    }
    return true;
}

bool ListenRunCoordinator::unfinishedIterationPreviewCurrent(
    const PreviewResolution& resolution) const {
    const Operation operation(adapter_);
    const PreviewOrigin& origin = resolution.origin;
    const PreparedListenRun& run = committed_.run;
    // Narrower than the resume check: only a candidate preview made outside a tournament, with no
    // decision or a pool challenge, fits an unfinished first pass.
    if (origin.kind != PreviewKind::candidate ||
        origin.sourceMode != PreviewSourceMode::outsideTournament ||
        (origin.decisionState != PreviewDecisionState::none &&
         origin.decisionState != PreviewDecisionState::poolChallenge)) {
        return false;
    }
    if (origin.decisionIdentity != run.currentDecisionIdentity() || origin.tournamentRound != 0 ||
        static_cast<std::int32_t>(origin.side) != run.currentSide()) {
        return false;
    }
    // Both contenders must still be playable, not just the previewed one, because the match goes
    // on comparing A with B.
    for (const std::int32_t index : {run.currentMatchIndexA(), run.currentMatchIndexB()}) {
        const CandidateRecord* record = recordAt(index);
        if (!record || !record->renderHandle ||
            !adapter_.candidateAuditionAvailable(*record->renderHandle) || !operation.current()) {
            return false;
        }
    }
    // The origin holds an id and a revision as well as a copy of the candidate, and all of them
    // must agree with the record. If the record and the origin say revision 3 but the copy says 2,
    // the preview is not current.
    const CandidateRecord* heard = recordAt(run.currentCandidateIndex());
    const CandidateRecord& previewed = origin.candidate;
    return heard && heard->candidateId == origin.candidateId &&
           heard->candidateId == previewed.candidateId &&
           heard->candidateNumber == previewed.candidateNumber &&
           heard->auditionRevision == origin.auditionRevision &&
           heard->auditionRevision == previewed.auditionRevision;
}

} // namespace tonvik
