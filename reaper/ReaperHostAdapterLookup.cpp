#include "reaper/NativeOperation.h"
#include "reaper/ReaperAuditionTrack.h"
#include "reaper/ReaperHostAdapter.h"
#include "reaper/ReaperLookup.h"
#include "reaper/ReaperNormGainRecognition.h"
#include "reaper/ReaperObjectReaders.h"

namespace tonvik {

namespace {

constexpr int kTrackSends = 0;

// A cached index is tried first; one that is out of range or names another track is erased.
MediaTrack* cachedTrack(const NativeOperation& operation, ReaperHostAdapter& adapter,
                        const std::string& guid, int count, bool& failed) {
    ReaperHostAdapter::TrackIndexCache& cache = adapter.trackIndexCache();
    if (cache.project != operation.project()) {
        cache.indexes.clear();
        cache.project = operation.project();
    }
    const auto found = cache.indexes.find(guid);
    if (found == cache.indexes.end()) {
        return nullptr;
    }
    const auto getTrack = reaperapi::fetch<reaperapi::GetTrack>(operation.api());
    if (found->second >= 0 && found->second < count) {
        MediaTrack* track = getTrack(operation.project(), found->second);
        if (!operation.current()) {
            failed = true;
            return nullptr;
        }
        const std::string trackGuid = readTrackGuid(operation.api(), track, &adapter);
        if (!operation.current()) {
            failed = true;
            return nullptr;
        }
        if (track != nullptr && trackGuid == guid) {
            return track;
        }
    }
    cache.indexes.erase(found);
    return nullptr;
}

} // namespace

MediaTrack* findTrackByGuid(const reaper_plugin_info_t& api, const std::string& guid,
                            HostAdapter* adapter) {
    const NativeOperation operation(api, adapter);
    const auto countTracks = reaperapi::fetch<reaperapi::CountTracks>(api);
    const auto getTrack = reaperapi::fetch<reaperapi::GetTrack>(api);
    const auto getMaster = reaperapi::fetch<reaperapi::GetMasterTrack>(api);
    if (countTracks == nullptr || getTrack == nullptr || getMaster == nullptr || guid.empty() ||
        !operation.current()) {
        return nullptr;
    }
    MediaTrack* master = getMaster(operation.project());
    if (!operation.current()) {
        return nullptr;
    }
    if (master != nullptr) {
        const std::string masterKey =
            guid == kMasterTrackKey ? guid : readTrackGuid(api, master, adapter);
        if (!operation.current()) {
            return nullptr;
        }
        if (masterKey == guid) {
            return master;
        }
    }
    const int count = countTracks(operation.project());
    if (!operation.current()) {
        return nullptr;
    }
    auto* reaperAdapter = dynamic_cast<ReaperHostAdapter*>(adapter);
    if (reaperAdapter != nullptr) {
        bool failed = false;
        MediaTrack* cached = cachedTrack(operation, *reaperAdapter, guid, count, failed);
        if (failed || cached != nullptr) {
            return cached;
        }
    }
    for (int index = 0; index < count; ++index) {
        MediaTrack* track = getTrack(operation.project(), index);
        if (!operation.current()) {
            return nullptr;
        }
        const std::string trackGuid = readTrackGuid(api, track, adapter);
        if (!operation.current()) {
            return nullptr;
        }
        if (track != nullptr && trackGuid == guid) {
            if (reaperAdapter != nullptr) {
                reaperAdapter->trackIndexCache().indexes[guid] = index;
            }
            return track;
        }
    }
    return nullptr;
}

std::optional<int> findTrackFxSlotByGuid(const reaper_plugin_info_t& api,
                                         const std::string& trackGuid, const std::string& fxGuid,
                                         HostAdapter* adapter) {
    const NativeOperation operation(api, adapter);
    const auto fxCount = reaperapi::fetch<reaperapi::TrackFX_GetCount>(api);
    const auto fxGuidOf = reaperapi::fetch<reaperapi::TrackFX_GetFXGUID>(api);
    if (fxGuid.empty() || fxCount == nullptr || fxGuidOf == nullptr) {
        return std::nullopt;
    }
    MediaTrack* track = findTrackByGuid(api, trackGuid, adapter);
    if (track == nullptr || !operation.current()) {
        return std::nullopt;
    }
    const int count = fxCount(track);
    if (!operation.current()) {
        return std::nullopt;
    }
    for (int fx = 0; fx < count; ++fx) {
        const GUID* guid = fxGuidOf(track, fx);
        if (!operation.current()) {
            return std::nullopt;
        }
        const std::string text = guidToString(api, guid);
        if (!operation.current()) {
            return std::nullopt;
        }
        if (!text.empty() && text == fxGuid) {
            return fx;
        }
    }
    return std::nullopt;
}

std::optional<std::int32_t> resolveSendSlot(const reaper_plugin_info_t& api,
                                            const MixerSendAddress& send, HostAdapter* adapter) {
    const NativeOperation operation(api, adapter);
    const auto numSends = reaperapi::fetch<reaperapi::GetTrackNumSends>(api);
    if (numSends == nullptr || send.sendSlot < 0) {
        return std::nullopt;
    }
    MediaTrack* track = findTrackByGuid(api, send.trackGuid, adapter);
    if (track == nullptr || !operation.current()) {
        return std::nullopt;
    }
    const int count = numSends(track, kTrackSends);
    if (!operation.current()) {
        return std::nullopt;
    }
    if (send.destinationTrackGuid.empty()) {
        return send.sendSlot < count ? std::optional<std::int32_t>(send.sendSlot) : std::nullopt;
    }
    // Two sends to one destination make the address ambiguous; the slot does not choose.
    std::optional<std::int32_t> match;
    for (int index = 0; index < count; ++index) {
        const std::string destination = sendDestinationTrackGuid(api, track, index, adapter);
        if (!operation.current()) {
            return std::nullopt;
        }
        if (destination == send.destinationTrackGuid) {
            if (match) {
                return std::nullopt;
            }
            match = index;
        }
    }
    return match;
}

std::optional<ResolvedFxTargetParameter> resolveFxTargetParameter(const reaper_plugin_info_t& api,
                                                                  const TargetIdentity& target,
                                                                  HostAdapter* adapter) {
    const bool wet = target.kind == TargetKind::fxWet;
    if ((!wet && target.kind != TargetKind::fxParameter) || !target.fxParameter ||
        target.fxParameter->chainLocation != kTrackFxChain ||
        target.fxParameter->trackGuid.empty()) {
        return std::nullopt;
    }
    const FxParameterAddress& address = *target.fxParameter;
    const NativeOperation operation(api, adapter);
    MediaTrack* track = findTrackByGuid(api, address.trackGuid, adapter);
    if (track == nullptr || !operation.current()) {
        return std::nullopt;
    }
    std::optional<int> fx;
    if (!address.fxGuid.empty()) {
        fx = findTrackFxSlotByGuid(api, address.trackGuid, address.fxGuid, adapter);
    } else if (!wet && address.fxSlot >= 0) {
        const auto fxCount = reaperapi::fetch<reaperapi::TrackFX_GetCount>(api);
        if (fxCount != nullptr && address.fxSlot < fxCount(track)) {
            fx = address.fxSlot;
        }
    }
    if (!fx || !operation.current()) {
        return std::nullopt;
    }
    if (isResolvedOrdinaryNormGainFxTarget(api, track, *fx, adapter) || !operation.current()) {
        return std::nullopt;
    }
    int parameter = address.parameterIndex;
    if (wet) {
        const auto fromIdent = reaperapi::fetch<reaperapi::TrackFX_GetParamFromIdent>(api);
        parameter = fromIdent == nullptr ? -1 : fromIdent(track, *fx, ":wet");
        if (!operation.current()) {
            return std::nullopt;
        }
    }
    if (parameter < 0) {
        return std::nullopt;
    }
    return ResolvedFxTargetParameter{track, *fx, parameter};
}

// --- The adapter's lookups ---

bool ReaperHostAdapter::trackExists(const std::string& trackGuid) {
    const NativeOperation operation(api_, this);
    MediaTrack* track = findTrackByGuid(api_, trackGuid, this);
    if (track == nullptr || !operation.current()) {
        return false;
    }
    const bool audition = isAuditionTrack(api_, track);
    return operation.current() && !audition;
}

std::optional<std::int32_t> ReaperHostAdapter::findFxSlotByGuid(const std::string& trackGuid,
                                                                const std::string& fxGuid) {
    const NativeOperation operation(api_, this);
    const std::optional<int> fx = findTrackFxSlotByGuid(api_, trackGuid, fxGuid, this);
    if (!fx || !operation.current()) {
        return std::nullopt;
    }
    MediaTrack* track = findTrackByGuid(api_, trackGuid, this);
    if (track == nullptr || isResolvedOrdinaryNormGainFxTarget(api_, track, *fx, this) ||
        !operation.current()) {
        return std::nullopt;
    }
    return *fx;
}

bool ReaperHostAdapter::fxSlotExists(const std::string& trackGuid, std::int32_t fxSlot) {
    const NativeOperation operation(api_, this);
    const auto fxCount = reaperapi::fetch<reaperapi::TrackFX_GetCount>(api_);
    if (fxCount == nullptr || fxSlot < 0) {
        return false;
    }
    MediaTrack* track = findTrackByGuid(api_, trackGuid, this);
    if (track == nullptr || !operation.current()) {
        return false;
    }
    const int count = fxCount(track);
    if (!operation.current() || fxSlot >= count) {
        return false;
    }
    return !isResolvedOrdinaryNormGainFxTarget(api_, track, fxSlot, this) && operation.current();
}

std::optional<std::int32_t> ReaperHostAdapter::resolveSendSlot(const MixerSendAddress& send) {
    return tonvik::resolveSendSlot(api_, send, this);
}

} // namespace tonvik
