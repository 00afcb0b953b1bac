// Finding the project's one Norm Gain stage, counting the instances that cannot be it, and
// adding a stage to the master and taking it away again.
//
// The stage sits directly in the master's or a track's FX chain. Instances inside containers,
// in record-input or monitoring chains and in take FX are counted, never taken as the stage:
// with any of them besides the stage, or with two stages, there is no one stage to work on.

#include "reaper/NativeOperation.h"
#include "reaper/ReaperHostAdapter.h"
#include "reaper/ReaperObjectReaders.h"
#include "reaper/normgain/ReaperNormGainRecognition.h"
#include "reaper/normgain/ReaperNormGainStage.h"

#include <array>
#include <charconv>
#include <set>
#include <utility>
#include <vector>

namespace tonvik {

namespace {

constexpr std::size_t kNumberBuffer = 64;
constexpr const char* kStaticStageName = "JS: Tonvik_Norm_Gain_Static.jsfx";

template <typename Object>
using NamedConfigGetter = reaperapi::HostFunction<bool (*)(Object*, int, const char*, char*, int)>;
template <typename Object>
using StageMatcher = NormGainStageMatch (*)(const reaper_plugin_info_t&, Object*, int, bool*,
                                            const NativeOperation*);

// A whole non-negative decimal number.
std::optional<int> wholeNumber(const char* text) {
    const std::string_view digits = text;
    int value = -1;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (digits.empty() || digits.front() == '-' || error != std::errc() ||
        end != digits.data() + digits.size()) {
        return std::nullopt;
    }
    return value;
}

// The FX indexes of a container's children; empty for an FX that is no container; none when
// REAPER's answer cannot be read.
template <typename Object>
std::optional<std::vector<int>> containerChildren(const NativeOperation& operation,
                                                  NamedConfigGetter<Object> getConfig,
                                                  Object* object, int fx) {
    std::array<char, kNumberBuffer> text{};
    const bool container =
        getConfig(object, fx, "container_count", text.data(), static_cast<int>(text.size()));
    if (!operation.current()) {
        return std::nullopt;
    }
    if (!container) {
        return std::vector<int>{};
    }
    text.back() = '\0';
    const std::optional<int> count = wholeNumber(text.data());
    std::vector<int> children;
    for (int i = 0; count && i < *count; ++i) {
        text.fill('\0');
        const std::string key = "container_item." + std::to_string(i);
        const bool read =
            getConfig(object, fx, key.c_str(), text.data(), static_cast<int>(text.size()));
        text.back() = '\0';
        if (!read || !operation.current()) {
            return std::nullopt;
        }
        const std::optional<int> child = wholeNumber(text.data());
        if (!child) {
            return std::nullopt;
        }
        children.push_back(*child);
    }
    return count ? std::optional(children) : std::nullopt;
}

// The Norm Gain instances of one chain that sit below its top level (every instance, for a
// chain marked nested from the start); none when an FX cannot be read or an index comes back.
template <typename Object>
std::optional<int> nestedInstances(const NativeOperation& operation,
                                   NamedConfigGetter<Object> getConfig, StageMatcher<Object> match,
                                   Object* object, std::vector<std::pair<int, bool>> work) {
    std::set<int> visited;
    int count = 0;
    while (!work.empty()) {
        const auto [fx, nested] = work.back();
        work.pop_back();
        if (!visited.insert(fx).second) {
            return std::nullopt;
        }
        if (nested) {
            bool readable = false;
            const bool matched = match(operation.api(), object, fx, &readable, &operation).matched;
            if (!operation.current() || !readable) {
                return std::nullopt;
            }
            count += matched ? 1 : 0;
        }
        const std::optional<std::vector<int>> children =
            containerChildren(operation, getConfig, object, fx);
        if (!children) {
            return std::nullopt;
        }
        for (const int child : *children) {
            work.emplace_back(child, true);
        }
    }
    return count;
}

std::vector<std::pair<int, bool>> chainWork(int first, int count, bool nested) {
    std::vector<std::pair<int, bool>> work;
    for (int i = 0; i < count; ++i) {
        work.emplace_back(first + i, nested);
    }
    return work;
}

// The instances of a track's chains that cannot be the stage, its chain of `count` FX and its
// record-input chain.
std::optional<int> trackNestedInstances(const NativeOperation& operation, MediaTrack* track,
                                        int count) {
    const reaper_plugin_info_t& api = operation.api();
    const auto getConfig = reaperapi::fetch<reaperapi::TrackFX_GetNamedConfigParm>(api);
    const int inputCount = reaperapi::fetch<reaperapi::TrackFX_GetRecCount>(api)(track);
    if (!operation.current() || count < 0 || inputCount < 0) {
        return std::nullopt;
    }
    const std::optional<int> inChain = nestedInstances<MediaTrack>(
        operation, getConfig, &normGainStageMatch, track, chainWork(0, count, false));
    const std::optional<int> inInput =
        inChain
            ? nestedInstances<MediaTrack>(operation, getConfig, &normGainStageMatch, track,
                                          chainWork(reaperapi::kRecordInputFx, inputCount, true))
            : std::nullopt;
    return inInput ? std::optional(*inChain + *inInput) : std::nullopt;
}

std::optional<int> takeNestedInstances(const NativeOperation& operation, MediaItem* item) {
    const reaper_plugin_info_t& api = operation.api();
    if (item == nullptr) {
        return std::nullopt;
    }
    const auto getConfig = reaperapi::fetch<reaperapi::TakeFX_GetNamedConfigParm>(api);
    const int takes = reaperapi::fetch<reaperapi::CountTakes>(api)(item);
    int total = 0;
    for (int t = 0; t < takes && operation.current(); ++t) {
        MediaItem_Take* take = reaperapi::fetch<reaperapi::GetTake>(api)(item, t);
        if (!operation.current()) {
            return std::nullopt;
        }
        if (take == nullptr) {
            continue; // an empty take lane
        }
        const int count = reaperapi::fetch<reaperapi::TakeFX_GetCount>(api)(take);
        const std::optional<int> found =
            operation.current() && count >= 0
                ? nestedInstances<MediaItem_Take>(operation, getConfig, &takeNormGainStageMatch,
                                                  take, chainWork(0, count, true))
                : std::nullopt;
        if (!found) {
            return std::nullopt;
        }
        total += *found;
    }
    return operation.current() && takes >= 0 ? std::optional(total) : std::nullopt;
}

// The instances in the takes of the project's items, none of which can be the stage.
std::optional<int> itemNestedInstances(const NativeOperation& operation) {
    using namespace reaperapi;
    const reaper_plugin_info_t& api = operation.api();
    const int itemCount = fetch<CountMediaItems>(api)(operation.project());
    int total = 0;
    for (int index = 0; index < itemCount && operation.current(); ++index) {
        MediaItem* item = fetch<GetMediaItem>(api)(operation.project(), index);
        const std::optional<int> found =
            operation.current() ? takeNestedInstances(operation, item) : std::nullopt;
        if (!found) {
            return std::nullopt;
        }
        total += *found;
    }
    return operation.current() && itemCount >= 0 ? std::optional(total) : std::nullopt;
}

template <typename... Functions> bool offered(const reaper_plugin_info_t& api) {
    return ((reaperapi::fetch<Functions>(api) != nullptr) && ...);
}

// The index of the master's FX with the GUID text (none inside when there is none); none when
// a GUID cannot be read or two FX share it.
std::optional<std::optional<int>> masterFxByGuid(const NativeOperation& operation,
                                                 MediaTrack* master, const std::string& guid) {
    const int count = reaperapi::fetch<reaperapi::TrackFX_GetCount>(operation.api())(master);
    if (!operation.current() || count < 0) {
        return std::nullopt;
    }
    std::optional<int> found;
    for (int fx = 0; fx < count; ++fx) {
        const std::string text = fxGuidText(operation, master, fx);
        if (!operation.current() || text.empty() || (text == guid && found)) {
            return std::nullopt;
        }
        if (text == guid) {
            found = fx;
        }
    }
    return found;
}

// What the discovery has seen so far.
struct StageSearch {
    int matches = 0;
    std::optional<NormGainStageIdentity> identity; // the first match, while it is the only one
    // The instances that cannot be the stage, counted in the same walk; none once one of them
    // could not be read (or when REAPER lacks a function their count needs).
    std::optional<int> nested;
};

// Looks at every FX of the track's chain, and counts its instances that cannot be the stage;
// false when one of the chain cannot be read or the guard is lost.
bool searchTrackChain(const NativeOperation& operation, MediaTrack* track,
                      const NormGainStageIdentity& place, StageSearch& search) {
    const int count = reaperapi::fetch<reaperapi::TrackFX_GetCount>(operation.api())(track);
    if (!operation.current() || count < 0) {
        return false;
    }
    for (int fx = 0; fx < count; ++fx) {
        bool readable = false;
        const NormGainStageMatch match =
            normGainStageMatch(operation.api(), track, fx, &readable, &operation);
        if (!operation.current() || !readable) {
            return false;
        }
        if (!match.matched) {
            continue;
        }
        if (++search.matches > 1) {
            search.identity.reset();
            continue;
        }
        NormGainStageIdentity identity = place;
        // A track's GUID text and name are made only for the stage found on it.
        if (place.placement == NormGainStagePlacement::track) {
            identity.trackKey = readTrackGuid(operation.api(), track, operation.adapter());
            identity.trackName =
                operation.current() ? readTrackName(operation.api(), track) : std::string();
            if (!operation.current() || identity.trackKey.empty()) {
                return false;
            }
        }
        identity.fxGuid = fxGuidText(operation, track, fx);
        if (!operation.current()) {
            return false;
        }
        if (identity.fxGuid.empty()) {
            identity.fxSlot = fx;
            identity.bySlot = 1;
        }
        identity.recognizedByName = match.recognisedByName ? 1 : 0;
        search.identity = std::move(identity);
    }
    if (search.nested) {
        // A count comes back only while the guard held at its last read.
        const std::optional<int> nested = trackNestedInstances(operation, track, count);
        if (!nested && !operation.current()) {
            return false;
        }
        search.nested = nested ? std::optional(*search.nested + *nested) : std::nullopt;
    }
    return true;
}

// The master's chain, then every track's in project order, each walked once.
bool searchTrackChains(const NativeOperation& operation, StageSearch& search) {
    using namespace reaperapi;
    const reaper_plugin_info_t& api = operation.api();
    MediaTrack* master = fetch<GetMasterTrack>(api)(operation.project());
    const NormGainStageIdentity onMaster{
        kMasterTrackKey, "Master", {}, std::nullopt, 0, NormGainStagePlacement::master, 0};
    if (!operation.current() || master == nullptr ||
        !searchTrackChain(operation, master, onMaster, search)) {
        return false;
    }
    NormGainStageIdentity onTrack;
    onTrack.placement = NormGainStagePlacement::track;
    const int count = fetch<CountTracks>(api)(operation.project());
    for (int index = 0; index < count && operation.current(); ++index) {
        MediaTrack* track = fetch<GetTrack>(api)(operation.project(), index);
        if (!operation.current() || track == nullptr) {
            return false;
        }
        // Every track must have a GUID, though only the stage's is read as a text.
        const bool identified = fetch<GetTrackGUID>(api)(track) != nullptr;
        if (!operation.current() || !identified ||
            !searchTrackChain(operation, track, onTrack, search)) {
            return false;
        }
    }
    return operation.current() && count >= 0;
}

// Whether REAPER serves what counting the instances that cannot be the stage needs.
bool nestedInstancesCountable(const reaper_plugin_info_t& api) {
    using namespace reaperapi;
    return offered<CountTracks, GetTrack, GetMasterTrack, TrackFX_GetCount, TrackFX_GetRecCount,
                   TrackFX_GetNamedConfigParm, TrackFX_GetFXName, CountMediaItems, GetMediaItem,
                   CountTakes, GetTake, TakeFX_GetCount, TakeFX_GetNamedConfigParm,
                   TakeFX_GetFXName>(api);
}

} // namespace

NormGainStageDiscovery ReaperHostAdapter::discoverNormGainStage() {
    using namespace reaperapi;
    const NormGainStageDiscovery unavailable{NormGainStageDiscoveryStatus::unavailable, {}};
    const NativeOperation operation(api_, this);
    StageSearch search;
    if (nestedInstancesCountable(api_)) {
        search.nested = 0;
    }
    if (!offered<CountTracks, GetTrack, GetMasterTrack, GetTrackGUID, TrackFX_GetCount,
                 TrackFX_GetFXGUID, reaperapi::guidToString, TrackFX_GetNamedConfigParm,
                 TrackFX_GetFXName>(api_) ||
        !operation.current() || !searchTrackChains(operation, search)) {
        return unavailable;
    }
    if (search.matches > 1) {
        return {NormGainStageDiscoveryStatus::duplicates, std::nullopt};
    }
    const std::optional<int> inItems =
        search.nested ? itemNestedInstances(operation) : std::nullopt;
    if (!inItems || !operation.current()) {
        return unavailable;
    }
    const int nested = *search.nested + *inItems;
    if (search.matches + nested > 1) {
        return {NormGainStageDiscoveryStatus::duplicates, std::nullopt};
    }
    if (nested > 0) {
        return {NormGainStageDiscoveryStatus::nestedOnly, std::nullopt};
    }
    if (search.matches == 1) {
        return {NormGainStageDiscoveryStatus::found, search.identity};
    }
    return {NormGainStageDiscoveryStatus::none, std::nullopt};
}

// A new static stage at the end of the master chain, in a project without any stage. When
// the project moves before its identity is known, the stage is taken away again.
std::optional<NormGainStageIdentity> ReaperHostAdapter::appendNormGainStageToMaster() {
    using namespace reaperapi;
    const NativeOperation operation(api_, this);
    if (operation.project() == nullptr || !operation.current() ||
        discoverNormGainStage().status != NormGainStageDiscoveryStatus::none ||
        !operation.current() ||
        !offered<GetMasterTrack, TrackFX_AddByName, TrackFX_Delete, TrackFX_GetFXGUID,
                 EnumProjects>(api_)) {
        return std::nullopt;
    }
    MediaTrack* master = fetch<GetMasterTrack>(api_)(operation.project());
    // Inside a winner apply the project records that the stage is the apply's before it is.
    if (master == nullptr || !operation.current() || !recordWinnerStage(operation, true, {}, 0.0)) {
        return std::nullopt;
    }
    const int fx = fetch<TrackFX_AddByName>(api_)(master, kStaticStageName, false, -1);
    if (fx < 0) {
        dropWinnerRecordStage(operation, true);
        return std::nullopt;
    }
    const std::string guid = operation.current() && projectIsOpen(api_, operation.project())
                                 ? fxGuidText(operation, master, fx)
                                 : std::string();
    if (!operation.current()) {
        if (projectIsOpen(api_, operation.project())) {
            fetch<TrackFX_Delete>(api_)(master, fx);
        }
        return std::nullopt;
    }
    insertedNormGainStageProject_ = operation.project();
    NormGainStageIdentity stage{
        kMasterTrackKey, "Master", guid, std::nullopt, 0, NormGainStagePlacement::master, 0};
    if (guid.empty()) {
        stage.fxSlot = fx;
        stage.bySlot = 1;
    }
    return stage;
}

std::optional<std::int32_t>
ReaperHostAdapter::resolveNormGainStage(const NormGainStageIdentity& stage) {
    const NativeOperation operation(api_, this);
    const std::optional<ResolvedNormGainStage> resolved =
        resolvedNormGainStageBySavedIdentity(operation, stage);
    return resolved && operation.current() ? std::optional(resolved->fx) : std::nullopt;
}

std::optional<std::int32_t> ReaperHostAdapter::additionalNormGainStageCount() {
    using namespace reaperapi;
    const NativeOperation operation(api_, this);
    if (!nestedInstancesCountable(api_) || !operation.current()) {
        return std::nullopt;
    }
    std::vector<MediaTrack*> tracks = {fetch<GetMasterTrack>(api_)(operation.project())};
    const int trackCount = operation.current() ? fetch<CountTracks>(api_)(operation.project()) : -1;
    for (int index = 0; index < trackCount && operation.current(); ++index) {
        tracks.push_back(fetch<GetTrack>(api_)(operation.project(), index));
    }
    if (!operation.current() || trackCount < 0) {
        return std::nullopt;
    }
    int total = 0;
    for (MediaTrack* track : tracks) {
        const int count = track != nullptr ? fetch<TrackFX_GetCount>(api_)(track) : -1;
        const std::optional<int> found = operation.current() && count >= 0
                                             ? trackNestedInstances(operation, track, count)
                                             : std::nullopt;
        if (!found) {
            return std::nullopt;
        }
        total += *found;
    }
    const std::optional<int> inItems = itemNestedInstances(operation);
    return inItems ? std::optional(total + *inItems) : std::nullopt;
}

// Only the stage this adapter put on the master of the active project is taken away.
bool ReaperHostAdapter::removeInsertedNormGainStage(const NormGainStageIdentity& stage) {
    using namespace reaperapi;
    const NativeOperation operation(api_, this);
    if (insertedNormGainStageProject_ == nullptr ||
        insertedNormGainStageProject_ != operation.project() || !operation.current() ||
        stage.trackKey != kMasterTrackKey || stage.placement != NormGainStagePlacement::master) {
        return false;
    }
    if (stage.fxGuid.empty()) {
        const bool gone = discoverNormGainStage().status == NormGainStageDiscoveryStatus::none &&
                          operation.current();
        if (gone) {
            dropWinnerRecordStage(operation, true);
        }
        return gone;
    }
    if (!offered<GetMasterTrack, TrackFX_Delete, TrackFX_GetCount, TrackFX_GetFXGUID,
                 reaperapi::guidToString>(api_)) {
        return false;
    }
    MediaTrack* master = fetch<GetMasterTrack>(api_)(operation.project());
    if (master == nullptr || !operation.current()) {
        return false;
    }
    const std::optional<std::optional<int>> found = masterFxByGuid(operation, master, stage.fxGuid);
    if (!found || !*found) {
        if (found) {
            dropWinnerRecordStage(operation, true); // already gone
        }
        return found.has_value();
    }
    const int before = fetch<TrackFX_GetCount>(api_)(master);
    if (!operation.current() || !fetch<TrackFX_Delete>(api_)(master, **found) ||
        !operation.current()) {
        return false;
    }
    const int after = fetch<TrackFX_GetCount>(api_)(master);
    if (!operation.current() || after != before - 1) {
        return false;
    }
    const std::optional<std::optional<int>> again = masterFxByGuid(operation, master, stage.fxGuid);
    if (!again || *again) {
        return false;
    }
    dropWinnerRecordStage(operation, true);
    return true;
}

} // namespace tonvik
