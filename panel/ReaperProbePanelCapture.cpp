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

bool ReaperProbePanel::tickTargetCaptureForAdjust() {
    if (hostAdapter_->operationDepth != 0) {
        return false;
    }
    // An undo or redo handled here reloaded the rows: the view shows them at once.
    const bool projectChanged = refreshProjectStateIfChanged(false);
    if (skipNextCaptureTick_) {
        skipNextCaptureTick_ = false;
        return true;
    }
    if (!captureSession_) {
        return projectChanged;
    }
    if (refreshProjectStateIfChanged(true)) {
        return true;
    }
    if (projectSwitchBlocked() || !requireNewWork() || adjustTargetRowGestureActive()) {
        return projectChanged;
    }
    const HostAdapter::ControlOperation guard(*hostAdapter_);
    const bool changed = promoteExternallyEditedPreviewTargets() || projectChanged;
    if (probeCandidateActive()) {
        captureSession_->setCaptureEnabled(false);
        return changed;
    }
    if (selectedMode_ != 0) {
        return changed;
    }
    const TargetCaptureResult captured =
        captureSession_->tick(adjustTargets_, panelAutomationPolicy_);
    const bool reacted = reactToCapture(captured);
    // A range probe that could not put the touched control back is given back here, or held
    // as any live edit's prior value.
    if (const std::optional<UnrestoredProbe> probe = captureSession_->takeUnrestoredProbe()) {
        giveBackOrHoldPriorValue(guard, probe->identity, probe->hostValueBefore);
    }
    return reacted || changed;
}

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
    if (status != Status::added && captured.stableId) {
        if (const std::optional<std::size_t> row = rowIndexOf(adjustTargets_, *captured.stableId);
            row && !rebaseAdaptationTarget(*row)) {
            return true;
        }
    }
    std::vector<std::string> fillIds;
    const bool named = status == Status::added || status == Status::shownAgain ||
                       status == Status::participatesAgain;
    if (named && captured.stableId) {
        fillIds.push_back(*captured.stableId);
    }
    if (!compatibilityFillActiveRun(fillIds)) {
        if (runSnapshot().recoveryKind == ListenRunRecoveryKind::none) {
            clearPreparedCandidateValues();
        }
        return true;
    }
    if (captured.stableId) {
        if (status == Status::added || status == Status::shownAgain) {
            rowPresentation_.resetRow(*captured.stableId);
        }
        rowRevealIds_ = {*captured.stableId};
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
    if (selectedMode_ != 0) {
        return false;
    }
    HostAdapter& host = *hostAdapter_;
    const HostAdapter::ControlOperation guard(host);
    const std::uint64_t project = guard.projectIdentity();
    const std::optional<std::uint64_t> revision = host.projectTargetBrowserRevision();
    if (revision && targetBrowserRevision_ == revision && targetBrowserProject_ == project) {
        targetBrowser_.refreshSelection(adjustTargets_);
        return true;
    }
    ProjectTargetBrowserTopology topology = host.enumerateProjectTargetBrowser();
    // A walk the ground moved under is no list of this project: the next refresh walks again.
    if (!guard.current()) {
        targetBrowserRevision_.reset();
        return false;
    }
    // Without a host revision the next refresh rebuilds again.
    targetBrowser_.refresh(std::move(topology), adjustTargets_);
    targetBrowserRevision_ = revision;
    targetBrowserProject_ = project;
    return true;
}

std::vector<ProjectTargetBrowserVisibleItem> ReaperProbePanel::projectTargetBrowserItems() const {
    return targetBrowser_.visibleItems();
}

const std::string& ReaperProbePanel::projectTargetBrowserSearchText() const {
    return targetBrowser_.searchText();
}

void ReaperProbePanel::setProjectTargetBrowserSearchText(std::string text) {
    targetBrowser_.setSearchText(std::move(text));
}

void ReaperProbePanel::setProjectTargetBrowserExpanded(const std::string& id, bool expanded) {
    targetBrowser_.setExpanded(id, expanded);
}

void ReaperProbePanel::setProjectTargetBrowserFocusedItem(std::string id) {
    targetBrowser_.setFocusedItem(id);
}

bool ReaperProbePanel::setProjectTargetBrowserLeafChecked(const std::string& id, bool checked) {
    if (!requireNewEdit()) {
        return false;
    }
    const HostAdapter::ControlOperation guard(*hostAdapter_);
    if (!targetIdentityChangesAvailable() || guard.projectIdentity() != owningProject_) {
        return false;
    }
    if (rowIndexOf(adjustTargets_, id)) {
        setAdjustTargetRowHidden(id, !checked, false);
        const std::optional<std::size_t> row = rowIndexOf(adjustTargets_, id);
        if (!row || adjustTargets_.targets[*row].hidden != !checked) {
            return false;
        }
        refreshProjectTargetBrowser();
        return true;
    }
    std::optional<CapturedTarget> leaf = checked ? targetBrowser_.target(id) : std::nullopt;
    if (!leaf) {
        return false;
    }
    CapturedTarget target = std::move(*leaf);
    target.stableId = stableTargetId(target.identity);
    target.participates = true;
    target.hidden = false;
    target.automationPolicy = panelAutomationPolicy_;
    target.searchSetup.reset();
    TargetProbeReport report;
    bool initialized = false;
    // A probe that wrote and failed may have left the control moved.
    const bool nothingLeftMoved = runLiveEdit(target.identity, [&] {
        initialized = initializeDiscoveredTarget(target, *hostAdapter_, &report);
        return initialized || !report.hostWritten;
    });
    // The range probe's own writes are no touch of the user's, whether or not it succeeded.
    if (report.hostWritten) {
        captureSession_->ignoreNextProgrammaticTargetChanges();
    }
    if (!nothingLeftMoved && heldLiveRestore_) {
        return false;
    }
    if (!initialized) {
        editStatus_ = target.identity.kind == TargetKind::fxWet
                          ? fxWetDiscoveryRefusalMessage(target)
                          : std::string(kTargetNotInitialized);
        return false;
    }
    const std::string rowId = target.stableId;
    finishAdjustTargetRowCommand(rowCommands_->addTarget(std::move(target)), rowId);
    if (!rowIndexOf(adjustTargets_, rowId)) {
        return false;
    }
    rowPresentation_.resetRow(rowId);
    rowRevealIds_ = {rowId};
    refreshProjectTargetBrowser();
    return true;
}

void ReaperProbePanel::notifyPanelFocusReturned() {
    if (captureSession_) {
        captureSession_->panelFocusReturned();
    }
}

} // namespace tonvik
