/*
 * Enters a live preview of a candidate or of Before. The choice is first turned into one of the
 * two, then the media and transport are checked, the moment of entry is described in a
 * PreviewOrigin, and both routes meet in enterResolvedPreview, which resolves the record against
 * the committed plans and hands it to the preview session. Calls on the adapter can end in a
 * changed context, so the Operation is asked between steps, and an interruption becomes a recovery
 * instead of a plain refusal.
 */
#include "run/ExactAuditionTransport.h"
#include "run/ListenRunCoordinator.h"

#include <algorithm>
#include <string>
#include <utility>

namespace tonvik {

namespace {

constexpr const char* kCandidateEntryInterrupted =
    "Preview entry interrupted; recover the run in its source project.";
constexpr const char* kBeforeEntryInterrupted =
    "Before Preview entry interrupted; recover the run in its source project.";

std::string refusalPrefix(PreviewKind kind) {
    return kind == PreviewKind::before ? "Before Preview refused: " : "Candidate Preview refused: ";
}

// A running Baseline Match comes first: the tournament winner's own Baseline Match leaves the
// winner decision available while Before and the winner are heard.
PreviewDecisionState previewDecisionState(const PreparedListenRun& run) {
    if (run.baselineMatchActive()) {
        return PreviewDecisionState::baselineMatch;
    }
    if (run.tournamentWinnerDecisionAvailable()) {
        return PreviewDecisionState::tournamentWinnerDecision;
    }
    if (run.tournamentActive()) {
        return PreviewDecisionState::tournamentMatch;
    }
    if (run.poolChallengeActive()) {
        return PreviewDecisionState::poolChallenge;
    }
    if (run.completionRoute() == ListenRunCompletionRoute::singleContender) {
        return PreviewDecisionState::singleContender;
    }
    return PreviewDecisionState::none;
}

} // namespace

ListenRunCommandResult ListenRunCoordinator::enterPreview(ListenRunPreviewChoice choice) {
    const Operation operation(adapter_);
    std::optional<ListenRunCommandResult> routing;
    // A stale set that may still be previewed skips the routing validation; routing then stays
    // empty, which the test further down treats as no objection.
    if (!staleSetPreviewable()) {
        routing = validateAuditionRoutingInternal(false);
    }
    if (!operation.current()) {
        return recovery(kCandidateEntryInterrupted, ListenRunSafety::restorationRequired);
    }
    if (routing && routing->status != ListenRunCommandStatus::applied) {
        return *routing;
    }
    const PreparedListenRun& run = committed_.run;
    // Side A of a Baseline Match is Before.
    if (choice == ListenRunPreviewChoice::before ||
        (choice == ListenRunPreviewChoice::heardSide && run.baselineMatchActive() &&
         run.currentSide() == 0)) {
        return enterBeforePreview();
    }
    // A tournament that is waiting for its winner decision still counts as tournament mode, even
    // if no match is active any more.
    const PreviewSourceMode sourceMode =
        run.tournamentActive() || run.tournamentWinnerDecisionAvailable()
            ? PreviewSourceMode::tournament
            : PreviewSourceMode::outsideTournament;
    // In a Baseline Match the selected candidate is the match's own one. A heard side other than
    // Before goes through selectedCandidateIndex, as does a selection outside a Baseline Match.
    const std::int32_t index =
        choice == ListenRunPreviewChoice::selectedCandidate && run.baselineMatchActive()
            ? run.baselineMatchCandidateIndex()
            : selectedCandidateIndex();
    return enterCandidatePreview(index, sourceMode, previewDecisionState(run));
}

// All four conditions are needed: with no recovery pending, no output active and no stale routing
// to recover, there is no audition routing in use that a validation would have to vouch for.
bool ListenRunCoordinator::staleSetPreviewable() {
    return preparedSetStale_ && recoverySafety_ == ListenRunSafety::none &&
           !probe_.outputActive() && !adapter_.staleAuditionRecoveryRequired();
}

ListenRunCommandResult ListenRunCoordinator::enterCandidatePreview(
    std::int32_t candidateIndex, PreviewSourceMode sourceMode, PreviewDecisionState decisionState) {
    const Operation operation(adapter_);
    if (preview_.liveApply().active()) {
        return rejected("Candidate Preview is already active.");
    }
    const CandidateRecord* record = recordAt(candidateIndex);
    // A missing record or render handle makes this false, so the refusal below returns before the
    // record is dereferenced.
    const bool available = record && record->renderHandle &&
                           adapter_.candidateAuditionAvailable(*record->renderHandle);
    std::optional<AuditionTransportSnapshot> transport;
    if (auto refused =
            mediaOrTransportRefusal(PreviewKind::candidate, available, transport, operation)) {
        return *refused;
    }
    PreviewOrigin origin = previewOrigin(*transport);
    origin.candidateId = record->candidateId;
    origin.auditionRevision = record->auditionRevision;
    origin.kind = PreviewKind::candidate;
    origin.sourceMode = sourceMode;
    origin.decisionState = decisionState;
    // Kept only in tournament mode and never below 0: round 3 is stored as 3, a round number of -1
    // as 0.
    origin.tournamentRound = sourceMode == PreviewSourceMode::tournament
                                 ? std::max(committed_.run.tournamentRoundNumber(), 0)
                                 : 0;
    return enterResolvedPreview(*record, std::move(origin), *transport, operation);
}

ListenRunCommandResult ListenRunCoordinator::enterBeforePreview() {
    const Operation operation(adapter_);
    const std::optional<CandidateRecord> before = committed_.run.baselineCandidateRecord();
    // Before can be previewed only during a Baseline Match; in any other decision even an existing
    // Before record is refused.
    if (!before || !committed_.run.baselineMatchActive()) {
        return rejected("Before Preview is unavailable for the current decision.");
    }
    const bool available = adapter_.baselineAuditionAvailable();
    std::optional<AuditionTransportSnapshot> transport;
    if (auto refused =
            mediaOrTransportRefusal(PreviewKind::before, available, transport, operation)) {
        return *refused;
    }
    PreviewOrigin origin = previewOrigin(*transport);
    // No candidate stands behind Before, so the id is 0, while the revision still comes from the
    // Before record.
    origin.candidateId = 0;
    origin.auditionRevision = before->auditionRevision;
    origin.kind = PreviewKind::before;
    origin.sourceMode = PreviewSourceMode::outsideTournament;
    origin.decisionState = PreviewDecisionState::baselineMatch;
    origin.tournamentRound = 0;
    return enterResolvedPreview(*before, std::move(origin), *transport, operation);
}

// After the media check: the preview needs its media and a transport it can be resumed at.
std::optional<ListenRunCommandResult>
ListenRunCoordinator::mediaOrTransportRefusal(PreviewKind kind, bool mediaAvailable,
                                              std::optional<AuditionTransportSnapshot>& transport,
                                              const Operation& operation) {
    // Callers ask the adapter about the media just before this, so an answer from a changed
    // context is reported as an interruption and not as missing media.
    if (!operation.current()) {
        return previewEntryInterrupted(kind, operation);
    }
    if (!mediaAvailable) {
        return rejected(refusalPrefix(kind) + (kind == PreviewKind::before
                                                   ? "exact Before media is stale or missing."
                                                   : "exact candidate media is stale or missing."));
    }
    transport = capturePreviewTransport();
    if (!operation.current()) {
        return previewEntryInterrupted(kind, operation);
    }
    // Callers dereference the transport whenever no refusal comes back, so this test also has to
    // turn down a missing snapshot.
    if (!exactAuditionTransport(transport)) {
        return rejected(refusalPrefix(kind) + "exact playback/loop position is unavailable.");
    }
    return std::nullopt;
}

std::optional<AuditionTransportSnapshot> ListenRunCoordinator::capturePreviewTransport() {
    // A pending transport wins over the live one: it is where the next audition is to resume, for
    // example after an earlier preview, while live playback may have moved on.
    if (probe_.pendingTransport()) {
        return probe_.pendingTransport();
    }
    return adapter_.captureAuditionTransport();
}

PreviewOrigin
ListenRunCoordinator::previewOrigin(const AuditionTransportSnapshot& transport) const {
    // The reverse of previewTransport in the extension code: playing at 42 with a loop from 40 to
    // 44 gives transportStopped false, playPosition 42 and both loop ends. Without a loop neither
    // end is assigned.
    PreviewOrigin origin;
    origin.decisionIdentity = committed_.run.currentDecisionIdentity();
    origin.side = static_cast<ProbeCandidateSide>(committed_.run.currentSide());
    origin.transportStopped = !transport.playing;
    origin.playPosition = transport.position;
    if (transport.loopRange) {
        origin.loopStart = transport.loopRange->start;
        origin.loopEnd = transport.loopRange->end;
    }
    origin.repeat = transport.repeat;
    return origin;
}

// Resolves the record's preview, writes it, and keeps the transport it was entered at, so the
// audition can resume from there.
ListenRunCommandResult
ListenRunCoordinator::enterResolvedPreview(const CandidateRecord& record, PreviewOrigin origin,
                                           const AuditionTransportSnapshot& transport,
                                           const Operation& operation) {
    // Read before origin is moved into the resolver, because the messages below still need the
    // kind.
    const PreviewKind kind = origin.kind;
    const bool before = kind == PreviewKind::before;
    PreviewResolutionResult resolved =
        resolveCandidatePreview(record, committed_.plans, std::move(origin));
    // A record that does not resolve is refused here, before the session is asked to enter
    // anything.
    if (!resolved.resolution) {
        return rejected(refusalPrefix(kind) + resolved.message);
    }
    ListenRunCommandResult begun = beginCandidatePreview(*resolved.resolution);
    // The context is checked ahead of the status: values may already have been written, so an
    // interruption has to end in a recovery whatever the session reported.
    if (!operation.current()) {
        return previewEntryInterrupted(kind, operation);
    }
    if (begun.status != ListenRunCommandStatus::applied) {
        return begun;
    }
    // Reached only on success, so a refused preview leaves the probe's pending transport as it
    // was.
    probe_.setPendingTransport(transport);
    return applied(before ? "Before Preview active." : begun.message);
}

// A preview whose values were already written stays live, marked context-lost, until it is
// restored in its source project.
ListenRunCommandResult ListenRunCoordinator::previewEntryInterrupted(PreviewKind kind,
                                                                     const Operation& operation) {
    preview_.checkContext(operation.generation());
    return recovery(kind == PreviewKind::before ? kBeforeEntryInterrupted
                                                : kCandidateEntryInterrupted,
                    ListenRunSafety::restorationRequired);
}

ListenRunCommandResult
ListenRunCoordinator::beginCandidatePreview(const PreviewResolution& resolution) {
    // Validated before entry, just as restoreSuspendedPreview validates before it reinstates; in
    // both cases the session receives restorePreviewOutput as its callback.
    const CandidatePreviewResult valid = validatePreviewCandidate(resolution);
    if (valid.status != CandidatePreviewStatus::done) {
        return previewResult(valid);
    }
    return previewResult(preview_.enter(resolution, previewEnvironment(resolution),
                                        [this] { return restorePreviewOutput(); }));
}

} // namespace tonvik
