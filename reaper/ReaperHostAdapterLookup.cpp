#include "reaper/NativeOperation.h"
#include "reaper/ReaperHostAdapter.h"
#include "reaper/ReaperLookup.h"
#include "reaper/ReaperObjectReaders.h"
#include "reaper/audition/ReaperAuditionTrack.h"
#include "reaper/normgain/ReaperNormGainRecognition.h"

namespace tonvik {

LookupCertainty::~LookupCertainty() {
    auto* reaper = dynamic_cast<ReaperHostAdapter*>(adapter_);
    if (!settled_ && reaper != nullptr) {
        reaper->noteUnsureLookup();
    }
}

namespace {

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

// The master when the wanted text is "MASTER" or the master's GUID text.
MediaTrack* masterByKey(const NativeOperation& operation, const std::string& guid,
                        LookupCertainty& certainty, bool& failed) {
    const auto getMaster = reaperapi::fetch<reaperapi::GetMasterTrack>(operation.api());
    MediaTrack* master = getMaster(operation.project());
    if (!operation.current()) {
        failed = true;
        return nullptr;
    }
    if (master == nullptr) {
        certainty.doubt();
        return nullptr;
    }
    if (guid == kMasterTrackKey) {
        return master;
    }
    const std::string masterKey = readTrackGuid(operation.api(), master, operation.adapter());
    if (!operation.current()) {
        failed = true;
        return nullptr;
    }
    if (masterKey.empty()) {
        certainty.doubt();
    }
    return masterKey == guid ? master : nullptr;
}

// Scans the project's tracks in order and caches the index of the one found.
MediaTrack* scannedTrack(const NativeOperation& operation, const std::string& guid, int count,
                         LookupCertainty& certainty) {
    const auto getTrack = reaperapi::fetch<reaperapi::GetTrack>(operation.api());
    auto* reaperAdapter = dynamic_cast<ReaperHostAdapter*>(operation.adapter());
    for (int index = 0; index < count; ++index) {
        MediaTrack* track = getTrack(operation.project(), index);
        if (!operation.current()) {
            return nullptr;
        }
        const std::string trackGuid = readTrackGuid(operation.api(), track, operation.adapter());
        if (!operation.current()) {
            return nullptr;
        }
        if (track == nullptr || trackGuid.empty()) {
            certainty.doubt();
        } else if (trackGuid == guid) {
            if (reaperAdapter != nullptr) {
                reaperAdapter->trackIndexCache().indexes[guid] = index;
            }
            certainty.settle();
            return track;
        }
    }
    certainty.settleUnlessDoubted();
    return nullptr;
}

} // namespace

MediaTrack* findTrackByGuid(const reaper_plugin_info_t& api, const std::string& guid,
                            HostAdapter* adapter) {
    LookupCertainty certainty(adapter);
    const NativeOperation operation(api, adapter);
    if (guid.empty()) {
        certainty.settle(); // names no track
        return nullptr;
    }
    const auto countTracks = reaperapi::fetch<reaperapi::CountTracks>(api);
    if (countTracks == nullptr || reaperapi::fetch<reaperapi::GetTrack>(api) == nullptr ||
        reaperapi::fetch<reaperapi::GetMasterTrack>(api) == nullptr || !operation.current()) {
        return nullptr;
    }
    bool failed = false;
    if (MediaTrack* master = masterByKey(operation, guid, certainty, failed); master != nullptr) {
        certainty.settle();
        return master;
    }
    if (failed) {
        return nullptr;
    }
    const int count = countTracks(operation.project());
    if (!operation.current()) {
        return nullptr;
    }
    if (auto* reaperAdapter = dynamic_cast<ReaperHostAdapter*>(adapter); reaperAdapter != nullptr) {
        MediaTrack* cached = cachedTrack(operation, *reaperAdapter, guid, count, failed);
        if (failed) {
            return nullptr;
        }
        if (cached != nullptr) {
            certainty.settle();
            return cached;
        }
    }
    return scannedTrack(operation, guid, count, certainty);
}

std::optional<int> findTrackFxSlotByGuid(const reaper_plugin_info_t& api,
                                         const std::string& trackGuid, const std::string& fxGuid,
                                         HostAdapter* adapter) {
    LookupCertainty certainty(adapter);
    const NativeOperation operation(api, adapter);
    const auto fxCount = reaperapi::fetch<reaperapi::TrackFX_GetCount>(api);
    const auto fxGuidOf = reaperapi::fetch<reaperapi::TrackFX_GetFXGUID>(api);
    if (fxGuid.empty()) {
        certainty.settle();
        return std::nullopt;
    }
    if (fxCount == nullptr || fxGuidOf == nullptr) {
        return std::nullopt;
    }
    MediaTrack* track = findTrackByGuid(api, trackGuid, adapter);
    if (!operation.current()) {
        return std::nullopt;
    }
    if (track == nullptr) {
        certainty.settle(); // the track lookup told its own certainty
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
        if (text.empty()) {
            certainty.doubt();
        } else if (text == fxGuid) {
            certainty.settle();
            return fx;
        }
    }
    certainty.settleUnlessDoubted();
    return std::nullopt;
}

namespace {

// The one send whose destination has the GUID text; two make the address ambiguous, and the
// slot does not choose between them.
std::optional<std::int32_t> sendByDestination(const NativeOperation& operation, MediaTrack* track,
                                              int count, const std::string& destinationGuid,
                                              LookupCertainty& certainty) {
    std::optional<std::int32_t> match;
    for (int index = 0; index < count; ++index) {
        const std::string destination =
            sendDestinationTrackGuid(operation.api(), track, index, operation.adapter());
        if (!operation.current()) {
            return std::nullopt;
        }
        if (destination.empty()) {
            certainty.doubt();
        } else if (destination == destinationGuid) {
            if (match) {
                return std::nullopt; // the send is there, but not addressable now
            }
            match = index;
        }
    }
    if (match) {
        certainty.settle();
    } else {
        certainty.settleUnlessDoubted();
    }
    return match;
}

} // namespace

std::optional<std::int32_t> resolveSendSlot(const reaper_plugin_info_t& api,
                                            const MixerSendAddress& send, HostAdapter* adapter) {
    LookupCertainty certainty(adapter);
    const NativeOperation operation(api, adapter);
    const auto numSends = reaperapi::fetch<reaperapi::GetTrackNumSends>(api);
    if (send.sendSlot < 0) {
        certainty.settle();
        return std::nullopt;
    }
    if (numSends == nullptr) {
        return std::nullopt;
    }
    MediaTrack* track = findTrackByGuid(api, send.trackGuid, adapter);
    if (!operation.current()) {
        return std::nullopt;
    }
    if (track == nullptr) {
        certainty.settle(); // the track lookup told its own certainty
        return std::nullopt;
    }
    const int count = numSends(track, reaperapi::kTrackSends);
    if (!operation.current()) {
        return std::nullopt;
    }
    if (!send.destinationTrackGuid.empty()) {
        return sendByDestination(operation, track, count, send.destinationTrackGuid, certainty);
    }
    certainty.settle();
    return send.sendSlot < count ? std::optional<std::int32_t>(send.sendSlot) : std::nullopt;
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
    LookupCertainty certainty(this);
    const NativeOperation operation(api_, this);
    const auto fxCount = reaperapi::fetch<reaperapi::TrackFX_GetCount>(api_);
    if (fxSlot < 0) {
        certainty.settle();
        return false;
    }
    if (fxCount == nullptr) {
        return false;
    }
    MediaTrack* track = findTrackByGuid(api_, trackGuid, this);
    if (!operation.current()) {
        return false;
    }
    const int count = track == nullptr ? 0 : fxCount(track);
    if (!operation.current()) {
        return false;
    }
    certainty.settle(); // a missing track told its own certainty
    if (track == nullptr || fxSlot >= count) {
        return false;
    }
    const bool stage = isResolvedOrdinaryNormGainFxTarget(api_, track, fxSlot, this);
    return operation.current() && !stage;
}

std::optional<std::int32_t> ReaperHostAdapter::resolveSendSlot(const MixerSendAddress& send) {
    return tonvik::resolveSendSlot(api_, send, this);
}

// REAPER moves a project's change count at every edit a lookup depends on: a track added,
// deleted or moved, an FX added, moved, removed or replaced, a send added or removed. A project
// closed and another opened at its address moves the generation (the panel hears the load); a
// lookup that could not be sure moves the count of doubts, so the next key differs.
std::optional<std::string> ReaperHostAdapter::targetResolutionKey() {
    const NativeOperation operation(api_, this);
    const auto changeCount = reaperapi::fetch<reaperapi::GetProjectStateChangeCount>(api_);
    if (changeCount == nullptr || !operation.current() || operation.project() == nullptr) {
        return std::nullopt;
    }
    const int count = changeCount(operation.project());
    if (!operation.current()) {
        return std::nullopt;
    }
    std::string key = std::to_string(projectIdentityOf(operation.project()));
    for (const std::uint64_t part :
         {static_cast<std::uint64_t>(static_cast<std::uint32_t>(count)), generation,
          reaperapi::functionSetRevision().load(std::memory_order_relaxed), unsureLookups_}) {
        key += ' ';
        key += std::to_string(part);
    }
    return key;
}

} // namespace tonvik
