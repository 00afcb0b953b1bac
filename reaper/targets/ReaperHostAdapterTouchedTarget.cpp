// The FX parameter the user touched last, as REAPER reports it, read as an adjust target.

#include "model/DiagnosticLog.h"
#include "model/NumberText.h"
#include "reaper/NativeOperation.h"
#include "reaper/ReaperHostAdapter.h"
#include "reaper/ReaperObjectReaders.h"
#include "reaper/normgain/ReaperNormGainRecognition.h"
#include "reaper/targets/ReaperTargetNames.h"
#include "reaper/targets/ReaperTouchedFxTarget.h"

namespace tonvik {

namespace {

// A track number of this or more names a media item in its high 16 bits: a take FX.
constexpr int kFirstItemTrackNumber = 0x10000;
// REAPER's flag on record-input FX, and on the master's monitoring FX.
constexpr int kFxSlotMask = 0xFFFFFF;

// Lets readTouchedFxTarget refuse and explain in one statement. The diagnostic may be null:
// captureLastTouchedTarget passes one for its log, while the other two callers refuse silently.
std::optional<TouchedFxTarget> refused(std::string* diagnostic, const std::string& reason) {
    if (diagnostic != nullptr) {
        *diagnostic = "Tonvik: touched parameter not captured: " + reason + "\n";
    }
    return std::nullopt;
}

// Tells apart chains that share one flag: a flagged FX on track 0, the master, is monitoring FX,
// and the same flag on track 3 means that track's input FX.
int fxChainLocation(int trackNumber, int fxNumber) {
    if ((fxNumber & reaperapi::kRecordInputFx) == 0) {
        return kTrackFxChain;
    }
    return trackNumber == 0 ? kMonitoringFxChain : kInputFxChain;
}

} // namespace

std::optional<TouchedFxTarget> readTouchedFxTarget(const reaper_plugin_info_t& api,
                                                   HostAdapter* adapter, std::string* diagnostic) {
    const NativeOperation operation(api, adapter);
    const auto lastTouched = reaperapi::fetch<reaperapi::GetLastTouchedFX>(api);
    const auto trackFromId = reaperapi::fetch<reaperapi::CSurf_TrackFromID>(api);
    const auto fxGuidOf = reaperapi::fetch<reaperapi::TrackFX_GetFXGUID>(api);
    const auto fromIdent = reaperapi::fetch<reaperapi::TrackFX_GetParamFromIdent>(api);
    // Everything is checked before the first call, including GetTrackGUID, which is not called
    // directly here.
    if (lastTouched == nullptr || trackFromId == nullptr || fxGuidOf == nullptr ||
        fromIdent == nullptr || reaperapi::fetch<reaperapi::GetTrackGUID>(api) == nullptr) {
        return refused(diagnostic, "REAPER lacks a function");
    }
    TouchedFxTarget touched;
    int trackNumber = 0;
    if (!lastTouched(&trackNumber, &touched.fxNumber, &touched.parameterNumber) ||
        !operation.current()) {
        return refused(diagnostic, "nothing touched");
    }
    // 0 is the master and passes. A number such as 0x10002 has 1 in its high 16 bits, so it
    // belongs to an item and is refused.
    if (trackNumber < 0 || trackNumber >= kFirstItemTrackNumber) {
        return refused(diagnostic, "not a track FX");
    }
    touched.track = trackFromId(trackNumber, false);
    if (touched.track == nullptr || !operation.current()) {
        return refused(diagnostic, "no such track");
    }
    FxParameterAddress address;
    address.trackGuid = trackGuidOrMasterFallback(api, touched.track, trackNumber == 0, adapter);
    // Each step from here asks current() first and falls back to an empty value, so no track
    // pointer is used after a change; the single test below then refuses the lot.
    const GUID* fxGuid = operation.current() ? fxGuidOf(touched.track, touched.fxNumber) : nullptr;
    address.fxGuid = operation.current() ? guidToString(api, fxGuid) : "";
    // The flag is stripped because chainLocation carries it: an FX number of 0x1000002 becomes
    // slot 2. touched.fxNumber keeps the flag for later calls into REAPER.
    address.fxSlot = touched.fxNumber & kFxSlotMask;
    address.parameterIndex = touched.parameterNumber;
    address.chainLocation = fxChainLocation(trackNumber, touched.fxNumber);
    const int wet = operation.current() ? fromIdent(touched.track, touched.fxNumber, ":wet") : -1;
    if (!operation.current()) {
        return refused(diagnostic, "the project changed");
    }
    touched.identity.kind = TargetKind::fxParameter;
    // REAPER lists Wet among the FX's parameters, so it is known by its index: if ":wet" is 12 and
    // parameter 12 was touched, the kind becomes fxWet. The address then holds -1, while
    // touched.parameterNumber keeps the 12.
    if (wet == touched.parameterNumber) {
        touched.identity.kind = TargetKind::fxWet;
        address.parameterIndex = -1;
    }
    touched.identity.fxParameter = std::move(address);
    if (!canCaptureTarget(touched.identity)) {
        // Read from the identity because the address was moved into it above.
        const std::int32_t location = touched.identity.fxParameter->chainLocation;
        return refused(diagnostic, location == kTrackFxChain
                                       ? "a Wet control of an FX without GUID"
                                       : "FX chain location " + formatInteger(location));
    }
    return touched;
}

// Gives the same id that captureLastTouchedTarget puts in stableId, so a caller can compare the
// two to see whether the touch is still the captured one.
std::optional<std::string> ReaperHostAdapter::currentTouchedTargetStableId() {
    const std::optional<TouchedFxTarget> touched = readTouchedFxTarget(api_, this, nullptr);
    return touched ? std::optional(stableTargetId(touched->identity)) : std::nullopt;
}

// Forgets REAPER's touch, so that the same touch is not captured twice.
bool ReaperHostAdapter::clearCurrentTouchedTarget() {
    const NativeOperation operation(api_, this);
    const std::optional<TouchedFxTarget> touched = readTouchedFxTarget(api_, this, nullptr);
    const auto setConfig = reaperapi::fetch<reaperapi::TrackFX_SetNamedConfigParm>(api_);
    // The touched FX has to be read first because the setting is written through its track and
    // number; with nothing readable there is nothing to clear, and the answer is false.
    if (!touched || setConfig == nullptr || !operation.current()) {
        return false;
    }
    return setConfig(touched->track, touched->fxNumber, "last_touched", "-1") &&
           operation.current();
}

std::optional<CapturedTarget> ReaperHostAdapter::captureLastTouchedTarget() {
    const NativeOperation operation(api_, this);
    std::string diagnostic;
    const std::optional<TouchedFxTarget> touched = readTouchedFxTarget(api_, this, &diagnostic);
    if (!touched) {
        logToReaper(&api_, diagnostic);
        return std::nullopt;
    }
    // An FX recognised here is passed over without a log line, unlike the refusals above.
    if (isResolvedOrdinaryNormGainFxTarget(api_, touched->track, touched->fxNumber, this) ||
        !operation.current()) {
        return std::nullopt;
    }
    CapturedTarget target;
    target.identity = touched->identity;
    target.stableId = stableTargetId(target.identity);
    target.trackName = readTrackName(api_, touched->track);
    const bool wet = target.identity.kind == TargetKind::fxWet;
    // Wet has a fixed name, so its parameter name is not asked for.
    const std::string parameterName =
        !wet && operation.current()
            ? readParamName(api_, touched->track, touched->fxNumber, touched->parameterNumber)
            : std::string();
    const std::string fxName =
        operation.current() ? readFxName(api_, touched->track, touched->fxNumber) : "";
    // Covers all the names read above: a target is given out only if none of them was read across
    // a change.
    if (!operation.current()) {
        return std::nullopt;
    }
    // An unnamed parameter still gets a readable name, and the detail below is built from that
    // name.
    target.controlName = wet ? "Wet" : parameterName.empty() ? "FX parameter" : parameterName;
    // An FX named Comp with the control Ratio gives "Comp / Ratio"; without an FX name the detail
    // is just "Ratio". limitedControlDetail has the last word on the text.
    target.controlDetail = limitedControlDetail(
        fxName.empty() ? target.controlName : fxName + " / " + target.controlName);
    return target;
}

} // namespace tonvik
