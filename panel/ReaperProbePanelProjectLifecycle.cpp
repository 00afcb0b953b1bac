#include "panel/ReaperProbePanel.h"

#include <cmath>
#include <unordered_set>

namespace tonvik {

namespace {

constexpr const char* kRequestedProjectNotSelected =
    "Comparison ended; the requested project could not be selected.";
constexpr const char* kSourceProjectClosed =
    "The source project was closed; its comparison, target drag and restore state were dropped.";

bool succeeded(const ListenRunCommandResult& result) {
    return result.status == ListenRunCommandStatus::applied;
}

// The product surface always targets an exact integrated loudness inside the accepted range.
CandidateAppliedGainRequest productLevelTarget(const CandidateAppliedGainRequest& loaded) {
    const bool usable = loaded.mode == CandidateAppliedGainMode::lufsIExact &&
                        loaded.lufsIExactTarget && std::isfinite(*loaded.lufsIExactTarget) &&
                        *loaded.lufsIExactTarget >= -35.0 && *loaded.lufsIExactTarget <= -3.0;
    if (usable) {
        return loaded;
    }
    CandidateAppliedGainRequest exact;
    exact.mode = CandidateAppliedGainMode::lufsIExact;
    exact.lufsIExactTarget = -18.0;
    return exact;
}

} // namespace

void ReaperProbePanel::notifyProjectLifecycleChange() {
    ++hostAdapter_->generation;
    projectLifecycleChangePending_ = true;
}

void ReaperProbePanel::notifyProjectUndo() {
    projectUndoPending_ = true;
}

bool ReaperProbePanel::refreshProjectStateIfChanged(bool tick) {
    if (hostAdapter_->operationDepth != 0) {
        return false;
    }
    const std::uint64_t seen = hostAdapter_->currentProjectIdentity();
    if (switchBlocked_) {
        if (seen != owningProject_ && owningProjectClosed()) {
            return letGoOfClosedProject();
        }
        if (seen != owningProject_ || seen == blockedProject_) {
            return true;
        }
        return handleProjectChange(seen);
    }
    if (projectLifecycleChangePending_ || seen != owningProject_) {
        return handleProjectChange(seen);
    }
    return tick ? tickChecksInOwningProject(seen) : handleUndoCheck(seen);
}

bool ReaperProbePanel::tickChecksInOwningProject(std::uint64_t seenProject) {
    const bool changed = refreshProjectStateIfChanged(false);
    if (switchBlocked_) {
        return true;
    }
    if (adjustTargetRowGestureActive() || fxTargetPresetRecoveryActive()) {
        return changed;
    }
    const ListenRunCommandResult routing = runCoordinator_->validateAuditionRouting();
    if (routing.snapshot.phase == ListenRunPhase::idle && selectedMode_ == 1 &&
        (!succeeded(routing) || !blindReviewVisible_)) {
        selectedMode_ = 0;
        blindReviewVisible_ = false;
        continuationPrompt_ = 0;
        contextualPreparationFlags_ = {};
        return true;
    }
    if (!succeeded(routing)) {
        return true;
    }
    return handleUndoCheck(seenProject) || changed;
}

bool ReaperProbePanel::handleUndoCheck(std::uint64_t seenProject) {
    if (!projectUndoPending_ || seenProject != owningProject_ || projectLifecycleChangePending_) {
        return false;
    }
    projectUndoPending_ = false;
    const bool restorationActive = fxTargetPresetRecoveryActive() || adjustTargetRowGestureActive();
    if (!succeeded(runCoordinator_->projectUndoNotification(restorationActive))) {
        switchBlocked_ = true;
        blockedProject_ = seenProject;
        return true;
    }
    reloadAdjustTargetsFromProject();
    refreshProjectTargetBrowser();
    return true;
}

bool ReaperProbePanel::owningProjectHoldsState() {
    const ListenRunSnapshot snapshot = runSnapshot();
    return snapshot.phase != ListenRunPhase::idle ||
           snapshot.recoveryKind != ListenRunRecoveryKind::none || snapshot.staleAuditionRecovery ||
           adjustTargetRowGestureActive() || fxTargetPresetRecoveryActive() ||
           heldLiveRestore_.has_value();
}

bool ReaperProbePanel::restoreOwningProjectState() {
    if (!restoreHeldLiveValue()) {
        return false;
    }
    if (adjustTargetRowGestureActive()) {
        return cancelAdjustTargetRowGesture();
    }
    if (fxTargetPresetRecoveryActive()) {
        return retryFxTargetPresetRestore();
    }
    return true;
}

void ReaperProbePanel::blockSwitch(std::uint64_t blockedProject) {
    switchBlocked_ = true;
    blockedProject_ = blockedProject;
    projectLifecycleChangePending_ = true;
}

// The depth stays raised on every way out, so no timer tick re-enters while the run engine
// and the host are called back.
bool ReaperProbePanel::handleProjectChange(std::uint64_t seenProject) {
    HostAdapter& host = *hostAdapter_;
    const HostAdapter::OperationDepthScope depth(host);
    skipNextCaptureTick_ = true;
    ++host.generation;
    const bool holdsState = owningProjectHoldsState();
    if (holdsState && seenProject != owningProject_ &&
        (!host.activateProject(owningProject_) ||
         host.currentProjectIdentity() != owningProject_)) {
        if (owningProjectClosed()) {
            return letGoOfClosedProject();
        }
        runCoordinator_->projectLifecycleChange(true);
        blockSwitch(seenProject);
        return true;
    }
    const std::uint64_t heldProject = holdsState ? owningProject_ : seenProject;
    projectLifecycleChangePending_ = false;
    const std::uint64_t generation = host.generation;
    const bool restored = restoreOwningProjectState();
    const bool projectHeld =
        host.generation == generation && host.currentProjectIdentity() == heldProject;
    const ListenRunCommandResult engine =
        runCoordinator_->projectLifecycleChange(!(restored && projectHeld));
    const bool accepted = succeeded(engine) && projectHeld && host.generation == generation;

    bool selected = host.currentProjectIdentity() == seenProject;
    if (!selected && host.currentProjectIdentity() == owningProject_) {
        selected =
            host.activateProject(seenProject) && host.currentProjectIdentity() == seenProject;
    }
    if (!accepted) {
        blockSwitch(host.currentProjectIdentity());
        return true;
    }
    owningProject_ = host.currentProjectIdentity();
    projectLifecycleChangePending_ = false;
    projectUndoPending_ = false;
    switchBlocked_ = false;
    blockedProject_ = 0;
    resetTransientStateForProjectChange();
    if (!selected) {
        editStatus_ = kRequestedProjectNotSelected;
    }
    return true;
}

bool ReaperProbePanel::owningProjectClosed() {
    HostAdapter& host = *hostAdapter_;
    if (owningProject_ == 0 || !host.projectDisplayName(owningProject_).empty()) {
        return false;
    }
    const std::uint64_t current = host.currentProjectIdentity();
    return current != 0 && current != owningProject_ && !host.projectDisplayName(current).empty() &&
           host.projectDisplayName(owningProject_).empty();
}

bool ReaperProbePanel::letGoOfClosedProject() {
    const HostAdapter::OperationDepthScope depth(*hostAdapter_);
    ++hostAdapter_->generation;
    rowCommands_->forgetGesture();
    endRowGesture();
    rowGestureRestorePending_ = false;
    heldLiveRestore_.reset();
    presetController_->forgetLoadRecovery();
    runCoordinator_->forgetRunOfClosedProject();
    cancelPreparedTargetHide();
    owningProject_ = hostAdapter_->currentProjectIdentity();
    projectLifecycleChangePending_ = false;
    projectUndoPending_ = false;
    switchBlocked_ = false;
    blockedProject_ = 0;
    skipNextCaptureTick_ = true;
    resetTransientStateForProjectChange();
    editStatus_ = kSourceProjectClosed;
    return true;
}

void ReaperProbePanel::resetTransientStateForProjectChange() {
    const bool wasInAdjust = captureSession_->isAdjustActive();
    captureSession_->leaveAdjust();
    selectedMode_ = 0;
    blindReviewVisible_ = false;
    lastMatchTransitionTick_.reset();
    panelAutomationPolicy_ = AutomationTargetPolicy::excludeAutomated;
    editStatus_.clear();
    presetLibraryOpen_ = false;
    presetLoadPreflight_.reset();
    presetStatus_.clear();
    continuationPrompt_ = 0;
    contextualPreparationFlags_ = {};
    openSection_.reset();
    rowRevealIds_.clear();
    rowPresentation_.clear();
    targetBrowser_ = ProjectTargetBrowserModel{};
    targetBrowserRevision_.reset();
    reloadAdjustTargetsFromProject();
    if (wasInAdjust) {
        captureSession_->enterAdjust();
    }
}

void ReaperProbePanel::reloadAdjustTargetsFromProject() {
    if (switchBlocked_) {
        return;
    }
    suggestedEdits_.clear();
    std::unordered_set<std::string> visibleBefore;
    for (const CapturedTarget& target : adjustTargets_.targets) {
        if (!target.hidden) {
            visibleBefore.insert(target.stableId);
        }
    }
    adjustTargets_ = hostAdapter_->loadAdjustTargets();
    for (const CapturedTarget& target : adjustTargets_.targets) {
        if (!target.hidden && !visibleBefore.contains(target.stableId)) {
            rowPresentation_.resetRow(target.stableId);
        }
    }
    // Told once for each text kept, however often the list is loaded again.
    const std::optional<std::string> unreadable = hostAdapter_->unreadableAdjustTargetsKey();
    const bool toldTargets = unreadable && unreadable != toldUnreadableTargets_;
    if (toldTargets) {
        editStatus_ =
            unreadable->empty()
                ? "The stored targets could not be read; they stay stored as they are."
                : "The stored targets could not be read; they are kept as " + *unreadable + ".";
        toldUnreadableTargets_ = unreadable;
    }
    levelTarget_ = productLevelTarget(hostAdapter_->loadOptimizerLevelTarget());
    const std::optional<std::string> level = hostAdapter_->unreadableLevelTargetKey();
    if (level && level != toldUnreadableLevelTarget_) {
        const std::string told =
            level->empty()
                ? "The stored Level Target could not be read; it stays stored as it is."
                : "The stored Level Target could not be read; it is kept as " + *level + ".";
        editStatus_ = toldTargets ? editStatus_ + " " + told : told;
        toldUnreadableLevelTarget_ = level;
    }
    automatedTargetAppliedValues_.clear();
    tellRunOfReloadedTargets();
}

// Hidden rows whose variation was heard make the prepared set stale; otherwise a stale set
// follows the list as it is now. The answer is not needed.
void ReaperProbePanel::tellRunOfReloadedTargets() {
    std::vector<std::string> hiddenIds;
    for (const CapturedTarget& target : adjustTargets_.targets) {
        if (target.hidden) {
            hiddenIds.push_back(target.stableId);
        }
    }
    std::vector<std::string> heardHidden = preparedVariationTargetIds(hiddenIds);
    ListenRunTargetSettingsCommand command;
    command.targets = adjustTargets_;
    if (heardHidden.empty()) {
        if (!runSnapshot().preparedSetStale) {
            return;
        }
        command.change = ListenRunTargetSettingsChange::synchronize;
    } else {
        command.change = ListenRunTargetSettingsChange::hideHeardTargets;
        command.staleTargetIds = std::move(heardHidden);
    }
    runCoordinator_->targetSettingsChanged(command);
}

bool ReaperProbePanel::returnToSourceProject() {
    if (!switchBlocked_ || owningProject_ == 0) {
        return false;
    }
    if (!hostAdapter_->activateProject(owningProject_)) {
        // A closed owning project never comes back: the panel lets go of it.
        if (hostAdapter_->operationDepth == 0 && owningProjectClosed()) {
            letGoOfClosedProject();
        }
        return false;
    }
    blockedProject_ = 0;
    refreshProjectStateIfChanged(true);
    return !switchBlocked_ && hostAdapter_->currentProjectIdentity() == owningProject_;
}

} // namespace tonvik
