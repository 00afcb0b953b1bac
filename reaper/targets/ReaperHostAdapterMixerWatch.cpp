// The mixer watch: the first track or send control that moved since the previous call.

#include "reaper/NativeOperation.h"
#include "reaper/ReaperHostAdapter.h"
#include "reaper/ReaperObjectReaders.h"
#include "reaper/ReaperValueText.h"
#include "reaper/audition/ReaperAuditionTrack.h"
#include "reaper/targets/ReaperMixerWatch.h"
#include "reaper/targets/ReaperMixerWatchLayout.h"
#include "reaper/targets/ReaperTargetNames.h"

#include <cmath>
#include <numeric>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

namespace tonvik {

namespace {

// A move of a millionth or less is rounding, not the user.
constexpr double kMoveThreshold = 1e-6;

constexpr TargetKind kTrackKinds[] = {TargetKind::trackVolume, TargetKind::trackPan,
                                      TargetKind::trackPhaseInvert};
constexpr TargetKind kSendKinds[] = {TargetKind::sendVolume, TargetKind::sendPan,
                                     TargetKind::sendPhaseInvert};

// One track's controls, its sends' after its own; false when the project moved meanwhile.
bool appendTrackControls(const NativeOperation& operation, MediaTrack* track, bool master,
                         std::vector<ObservedMixerControl>& controls) {
    for (const TargetKind kind : kTrackKinds) {
        if (!appendTrackControl(operation, track, master, kind, controls)) {
            return false;
        }
    }
    const auto numSends = reaperapi::fetch<reaperapi::GetTrackNumSends>(operation.api());
    const int sends = numSends(track, reaperapi::kTrackSends);
    if (!operation.current()) {
        return false;
    }
    for (int send = 0; send < sends; ++send) {
        for (const TargetKind kind : kSendKinds) {
            if (!appendSendControl(operation, track, send, kind, controls)) {
                return false;
            }
        }
    }
    return true;
}

CapturedTarget capturedControl(const ObservedMixerControl& control) {
    CapturedTarget target;
    target.identity = control.identity;
    target.stableId = control.stableId;
    target.trackName = control.trackName;
    target.controlName = control.controlName;
    target.controlDetail = control.controlDetail;
    return target;
}

bool movedBeyondRounding(double before, double now) {
    return std::isfinite(before) && std::isfinite(now) && std::fabs(now - before) > kMoveThreshold;
}

// The first control of the snapshot whose value moved from the one its stable id had in the
// previous snapshot; null when none did.
const ObservedMixerControl* firstMovedControl(const std::vector<ObservedMixerControl>& previous,
                                              const std::vector<ObservedMixerControl>& now) {
    std::unordered_map<std::string, double> before;
    for (const ObservedMixerControl& control : previous) {
        before.emplace(control.stableId, control.value);
    }
    for (const ObservedMixerControl& control : now) {
        const auto seen = before.find(control.stableId);
        if (seen != before.end() && movedBeyondRounding(seen->second, control.value)) {
            return &control;
        }
    }
    return nullptr;
}

// The places of the controls automation can move: those of the tracks with an envelope.
std::vector<std::size_t> automatedControls(const std::vector<ObservedMixerControl>& controls,
                                           const MixerWatchLayout& layout) {
    std::unordered_set<MediaTrack*> tracks;
    for (const WatchedMixerTrack& track : layout.tracks) {
        if (track.automated) {
            tracks.insert(track.track);
        }
    }
    std::vector<std::size_t> places;
    for (std::size_t k = 0; k < controls.size(); ++k) {
        if (tracks.contains(controls[k].track)) {
            places.push_back(k);
        }
    }
    return places;
}

// For each control, the place of the first control with the same stable id.
std::vector<std::size_t> firstPlacesOfIds(const std::vector<ObservedMixerControl>& controls) {
    std::unordered_map<std::string_view, std::size_t> first;
    first.reserve(controls.size());
    std::vector<std::size_t> places;
    places.reserve(controls.size());
    for (std::size_t k = 0; k < controls.size(); ++k) {
        places.push_back(first.try_emplace(controls[k].stableId, k).first->second);
    }
    return places;
}

} // namespace

// The control read again as a walk reads it, for its names as they are now: a target without a
// stable id when its track has no GUID text; none when the project moved meanwhile.
std::optional<CapturedTarget>
ReaperHostAdapter::readMovedMixerControl(const NativeOperation& operation,
                                         const ObservedMixerControl& control) {
    std::vector<ObservedMixerControl> now;
    const bool read =
        control.send < 0
            ? appendTrackControl(operation, control.track, control.master, control.identity.kind,
                                 now)
            : appendSendControl(operation, control.track, control.send, control.identity.kind, now);
    if (!read) {
        return std::nullopt;
    }
    return now.empty() ? CapturedTarget{} : capturedControl(now.front());
}

bool appendTrackControl(const NativeOperation& operation, MediaTrack* track, bool master,
                        TargetKind kind, std::vector<ObservedMixerControl>& controls) {
    const reaper_plugin_info_t& api = operation.api();
    const std::string guid = trackGuidOrMasterFallback(api, track, master, operation.adapter());
    if (!operation.current()) {
        return false;
    }
    if (guid.empty()) {
        return true;
    }
    ObservedMixerControl control;
    control.identity.kind = kind;
    control.identity.trackGuid = guid;
    control.stableId = stableTargetId(control.identity);
    control.trackName = readTrackName(api, track);
    if (control.trackName.empty() && master) {
        control.trackName = "Master";
    }
    control.controlName = targetKindName(kind);
    control.controlDetail = control.controlName;
    control.value = operation.current() ? readTrackInfoValue(api, track, trackValueKey(kind)) : 0.0;
    if (!operation.current()) {
        return false;
    }
    control.track = track;
    control.master = master;
    controls.push_back(std::move(control));
    return true;
}

bool appendSendControl(const NativeOperation& operation, MediaTrack* track, int send,
                       TargetKind kind, std::vector<ObservedMixerControl>& controls) {
    const reaper_plugin_info_t& api = operation.api();
    const std::string source = readTrackGuid(api, track, operation.adapter());
    if (!operation.current()) {
        return false;
    }
    if (source.empty()) {
        return true;
    }
    const std::string destination = sendDestinationTrackGuid(api, track, send, operation.adapter());
    ObservedMixerControl control;
    control.identity.kind = kind;
    control.identity.send = SendAddress{{source, destination, send}};
    control.stableId = stableTargetId(control.identity);
    control.trackName = operation.current() ? readTrackName(api, track) : "";
    control.controlName = targetKindName(kind);
    const std::string sendName =
        operation.current() ? sendDisplayName(api, track, send, operation.adapter()) : "";
    control.controlDetail = sendControlDetail(send, sendName, destination.empty());
    control.value =
        operation.current() ? readSendInfoValue(api, track, send, sendValueKey(kind)) : 0.0;
    if (!operation.current()) {
        return false;
    }
    control.track = track;
    control.send = send;
    controls.push_back(std::move(control));
    return true;
}

std::optional<std::vector<ObservedMixerControl>>
snapshotNativeMixerControls(const NativeOperation& operation) {
    const reaper_plugin_info_t& api = operation.api();
    const auto countTracks = reaperapi::fetch<reaperapi::CountTracks>(api);
    const auto getTrack = reaperapi::fetch<reaperapi::GetTrack>(api);
    const auto getMaster = reaperapi::fetch<reaperapi::GetMasterTrack>(api);
    std::vector<ObservedMixerControl> controls;
    if (countTracks == nullptr || getTrack == nullptr || getMaster == nullptr ||
        reaperapi::fetch<reaperapi::GetTrackNumSends>(api) == nullptr) {
        return controls;
    }
    if (!operation.current()) {
        return std::nullopt;
    }
    MediaTrack* master = getMaster(operation.project());
    if (!operation.current() ||
        (master != nullptr && !appendTrackControls(operation, master, true, controls))) {
        return std::nullopt;
    }
    const int count = countTracks(operation.project());
    if (!operation.current()) {
        return std::nullopt;
    }
    for (int index = 0; index < count; ++index) {
        MediaTrack* track = getTrack(operation.project(), index);
        const bool skipped =
            !operation.current() || track == nullptr || isAuditionTrack(api, track);
        if (!operation.current()) {
            return std::nullopt;
        }
        if (!skipped && !appendTrackControls(operation, track, false, controls)) {
            return std::nullopt;
        }
    }
    return controls;
}

std::optional<std::vector<double>>
nativeMixerValuesNow(const NativeOperation& operation,
                     const std::vector<ObservedMixerControl>& controls,
                     const std::vector<std::size_t>& places) {
    const reaper_plugin_info_t& api = operation.api();
    std::vector<double> values;
    values.reserve(places.size());
    for (const std::size_t place : places) {
        const ObservedMixerControl& control = controls[place];
        const TargetKind kind = control.identity.kind;
        values.push_back(
            control.send < 0
                ? readTrackInfoValue(api, control.track, trackValueKey(kind))
                : readSendInfoValue(api, control.track, control.send, sendValueKey(kind)));
        if (!operation.current()) {
            return std::nullopt;
        }
    }
    return values;
}

bool ReaperHostAdapter::mixerMayMoveUnedited() {
    const auto playState = reaperapi::fetch<reaperapi::GetPlayState>(api_);
    return playState == nullptr || (playState() & reaperapi::kPlayStatePlaying) != 0;
}

bool ReaperHostAdapter::beginNativeMixerTargetWatch() {
    const NativeOperation operation(api_, this);
    mixerWatchKey_ = resolutionKey(true);
    mixerWatch_ =
        snapshotNativeMixerControls(operation).value_or(std::vector<ObservedMixerControl>());
    mixerWatchFirstOf_ = firstPlacesOfIds(mixerWatch_);
    keepMixerWatchLayout(readMixerWatchLayout(operation));
    return !mixerWatch_.empty();
}

void ReaperHostAdapter::keepMixerWatchLayout(std::optional<MixerWatchLayout> layout) {
    mixerWatchTracks_ = std::move(layout);
    if (mixerWatchTracks_) {
        mixerWatchAutomated_ = automatedControls(mixerWatch_, *mixerWatchTracks_);
        return;
    }
    // Without its tracks any control may be one automation moves.
    mixerWatchAutomated_.resize(mixerWatch_.size());
    std::iota(mixerWatchAutomated_.begin(), mixerWatchAutomated_.end(), std::size_t{0});
}

void ReaperHostAdapter::forgetMixerWatchWalk() {
    mixerWatchKey_.reset();
    keepMixerWatchLayout(std::nullopt);
}

// Compares with the previous call, not with the watch's beginning. A walk the project moved
// under keeps the previous snapshot. The watch's key (the targets' key with REAPER's live
// change count, which no write of the run's own is taken out of) stands exactly while no track,
// send or name can have moved: REAPER moves the project's change count at every fader, pan,
// phase or send edit and at every track or send added, removed or renamed. Under the key of the
// previous call nothing more is read, as a walk would find every control where it was; only while
// the transport plays, when automation may move a control without an edit, are the values of the
// controls on tracks with an envelope read again. After an edit that left every track and send
// where it was, the values are read and no control is found again; the one that moved is read
// anew, so that it carries its names as they are now.
std::optional<CapturedTarget> ReaperHostAdapter::captureChangedNativeMixerTarget() {
    if (mixerWatch_.empty()) {
        return std::nullopt;
    }
    const NativeOperation operation(api_, this);
    const bool unedited = mixerMayMoveUnedited();
    std::optional<std::string> key = resolutionKey(true);
    const bool standing = key && key == mixerWatchKey_;
    if (standing && !unedited) {
        return std::nullopt;
    }
    if (standing) {
        return capturePlayedMixerTarget(operation);
    }
    std::optional<MixerWatchLayout> layout = readMixerWatchLayout(operation);
    if (layout && mixerWatchTracks_ && sameMixerControls(*mixerWatchTracks_, *layout)) {
        return captureMovedInPlace(operation, std::move(key), std::move(*layout));
    }
    std::optional<std::vector<ObservedMixerControl>> snapshot =
        snapshotNativeMixerControls(operation);
    if (!snapshot) {
        forgetMixerWatchWalk();
        return std::nullopt;
    }
    std::optional<CapturedTarget> moved;
    if (const ObservedMixerControl* control = firstMovedControl(mixerWatch_, *snapshot)) {
        moved = readMovedMixerControl(operation, *control);
        if (!moved) {
            forgetMixerWatchWalk();
            return std::nullopt;
        }
    }
    mixerWatchKey_ = std::move(key);
    mixerWatch_ = std::move(*snapshot);
    mixerWatchFirstOf_ = firstPlacesOfIds(mixerWatch_);
    keepMixerWatchLayout(std::move(layout));
    return moved && !moved->stableId.empty() ? moved : std::nullopt;
}

// Over the same tracks and sends a walk would find every control at its place with its stable
// id: only the values are read, each compared with the stored value of the first control of its
// id, as with a walk's snapshot.
std::optional<CapturedTarget>
ReaperHostAdapter::captureMovedInPlace(const NativeOperation& operation,
                                       std::optional<std::string> key, MixerWatchLayout layout) {
    std::vector<std::size_t> every(mixerWatch_.size());
    std::iota(every.begin(), every.end(), std::size_t{0});
    const std::optional<std::vector<double>> values =
        nativeMixerValuesNow(operation, mixerWatch_, every);
    if (!values) {
        forgetMixerWatchWalk();
        return std::nullopt;
    }
    std::optional<std::size_t> movedAt;
    for (std::size_t k = 0; k < values->size() && !movedAt; ++k) {
        if (movedBeyondRounding(mixerWatch_[mixerWatchFirstOf_[k]].value, (*values)[k])) {
            movedAt = k;
        }
    }
    std::optional<CapturedTarget> moved;
    if (movedAt) {
        moved = readMovedMixerControl(operation, mixerWatch_[*movedAt]);
        if (!moved) {
            forgetMixerWatchWalk();
            return std::nullopt;
        }
    }
    for (std::size_t k = 0; k < values->size(); ++k) {
        mixerWatch_[k].value = (*values)[k];
    }
    mixerWatchKey_ = std::move(key);
    keepMixerWatchLayout(std::move(layout));
    return moved && !moved->stableId.empty() ? moved : std::nullopt;
}

// Under the standing key the controls stand where they were: only the values automation can
// move are read, and compared in place.
std::optional<CapturedTarget>
ReaperHostAdapter::capturePlayedMixerTarget(const NativeOperation& operation) {
    const std::optional<std::vector<double>> values =
        nativeMixerValuesNow(operation, mixerWatch_, mixerWatchAutomated_);
    if (!values) {
        forgetMixerWatchWalk();
        return std::nullopt;
    }
    const ObservedMixerControl* moved = nullptr;
    for (std::size_t k = 0; k < values->size(); ++k) {
        ObservedMixerControl& control = mixerWatch_[mixerWatchAutomated_[k]];
        if (moved == nullptr && std::isfinite(control.value) && std::isfinite((*values)[k]) &&
            std::fabs((*values)[k] - control.value) > kMoveThreshold) {
            moved = &control;
        }
        control.value = (*values)[k];
    }
    if (moved == nullptr) {
        return std::nullopt;
    }
    std::optional<CapturedTarget> captured = readMovedMixerControl(operation, *moved);
    if (!captured) {
        forgetMixerWatchWalk();
    }
    return captured && !captured->stableId.empty() ? captured : std::nullopt;
}

} // namespace tonvik
