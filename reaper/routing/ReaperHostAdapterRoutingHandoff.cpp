// The audition routing hand-off: the project's hardware outputs given to the two audition
// tracks and given back. The hand-off is recorded in memory and in the project's restore
// marker before anything in the project changes, and the marker is cleared only once routing
// and playback are both back, so a crash, a quit or a tab switch at any point leaves a record
// that a later restore completes from.

#include "model/DiagnosticLog.h"
#include "reaper/NativeOperation.h"
#include "reaper/ReaperHostAdapter.h"
#include "reaper/ReaperObjectReaders.h"
#include "reaper/ReaperUndo.h"
#include "reaper/audition/ReaperAuditionPlayback.h"
#include "reaper/audition/ReaperAuditionRestoreMarker.h"
#include "reaper/audition/ReaperAuditionTrack.h"
#include "reaper/routing/ReaperRoutingLive.h"

#include <algorithm>
#include <string>
#include <vector>

namespace tonvik {

namespace {

constexpr const char* kApplyUndo = "Tonvik probe: apply audition routing handoff";
constexpr const char* kRestoreUndo = "Tonvik probe: restore audition routing handoff";

bool handoffFunctionsAvailable(const reaper_plugin_info_t& api) {
    return reaperapi::fetch<reaperapi::GetProjExtState>(api) != nullptr &&
           reaperapi::fetch<reaperapi::SetProjExtState>(api) != nullptr &&
           reaperapi::fetch<reaperapi::Undo_BeginBlock2>(api) != nullptr &&
           reaperapi::fetch<reaperapi::Undo_EndBlock2>(api) != nullptr;
}

bool failed(const NativeOperation& operation, const char* what) {
    logToReaper(&operation.api(), std::string("Tonvik: audition routing hand-off: ") + what + "\n");
    return false;
}

bool holdsTrack(const RoutingProjectState& routing, const std::string& key) {
    return std::any_of(routing.begin(), routing.end(),
                       [&](const RouteTrackState& entry) { return entry.trackKey == key; });
}

struct PreparedHandoff {
    AuditionRoutingRestoreMarker marker;
    RoutingSnapshot snapshot;
    RoutingProjectState handoffRouting;
};

// The record of the hand-off and the routing it writes, read before the project changes:
// only the audition tracks' own setup is written here. The audition tracks exist before the
// routing is read, so the saved routing holds them.
std::optional<PreparedHandoff> prepareHandoff(const NativeOperation& operation,
                                              const ResolvedListenWindow& window) {
    const reaper_plugin_info_t& api = operation.api();
    HostAdapter* adapter = operation.adapter();
    MediaTrack* a = ensureAuditionTrack(api, AuditionTrack::A, adapter);
    MediaTrack* b = a == nullptr || !operation.current()
                        ? nullptr
                        : ensureAuditionTrack(api, AuditionTrack::B, adapter);
    if (b == nullptr || !operation.current()) {
        return std::nullopt;
    }
    std::string guidA = readTrackGuid(api, a, adapter);
    std::string guidB = guidA.empty() ? std::string() : readTrackGuid(api, b, adapter);
    if (guidB.empty() || !operation.current()) {
        return std::nullopt;
    }
    std::optional<RoutingProjectState> live = snapshotLiveRouting(operation);
    // A routing without the audition tracks just made sure of was read short.
    if (!live || !holdsTrack(*live, guidA) || !holdsTrack(*live, guidB)) {
        return std::nullopt;
    }
    AuditionRoutingRestoreMarker marker{
        .auditionTrackA = guidA, .auditionTrackB = guidB, .routing = *live, .repeatState = -1};
    marker = withPlaybackSnapshot(api, std::move(marker), window, adapter);
    if (!operation.current() || !marker.cursorCaptured || !marker.rangesCaptured ||
        (marker.repeatState != 0 && marker.repeatState != 1)) {
        return std::nullopt;
    }
    RoutingSnapshot snapshot(std::move(*live), std::move(guidA), std::move(guidB));
    RoutingApplyResult handoff = snapshot.applyAuditionHandoff();
    if (!handoff.success) {
        return std::nullopt;
    }
    return PreparedHandoff{std::move(marker), std::move(snapshot), std::move(handoff.routing)};
}

// A damaged record says nothing of the outputs it took. Once the user has given the master
// outputs again, the routing is theirs: a restore keeps what is live and disconnects the
// audition tracks. None while the master still has none, or the routing cannot be read.
std::optional<RoutingSnapshot> routingGivenBackByTheUser(const NativeOperation& operation) {
    std::optional<RoutingProjectState> live = snapshotLiveRouting(operation);
    if (!live || live->empty() || !live->front().master || live->front().hardwareOutputs.empty()) {
        return std::nullopt;
    }
    std::vector<std::string> audition;
    for (const RouteTrackState& entry : *live) {
        if (entry.auditionTrack) {
            audition.push_back(entry.trackKey);
        }
    }
    if (audition.size() > 2) {
        return std::nullopt;
    }
    audition.resize(2);
    return RoutingSnapshot(std::move(*live), std::move(audition[0]), std::move(audition[1]));
}

// Whether the routing counts as restored; none when the restore must stop here. A routing
// already back adds no undo point.
std::optional<bool> restoreHandoffRouting(const NativeOperation& operation,
                                          const RoutingSnapshot& snapshot) {
    const std::optional<RoutingProjectState> live = snapshotLiveRouting(operation);
    if (!live) {
        return std::nullopt;
    }
    if (snapshot.restoredInvariantHolds(*live)) {
        return true;
    }
    if (!beginUndo(operation)) {
        return std::nullopt;
    }
    const bool written =
        operation.current() && applyLiveRoutingState(operation, snapshot.restore(*live), false);
    endUndoInOpenProject(*operation.reaper(), operation.project(), kRestoreUndo);
    if (!operation.current()) {
        return std::nullopt;
    }
    const std::optional<RoutingProjectState> after = snapshotLiveRouting(operation);
    return written && after && snapshot.restoredInvariantHolds(*after);
}

} // namespace

void ReaperHostAdapter::holdHandoff(const RoutingSnapshot& snapshot, ReaProject* project) {
    handoffSnapshot_ = std::make_unique<RoutingSnapshot>(snapshot);
    handoffProject_ = project;
    noteHeldProject(project);
}

void ReaperHostAdapter::dropHandoff() {
    handoffSnapshot_.reset();
    handoffProject_ = nullptr;
}

// The marker's bytes are kept under a key of its own before anything may clear it, and every
// restore that meets it says so. Without the hand-off in memory nothing says what the outputs
// were: the marker stays, and so does the failure, until the user has given the master its
// outputs back.
std::optional<RoutingSnapshot>
ReaperHostAdapter::restorableOverDamagedMarker(const NativeOperation& operation,
                                               const std::string& damagedText,
                                               std::optional<RoutingSnapshot> held) {
    if (!keepUnreadableRecord(operation, kAuditionRestoreMarkerKey, damagedText,
                              "The audition restore record")) {
        failed(operation, "the restore record is damaged and could not be kept");
        return std::nullopt;
    }
    if (!held) {
        held = routingGivenBackByTheUser(operation);
    }
    if (!operation.current()) {
        return std::nullopt;
    }
    if (!held) {
        failed(operation, "the restore record is damaged; the outputs are not restored");
    }
    return held;
}

bool ReaperHostAdapter::applyAuditionRoutingHandoff(const ResolvedListenWindow& window) {
    dropWorkOfClosedProjects();
    const NativeOperation operation(api_, this);
    if (operation.project() == nullptr || !handoffFunctionsAvailable(api_) ||
        !operation.current()) {
        return false;
    }
    if (!loadedPair_.loaded || handoffSnapshot_ != nullptr) {
        return failed(operation, "no pair loaded, or a hand-off is held already");
    }
    const bool recorded = readAuditionRoutingRestoreMarker(operation).recorded();
    if (!operation.current() || recorded) {
        return failed(operation, "the project records a hand-off that was never restored");
    }
    if (!retainedMedia_.window || !sameResolvedListenWindow(*retainedMedia_.window, window)) {
        return failed(operation, "the renders are not of this Listen window");
    }
    const std::optional<PreparedHandoff> prepared = prepareHandoff(operation, window);
    if (!prepared) {
        return failed(operation, "the routing or playback could not be read, or the master "
                                 "has no hardware output");
    }
    holdHandoff(prepared->snapshot, operation.project());
    const bool saved = saveAuditionRoutingRestoreMarker(operation, prepared->marker);
    if (!operation.current()) {
        return false;
    }
    // No track loses an output before the project holds a record that names it: the marker
    // must read back as it was meant.
    const bool recordedWhole =
        saved && readAuditionRoutingRestoreMarker(operation).marker == prepared->marker;
    if (!operation.current()) {
        return false;
    }
    if (!recordedWhole) {
        dropHandoff();
        if (saved) {
            clearAuditionRoutingRestoreMarker(operation); // nothing was handed off yet
        }
        return failed(operation, "the restore marker could not be saved");
    }
    if (!beginUndo(operation)) {
        return false;
    }
    const bool written =
        operation.current() && applyLiveRoutingState(operation, prepared->handoffRouting, true) &&
        operation.current() && applyLoadedAuditionCandidateGains(ProbeCandidateSide::A) &&
        operation.current() && prepareAuditionPlayback(api_, window, this);
    endUndoInOpenProject(*this, operation.project(), kApplyUndo);
    if (written && operation.current()) {
        const std::optional<RoutingProjectState> live = snapshotLiveRouting(operation);
        if (live && prepared->snapshot.invariantHolds(*live)) {
            return true;
        }
    }
    failed(operation, "not verified; restoring");
    restoreAuditionRoutingHandoff();
    return false;
}

bool ReaperHostAdapter::restoreAuditionRoutingHandoff() {
    dropWorkOfClosedProjects();
    const NativeOperation operation(api_, this);
    if (operation.project() == nullptr || !handoffFunctionsAvailable(api_) ||
        !operation.current()) {
        return false;
    }
    // The user must return to the hand-off's project first.
    if (handoffSnapshot_ != nullptr && handoffProject_ != operation.project()) {
        return failed(operation, "held by another project");
    }
    std::optional<RoutingSnapshot> chosen;
    if (handoffSnapshot_ != nullptr) {
        chosen = *handoffSnapshot_;
    }
    // A stage a crashed session left bypassed is given back first, so that the routing
    // restore's undo point holds both; a stage that cannot be given back keeps its record and
    // does not keep the routing from its restore.
    const std::optional<bool> stageGivenBack = giveBackStaleNormGainBypass(operation);
    // What an interrupted winner apply wrote over goes back before the earlier records'.
    const std::optional<bool> winnerGivenBack = giveBackStaleWinnerApply(operation);
    // So are the values and the gain a crashed live preview left in the project.
    const std::optional<bool> valuesGivenBack = giveBackStaleLivePreview(operation, kRestoreUndo);
    // And the values candidates were written over and the render settings a render had taken
    // over when the session crashed.
    const std::optional<bool> candidateValuesGivenBack = giveBackStaleCandidateValues(operation);
    const std::optional<bool> settingsGivenBack = giveBackStaleRenderSettings(operation);
    // Nothing stale found counts as all given back.
    const bool staleFound = stageGivenBack || winnerGivenBack || valuesGivenBack ||
                            candidateValuesGivenBack || settingsGivenBack;
    const bool staleGivenBack = stageGivenBack.value_or(true) && winnerGivenBack.value_or(true) &&
                                valuesGivenBack.value_or(true) &&
                                candidateValuesGivenBack.value_or(true) &&
                                settingsGivenBack.value_or(true);
    const AuditionRoutingRestoreMarkerRead read = readAuditionRoutingRestoreMarker(operation);
    if (!operation.current()) {
        return false;
    }
    const std::optional<AuditionRoutingRestoreMarker>& marker = read.marker;
    // What the project recorded wins over memory.
    if (marker) {
        chosen = routingSnapshotOf(*marker);
    }
    if (read.status == AuditionRoutingRestoreMarkerRead::Status::damaged) {
        chosen = restorableOverDamagedMarker(operation, read.damagedText, std::move(chosen));
        if (!chosen) {
            return false;
        }
    }
    if (!chosen) {
        return staleFound && staleGivenBack;
    }
    holdHandoff(*chosen, operation.project());
    const std::optional<bool> routingRestored = restoreHandoffRouting(operation, *chosen);
    if (!routingRestored) {
        return failed(operation, "the routing could not be restored");
    }
    const bool playbackRestored = !marker || restoreAuditionPlaybackState(api_, *marker, this);
    if (!operation.current() || !*routingRestored || !playbackRestored ||
        !clearAuditionRoutingRestoreMarker(operation)) {
        return failed(operation, "not restored completely; the record stays");
    }
    dropHandoff();
    return staleGivenBack;
}

} // namespace tonvik
