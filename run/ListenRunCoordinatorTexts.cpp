/*
 * Turns the coordinator's state into the status texts shown to the listener, without changing its
 * members. Most of the texts come from ordered checks where an earlier match hides later ones, so
 * moving a check changes which message wins. makeRunStatus covers the time up to the end of the
 * first pass and hands over to completedFirstPassStatus, which in turn uses helpers for the
 * Baseline Match and the finished iteration. These read a partly filled snapshot, so its
 * outputActive, safety, recovery and status fields must be set before makeRunStatus is called.
 * Value summaries also ask the host for labels and are dropped if the context changes meanwhile.
 */
#include "run/ListenRunCoordinator.h"

#include "model/NumberText.h"
#include "model/TargetIdentity.h"

namespace tonvik {

namespace {

constexpr const char* kAuditionMuted =
    "Audition muted. Was it too loud?\nLower Audition clip target, then choose Unmute and retry.";
constexpr const char* kStaleAudition = "Stale Tonvik audition/output state detected\n"
                                       "Rendered candidates are unavailable after project reopen";
constexpr const char* kNoContender = "No candidates selected. Target statistics updated.";
constexpr const char* kAuditionStopped = "Audition stopped";
// The start of Save Render's success message.
constexpr std::string_view kSavedRenderPrefix = "New track \"";

// Appends a line: nothing for an empty one, a line break before it when text is not empty.
void addLine(std::string& text, const std::string& line) {
    if (line.empty()) {
        return;
    }
    if (!text.empty()) {
        text += '\n';
    }
    text += line;
}

std::string candidateText(std::int64_t number) {
    return "Candidate #" + formatInteger(number);
}

} // namespace

// Lines add up here: stale output, a live candidate and the routing state can appear together.
// recoveryText_ is used just when none of them applies.
std::string ListenRunCoordinator::makeSafetyStatus(bool routingActive, bool staleRecovery) const {
    std::string text;
    if (staleRecovery) {
        addLine(text, kStaleAudition);
    }
    if (preview_.liveApply().active()) {
        addLine(text,
                "Temporary live candidate " + preview_.liveApply().activeSideName() + " active");
    }
    if (routingActive) {
        addLine(text, "Audition routing active");
    } else if (probe_.holdsNormGainBypass()) {
        addLine(text, "Output routing restored\nNorm Gain restoration pending");
    }
    return text.empty() ? recoveryText_ : text;
}

// Gives one line for the decision at hand, or nothing. A pending Baseline Match choice comes first
// and needs no record; the later messages name a candidate and so need one. An active preview or
// stale recovery leaves the text empty.
std::string ListenRunCoordinator::makeDecisionActionSummary(bool staleRecovery) const {
    const PreparedListenRun& run = committed_.run;
    if (preview_.liveApply().active() || staleRecovery) {
        return {};
    }
    switch (run.baselineMatchPendingSelection()) {
    case BaselineMatchSelection::candidate:
        return "Baseline Match candidate selected";
    case BaselineMatchSelection::before:
        return "Baseline Match Before selected";
    case BaselineMatchSelection::none:
        break;
    }
    const CandidateRecord* record = recordAt(selectedCandidateIndex());
    if (!record) {
        return {};
    }
    // Checked before the tournament winner, so a candidate that has been chosen over Before reads
    // as confirmed. Candidate 7 gives "Candidate #7 confirmed".
    if (run.baselineMatchResult() == BaselineMatchResult::candidateChosen) {
        return candidateText(record->candidateNumber) + " confirmed";
    }
    if (run.tournamentWinnerDecisionAvailable()) {
        return "Tournament winner: " + candidateText(record->candidateNumber);
    }
    if (run.completionRoute() == ListenRunCompletionRoute::singleContender) {
        return "Winner selected: " + candidateText(record->candidateNumber);
    }
    return {};
}

std::string ListenRunCoordinator::makeRunStatus(const ListenRunSnapshot& partial) const {
    const PreparedListenRun& run = committed_.run;
    // A muted audition waiting for retry hides the other run messages, including the transition
    // text and a start failure. If recovery is also needed, its text takes the place of the mute
    // hint.
    if (auditionMutedAwaitingRetry_) {
        return recoverySafety_ != ListenRunSafety::none ? recoveryText_ : kAuditionMuted;
    }
    if (transitionPhase_ != ListenRunTransitionPhase::none) {
        return "Next match...";
    }
    // A start failure, when there is one, stays as the first lines and the status chosen below is
    // added under it. When it is empty, addLine puts no break in front.
    std::string text = probe_.startFailureText();
    if (preview_.liveApply().active()) {
        std::string line = makeActivePreviewStatus();
        // makeActivePreviewStatus is empty when preview is active without a resolution, so a
        // general label stands in.
        if (line.empty()) {
            line = "Live Preview";
        }
        if (partial.outputActive) {
            line += "\nAudition routing active";
        }
        addLine(text, line);
        return text;
    }
    // Without prepared candidates there is no run to describe, so the notice is shown, or the
    // safety status already stored in the snapshot.
    if (!run.hasPreparedCandidates()) {
        addLine(text, runNotice_.empty() ? partial.presentation.safetyStatus : runNotice_);
        return text;
    }
    if (preparedSetStale_) {
        addLine(text, runNotice_.empty() ? "Prepared Candidate Set is stale" : runNotice_);
        return text;
    }
    // The saved render is recognized by the wording of statusText_ alone. If the success message
    // stops starting with this prefix, it is no longer shown here. The match also hides the first
    // pass and shortfall texts below.
    if (statusText_.starts_with(kSavedRenderPrefix)) {
        addLine(text, statusText_);
        return text;
    }
    if (run.firstPassComplete()) {
        return completedFirstPassStatus(partial, std::move(text));
    }
    // The render shortfall comes before the preparation outcome, so one cause is named even when
    // both are present.
    if (renderShortfall_) {
        addLine(text, "Candidate Render Shortfall");
    } else if (preparationOutcome_ == CandidatePreparationStatus::exhausted) {
        addLine(text, "Candidate Search Exhaustion");
    } else if (preparationOutcome_ == CandidatePreparationStatus::boundedShortfall) {
        addLine(text, "Candidate Preparation Shortfall");
    }
    if (hasResumableRun() && !partial.outputActive) {
        addLine(text, kAuditionStopped);
    }
    return text;
}

// The run status once the first pass is through: the tournament, the Baseline Match or the
// decision that follows it. text holds what comes before.
std::string ListenRunCoordinator::completedFirstPassStatus(const ListenRunSnapshot& partial,
                                                           std::string text) const {
    const PreparedListenRun& run = committed_.run;
    const std::int32_t index =
        run.baselineMatchActive() ? run.baselineMatchCandidateIndex() : selectedCandidateIndex();
    const CandidateRecord* record = recordAt(index);
    // Without a record the number falls back to the position counted from one: index 2 gives 3,
    // and a negative index gives 0.
    const std::int64_t n =
        record ? record->candidateNumber : (index >= 0 ? std::int64_t{index} + 1 : 0);
    // Running matches are tested before results, and Baseline Match results before the tournament
    // winner, so the latest stage reached decides the text.
    if (run.tournamentActive()) {
        // The drop warning is kept just while a confirmation is pending; otherwise the round and
        // match lines replace it.
        std::string line = tournamentDropConfirmationDetail();
        if (run.pendingTournamentDropConfirmation() != 0) {
            line += "\nConfirmation pending";
        } else {
            line = "Tournament Round " + formatInteger(run.tournamentRoundNumber()) + "\nMatch " +
                   formatInteger(run.tournamentMatchNumber());
        }
        // Round 2, match 1 gives "Tournament Round 2" and "Match 1" on separate lines, with the
        // stop note after them when the run could resume and output is inactive.
        addLine(text, withStopNote(partial, std::move(line)));
    } else if (run.baselineMatchActive()) {
        addLine(text, runningBaselineMatchStatus(partial, n));
    } else if (run.baselineMatchResult() == BaselineMatchResult::candidateChosen) {
        addLine(text, candidateText(n) + " confirmed");
    } else if (run.baselineMatchResult() == BaselineMatchResult::beforeKept) {
        addLine(text, "Before preferred");
    } else if (run.baselineMatchResult() == BaselineMatchResult::bothDropped) {
        addLine(text, "Before comparison dropped");
    } else if (run.tournamentWinnerDecisionAvailable()) {
        addLine(text, "Tournament winner: " + candidateText(n) +
                          (probe_.state() == ListenProbeState::auditioning
                               ? "\nHearing rendered tournament winner audition"
                               : "\nWinner decision ready; live output restored"));
    } else if (run.completionRoute() == ListenRunCompletionRoute::singleContender) {
        addLine(text, "Winner selected: " + candidateText(n));
    } else if (run.tournamentResult() != TournamentResult::noResult) {
        return iterationCompleteStatus(partial, std::move(text));
    } else {
        addLine(text, "Tournament inconclusive");
    }
    return text;
}

// A line after which the listener is told that nothing plays, when the run could go on.
std::string ListenRunCoordinator::withStopNote(const ListenRunSnapshot& partial,
                                               std::string line) const {
    if (hasResumableRun() && !partial.outputActive) {
        line += '\n';
        line += kAuditionStopped;
    }
    return line;
}

// The Baseline Match against the candidate numbered n, and what is selected in it.
std::string ListenRunCoordinator::runningBaselineMatchStatus(const ListenRunSnapshot& partial,
                                                             std::int64_t n) const {
    const PreparedListenRun& run = committed_.run;
    // The reservedBaseline route has no tournament winner to name, so the wording speaks of a
    // candidate instead.
    const std::string prefix = run.completionRoute() == ListenRunCompletionRoute::reservedBaseline
                                   ? "Candidate vs. Before Match"
                                   : "Winner vs. Before Match";
    // Once a side is selected the text returns at once, without the exhaustion lines or the stop
    // note.
    switch (run.baselineMatchPendingSelection()) {
    case BaselineMatchSelection::candidate:
        return prefix + " candidate selected: " + candidateText(n);
    case BaselineMatchSelection::before:
        return prefix + " outcome selected: Before";
    case BaselineMatchSelection::none:
        break;
    }
    std::string line = prefix + ": Before vs " + candidateText(n);
    // The exhaustion lines go in front of the match line. With one prepared candidate, the text
    // reads "1 candidate prepared", then the exhaustion line, then the match.
    if (preparationOutcome_ == CandidatePreparationStatus::exhausted) {
        line = formatInteger(run.preparedCandidateCount()) +
               " candidate prepared\nCandidate Search Exhaustion\n" + line;
    }
    return withStopNote(partial, std::move(line));
}

// The first pass is through and nothing follows yet: how many contenders it left, and what
// comes next.
std::string ListenRunCoordinator::iterationCompleteStatus(const ListenRunSnapshot& partial,
                                                          std::string text) const {
    const PreparedListenRun& run = committed_.run;
    const std::int32_t contenders = run.tournamentCandidateCount();
    std::string line = "Iteration complete: " + formatInteger(contenders) +
                       (contenders == 1 ? " candidate selected" : " candidates selected");
    // The noContender route returns its message by itself, in the order recovery text, attention
    // status, plain notice. The other routes extend the count line and add it to text;
    // firstPassOpen adds no second line. One contender gives "Iteration complete: 1 candidate
    // selected", two give "candidates".
    switch (run.completionRoute()) {
    case ListenRunCompletionRoute::noContender:
        // What went wrong says more than that nothing was chosen.
        if (!partial.recoveryText.empty()) {
            return partial.recoveryText;
        }
        return partial.statusIsAttention ? partial.statusText : kNoContender;
    case ListenRunCompletionRoute::singleContender:
        line += "\nSole-Selection Decision";
        break;
    case ListenRunCompletionRoute::reservedBaseline:
        line += "\nCandidate vs. Before Match ready";
        break;
    case ListenRunCompletionRoute::tournament:
        line += "\nTournament active";
        break;
    case ListenRunCompletionRoute::firstPassOpen:
        break;
    }
    addLine(text, line);
    return text;
}

// Describes the current audition with its values, or the iteration and pool counts when nothing is
// auditioned, followed by the match history. An active preview replaces all of this with the
// preview status, and without prepared candidates the text is empty.
std::string ListenRunCoordinator::makeCandidateValueStatus(bool routingActive) const {
    const PreparedListenRun& run = committed_.run;
    if (preview_.liveApply().active()) {
        return makeActivePreviewStatus();
    }
    if (!run.hasPreparedCandidates()) {
        return {};
    }
    std::string text;
    if (probe_.state() == ListenProbeState::auditioning) {
        if (routingActive) {
            text = "AUDITION ROUTING HANDOFF ACTIVE\n";
        }
        // The winner audition is tested first and the blind match is what remains when no later
        // stage applies. The heading is appended, so a routing line set above stays in front of
        // it.
        if (run.tournamentWinnerDecisionAvailable()) {
            text += "TOURNAMENT WINNER AUDITION";
        } else if (run.baselineMatchActive()) {
            text += "BASELINE MATCH: BEFORE vs CANDIDATE";
        } else if (run.tournamentActive()) {
            text += "TOURNAMENT ROUND " + formatInteger(run.tournamentRoundNumber()) + ", MATCH " +
                    formatInteger(run.tournamentMatchNumber());
        } else {
            text += "BLIND MATCH " + formatInteger(run.currentMatchNumber()) + " OF " +
                    formatInteger(run.totalMatchCount());
        }
        // The values line is left out when winnerValues returns null.
        if (const std::vector<LiveCandidateValue>* values = winnerValues()) {
            text += "\nCURRENT VALUES: " + displayValueSummary(*values, false);
        }
    } else {
        text = "ITERATIONS COMPLETE: " + formatInteger(run.completedIterationCount()) +
               "\nTOURNAMENT POOL: " + formatInteger(run.tournamentCandidateCount());
    }
    // One line per history entry, in stored order. An entry that is not a double drop is shown as
    // a vote, without saying which side won.
    for (const ListenMatchHistoryEntry& entry : run.history()) {
        text += entry.decision == ListenMatchDecision::bothDropped ? "\nHISTORY: drop both"
                                                                   : "\nHISTORY: vote";
    }
    return text;
}

std::string ListenRunCoordinator::makeActivePreviewStatus() const {
    const std::optional<PreviewResolution>& resolution = preview_.activeResolution();
    // Both checks are needed: the resolution is read below, and it is optional even while live
    // apply is active.
    if (!preview_.liveApply().active() || !resolution) {
        return {};
    }
    const PreviewOrigin& origin = resolution->origin;
    if (origin.kind == PreviewKind::before) {
        return "Live Preview — Before";
    }
    std::string text = "Live Preview — ";
    // The states are listed without a default, so a compiler that warns about unhandled
    // enumerators can point out a new one. The states other than the winner decision share the
    // neutral label.
    switch (origin.decisionState) {
    case PreviewDecisionState::tournamentWinnerDecision:
        text += "Tournament winner #";
        break;
    case PreviewDecisionState::none:
    case PreviewDecisionState::poolChallenge:
    case PreviewDecisionState::tournamentMatch:
    case PreviewDecisionState::baselineMatch:
    case PreviewDecisionState::singleContender:
        text += "Candidate #";
        break;
    }
    text += formatInteger(origin.candidate.candidateNumber);
    if (origin.transportStopped) {
        text += "\nAudition stopped — previewing armed candidate";
    }
    return text;
}

// The two warnings belong to the pending values 1 and 2, and other values give an empty text.
// completedFirstPassStatus uses the result just when the pending value is not 0.
std::string ListenRunCoordinator::tournamentDropConfirmationDetail() const {
    switch (committed_.run.pendingTournamentDropConfirmation()) {
    case 1:
        return "Dropping both candidates causes inconclusive tournament result, and candidates "
               "will be lost.";
    case 2:
        return "Dropping both candidates causes the only remaining candidate to be selected as "
               "the winner.";
    default:
        return {};
    }
}

// Joins "name=label" entries for the given values. With automationOnly set, it keeps just targets
// that replace automation and for which the host reports write capability 1, and puts them on
// separate lines instead of joining them with "; ".
std::string ListenRunCoordinator::displayValueSummary(const std::vector<LiveCandidateValue>& values,
                                                      bool automationOnly) const {
    const Operation operation(adapter_);
    std::string text;
    for (const LiveCandidateValue& value : values) {
        if (automationOnly) {
            if (value.automationPolicy != AutomationTargetPolicy::replaceAutomation) {
                continue;
            }
            const std::int32_t capability = adapter_.automationWriteCapability(value.target);
            // A call to the host may come back after the context has changed. The whole summary is
            // then dropped, so labels from two contexts are never mixed in one text.
            if (!operation.current()) {
                return {};
            }
            if (capability != 1) {
                continue;
            }
        }
        // The name is the control's, else the track's, else the id when the target is not captured
        // or both names are empty. For a control "Cutoff" on track "Bass", the plain form starts
        // "Cutoff=" and the automationOnly form "Bass / Cutoff=".
        const std::string id = stableTargetId(value.target);
        std::string name;
        if (const CapturedTarget* target = capturedTarget(id)) {
            name = target->controlName.empty() ? target->trackName : target->controlName;
            if (automationOnly && !target->trackName.empty() && !target->controlName.empty()) {
                name = target->trackName + " / " + target->controlName;
            }
        }
        const std::string label = adapter_.targetValueLabel(value.target, value.value);
        if (!operation.current()) {
            return {};
        }
        // The separator goes in before an entry and just when text already has one, so skipped
        // values leave no stray separators.
        if (!text.empty()) {
            text += automationOnly ? "\n" : "; ";
        }
        text += (name.empty() ? id : name) + "=" + label;
    }
    return text;
}

} // namespace tonvik
