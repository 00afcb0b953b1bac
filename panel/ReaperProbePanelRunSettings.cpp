// The settings of the next preparation: the candidate count, the render window cap, the match
// fade, lower-quality rendering, the Level Target and the Norm Gain stage's enabled state.

#include "panel/ReaperProbePanel.h"

#include "model/DiagnosticLog.h"
#include "model/NumberText.h"

#include <algorithm>
#include <cmath>

namespace tonvik {

namespace {

// These lists live as long as the program, which lets candidateCountChoices return a reference.
// The first applies before the run has a listen window, the second once it has one.
const std::vector<std::int32_t> kInitialCounts{2, 4, 10, 20};
const std::vector<std::int32_t> kFurtherCounts{4, 8, 12};

// Refuses NaN, infinity, zero and negative values in one test.
bool finitePositive(double value) {
    return std::isfinite(value) && value > 0.0;
}

// The validator reports by message, so an empty message means the request is valid.
bool validLevelTarget(const CandidateAppliedGainRequest& request) {
    return candidateAppliedGainRequestValidationMessage(request).empty();
}

// The defaults a newly chosen mode starts from where it has no value of its own.
void fillModeDefaults(CandidateAppliedGainRequest& request) {
    // value_or keeps what the user already entered and fills just the gaps: a stored minimum of
    // -40 with no maximum becomes -40 to -15. Modes without a case here are left untouched.
    switch (request.mode) {
    case CandidateAppliedGainMode::lufsIExact:
        request.lufsIExactTarget = request.lufsIExactTarget.value_or(-20.0);
        break;
    case CandidateAppliedGainMode::lufsIRange:
        request.lufsIRangeMinimum = request.lufsIRangeMinimum.value_or(-35.0);
        request.lufsIRangeMaximum = request.lufsIRangeMaximum.value_or(-15.0);
        break;
    case CandidateAppliedGainMode::truePeakCeiling:
        request.truePeakCeiling = request.truePeakCeiling.value_or(-1.0);
        break;
    default:
        break;
    }
}

// Two digits at least, as "%02lld" writes them.
void appendPadded(std::string& text, std::uint64_t value, std::size_t width) {
    // The cast is lossless because reviewTime limits the magnitude to 9.0e18.
    const std::string digits = formatInteger(static_cast<std::int64_t>(value));
    // The size test comes before the subtraction because the sizes are unsigned and would wrap for
    // a long number. With width 3, 7 becomes 007; with width 2, 125 stays 125.
    text.append(digits.size() < width ? width - digits.size() : 0, '0');
    text += digits;
}

// "-mm:ss.mmm s" of a project time rounded to whole milliseconds; minutes are not limited to two
// digits, and a time that rounds to 0 ms carries no sign.
std::string reviewTime(double seconds) {
    constexpr double kLimit = 9.0e18; // whole milliseconds that still fit a signed 64-bit count
    // Rounding to whole milliseconds first lets the carry reach seconds and minutes: 83.4567 s
    // becomes 83457 ms and prints as 01:23.457 s. The clamp keeps the later integer cast in range
    // for huge times.
    const double milliseconds = std::clamp(std::round(seconds * 1000.0), -kLimit, kLimit);
    // The sign is taken after rounding, so -0.0004 s has become zero and prints without a minus.
    const bool negative = milliseconds < 0.0;
    const auto magnitude = static_cast<std::uint64_t>(std::fabs(milliseconds));
    std::string text = negative ? "-" : "";
    // No remainder is taken here, so hours run on as minutes: 3725 s prints as 62:05.000 s.
    appendPadded(text, magnitude / 60000, 2);
    text += ':';
    appendPadded(text, magnitude / 1000 % 60, 2);
    text += '.';
    appendPadded(text, magnitude % 1000, 3);
    text += " s";
    return text;
}

// The project switch is blocked, or the run is not idle, previews, holds the output or needs
// stale audition recovery.
bool setupLocked(const PanelLifecycleState& lifecycle, const ListenRunSnapshot& snapshot) {
    // The setters and canEditOptimizerLevelTarget share this test, so a control shown as editable
    // and the write behind it follow one rule.
    return lifecycle.switchBlocked || snapshot.phase != ListenRunPhase::idle ||
           snapshot.preview.liveApplyActive || snapshot.outputActive ||
           snapshot.staleAuditionRecovery;
}

} // namespace

// --- Candidate count ---

const std::vector<std::int32_t>& ReaperProbePanel::candidateCountChoices() const {
    return runSnapshot().listenWindow ? kFurtherCounts : kInitialCounts;
}

std::int32_t ReaperProbePanel::selectedCandidateCount() const {
    // The flag for an existing listen window selects which count is read.
    // setSelectedCandidateCount passes the same flag when saving, and the two must stay alike or
    // the panel would show another count than the one just set.
    return refresh_.settings().preparationCount(*hostAdapter_,
                                                runSnapshot().listenWindow.has_value());
}

bool ReaperProbePanel::canEditCandidateCount() const {
    const ListenRunSnapshot run = runSnapshot();
    if (lifecycle_.switchBlocked || run.staleAuditionRecovery) {
        return false;
    }
    // An open blind review allows the edit without the run conditions below; the two blocks above
    // still hold.
    if (runSettings_.blindReviewVisible) {
        return true;
    }
    // Any one of these actions is enough, since each is a way to ask for more candidates.
    constexpr std::uint64_t kMoreCandidates =
        kListenActionFurtherRefinement | kListenActionTournament | kListenActionExtendIteration;
    // Outside the review, the count opens up between decisions: at least one iteration completed,
    // no first-pass match or pool challenge under way, and no prompt, stale set, live preview or
    // recovery in the way. With completedIterationCount at 0 the answer is false even if an action
    // bit is set.
    return core_.surface == TonvikPanelSurface::product && core_.selectedMode == 1 &&
           run.decisionKind != ListenRunDecisionKind::firstPassMatch &&
           run.decisionKind != ListenRunDecisionKind::poolChallenge &&
           (run.availableActions & kMoreCandidates) != 0 && run.completedIterationCount >= 1 &&
           !run.preparedSetStale && !run.preview.liveApplyActive &&
           run.recoverySafety == ListenRunSafety::none &&
           run.promptKind == ListenRunPromptKind::none &&
           run.recoveryKind != ListenRunRecoveryKind::restoration &&
           run.recoveryKind != ListenRunRecoveryKind::projectChangePending;
}

bool ReaperProbePanel::setSelectedCandidateCount(std::int32_t count) {
    if (!canEditCandidateCount()) {
        return false;
    }
    // Membership is checked against the list in force now, so 10 is accepted before the run has a
    // listen window and refused afterwards, when 4, 8 and 12 apply.
    const std::vector<std::int32_t>& choices = candidateCountChoices();
    if (std::find(choices.begin(), choices.end(), count) == choices.end()) {
        return false;
    }
    return hostAdapter_->savePreparationCount(runSnapshot().listenWindow.has_value(), count);
}

// --- Render window cap, match fade and render quality ---

bool ReaperProbePanel::canEditListenRenderCap() const {
    // Looser than the Level Target: an active run does not lock the cap, just a blocked project
    // switch does.
    return !lifecycle_.switchBlocked;
}

bool ReaperProbePanel::setListenRenderCapSeconds(double seconds) {
    // Declared first so that it spans the checks as well as the save, and is released on every
    // return.
    const HostAdapter::ControlOperation operation(*hostAdapter_);
    if (lifecycle_.switchBlocked || !finitePositive(seconds)) {
        return false;
    }
    return hostAdapter_->saveListenRenderCapSeconds(seconds);
}

bool ReaperProbePanel::setMatchFadeDurationSeconds(double seconds) {
    const HostAdapter::ControlOperation operation(*hostAdapter_);
    // Exactly 0 means Off and is tested apart, because finitePositive refuses it. Otherwise the
    // fade must lie above 0 and at most 2 seconds: 2.0 passes, 2.5, -0.1 and NaN do not.
    if (seconds != 0.0 && !(finitePositive(seconds) && seconds <= 2.0)) {
        return false;
    }
    return hostAdapter_->saveMatchFadeDurationSeconds(seconds);
}

std::string ReaperProbePanel::matchFadeDurationLabel() const {
    const double seconds = refresh_.settings().matchFadeDurationSeconds(*hostAdapter_);
    if (seconds <= 0.0) {
        return "Off";
    }
    // Below one second the label counts milliseconds, so 0.25 reads as 250 ms; from 1.0 on it uses
    // seconds with three significant digits.
    if (seconds < 1.0) {
        std::string label = formatInteger(std::lround(seconds * 1000.0));
        label += " ms";
        return label;
    }
    std::string label = formatSignificantDigits(seconds, 3);
    label += " s";
    return label;
}

bool ReaperProbePanel::lowerQualityCandidateRendering() const {
    return refresh_.settings().lowerQualityCandidateRendering(*hostAdapter_);
}

bool ReaperProbePanel::auditionDiscardWarningVisible() const {
    return refresh_.settings().auditionDiscardWarningVisible(*hostAdapter_);
}

bool ReaperProbePanel::setLowerQualityCandidateRendering(bool lowerQuality) {
    const HostAdapter::ControlOperation operation(*hostAdapter_);
    // Takes the full setup lock, so the render quality cannot change while a run is under way.
    if (setupLocked(lifecycle_, runSnapshot())) {
        return false;
    }
    return hostAdapter_->saveLowerQualityCandidateRendering(lowerQuality);
}

// --- Level Target ---

bool ReaperProbePanel::canEditOptimizerLevelTarget() const {
    return !setupLocked(lifecycle_, runSnapshot());
}

bool ReaperProbePanel::setOptimizerLevelTargetMode(CandidateAppliedGainMode mode) {
    const HostAdapter::ControlOperation operation(*hostAdapter_);
    if (setupLocked(lifecycle_, runSnapshot())) {
        logToReaper(&pluginInfo_,
                    "Tonvik Level Target change skipped: Cancel Run before changing setup.\n");
        return false;
    }
    // The range test relies on off being the lowest enumerator and truePeakCeiling the highest. A
    // mode added outside that span would be refused here.
    if (mode < CandidateAppliedGainMode::off || mode > CandidateAppliedGainMode::truePeakCeiling) {
        return false;
    }
    // Choosing the current mode again succeeds without another save.
    if (mode == runSettings_.levelTarget.mode) {
        return true;
    }
    runSettings_.levelTarget.mode = mode;
    // Filled before the validity test, so a first switch to lufsIRange is judged as -35 to -15 and
    // not as an empty range.
    fillModeDefaults(runSettings_.levelTarget);
    return !validLevelTarget(runSettings_.levelTarget) ||
           hostAdapter_->saveOptimizerLevelTarget(runSettings_.levelTarget);
}

// Common body of the four value setters. The member pointer names the field to write, and the mode
// must be the one in force: a minimum sent while lufsIExact is chosen is refused and changes
// nothing.
bool ReaperProbePanel::setLevelTargetValue(
    CandidateAppliedGainMode mode, std::optional<double> CandidateAppliedGainRequest::* field,
    std::optional<double> value) {
    const HostAdapter::ControlOperation operation(*hostAdapter_);
    if (setupLocked(lifecycle_, runSnapshot()) || runSettings_.levelTarget.mode != mode) {
        return false;
    }
    // An empty value clears the field.
    runSettings_.levelTarget.*field = value;
    // An invalid request stays in the panel, where the preflight shows it, but is never saved.
    return !validLevelTarget(runSettings_.levelTarget) ||
           hostAdapter_->saveOptimizerLevelTarget(runSettings_.levelTarget);
}

bool ReaperProbePanel::setTargetLufsI(std::optional<double> value) {
    return setLevelTargetValue(CandidateAppliedGainMode::lufsIExact,
                               &CandidateAppliedGainRequest::lufsIExactTarget, value);
}

// Changes one end of the range. Validity is judged on the whole request, so the stored maximum has
// a say in whether the new minimum is saved.
bool ReaperProbePanel::setMinimumLufsI(std::optional<double> value) {
    return setLevelTargetValue(CandidateAppliedGainMode::lufsIRange,
                               &CandidateAppliedGainRequest::lufsIRangeMinimum, value);
}

bool ReaperProbePanel::setMaximumLufsI(std::optional<double> value) {
    return setLevelTargetValue(CandidateAppliedGainMode::lufsIRange,
                               &CandidateAppliedGainRequest::lufsIRangeMaximum, value);
}

bool ReaperProbePanel::setCeilingDbtp(std::optional<double> value) {
    return setLevelTargetValue(CandidateAppliedGainMode::truePeakCeiling,
                               &CandidateAppliedGainRequest::truePeakCeiling, value);
}

// --- Norm Gain ---

ProductNormGainStatus ReaperProbePanel::productNormGainStatus() const {
    const ListenPreflightSnapshot preflight = listenPreflightSnapshot();
    ProductNormGainStatus status;
    // The text is filled in every case; the toggle below needs more facts and otherwise keeps its
    // initial values.
    status.statusText = presentListenPreflight(preflight).normalizationText;
    const AppliedLevelTargetFacts& stage = preflight.appliedLevelTarget;
    // The last test asks whether the enabled flag is known at all, which must hold before it is
    // dereferenced for the title.
    if (stage.state == 1 && stage.placement && stage.storedGainDb && stage.enabled) {
        // The title names what a click will do, not the present state: an enabled stage offers
        // Bypass. While the project switch is blocked the title stays and the button is disabled.
        status.toggleTitle = *stage.enabled ? "Bypass Norm Gain" : "Enable Norm Gain";
        status.toggleEnabled = !lifecycle_.switchBlocked;
    }
    return status;
}

bool ReaperProbePanel::toggleProductNormGainEnabled() {
    if (lifecycle_.switchBlocked) {
        return false;
    }
    // Any status other than applied is reported as failure; the result's other details are dropped
    // here.
    return runCoordinator_->toggleNormGainEnabled().status == ListenRunCommandStatus::applied;
}

// --- Preparation texts ---

std::string ReaperProbePanel::preparationRangeText() const {
    // Fills in just what the window resolution needs: the run's window, the host's candidates and
    // the render cap.
    ListenPreflightInput input;
    input.runWindow = runSnapshot().listenWindow;
    input.windowCandidates = hostAdapter_->listenWindowCandidates();
    input.renderCapSeconds = refresh_.settings().listenRenderCapSeconds(*hostAdapter_);
    const std::optional<ResolvedListenWindow> window = resolveListenPreflight(input).listenWindow;
    if (!window) {
        return "Make Reaper time selection at your point-of-interest";
    }
    // A run that has its own window keeps it for later candidates, so the text does not describe
    // the present time selection.
    if (input.runWindow) {
        return "Using the original comparison range";
    }
    std::string text = window->truncatedByRenderCap ? "Using first " : "Using ";
    // Length and times come from the resolved window. With start 60 and end 90 the brackets hold
    // 01:00.000 s - 01:30.000 s.
    text += reviewNumber(window->end - window->start);
    text += " seconds of Reaper time selection (";
    text += reviewTime(window->start);
    text += " - ";
    text += reviewTime(window->end);
    text += ")";
    return text;
}

// --- The blind preparation review ---

BlindPreparationReviewSnapshot ReaperProbePanel::blindPreparationReviewSnapshot() const {
    const ListenRunSnapshot run = runSnapshot();
    BlindPreparationReviewSnapshot review;
    review.preflight = listenPreflightSnapshot();
    review.retainedCandidateCount = review.preflight.preparedCandidateCount;
    review.tournamentPoolCount = run.tournamentCandidateCount;
    // Set before the lock below, so the number of candidates stays editable even when the window
    // is locked.
    review.candidatesToPrepareEditable = !lifecycle_.switchBlocked;
    // Retained audio was made for one window. Returning here skips the two assignments below, so
    // the cap and the Level Target keep the editable flags the review starts with.
    if (run.phase != ListenRunPhase::idle || run.listenWindow) {
        review.windowLockReason = "Locked while compatible Before or candidate audio is retained";
        return review;
    }
    review.renderWindowCapEditable = !lifecycle_.switchBlocked;
    review.levelTargetEditable = canEditOptimizerLevelTarget();
    return review;
}

BlindPreparationDraft ReaperProbePanel::blindPreparationDraft() const {
    const ListenPreflightSnapshot preflight = listenPreflightSnapshot();
    // The values are matched by position, so their order must follow the members of
    // BlindPreparationDraft.
    return {selectedCandidateCount(), preflight.renderCapSeconds, preflight.optimizerLevelTarget};
}

} // namespace tonvik
