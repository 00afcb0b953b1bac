#include "reaper/NativeOperation.h"
#include "reaper/ReaperHostAdapter.h"
#include "reaper/ReaperLookup.h"
#include "reaper/ReaperLookupCache.h"
#include "reaper/ReaperObjectReaders.h"
#include "reaper/ReaperReadThroughBatch.h"
#include "reaper/audition/ReaperAuditionTrack.h"
#include "reaper/normgain/ReaperNormGainRecognition.h"

#include <cstdint>
#include <string>
#include <tuple>

namespace tonvik {

LookupCertainty::~LookupCertainty() {
    if (!settled_ && adapter_ != nullptr) {
        adapter_->noteUnsureLookup();
    }
}

namespace {

// The adapter's cache, or for another adapter one that lives for this lookup only.
ReaperLookupCache& cacheOf(ReaperHostAdapter* reaper, ReaperLookupCache& local) {
    return reaper == nullptr ? local : reaper->lookupCache();
}

// The key the cache stands under now; none when REAPER cannot tell its change count, and
// none without a ReaperHostAdapter (whose generation and doubts the key holds).
std::optional<ReaperLookupKey> lookupKey(const NativeOperation& operation, MediaTrack* master,
                                         bool& failed) {
    ReaperHostAdapter* reaper = operation.reaper();
    const auto changeCount =
        reaperapi::fetch<reaperapi::GetProjectStateChangeCount>(operation.api());
    if (reaper == nullptr || changeCount == nullptr || master == nullptr) {
        return std::nullopt;
    }
    const int count = readProjectChangeCount(operation);
    if (!operation.current()) {
        failed = true;
        return std::nullopt;
    }
    return ReaperLookupKey{operation.project(),
                           master,
                           count,
                           reaper->generation,
                           reaperapi::functionSetRevision().load(std::memory_order_relaxed),
                           reaper->unsureLookups()};
}

// The project's master track and the key the cache stands under now. Within a read batch both
// are as the batch's first lookup in the project read them; a lookup outside one, or the
// first in it, reads them.
std::optional<ReaperLookupKey> masterAndKey(const NativeOperation& operation, MediaTrack*& master,
                                            bool& failed) {
    ReaperHostAdapter* reaper = operation.reaper();
    if (reaper != nullptr) {
        if (const ReaperReadBatch* batch = reaper->readBatch(operation.project())) {
            ReaperLookupKey key = batch->key;
            key.unsureLookups = reaper->unsureLookups();
            master = key.master;
            return key;
        }
    }
    master = reaperapi::fetch<reaperapi::GetMasterTrack>(operation.api())(operation.project());
    if (!operation.current()) {
        failed = true;
        return std::nullopt;
    }
    std::optional<ReaperLookupKey> key = lookupKey(operation, master, failed);
    if (key && reaper != nullptr) {
        reaper->learnReadBatch(*key);
    }
    return key;
}

// A count REAPER gives: a failed call answers none, as an empty project or chain does, so a
// count of none is asked once more and the second answer stands. None when the project moved.
template <typename Read> std::optional<int> countNow(const NativeOperation& operation, Read read) {
    int count = read();
    if (operation.current() && count == 0) {
        count = read();
    }
    if (!operation.current()) {
        return std::nullopt;
    }
    return count;
}

// The master's GUID text, read once under the key; null when the project moved meanwhile.
const std::string* masterGuidText(const NativeOperation& operation, MediaTrack* master,
                                  ReaperLookupCache& cache) {
    if (!cache.masterGuid) {
        std::string text = readTrackGuid(operation.api(), master, operation.adapter());
        if (!operation.current()) {
            return nullptr;
        }
        cache.masterGuid = std::move(text);
    }
    return &*cache.masterGuid;
}

// Walks on from the last track walked under the key until the GUID is met, learning every
// track passed; a failed read forgets all, since the project may have moved under it.
MediaTrack* walkedTrack(const NativeOperation& operation, const std::string& guid,
                        ReaperLookupCache& cache, bool& failed) {
    const auto getTrack = reaperapi::fetch<reaperapi::GetTrack>(operation.api());
    while (cache.tracksWalked < *cache.trackCount) {
        MediaTrack* track = getTrack(operation.project(), cache.tracksWalked);
        if (!operation.current()) {
            failed = true;
            return nullptr;
        }
        const std::string trackGuid = readTrackGuid(operation.api(), track, operation.adapter());
        if (!operation.current()) {
            failed = true;
            return nullptr;
        }
        ++cache.tracksWalked;
        if (track == nullptr || trackGuid.empty()) {
            cache.trackWalkDoubted = true;
        } else if (cache.tracksByGuid.emplace(trackGuid, track).second && trackGuid == guid) {
            return track;
        }
    }
    return nullptr;
}

// The track with the GUID text among the project's tracks, the master aside.
MediaTrack* trackAmongTracks(const NativeOperation& operation, const std::string& guid,
                             ReaperLookupCache& cache, LookupCertainty& certainty) {
    if (!cache.trackCount) {
        const auto countTracks = reaperapi::fetch<reaperapi::CountTracks>(operation.api());
        const std::optional<int> count =
            countNow(operation, [&] { return countTracks(operation.project()); });
        if (!count) {
            cache.forget();
            return nullptr;
        }
        cache.trackCount = count;
    }
    if (const auto known = cache.tracksByGuid.find(guid); known != cache.tracksByGuid.end()) {
        certainty.settle();
        return known->second;
    }
    bool failed = false;
    MediaTrack* track = walkedTrack(operation, guid, cache, failed);
    if (failed) {
        cache.forget();
        return nullptr;
    }
    if (track != nullptr) {
        certainty.settle();
        return track;
    }
    if (cache.trackWalkDoubted) {
        certainty.doubt();
    }
    certainty.settleUnlessDoubted();
    return nullptr;
}

// The chain's FX GUID texts, read whole once under the key; none when the project moved.
const std::vector<std::string>* fxChainGuids(const NativeOperation& operation, MediaTrack* track,
                                             ReaperLookupCache& cache) {
    if (const auto known = cache.fxChainGuids.find(track); known != cache.fxChainGuids.end()) {
        return &known->second;
    }
    const auto fxCount = reaperapi::fetch<reaperapi::TrackFX_GetCount>(operation.api());
    const auto fxGuidOf = reaperapi::fetch<reaperapi::TrackFX_GetFXGUID>(operation.api());
    const std::optional<int> count = countNow(operation, [&] { return fxCount(track); });
    if (!count) {
        return nullptr;
    }
    std::vector<std::string> guids;
    for (int fx = 0; fx < *count; ++fx) {
        const GUID* guid = fxGuidOf(track, fx);
        if (!operation.current()) {
            return nullptr;
        }
        guids.push_back(guidToString(operation.api(), guid));
        if (!operation.current()) {
            return nullptr;
        }
    }
    return &cache.fxChainGuids.emplace(track, std::move(guids)).first->second;
}

MediaTrack* trackByGuidNow(const reaper_plugin_info_t& api, const std::string& guid,
                           HostAdapter* adapter) {
    const NativeOperation operation(api, adapter);
    LookupCertainty certainty(operation.reaper());
    if (guid.empty()) {
        certainty.settle(); // names no track
        return nullptr;
    }
    const auto getMaster = reaperapi::fetch<reaperapi::GetMasterTrack>(api);
    if (reaperapi::fetch<reaperapi::CountTracks>(api) == nullptr ||
        reaperapi::fetch<reaperapi::GetTrack>(api) == nullptr || getMaster == nullptr ||
        !operation.current()) {
        return nullptr;
    }
    // The cache is put under the key before the master is handed out too: the lookups of its
    // FX that follow read the cache.
    ReaperLookupCache local;
    ReaperLookupCache& cache = cacheOf(operation.reaper(), local);
    bool failed = false;
    MediaTrack* master = nullptr;
    const std::optional<ReaperLookupKey> key = masterAndKey(operation, master, failed);
    if (failed) {
        return nullptr;
    }
    cache.holdFor(key);
    if (master != nullptr && guid == kMasterTrackKey) {
        certainty.settle();
        return master;
    }
    if (master == nullptr) {
        certainty.doubt();
    } else {
        const std::string* masterKey = masterGuidText(operation, master, cache);
        if (masterKey == nullptr) {
            cache.forget();
            return nullptr;
        }
        if (masterKey->empty()) {
            certainty.doubt();
        } else if (*masterKey == guid) {
            certainty.settle();
            return master;
        }
    }
    return trackAmongTracks(operation, guid, cache, certainty);
}

} // namespace

// Within a read batch the last track found stands for the lookups of its GUID that follow
// while no lookup was unsure since, as the cache stands under the key it was found under (its
// count of doubts included), which the lookups of the track's FX that follow read.
MediaTrack* findTrackByGuid(const reaper_plugin_info_t& api, const std::string& guid,
                            HostAdapter* adapter) {
    const NativeOperation operation(api, adapter);
    const ReaperHostAdapter* reaper = operation.reaper();
    if (reaper == nullptr) {
        return trackByGuidNow(api, guid, adapter);
    }
    // An answer read while a lookup was unsure is kept under a count that never comes again.
    const std::uint64_t unsure = reaper->unsureLookups();
    return readThroughBatch(operation, &ReaperReadBatch::track, std::tie(guid, unsure),
                            [&] { return trackByGuidNow(api, guid, adapter); })
        .value_or(nullptr);
}

namespace {

// The slot of the FX with the GUID text in the chain of a track just found, whose lookup left
// the cache standing under the key it read.
std::optional<int> fxSlotOnFoundTrack(const NativeOperation& operation, MediaTrack* track,
                                      const std::string& fxGuid) {
    LookupCertainty certainty(operation.reaper());
    if (fxGuid.empty()) {
        certainty.settle();
        return std::nullopt;
    }
    if (reaperapi::fetch<reaperapi::TrackFX_GetCount>(operation.api()) == nullptr ||
        reaperapi::fetch<reaperapi::TrackFX_GetFXGUID>(operation.api()) == nullptr) {
        return std::nullopt;
    }
    ReaperLookupCache local;
    ReaperLookupCache& cache = cacheOf(operation.reaper(), local);
    const std::vector<std::string>* guids = fxChainGuids(operation, track, cache);
    if (guids == nullptr) {
        cache.forget();
        return std::nullopt;
    }
    for (std::size_t fx = 0; fx < guids->size(); ++fx) {
        if ((*guids)[fx].empty()) {
            certainty.doubt();
        } else if ((*guids)[fx] == fxGuid) {
            certainty.settle();
            return static_cast<int>(fx);
        }
    }
    certainty.settleUnlessDoubted();
    return std::nullopt;
}

// Whether the FX of a track just found is a Norm Gain stage, learned once under the key its
// lookup left the cache standing under.
bool normGainStageOnFoundTrack(const NativeOperation& operation, MediaTrack* track, int fx) {
    ReaperLookupCache local;
    ReaperLookupCache& cache = cacheOf(operation.reaper(), local);
    if (const auto known = cache.normGainStages.find({track, fx});
        cache.key && known != cache.normGainStages.end()) {
        return known->second;
    }
    bool readable = false;
    const bool stage =
        normGainStageMatch(operation.api(), track, fx, &readable, &operation).matched;
    if (!operation.current()) {
        return false;
    }
    // An FX of which nothing could be read is asked about again at the next lookup.
    if (cache.key && readable) {
        cache.normGainStages.emplace(std::pair{track, fx}, stage);
    }
    return stage;
}

} // namespace

std::optional<int> findTrackFxSlotByGuid(const reaper_plugin_info_t& api,
                                         const std::string& trackGuid, const std::string& fxGuid,
                                         HostAdapter* adapter) {
    const NativeOperation operation(api, adapter);
    LookupCertainty certainty(operation.reaper());
    if (fxGuid.empty()) {
        certainty.settle();
        return std::nullopt;
    }
    MediaTrack* track = findTrackByGuid(api, trackGuid, adapter);
    if (!operation.current()) {
        return std::nullopt;
    }
    certainty.settle(); // the track's lookup and the chain's tell their own certainty
    return track == nullptr ? std::nullopt : fxSlotOnFoundTrack(operation, track, fxGuid);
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
    const NativeOperation operation(api, adapter);
    LookupCertainty certainty(operation.reaper());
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
    const std::optional<int> count =
        countNow(operation, [&] { return numSends(track, reaperapi::kTrackSends); });
    if (!count) {
        return std::nullopt;
    }
    if (!send.destinationTrackGuid.empty()) {
        return sendByDestination(operation, track, *count, send.destinationTrackGuid, certainty);
    }
    certainty.settle();
    return send.sendSlot < *count ? std::optional<std::int32_t>(send.sendSlot) : std::nullopt;
}

namespace {

std::optional<ResolvedFxTargetParameter> fxTargetParameterNow(const reaper_plugin_info_t& api,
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
        fx = fxSlotOnFoundTrack(operation, track, address.fxGuid);
    } else if (!wet && address.fxSlot >= 0) {
        const auto fxCount = reaperapi::fetch<reaperapi::TrackFX_GetCount>(api);
        const std::optional<int> count =
            fxCount == nullptr ? std::nullopt : countNow(operation, [&] { return fxCount(track); });
        if (count && address.fxSlot < *count) {
            fx = address.fxSlot;
        }
    }
    if (!fx || !operation.current()) {
        return std::nullopt;
    }
    if (normGainStageOnFoundTrack(operation, track, *fx) || !operation.current()) {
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

} // namespace

// Within a read batch the last control's answer stands for the reads of its row that follow,
// when its lookup was sure of it.
std::optional<ResolvedFxTargetParameter> resolveFxTargetParameter(const reaper_plugin_info_t& api,
                                                                  const TargetIdentity& target,
                                                                  HostAdapter* adapter) {
    if (!target.fxParameter) {
        return fxTargetParameterNow(api, target, adapter);
    }
    const NativeOperation operation(api, adapter);
    return readThroughBatch(
               operation, &ReaperReadBatch::control, std::tie(target.kind, *target.fxParameter),
               [&] { return fxTargetParameterNow(api, target, adapter); }, BatchDoubts::refused)
        .value_or(std::nullopt);
}

namespace {

// Whether the control's slot holds the FX its target names now; a target named by its slot
// alone has nothing more to hold to.
bool slotHoldsTargetFx(const NativeOperation& operation, const ResolvedFxTargetParameter& control,
                       const TargetIdentity& target) {
    const std::string& fxGuid = target.fxParameter->fxGuid;
    if (fxGuid.empty()) {
        return true;
    }
    const auto fxGuidOf = reaperapi::fetch<reaperapi::TrackFX_GetFXGUID>(operation.api());
    const GUID* guid = fxGuidOf(control.track, control.fx);
    if (!operation.current()) {
        return false;
    }
    const std::string text = guidToString(operation.api(), guid);
    return operation.current() && text == fxGuid;
}

} // namespace

std::optional<ResolvedFxTargetParameter>
resolveFxTargetParameterToWrite(const reaper_plugin_info_t& api, const TargetIdentity& target,
                                HostAdapter* adapter) {
    const NativeOperation operation(api, adapter);
    for (int attempt = 0; attempt < 2; ++attempt) {
        const std::optional<ResolvedFxTargetParameter> control =
            resolveFxTargetParameter(api, target, adapter);
        if (!control || !operation.current()) {
            return std::nullopt;
        }
        if (slotHoldsTargetFx(operation, *control, target)) {
            return control;
        }
        if (!operation.current()) {
            return std::nullopt;
        }
        // What the lookups learned of the chain no longer stands.
        if (ReaperHostAdapter* reaper = operation.reaper()) {
            reaper->forgetReadBatch();
            reaper->noteUnsureLookup();
        }
    }
    return std::nullopt;
}

// --- The adapter's lookups ---

bool ReaperHostAdapter::trackExists(const std::string& trackGuid) {
    const NativeOperation operation(api_, this);
    MediaTrack* track = findTrackByGuid(api_, trackGuid, this);
    if (track == nullptr || !operation.current()) {
        return false;
    }
    const std::optional<bool> audition =
        readThroughBatch(operation, &ReaperReadBatch::auditionTracks, track,
                         [&] { return isAuditionTrack(api_, track); });
    return audition && !*audition;
}

std::optional<std::int32_t> ReaperHostAdapter::findFxSlotByGuid(const std::string& trackGuid,
                                                                const std::string& fxGuid) {
    const NativeOperation operation(api_, this);
    LookupCertainty certainty(this);
    MediaTrack* track = findTrackByGuid(api_, trackGuid, this);
    if (!operation.current()) {
        return std::nullopt;
    }
    certainty.settle(); // the track's lookup and the chain's tell their own certainty
    const std::optional<int> fx =
        track == nullptr ? std::nullopt : fxSlotOnFoundTrack(operation, track, fxGuid);
    if (!fx || !operation.current() || normGainStageOnFoundTrack(operation, track, *fx) ||
        !operation.current()) {
        return std::nullopt;
    }
    return *fx;
}

bool ReaperHostAdapter::fxSlotExists(const std::string& trackGuid, std::int32_t fxSlot) {
    const NativeOperation operation(api_, this);
    LookupCertainty certainty(this);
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
    const std::optional<int> count =
        track == nullptr ? 0 : countNow(operation, [&] { return fxCount(track); });
    if (!count) {
        return false;
    }
    certainty.settle(); // a missing track told its own certainty
    if (track == nullptr || fxSlot >= *count) {
        return false;
    }
    const bool stage = normGainStageOnFoundTrack(operation, track, fxSlot);
    return operation.current() && !stage;
}

std::optional<std::int32_t> ReaperHostAdapter::resolveSendSlot(const MixerSendAddress& send) {
    return tonvik::resolveSendSlot(api_, send, this);
}

void ReaperHostAdapter::beginReadBatch() {
    ++readBatchDepth_;
}

void ReaperHostAdapter::endReadBatch() {
    if (--readBatchDepth_ <= 0) {
        readBatchDepth_ = 0;
        readBatch_.reset();
        if (outermostOperation_ == nullptr) {
            activeProjectRead_.reset();
            storedState_.checked.reset();
        }
    }
}

ReaperReadBatch* ReaperHostAdapter::readBatch(ReaProject* project) {
    if (readBatchDepth_ <= 0 || !readBatch_ || readBatch_->key.project != project ||
        readBatch_->key.generation != generation ||
        readBatch_->key.functionSet !=
            reaperapi::functionSetRevision().load(std::memory_order_relaxed)) {
        return nullptr;
    }
    return &*readBatch_;
}

void ReaperHostAdapter::learnReadBatch(const ReaperLookupKey& key) {
    if (readBatchDepth_ > 0) {
        readBatch_.emplace();
        readBatch_->key = key;
    }
}

void ReaperHostAdapter::keepLookupsThroughValueWrite(
    const NativeOperation& operation, const std::optional<ReaperLookupKey>& foundUnder) {
    if (!foundUnder || lookupCache_.key != foundUnder || !operation.current()) {
        return;
    }
    // The write is one change; a count moved further saw another edit since the key was read
    // (a track deleted inside a call, say), and the lookups are made afresh.
    const int count = readProjectChangeCount(operation);
    if (operation.current() && static_cast<long long>(count) == foundUnder->changeCount + 1LL) {
        lookupCache_.key->changeCount = count;
    }
}

// REAPER moves a project's change count at every edit a lookup depends on: a track added,
// deleted or moved, an FX added, moved, removed or replaced, a send added or removed. A project
// closed and another opened at its address moves the generation (the panel hears the load); a
// lookup that could not be sure moves the count of doubts, and a guard that saw the tab move
// under it (away and back, too) the count of moves seen, so the next key differs. The run's
// own writes to the audition tracks (a fade's gains, a side, a pair loaded) move no target's
// control, its names or its automation: the count they leave stands for the one before them,
// as it does for the render context, until anyone else edits the project.
std::optional<std::string> ReaperHostAdapter::targetResolutionKey() {
    return resolutionKey(false);
}

std::optional<std::string> ReaperHostAdapter::resolutionKey(bool withLiveCount) {
    const NativeOperation operation(api_, this);
    const auto changeCount = reaperapi::fetch<reaperapi::GetProjectStateChangeCount>(api_);
    if (changeCount == nullptr || !operation.current() || operation.project() == nullptr) {
        return std::nullopt;
    }
    const int count = readProjectChangeCount(operation);
    if (!operation.current()) {
        return std::nullopt;
    }
    const std::uint64_t project = projectIdentityOf(operation.project());
    const std::uint64_t live = static_cast<std::uint32_t>(count);
    const std::uint64_t counted = renderContextChangeCount(project, live).value_or(live);
    std::string key = std::to_string(project);
    for (const std::uint64_t part :
         {counted, generation, reaperapi::functionSetRevision().load(std::memory_order_relaxed),
          unsureLookups_, projectMovesSeen_}) {
        key += ' ';
        key += std::to_string(part);
    }
    if (withLiveCount) {
        key += ' ';
        key += std::to_string(live);
    }
    return key;
}

} // namespace tonvik
