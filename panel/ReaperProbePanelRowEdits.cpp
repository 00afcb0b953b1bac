// The panel's side of the row commands: the gate, the Adjust-mode rule, capture suppressed
// around the panel's own live writes, and the run kept in line with each edit; hiding rows,
// with a confirmation for targets that vary in the prepared candidates.

#include "panel/ReaperProbePanel.h"

#include "rows/TargetParticipation.h"

#include <algorithm>
#include <utility>

namespace tonvik {
namespace {

// Goes into rows_.preparedTargetHideDetail when a hide waits for an answer, and is cleared
// whenever pendingTargetHide is reset, so text and question appear and vanish together.
constexpr const char* kPreparedTargetHideDetail =
    "These targets vary in the current Prepared Candidate Set. Hiding them will stop audition "
    "and make audition and candidate apply unavailable until every required target is unhidden "
    "or candidates are prepared again.";

// A linear search with an exact match; an empty list matches nothing.
bool listed(const std::vector<std::string>& ids, const std::string& id) {
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

} // namespace

// Common route of the row commands that edit setup or pills. The command gets *rowCommands_ and is
// not called when the gate, the mode or the project check refuses. What is left either goes
// straight to finishAdjustTargetRowCommand, or first through liveRestore_ when the live value is
// at stake.
template <typename Command>
bool ReaperProbePanel::forwardRowCommand(const std::string& rowId, bool suppressCapture,
                                         Command&& command) {
    if (!requireNewEdit()) {
        return false;
    }
    // Taken before the mode and project checks and held until return, so the project that is
    // compared, the command and its finish share one guard.
    const HostAdapter::ControlOperation guard(*hostAdapter_);
    if (selectedModeSegment() != 0) {
        return false;
    }
    if (guard.projectIdentity() != lifecycle_.owningProject) {
        editStatus_.clear();
        return refuseUnchangedEdit(); // the tab moved right after the gate
    }
    // The caller says whether the live value is written. Selecting and adding a pill pass true;
    // setup, pill weight and pill removal pass false and need neither capture suppression nor a
    // live restore.
    if (!suppressCapture) {
        return finishAdjustTargetRowCommand(command(*rowCommands_), rowId);
    }
    // The command writes the live value.
    captureSession_->ignoreNextProgrammaticTargetChanges();
    const std::vector<CapturedTarget>& targets = adjustTargets_.targets;
    const auto row = std::find_if(targets.begin(), targets.end(), [&](const CapturedTarget& t) {
        return targetMatchesStableId(t, rowId);
    });
    // Without a row there is no identity to hand to liveRestore_, so the command runs directly and
    // its own answer goes to the finish.
    if (row == targets.end()) {
        return finishAdjustTargetRowCommand(command(*rowCommands_), rowId);
    }
    // Copied, because row points into adjustTargets_.targets and would dangle if that list were
    // replaced while the command runs.
    const TargetIdentity identity = row->identity;
    // Three outcomes: done finishes with true; not done and nothing held finishes with false; not
    // done with a restore held skips the finish, which leaves the status in editStatus_ as it is.
    const bool done = liveRestore_.runLiveEdit(
        liveRestoreGround(), identity, [&] { return command(*rowCommands_); }, editStatus_);
    // A held restore's message says what the user must do.
    return liveRestore_.held() && !done ? false : finishAdjustTargetRowCommand(done, rowId);
}

bool ReaperProbePanel::applyAdjustTargetRowSetup(std::string rowId,
                                                 TargetSetupDestination destination) {
    return forwardRowCommand(rowId, false, [&](AdjustTargetRowCommands& rows) {
        return rows.applyTargetSetupChange(rowId, destination);
    });
}

bool ReaperProbePanel::selectAdjustTargetRowPill(std::string rowId, std::string pillId) {
    const bool selected = forwardRowCommand(rowId, true, [&](AdjustTargetRowCommands& rows) {
        return rows.selectDiscretePill(rowId, pillId);
    });
    // With a probe candidate active, the new live value also has to be promoted into the preview.
    // The answer is then that of the promotion, so false can also mean that the pill was selected
    // but not promoted.
    if (selected && probeCandidateActive()) {
        return promoteExternallyEditedPreviewTargets();
    }
    return selected;
}

bool ReaperProbePanel::addAdjustTargetRowPill(std::string rowId, double hostValue,
                                              std::optional<double> weight) {
    return forwardRowCommand(rowId, true, [&](AdjustTargetRowCommands& rows) {
        return rows.addDiscretePill(rowId, hostValue, weight);
    });
}

bool ReaperProbePanel::setAdjustTargetRowPillWeight(std::string rowId, std::string pillId,
                                                    double weight) {
    return forwardRowCommand(rowId, false, [&](AdjustTargetRowCommands& rows) {
        return rows.setDiscretePillWeight(rowId, pillId, weight);
    });
}

bool ReaperProbePanel::removeAdjustTargetRowPill(std::string rowId, std::string pillId,
                                                 std::optional<std::string> replacementPillId) {
    return forwardRowCommand(rowId, false, [&](AdjustTargetRowCommands& rows) {
        return rows.removeDiscretePill(rowId, pillId, replacementPillId);
    });
}

// Switching a target on ends in the common finish. Switching it off is stored first and reported
// to the run afterwards, on a path that depends on whether the target varies in the prepared
// candidates.
bool ReaperProbePanel::setAdjustTargetRowParticipation(std::string rowId, bool participates) {
    if (!requireNewEdit()) {
        return false;
    }
    const HostAdapter::ControlOperation guard(*hostAdapter_);
    if (!targetIdentityChangesAvailable() || guard.projectIdentity() != lifecycle_.owningProject) {
        return false;
    }
    if (participates) {
        return finishAdjustTargetRowCommand(rowCommands_->setTargetParticipation(rowId, true),
                                            rowId);
    }
    if (!rowCommands_->setTargetParticipation(rowId, false)) {
        editStatus_ = rowCommands_->lastError();
        return false;
    }
    // Stored from here on: the answer is true, and what the run could not follow is told by
    // the status.
    std::vector<std::string> prepared = runCoordinator_->preparedVariationTargetIds({rowId});
    // No prepared candidate varies this target, so the active run needs no stale ids. The result
    // of the fill is dropped because the switch-off is already stored.
    if (prepared.empty()) {
        (void)compatibilityFillActiveRun({});
        return true;
    }
    // The target was heard varying: the run decides what its candidates still mean.
    ListenRunTargetSettingsCommand command;
    // The run gets the whole target list, but the stale ids come from a query for this row alone.
    // The change kind is hideHeardTargets even though nothing here sets the row's hidden flag.
    command.targets = adjustTargets_;
    command.change = ListenRunTargetSettingsChange::hideHeardTargets;
    command.staleTargetIds = std::move(prepared);
    editStatus_ = runCoordinator_->targetSettingsChanged(command).message;
    return true;
}

// Hides or shows rows on a copy of the list, which replaces the panel's own only after the
// coordinator reports it saved. A hide that touches prepared targets needs a second call with
// confirmed set; clearing travels along so that the second call repeats the same request.
bool ReaperProbePanel::setAdjustTargetsHidden(std::vector<std::string> rowIds, bool hidden,
                                              bool clearing, bool confirmed) {
    if (!requireNewEdit()) {
        return false;
    }
    const HostAdapter::ControlOperation guard(*hostAdapter_);
    if (!targetIdentityChangesAvailable() || rowIds.empty() ||
        guard.projectIdentity() != lifecycle_.owningProject) {
        return false;
    }
    // Asked before the edit and used twice: to decide on the confirmation, and as the heard ids of
    // the command.
    std::vector<std::string> prepared = runCoordinator_->preparedVariationTargetIds(rowIds);
    // False here means that a question is open, not that the hide failed. The whole request is
    // parked: for rows A and B where only B varies, A is not hidden either until the answer comes.
    if (hidden && !prepared.empty() && !confirmed) {
        rows_.pendingTargetHide = PendingTargetHide{rowIds, clearing};
        rows_.preparedTargetHideDetail = kPreparedTargetHideDetail;
        return false;
    }
    // A request that gets this far replaces an older open question, so a later confirm cannot run
    // outdated ids.
    rows_.pendingTargetHide.reset();
    rows_.preparedTargetHideDetail.clear();
    // Editing a copy keeps adjustTargets_ unchanged if the coordinator does not save.
    AdjustTargetList edited = adjustTargets_;
    for (CapturedTarget& target : edited.targets) {
        if (!listed(rowIds, target.stableId)) {
            continue;
        }
        // Must come before hidden is overwritten, since it needs the old value. Only a row that
        // really goes from hidden to shown starts participating again; one already shown keeps its
        // setting.
        if (target.hidden && !hidden) {
            target.participates = true;
        }
        target.hidden = hidden;
    }
    ListenRunTargetVisibilityCommand command;
    command.targets = edited;
    command.targetIds = rowIds;
    command.heardTargetIds = std::move(prepared);
    command.hide = hidden;
    command.clearTargets = clearing;
    const ListenRunTargetVisibilityResult result = runCoordinator_->changeTargetVisibility(command);
    // Saved and applied are separate answers. The panel adopts the list as soon as it is saved,
    // even when the status below is not applied, or it would differ from what is stored.
    if (result.saved) {
        adjustTargets_ = std::move(edited);
        for (const std::string& id : rowIds) {
            rows_.presentation.resetRow(id);
        }
        // Only an unhide asks for its rows to be revealed; the presentation reset above happens in
        // both directions.
        if (!hidden) {
            rows_.revealIds = rowIds;
        }
    }
    if (result.result.status == ListenRunCommandStatus::applied) {
        refreshProjectTargetBrowser();
        return true;
    }
    // Saved, the change stands even where the run could not follow: its message says what is
    // left to do.
    editStatus_ = result.result.message;
    return result.saved;
}

// Clearing hides the shown rows and deletes none. Rows already hidden are left out of the request,
// and with nothing shown the answer is false. Without confirmed, prepared targets raise the same
// question as a plain hide.
bool ReaperProbePanel::clearAdjustTargets(bool confirmed) {
    std::vector<std::string> shown;
    for (const CapturedTarget& target : adjustTargets_.targets) {
        if (!target.hidden) {
            shown.push_back(target.stableId);
        }
    }
    if (shown.empty()) {
        return false;
    }
    return setAdjustTargetsHidden(shown, true, true, confirmed);
}

bool ReaperProbePanel::confirmPreparedTargetHide() {
    if (!rows_.pendingTargetHide) {
        return false;
    }
    // Moved out first, because the cancel resets the optional that holds the ids.
    const PendingTargetHide pending = std::move(*rows_.pendingTargetHide);
    cancelPreparedTargetHide();
    // Runs the full method again, so the gate and project checks are repeated. If one refuses now,
    // the question is already gone and the hide must be requested anew.
    return setAdjustTargetsHidden(pending.rowIds, true, pending.clearing, true);
}

void ReaperProbePanel::cancelPreparedTargetHide() {
    rows_.pendingTargetHide.reset();
    rows_.preparedTargetHideDetail.clear();
}

std::vector<std::string>
ReaperProbePanel::preparedVariationTargetIds(const std::vector<std::string>& ids) const {
    return runCoordinator_->preparedVariationTargetIds(ids);
}

bool ReaperProbePanel::preparedSetStaleBecauseHiddenTargets() const {
    return runSnapshot().preparedSetStale;
}

std::int32_t ReaperProbePanel::varyingTargetCount() const {
    if (!owningRowsReadable()) {
        return 0;
    }
    const std::vector<TargetRead>& reads = adjustTargetReads();
    std::int32_t count = 0;
    // Reads and targets are paired by index, so adjustTargetReads() must have the order of
    // adjustTargets_.targets and no more entries than it.
    for (std::size_t k = 0; k < reads.size(); ++k) {
        count += reads[k].varies(adjustTargets_.targets[k]) ? 1 : 0;
    }
    return count;
}

bool ReaperProbePanel::setAdjustRangeFollowsCenter(bool follows) {
    if (!requireNewEdit()) {
        return false;
    }
    const HostAdapter::ControlOperation guard(*hostAdapter_);
    if (selectedModeSegment() != 0 || guard.projectIdentity() != lifecycle_.owningProject) {
        return false;
    }
    // An unchanged setting counts as success and skips the commit.
    if (adjustTargets_.rangeFollowsCenter == follows) {
        return true;
    }
    AdjustTargetList edited = adjustTargets_;
    edited.rangeFollowsCenter = follows;
    return commitAdjustTargets(std::move(edited));
}

// Tells which value a new pill would get at a coordinate, without adding it. Empty when the row is
// hidden or unknown, is not discrete, has its pill actions disabled, or the coordinate does not
// resolve.
std::optional<ResolvedTargetValue>
ReaperProbePanel::resolveAdjustTargetRowPillPreview(const std::string& rowId,
                                                    double coordinate) const {
    if (selectedModeSegment() != 0 || !newWorkAvailable()) {
        return std::nullopt;
    }
    const std::vector<CapturedTarget>& targets = adjustTargets_.targets;
    const auto row = std::find_if(targets.begin(), targets.end(), [&](const CapturedTarget& t) {
        return !t.hidden && rowStableId(t) == rowId;
    });
    if (row == targets.end()) {
        return std::nullopt;
    }
    const std::optional<TargetRowSnapshot> snapshot = makeTargetRowSnapshot(*row, *hostAdapter_);
    if (!snapshot || !snapshot->discrete || !snapshot->discrete->pillActionsEnabled) {
        return std::nullopt;
    }
    std::optional<ResolvedTargetValue> resolved =
        hostAdapter_->resolveTargetSearchCoordinate(snapshot->identity, coordinate);
    if (!resolved) {
        return std::nullopt;
    }
    const std::vector<DiscreteTargetPillSnapshot>& pills = snapshot->discrete->pills;
    // A value that already has a pill is no preview. With pills at 1 and 3, a coordinate that
    // resolves to 3 gives nothing, while one that resolves to 2 gives 2.
    const bool taken = std::any_of(pills.begin(), pills.end(), [&](const auto& pill) {
        return hostResolvedTargetValuesEqual(pill.value, *resolved, 0.0);
    });
    return taken ? std::nullopt : resolved;
}

} // namespace tonvik
