/*
 * Hides or unhides targets as one undoable edit: the request is checked, live preview and affected
 * audition output are restored, the new list is installed through targetSettingsChanged, and then
 * it is saved inside an undo block. A copy of the replaced members is taken just before the
 * install and put back if the install or the save does not go through. Because calls to the host
 * can change the project or control context, the operation is checked again between these steps.
 * The result carries, beside the command result, whether the list was saved.
 */
#include "run/ListenRunCoordinator.h"

#include <algorithm>

namespace tonvik {

namespace {

// The command must bring a list that already shows the wanted state: each requested id needs a row
// whose hidden flag equals hide. An id without a row, or with the opposite flag, fails the check.
// An empty id list would pass, which is why the caller refuses it first.
bool rowsCarryRequest(const ListenRunTargetVisibilityCommand& command) {
    if (command.targets.targets.empty()) {
        return false;
    }
    return std::ranges::all_of(command.targetIds, [&](const std::string& id) {
        return std::ranges::any_of(command.targets.targets, [&](const CapturedTarget& target) {
            return target.stableId == id && target.hidden == command.hide;
        });
    });
}

// Hiding heard targets makes the prepared set stale. Hiding others uses fillCompatible with no
// fill ids, so plans are renewed without naming a target to fill. Unhiding fills the requested
// targets with Before values, unless the set is already stale; then it just synchronizes and
// leaves the records alone.
ListenRunTargetSettingsCommand settingsChangeOf(const ListenRunTargetVisibilityCommand& command,
                                                bool preparedSetStale) {
    ListenRunTargetSettingsCommand change;
    change.targets = command.targets;
    if (command.hide && !command.heardTargetIds.empty()) {
        change.change = ListenRunTargetSettingsChange::hideHeardTargets;
        change.staleTargetIds = command.heardTargetIds;
    } else if (command.hide) {
        change.change = ListenRunTargetSettingsChange::fillCompatible;
    } else if (preparedSetStale) {
        change.change = ListenRunTargetSettingsChange::synchronize;
    } else {
        change.change = ListenRunTargetSettingsChange::fillCompatible;
        change.fillTargetIds = command.targetIds;
    }
    return change;
}

// clearTargets matters just when hiding; an unhide has the same label either way.
std::string undoLabel(const ListenRunTargetVisibilityCommand& command) {
    if (!command.hide) {
        return "Tonvik: Unhide Target";
    }
    return command.clearTargets ? "Tonvik: Clear Targets" : "Tonvik: Hide Target";
}

ListenRunTargetVisibilityResult unsaved(ListenRunCommandResult result) {
    return {std::move(result), false};
}

} // namespace

// What a visibility change replaces before it is saved, to be put back when it is not.
struct ListenRunCoordinator::TargetVisibilityRollback {
    AdjustTargetList targets;
    CandidatePreparationCommittedState committed;
    std::vector<CandidatePreparationTargetBinding> bindings;
    std::unordered_set<std::string> staleHiddenTargetIds;
    bool preparedSetStale = false;
    std::string runNotice;
};

ListenRunCoordinator::TargetVisibilityRollback
ListenRunCoordinator::targetVisibilityRollback() const {
    // The values are matched by position, so this list must follow the declaration order of
    // TargetVisibilityRollback.
    return {targets_,          committed_, preparationBindings_, staleHiddenTargetIds_,
            preparedSetStale_, runNotice_};
}

// Moves the values out of the rollback, so it can be used once. The failure paths here call it and
// then return.
void ListenRunCoordinator::rollBack(TargetVisibilityRollback& rollback) {
    targets_ = std::move(rollback.targets);
    committed_ = std::move(rollback.committed);
    preparationBindings_ = std::move(rollback.bindings);
    staleHiddenTargetIds_ = std::move(rollback.staleHiddenTargetIds);
    preparedSetStale_ = rollback.preparedSetStale;
    runNotice_ = std::move(rollback.runNotice);
}

ListenRunTargetVisibilityResult
ListenRunCoordinator::changeTargetVisibility(const ListenRunTargetVisibilityCommand& command) {
    const Operation operation(adapter_);
    if (command.targetIds.empty()) {
        return unsaved(rejected("No target visibility change was requested."));
    }
    if (!rowsCarryRequest(command)) {
        return unsaved(rejected("Target visibility change is stale or incomplete."));
    }
    // Preview is restored before the target list changes, and a failure ends the command with
    // nothing installed.
    if (preview_.liveApply().active() && !restorePreviewInternal()) {
        return unsaved(
            recovery("Target visibility change refused: Preview Restore could not be completed.",
                     ListenRunSafety::restorationRequired));
    }
    if (!operation.current()) {
        return unsaved(recovery("Target visibility restoration was interrupted.",
                                ListenRunSafety::restorationRequired));
    }
    if (command.hide && !command.heardTargetIds.empty() && !stopAuditionInternal(true)) {
        return unsaved(recovery(
            "Target visibility change refused: audition output could not be restored safely.",
            ListenRunSafety::restorationRequired));
    }
    if (!operation.current()) {
        return unsaved(recovery("Target visibility output restoration was interrupted.",
                                ListenRunSafety::restorationRequired));
    }
    // Taken after preview and audition have been stopped, so a later rollback returns to the state
    // those steps left and not to the one before them.
    TargetVisibilityRollback rollback = targetVisibilityRollback();
    ListenRunCommandResult changed =
        targetSettingsChanged(settingsChangeOf(command, preparedSetStale_));
    if (changed.status != ListenRunCommandStatus::applied) {
        // A change that did not go through leaves nothing installed, even when it got as far
        // as installing before the context moved: a later save would write hidden flags the
        // user's list never took.
        rollBack(rollback);
        return unsaved(std::move(changed));
    }
    // targetSettingsChanged can report applied without checking its own operation at the end, so a
    // context that moved during the change is caught here, before the undo block opens.
    if (!operation.current()) {
        rollBack(rollback);
        return unsaved(recovery("Target visibility mapping was interrupted before saving.",
                                ListenRunSafety::restorationRequired));
    }
    return saveTargetVisibility(command, rollback, operation);
}

ListenRunTargetVisibilityResult
ListenRunCoordinator::saveTargetVisibility(const ListenRunTargetVisibilityCommand& command,
                                           TargetVisibilityRollback& rollback,
                                           const Operation& operation) {
    const std::string label = undoLabel(command);
    adapter_.beginUndoBlock();
    // Left while the undo block opened, the list must not be saved into the other project.
    const bool saved = operation.current() && adapter_.saveAdjustTargets(command.targets);
    if (saved) {
        adapter_.endUndoBlock(label, true);
        if (!operation.current()) {
            // The edit is already stored at this point, so nothing is rolled back and the saved
            // flag stays true although the command reports a recovery.
            return {recovery("Target visibility was saved, but Undo finalization was "
                             "interrupted; recover Listen state in its source project.",
                             ListenRunSafety::restorationRequired),
                    true};
        }
        return {applied(command.hide ? "Target hidden." : "Target unhidden."), true};
    }
    rollBack(rollback);
    adapter_.endUndoBlock(label, false);
    if (!operation.current()) {
        return unsaved(recovery("Target visibility Undo finalization was interrupted; the edit "
                                "was not saved.",
                                ListenRunSafety::restorationRequired));
    }
    return unsaved(rejected("Target visibility change could not be saved."));
}

} // namespace tonvik
