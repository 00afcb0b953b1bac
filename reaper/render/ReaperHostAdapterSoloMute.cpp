// Writing a recorded solo/mute fingerprint back to the tracks. A write that fails half way
// is undone, or what it could not undo is kept as the pending solo/mute restore, which the
// pending-edit restore finishes in its own project only.

#include "reaper/NativeOperation.h"
#include "reaper/ReaperHostAdapter.h"
#include "reaper/ReaperLookup.h"
#include "reaper/ReaperObjectReaders.h"

#include <algorithm>

namespace tonvik {

namespace {

// A fingerprint entry whose key starts with this is refused by canRestoreProjectSoloMute, whose
// lookup needs a track GUID.
constexpr std::string_view kTrackSlotKeyPrefix = "TRACK_SLOT:";

// Keys are compared position by position, so the same tracks in another order, or one track more
// or fewer, count as different.
bool sameKeys(const std::vector<RenderRelevantTrackMixState>& a,
              const std::vector<RenderRelevantTrackMixState>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](const auto& x, const auto& y) { return x.key == y.key; });
}

} // namespace

bool ReaperHostAdapter::canRestoreProjectSoloMute(
    const std::vector<RenderRelevantTrackMixState>& fingerprint) {
    const NativeOperation operation(api_, this);
    if (fingerprint.empty() || !operation.current() || auditionRoutingHandoffActive() ||
        staleAuditionRecoveryRequired() || !operation.current()) {
        return false;
    }
    // The live project must show the same tracks in the same order as the fingerprint, or the
    // write would leave some out or look for tracks that are gone.
    if (!sameKeys(renderRelevantProjectStateFingerprint(), fingerprint)) {
        return false;
    }
    for (const RenderRelevantTrackMixState& entry : fingerprint) {
        // The cast turns a negative solo into a huge number, so -1 is refused just as 3 is; only
        // 0, 1 and 2 pass.
        if (entry.key.empty() || entry.key.starts_with(kTrackSlotKeyPrefix) ||
            findTrackByGuid(api_, entry.key, this) == nullptr || !operation.current() ||
            static_cast<std::uint32_t>(entry.solo) > 2) {
            return false;
        }
    }
    return reaperapi::fetch<reaperapi::GetMediaTrackInfo_Value>(api_) != nullptr &&
           reaperapi::fetch<reaperapi::SetMediaTrackInfo_Value>(api_) != nullptr;
}

// Every entry is written even after one failed, so that as much as possible is in place;
// a lost guard stops at once.
bool ReaperHostAdapter::writeSoloMute(const NativeOperation& operation,
                                      const std::vector<RenderRelevantTrackMixState>& fingerprint) {
    bool written = true;
    for (const RenderRelevantTrackMixState& entry : fingerprint) {
        MediaTrack* track = findTrackByGuid(api_, entry.key, this);
        if (!operation.current()) {
            return false;
        }
        const bool mute =
            track != nullptr && writeTrackInfoValue(api_, track, "B_MUTE", entry.mute ? 1.0 : 0.0);
        if (!operation.current()) {
            return false;
        }
        // Solo is tried only after the mute write succeeded; a track that is not found skips both
        // and makes the whole write count as failed.
        const bool solo =
            mute && writeTrackInfoValue(api_, track, "I_SOLO", static_cast<double>(entry.solo));
        if (!operation.current()) {
            return false;
        }
        written = written && solo;
    }
    // Reads the project back, so writes that all reported success still count as failed when the
    // tracks do not show the recorded state.
    return written && renderRelevantProjectStateFingerprint() == fingerprint && operation.current();
}

// False means the fingerprint is not in place, even when the earlier state was put back without
// trouble.
bool ReaperHostAdapter::restoreProjectSoloMute(
    const std::vector<RenderRelevantTrackMixState>& fingerprint) {
    const NativeOperation operation(api_, this);
    if (!operation.current() || !canRestoreProjectSoloMute(fingerprint) || !operation.current()) {
        return false;
    }
    const std::vector<RenderRelevantTrackMixState> before = renderRelevantProjectStateFingerprint();
    // With no earlier state to go back to, nothing is written at all.
    if (before.empty()) {
        return false;
    }
    if (writeSoloMute(operation, fingerprint)) {
        pendingSoloMute_.reset();
        pendingSoloMuteProject_ = nullptr;
        return true;
    }
    // Once the operation is no longer current no write-back is tried; the earlier state is only
    // kept for later.
    if (!operation.current() || !writeSoloMute(operation, before)) {
        pendingSoloMute_ = before;
        pendingSoloMuteProject_ = operation.project();
        noteHeldProject(pendingSoloMuteProject_);
    }
    return false;
}

bool ReaperHostAdapter::restorePendingSoloMute() {
    dropWorkOfClosedProjects();
    const NativeOperation operation(api_, this);
    if (!operation.current()) {
        return false;
    }
    if (!pendingSoloMute_) {
        return true;
    }
    if (operation.project() != pendingSoloMuteProject_) {
        return false;
    }
    // A copy is needed: restoreProjectSoloMute clears the pending state on success and may replace
    // it on failure.
    const std::vector<RenderRelevantTrackMixState> pending = *pendingSoloMute_;
    if (restoreProjectSoloMute(pending) && operation.current()) {
        return true;
    }
    // The failed attempt may have stored the half-written state it started from, so the state
    // first owed is put back in its place.
    pendingSoloMute_ = pending;
    pendingSoloMuteProject_ = operation.project();
    noteHeldProject(pendingSoloMuteProject_);
    return false;
}

} // namespace tonvik
