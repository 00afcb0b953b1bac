// Adding targets: touched-target capture, ticked by the views' timer, and the project target
// browser, whose ticked leaves are the rows.

#include "panel/ReaperProbePanel.h"

#include "model/TargetDiscovery.h"

#include <algorithm>
#include <utility>

namespace tonvik {

namespace {

constexpr const char* kTargetNotInitialized =
    "Target could not be initialized from authoritative host state";

// The index holds only until the list changes, so callers look the row up again after a command
// that may edit it.
std::optional<std::size_t> rowIndexOf(const AdjustTargetList& list, const std::string& id) {
    const auto found =
        std::find_if(list.targets.begin(), list.targets.end(), [&](const CapturedTarget& target) {
            return ReaperProbePanel::targetMatchesStableId(target, id);
        });
    if (found == list.targets.end()) {
        return std::nullopt;
    }
    return static_cast<std::size_t>(found - list.targets.begin());
}

} // namespace

// Returns whether the view has something new to show. The project refresh comes first, so its
// result is still reported when capture is blocked further down.
bool ReaperProbePanel::tickTargetCaptureForAdjust() {
    if (hostAdapter_->operationDepth != 0) {
        return false;
    }
    // An undo or redo handled here reloaded the rows: the view shows them at once.
    const bool projectChanged = refreshProjectStateIfChanged(false);
    // A one-shot skip: the flag is used up here, after the project refresh, so only capture misses
    // this tick.
    if (capture_.skipNextCaptureTick) {
        capture_.skipNextCaptureTick = false;
        return true;
    }
    if (!captureSession_) {
        return projectChanged;
    }
    if (refreshProjectStateIfChanged(true)) {
        return true;
    }
    // Capture waits while a row gesture is running, so the rows are not changed under the user's
    // hand.
    if (projectSwitchBlocked() || !requireNewWork() || adjustTargetRowGestureActive()) {
        return projectChanged;
    }
    const HostAdapter::ControlOperation guard(*hostAdapter_);
    // The promotion stands left of the || so that it runs on every tick that gets here; the other
    // way round, a changed project would short-circuit past it.
    const bool changed = promoteExternallyEditedPreviewTargets() || projectChanged;
    if (probeCandidateActive()) {
        captureSession_->setCaptureEnabled(false);
        return changed;
    }
    if (core_.selectedMode != 0) {
        return changed;
    }
    const TargetCaptureResult captured =
        captureSession_->tick(adjustTargets_, rows_.automationPolicy);
    // The result is kept in a local so the probe below is dealt with whatever the status was.
    // Reacting first matters too: it may clear editStatus_, which the give-back is handed
    // afterwards.
    const bool reacted = reactToCapture(captured);
    // A range probe that could not put the touched control back is given back here, or held
    // as any live edit's prior value.
    if (const std::optional<UnrestoredProbe> probe = captureSession_->takeUnrestoredProbe()) {
        liveRestore_.giveBackOrHold(liveRestoreGround(), guard, probe->identity,
                                    probe->hostValueBefore, editStatus_);
    }
    return reacted || changed;
}

// Brings the run and the row display in line with one capture result. True means the view should
// update, not that the run accepted the change.
bool ReaperProbePanel::reactToCapture(const TargetCaptureResult& captured) {
    using Status = TargetCaptureStatus;
    const Status status = captured.status;
    if (status == Status::refused) {
        editStatus_ = captureSession_->lastRefusal();
        return true;
    }
    if (status == Status::nothing) {
        return false;
    }
    if (status == Status::removed) {
        return true;
    }
    editStatus_.clear();
    // A capture that names a row without adding it re-bases that row first. On failure the message
    // from the re-base stays in editStatus_, and neither fill nor reveal follows.
    if (status != Status::added && captured.stableId) {
        if (const std::optional<std::size_t> row = rowIndexOf(adjustTargets_, *captured.stableId);
            row && !rebaseAdaptationTarget(*row)) {
            return true;
        }
    }
    std::vector<std::string> fillIds;
    // Only rows that join or rejoin are named for filling; for other statuses the run is called
    // with an empty list.
    const bool named = status == Status::added || status == Status::shownAgain ||
                       status == Status::participatesAgain;
    if (named && captured.stableId) {
        fillIds.push_back(*captured.stableId);
    }
    if (!compatibilityFillActiveRun(fillIds)) {
        // The batch is dropped only when no recovery is pending; otherwise the run is left as it
        // stands for that recovery.
        if (runSnapshot().recoveryKind == ListenRunRecoveryKind::none) {
            clearPreparedCandidateValues();
        }
        return true;
    }
    if (captured.stableId) {
        if (status == Status::added || status == Status::shownAgain) {
            rows_.presentation.resetRow(*captured.stableId);
        }
        rows_.revealIds = {*captured.stableId};
    }
    return true;
}

bool ReaperProbePanel::adjustTargetRowGestureActive() const {
    return rowCommands_->continuousGestureActive() || rowCommands_->discreteGestureActive();
}

bool ReaperProbePanel::adjustTargetRowsActive() const {
    return selectedModeSegment() == 0;
}

bool ReaperProbePanel::touchedTargetCaptureEnabled() const {
    return captureSession_ && captureSession_->isCaptureEnabled();
}

// Turning capture off skips the new-work and identity checks, but both directions need an active
// Adjust session. The result tells whether the session really took the requested state.
bool ReaperProbePanel::setTouchedTargetCaptureEnabled(bool enabled) {
    if (enabled && !requireNewWork()) {
        return false;
    }
    if (!captureSession_ || !captureSession_->isAdjustActive()) {
        return false;
    }
    if (enabled && !targetIdentityChangesAvailable()) {
        return false;
    }
    captureSession_->setCaptureEnabled(enabled);
    return captureSession_->isCaptureEnabled() == enabled;
}

bool ReaperProbePanel::targetIdentityChangesAvailable() const {
    return newWorkAvailable() && selectedModeSegment() == 0 && !probeCandidateActive();
}

bool ReaperProbePanel::refreshProjectTargetBrowser() {
    if (core_.selectedMode != 0) {
        return false;
    }
    HostAdapter& host = *hostAdapter_;
    const HostAdapter::ControlOperation guard(host);
    // Project and revision are read before the walk, so if the revision moves on meanwhile, the
    // older one is stored and the next refresh rebuilds.
    const std::uint64_t project = guard.projectIdentity();
    const std::optional<std::uint64_t> revision = host.projectTargetBrowserRevision();
    // The test for a present revision is needed because two empty optionals compare equal: without
    // it, a host with no revision would match a reset cache.
    if (revision && capture_.targetBrowserRevision == revision &&
        capture_.targetBrowserProject == project) {
        // The topology is reused, but the rows may have changed since, so the ticks are still
        // brought up to date.
        capture_.targetBrowser.refreshSelection(adjustTargets_);
        return true;
    }
    ProjectTargetBrowserTopology topology = host.enumerateProjectTargetBrowser();
    // A walk the ground moved under is no list of this project: the next refresh walks again.
    if (!guard.current()) {
        capture_.targetBrowserRevision.reset();
        return false;
    }
    // Without a host revision the next refresh rebuilds again.
    capture_.targetBrowser.refresh(std::move(topology), adjustTargets_);
    capture_.targetBrowserRevision = revision;
    capture_.targetBrowserProject = project;
    return true;
}

std::vector<ProjectTargetBrowserVisibleItem> ReaperProbePanel::projectTargetBrowserItems() const {
    return capture_.targetBrowser.visibleItems();
}

const std::string& ReaperProbePanel::projectTargetBrowserSearchText() const {
    return capture_.targetBrowser.searchText();
}

void ReaperProbePanel::setProjectTargetBrowserSearchText(std::string text) {
    capture_.targetBrowser.setSearchText(std::move(text));
}

void ReaperProbePanel::setProjectTargetBrowserExpanded(const std::string& id, bool expanded) {
    capture_.targetBrowser.setExpanded(id, expanded);
}

void ReaperProbePanel::setProjectTargetBrowserFocusedItem(std::string id) {
    capture_.targetBrowser.setFocusedItem(id);
}

bool ReaperProbePanel::setProjectTargetBrowserLeafChecked(const std::string& id, bool checked) {
    if (!requireNewEdit()) {
        return false;
    }
    const HostAdapter::ControlOperation guard(*hostAdapter_);
    if (!targetIdentityChangesAvailable() || guard.projectIdentity() != lifecycle_.owningProject) {
        return false;
    }
    // A target that already has a row is hidden or shown, never added twice or removed. Success is
    // read back from the row itself, after a fresh lookup.
    if (rowIndexOf(adjustTargets_, id)) {
        setAdjustTargetRowHidden(id, !checked, false);
        const std::optional<std::size_t> row = rowIndexOf(adjustTargets_, id);
        if (!row || adjustTargets_.targets[*row].hidden != !checked) {
            return false;
        }
        refreshProjectTargetBrowser();
        return true;
    }
    // Only ticking can add a row; unticking a leaf that has none ends in the refusal below.
    std::optional<CapturedTarget> leaf = checked ? capture_.targetBrowser.target(id) : std::nullopt;
    if (!leaf) {
        return false;
    }
    CapturedTarget target = std::move(*leaf);
    // The row starts from fresh settings, with its id derived from the identity and the current
    // default policy.
    target.stableId = stableTargetId(target.identity);
    target.participates = true;
    target.hidden = false;
    target.automationPolicy = rows_.automationPolicy;
    target.searchSetup.reset();
    TargetProbeReport report;
    bool initialized = false;
    // A probe that wrote and failed may have left the control moved.
    const bool nothingLeftMoved = liveRestore_.runLiveEdit(
        liveRestoreGround(), target.identity,
        [&] {
            initialized = initializeDiscoveredTarget(target, *hostAdapter_, &report);
            // The edit counts as failed only if the probe wrote and then did not initialize. A
            // failure with no write returns true here, so initialized is kept apart to tell it
            // from success.
            return initialized || !report.hostWritten;
        },
        editStatus_);
    // The range probe's own writes are no touch of the user's, whether or not it succeeded.
    if (report.hostWritten) {
        captureSession_->ignoreNextProgrammaticTargetChanges();
    }
    // With a prior value still held, this returns before the refusal text below can replace what
    // the live edit put in editStatus_.
    if (!nothingLeftMoved && liveRestore_.held()) {
        return false;
    }
    if (!initialized) {
        editStatus_ = target.identity.kind == TargetKind::fxWet
                          ? fxWetDiscoveryRefusalMessage(target)
                          : std::string(kTargetNotInitialized);
        return false;
    }
    // Copied first because the target is moved into the command on the next line.
    const std::string rowId = target.stableId;
    finishAdjustTargetRowCommand(rowCommands_->addTarget(std::move(target)), rowId);
    // The row's presence in the list decides success, whatever the command reported.
    if (!rowIndexOf(adjustTargets_, rowId)) {
        return false;
    }
    rows_.presentation.resetRow(rowId);
    rows_.revealIds = {rowId};
    refreshProjectTargetBrowser();
    return true;
}

// Forgets the cached settings even without a capture session, so they are not relied on after the
// user has been elsewhere.
void ReaperProbePanel::notifyPanelFocusReturned() {
    // The user may have changed a setting elsewhere meanwhile (a script run from REAPER).
    refresh_.settings().forget();
    if (captureSession_) {
        captureSession_->panelFocusReturned();
    }
}

} // namespace tonvik
