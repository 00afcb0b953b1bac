/*
 * Builds the read-only picture of the two candidates now being compared: their numbers, the last
 * decision and, on request, the values they were rendered with. visualAuditionPresentation first
 * rules out states in which the pair should not be shown, then picks the two records from the run
 * and has the text helpers describe them. Nothing in the run is changed, and a caller must look at
 * the available flag before using the rest.
 */
#include "run/ListenRunCoordinator.h"

#include "model/NumberText.h"

#include <algorithm>

namespace tonvik {

namespace {

// Before is given the number 0 whatever its record holds; lastDecisionText reads 0 as Before too.
std::int32_t visualCandidateNumber(const CandidateRecord& record) {
    return record.isBefore ? 0 : record.candidateNumber;
}

bool unconfirmedForRender(CandidateTargetValueStatus status) {
    return status == CandidateTargetValueStatus::sampled ||
           status == CandidateTargetValueStatus::unconfirmed;
}

} // namespace

VisualAuditionPresentation
ListenRunCoordinator::visualAuditionPresentation(bool includeValues) const {
    VisualAuditionPresentation presentation;
    const Operation operation(adapter_);
    const std::optional<std::uint64_t>& source = probe_.sourceProject();
    // The null test must stand before the comparison that reads through source. A run's first
    // fade-in keeps the phase at none, so it does not hide the pair, while a change of match does.
    if (!source || *source != operation.projectIdentity() || !operation.current() ||
        recoverySafety_ != ListenRunSafety::none || recoveryKind_ != ListenRunRecoveryKind::none ||
        preparedSetStale_ || preview_.liveApply().active() ||
        transitionPhase_ != ListenRunTransitionPhase::none) {
        return presentation;
    }
    const PreparedListenRun& run = committed_.run;
    // Declared outside the branch because sideA may point into it until the values are written
    // below.
    std::optional<CandidateRecord> before;
    const CandidateRecord* sideA = nullptr;
    const CandidateRecord* sideB = nullptr;
    // A baseline match with a selection pending does not take this branch; the tournament and the
    // ordinary match are then tried in turn.
    if (run.baselineMatchActive() &&
        run.baselineMatchPendingSelection() == BaselineMatchSelection::none) {
        before = run.baselineCandidateRecord();
        sideA = before ? &*before : nullptr;
        sideB = recordAt(run.baselineMatchCandidateIndex());
    } else if (run.tournamentActive()) {
        sideA = recordAt(run.currentTournamentMatchIndexA());
        sideB = recordAt(run.currentTournamentMatchIndexB());
    } else if (run.hasActiveMatch()) {
        sideA = recordAt(run.currentMatchIndexA());
        sideB = recordAt(run.currentMatchIndexB());
    }
    // One missing record makes the whole pair unavailable, so a half-filled comparison is not
    // handed out.
    if (!sideA || !sideB) {
        return presentation;
    }
    presentation.available = true;
    presentation.candidateNumbers = {visualCandidateNumber(*sideA), visualCandidateNumber(*sideB)};
    presentation.lastDecisionText = lastDecisionText();
    if (includeValues) {
        presentation.renderedValuesA = renderedValuesBlock(*sideA);
        presentation.renderedValuesB = renderedValuesBlock(*sideB);
    }
    return presentation;
}

// The last decision on the contenders now prepared: a vote on an earlier set is not news of
// this one.
std::string ListenRunCoordinator::lastDecisionText() const {
    const PreparedListenRun& run = committed_.run;
    const std::vector<ListenMatchHistoryEntry>& history = run.history();
    // If the prepared set starts at sequence 7, a last entry numbered 6 gives no text and one
    // numbered 7 is reported. The empty test guards the call to back().
    if (history.empty() || history.back().sequence < run.preparedSetFirstSequence()) {
        return {};
    }
    const ListenMatchHistoryEntry& last = history.back();
    if (last.decision == ListenMatchDecision::bothDropped) {
        return "Both candidates dropped. Next match ready.";
    }
    // Participant B is the fallback: it is named whenever the chosen index is not that of A.
    const ListenMatchParticipantTruth& chosen =
        last.chosenCandidateIndex == last.participantA.candidateIndex ? last.participantA
                                                                      : last.participantB;
    std::string text = "Voted for ";
    if (chosen.candidateNumber == 0) {
        text += "Before";
    } else {
        text += '#';
        appendInteger(text, chosen.candidateNumber);
    }
    return text + ". Next match ready.";
}

// What one side was rendered with, target by target; hidden targets are left out.
std::string ListenRunCoordinator::renderedValuesBlock(const CandidateRecord& record) const {
    std::string text = record.isBefore ? std::string("Before")
                                       : "Candidate #" + formatInteger(record.candidateNumber);
    text += " - rendered target values";
    for (const CandidateTargetValue& value : record.values) {
        // A target that was not captured comes back null and is still listed, under its id, since
        // nothing marks it as hidden. The omitted targets below follow the same rule.
        const CapturedTarget* target = capturedTarget(value.targetId);
        if (target && target->hidden) {
            continue;
        }
        text += '\n';
        text += target ? target->trackName + " / " + target->controlName : value.targetId;
        text += ": ";
        // The host's label is preferred; without one the number is shown to four significant
        // digits and marked, so 0.123456 is written as a rounded host value.
        text += value.value.label.empty()
                    ? formatSignificantDigits(value.value.value, 4) + " (host value)"
                    : value.value.label;
        if (unconfirmedForRender(value.status)) {
            text += " (not confirmed for this render)";
        }
    }
    for (const std::string& id : record.omittedTargetIds) {
        const CapturedTarget* target = capturedTarget(id);
        if (!target || !target->hidden) {
            text += '\n' + id + ": not available for this render";
        }
    }
    return text;
}

// Searches the captured targets in order and answers null for an unknown id. The pointer leads
// into targets_, so it must not be kept across a change of that list.
const CapturedTarget* ListenRunCoordinator::capturedTarget(const std::string& stableId) const {
    const auto found =
        std::find_if(targets_.targets.begin(), targets_.targets.end(),
                     [&](const CapturedTarget& target) { return target.stableId == stableId; });
    return found == targets_.targets.end() ? nullptr : &*found;
}

} // namespace tonvik
