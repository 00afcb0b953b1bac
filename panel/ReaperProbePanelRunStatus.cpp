/*
 * Turns one run snapshot into what the panel shows: the status text, the comparison view with its
 * titles and available actions, and the state of the decision controls. comparisonPresentation
 * takes a snapshot and hands that same one to the status, output and title helpers, so its parts
 * agree with each other. The status is built from lines in a fixed order, and describeWinnerLevel
 * may then put one more line above it. A blocked project switch replaces the status text and
 * withholds several of the offers.
 */
#include "panel/ReaperProbePanel.h"

namespace tonvik {

namespace {

// Callers here also pass joined masks, which pass when any one of their bits is set.
bool hasAction(const ListenRunSnapshot& snapshot, std::uint64_t action) {
    return (snapshot.availableActions & action) != 0;
}

// Kinds that belong to a first pass still being played, where more candidates extend the iteration
// instead of refining a result.
bool unfinishedFirstPass(ListenRunDecisionKind kind) {
    return kind == ListenRunDecisionKind::firstPassMatch ||
           kind == ListenRunDecisionKind::poolChallenge;
}

// The text a review shows in the status line: what went wrong last, or what blocks preparing.
std::string reviewStatus(const ListenRunSnapshot& snapshot,
                         const ListenPreflightSnapshot& preflight) {
    // Recovery comes first, then a status that asks for attention, then the preflight. The first
    // text found is shown alone.
    if (!snapshot.recoveryText.empty()) {
        return snapshot.recoveryText;
    }
    if (snapshot.statusIsAttention && !snapshot.statusText.empty()) {
        return snapshot.statusText;
    }
    for (const ListenPreflightIssue& issue : preflight.issues) {
        // The first blocking issue with a nonzero code wins, in list order; without one the status
        // stays empty.
        if (issue.blocking && issue.code != 0) {
            return issue.message;
        }
    }
    return {};
}

// The warning goes under the first line, so the line that names the state stays on top.
void insertSecondLine(std::string& text, const std::string& line) {
    const std::size_t firstBreak = text.find('\n');
    if (text.empty()) {
        text = line;
    } else if (firstBreak == std::string::npos) {
        text += "\n" + line;
    } else {
        // The position after the break puts the line between the first and the rest: A, B with W
        // inserted becomes A, W, B.
        text.insert(firstBreak + 1, line + "\n");
    }
}

// A finished run without a contender that needs no attention. productRunStatus adds no lines to
// its text then, and comparisonPresentation reports the run as completed.
bool runCompletedIdle(const ListenRunSnapshot& snapshot) {
    return snapshot.decisionKind == ListenRunDecisionKind::noContender &&
           snapshot.phase == ListenRunPhase::prepared && !snapshot.preparedSetStale &&
           !snapshot.staleAuditionRecovery && !snapshot.statusIsAttention;
}

bool furtherCandidatesAvailable(const PanelLifecycleState& lifecycle, const ListenRunSnapshot& run,
                                const ComparisonPresentation& shown) {
    // Any of these states rules out further candidates, whatever the decision kind says.
    if (run.preparedSetStale || run.preview.liveApplyActive || lifecycle.switchBlocked ||
        run.staleAuditionRecovery || run.recoverySafety != ListenRunSafety::none ||
        run.promptKind != ListenRunPromptKind::none ||
        run.recoveryKind == ListenRunRecoveryKind::restoration ||
        run.recoveryKind == ListenRunRecoveryKind::projectChangePending) {
        return false;
    }
    // An unfinished first pass can take more candidates with no iteration completed. The other
    // cases need at least one: with a count of 0, firstPassMatch passes and tournamentMatch does
    // not. The presentation's furtherRefinementOffered must be set before this call, since it is
    // read here.
    return unfinishedFirstPass(run.decisionKind) ||
           (run.completedIterationCount >= 1 &&
            (run.decisionKind == ListenRunDecisionKind::tournamentMatch ||
             shown.furtherRefinementOffered));
}

} // namespace

// Builds the text from the top down: a blocked switch or an open review answers alone, otherwise
// the run's own text is extended with the last visual decision, the discard warning and the
// loudness note.
std::string ReaperProbePanel::productRunStatus(const ListenRunSnapshot& snapshot) const {
    if (lifecycle_.switchBlocked) {
        return "Project changed while Tonvik restore state is active\n"
               "Recovery is available only in the owning project";
    }
    if (runSettings_.blindReviewVisible) {
        return reviewStatus(snapshot, listenPreflightSnapshot());
    }
    std::string text = snapshot.presentation.runStatus;
    if (runCompletedIdle(snapshot)) {
        return text;
    }
    // The Baseline Match records nothing until it ends: the last decision is the match before
    // it, whose "Next match ready." would stand above the line that names this one.
    if (core_.visualMode && !snapshot.statusIsAttention && snapshot.recoveryText.empty() &&
        snapshot.decisionKind != ListenRunDecisionKind::baselineMatch) {
        const VisualAuditionPresentation visual =
            runCoordinator_->visualAuditionPresentation(false);
        if (!visual.lastDecisionText.empty()) {
            text = text.empty() ? visual.lastDecisionText : visual.lastDecisionText + "\n" + text;
        }
    }
    // Runs after the last decision was put on top, so the warning lands between that decision and
    // the run's text. If there was no decision line, it follows the first line of the run's text.
    if (snapshot.outputActive && auditionDiscardWarningVisible()) {
        insertSecondLine(text, "Sound-affecting REAPER edits discard this tournament.");
    }
    // Without prepared candidates there is no audio to judge, so the note is left out. It goes
    // last, below whatever the text already holds.
    if (snapshot.preparedCandidateCount > 0 && !runCoordinator_->auditionLevelVerified()) {
        if (!text.empty()) {
            text += "\n";
        }
        text += "Some audio has no measurable loudness; its level is unverified.";
    }
    return text;
}

std::string ReaperProbePanel::productRunStatus() const {
    // While the switch is blocked the overload returns its fixed text before reading the snapshot,
    // so an empty one is enough and none is fetched.
    return productRunStatus(lifecycle_.switchBlocked ? ListenRunSnapshot{} : runSnapshot());
}

ComparisonPresentation ReaperProbePanel::comparisonPresentation() const {
    // Outside the product surface, in mode 0 and during the blind review an untouched presentation
    // is returned, with none of the fields below filled in.
    if (core_.surface != TonvikPanelSurface::product || core_.selectedMode == 0 ||
        runSettings_.blindReviewVisible) {
        return {};
    }
    const ListenRunSnapshot run = runSnapshot();
    ComparisonPresentation shown;
    shown.comparisonVisible = true;
    shown.visualDecisionAvailable = core_.visualMode && !run.statusIsAttention &&
                                    run.recoveryText.empty() &&
                                    run.recoverySafety == ListenRunSafety::none;
    shown.runCompleted = !lifecycle_.switchBlocked && runCompletedIdle(run);
    // Must be set before describeWinnerLevel, which puts its line in front of this text.
    shown.runStatus = productRunStatus(run);
    shown.outputNormal = outputNormal(run);
    shown.mutedRetryAvailable =
        !lifecycle_.switchBlocked && hasAction(run, kListenActionUnmuteAndRetry);
    shown.comparisonActionTitle = comparisonActionTitle(run);
    shown.comparisonAvailable = hasAction(run, kListenActionStartBaselineMatch) ||
                                hasAction(run, kListenActionContinueBaselineMatch);
    shown.applyWinnerAvailable = hasAction(run, kListenActionApplyWinner);
    if (shown.applyWinnerAvailable) {
        describeWinnerLevel(shown);
    }
    shown.keepBeforeAvailable = hasAction(run, kListenActionKeepBefore);
    // Auditioning the winner takes two permissions at once, so they are tested separately; one
    // joined mask would accept either.
    shown.winnerAuditionAvailable = !lifecycle_.switchBlocked && shown.applyWinnerAvailable &&
                                    hasAction(run, kListenActionSaveRender);
    // Here any of the three actions will do. The result feeds the next call, so it has to be
    // assigned first.
    shown.furtherRefinementOffered =
        !lifecycle_.switchBlocked && !unfinishedFirstPass(run.decisionKind) &&
        hasAction(run, kListenActionFurtherRefinement | kListenActionTournament |
                           kListenActionExtendIteration);
    shown.furtherCandidatesAvailable = furtherCandidatesAvailable(lifecycle_, run, shown);
    if (shown.furtherCandidatesAvailable) {
        shown.furtherCandidateCount = run.tournamentCandidateCount;
        shown.extendsUnfinishedIteration = unfinishedFirstPass(run.decisionKind);
    }
    return shown;
}

void ReaperProbePanel::describeWinnerLevel(ComparisonPresentation& shown) const {
    const WinnerAuditionLevelAvailability level =
        runCoordinator_->winnerAuditionLevelAvailability();
    // A reason means the level cannot be applied. It heads the status, the label is still given so
    // the action has a name, and returning leaves applyWithLevelAvailable as it was.
    if (!level.reason.empty()) {
        shown.runStatus = level.reason + "\r\n" + shown.runStatus;
        shown.applyWithLevelLabel = "Apply winner with audition level";
        return;
    }
    shown.applyWithLevelAvailable = true;
    // The stage and its state are checked before the state is read. A bypassed stage does not
    // prevent applying, so this just adds a line.
    if (level.stage && level.stageState && !level.stageState->enabled) {
        shown.runStatus =
            "Norm Gain is bypassed. Applying stores the gain until you enable it.\r\n" +
            shown.runStatus;
    }
    // Without a stage, applying adds one to the master chain, and the label says so beforehand.
    shown.applyWithLevelLabel = level.stage ? "Apply winner with audition level"
                                            : "Apply winner with audition level\n"
                                              "(Norm Gain will be added to end of master chain)";
}

ListenDecisionSnapshot ReaperProbePanel::listenDecisionSnapshot() const {
    const ListenRunSnapshot run = runSnapshot();
    ListenDecisionSnapshot decision;
    decision.transportEnabled = !lifecycle_.switchBlocked;
    // Either action enables the decision controls, so they also work when the audition has yet to
    // be resumed.
    decision.decisionsEnabled = hasAction(run, kListenActionResumeAudition | kListenActionDecide);
    decision.saveRenderEnabled = hasAction(run, kListenActionSaveRender);
    decision.confirmationPending =
        run.promptKind == ListenRunPromptKind::tournamentDropConfirmation;
    decision.armedPosition = run.heardSide;
    // The visual fields keep their initial values unless visual mode is on and the project switch
    // is free.
    if (core_.visualMode && !lifecycle_.switchBlocked) {
        const VisualAuditionPresentation visual =
            runCoordinator_->visualAuditionPresentation(false);
        decision.visualMode = visual.available;
        decision.candidateNumbers = visual.candidateNumbers;
    }
    return decision;
}

} // namespace tonvik
