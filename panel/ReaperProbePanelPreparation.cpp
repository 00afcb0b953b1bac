// Starting a candidate preparation: the prepare button, the blind preparation review, and the
// preparation command handed to the run engine.

#include "panel/ReaperProbePanel.h"

#include "model/DiagnosticLog.h"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace tonvik {

namespace {

constexpr const char* kReviewUnavailable = "Prepare for Blind Audition is no longer available.";
// What the user reads where the log has the product's diagnostic.
constexpr const char* kWindowUnresolved =
    "Candidate preparation requires a resolved Tonvik Listen Window.";
constexpr const char* kPreparationSkipped = "Prepare Candidates skipped: ";
// The targets' plans are made in one project and context or not at all.
constexpr const char* kPlansInterrupted =
    "The project changed while the candidates were planned; none were prepared. Try Prepare "
    "Candidates again.";

bool applied(const ListenRunCommandResult& result) {
    return result.status == ListenRunCommandStatus::applied;
}

bool hasAction(const ListenRunSnapshot& run, std::uint64_t action) {
    return (run.availableActions & action) != 0;
}

// What the review's Level Target values are, set in the order its fields are shown.
bool applyLevelTargetValues(ReaperProbePanel& panel, const CandidateAppliedGainRequest& sheet) {
    // The mode is set before the values that belong to it. A false can come after some setters
    // have already worked, so the caller has to put the former request back.
    if (!panel.setOptimizerLevelTargetMode(sheet.mode)) {
        return false;
    }
    switch (sheet.mode) {
    case CandidateAppliedGainMode::lufsIExact:
        return panel.setTargetLufsI(sheet.lufsIExactTarget);
    case CandidateAppliedGainMode::lufsIRange:
        // The maximum is not touched when setting the minimum fails.
        return panel.setMinimumLufsI(sheet.lufsIRangeMinimum) &&
               panel.setMaximumLufsI(sheet.lufsIRangeMaximum);
    case CandidateAppliedGainMode::truePeakCeiling:
        return panel.setCeilingDbtp(sheet.truePeakCeiling);
    default:
        return true;
    }
}

} // namespace

std::uint64_t ReaperProbePanel::freshPreparationSeed() const {
    // The clock is read before the draws.
    const std::int64_t clock = std::chrono::steady_clock::now().time_since_epoch().count();
    return preparationSeed(runSettings_.fixedSeed, runSettings_.randomDraws, clock);
}

// Opens the review and renders nothing yet. The flags set here stay in the run settings until the
// review is rendered or cancelled, and tell the preparation which kind of iteration to ask for.
bool ReaperProbePanel::beginContextualCandidatePreparation() {
    if (!gateRunCommand(true, false)) {
        return false;
    }
    const ListenRunDecisionKind kind = runSnapshot().decisionKind;
    // Both flags are assigned on each call, so nothing is left over from an earlier review. A
    // first-pass match gives extend without refine, a tournament winner gives refine without
    // extend, and any other decision clears both.
    runSettings_.contextualPreparationFlags.extendUnfinished =
        kind == ListenRunDecisionKind::firstPassMatch ||
        kind == ListenRunDecisionKind::poolChallenge;
    runSettings_.contextualPreparationFlags.refine =
        kind == ListenRunDecisionKind::tournamentMatch ||
        kind == ListenRunDecisionKind::tournamentWinner;
    core_.selectedMode = 1;
    runSettings_.blindReviewVisible = true;
    captureSession_->setCaptureEnabled(false);
    return true;
}

// The order of the checks decides the answer. Blocking states come first, then a stale prepared
// set, which hides the run's other actions, then an open review, and only then the actions the
// same button can offer in place of a preparation.
bool ReaperProbePanel::canPrepareCandidates() const {
    const ListenRunSnapshot run = runSnapshot();
    if (lifecycle_.switchBlocked || fxTargetPresetRecoveryActive() || run.staleAuditionRecovery) {
        return false;
    }
    const bool handoff = run.outputActive;
    if (run.preparedSetStale) {
        return !handoff && listenPreflightSnapshot().ordinaryPreparationReady;
    }
    // Unlike the checks around it, an open review does not ask whether output is active; the
    // preflight alone decides.
    if (runSettings_.blindReviewVisible) {
        return listenPreflightSnapshot().ordinaryPreparationReady;
    }
    // These actions work on candidates that already exist, so the preflight for a new preparation
    // is not consulted.
    if (hasAction(run, kListenActionApplyWinner) || hasAction(run, kListenActionKeepBefore) ||
        (hasAction(run, kListenActionResumeAudition) && !handoff)) {
        return true;
    }
    if ((hasAction(run, kListenActionStartBaselineMatch) ||
         run.decisionKind == ListenRunDecisionKind::baselineMatch) &&
        !probeCandidateActive() && !handoff) {
        return true;
    }
    return !handoff && listenPreflightSnapshot().ordinaryPreparationReady;
}

// Several actions can be available at once and the first match names the button. With both Keep
// Before and Apply Winner on offer, for instance, it reads "Keep Before & End Run".
std::string ReaperProbePanel::prepareCandidatesButtonTitle() const {
    const ListenRunSnapshot run = runSnapshot();
    if (probeCandidateActive()) {
        return "Prepare Further Candidates";
    }
    if (hasAction(run, kListenActionKeepBefore)) {
        return "Keep Before & End Run";
    }
    if (hasAction(run, kListenActionApplyWinner)) {
        return "Apply Winner";
    }
    if (furtherRefinementActionAvailable()) {
        return "Prepare Further Candidates";
    }
    if (hasAction(run, kListenActionResumeAudition) && !run.outputActive) {
        return "Resume Audition";
    }
    if (hasAction(run, kListenActionStartBaselineMatch)) {
        return comparisonActionTitle(run);
    }
    return "Prepare Candidates";
}

// Answers false in every case, so a caller can record the reason and refuse in one statement. The
// error text is optional and may be null.
bool ReaperProbePanel::refuseReview(std::string* errorText, const char* reason) {
    if (errorText != nullptr) {
        *errorText = reason;
    }
    return false;
}

// The remembered request goes back into the run settings first and is then saved from there. The
// result of the save is dropped, since the callers are already reporting a failure.
void ReaperProbePanel::reinstateLevelTarget(const CandidateAppliedGainRequest& levelTarget) {
    runSettings_.levelTarget = levelTarget;
    (void)hostAdapter_->saveOptimizerLevelTarget(runSettings_.levelTarget);
}

// Checks the whole draft against one review snapshot before anything is changed, then applies the
// count, the Level Target and the cap in that order, and renders last. A refusal by the checks
// therefore leaves the settings untouched.
bool ReaperProbePanel::renderBlindPreparationReview(const BlindPreparationDraft& draft,
                                                    std::string* errorText) {
    if (errorText != nullptr) {
        errorText->clear();
    }
    const HostAdapter::ControlOperation operation(*hostAdapter_);
    if (!runSettings_.blindReviewVisible || lifecycle_.switchBlocked) {
        return refuseReview(errorText, kReviewUnavailable);
    }
    const BlindPreparationReviewSnapshot review = blindPreparationReviewSnapshot();
    const std::vector<std::int32_t>& choices = candidateCountChoices();
    // The count must be one of the offered choices; a number that merely lies between two of them
    // is refused.
    if (!review.candidatesToPrepareEditable ||
        std::find(choices.begin(), choices.end(), draft.candidateCount) == choices.end()) {
        return refuseReview(errorText, "Choose a valid Candidates to Prepare value.");
    }
    const double cap = draft.renderWindowCapSeconds;
    // The finite test is needed beside the comparison because positive infinity is also greater
    // than zero.
    if (review.renderWindowCapEditable && !(std::isfinite(cap) && cap > 0.0)) {
        return refuseReview(errorText,
                            "Render Window Cap must be a finite positive number of seconds.");
    }
    // A locked field may still be in the draft, but only with the value in force. The comparison
    // is exact, so the caller has to pass the snapshot's cap back unrounded.
    if (!review.renderWindowCapEditable && cap != review.preflight.renderCapSeconds) {
        return refuseReview(errorText,
                            "Render Window Cap is locked while compatible audition audio is "
                            "retained.");
    }
    if (!review.levelTargetEditable &&
        !sameLevelTargetRequest(draft.levelTarget, review.preflight.optimizerLevelTarget)) {
        return refuseReview(errorText,
                            "Level Target is locked while compatible audition audio is retained.");
    }
    if (review.levelTargetEditable) {
        const std::string invalid = candidateAppliedGainRequestValidationMessage(draft.levelTarget);
        if (!invalid.empty()) {
            return refuseReview(errorText, invalid.c_str());
        }
    }
    // Taken before the setters run, as they can change the Level Target one part at a time.
    const CandidateAppliedGainRequest remembered = runSettings_.levelTarget;
    if (!setSelectedCandidateCount(draft.candidateCount)) {
        return refuseReview(errorText, "Candidates to Prepare could not be applied. Try again.");
    }
    if (review.levelTargetEditable && !applyLevelTargetValues(*this, draft.levelTarget)) {
        reinstateLevelTarget(remembered);
        return refuseReview(errorText,
                            "Level Target could not be applied. Review the values and try again.");
    }
    if (review.renderWindowCapEditable && !setListenRenderCapSeconds(cap)) {
        reinstateLevelTarget(remembered);
        return refuseReview(errorText,
                            "Render Window Cap could not be saved. Check the value and try again.");
    }
    if (renderBlindPreparationReview()) {
        return true;
    }
    // Read after the failed attempt, so that it can carry the run's latest status. An empty status
    // is replaced by a general text, and the user is not left without a reason.
    const std::string status = runSnapshot().presentation.runStatus;
    const std::string reason =
        status.empty()
            ? std::string("Candidate rendering did not complete. Review Tonvik's status and try "
                          "again.")
            : status + "\nReview the setup and try Render Candidates again.";
    return refuseReview(errorText, reason.c_str());
}

// Renders with the settings as they stand. The review and its flags are cleared only after the
// rendering succeeded, so after a failure the review is still open for another try.
bool ReaperProbePanel::renderBlindPreparationReview() {
    const HostAdapter::ControlOperation operation(*hostAdapter_);
    if (lifecycle_.switchBlocked) {
        // Returns without refuseRunCommand, which would put its own text into the edit status.
        return false; // the safety status says what to do
    }
    if (!runSettings_.blindReviewVisible) {
        return refuseRunCommand(kReviewUnavailable);
    }
    if (!renderProbeCandidate()) {
        return false;
    }
    runSettings_.blindReviewVisible = false;
    runSettings_.contextualPreparationFlags = {};
    // With a handoff already active there is nothing to resume; otherwise the result depends on
    // whether the audition resumes, even though the candidates have been rendered.
    return auditionRoutingHandoffActive() || resumeAuditionProbe();
}

bool ReaperProbePanel::cancelBlindPreparationReview() {
    // Passing false asks for the gate without the new-work checks, so a held live restore does not
    // keep the user from leaving the review.
    if (!prepareListenCommand(false) || !runSettings_.blindReviewVisible) {
        return false;
    }
    runSettings_.blindReviewVisible = false;
    runSettings_.contextualPreparationFlags = {};
    // The review is already closed at this point. A false from here means that the suspended
    // preview was not restored, not that the review is still open.
    if (!applied(runCoordinator_->restoreSuspendedPreview())) {
        return false;
    }
    captureSession_->ignoreNextProgrammaticTargetChanges();
    return true;
}

// Renders an open review directly; without one it opens the review, renders and closes it in a
// single call.
bool ReaperProbePanel::renderSelectedPreparation() {
    if (runSettings_.blindReviewVisible) {
        return canPrepareCandidates() && renderBlindPreparationReview();
    }
    if (!canEditCandidateCount() || !beginContextualCandidatePreparation()) {
        return false;
    }
    // The result is kept so that the review can be closed either way. Without that, a failed
    // rendering would leave open a review that the user did not ask for.
    const bool rendered = renderBlindPreparationReview();
    runSettings_.blindReviewVisible = false;
    runSettings_.contextualPreparationFlags.refine = false;
    return rendered;
}

// The Level Target is validated here as well, because this method is also reached without a draft,
// from prepareAuditionProbe and the contextual actions.
bool ReaperProbePanel::renderProbeCandidate() {
    const std::string invalid =
        candidateAppliedGainRequestValidationMessage(runSettings_.levelTarget);
    if (!invalid.empty()) {
        std::string line = "Tonvik Prepare Candidates skipped: ";
        line += invalid;
        line += '\n';
        // The log line names the product and ends in a line break; the status shown in the panel
        // gets the shorter prefix with the same reason.
        logToReaper(&pluginInfo_, line);
        return refuseRunCommand(kPreparationSkipped + invalid);
    }
    return prepareCandidateIteration(runSettings_.contextualPreparationFlags.extendUnfinished);
}

// Collects the window, the target plans and the settings into one command for the run coordinator.
// Each missing part refuses the whole command before the coordinator is called, and the panel's
// mode and targets change only after the coordinator reports it as applied.
bool ReaperProbePanel::prepareCandidateIteration(bool extend) {
    const bool further = nextPreparationIsFurther();
    if (!gateRunCommand(true, false)) {
        return false;
    }
    const HostAdapter::ControlOperation operation(*hostAdapter_);
    const ListenRunSnapshot run = runSnapshot();
    // A further iteration is heard over the run's own window.
    const std::optional<ResolvedListenWindow> window =
        further ? run.listenWindow : listenPreflightSnapshot().listenWindow;
    if (!window) {
        logToReaper(&pluginInfo_,
                    "Tonvik Candidate preparation requires a resolved Tonvik Listen Window.\n");
        return refuseRunCommand(kWindowUnresolved);
    }
    const std::optional<std::vector<CandidateTargetPlan>> plans = candidateTargetPlans();
    if (!plans) {
        logToReaper(&pluginInfo_, "Tonvik Candidate preparation failed: required host value "
                                  "mapping is unavailable.\n");
        return refuseRunCommand(kPlansInterrupted);
    }
    ListenRunPreparationCommand command;
    // Made only once the window and the plans are there, so an attempt refused for lack of either
    // does not ask for a seed.
    command.seed = freshPreparationSeed();
    command.requestedCount = selectedCandidateCount();
    command.listenWindow = *window;
    command.levelTarget = runSettings_.levelTarget;
    for (const CandidateTargetPlan& plan : *plans) {
        // Plans are matched to rows by id and not by position. A plan without a row stops the
        // preparation, as skipping it would send fewer bindings than were planned.
        const auto target =
            std::find_if(adjustTargets_.targets.begin(), adjustTargets_.targets.end(),
                         [&plan](const CapturedTarget& row) {
                             return targetMatchesStableId(row, plan.targetId);
                         });
        if (target == adjustTargets_.targets.end()) {
            return refuseRunCommand(kPlansInterrupted);
        }
        command.bindings.push_back({plan, target->identity, target->automationPolicy});
    }
    captureSession_->ignoreNextProgrammaticTargetChanges();
    command.adjustTargets = adjustTargets_;
    command.refine = runSettings_.contextualPreparationFlags.refine;
    const ListenRunCommandResult result = extend
                                              ? runCoordinator_->extendUnfinishedIteration(command)
                                              : runCoordinator_->prepareCandidates(command);
    // Logged before the status is tested, so a message that comes with a failure reaches the log
    // too.
    if (!result.message.empty()) {
        logToReaper(&pluginInfo_, result.message + "\n");
    }
    if (!applied(result)) {
        return false;
    }
    // Replaces the panel's list with the one the host has stored after the preparation. Iterators
    // and references into the old rows must not be used past this point.
    adjustTargets_ = hostAdapter_->loadAdjustTargets();
    core_.selectedMode = 1;
    captureSession_->ignoreNextProgrammaticTargetChanges();
    captureSession_->setCaptureEnabled(false);
    return true;
}

// Brings the run to where an audition can be heard, preparing candidates only if needed, and then
// resumes it. An open review takes over entirely, since its own rendering already ends in a resume
// or an active handoff.
bool ReaperProbePanel::prepareAuditionProbe() {
    if (!prepareListenCommand(true) || lifecycle_.switchBlocked) {
        return false;
    }
    if (runSettings_.blindReviewVisible) {
        return renderBlindPreparationReview();
    }
    const ListenRunSnapshot run = runSnapshot();
    if (run.staleAuditionRecovery ||
        (run.decisionKind == ListenRunDecisionKind::soleSelection && core_.selectedMode == 1)) {
        return false;
    }
    bool ok = false;
    // A live preview, or mode 0 with a run that is not idle, asks for a new preparation even if an
    // audition could be resumed.
    if (run.preview.liveApplyActive ||
        (core_.selectedMode == 0 && run.phase != ListenRunPhase::idle)) {
        ok = renderProbeCandidate();
    } else {
        // The order saves work: candidates are rendered only when there is neither an audition to
        // resume nor a baseline match to start.
        ok = hasAction(run, kListenActionResumeAudition) ||
             hasAction(run, kListenActionStartBaselineMatch) || renderProbeCandidate();
    }
    return ok && resumeAuditionProbe();
}

} // namespace tonvik
