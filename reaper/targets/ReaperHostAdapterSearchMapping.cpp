// Mapping target values onto the search axes: the legal range and the steps of each control,
// the normalised coordinate (REAPER's fader curve for volumes), the distance coordinate
// (decibels for volumes) and the reliable discrete values of stepped controls.

#include "reaper/NativeOperation.h"
#include "reaper/ReaperHostAdapter.h"
#include "reaper/ReaperLookup.h"
#include "reaper/ReaperReadThroughBatch.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

namespace tonvik {

namespace {

constexpr double kVolumeMaximum = 4.0; // +12 dB
constexpr double kVolumeDistanceMinimum = -150.0;
constexpr double kVolumeDistanceMaximum = 12.041199826559248; // 20 * log10(4)
constexpr std::size_t kMaximumDiscreteValues = 4096;
// 2^63: the first value a signed 64-bit step number cannot hold.
constexpr double kStepNumberLimit = 9223372036854775808.0;

bool isFxKind(TargetKind kind) {
    return kind == TargetKind::fxParameter || kind == TargetKind::fxWet;
}

bool isVolumeKind(TargetKind kind) {
    return kind == TargetKind::trackVolume || kind == TargetKind::sendVolume;
}

bool isPhaseKind(TargetKind kind) {
    return kind == TargetKind::trackPhaseInvert || kind == TargetKind::sendPhaseInvert;
}

TargetSearchCapabilities kindCapabilities(TargetKind kind) {
    switch (kind) {
    case TargetKind::trackVolume:
    case TargetKind::sendVolume:
        return {true, 0.0, kVolumeMaximum, kVolumeDistanceMinimum, kVolumeDistanceMaximum};
    case TargetKind::trackPan:
    case TargetKind::sendPan:
        return {true, -1.0, 1.0, -1.0, 1.0};
    case TargetKind::trackPhaseInvert:
    case TargetKind::sendPhaseInvert:
        return {false, 0.0, 1.0, 0.0, 1.0};
    default:
        return {true, 0.0, 1.0, 0.0, 1.0};
    }
}

using ParameterSteps = ReaperFxParameterSteps;

// The plug-in's steps of the parameter; none for a continuous one or when REAPER cannot say.
// Within a read batch the last control's are read once.
std::optional<ParameterSteps> parameterSteps(const NativeOperation& operation,
                                             const ResolvedFxTargetParameter& control) {
    const auto read = [&]() -> std::optional<ParameterSteps> {
        const auto stepSizes =
            reaperapi::fetch<reaperapi::TrackFX_GetParameterStepSizes>(operation.api());
        ParameterSteps steps;
        double smallStep = 0.0;
        double largeStep = 0.0;
        if (stepSizes != nullptr && stepSizes(control.track, control.fx, control.parameter,
                                              &steps.step, &smallStep, &largeStep, &steps.toggle)) {
            return steps;
        }
        return std::nullopt;
    };
    return readThroughBatch(operation, &ReaperReadBatch::steps,
                            std::tuple{control.track, control.fx, control.parameter}, read)
        .value_or(std::nullopt);
}

struct SnappedValue {
    double value = 0.0;
    std::optional<std::int64_t> stepIdentity;
};

// The nearest step, halves away from zero; none when the step number does not fit (a step
// so small that the quotient overflows) and the step is then taken as absent.
std::optional<SnappedValue> nearestStep(double value, double step) {
    const double number = std::round(value / step);
    if (!std::isfinite(number) || number < -kStepNumberLimit || number >= kStepNumberLimit) {
        return std::nullopt;
    }
    return SnappedValue{std::clamp(number * step, 0.0, 1.0), static_cast<std::int64_t>(number)};
}

// A VST plug-in keeps its parameters in single precision on its own raw scale, which runs
// through its mid value at 0.5: the value is the one it will really hold.
double singlePrecisionSnap(double value, double mid) {
    double snapped = 0.0;
    if (value > 0.5) {
        const auto raw = static_cast<float>(mid + 2.0 * (value - 0.5) * (1.0 - mid));
        snapped = 0.5 + (static_cast<double>(raw) - mid) * 0.5 / (1.0 - mid);
    } else {
        const auto raw = static_cast<float>(2.0 * value * mid);
        snapped = static_cast<double>(raw) * 0.5 / mid;
    }
    return std::clamp(snapped, 0.0, 1.0);
}

// The FX's type as REAPER names it, empty when it cannot say; none when the project moved
// meanwhile. Within a read batch each FX's is read once.
std::optional<std::string> fxType(const NativeOperation& operation,
                                  const ResolvedFxTargetParameter& control) {
    return readThroughBatch(
        operation, &ReaperReadBatch::fxTypes, std::pair{control.track, control.fx}, [&] {
            std::array<char, 16> type{};
            const bool typed = reaperapi::fetch<reaperapi::TrackFX_GetNamedConfigParm>(
                operation.api())(control.track, control.fx, "fx_type", type.data(),
                                 static_cast<int>(type.size()));
            type.back() = '\0';
            return typed ? std::string(type.data()) : std::string();
        });
}

// Snaps a continuous value of a VST parameter whose raw scale is 0..1 with a mid inside it;
// none when the project moved meanwhile.
std::optional<double> vstSnappedValue(const NativeOperation& operation,
                                      const ResolvedFxTargetParameter& control, double value) {
    const reaper_plugin_info_t& api = operation.api();
    const auto getConfig = reaperapi::fetch<reaperapi::TrackFX_GetNamedConfigParm>(api);
    const auto getEx = reaperapi::fetch<reaperapi::TrackFX_GetParamEx>(api);
    if (getConfig == nullptr || getEx == nullptr) {
        return value;
    }
    const std::optional<std::string> type = fxType(operation, control);
    if (!type) {
        return std::nullopt;
    }
    if (*type != "VST" && *type != "VSTi") {
        return value;
    }
    double minimum = 0.0;
    double maximum = 0.0;
    double mid = 0.0;
    getEx(control.track, control.fx, control.parameter, &minimum, &maximum, &mid);
    if (!operation.current()) {
        return std::nullopt;
    }
    if (minimum != 0.0 || maximum != 1.0 || !(mid > 0.0 && mid < 1.0)) {
        return value;
    }
    return singlePrecisionSnap(value, mid);
}

// The value an FX parameter or Wet control will hold, with its step number when it has
// steps; none when the project moved meanwhile.
std::optional<SnappedValue> fxSnappedValue(const NativeOperation& operation,
                                           const TargetIdentity& target, double value) {
    const auto control = resolveFxTargetParameter(operation.api(), target, operation.adapter());
    if (!operation.current()) {
        return std::nullopt;
    }
    if (!control) {
        return SnappedValue{value, std::nullopt};
    }
    const std::optional<ParameterSteps> steps = parameterSteps(operation, *control);
    if (!operation.current()) {
        return std::nullopt;
    }
    if (steps && steps->toggle) {
        const double toggled = value > 0.5 ? 1.0 : 0.0;
        return SnappedValue{toggled, static_cast<std::int64_t>(toggled)};
    }
    if (steps && steps->stepped()) {
        if (std::optional<SnappedValue> stepped = nearestStep(value, steps->step)) {
            return stepped;
        }
    }
    if (target.kind != TargetKind::fxParameter || value <= 0.0 || value >= 1.0) {
        return SnappedValue{value, std::nullopt};
    }
    const std::optional<double> snapped = vstSnappedValue(operation, *control, value);
    return snapped ? std::optional(SnappedValue{*snapped, std::nullopt}) : std::nullopt;
}

struct FaderRange {
    double bottom = 0.0; // the slider at silence
    double top = 0.0;    // the slider at the volume maximum
};

// REAPER's fader positions of silence and of the volume maximum; none when REAPER cannot
// give a usable range or the project moved meanwhile.
std::optional<FaderRange> faderRange(const NativeOperation& operation) {
    const auto toSlider = reaperapi::fetch<reaperapi::DB2SLIDER>(operation.api());
    const auto toDb = reaperapi::fetch<reaperapi::SLIDER2DB>(operation.api());
    if (toSlider == nullptr || toDb == nullptr) {
        return std::nullopt;
    }
    const double silence = toDb(0.0);
    if (!operation.current()) {
        return std::nullopt;
    }
    const FaderRange range{toSlider(silence),
                           operation.current() ? toSlider(20.0 * std::log10(kVolumeMaximum)) : 0.0};
    if (!operation.current() || !std::isfinite(range.bottom) || !std::isfinite(range.top) ||
        range.top <= range.bottom) {
        return std::nullopt;
    }
    return range;
}

// A volume's place along REAPER's fader curve, from silence (0) to the maximum (1).
std::optional<double> faderCoordinate(const NativeOperation& operation, double gain) {
    const std::optional<FaderRange> range = faderRange(operation);
    if (!range) {
        return std::nullopt;
    }
    const auto toSlider = reaperapi::fetch<reaperapi::DB2SLIDER>(operation.api());
    const double slider = gain == 0.0 ? range->bottom : toSlider(20.0 * std::log10(gain));
    if (!operation.current() || !std::isfinite(slider) || slider < range->bottom ||
        slider > range->top) {
        return std::nullopt;
    }
    return (slider - range->bottom) / (range->top - range->bottom);
}

// The values worth offering one by one: a phase or toggle's two, every step of a stepped
// parameter; empty for a continuous control, and for one with more than 4096 steps.
std::vector<double> discreteCandidates(const NativeOperation& operation,
                                       const TargetIdentity& target) {
    if (isPhaseKind(target.kind)) {
        return {0.0, 1.0};
    }
    if (!isFxKind(target.kind) || !target.fxParameter) {
        return {};
    }
    const auto control = resolveFxTargetParameter(operation.api(), target, operation.adapter());
    if (!control || !operation.current()) {
        return {};
    }
    const std::optional<ParameterSteps> steps = parameterSteps(operation, *control);
    if (!steps || !operation.current() || !steps->stepped()) {
        return {};
    }
    if (steps->toggle) {
        return {0.0, 1.0};
    }
    const double count = std::ceil(1.0 / steps->step);
    if (!(count <= static_cast<double>(kMaximumDiscreteValues))) {
        return {};
    }
    std::vector<double> values;
    for (int i = 0; i <= static_cast<int>(count); ++i) {
        values.push_back(std::min(i * steps->step, 1.0));
    }
    values.push_back(1.0);
    return values;
}

} // namespace

TargetSearchCapabilities ReaperHostAdapter::targetSearchCapabilities(const TargetIdentity& target) {
    TargetSearchCapabilities capabilities = kindCapabilities(target.kind);
    if (!isFxKind(target.kind)) {
        return capabilities;
    }
    const NativeOperation operation(api_, this);
    const auto control = resolveFxTargetParameter(api_, target, this);
    if (!control || !operation.current()) {
        return capabilities;
    }
    const std::optional<ParameterSteps> steps = parameterSteps(operation, *control);
    if (operation.current() && steps && steps->stepped()) {
        capabilities.continuousCapable = false;
    }
    return capabilities;
}

std::optional<ResolvedTargetValue>
ReaperHostAdapter::resolveTargetSearchValue(const TargetIdentity& target, double value) {
    const NativeOperation operation(api_, this);
    const TargetSearchCapabilities capabilities =
        isFxKind(target.kind) ? kindCapabilities(target.kind) : targetSearchCapabilities(target);
    if (!std::isfinite(value) || !operation.current()) {
        return std::nullopt;
    }
    SnappedValue snapped{std::clamp(value, capabilities.legalMinimum, capabilities.legalMaximum),
                         std::nullopt};
    if (isFxKind(target.kind)) {
        const std::optional<SnappedValue> fx = fxSnappedValue(operation, target, snapped.value);
        if (!fx) {
            return std::nullopt;
        }
        snapped = *fx;
    } else if (isPhaseKind(target.kind)) {
        snapped.value = snapped.value > 0.5 ? 1.0 : 0.0;
        snapped.stepIdentity = static_cast<std::int64_t>(snapped.value);
    }
    const double range = capabilities.legalMaximum - capabilities.legalMinimum;
    const std::optional<double> coordinate =
        isVolumeKind(target.kind)
            ? faderCoordinate(operation, snapped.value)
            : std::optional(range > 0.0 ? (snapped.value - capabilities.legalMinimum) / range
                                        : 0.0);
    // Silence sits at the bottom of the distance scale.
    const double distance = isVolumeKind(target.kind) ? std::max(20.0 * std::log10(snapped.value),
                                                                 capabilities.distanceMinimum)
                                                      : snapped.value;
    if (!coordinate || !std::isfinite(distance) || !operation.current()) {
        return std::nullopt;
    }
    std::string label = targetValueLabel(target, snapped.value);
    if (!operation.current()) {
        return std::nullopt;
    }
    return ResolvedTargetValue{snapped.value, *coordinate, snapped.stepIdentity, std::move(label),
                               distance};
}

std::optional<ResolvedTargetValue>
ReaperHostAdapter::resolveTargetSearchCoordinate(const TargetIdentity& target, double coordinate) {
    if (!isVolumeKind(target.kind)) {
        return HostAdapter::resolveTargetSearchCoordinate(target, coordinate);
    }
    if (!std::isfinite(coordinate) || coordinate < 0.0 || coordinate > 1.0) {
        return std::nullopt;
    }
    const NativeOperation operation(api_, this);
    const std::optional<FaderRange> range = faderRange(operation);
    if (!range) {
        return std::nullopt;
    }
    double gain = coordinate == 0.0 ? 0.0 : kVolumeMaximum;
    if (coordinate > 0.0 && coordinate < 1.0) {
        const auto toDb = reaperapi::fetch<reaperapi::SLIDER2DB>(api_);
        const double decibels = toDb(range->bottom + coordinate * (range->top - range->bottom));
        gain = std::pow(10.0, decibels / 20.0);
        if (!operation.current() || !std::isfinite(decibels) || !std::isfinite(gain)) {
            return std::nullopt;
        }
    }
    std::optional<ResolvedTargetValue> resolved = resolveTargetSearchValue(target, gain);
    return operation.current() ? resolved : std::nullopt;
}

std::optional<ResolvedTargetValue>
ReaperHostAdapter::resolveTargetSearchDistanceCoordinate(const TargetIdentity& target,
                                                         double distance) {
    if (!isVolumeKind(target.kind)) {
        return resolveTargetSearchValue(target, distance);
    }
    if (!std::isfinite(distance) || distance < kVolumeDistanceMinimum ||
        distance > kVolumeDistanceMaximum) {
        return std::nullopt;
    }
    const double gain = distance == kVolumeDistanceMinimum ? 0.0 : std::pow(10.0, distance / 20.0);
    return resolveTargetSearchValue(target, gain);
}

std::vector<ResolvedTargetValue>
ReaperHostAdapter::reliableDiscreteTargetValues(const TargetIdentity& target) {
    const NativeOperation operation(api_, this);
    const std::vector<double> candidates = discreteCandidates(operation, target);
    std::vector<ResolvedTargetValue> values;
    for (const double candidate : candidates) {
        const std::optional<ResolvedTargetValue> resolved =
            resolveTargetSearchValue(target, candidate);
        if (!resolved || !operation.current()) {
            return {};
        }
        const bool known = std::any_of(values.begin(), values.end(), [&](const auto& value) {
            return hostResolvedTargetValuesEqual(value, *resolved, kRoundingTolerance);
        });
        if (!known) {
            values.push_back(*resolved);
        }
    }
    return values;
}

} // namespace tonvik
