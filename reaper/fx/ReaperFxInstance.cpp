/*
 * Turns a stored FX reference back into a live track and slot, and identifies the plug-in in a
 * slot from REAPER's named config texts. Resolving yields the track pointer and slot index that
 * reading the identity takes. Both steps give none once the guard is lost, while the container
 * query leaves that check to its caller.
 */
#include "reaper/fx/ReaperFxInstance.h"

#include "reaper/NativeOperation.h"
#include "reaper/ReaperLookup.h"
#include "reaper/ReaperObjectReaders.h"
#include "reaper/normgain/ReaperNormGainRecognition.h"

#include <array>
#include <vector>

namespace tonvik {

namespace {

constexpr std::size_t kIdentityBuffer = 4096;

// The text of a named config parameter; none when REAPER answers false.
std::optional<std::string> namedConfigText(const reaper_plugin_info_t& api, MediaTrack* track,
                                           int fx, const char* key) {
    const auto getConfig = reaperapi::fetch<reaperapi::TrackFX_GetNamedConfigParm>(api);
    std::vector<char> text(kIdentityBuffer, '\0');
    if (getConfig == nullptr ||
        !getConfig(track, fx, key, text.data(), static_cast<int>(text.size()))) {
        return std::nullopt;
    }
    // Bounds the string built below even if REAPER filled the whole buffer.
    text.back() = '\0';
    // An answer with empty text gives an empty string, not none, so callers test for emptiness
    // themselves.
    return std::string(text.data());
}

} // namespace

bool isFxContainer(const reaper_plugin_info_t& api, MediaTrack* track, int fx) {
    const auto getConfig = reaperapi::fetch<reaperapi::TrackFX_GetNamedConfigParm>(api);
    std::array<char, 64> count{};
    // REAPER's yes or no decides; the count text itself is not looked at. False also when the
    // function is missing.
    return getConfig != nullptr &&
           getConfig(track, fx, "container_count", count.data(), static_cast<int>(count.size()));
}

std::optional<ResolvedFxInstance> resolveFxPresetInstance(const NativeOperation& operation,
                                                          const FxInstanceReference& reference) {
    const reaper_plugin_info_t& api = operation.api();
    const bool wantsMaster = reference.location == FxInstanceLocation::master;
    // Refused before REAPER is asked: without an FX GUID there is nothing to search for, and
    // locations other than track and master are not handled.
    if (reference.fxGuid.empty() ||
        (!wantsMaster && reference.location != FxInstanceLocation::track)) {
        return std::nullopt;
    }
    MediaTrack* track = findTrackByGuid(api, reference.trackGuid, operation.adapter());
    if (track == nullptr || !operation.current()) {
        return std::nullopt;
    }
    const auto getMaster = reaperapi::fetch<reaperapi::GetMasterTrack>(api);
    // Taken from REAPER's own master pointer, not from the reference. Without GetMasterTrack this
    // is false, so master references fail and track references go on.
    const bool master = getMaster != nullptr && getMaster(operation.project()) == track;
    if (!operation.current() || master != wantsMaster) {
        return std::nullopt;
    }
    const std::optional<int> fx =
        findTrackFxSlotByGuid(api, reference.trackGuid, reference.fxGuid, operation.adapter());
    if (!fx || !operation.current()) {
        return std::nullopt;
    }
    const bool container = isFxContainer(api, track, *fx);
    // The order matters: the guard is checked after the container query and again after the Norm
    // Gain query, since each calls into REAPER and a false from either means nothing once the
    // guard is lost.
    if (container || !operation.current() ||
        isResolvedOrdinaryNormGainFxTarget(api, track, *fx, operation.adapter()) ||
        !operation.current()) {
        return std::nullopt;
    }
    return ResolvedFxInstance{track, *fx};
}

std::optional<FxPluginIdentity> readFxPluginIdentity(const NativeOperation& operation,
                                                     MediaTrack* track, int fx) {
    const reaper_plugin_info_t& api = operation.api();
    if (fx < 0 || track == nullptr) {
        return std::nullopt;
    }
    const std::optional<std::string> ident = namedConfigText(api, track, fx, "fx_ident");
    // The ident is required, unlike the name, which may be missing and has a fallback below.
    if (!operation.current() || !ident || ident->empty()) {
        return std::nullopt;
    }
    std::string name = namedConfigText(api, track, fx, "fx_name").value_or(std::string());
    if (!operation.current()) {
        return std::nullopt;
    }
    if (name.empty()) {
        name = readFxName(api, track, fx);
        if (!operation.current()) {
            return std::nullopt;
        }
    }
    return FxPluginIdentity{*ident, name, {}, name};
}

} // namespace tonvik
