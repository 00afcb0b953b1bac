/*
 * Finds a saved Norm Gain stage in the project again and reads or writes its gain. A saved
 * identity becomes a track pointer and an FX index in steps: the track key is matched first, then
 * the FX GUID or slot, then the way the FX was recognised. Reading and writing take that pair, ask
 * which variant it is, and go through the track's state chunk for the static stage or through a
 * parameter for the legacy one. The guard is asked again between the REAPER calls, and once it is
 * lost the result is none or false.
 */
#include "reaper/normgain/ReaperNormGainStage.h"

#include "model/HostAdapter.h"
#include "reaper/NativeOperation.h"
#include "reaper/ReaperObjectReaders.h"
#include "reaper/ReaperStateChunk.h"
#include "reaper/normgain/ReaperNormGainChunk.h"
#include "reaper/normgain/ReaperNormGainRecognition.h"

#include <cmath>

namespace tonvik {

namespace {

constexpr int kGainParameter = 0;

// The track the identity's key names: the master for "MASTER" on the master, else the first
// track with that GUID text.
MediaTrack* savedStageTrack(const NativeOperation& operation, const NormGainStageIdentity& stage) {
    const reaper_plugin_info_t& api = operation.api();
    // Placement and key must agree: a master placement with another key is refused here, and a
    // track placement with the master key is refused below.
    if (stage.placement == NormGainStagePlacement::master) {
        const auto getMaster = reaperapi::fetch<reaperapi::GetMasterTrack>(api);
        if (stage.trackKey != kMasterTrackKey || getMaster == nullptr) {
            return nullptr;
        }
        MediaTrack* master = getMaster(operation.project());
        return operation.current() ? master : nullptr;
    }
    const auto countTracks = reaperapi::fetch<reaperapi::CountTracks>(api);
    const auto getTrack = reaperapi::fetch<reaperapi::GetTrack>(api);
    // Both GUID functions are required before the walk, so a missing one fails at once rather than
    // track by track. An empty key names no track and is never compared.
    if (stage.trackKey.empty() || stage.trackKey == kMasterTrackKey || countTracks == nullptr ||
        getTrack == nullptr || reaperapi::fetch<reaperapi::GetTrackGUID>(api) == nullptr ||
        reaperapi::fetch<reaperapi::guidToString>(api) == nullptr) {
        return nullptr;
    }
    const int count = countTracks(operation.project());
    for (int index = 0; index < count && operation.current(); ++index) {
        MediaTrack* track = getTrack(operation.project(), index);
        if (!operation.current()) {
            return nullptr;
        }
        // The guard is asked once more after a match, because the pointer counts only while the
        // operation holds.
        if (readTrackGuid(api, track, operation.adapter()) == stage.trackKey) {
            return operation.current() ? track : nullptr;
        }
    }
    return nullptr;
}

// The FX of the track the identity names: by GUID text, else by slot for a stage found so.
std::optional<int> savedStageFx(const NativeOperation& operation, MediaTrack* track,
                                const NormGainStageIdentity& stage) {
    const auto count = reaperapi::fetch<reaperapi::TrackFX_GetCount>(operation.api());
    if (count == nullptr) {
        return std::nullopt;
    }
    const int fxCount = count(track);
    if (!operation.current() || fxCount < 0) {
        return std::nullopt;
    }
    // The slot is used only when no GUID was saved and the stage was found by slot. With 3 FX on
    // the track, slots 0 to 2 pass and slot 3 gives none. A saved GUID that is not found gives
    // none too, even if a slot was saved with it.
    if (stage.fxGuid.empty()) {
        const bool bySlot =
            stage.bySlot != 0 && stage.fxSlot && *stage.fxSlot >= 0 && *stage.fxSlot < fxCount;
        return bySlot ? stage.fxSlot : std::nullopt;
    }
    for (int fx = 0; fx < fxCount; ++fx) {
        // An FX whose GUID cannot be read gives an empty text, which cannot equal the saved one
        // here, so the search passes over it.
        const std::string guid = fxGuidText(operation, track, fx);
        if (!operation.current()) {
            return std::nullopt;
        }
        if (guid == stage.fxGuid) {
            return fx;
        }
    }
    return std::nullopt;
}

// Reads the gain out of the whole track chunk, where the FX is looked up by its index and GUID
// together. No gain is passed on, which makes this a read; writeResolvedNormGain makes the same
// call with one.
std::optional<double> staticStageGain(const NativeOperation& operation,
                                      const ResolvedNormGainStage& stage) {
    const auto getChunk = reaperapi::fetch<reaperapi::GetTrackStateChunk>(operation.api());
    if (getChunk == nullptr) {
        return std::nullopt;
    }
    const std::string guid = fxGuidText(operation, stage.track, stage.fx);
    if (guid.empty() || !operation.current()) {
        return std::nullopt;
    }
    const std::optional<std::string> chunk = readReaperStateChunk(getChunk, stage.track);
    if (!chunk || !operation.current()) {
        return std::nullopt;
    }
    const std::optional<PrivateNormGainState> state =
        privateNormGainState(*chunk, stage.fx, guid, std::nullopt);
    return state ? std::optional(state->gainDb) : std::nullopt;
}

// The legacy stage's parameter 0, in dB, when it lies within the range REAPER reports.
std::optional<NormGainStageState> legacyStageGain(const NativeOperation& operation,
                                                  const ResolvedNormGainStage& stage) {
    const auto getParam = reaperapi::fetch<reaperapi::TrackFX_GetParam>(operation.api());
    if (getParam == nullptr) {
        return std::nullopt;
    }
    NormGainStageState state;
    state.legacy = true;
    // REAPER returns the value and fills in both ends of its range through the pointers, so one
    // call gives the three numbers checked next.
    state.gainDb =
        getParam(stage.track, stage.fx, kGainParameter, &state.minimumGainDb, &state.maximumGainDb);
    // Both ends belong to the range: with a reported range of -24 to 24, a gain of 24 passes and
    // 24.5 gives none.
    const bool valid = std::isfinite(state.gainDb) && std::isfinite(state.minimumGainDb) &&
                       std::isfinite(state.maximumGainDb) &&
                       state.minimumGainDb <= state.maximumGainDb &&
                       state.minimumGainDb <= state.gainDb && state.gainDb <= state.maximumGainDb;
    return valid && operation.current() ? std::optional(state) : std::nullopt;
}

} // namespace

std::string fxGuidText(const NativeOperation& operation, MediaTrack* track, int fx) {
    const auto getGuid = reaperapi::fetch<reaperapi::TrackFX_GetFXGUID>(operation.api());
    if (getGuid == nullptr) {
        return {};
    }
    const GUID* guid = getGuid(track, fx);
    // The pointer comes from REAPER, so it is not read once the guard is lost.
    if (!operation.current()) {
        return {};
    }
    std::string text = guidToString(operation.api(), guid);
    return operation.current() ? text : std::string();
}

std::optional<ResolvedNormGainStage>
resolvedNormGainStageBySavedIdentity(const NativeOperation& operation,
                                     const NormGainStageIdentity& stage) {
    MediaTrack* track = savedStageTrack(operation, stage);
    if (track == nullptr || !operation.current()) {
        return std::nullopt;
    }
    const std::optional<int> fx = savedStageFx(operation, track, stage);
    if (!fx) {
        return std::nullopt;
    }
    const NormGainStageMatch match =
        normGainStageMatch(operation.api(), track, *fx, nullptr, &operation);
    // The right GUID is not enough: a stage saved as recognised by its file is refused when it now
    // matches only by its display name, and the other way round.
    if (!operation.current() || !match.matched ||
        match.recognisedByName != (stage.recognizedByName != 0)) {
        return std::nullopt;
    }
    return ResolvedNormGainStage{track, *fx};
}

std::optional<ResolvedNormGainStage> revalidatedNormGainStage(const NativeOperation& operation,
                                                              HostAdapter& adapter,
                                                              const NormGainStageIdentity& stage) {
    if (!operation.current()) {
        return std::nullopt;
    }
    // Discovery confirms the identity but gives no track pointer, so the stage is still looked up
    // by that identity afterwards.
    const NormGainStageDiscovery discovery = adapter.discoverNormGainStage();
    if (!operation.current() || discovery.status != NormGainStageDiscoveryStatus::found ||
        !discovery.identity || !sameNormGainStageIdentity(*discovery.identity, stage)) {
        return std::nullopt;
    }
    return resolvedNormGainStageBySavedIdentity(operation, stage);
}

std::optional<NormGainStageState>
readResolvedNormGainStageState(const NativeOperation& operation,
                               const ResolvedNormGainStage& stage) {
    const auto getEnabled = reaperapi::fetch<reaperapi::TrackFX_GetEnabled>(operation.api());
    const NormGainStageVariant variant = normGainStageVariant(operation, stage.track, stage.fx);
    if (getEnabled == nullptr || variant == NormGainStageVariant::none || !operation.current()) {
        return std::nullopt;
    }
    std::optional<NormGainStageState> state;
    if (variant == NormGainStageVariant::legacy) {
        state = legacyStageGain(operation, stage);
    } else if (const std::optional<double> gain = staticStageGain(operation, stage)) {
        // The static stage has no range of its own to report, so the fixed limits stand in. Both
        // flags start false; enabled is filled in below for either variant.
        state = NormGainStageState{*gain, kNormGainMinimumDb, kNormGainMaximumDb, false, false};
    }
    if (!state || !operation.current()) {
        return std::nullopt;
    }
    state->enabled = getEnabled(stage.track, stage.fx);
    return operation.current() ? state : std::nullopt;
}

bool writeResolvedNormGain(const NativeOperation& operation, const ResolvedNormGainStage& stage,
                           double gainDb) {
    const reaper_plugin_info_t& api = operation.api();
    const NormGainStageVariant variant = normGainStageVariant(operation, stage.track, stage.fx);
    if (variant == NormGainStageVariant::legacy) {
        const auto setParam = reaperapi::fetch<reaperapi::TrackFX_SetParam>(api);
        // The order matters: the guard is asked before the parameter is set, so nothing is written
        // after it is lost. If it is lost during the call, the result is false although the
        // parameter may have changed.
        return setParam != nullptr && operation.current() &&
               setParam(stage.track, stage.fx, kGainParameter, gainDb) && operation.current();
    }
    const auto getChunk = reaperapi::fetch<reaperapi::GetTrackStateChunk>(api);
    const auto setChunk = reaperapi::fetch<reaperapi::SetTrackStateChunk>(api);
    // An instance of neither variant ends here, before its chunk is touched.
    if (variant != NormGainStageVariant::staticStage || getChunk == nullptr ||
        setChunk == nullptr || !operation.current()) {
        return false;
    }
    const std::string guid = fxGuidText(operation, stage.track, stage.fx);
    if (guid.empty() || !operation.current()) {
        return false;
    }
    // The whole track chunk goes back to REAPER, so it is read afresh here; an older copy would
    // undo other changes made to the track since.
    const std::optional<std::string> chunk = readReaperStateChunk(getChunk, stage.track);
    if (!chunk || !operation.current()) {
        return false;
    }
    const std::optional<PrivateNormGainState> state =
        privateNormGainState(*chunk, stage.fx, guid, gainDb);
    // The chunk is set only when the new gain could be put into it. As above, false does not prove
    // that the track is unchanged.
    return state && setChunk(stage.track, state->chunk.c_str(), false) && operation.current();
}

} // namespace tonvik
