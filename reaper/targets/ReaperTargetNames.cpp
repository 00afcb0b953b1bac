/*
 * Reads a captured target's labels afresh from the project. refreshTargetNames picks the FX, track
 * or send path by the target's kind and lets it work on a copy, which replaces the target only on
 * success. Each path first makes sure of the REAPER functions it needs, notes the adapter's count
 * of unsure lookups, finds the object and then reads its names. The operation is checked between
 * these steps, and a project that moved gives unreadable, never gone.
 */
#include "reaper/targets/ReaperTargetNames.h"

#include "model/NumberText.h"
#include "reaper/NativeOperation.h"
#include "reaper/ReaperHostAdapter.h"
#include "reaper/ReaperLookup.h"
#include "reaper/ReaperObjectReaders.h"

namespace tonvik {

namespace {

constexpr std::size_t kDetailLimit = 511;

} // namespace

std::string limitedControlDetail(std::string text) {
    if (text.size() <= kDetailLimit) {
        return text;
    }
    // text[end] is the first byte to be dropped. If it is a continuation byte (binary 10xxxxxx),
    // the cut would split a character, so it moves back to the lead byte, which is dropped as
    // well. A three-byte character at bytes 510 to 512 makes end go from 511 to 510, leaving 510
    // bytes.
    std::size_t end = kDetailLimit;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0u) == 0x80u) {
        --end;
    }
    text.resize(end);
    return text;
}

// Index 0 with the name "Reverb" and the fallback flag gives "Send 1 / Reverb (slot fallback)".
// The limit is applied last, so a very long name can push the suffix out of the label.
std::string sendControlDetail(int sendIndex, const std::string& sendName, bool slotFallback) {
    std::string detail = "Send " + formatInteger(sendIndex + 1);
    if (!sendName.empty()) {
        detail += " / " + sendName;
    }
    if (slotFallback) {
        detail += " (slot fallback)";
    }
    return limitedControlDetail(std::move(detail));
}

namespace {

// A lookup that found nothing: gone only when it was sure.
TargetNamesRefresh missing(const ReaperHostAdapter& adapter, std::uint64_t unsureBefore) {
    // The earlier number must be taken before the first lookup of the path. If it is still the
    // same, every lookup was sure and the object is gone; if it changed, the failure proves
    // nothing.
    return adapter.unsureLookups() == unsureBefore ? TargetNamesRefresh::gone
                                                   : TargetNamesRefresh::unreadable;
}

// The FX index the address names now, by GUID, else by slot; -1 for none.
int addressedFx(const NativeOperation& operation, ReaperHostAdapter& adapter, MediaTrack* track,
                const FxParameterAddress& address) {
    // An address with a GUID never falls back to its slot, because another FX may sit there by
    // now.
    if (!address.fxGuid.empty()) {
        return findTrackFxSlotByGuid(operation.api(), address.trackGuid, address.fxGuid, &adapter)
            .value_or(-1);
    }
    const int count = reaperapi::fetch<reaperapi::TrackFX_GetCount>(operation.api())(track);
    // Slots count from 0, so with 3 FX slot 2 is the last valid one and slot 3 gives -1.
    return address.fxSlot >= 0 && address.fxSlot < count ? address.fxSlot : -1;
}

TargetNamesRefresh refreshFxNames(const NativeOperation& operation, ReaperHostAdapter& adapter,
                                  CapturedTarget& target) {
    const reaper_plugin_info_t& api = operation.api();
    if (!target.identity.fxParameter) {
        return TargetNamesRefresh::gone;
    }
    const FxParameterAddress& address = *target.identity.fxParameter;
    // Checked before any lookup, because addressedFx calls TrackFX_GetCount without a null check
    // and a missing function must not look like a missing FX.
    if (reaperapi::fetch<reaperapi::GetTrackName>(api) == nullptr ||
        reaperapi::fetch<reaperapi::TrackFX_GetCount>(api) == nullptr ||
        reaperapi::fetch<reaperapi::TrackFX_GetFXName>(api) == nullptr ||
        reaperapi::fetch<reaperapi::TrackFX_GetParamName>(api) == nullptr) {
        return TargetNamesRefresh::unreadable;
    }
    const std::uint64_t unsureBefore = adapter.unsureLookups();
    MediaTrack* track = findTrackByGuid(api, address.trackGuid, &adapter);
    if (!operation.current()) {
        return TargetNamesRefresh::unreadable;
    }
    // A missing track and a missing FX both end as -1, so missing() judges the two lookups
    // together.
    const int fx = track == nullptr ? -1 : addressedFx(operation, adapter, track, address);
    if (!operation.current()) {
        return TargetNamesRefresh::unreadable;
    }
    if (fx < 0) {
        return missing(adapter, unsureBefore);
    }
    const std::string trackName = readTrackName(api, track);
    const bool wet = target.identity.kind == TargetKind::fxWet;
    // The project is checked before each read, so the track pointer is not used once it may be
    // stale. A Wet target skips this read because its name is fixed.
    const std::string parameterName =
        operation.current() && !wet ? readParamName(api, track, fx, address.parameterIndex) : "";
    const std::string fxName = operation.current() ? readFxName(api, track, fx) : "";
    // REAPER names every track and FX; an empty answer is a read that failed.
    if (!operation.current() || trackName.empty() || fxName.empty()) {
        return TargetNamesRefresh::unreadable;
    }
    target.trackName = trackName;
    // An empty parameter name is tolerated, unlike an empty track or FX name, and gets a general
    // label. An FX called "Delay" with a Wet target gives the detail "Delay / Wet".
    target.controlName = wet ? "Wet" : parameterName.empty() ? "FX parameter" : parameterName;
    target.controlDetail = limitedControlDetail(fxName + " / " + target.controlName);
    return TargetNamesRefresh::refreshed;
}

TargetNamesRefresh refreshTrackNames(const NativeOperation& operation, ReaperHostAdapter& adapter,
                                     CapturedTarget& target) {
    const reaper_plugin_info_t& api = operation.api();
    if (!target.identity.trackGuid) {
        return TargetNamesRefresh::gone;
    }
    const std::string& guid = *target.identity.trackGuid;
    if (reaperapi::fetch<reaperapi::GetTrackName>(api) == nullptr) {
        return TargetNamesRefresh::unreadable;
    }
    const std::uint64_t unsureBefore = adapter.unsureLookups();
    MediaTrack* track = findTrackByGuid(api, guid, &adapter);
    if (!operation.current()) {
        return TargetNamesRefresh::unreadable;
    }
    if (track == nullptr) {
        return missing(adapter, unsureBefore);
    }
    std::string trackName = readTrackName(api, track);
    // Only the master may answer with an empty name, and it is then labelled "Master". For any
    // other track an empty name counts as a failed read.
    if (!operation.current() || (trackName.empty() && guid != kMasterTrackKey)) {
        return TargetNamesRefresh::unreadable;
    }
    target.trackName = trackName.empty() ? "Master" : trackName;
    target.controlName = targetKindName(target.identity.kind);
    target.controlDetail = target.controlName;
    return TargetNamesRefresh::refreshed;
}

TargetNamesRefresh refreshSendNames(const NativeOperation& operation, ReaperHostAdapter& adapter,
                                    CapturedTarget& target) {
    const reaper_plugin_info_t& api = operation.api();
    if (!target.identity.send) {
        return TargetNamesRefresh::gone;
    }
    // Not const, because a destination found below is written back into the target's address.
    MixerSendAddress& address = *target.identity.send;
    if (reaperapi::fetch<reaperapi::GetTrackName>(api) == nullptr ||
        reaperapi::fetch<reaperapi::GetSetTrackSendInfo>(api) == nullptr) {
        return TargetNamesRefresh::unreadable;
    }
    const std::uint64_t unsureBefore = adapter.unsureLookups();
    MediaTrack* track = findTrackByGuid(api, address.trackGuid, &adapter);
    // The slot is resolved only for a track that was found in an unmoved project. A missing track
    // therefore leaves the send empty and is judged by missing() like a missing send.
    const std::optional<std::int32_t> send = operation.current() && track != nullptr
                                                 ? resolveSendSlot(api, address, &adapter)
                                                 : std::nullopt;
    if (!operation.current()) {
        return TargetNamesRefresh::unreadable;
    }
    if (!send) {
        return missing(adapter, unsureBefore);
    }
    const std::int32_t slot = send.value();
    // A target stored by slot alone learns its destination and so its stable id.
    std::string destination = address.destinationTrackGuid;
    if (destination.empty()) {
        destination = sendDestinationTrackGuid(api, track, slot, &adapter);
    }
    const std::string trackName = operation.current() ? readTrackName(api, track) : "";
    const std::string sendName =
        operation.current() ? sendDisplayName(api, track, slot, &adapter) : "";
    if (!operation.current() || trackName.empty() || sendName.empty()) {
        return TargetNamesRefresh::unreadable;
    }
    // The address changes only after all reads have succeeded. The stable id is computed from the
    // identity, so it must come after the new destination is in place.
    if (address.destinationTrackGuid.empty() && !destination.empty()) {
        address.destinationTrackGuid = destination;
        target.stableId = stableTargetId(target.identity);
    }
    target.trackName = trackName;
    target.controlName = targetKindName(target.identity.kind);
    // Uses the address as updated above: the fallback suffix appears only if the destination is
    // still unknown.
    target.controlDetail = sendControlDetail(slot, sendName, address.destinationTrackGuid.empty());
    return TargetNamesRefresh::refreshed;
}

} // namespace

TargetNamesRefresh refreshTargetNames(const NativeOperation& operation, ReaperHostAdapter& adapter,
                                      CapturedTarget& target) {
    // The paths write to this copy, so any outcome other than refreshed leaves the caller's target
    // as it was.
    CapturedTarget refreshed = target;
    TargetNamesRefresh outcome = TargetNamesRefresh::gone;
    switch (refreshed.identity.kind) {
    case TargetKind::fxParameter:
    case TargetKind::fxWet:
        outcome = refreshFxNames(operation, adapter, refreshed);
        break;
    case TargetKind::trackVolume:
    case TargetKind::trackPan:
    case TargetKind::trackPhaseInvert:
        outcome = refreshTrackNames(operation, adapter, refreshed);
        break;
    // Every kind not listed above is taken as a send. A new kind that is not one needs its own
    // case, or it ends as gone for lack of a send address.
    default:
        outcome = refreshSendNames(operation, adapter, refreshed);
        break;
    }
    if (outcome == TargetNamesRefresh::refreshed) {
        target = std::move(refreshed);
    }
    return outcome;
}

} // namespace tonvik
