// Work the adapter holds for a project (the hand-off, pending render settings, solo and mute,
// a Norm Gain bypass, candidate restores, the media checkpoint) goes once that project is
// closed. A project opened later at the closed one's address is another project: each
// project is remembered with its master track, which lives exactly as long as the project.
// A dropped hand-off keeps its marker in the saved project, where the stale restore finds it.

#include "model/NormGainStageBypassSession.h"
#include "reaper/NativeOperation.h"
#include "reaper/ReaperHostAdapter.h"

#include <algorithm>

namespace tonvik {

namespace {

// Null when REAPER cannot say.
MediaTrack* masterOf(const reaper_plugin_info_t& api, ReaProject* project) {
    const auto getMaster = reaperapi::fetch<reaperapi::GetMasterTrack>(api);
    return getMaster == nullptr ? nullptr : getMaster(project);
}

} // namespace

// Work recorded after its project was closed (a restore that failed because of the close)
// belongs to no project opened later at that address. A closed project's pointer never
// reaches REAPER.
void ReaperHostAdapter::noteHeldProject(ReaProject* project) {
    if (project != nullptr && heldProjectMasters_.count(project) == 0) {
        const bool open = projectIsOpen(api_, project);
        heldProjectMasters_[project] = {open ? masterOf(api_, project) : nullptr, !open};
    }
}

// Work is dropped only for a project known to be gone: a master REAPER cannot name now, or
// could not name when the work was recorded, keeps the work.
bool ReaperHostAdapter::heldProjectOpen(ReaProject* project) {
    if (!projectIsOpen(api_, project)) {
        return false;
    }
    const auto found = heldProjectMasters_.find(project);
    if (found == heldProjectMasters_.end()) {
        return true;
    }
    if (found->second.closedWhenNoted) {
        return false;
    }
    if (found->second.master == nullptr) {
        return true;
    }
    MediaTrack* master = masterOf(api_, project);
    return master == nullptr || master == found->second.master;
}

void ReaperHostAdapter::dropWorkOfClosedProjects() {
    if (heldProjectMasters_.empty()) {
        return;
    }
    std::unordered_map<ReaProject*, bool> open;
    const auto gone = [&](ReaProject* project) {
        const auto known = open.find(project);
        return !(known != open.end() ? known->second : (open[project] = heldProjectOpen(project)));
    };
    if (handoffSnapshot_ != nullptr && gone(handoffProject_)) {
        dropHandoff();
    }
    if (pendingRenderSettings_ && gone(pendingRenderSettings_->project)) {
        pendingRenderSettings_.reset();
    }
    if (pendingSoloMute_ && gone(pendingSoloMuteProject_)) {
        pendingSoloMute_.reset();
        pendingSoloMuteProject_ = nullptr;
    }
    if (pendingNormGainBypass_ && gone(pendingNormGainBypassProject_)) {
        pendingNormGainBypass_.reset();
        pendingNormGainBypassProject_ = nullptr;
    }
    if (normGainBypassRecordProject_ != nullptr && gone(normGainBypassRecordProject_)) {
        normGainBypassRecordProject_ = nullptr;
    }
    if (livePreviewRecordProject_ != nullptr && gone(livePreviewRecordProject_)) {
        livePreviewRecordProject_ = nullptr;
    }
    if (candidateValuesRecordProject_ != nullptr && gone(candidateValuesRecordProject_)) {
        candidateValuesRecordProject_ = nullptr;
    }
    if (winnerApplyRecord_ && gone(winnerApplyRecord_->project)) {
        winnerApplyRecord_.reset();
    }
    std::erase_if(pendingCandidateRestores_,
                  [&](const CandidateTargetRestore& entry) { return gone(entry.project); });
    if (mediaCheckpoint_ && gone(reinterpret_cast<ReaProject*>(
                                static_cast<std::uintptr_t>(mediaCheckpoint_->projectIdentity)))) {
        // The renders stay retained; files no longer referenced go with a later clean-up.
        mediaCheckpoint_.reset();
    }
    // Only projects that still have work held stay remembered.
    std::erase_if(heldProjectMasters_, [&](const auto& entry) {
        ReaProject* project = entry.first;
        const bool held =
            (handoffSnapshot_ != nullptr && handoffProject_ == project) ||
            (pendingRenderSettings_ && pendingRenderSettings_->project == project) ||
            (pendingSoloMute_ && pendingSoloMuteProject_ == project) ||
            (pendingNormGainBypass_ && pendingNormGainBypassProject_ == project) ||
            normGainBypassRecordProject_ == project || livePreviewRecordProject_ == project ||
            candidateValuesRecordProject_ == project ||
            (winnerApplyRecord_ && winnerApplyRecord_->project == project) ||
            (mediaCheckpoint_ && mediaCheckpoint_->projectIdentity == projectIdentityOf(project)) ||
            std::any_of(
                pendingCandidateRestores_.begin(), pendingCandidateRestores_.end(),
                [&](const CandidateTargetRestore& entry) { return entry.project == project; });
        return !held;
    });
}

void ReaperHostAdapter::keepNormGainBypassPending(
    std::unique_ptr<NormGainStageBypassSession> session, ReaProject* project) {
    pendingNormGainBypass_ = std::move(session);
    pendingNormGainBypassProject_ = project;
    noteHeldProject(project);
}

} // namespace tonvik
