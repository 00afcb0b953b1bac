/*
 * Ties the panel's state to one owning project and moves it to another only once that state is
 * given back or dropped. The notify calls just leave marks; refreshProjectStateIfChanged acts on
 * them later, sending a project change to handleProjectChange and an undo to handleUndoCheck. A
 * change first restores what the owning project holds and tells the run coordinator, then either
 * adopts the project in front or blocks the switch in lifecycle_. If the owning project was
 * closed, letGoOfClosedProject forgets its state instead. Both ways of adopting a project end in a
 * reset that loads the targets again.
 */
#include "panel/ReaperProbePanel.h"

#include <cmath>
#include <unordered_set>

namespace tonvik {

namespace {

constexpr const char* kRequestedProjectNotSelected =
    "Comparison ended; the requested project could not be selected.";
constexpr const char* kUndoDiscardedDrag =
    "REAPER's undo changed the project during the target drag; the drag was discarded.";
constexpr const char* kProjectChangeDiscardedDrag =
    "The project changed during the target drag; the drag was discarded.";
constexpr const char* kSourceProjectClosed =
    "The source project was closed; its comparison, target drag and restore state were dropped.";

bool succeeded(const ListenRunCommandResult& result) {
    return result.status == ListenRunCommandStatus::applied;
}

// The product surface always targets an exact integrated loudness inside the accepted range.
CandidateAppliedGainRequest productLevelTarget(const CandidateAppliedGainRequest& loaded) {
    // Both bounds are accepted: a finite exact target of -35.0, -14.0 or -3.0 returns the loaded
    // request whole. A target of -2.5, a missing or non-finite one, or another mode gives a fresh
    // request at -18.0, with nothing carried over from the loaded one.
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

// The raised generation also reaches a project change already under way: handleProjectChange
// compares it before and after its restore, and refuses the change if it moved.
void ReaperProbePanel::notifyProjectLifecycleChange() {
    ++hostAdapter_->generation;
    lifecycle_.lifecycleChangePending = true;
}

void ReaperProbePanel::notifyProjectUndo() {
    lifecycle_.undoPending = true;
}

bool ReaperProbePanel::refreshProjectStateIfChanged(bool tick) {
    // handleProjectChange and letGoOfClosedProject hold the depth above zero, so a call coming
    // back from the host in the middle of them stops here.
    if (hostAdapter_->operationDepth != 0) {
        return false;
    }
    const std::uint64_t seen = hostAdapter_->currentProjectIdentity();
    // A blocked switch waits while another project is in front, or while the one in front is the
    // one it was blocked at. With owner 7 blocked at 9, seeing 9 waits and seeing 7 tries the
    // change again. Blocked at 7 itself, seeing 7 waits too, until returnToSourceProject sets
    // blockedProject to 0.
    if (lifecycle_.switchBlocked) {
        if (seen != lifecycle_.owningProject && owningProjectClosed()) {
            return letGoOfClosedProject();
        }
        if (seen != lifecycle_.owningProject || seen == lifecycle_.blockedProject) {
            return true;
        }
        return handleProjectChange(seen);
    }
    // A pending notification counts as a change even when the same project identity is still in
    // front.
    if (lifecycle_.lifecycleChangePending || seen != lifecycle_.owningProject) {
        return handleProjectChange(seen);
    }
    return tick ? tickChecksInOwningProject(seen) : handleUndoCheck(seen);
}

bool ReaperProbePanel::tickChecksInOwningProject(std::uint64_t seenProject) {
    // Passing false keeps this from coming back here: that call ends in handleUndoCheck at the
    // latest. It may also block the switch, hence the check that follows.
    const bool changed = refreshProjectStateIfChanged(false);
    if (lifecycle_.switchBlocked) {
        return true;
    }
    if (adjustTargetRowGestureActive() || fxTargetPresetRecoveryActive()) {
        return changed;
    }
    const ListenRunCommandResult routing = runCoordinator_->validateAuditionRouting();
    // With the run idle, mode 1 has nothing left to show once the routing check did not apply or
    // the blind review is not visible, so the panel goes back to mode 0 and drops the prompt
    // state.
    if (routing.snapshot.phase == ListenRunPhase::idle && core_.selectedMode == 1 &&
        (!succeeded(routing) || !runSettings_.blindReviewVisible)) {
        core_.selectedMode = 0;
        runSettings_.blindReviewVisible = false;
        runSettings_.continuationPrompt = 0;
        runSettings_.contextualPreparationFlags = {};
        return true;
    }
    if (!succeeded(routing)) {
        return true;
    }
    // The undo check stands first because || would skip it when changed is already true.
    return handleUndoCheck(seenProject) || changed;
}

bool ReaperProbePanel::handleUndoCheck(std::uint64_t seenProject) {
    // The mark stays set on these returns. A pending project change goes first, and once accepted
    // it reloads the targets and clears the undo mark itself.
    if (!lifecycle_.undoPending || seenProject != lifecycle_.owningProject ||
        lifecycle_.lifecycleChangePending) {
        return false;
    }
    // REAPER's undo during a drag edits the drag's own project under it: the drag is
    // discarded, its start given back, before the list the undo brought back is taken in. A
    // drag that cannot give its start back holds, with its message, and the undo waits.
    const bool dragDiscarded = adjustTargetRowGestureActive();
    if (dragDiscarded && !cancelAdjustTargetRowGesture()) {
        return true;
    }
    // An undo a run refused while it held its output waits until its recovery is done.
    if (runSnapshot().recoveryKind != ListenRunRecoveryKind::none) {
        return dragDiscarded;
    }
    // Cleared before the coordinator is told, so that a refusal below can set it again for another
    // try.
    lifecycle_.undoPending = false;
    const bool presetRecovery = fxTargetPresetRecoveryActive();
    if (!succeeded(runCoordinator_->projectUndoNotification(presetRecovery))) {
        // A run that refused it keeps its own recovery and texts: the undo came in this tab,
        // and there is no other tab to return to.
        if (presetRecovery) {
            // The block is made at the owning project itself, so ordinary refreshes wait and do
            // not retry by themselves.
            lifecycle_.switchBlocked = true;
            lifecycle_.blockedProject = seenProject;
        } else {
            lifecycle_.undoPending = true;
        }
        return true;
    }
    reloadAdjustTargetsFromProject();
    refreshProjectTargetBrowser();
    if (dragDiscarded) {
        editStatus_ = kUndoDiscardedDrag;
    }
    return true;
}

// Tells whether something must be given back inside the owning project before the panel may leave
// it: a run, a recovery, a drag or a held live restore. handleProjectChange brings the owning
// project to the front first when this is true.
bool ReaperProbePanel::owningProjectHoldsState() {
    const ListenRunSnapshot snapshot = runSnapshot();
    return snapshot.phase != ListenRunPhase::idle ||
           snapshot.recoveryKind != ListenRunRecoveryKind::none || snapshot.staleAuditionRecovery ||
           adjustTargetRowGestureActive() || fxTargetPresetRecoveryActive() || liveRestore_.held();
}

// The live restore goes first, and its failure ends the attempt. After that an active drag decides
// the answer, otherwise a preset recovery does; with neither, a successful live restore is enough.
bool ReaperProbePanel::restoreOwningProjectState() {
    if (!liveRestore_.restore(liveRestoreGround(), editStatus_)) {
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
    lifecycle_.switchBlocked = true;
    lifecycle_.blockedProject = blockedProject;
    // The change stays pending while blocked, which keeps handleUndoCheck from loading a list in
    // the meantime.
    lifecycle_.lifecycleChangePending = true;
}

// The depth stays raised on every way out, so no timer tick re-enters while the run engine
// and the host are called back.
bool ReaperProbePanel::handleProjectChange(std::uint64_t seenProject) {
    HostAdapter& host = *hostAdapter_;
    const HostAdapter::OperationDepthScope depth(host);
    capture_.skipNextCaptureTick = true;
    ++host.generation;
    const bool holdsState = owningProjectHoldsState();
    // Held state can be restored only with its own project in front, so that project is activated
    // and its identity read back. If that fails for a project that is still open, the coordinator
    // is told the restore failed and the switch is blocked.
    if (holdsState && seenProject != lifecycle_.owningProject &&
        (!host.activateProject(lifecycle_.owningProject) ||
         host.currentProjectIdentity() != lifecycle_.owningProject)) {
        if (owningProjectClosed()) {
            return letGoOfClosedProject();
        }
        runCoordinator_->projectLifecycleChange(true);
        blockSwitch(seenProject);
        return true;
    }
    // This project has to stay in front during the restore. With owner 7 and 9 requested, it is 7
    // while 7 holds state and 9 when there is nothing to give back.
    const std::uint64_t heldProject = holdsState ? lifecycle_.owningProject : seenProject;
    // The mark is cleared and the generation noted before the restore, so that a notification
    // arriving during it shows up as a changed number.
    lifecycle_.lifecycleChangePending = false;
    const std::uint64_t generation = host.generation;
    const bool dragging = adjustTargetRowGestureActive();
    const bool restored = restoreOwningProjectState();
    const bool projectHeld =
        host.generation == generation && host.currentProjectIdentity() == heldProject;
    const ListenRunCommandResult engine =
        runCoordinator_->projectLifecycleChange(!(restored && projectHeld));
    // The generation is compared a second time because another notification can arrive during the
    // coordinator call.
    const bool accepted = succeeded(engine) && projectHeld && host.generation == generation;

    // The requested project is selected even when the change was refused, but only from the owning
    // project: if some third project has come to the front, it is left there.
    bool selected = host.currentProjectIdentity() == seenProject;
    if (!selected && host.currentProjectIdentity() == lifecycle_.owningProject) {
        selected =
            host.activateProject(seenProject) && host.currentProjectIdentity() == seenProject;
    }
    if (!accepted) {
        blockSwitch(host.currentProjectIdentity());
        return true;
    }
    // The project really in front is adopted, which need not be the requested one when selecting
    // that failed.
    lifecycle_.owningProject = host.currentProjectIdentity();
    lifecycle_.lifecycleChangePending = false;
    lifecycle_.undoPending = false;
    lifecycle_.switchBlocked = false;
    lifecycle_.blockedProject = 0;
    // The switchBlocked flag has to be down by now, since the reload inside this reset does
    // nothing while it is set. The reset also clears editStatus_, so the messages below come after
    // it.
    resetTransientStateForProjectChange();
    if (!selected) {
        editStatus_ = kRequestedProjectNotSelected;
    } else if (dragging) {
        // The drag's start is back; the user is told why the drag stopped.
        editStatus_ = kProjectChangeDiscardedDrag;
    }
    return true;
}

bool ReaperProbePanel::owningProjectClosed() {
    HostAdapter& host = *hostAdapter_;
    // An empty display name is taken as the sign of a closed project. That alone is not enough:
    // another named project must be in front, and the owner's name must still be empty when read
    // again after that. Owner 0 never counts as closed.
    if (lifecycle_.owningProject == 0 ||
        !host.projectDisplayName(lifecycle_.owningProject).empty()) {
        return false;
    }
    const std::uint64_t current = host.currentProjectIdentity();
    return current != 0 && current != lifecycle_.owningProject &&
           !host.projectDisplayName(current).empty() &&
           host.projectDisplayName(lifecycle_.owningProject).empty();
}

bool ReaperProbePanel::letGoOfClosedProject() {
    const HostAdapter::OperationDepthScope depth(*hostAdapter_);
    ++hostAdapter_->generation;
    // There is no project left to write old values into, so the drag, live restore, preset
    // recovery and run are forgotten rather than restored.
    rowCommands_->forgetGesture();
    endRowGesture();
    rows_.gestureRestorePending = false;
    liveRestore_.forget();
    presetController_->forgetLoadRecovery();
    runCoordinator_->forgetRunOfClosedProject();
    cancelPreparedTargetHide();
    lifecycle_.owningProject = hostAdapter_->currentProjectIdentity();
    lifecycle_.lifecycleChangePending = false;
    lifecycle_.undoPending = false;
    lifecycle_.switchBlocked = false;
    lifecycle_.blockedProject = 0;
    capture_.skipNextCaptureTick = true;
    // As in handleProjectChange, the block is lifted before this reset so that the reload takes
    // place, and the status is written after it so that it survives.
    resetTransientStateForProjectChange();
    editStatus_ = kSourceProjectClosed;
    return true;
}

void ReaperProbePanel::resetTransientStateForProjectChange() {
    // Adjust is left before the target list is replaced and entered again afterwards, so that the
    // session does not stay active across the exchange.
    const bool wasInAdjust = captureSession_->isAdjustActive();
    captureSession_->leaveAdjust();
    core_.selectedMode = 0;
    runSettings_.blindReviewVisible = false;
    runSettings_.lastMatchTransitionTick.reset();
    rows_.automationPolicy = AutomationTargetPolicy::excludeAutomated;
    editStatus_.clear();
    presets_.libraryOpen = false;
    presets_.loadPreflight.reset();
    presets_.status.clear();
    runSettings_.continuationPrompt = 0;
    runSettings_.contextualPreparationFlags = {};
    core_.openSection.reset();
    rows_.revealIds.clear();
    rows_.presentation.clear();
    capture_.targetBrowser = ProjectTargetBrowserModel{};
    capture_.targetBrowserRevision.reset();
    reloadAdjustTargetsFromProject();
    if (wasInAdjust) {
        captureSession_->enterAdjust();
    }
}

void ReaperProbePanel::reloadAdjustTargetsFromProject() {
    // While blocked, adjustTargets_ still belongs to the owning project and another project may be
    // in front, so loading now could replace the list with the wrong one.
    if (lifecycle_.switchBlocked) {
        return;
    }
    rows_.suggestedEdits.clear();
    // Rows that were visible before keep their presentation. If A and B were visible and the new
    // list shows A, B and C, only C is reset; a row that was hidden and is now shown is reset as
    // well.
    std::unordered_set<std::string> visibleBefore;
    for (const CapturedTarget& target : adjustTargets_.targets) {
        if (!target.hidden) {
            visibleBefore.insert(target.stableId);
        }
    }
    adjustTargets_ = hostAdapter_->loadAdjustTargets();
    for (const CapturedTarget& target : adjustTargets_.targets) {
        if (!target.hidden && !visibleBefore.contains(target.stableId)) {
            rows_.presentation.resetRow(target.stableId);
        }
    }
    // Told once for each text kept, however often the list is loaded again.
    const std::optional<std::string> unreadable = hostAdapter_->unreadableAdjustTargetsKey();
    const bool toldTargets = unreadable && unreadable != lifecycle_.toldUnreadableTargets;
    if (toldTargets) {
        editStatus_ =
            unreadable->empty()
                ? "The stored targets could not be read; they stay stored as they are."
                : "The stored targets could not be read; they are kept as " + *unreadable + ".";
        lifecycle_.toldUnreadableTargets = unreadable;
    }
    runSettings_.levelTarget = productLevelTarget(hostAdapter_->loadOptimizerLevelTarget());
    const std::optional<std::string> level = hostAdapter_->unreadableLevelTargetKey();
    if (level && level != lifecycle_.toldUnreadableLevelTarget) {
        const std::string told =
            level->empty()
                ? "The stored Level Target could not be read; it stays stored as it is."
                : "The stored Level Target could not be read; it is kept as " + *level + ".";
        // When both texts are told in the same load they are joined; otherwise the Level Target
        // text replaces the status.
        editStatus_ = toldTargets ? editStatus_ + " " + told : told;
        lifecycle_.toldUnreadableLevelTarget = level;
    }
    // targetRowDisplay prefers these remembered values to the host's for automated targets, so
    // values from before the reload must not outlast it.
    runSettings_.automatedTargetAppliedValues.clear();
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
        // With no heard row hidden and a set that is not stale, the run has nothing to follow and
        // is not called.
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

// Works only while a switch is blocked. True means the block is gone and the owning project is in
// front; activating the project alone is not enough.
bool ReaperProbePanel::returnToSourceProject() {
    if (!lifecycle_.switchBlocked || lifecycle_.owningProject == 0) {
        return false;
    }
    if (!hostAdapter_->activateProject(lifecycle_.owningProject)) {
        // A closed owning project never comes back: the panel lets go of it.
        if (hostAdapter_->operationDepth == 0 && owningProjectClosed()) {
            letGoOfClosedProject();
        }
        return false;
    }
    // Without this, a switch blocked at the owning project would keep waiting in
    // refreshProjectStateIfChanged and the restore would not be tried again.
    lifecycle_.blockedProject = 0;
    refreshProjectStateIfChanged(true);
    return !lifecycle_.switchBlocked &&
           hostAdapter_->currentProjectIdentity() == lifecycle_.owningProject;
}

} // namespace tonvik
