/*
 * Builds the texts a row shows from the captured target and the resolved values. The title and the
 * context line are pure functions of their arguments and fall back step by step when a name is
 * missing. Value labels work in two passes: the first only reads the labels and marks those that
 * stand for different values, the second rewrites the marked ones in the caller's own objects.
 */
#include "rows/TargetRowLabels.h"

#include "model/NumberText.h"
#include "rows/RowNumberText.h"
#include "rows/TargetRowSnapshot.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <unordered_map>

namespace tonvik {

namespace {

// The title a mixer control gets when it carries its kind's own control name.
std::string_view mixerTitle(TargetKind kind, std::string_view controlName) {
    // An empty result means "no special title" and sends primaryLabel on to the control's name, as
    // happens for a control under another name or of another kind. The views point to string
    // literals, so they outlive the call.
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
    // The separator is part of the match, so only a whole last segment is cut: with the control
    // "Gain", "EQ / Band 1 / Gain" becomes "EQ / Band 1", while "Makeup Gain" stays as it is.
    const std::string ending = " / " + control;
    if (!control.empty() && detail.size() >= ending.size() &&
        detail.compare(detail.size() - ending.size(), ending.size(), ending) == 0) {
        return detail.substr(0, detail.size() - ending.size());
    }
    return detail;
}

std::string collisionDetail(const ResolvedTargetValue& value) {
    // The step goes first because two values that both have one are told apart by it alone,
    // whatever their coordinates.
    if (value.stepIdentity) {
        return "step " + formatInteger(*value.stepIdentity);
    }
    return tenSignificantDigitsText(value.normalizedCoordinate) + " normalized";
}

// A coordinate as the equality rule with no tolerance sees it: finite ones equal by value
// (-0 and 0 alike), others equal to nothing.
std::optional<double> coordinateKey(const ResolvedTargetValue& value) {
    const double coordinate = value.normalizedCoordinate;
    if (!std::isfinite(coordinate)) {
        return std::nullopt;
    }
    return coordinate == 0.0 ? 0.0 : coordinate;
}

// Values that share a label; within one, a value collides when some other one is not equal to
// it. Equal are the others with its step identity, the others without one at its coordinate,
// and, for a value without a step identity, every other one at its coordinate: counted per
// label, that is each value's number of equals without comparing every pair.
std::vector<bool> collidingValueLabels(const std::vector<ResolvedTargetValue*>& values) {
    std::vector<bool> colliding(values.size(), false);
    std::unordered_map<std::string_view, std::vector<std::size_t>> byLabel;
    byLabel.reserve(values.size());
    for (std::size_t i = 0; i < values.size(); ++i) {
        // The keys are views into the values' labels, so no label may change while this map is
        // alive; the caller rewrites them only after this function has returned.
        byLabel[values[i]->label].push_back(i);
    }
    for (const auto& [label, members] : byLabel) {
        if (members.size() < 2) {
            continue;
        }
        std::unordered_map<std::int64_t, std::size_t> steps;
        std::unordered_map<double, std::size_t> coordinates;
        // Counted apart from `coordinates` because a value with a step equals another at its
        // coordinate only if that other has no step.
        std::unordered_map<double, std::size_t> steplessCoordinates;
        for (const std::size_t i : members) {
            const ResolvedTargetValue& value = *values[i];
            if (value.stepIdentity) {
                ++steps[*value.stepIdentity];
            }
            if (const std::optional<double> key = coordinateKey(value)) {
                ++coordinates[*key];
                if (!value.stepIdentity) {
                    ++steplessCoordinates[*key];
                }
            }
        }
        const auto countIn = [](const std::unordered_map<double, std::size_t>& counts,
                                std::optional<double> key) -> std::size_t {
            if (!key) {
                return 0;
            }
            const auto found = counts.find(*key);
            return found == counts.end() ? 0 : found->second;
        };
        for (const std::size_t i : members) {
            const ResolvedTargetValue& value = *values[i];
            const std::optional<double> key = coordinateKey(value);
            // The two terms of a stepped value count separate groups, so nothing is counted twice;
            // the 1 taken off is the value itself. A stepless value without a usable coordinate
            // was never counted, so nothing is taken off and it has no equals.
            const std::size_t equals =
                value.stepIdentity
                    ? steps[*value.stepIdentity] - 1 + countIn(steplessCoordinates, key)
                    : countIn(coordinates, key) - (key ? 1 : 0);
            // Equals plus the value itself fall short of the group when some member differs. Take
            // three values of one label at 0.5, with step 1, step 2 and no step: the first two
            // have one equal each, 2 < 3, and collide; the stepless one equals both others, 3 < 3
            // fails, and it keeps its label.
            colliding[i] = equals + 1 < members.size();
        }
    }
    return colliding;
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

std::string secondaryLabel(const CapturedTarget& target, const std::string& currentTrackName) {
    // The reference binds to one of the two arguments' strings without a copy, which holds because
    // both outlive the call.
    const std::string& track = currentTrackName.empty() ? target.trackName : currentTrackName;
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
    // Judged in full before the loop writes anything: a label rewritten early would leave its
    // group and could hide a collision from the values after it.
    const std::vector<bool> colliding = collidingValueLabels(values);
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (!colliding[i]) {
            continue;
        }
        // Entries must not be null, and each object should be listed once, since a marked one
        // listed twice would get a detail appended for each place.
        ResolvedTargetValue& value = *values[i];
        const std::string detail = collisionDetail(value);
        value.label = value.label.empty() ? detail : value.label + " (" + detail + ")";
    }
}

} // namespace tonvik
