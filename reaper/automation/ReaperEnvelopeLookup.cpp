/*
 * Turns a target's identity into pointers to envelopes that REAPER holds now. FX kinds resolve to
 * a parameter and ask for its one envelope; track and send kinds go from GUID to track, for sends
 * on to a slot, and then try three chunk tags in order. One public lookup returns the existing
 * envelopes of the control, the other two pick a single one for candidate values. All share the
 * caller's NativeOperation, and a lookup during which it lapses yields no envelope, so callers
 * should check it before reading an empty result as "none exist".
 */
#include "reaper/automation/ReaperEnvelopeLookup.h"

#include "reaper/NativeOperation.h"
#include "reaper/ReaperLookup.h"
#include "reaper/automation/ReaperEnvelope.h"

#include <array>
#include <string>

namespace tonvik {

namespace {

using EnvelopeTags = std::array<const char*, 3>;
// The order is a precedence: automationEnvelope takes the first envelope in it that holds
// automation. The leading "<" is part of the name handed to REAPER.
constexpr EnvelopeTags kVolumeTags = {"<VOLENV", "<VOLENV2", "<VOLENV3"};
constexpr EnvelopeTags kPanTags = {"<PANENV", "<PANENV2", "<PANENV3"};

// Whether the envelope is one of the track's; taken on trust when REAPER cannot list them.
bool listedOnTrack(const NativeOperation& operation, MediaTrack* track, TrackEnvelope* envelope) {
    const auto count = reaperapi::fetch<reaperapi::CountTrackEnvelopes>(operation.api());
    const auto get = reaperapi::fetch<reaperapi::GetTrackEnvelope>(operation.api());
    if (count == nullptr || get == nullptr) {
        return true;
    }
    const int envelopes = count(track);
    // A lapsed operation ends the loop, and the answer is then false: the envelope counts as not
    // listed.
    for (int index = 0; index < envelopes && operation.current(); ++index) {
        TrackEnvelope* listed = get(track, index);
        if (operation.current() && listed == envelope) {
            return true;
        }
    }
    return false;
}

// Tries the track info query first and the lookup by chunk name second. A pointer from the first
// that is not listed on the track is not returned; it leads on to the second.
TrackEnvelope* trackEnvelopeByChunk(const NativeOperation& operation, MediaTrack* track,
                                    const char* tag) {
    const auto getSet = reaperapi::fetch<reaperapi::GetSetMediaTrackInfo>(operation.api());
    const auto byName = reaperapi::fetch<reaperapi::GetTrackEnvelopeByChunkName>(operation.api());
    if (getSet != nullptr) {
        // The null last argument makes this a read. For the second volume tag the name is
        // "P_ENV:<VOLENV2"; the temporary string lives until the call has returned.
        auto* envelope = static_cast<TrackEnvelope*>(
            getSet(track, (std::string("P_ENV:") + tag).c_str(), nullptr));
        if (!operation.current()) {
            return nullptr;
        }
        if (envelope != nullptr && listedOnTrack(operation, track, envelope)) {
            return operation.current() ? envelope : nullptr;
        }
    }
    if (byName == nullptr || !operation.current()) {
        return nullptr;
    }
    TrackEnvelope* envelope = byName(track, tag);
    if (envelope == nullptr || !operation.current()) {
        return nullptr;
    }
    const bool listed = listedOnTrack(operation, track, envelope);
    return listed && operation.current() ? envelope : nullptr;
}

// The send's envelope, when REAPER confirms it belongs to this project and this track.
TrackEnvelope* sendEnvelope(const NativeOperation& operation, MediaTrack* track, int send,
                            const char* tag) {
    const reaper_plugin_info_t& api = operation.api();
    const auto getSet = reaperapi::fetch<reaperapi::GetSetTrackSendInfo>(api);
    const auto validate = reaperapi::fetch<reaperapi::ValidatePtr2>(api);
    const auto parent = reaperapi::fetch<reaperapi::Envelope_GetParentTrack>(api);
    if (getSet == nullptr) {
        return nullptr;
    }
    auto* envelope = static_cast<TrackEnvelope*>(getSet(
        track, reaperapi::kTrackSends, send, (std::string("P_ENV:") + tag).c_str(), nullptr));
    if (envelope == nullptr || !operation.current()) {
        return nullptr;
    }
    // Each check is skipped when REAPER lacks its function. Validity is tested first, so the
    // parent track is asked only of a pointer that passed.
    if (validate != nullptr &&
        (!validate(operation.project(), envelope, "TrackEnvelope*") || !operation.current())) {
        return nullptr;
    }
    if (parent != nullptr &&
        (parent(envelope, nullptr, nullptr) != track || !operation.current())) {
        return nullptr;
    }
    return envelope;
}

TrackEnvelope* fxEnvelope(const NativeOperation& operation, const TargetIdentity& target,
                          bool toWrite) {
    const auto getFxEnvelope = reaperapi::fetch<reaperapi::GetFXEnvelope>(operation.api());
    const std::optional<ResolvedFxTargetParameter> control =
        toWrite ? resolveFxTargetParameterToWrite(operation.api(), target, operation.adapter())
                : resolveFxTargetParameter(operation.api(), target, operation.adapter());
    if (getFxEnvelope == nullptr || !control || !operation.current()) {
        return nullptr;
    }
    // The false keeps REAPER from creating an envelope; a parameter without one gives null.
    TrackEnvelope* envelope = getFxEnvelope(control->track, control->fx, control->parameter, false);
    return operation.current() ? envelope : nullptr;
}

bool isFxKind(TargetKind kind) {
    return kind == TargetKind::fxParameter || kind == TargetKind::fxWet;
}

bool isSendKind(TargetKind kind) {
    return kind == TargetKind::sendVolume || kind == TargetKind::sendPan;
}

// Tracks and sends share their tags, so the kind decides only between volume and pan. Null means a
// kind with no mixer envelopes.
const EnvelopeTags* mixerTags(TargetKind kind) {
    switch (kind) {
    case TargetKind::trackVolume:
    case TargetKind::sendVolume:
        return &kVolumeTags;
    case TargetKind::trackPan:
    case TargetKind::sendPan:
        return &kPanTags;
    default:
        return nullptr;
    }
}

// The existing envelopes of a track or send control, by tag in order.
std::vector<TrackEnvelope*> mixerEnvelopes(const NativeOperation& operation,
                                           const TargetIdentity& target, const EnvelopeTags& tags) {
    const bool sendKind = isSendKind(target.kind);
    // Points into the target, which must outlive its use here. A target without the matching
    // identity gives null and ends in an empty list. Past that exit, a send kind is known to have
    // its send set.
    const std::string* guid = sendKind ? (target.send ? &target.send->trackGuid : nullptr)
                                       : (target.trackGuid ? &*target.trackGuid : nullptr);
    MediaTrack* track =
        guid == nullptr ? nullptr : findTrackByGuid(operation.api(), *guid, operation.adapter());
    if (track == nullptr || !operation.current()) {
        return {};
    }
    // The slot is looked up from the send's identity on every call, as the calls below need an
    // index and indexes shift when sends are added or removed.
    const std::optional<std::int32_t> send =
        sendKind ? resolveSendSlot(operation.api(), *target.send, operation.adapter())
                 : std::nullopt;
    if (!operation.current() || (sendKind && !send)) {
        return {};
    }
    std::vector<TrackEnvelope*> envelopes;
    for (const char* tag : tags) {
        TrackEnvelope* envelope = sendKind ? sendEnvelope(operation, track, *send, tag)
                                           : trackEnvelopeByChunk(operation, track, tag);
        // Drops what was already collected, so a caller does not get a partial list as if it were
        // complete.
        if (!operation.current()) {
            return {};
        }
        // Absent envelopes leave no gap: if only the first and third tags exist, the list has two
        // entries in that order.
        if (envelope != nullptr) {
            envelopes.push_back(envelope);
        }
    }
    return envelopes;
}

} // namespace

std::optional<std::vector<TrackEnvelope*>>
targetAutomationEnvelopes(const NativeOperation& operation, const TargetIdentity& target) {
    const reaper_plugin_info_t& api = operation.api();
    if (isFxKind(target.kind)) {
        // No result means that nothing could be looked up; an empty list means that the lookup ran
        // and found nothing. A parameter that cannot be resolved falls under the second.
        if (reaperapi::fetch<reaperapi::GetFXEnvelope>(api) == nullptr) {
            return std::nullopt;
        }
        TrackEnvelope* envelope = fxEnvelope(operation, target, false);
        return envelope == nullptr ? std::vector<TrackEnvelope*>{}
                                   : std::vector<TrackEnvelope*>{envelope};
    }
    const EnvelopeTags* tags = mixerTags(target.kind);
    if (tags == nullptr) {
        return std::vector<TrackEnvelope*>{};
    }
    const bool sendKind = isSendKind(target.kind);
    // Mirrors what the helpers can use: sends have a single way in, while for a track either
    // function is enough, because trackEnvelopeByChunk tries both.
    const bool lookable =
        sendKind ? reaperapi::fetch<reaperapi::GetSetTrackSendInfo>(api) != nullptr
                 : reaperapi::fetch<reaperapi::GetSetMediaTrackInfo>(api) != nullptr ||
                       reaperapi::fetch<reaperapi::GetTrackEnvelopeByChunkName>(api) != nullptr;
    return lookable ? std::optional(mixerEnvelopes(operation, target, *tags)) : std::nullopt;
}

namespace {

TrackEnvelope* automationEnvelope(const NativeOperation& operation, const TargetIdentity& target,
                                  bool toWrite) {
    if (isFxKind(target.kind)) {
        return fxEnvelope(operation, target, toWrite);
    }
    // Of the mixer kinds only track volume goes further; pan and sends end here although
    // targetAutomationEnvelopes lists their envelopes.
    if (target.kind != TargetKind::trackVolume || !target.trackGuid) {
        return nullptr;
    }
    for (TrackEnvelope* envelope : mixerEnvelopes(operation, target, kVolumeTags)) {
        const bool automated = envelopeHasAutomationData(operation, envelope);
        // Has to come before the result is used: a lapsed operation also reads as "no automation",
        // and the loop would move on to the next envelope.
        if (!operation.current()) {
            return nullptr;
        }
        // If the "<VOLENV" envelope is empty and "<VOLENV2" holds points, the second one is
        // returned.
        if (automated) {
            return envelope;
        }
    }
    return nullptr;
}

} // namespace

TrackEnvelope* candidateAutomationEnvelope(const NativeOperation& operation,
                                           const TargetIdentity& target) {
    return automationEnvelope(operation, target, false);
}

// The flag changes only how an FX parameter is resolved; a track volume takes the same path as in
// the lookup for reading.
TrackEnvelope* candidateAutomationEnvelopeToWrite(const NativeOperation& operation,
                                                  const TargetIdentity& target) {
    return automationEnvelope(operation, target, true);
}

} // namespace tonvik
