// What the audition routing hand-off holds now: whether one is active or stale, whether the
// live routing still is the hand-off routing, and the side selection that rests on it.

#include "reaper/NativeOperation.h"
#include "reaper/ReaperHostAdapter.h"
#include "reaper/ReaperLookup.h"
#include "reaper/audition/ReaperAuditionPlayback.h"
#include "reaper/audition/ReaperAuditionRestoreMarker.h"
#include "reaper/audition/ReaperAuditionTrack.h"
#include "reaper/routing/ReaperRoutingLive.h"

#include <array>

namespace tonvik {

namespace {

// Whether the active project records a hand-off; true when the project moved meanwhile, so
// that nobody acts on a project the check no longer covers.
bool handoffRecordedOrMoved(const NativeOperation& operation) {
    if (!operation.current()) {
        return true;
    }
    // A damaged marker still records a hand-off: the project is offered the restore.
    const bool recorded = readAuditionRoutingRestoreMarker(operation).recorded();
    return recorded || !operation.current();
}

// Whether the audition track is muted, provided it is still hidden and sends nothing to the
// master; none otherwise.
std::optional<bool> hiddenAuditionTrackMuted(const NativeOperation& operation,
                                             const std::string& trackKey) {
    const reaper_plugin_info_t& api = operation.api();
    const auto get = reaperapi::fetch<reaperapi::GetMediaTrackInfo_Value>(api);
    MediaTrack* track =
        get == nullptr ? nullptr : findTrackByGuid(api, trackKey, operation.adapter());
    if (track == nullptr || !operation.current()) {
        return std::nullopt;
    }
    for (const char* key : {"B_SHOWINTCP", "B_SHOWINMIXER", "B_MAINSEND"}) {
        const double value = get(track, key);
        if (!operation.current() || value != 0.0) {
            return std::nullopt;
        }
    }
    const double mute = get(track, "B_MUTE");
    if (!operation.current() || (mute != 0.0 && mute != 1.0)) {
        return std::nullopt;
    }
    return mute == 1.0;
}

} // namespace

bool ReaperHostAdapter::auditionRoutingHandoffActive() {
    dropWorkOfClosedProjects();
    if (handoffSnapshot_ != nullptr) {
        return true;
    }
    const NativeOperation operation(api_, this);
    return handoffRecordedOrMoved(operation);
}

bool ReaperHostAdapter::staleAuditionRecoveryRequired() {
    dropWorkOfClosedProjects();
    if (handoffSnapshot_ != nullptr) {
        return false;
    }
    const NativeOperation operation(api_, this);
    return handoffRecordedOrMoved(operation) || staleNormGainBypassRecorded(operation) ||
           staleLivePreviewRecorded(operation) || staleRenderSettingsRecorded(operation) ||
           staleCandidateValuesRecorded(operation) || staleWinnerApplyRecorded(operation) ||
           !operation.current();
}

bool ReaperHostAdapter::auditionRoutingInvariantHolds() {
    dropWorkOfClosedProjects();
    const NativeOperation operation(api_, this);
    if (!operation.current() ||
        (handoffSnapshot_ != nullptr && handoffProject_ != operation.project())) {
        return false;
    }
    const std::optional<AuditionRoutingRestoreMarker> marker =
        loadAuditionRoutingRestoreMarker(operation);
    if (!operation.current()) {
        return false;
    }
    std::optional<RoutingSnapshot> snapshot;
    if (marker) {
        snapshot = routingSnapshotOf(*marker);
    } else if (handoffSnapshot_ != nullptr) {
        snapshot = *handoffSnapshot_;
    } else {
        return false;
    }
    const std::optional<RoutingProjectState> live = snapshotLiveRouting(operation);
    return live && operation.current() && snapshot->invariantHolds(*live);
}

// A muted audition track counts as soloed, so that the audition is recognised as intact
// apart from the mute the user may confirm.
bool ReaperHostAdapter::auditionMuteAwaitingConfirmation() {
    const NativeOperation operation(api_, this);
    if (!operation.current() || handoffSnapshot_ == nullptr ||
        handoffProject_ != operation.project()) {
        return false;
    }
    std::optional<RoutingProjectState> live = snapshotLiveRouting(operation);
    if (!live) {
        return false;
    }
    int auditionEntries = 0;
    bool anyMuted = false;
    for (RouteTrackState& entry : *live) {
        if (!entry.auditionTrack) {
            continue;
        }
        const std::optional<bool> muted = hiddenAuditionTrackMuted(operation, entry.trackKey);
        if (!muted) {
            return false;
        }
        ++auditionEntries;
        if (*muted) {
            anyMuted = true;
            entry.soloed = true;
        }
    }
    return anyMuted && auditionEntries == 2 && handoffSnapshot_->invariantHolds(*live);
}

bool ReaperHostAdapter::auditionTracksDisconnected() {
    const NativeOperation operation(api_, this);
    const auto get = reaperapi::fetch<reaperapi::GetMediaTrackInfo_Value>(api_);
    if (get == nullptr || !operation.current()) {
        return false;
    }
    std::array<MediaTrack*, 2> tracks{};
    for (const AuditionTrack role : {AuditionTrack::A, AuditionTrack::B}) {
        MediaTrack* track = findAuditionTrack(api_, role, this).track;
        if (track == nullptr || !operation.current()) {
            return false;
        }
        tracks[static_cast<std::size_t>(role)] = track;
    }
    for (MediaTrack* track : tracks) {
        const auto outputs = readHardwareOutputs(api_, track, this);
        if (!outputs || !outputs->empty() || !operation.current()) {
            return false;
        }
        for (const char* key : {"B_MAINSEND", "B_SHOWINTCP", "B_SHOWINMIXER", "I_SOLO"}) {
            const double value = get(track, key);
            if (!operation.current() || value != 0.0) {
                return false;
            }
        }
    }
    return true;
}

bool ReaperHostAdapter::selectAuditionCandidate(ProbeCandidateSide side) {
    dropWorkOfClosedProjects();
    const NativeOperation operation(api_, this);
    if (!operation.current()) {
        return false;
    }
    const bool heldHere = handoffSnapshot_ == nullptr || handoffProject_ == operation.project();
    if (!heldHere || !auditionRoutingHandoffActive()) {
        return false;
    }
    if (!auditionRoutingInvariantHolds()) {
        // The user changed the audition's routing: the project gets its own outputs back.
        restoreAuditionRoutingHandoff();
        return false;
    }
    return applyLoadedAuditionCandidateGains(side) && operation.current();
}

bool ReaperHostAdapter::prepareAuditionTransportStart(ProbeCandidateSide side,
                                                      const ResolvedListenWindow& window) {
    const NativeOperation operation(api_, this);
    return selectAuditionCandidate(side) && operation.current() &&
           prepareAuditionPlayback(api_, window, this) && operation.current();
}

} // namespace tonvik
