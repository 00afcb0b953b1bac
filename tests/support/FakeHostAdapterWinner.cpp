/*
 * Keeps what the fake needs to take a winner's writes back, by two separate routes. Rollback
 * records hold one value per target until discarded, while an undo block covers a whole apply in
 * one project: begin opens it, writes note prior values into it, end closes it, and undo plays it
 * back. The host operations first pass through enter(), whose result can make them fail.
 */
#include "tests/support/FakeHostAdapter.h"

#include "model/TargetIdentity.h"

#include <algorithm>

namespace tonvik::fake {

// --- Winner writes ---

bool FakeHostAdapter::captureWinnerValueRollback(const TargetIdentity& target,
                                                 AutomationTargetPolicy,
                                                 const ResolvedListenWindow&) {
    const Call call = enter("captureWinnerValueRollback");
    const FakeControl* found = findControl(target);
    if (call.fails() || !found) {
        return false;
    }
    // One record per target; a later capture replaces it, as the host does.
    winner.rollbacks[found->capture.stableId] = found->value;
    return true;
}

bool FakeHostAdapter::restoreWinnerValue(const TargetIdentity& target, double value,
                                         AutomationTargetPolicy, const ResolvedListenWindow&) {
    const Call call = enter("restoreWinnerValue");
    // The value comes from the caller, not from the rollback record; a failing call returns before
    // anything is written.
    return !call.fails() && setTargetValue(target, value);
}

void FakeHostAdapter::discardWinnerValueRollback(const TargetIdentity& target,
                                                 AutomationTargetPolicy,
                                                 const ResolvedListenWindow&) {
    const Call call = enter("discardWinnerValueRollback");
    winner.rollbacks.erase(stableTargetId(target));
}

// --- Winner undo ---

bool FakeHostAdapter::beginWinnerApplyUndo(std::uint64_t projectIdentity) {
    const Call call = enter("beginWinnerApplyUndo");
    FakeProject& scene = activeProject();
    if (call.fails() || projectIdentity != activeProject_ || scene.openWinnerUndo) {
        return false;
    }
    // Stages are copied whole up front, whereas control values join one by one as they are
    // written.
    scene.openWinnerUndo = FakeUndoBlock{{}, {}, scene.normGainStages};
    return true;
}

void FakeHostAdapter::endWinnerApplyUndo(std::uint64_t projectIdentity, bool applied) {
    const Call call = enter("endWinnerApplyUndo");
    // Searched by identity, so a block still ends in its own project after a tab switch.
    const auto found = std::find_if(projects_.begin(), projects_.end(), [&](const FakeProject& p) {
        return p.identity == projectIdentity && !p.closed;
    });
    if (found == projects_.end() || !found->openWinnerUndo) {
        return; // closed among the open projects only
    }
    FakeProject& scene = *found;
    FakeUndoBlock block = std::move(*scene.openWinnerUndo);
    scene.openWinnerUndo.reset();
    block.label = applied ? "Tonvik: Apply winner" : "Tonvik: Interrupted winner apply";
    undoBlocks.push_back(block.label);
    // An interrupted apply leaves its label in the log but nothing to undo.
    if (applied) {
        scene.winnerUndo.push_back(std::move(block));
    }
}

void FakeHostAdapter::noteWinnerUndoWrite(const FakeControl& control) {
    std::optional<FakeUndoBlock>& block = activeProject().openWinnerUndo;
    if (block) {
        // Call this before the value changes. emplace keeps the first entry, so writes 0.2 to 0.5
        // to 0.7 undo to 0.2.
        block->priorValues.emplace(control.capture.stableId, control.value);
    }
}

bool FakeHostAdapter::undoLastWinnerApply() {
    FakeProject& scene = activeProject();
    if (scene.winnerUndo.empty()) {
        return false;
    }
    const FakeUndoBlock& block = scene.winnerUndo.back();
    for (const auto& [id, value] : block.priorValues) {
        const auto found = scene.controls.find(id);
        // A control removed since the apply is skipped.
        if (found != scene.controls.end()) {
            found->second.value = value;
        }
    }
    scene.normGainStages = block.stages;
    scene.winnerUndo.pop_back();
    return true;
}

} // namespace tonvik::fake
