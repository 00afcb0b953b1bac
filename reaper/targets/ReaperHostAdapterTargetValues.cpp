// Reading, writing and labelling the value of a target's control: FX parameters and Wet
// through the FX's normalised parameters, track and send controls through their info values.

#include "reaper/NativeOperation.h"
#include "reaper/ReaperHostAdapter.h"
#include "reaper/ReaperLookup.h"
#include "reaper/ReaperObjectReaders.h"
#include "reaper/ReaperReadThroughBatch.h"
#include "reaper/ReaperValueText.h"
#include "reaper/automation/ReaperEnvelope.h"
#include "reaper/automation/ReaperEnvelopeLookup.h"

#include <array>
#include <charconv>
#include <cmath>
#include <string>
#include <utility>

namespace tonvik {

namespace {

// Reads, writes and labels run under a NativeOperation, and a result is dropped once its current()
// turns false. A target's identity is first resolved to a live track, FX or send; FX kinds are
// then read by fxTargetValue and the rest by mixerTargetValue, with an automated control answered
// from its envelope. After an FX parameter write, setTargetValue reads the value back and files
// REAPER's text of it in fxValueLabels_. targetValueLabel looks there first, so a label for a
// value just written needs no new formatting.
constexpr std::size_t kValueTextBuffer = 256;
// How near the current value must be for REAPER's text of it to label the asked value.
constexpr double kCurrentValueTolerance = 5e-6;

bool isFxKind(TargetKind kind) {
    return kind == TargetKind::fxParameter || kind == TargetKind::fxWet;
}

// The track a target's address names: the FX's, else the track's, else the send's source.
std::string addressedTrackGuid(const TargetIdentity& target) {
    if (target.fxParameter) {
        return target.fxParameter->trackGuid;
    }
    if (target.trackGuid) {
        return *target.trackGuid;
    }
    return target.send ? target.send->trackGuid : std::string();
}

// An automated control's value is its envelope's at the play position while playing, else at
// the edit cursor.
std::optional<double> automatedValue(const NativeOperation& operation, ReaperHostAdapter& adapter,
                                     const TargetIdentity& target) {
    TrackEnvelope* envelope = candidateAutomationEnvelope(operation, target);
    // Callers come here only once targetHasAutomation has said yes, and they pass an empty answer
    // on: a missing envelope gives no value rather than the control's plain one.
    if (envelope == nullptr || !operation.current()) {
        return std::nullopt;
    }
    const std::optional<double> value =
        envelopeValueAtCurrentProjectPosition(operation.api(), envelope, &adapter);
    return operation.current() ? value : std::nullopt;
}

std::optional<double> fxTargetValue(const NativeOperation& operation, ReaperHostAdapter& adapter,
                                    const TargetIdentity& target) {
    const reaper_plugin_info_t& api = operation.api();
    // Fetched before the lookup, so that a REAPER without the function costs no search for the FX.
    const auto get = reaperapi::fetch<reaperapi::TrackFX_GetParamNormalized>(api);
    if (get == nullptr) {
        return std::nullopt;
    }
    const auto control = resolveFxTargetParameter(api, target, &adapter);
    if (!control || !operation.current()) {
        return std::nullopt;
    }
    const bool automated = adapter.targetHasAutomation(target);
    if (!operation.current()) {
        return std::nullopt;
    }
    if (automated) {
        return automatedValue(operation, adapter, target);
    }
    // A normalised value outside 0 to 1 is REAPER's answer for a parameter it could not read.
    const double value = get(control->track, control->fx, control->parameter);
    // Both ends count as readable: 0 and 1 pass, -1 gives no value, and NaN fails both
    // comparisons.
    return operation.current() && value >= 0.0 && value <= 1.0 ? std::optional(value)
                                                               : std::nullopt;
}

// A track or send control: its track, the send's index (-1 for the track's own controls)
// and REAPER's info key.
struct MixerControl {
    MediaTrack* track = nullptr;
    // The sign also picks the writer: writeMixerTargetValue sends any negative index to the
    // track's info values.
    int send = -1;
    const char* key = nullptr;
};

std::optional<MixerControl> resolveMixerControl(const NativeOperation& operation,
                                                ReaperHostAdapter& adapter,
                                                const TargetIdentity& target) {
    const char* trackKey = trackValueKey(target.kind);
    const char* sendKey = sendValueKey(target.kind);
    // Points into the target rather than copying the GUID. It stays null when the kind has no key
    // or the address that goes with its key is absent, such as a track kind without trackGuid.
    const std::string* guid = trackKey != nullptr && target.trackGuid ? &*target.trackGuid
                              : sendKey != nullptr && target.send     ? &target.send->trackGuid
                                                                      : nullptr;
    if (guid == nullptr) {
        return std::nullopt;
    }
    MediaTrack* track = findTrackByGuid(operation.api(), *guid, &adapter);
    if (track == nullptr || !operation.current()) {
        return std::nullopt;
    }
    // Past this return the kind has no track key, so the GUID can only have come from target.send,
    // and the dereference below has something to read.
    if (trackKey != nullptr) {
        return MixerControl{track, -1, trackKey};
    }
    const std::optional<std::int32_t> send =
        resolveSendSlot(operation.api(), *target.send, &adapter);
    if (!send || !operation.current()) {
        return std::nullopt;
    }
    // The track here is the send's source, because a send's slot is counted on the track it
    // leaves.
    return MixerControl{track, *send, sendKey};
}

// Of the mixer controls only a track's volume follows automation here.
std::optional<double> mixerTargetValue(const NativeOperation& operation, ReaperHostAdapter& adapter,
                                       const TargetIdentity& target) {
    const reaper_plugin_info_t& api = operation.api();
    const bool track = trackValueKey(target.kind) != nullptr;
    // Whatever the readers at the end return is taken as a value, so a missing function has to be
    // caught here. Only the function for the side in use is required.
    if (track ? reaperapi::fetch<reaperapi::GetMediaTrackInfo_Value>(api) == nullptr
              : reaperapi::fetch<reaperapi::GetTrackSendInfo_Value>(api) == nullptr) {
        return std::nullopt;
    }
    const std::optional<MixerControl> control = resolveMixerControl(operation, adapter, target);
    if (!control) {
        return std::nullopt;
    }
    if (target.kind == TargetKind::trackVolume) {
        const bool automated = adapter.targetHasAutomation(target);
        if (!operation.current()) {
            return std::nullopt;
        }
        if (automated) {
            return automatedValue(operation, adapter, target);
        }
    }
    // No test for 0 to 1 as with FX parameters, since info values have ranges of their own: a pan
    // to the left is negative. getTargetValue later drops what is not finite.
    const double value = track
                             ? readTrackInfoValue(api, control->track, control->key)
                             : readSendInfoValue(api, control->track, control->send, control->key);
    return operation.current() ? std::optional(value) : std::nullopt;
}

bool writeMixerTargetValue(const NativeOperation& operation, ReaperHostAdapter& adapter,
                           const TargetIdentity& target, double value) {
    const std::optional<MixerControl> control = resolveMixerControl(operation, adapter, target);
    if (!control) {
        return false;
    }
    const bool written = control->send < 0 ? writeTrackInfoValue(operation.api(), control->track,
                                                                 control->key, value)
                                           : writeSendInfoValue(operation.api(), control->track,
                                                                control->send, control->key, value);
    // False does not prove that nothing was written: the write may have gone through and the
    // operation stopped being current afterwards.
    return written && operation.current();
}

using ValueText = std::array<char, kValueTextBuffer>;

// REAPER's text of any value of the parameter, through one of its two formatters.
template <typename Formatter>
std::string formattedValue(const reaper_plugin_info_t& api,
                           const ResolvedFxTargetParameter& control, double value) {
    const auto format = reaperapi::fetch<Formatter>(api);
    ValueText text{};
    // A missing formatter and one that declines the value look alike to the caller: both give an
    // empty text, and fxParameterLabel moves on to its next source.
    if (format == nullptr || !format(control.track, control.fx, control.parameter, value,
                                     text.data(), static_cast<int>(text.size()))) {
        return {};
    }
    // Ends the text even if the formatter filled the whole buffer, so at most 255 characters are
    // read back.
    text.back() = '\0';
    return text.data();
}

// REAPER's text of the parameter's current value.
std::string currentValueText(const reaper_plugin_info_t& api,
                             const ResolvedFxTargetParameter& control) {
    // This function takes no value, so its text fits only what the parameter holds at this moment.
    // Callers must know that this is the value they want labelled.
    const auto format = reaperapi::fetch<reaperapi::TrackFX_GetFormattedParamValue>(api);
    ValueText text{};
    if (format == nullptr || !format(control.track, control.fx, control.parameter, text.data(),
                                     static_cast<int>(text.size()))) {
        return {};
    }
    text.back() = '\0';
    return text.data();
}

// A text that says more than the number wins; a bare number is only the fallback. Plug-ins
// that format no value but their current one still label that one.
std::string fxParameterLabel(const NativeOperation& operation,
                             const ResolvedFxTargetParameter& control, double value) {
    const reaper_plugin_info_t& api = operation.api();
    std::string fallback;
    // The second formatter is asked only when the first said no more than a number.
    for (const auto format : {&formattedValue<reaperapi::TrackFX_FormatParamValueNormalized>,
                              &formattedValue<reaperapi::TrackFX_FormatParamValue>}) {
        std::string text = format(api, control, value);
        if (!operation.current()) {
            return {};
        }
        if (!text.empty() && !isBareNumericValueLabel(text)) {
            return text;
        }
        // When both formatters give bare numbers the first one's is kept; the second fills in only
        // if the first gave nothing.
        if (fallback.empty()) {
            fallback = std::move(text);
        }
    }
    const auto getCurrent = reaperapi::fetch<reaperapi::TrackFX_GetParamNormalized>(api);
    // Both functions are needed: one shows whether the parameter stands at the asked value, the
    // other gives the text for it.
    if (getCurrent != nullptr &&
        reaperapi::fetch<reaperapi::TrackFX_GetFormattedParamValue>(api) != nullptr) {
        const double current = getCurrent(control.track, control.fx, control.parameter);
        if (!operation.current()) {
            return {};
        }
        // For an asked value of 0.5, a current 0.500003 is 3e-6 away and lends its text, while
        // 0.50001 is 1e-5 away and does not.
        if (std::isfinite(current) && std::fabs(current - value) <= kCurrentValueTolerance) {
            std::string text = currentValueText(api, control);
            if (!operation.current()) {
                return {};
            }
            // A bare number is accepted here, unlike in the loop, and so takes the place of the
            // fallback.
            if (!text.empty()) {
                return text;
            }
        }
    }
    return fallback.empty() ? compactValueLabel(value) : fallback;
}

} // namespace

std::string ReaperHostAdapter::currentTrackName(const TargetIdentity& target) {
    const NativeOperation operation(api_, this);
    const std::string guid = addressedTrackGuid(target);
    MediaTrack* track = findTrackByGuid(api_, guid, this);
    if (track == nullptr || !operation.current()) {
        return {};
    }
    const std::optional<std::string> name = readThroughBatch(
        operation, &ReaperReadBatch::trackNames, track, [&] { return readTrackName(api_, track); });
    if (!name) {
        return {};
    }
    return name->empty() && guid == kMasterTrackKey ? "Master" : *name;
}

std::optional<double> ReaperHostAdapter::getTargetValue(const TargetIdentity& target) {
    const NativeOperation operation(api_, this);
    std::optional<double> value;
    switch (target.kind) {
    case TargetKind::fxParameter:
    case TargetKind::fxWet:
        value = fxTargetValue(operation, *this, target);
        break;
    // A kind with neither a track nor a send key also lands here and comes back without a value,
    // because resolveMixerControl finds no address for it.
    default:
        value = mixerTargetValue(operation, *this, target);
        break;
    }
    if (!value || !std::isfinite(*value)) {
        return std::nullopt;
    }
    return value;
}

// A value that is not a number is never written into the project.
bool ReaperHostAdapter::setTargetValue(const TargetIdentity& target, double value) {
    const NativeOperation operation(api_, this);
    // Tested before the caches are touched, so a refused value leaves them as they were.
    if (!std::isfinite(value) || !operation.current()) {
        return false;
    }
    // The next render context is built afresh.
    renderContextCache_.key.clear();
    // Dropped before the write is tried: a write that fails after this costs only a rebuild, while
    // one that succeeds can never leave the old context in use.
    renderContextCache_.context.reset();
    if (trackValueKey(target.kind) != nullptr || sendValueKey(target.kind) != nullptr) {
        return writeMixerTargetValue(operation, *this, target, value);
    }
    const auto set = reaperapi::fetch<reaperapi::TrackFX_SetParamNormalized>(api_);
    // Mixer kinds have returned above, so this refuses the kinds that are neither mixer nor FX
    // controls.
    if (!isFxKind(target.kind) || set == nullptr) {
        return false;
    }
    const auto control = resolveFxTargetParameterToWrite(api_, target, this);
    if (!control || !operation.current()) {
        return false;
    }
    // Copied before the write, so that keepLookupsThroughValueWrite is given the key the lookups
    // stood under when the parameter was resolved, not whatever the cache holds afterwards.
    const std::optional<ReaperLookupKey> foundUnder = lookupCache_.key;
    if (!set(control->track, control->fx, control->parameter, value) || !operation.current()) {
        return false;
    }
    keepLookupsThroughValueWrite(operation, foundUnder);
    // Wet needs no remembered label: targetValueLabel works it out from the number and consults
    // the cache for FX parameters only.
    if (target.kind == TargetKind::fxWet) {
        return true;
    }
    // A plug-in may settle on another value than the one sent, for instance on a stepped
    // parameter, so the label is filed under the value read back.
    const std::optional<double> written = getTargetValue(target);
    if (!operation.current()) {
        return false;
    }
    // A failed read back only leaves the label unremembered; the write itself still counts as
    // done.
    if (written) {
        rememberCurrentFxValueLabel(target, control->track, control->fx, *written);
    }
    return operation.current();
}

// Joins the target's stable id, a tab and the value at 17 significant digits, enough to keep any
// two different doubles apart: 0.5 stays 0.5, and 0.1 becomes 0.10000000000000001. A lookup
// therefore hits only for exactly the same double.
std::string ReaperHostAdapter::fxValueLabelCacheKey(const TargetIdentity& target,
                                                    double value) const {
    // The longest double at 17 digits, with sign, point and exponent, takes about 24 characters,
    // so the conversion always fits and its end pointer can be used unchecked.
    std::array<char, 64> number{};
    const auto written = std::to_chars(number.data(), number.data() + number.size(), value,
                                       std::chars_format::general, 17);
    return stableTargetId(target) + '\t' + std::string(number.data(), written.ptr);
}

void ReaperHostAdapter::rememberCurrentFxValueLabel(const TargetIdentity& target, MediaTrack* track,
                                                    int fx, double value) {
    const NativeOperation operation(api_, this);
    if (!target.fxParameter) {
        return;
    }
    // The text is of what the parameter holds now, so this must run straight after the write, with
    // the value read back from it.
    const std::string label =
        currentValueText(api_, {track, fx, target.fxParameter->parameterIndex});
    if (!operation.current()) {
        return;
    }
    const std::string key = fxValueLabelCacheKey(target, value);
    if (!label.empty() && !isBareNumericValueLabel(label)) {
        fxValueLabels_[key] = label;
    }
    // Finds the label just stored or, when REAPER gave nothing or a bare number, one remembered
    // earlier for the same value. With neither there is nothing to file under the second key.
    const auto cached = fxValueLabels_.find(key);
    if (cached == fxValueLabels_.end()) {
        return;
    }
    // Copied out so that the insert below does not depend on an iterator into the map it changes.
    const std::string remembered = cached->second;
    // The resolved value can differ from the one read back, so the same text is filed under it too
    // and either number finds the label.
    const std::optional<ResolvedTargetValue> resolved = resolveTargetSearchValue(target, value);
    if (resolved && operation.current()) {
        fxValueLabels_[fxValueLabelCacheKey(target, resolved->value)] = remembered;
    }
}

// A remembered FX parameter label answers without asking REAPER; every other label costs at
// most four calls beyond finding the control.
std::string ReaperHostAdapter::targetValueLabel(const TargetIdentity& target, double value) {
    if (target.kind == TargetKind::fxParameter && !fxValueLabels_.empty()) {
        // The match is exact, with no tolerance: a value that differs in its last digit goes on to
        // fxParameterLabel.
        const auto cached = fxValueLabels_.find(fxValueLabelCacheKey(target, value));
        if (cached != fxValueLabels_.end()) {
            return cached->second;
        }
    }
    const NativeOperation operation(api_, this);
    std::string label;
    switch (target.kind) {
    case TargetKind::trackVolume:
    case TargetKind::sendVolume:
        label = reaperVolumeLabel(api_, value);
        break;
    case TargetKind::trackPan:
    case TargetKind::sendPan:
        label = reaperPanLabel(api_, value);
        break;
    case TargetKind::trackPhaseInvert:
    case TargetKind::sendPhaseInvert:
        // A switch held as a number: 0 and 0.5 read as normal, 1 as inverted.
        label = value > 0.5 ? "inverted" : "normal";
        break;
    case TargetKind::fxParameter:
    case TargetKind::fxWet: {
        const auto control = resolveFxTargetParameter(api_, target, this);
        // An FX that cannot be found still gets its number as a label. If the operation is no
        // longer current, the last line of the method empties it.
        if (!control || !operation.current()) {
            label = compactValueLabel(value);
        } else if (target.kind == TargetKind::fxWet) {
            // A Wet of 0.25 is labelled from 25 with a percent sign; had its FX not been found,
            // the label would come from 0.25 itself.
            label = compactValueLabel(value * 100.0) + "%";
        } else {
            label = fxParameterLabel(operation, *control, value);
        }
        break;
    }
    default:
        label = compactValueLabel(value);
        break;
    }
    return operation.current() ? label : std::string();
}

} // namespace tonvik
