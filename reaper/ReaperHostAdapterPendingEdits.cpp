// Finishing what interrupted work left in the project, in a fixed order, stopping at the first
// step that cannot be finished so that nothing later runs on a project still half changed.

#include "model/NormGainStageBypassSession.h"
#include "reaper/NativeOperation.h"
#include "reaper/ReaperHostAdapter.h"

namespace tonvik {

bool ReaperHostAdapter::restorePendingProjectEdits() {
    dropWorkOfClosedProjects();
    const NativeOperation operation(api_, this);
    // The winner apply was the last to write: what it left is taken back first.
    if (!operation.current() || !finishCommittedWinnerApplyRecord(operation) ||
        !giveBackStaleWinnerApply(operation).value_or(true) || !operation.current() ||
        !restorePendingCandidateTargets() || !operation.current() ||
        !giveBackStaleCandidateValues(operation).value_or(true) || !operation.current() ||
        !restorePendingRenderSettings() || !operation.current() ||
        !giveBackStaleRenderSettings(operation).value_or(true) || !operation.current()) {
        return false;
    }
    if (pendingNormGainBypass_) {
        if (!pendingNormGainBypass_->restore() || !operation.current()) {
            return false;
        }
        pendingNormGainBypass_.reset();
        pendingNormGainBypassProject_ = nullptr;
    }
    if (!restorePendingSoloMute()) {
        return false;
    }
    if (mediaCheckpoint_ && !finishCandidateMediaTransaction(false)) {
        return false;
    }
    return operation.current();
}

} // namespace tonvik
