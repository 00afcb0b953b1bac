#pragma once

// Builders of adjust targets over fake host controls, shared by the row tests. Controls keep
// the fake's default legal range 0..1, so a host value is its own normalized coordinate and the
// host labels it (fake::FakeHostAdapter::plainValueLabel: "0.5").

#include "model/CapturedTarget.h"
#include "model/ResolvedTargetValue.h"
#include "model/TargetSearchSetup.h"
#include "tests/support/FakeHostAdapter.h"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tonvik::fixture {

// A value at `coordinate`, labelled as the fake host labels it.
inline ResolvedTargetValue hostValue(double coordinate) {
    return {coordinate, coordinate, std::nullopt,
            fake::FakeHostAdapter::plainValueLabel(coordinate), coordinate};
}

inline ResolvedTargetValue labelled(double coordinate, std::string label,
                                    std::optional<std::int64_t> step = std::nullopt) {
    return {coordinate, coordinate, step, std::move(label), std::nullopt};
}

inline DiscreteValuePill pill(std::string id, double coordinate, double weight) {
    return {std::move(id), hostValue(coordinate), weight, false};
}

// The control's own target with a continuous range and centre.
inline CapturedTarget continuousTarget(const fake::FakeControl& control, double minimum,
                                       double maximum, double center) {
    CapturedTarget target = control.capture;
    target.searchSetup = TargetSearchSetup{
        TargetSearchMode::continuous,
        ContinuousSearchSetup{hostValue(minimum), hostValue(maximum), hostValue(center)},
        std::nullopt};
    return target;
}

// The control's own target with a discrete setup whose current value is `current`.
inline CapturedTarget discreteTarget(const fake::FakeControl& control,
                                     std::vector<DiscreteValuePill> pills, double current) {
    CapturedTarget target = control.capture;
    target.searchSetup =
        TargetSearchSetup{TargetSearchMode::discrete, std::nullopt,
                          DiscreteSearchSetup{std::move(pills), hostValue(current)}};
    return target;
}

} // namespace tonvik::fixture
