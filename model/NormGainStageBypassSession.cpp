#include "model/NormGainStageBypassSession.h"

#include "model/HostAdapter.h"

namespace tonvik {

NormGainStageBypassSession::~NormGainStageBypassSession() {
    if (active()) {
        restoreRecordedState();
    }
}

bool NormGainStageBypassSession::contextHolds(std::uint64_t project,
                                              std::uint64_t generation) const {
    // The identity call may itself move the generation, so it is read on both sides.
    return adapter_.generation == generation && adapter_.currentProjectIdentity() == project &&
           adapter_.generation == generation;
}

bool NormGainStageBypassSession::begin() {
    duplicateRefused_ = false;
    // Refused before any host call: what is recorded must be given back first.
    if (active() || noStage_) {
        return false;
    }
    const std::uint64_t generation = adapter_.generation;
    const std::uint64_t project = adapter_.currentProjectIdentity();

    const NormGainStageDiscovery discovery = adapter_.discoverNormGainStage();
    if (!contextHolds(project, generation)) {
        return false;
    }
    if (discovery.status == NormGainStageDiscoveryStatus::duplicates) {
        duplicateRefused_ = true;
        return false;
    }
    if (discovery.status == NormGainStageDiscoveryStatus::none) {
        noStage_ = true;
        return true;
    }
    if (discovery.status != NormGainStageDiscoveryStatus::found || !discovery.identity) {
        return false;
    }
    const std::optional<NormGainStageState> state =
        adapter_.readNormGainStageState(*discovery.identity);
    if (!contextHolds(project, generation) || !state) {
        return false;
    }

    // Recorded in the project before the bypass, so that a crash in between cannot lose it.
    if (state->enabled && !adapter_.recordNormGainStageBypass(*discovery.identity, true)) {
        return false;
    }
    stage_ = *discovery.identity;
    project_ = project;
    previousEnabled_ = state->enabled;
    if (!contextHolds(project, generation)) {
        return false; // the record stays with the stage, given back in its own project
    }
    const bool bypassed = !state->enabled || adapter_.setNormGainStageEnabled(*stage_, false);
    // A changed context keeps the record: the stage is given back in its own project only.
    if (!contextHolds(project, generation)) {
        return false;
    }
    if (!bypassed) {
        restore();
        return false;
    }
    return true;
}

bool NormGainStageBypassSession::restore() {
    if (noStage_) {
        noStage_ = false;
        return true;
    }
    if (!active()) {
        return false;
    }
    return restoreRecordedState();
}

bool NormGainStageBypassSession::restoreRecordedState() {
    if (adapter_.currentProjectIdentity() != project_) {
        return false;
    }
    const std::uint64_t generation = adapter_.generation;
    if (!adapter_.restoreNormGainStageEnabledAfterTemporaryBypass(*stage_, previousEnabled_)) {
        return false;
    }
    // A write that cannot be confirmed in the same project and generation keeps the record.
    if (!contextHolds(project_, generation)) {
        return false;
    }
    stage_.reset();
    project_ = 0;
    return true;
}

} // namespace tonvik
