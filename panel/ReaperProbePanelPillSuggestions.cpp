// Pill suggestions on the target rows: previewing a proposed layout as ghost pills, taking it
// in one undoable change, hiding it, and undoing a taken one.

#include "panel/ReaperProbePanel.h"

#include "model/AdjustTargetText.h"
#include "rows/PillSuggestions.h"

#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tonvik {

namespace {

constexpr const char* kNoDifferentLayout = "No different pill layout is available for this range.";

} // namespace

// Wraps the target in a list of one because the serializer takes whole lists. The text is stored
// with a suggestion as the target's state at that moment.
std::string suggestionTargetText(CapturedTarget target) {
    AdjustTargetList list;
    list.targets.push_back(std::move(target));
    return serializeAdjustTargets(list);
}

// Suggestions are open only in mode 0 and with no row gesture under way. The lifecycle flags are
// read after requireNewWork, which can refresh the project state and so change them.
bool ReaperProbePanel::pillSuggestionGateOpen() {
    if (core_.selectedMode != 0 || rowCommands_->continuousGestureActive() ||
        rowCommands_->discreteGestureActive()) {
        return false;
    }
    if (!requireNewWork()) {
        return false;
    }
    return !lifecycle_.lifecycleChangePending && !lifecycle_.undoPending &&
           !lifecycle_.switchBlocked &&
           hostAdapter_->currentProjectIdentity() == lifecycle_.owningProject;
}

bool ReaperProbePanel::activatePillSuggestion(std::string rowId,
                                              TargetRowSnapshot::Suggestion suggestion) {
    if (!pillSuggestionGateOpen()) {
        return false;
    }
    const HostAdapter::ControlOperation operation(*hostAdapter_);
    const std::vector<TargetRowSnapshot> snapshots = adjustTargetRowSnapshots();
    const auto row = std::find_if(snapshots.begin(), snapshots.end(),
                                  [&](const TargetRowSnapshot& s) { return s.stableId == rowId; });
    // The caller passes the suggestion state it saw on the row. If the row has moved on since, for
    // example from Available to Previewing, the click does nothing instead of acting on the new
    // state.
    if (row == snapshots.end() || row->suggestion != suggestion || !operation.current()) {
        return false;
    }
    // One control walks through the states: an available layout is previewed, a previewed one is
    // hidden, and a committed one is undone.
    switch (suggestion) {
    case TargetRowSnapshot::Suggestion::Committed:
        return commitPillSuggestion(rowId, true);
    case TargetRowSnapshot::Suggestion::Previewing:
        return dismissPillSuggestion();
    case TargetRowSnapshot::Suggestion::Available:
        return previewPillSuggestion(*row, operation);
    default:
        return false;
    }
}

bool ReaperProbePanel::previewPillSuggestion(const TargetRowSnapshot& row,
                                             const HostAdapter::ControlOperation& operation) {
    // Clears the uncommitted preview of whichever row has one, so that ghosts show on one row at a
    // time. It stays cleared even if no new preview comes out of the steps below.
    dismissPillSuggestion();
    const auto target = std::find_if(
        adjustTargets_.targets.begin(), adjustTargets_.targets.end(),
        [&](const CapturedTarget& t) { return targetMatchesStableId(t, row.stableId); });
    if (target == adjustTargets_.targets.end() || !target->searchSetup) {
        return false;
    }
    const TargetSearchSetup setup = *target->searchSetup;
    HostAdapter& host = *hostAdapter_;
    const TargetIdentity identity = row.identity;
    const std::optional<PillSuggestion> suggestion = suggestPills(
        setup, row.currentValue, row.outcomeSites,
        [&host, &identity](double coordinate) {
            return host.resolveTargetSearchCoordinate(identity, coordinate);
        },
        row.automated);
    // Checked before the missing suggestion, so that an interrupted operation is not reported to
    // the user as a range without another layout.
    if (!operation.current()) {
        return false;
    }
    if (!suggestion) {
        return rejectSearchSetupEdit(kNoDifferentLayout);
    }
    // Starts from the present setup so that only the mode and the discrete part differ; everything
    // else in the setup carries over.
    TargetSearchSetup proposed = setup;
    proposed.activeMode = TargetSearchMode::discrete;
    proposed.discrete = suggestion->setup;
    // The validator answers with a complaint, and empty text means that the setup is accepted.
    if (!validateTargetSearchSetup(proposed, host.targetSearchCapabilities(identity)).empty() ||
        !operation.current()) {
        return false;
    }
    // Keeps both setups, so that taking the layout and undoing it later need no new calculation.
    // An entry already stored for this row is replaced.
    rows_.suggestedEdits[row.stableId] = SuggestedEdit{setup,
                                                       proposed,
                                                       suggestionTargetText(*target),
                                                       row.currentValue.value,
                                                       row.outcomeSites,
                                                       suggestion->ghostPills,
                                                       false};
    editStatus_.clear();
    return true;
}

bool ReaperProbePanel::acceptPillSuggestion(std::string rowId, std::string ghostId) {
    if (!pillSuggestionGateOpen()) {
        return false;
    }
    const HostAdapter::ControlOperation operation(*hostAdapter_);
    const std::vector<TargetRowSnapshot> snapshots = adjustTargetRowSnapshots();
    // The ghost must still belong to this row's live preview; a click on a ghost from an earlier
    // preview finds no match and is refused.
    const bool offered =
        std::any_of(snapshots.begin(), snapshots.end(), [&](const TargetRowSnapshot& s) {
            return s.stableId == rowId &&
                   s.suggestion == TargetRowSnapshot::Suggestion::Previewing &&
                   std::any_of(s.ghostPills.begin(), s.ghostPills.end(),
                               [&](const GhostPill& ghost) { return ghost.pillId == ghostId; });
        });
    if (!offered || !operation.current()) {
        return false;
    }
    // Whichever ghost was clicked, the whole proposed layout is taken.
    return commitPillSuggestion(rowId, false);
}

// Committed entries are passed over because they hold the setup that an undo goes back to.
// Returning right after the erase matters, as the loop's iterator is no longer valid then.
bool ReaperProbePanel::dismissPillSuggestion() {
    for (auto entry = rows_.suggestedEdits.begin(); entry != rows_.suggestedEdits.end(); ++entry) {
        if (!entry->second.committed) {
            rows_.suggestedEdits.erase(entry);
            return true;
        }
    }
    return false;
}

// Takes a previewed layout when undo is false and reverts a taken one when it is true. The entry's
// committed flag must equal undo, so taking twice or undoing a mere preview is refused.
bool ReaperProbePanel::commitPillSuggestion(std::string rowId, bool undo) {
    const auto found = rows_.suggestedEdits.find(rowId);
    if (found == rows_.suggestedEdits.end() || found->second.committed != undo) {
        return false;
    }
    // A copy is worked on, so the stored entry stays as it was if replacing the setup fails.
    SuggestedEdit edit = found->second;
    if (!rowCommands_->replacePillSetup(rowId, undo ? edit.previousSetup : edit.proposedSetup,
                                        undo)) {
        return rejectSearchSetupEdit(rowCommands_->lastError());
    }
    const std::vector<CapturedTarget>& rows = adjustTargets_.targets;
    const auto target = std::find_if(rows.begin(), rows.end(), [&](const CapturedTarget& t) {
        return targetMatchesStableId(t, rowId);
    });
    if (target == rows.end()) {
        return false;
    }
    if (undo) {
        rows_.suggestedEdits.erase(rowId);
    } else {
        edit.committed = true;
        // Serialized again after the replacement, so the stored text describes the row with its
        // new layout and not the one it was previewed on.
        edit.targetText = suggestionTargetText(*target);
        edit.ghostPills.clear();
        rows_.suggestedEdits[rowId] = std::move(edit);
    }
    editStatus_.clear();
    // The iterator's distance from the start is the row's index. The result is that of the rebase
    // alone; a false from it does not take the layout back.
    return rebaseAdaptationTarget(static_cast<std::size_t>(target - rows.begin()));
}

} // namespace tonvik
