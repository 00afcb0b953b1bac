// The FX instances the presets can name, their parameters by REAPER's stable idents, and
// REAPER's resource folder.

#include "reaper/NativeOperation.h"
#include "reaper/ReaperHostAdapter.h"
#include "reaper/ReaperObjectReaders.h"
#include "reaper/audition/ReaperAuditionTrack.h"
#include "reaper/fx/ReaperFxInstance.h"
#include "reaper/normgain/ReaperNormGainRecognition.h"

#include <algorithm>
#include <vector>

namespace tonvik {

namespace {

// Passed to REAPER as the buffer size; it includes the terminating null.
constexpr std::size_t kIdentBuffer = 4096;

// Whether the slot holds an instance the presets may name: an FX with a GUID and a readable
// plug-in identity, neither a container nor a Norm Gain stage. None when the project moved.
std::optional<bool> eligibleFx(const NativeOperation& operation, MediaTrack* track, int fx,
                               std::string& fxGuid) {
    const reaper_plugin_info_t& api = operation.api();
    // Called without a null check: enumerateEligibleFxInstances makes sure of this function and
    // TrackFX_GetCount before it gets here, and a new caller must do the same.
    const GUID* guid = reaperapi::fetch<reaperapi::TrackFX_GetFXGUID>(api)(track, fx);
    // The GUID pointer comes from REAPER, so it is read only while the guard still holds. The
    // output is set even when the FX turns out not to be eligible.
    fxGuid = operation.current() ? guidToString(api, guid) : std::string();
    if (!operation.current()) {
        return std::nullopt;
    }
    // False skips this one FX and the enumeration goes on; none ends it altogether.
    if (fxGuid.empty()) {
        return false;
    }
    const bool container = isFxContainer(api, track, fx);
    // The guard is asked first, and a container is already ruled out, so neither case costs the
    // Norm Gain query.
    const bool stage = operation.current() && !container &&
                       isResolvedOrdinaryNormGainFxTarget(api, track, fx, operation.adapter());
    if (!operation.current()) {
        return std::nullopt;
    }
    if (container || stage) {
        return false;
    }
    const bool identified = readFxPluginIdentity(operation, track, fx).has_value();
    return operation.current() ? std::optional(identified) : std::nullopt;
}

// Appends the track's eligible instances; false when the project moved meanwhile.
bool appendEligibleFx(const NativeOperation& operation, MediaTrack* track, bool master,
                      std::int32_t trackNumber, std::vector<FxInstanceReference>& instances) {
    const reaper_plugin_info_t& api = operation.api();
    // A missing track is skipped, not treated as a failure.
    if (track == nullptr) {
        return true;
    }
    const bool audition = isAuditionTrack(api, track);
    // An audition track contributes nothing yet counts as success; returning the guard's state
    // tells that apart from a lost project.
    if (!operation.current() || audition) {
        return operation.current();
    }
    const std::string key = trackGuidOrMasterFallback(api, track, master, operation.adapter());
    const int count =
        operation.current() ? reaperapi::fetch<reaperapi::TrackFX_GetCount>(api)(track) : 0;
    // Without a key the track could not be found again from a reference, so its FX are left out.
    if (!operation.current() || key.empty() || count < 1) {
        return operation.current();
    }
    const std::string trackName = master ? "Master" : readTrackName(api, track);
    for (int fx = 0; fx < count; ++fx) {
        std::string fxGuid;
        // The check before each slot also covers the track name read above, as at least one slot
        // is visited here.
        const std::optional<bool> eligible =
            operation.current() ? eligibleFx(operation, track, fx, fxGuid) : std::nullopt;
        if (!eligible) {
            return false;
        }
        if (*eligible) {
            // The slot is where the FX sits now; resolving a reference later goes by the two GUIDs
            // instead.
            instances.push_back({key, fxGuid, fx,
                                 master ? FxInstanceLocation::master : FxInstanceLocation::track,
                                 trackName, trackNumber});
        }
    }
    return true;
}

} // namespace

// All or nothing: a guard lost at any point gives an empty list rather than a partial one, so an
// empty result can mean failure as well as no eligible FX. The master comes first.
std::vector<FxInstanceReference> ReaperHostAdapter::enumerateEligibleFxInstances() {
    const NativeOperation operation(api_, this);
    const auto countTracks = reaperapi::fetch<reaperapi::CountTracks>(api_);
    const auto getTrack = reaperapi::fetch<reaperapi::GetTrack>(api_);
    const auto getMaster = reaperapi::fetch<reaperapi::GetMasterTrack>(api_);
    if (countTracks == nullptr || getTrack == nullptr || getMaster == nullptr ||
        reaperapi::fetch<reaperapi::TrackFX_GetCount>(api_) == nullptr ||
        reaperapi::fetch<reaperapi::TrackFX_GetFXGUID>(api_) == nullptr || !operation.current()) {
        return {};
    }
    std::vector<FxInstanceReference> instances;
    MediaTrack* master = getMaster(operation.project());
    // The master gets number 0, which no ordinary track has, as those are numbered from 1.
    if (!operation.current() || !appendEligibleFx(operation, master, true, 0, instances)) {
        return {};
    }
    const int count = std::max(countTracks(operation.project()), 0);
    for (int index = 0; index < count; ++index) {
        MediaTrack* track = operation.current() ? getTrack(operation.project(), index) : nullptr;
        if (!operation.current() ||
            !appendEligibleFx(operation, track, false, index + 1, instances)) {
            return {};
        }
    }
    // With no tracks the loop does not run, so this is where a guard lost during CountTracks is
    // noticed.
    return operation.current() ? instances : std::vector<FxInstanceReference>();
}

std::optional<FxPluginIdentity>
ReaperHostAdapter::revalidateFxInstance(const FxInstanceReference& fx) {
    const NativeOperation operation(api_, this);
    const std::optional<ResolvedFxInstance> instance = resolveFxPresetInstance(operation, fx);
    if (!instance) {
        return std::nullopt;
    }
    // Uses the slot just resolved, so an FX that has moved since the reference was made is still
    // read correctly.
    return readFxPluginIdentity(operation, instance->track, instance->fx);
}

namespace {

// REAPER's stable ident of the parameter; none when it has none.
std::optional<std::string> parameterIdent(const NativeOperation& operation,
                                          const ResolvedFxInstance& instance, int parameter) {
    // Not checked for null here: both callers test for the function before they call.
    const auto getIdent = reaperapi::fetch<reaperapi::TrackFX_GetParamIdent>(operation.api());
    std::vector<char> ident(kIdentBuffer, '\0');
    const bool answered = getIdent(instance.track, instance.fx, parameter, ident.data(),
                                   static_cast<int>(ident.size()));
    // Ends the text inside the buffer whatever REAPER wrote, before it is read as a string.
    ident.back() = '\0';
    if (!operation.current() || !answered || ident.front() == '\0') {
        return std::nullopt;
    }
    return std::string(ident.data());
}

} // namespace

std::optional<std::string> ReaperHostAdapter::fxParameterIdent(const FxInstanceReference& fx,
                                                               std::int32_t parameterIndex) {
    // Only a negative index is refused here; for one past the last parameter REAPER's answer
    // decides.
    if (parameterIndex < 0 || reaperapi::fetch<reaperapi::TrackFX_GetParamIdent>(api_) == nullptr) {
        return std::nullopt;
    }
    const NativeOperation operation(api_, this);
    const std::optional<ResolvedFxInstance> instance = resolveFxPresetInstance(operation, fx);
    return instance ? parameterIdent(operation, *instance, parameterIndex) : std::nullopt;
}

// The index REAPER maps the ident to counts only when that index gives the same ident back.
std::optional<FxParameterIdentMatch>
ReaperHostAdapter::fxParameterFromIdent(const FxInstanceReference& fx, const std::string& ident) {
    const auto fromIdent = reaperapi::fetch<reaperapi::TrackFX_GetParamFromIdent>(api_);
    const auto numParams = reaperapi::fetch<reaperapi::TrackFX_GetNumParams>(api_);
    if (ident.empty() || fromIdent == nullptr || numParams == nullptr ||
        reaperapi::fetch<reaperapi::TrackFX_GetParamIdent>(api_) == nullptr) {
        return std::nullopt;
    }
    const NativeOperation operation(api_, this);
    const std::optional<ResolvedFxInstance> instance = resolveFxPresetInstance(operation, fx);
    if (!instance) {
        return std::nullopt;
    }
    const int index = fromIdent(instance->track, instance->fx, ident.c_str());
    // A lost guard skips the call, and the count of 0 is never used as the guard is tested next.
    const int count = operation.current() ? numParams(instance->track, instance->fx) : 0;
    // The range is checked before the index goes back to REAPER: index 5 of 5 parameters is
    // refused. A parameter without an ident yields none, which differs from any string, so it is
    // refused too.
    if (!operation.current() || index < 0 || index >= count ||
        parameterIdent(operation, *instance, index) != ident) {
        return std::nullopt;
    }
    std::string name = readParamName(api_, instance->track, instance->fx, index);
    if (!operation.current()) {
        return std::nullopt;
    }
    return FxParameterIdentMatch{index, std::move(name)};
}

// Needs no guard, as the folder does not depend on a project. The path is copied because the
// pointer belongs to REAPER.
std::optional<std::string> ReaperHostAdapter::userResourcePath() {
    const auto resourcePath = reaperapi::fetch<reaperapi::GetResourcePath>(api_);
    const char* path = resourcePath == nullptr ? nullptr : resourcePath();
    if (path == nullptr || *path == '\0') {
        return std::nullopt;
    }
    return std::string(path);
}

} // namespace tonvik
