#include "rows/TargetRowLabels.h"

#include "model/HostAdapter.h"
#include "model/NumberText.h"
#include "rows/RowNumberText.h"
#include "rows/TargetRowSnapshot.h"

#include <cstddef>
#include <string_view>

namespace tonvik {

namespace {

// The title a mixer control gets when it carries its kind's own control name.
std::string_view mixerTitle(TargetKind kind, std::string_view controlName) {
    switch (kind) {
    case TargetKind::trackVolume:
        return controlName == "Track volume" ? "Volume" : "";
    case TargetKind::sendVolume:
        return controlName == "Send volume" ? "Volume" : "";
    case TargetKind::trackPan:
        return controlName == "Track pan" ? "Pan" : "";
    case TargetKind::sendPan:
        return controlName == "Send pan" ? "Pan" : "";
    case TargetKind::trackPhaseInvert:
        return controlName == "Track phase invert" ? "Phase invert" : "";
    case TargetKind::sendPhaseInvert:
        return controlName == "Send phase invert" ? "Phase invert" : "";
    default:
        return "";
    }
}

std::string context(const CapturedTarget& target) {
    const std::string& detail = target.controlDetail;
    const std::string& control = target.controlName;
    if (detail == control) {
        return {};
    }
    const std::string ending = " / " + control;
    if (!control.empty() && detail.size() >= ending.size() &&
        detail.compare(detail.size() - ending.size(), ending.size(), ending) == 0) {
        return detail.substr(0, detail.size() - ending.size());
    }
    return detail;
}

std::string collisionDetail(const ResolvedTargetValue& value) {
    if (value.stepIdentity) {
        return "step " + formatInteger(*value.stepIdentity);
    }
    return tenSignificantDigitsText(value.normalizedCoordinate) + " normalized";
}

} // namespace

std::string primaryLabel(const CapturedTarget& target) {
    const std::string_view title = mixerTitle(target.identity.kind, target.controlName);
    if (!title.empty()) {
        return std::string(title);
    }
    if (!target.controlName.empty()) {
        return target.controlName;
    }
    return rowStableId(target);
}

std::string secondaryLabel(const CapturedTarget& target, HostAdapter& host) {
    std::string track = host.currentTrackName(target.identity);
    if (track.empty()) {
        track = target.trackName;
    }
    std::string detail = context(target);
    if (track.empty()) {
        return detail;
    }
    if (detail.empty()) {
        return track;
    }
    return track + " / " + detail;
}

void disambiguateCollidingValueLabels(const std::vector<ResolvedTargetValue*>& values) {
    std::vector<bool> colliding(values.size(), false);
    for (std::size_t i = 0; i < values.size(); ++i) {
        for (std::size_t j = i + 1; j < values.size(); ++j) {
            if (values[i]->label == values[j]->label &&
                !hostResolvedTargetValuesEqual(*values[i], *values[j], 0.0)) {
                colliding[i] = true;
                colliding[j] = true;
            }
        }
    }
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (!colliding[i]) {
            continue;
        }
        ResolvedTargetValue& value = *values[i];
        const std::string detail = collisionDetail(value);
        value.label = value.label.empty() ? detail : value.label + " (" + detail + ")";
    }
}

} // namespace tonvik
