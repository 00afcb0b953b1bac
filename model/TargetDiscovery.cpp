/*
 * Gives a captured control its search setup, either a continuous range or a set of discrete
 * values, and keeps that setup in step with the host. A new target has its value read, its
 * capabilities checked and its default ends or pills built; an FX control is briefly moved to
 * learn which ends it really takes. A stored setup is instead resolved again from its saved
 * values, one target at a time or for a whole list. Nothing is kept here between calls: the state
 * shared by the steps is the control's value in the host, so a probe must put it back before its
 * result is used.
 */
#include "model/TargetDiscovery.h"

#include "model/HostAdapter.h"
#include "model/SearchSetupEditing.h"
#include "model/TargetResolution.h"
#include "model/TargetSearchSetup.h"

#include <algorithm>
#include <cmath>

namespace tonvik {

namespace {

// Measured on the normalized 0 to 1 coordinate: a control at 0.5 is probed at 0.38 and 0.62.
constexpr double kFxDefaultHalfWidth = 0.12;
// Measured on the distance coordinate, not the raw host value: a fader at -6 gets -10 to -2.
constexpr double kVolumeDefaultHalfWidth = 4.0;
// Distance coordinates of the fixed range given to a fader whose host value is zero or below.
constexpr double kSilentVolumeMinimum = -64.0;
constexpr double kSilentVolumeMaximum = -56.0;

// All three values are read back after a write, so the ends can differ from the coordinates that
// were asked for.
struct ResolvedFxDefaultRange {
    ResolvedTargetValue minimum;
    ResolvedTargetValue maximum;
    ResolvedTargetValue current;
};

// The target's value now, on its search axis, with the host's own label.
std::optional<ResolvedTargetValue> liveResolvedTargetValue(HostAdapter& adapter,
                                                           const TargetIdentity& target) {
    const std::optional<double> value = adapter.getTargetValue(target);
    if (!value) {
        return std::nullopt;
    }
    std::optional<ResolvedTargetValue> resolved = adapter.resolveTargetSearchValue(target, *value);
    if (!resolved) {
        return std::nullopt;
    }
    // An empty host label leaves the one that came with the resolved value.
    std::string label = adapter.targetValueLabel(target, *value);
    if (!label.empty()) {
        resolved->label = std::move(label);
    }
    return resolved;
}

// Reads like liveResolvedTargetValue but does not ask for the host's own label.
std::optional<ResolvedTargetValue> resolvedCurrentValue(HostAdapter& adapter,
                                                        const TargetIdentity& target) {
    const std::optional<double> value = adapter.getTargetValue(target);
    if (!value) {
        return std::nullopt;
    }
    return adapter.resolveTargetSearchValue(target, *value);
}

bool isPhaseInvert(TargetKind kind) {
    return kind == TargetKind::trackPhaseInvert || kind == TargetKind::sendPhaseInvert;
}

bool isFxControl(TargetKind kind) {
    return kind == TargetKind::fxParameter || kind == TargetKind::fxWet;
}

// False means the pill was refused; discreteDefaultSetup then gives up the whole setup rather than
// offer an incomplete set.
bool addDefaultPill(DiscreteSearchSetup& discrete, const ResolvedTargetValue& value) {
    return addDiscretePill(discrete, DiscreteValuePill{std::string(), value, 1.0, false}).applied;
}

// One pill of weight 1 per value the host reliably takes, plus the current value.
std::optional<TargetSearchSetup> discreteDefaultSetup(HostAdapter& adapter,
                                                      const TargetIdentity& target,
                                                      const ResolvedTargetValue& current) {
    DiscreteSearchSetup discrete;
    for (const ResolvedTargetValue& value : adapter.reliableDiscreteTargetValues(target)) {
        if (!addDefaultPill(discrete, value)) {
            return std::nullopt;
        }
    }
    // The comparison allows for rounding, so a current value a hair away from a listed one does
    // not get a second pill. With values 0 and 1 and a current value of 0.4, a third pill is
    // added; with no listed values, the current one is the only pill.
    const bool currentHasPill =
        std::any_of(discrete.pills.begin(), discrete.pills.end(), [&](const DiscreteValuePill& p) {
            return hostResolvedTargetValuesEqual(p.value, current, kRoundingTolerance);
        });
    if (!currentHasPill && !addDefaultPill(discrete, current)) {
        return std::nullopt;
    }
    discrete.current = current;
    return TargetSearchSetup{TargetSearchMode::discrete, std::nullopt, std::move(discrete)};
}

// The setup is stored before it is checked, so after false the target may hold no setup or one
// that failed validation. Callers must go by the return value, not by whether a setup is present.
bool storeValidated(CapturedTarget& target, std::optional<TargetSearchSetup> setup,
                    const TargetSearchCapabilities& capabilities) {
    target.searchSetup = std::move(setup);
    return target.searchSetup &&
           validateTargetSearchSetup(*target.searchSetup, capabilities).empty();
}

// Writes the control back to its own value and checks it took; tried twice, because leaving a
// user's control at a probe value is worse than a second write.
std::optional<ResolvedTargetValue> restoreProbedValue(HostAdapter& adapter,
                                                      const TargetIdentity& target,
                                                      double hostValue,
                                                      const ResolvedTargetValue& current) {
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (!adapter.setTargetValue(target, hostValue)) {
            continue;
        }
        std::optional<ResolvedTargetValue> readBack = liveResolvedTargetValue(adapter, target);
        // An accepted write is not enough: the value read back must match the one from before the
        // probe. A failed write, a failed read and a mismatch each use up one of the two attempts.
        if (readBack && hostResolvedTargetValuesEqual(*readBack, current, kRoundingTolerance)) {
            return readBack;
        }
    }
    return std::nullopt;
}

// The range the host really takes at the two coordinates (stepped parameters snap), found by
// writing both ends and putting the control back.
std::optional<ResolvedFxDefaultRange>
resolveFxDefaultRangeAuthoritatively(HostAdapter& adapter, const TargetIdentity& target,
                                     const ResolvedTargetValue& current, double hostValueBefore,
                                     double lowCoordinate, double highCoordinate,
                                     TargetProbeReport& report) {
    // Both ends are resolved before the first write, so a failure here leaves the control
    // untouched and the report still says nothing was written.
    const std::optional<ResolvedTargetValue> low =
        adapter.resolveTargetSearchCoordinate(target, lowCoordinate);
    const std::optional<ResolvedTargetValue> high =
        adapter.resolveTargetSearchCoordinate(target, highCoordinate);
    if (!low || !high) {
        return std::nullopt;
    }
    // Set ahead of the first write, so the caller has the old value to give back however the probe
    // ends.
    report.hostWritten = true;
    report.hostValueBefore = hostValueBefore;
    std::optional<ResolvedTargetValue> lowReadBack;
    std::optional<ResolvedTargetValue> highReadBack;
    // The control holds one value at a time, so the low end must be read before the high end is
    // written. If the low end fails, the high end is not tried.
    if (adapter.setTargetValue(target, low->value)) {
        lowReadBack = liveResolvedTargetValue(adapter, target);
        if (lowReadBack && adapter.setTargetValue(target, high->value)) {
            highReadBack = liveResolvedTargetValue(adapter, target);
        }
    }
    // Runs whatever happened above, even after a failed write, and is judged before the
    // read-backs: a control left moved matters more than an unknown range.
    const std::optional<ResolvedTargetValue> restored =
        restoreProbedValue(adapter, target, hostValueBefore, current);
    if (!restored) {
        report.restoreFailed = true;
        return std::nullopt;
    }
    // The control is back in place here; only its range is unknown, so restoreFailed stays false.
    if (!lowReadBack || !highReadBack) {
        return std::nullopt;
    }
    return ResolvedFxDefaultRange{*lowReadBack, *highReadBack, *restored};
}

// Either end may be missing; initializeDiscoveredTarget then rejects the target.
struct ContinuousEnds {
    std::optional<ResolvedTargetValue> minimum;
    std::optional<ResolvedTargetValue> maximum;
};

ContinuousEnds volumeDefaultEnds(HostAdapter& adapter, const TargetIdentity& target,
                                 double hostValue, const ResolvedTargetValue& current,
                                 const TargetSearchCapabilities& capabilities) {
    // Tested first, because this case needs neither the current distance coordinate nor the host's
    // bounds.
    if (hostValue <= 0.0) {
        return {adapter.resolveTargetSearchDistanceCoordinate(target, kSilentVolumeMinimum),
                adapter.resolveTargetSearchDistanceCoordinate(target, kSilentVolumeMaximum)};
    }
    // Clamping into bounds the host reports out of order (or not at all) means nothing.
    if (!current.distanceCoordinate || !std::isfinite(capabilities.distanceMinimum) ||
        !std::isfinite(capabilities.distanceMaximum) ||
        capabilities.distanceMinimum > capabilities.distanceMaximum) {
        // std::clamp is undefined when its lower bound is above its upper one, so no ends are
        // returned and the target is rejected.
        return {};
    }
    const double distance = *current.distanceCoordinate;
    // Each end is clamped on its own, so near a bound the range narrows instead of shifting. With
    // bounds -60 to 12, a fader at 10 gets 6 to 12.
    const auto clampDistance = [&](double d) {
        return std::clamp(d, capabilities.distanceMinimum, capabilities.distanceMaximum);
    };
    return {adapter.resolveTargetSearchDistanceCoordinate(
                target, clampDistance(distance - kVolumeDefaultHalfWidth)),
            adapter.resolveTargetSearchDistanceCoordinate(
                target, clampDistance(distance + kVolumeDefaultHalfWidth))};
}

// Only the raw host value is carried over; everything else about the value is worked out afresh by
// the adapter.
std::optional<ResolvedTargetValue> reResolved(HostAdapter& adapter, const TargetIdentity& target,
                                              const ResolvedTargetValue& value) {
    return adapter.resolveTargetSearchValue(target, value.value);
}

} // namespace

// Builds the first setup for a target whose identity is already filled in. False means it has no
// usable setup; for an FX control the caller should then also look at the report, since the probe
// may have left the control moved.
bool initializeDiscoveredTarget(CapturedTarget& target, HostAdapter& adapter,
                                TargetProbeReport* report) {
    TargetProbeReport localReport;
    TargetProbeReport& probe = report ? *report : localReport;
    // Cleared before any early return, so a reused report cannot show the outcome of an earlier
    // probe.
    probe = {};
    const TargetIdentity& identity = target.identity;
    const std::optional<double> hostValue = adapter.getTargetValue(identity);
    if (!hostValue) {
        return false;
    }
    std::optional<ResolvedTargetValue> current =
        adapter.resolveTargetSearchValue(identity, *hostValue);
    if (!current) {
        return false;
    }
    const TargetKind kind = identity.kind;
    // The policy changes only when all three tests hold, and it stays changed even if building the
    // setup fails further down.
    if (kind == TargetKind::fxWet && adapter.targetHasAutomation(identity) &&
        adapter.automationWriteCapability(identity) == 2) {
        target.automationPolicy = AutomationTargetPolicy::excludeAutomated;
    }
    const TargetSearchCapabilities capabilities = adapter.targetSearchCapabilities(identity);
    // Phase inversion gets pills even when the host reports the control as continuous.
    if (!capabilities.continuousCapable || isPhaseInvert(kind)) {
        return storeValidated(target, discreteDefaultSetup(adapter, identity, *current),
                              capabilities);
    }

    // A kind that matches no branch below leaves both ends empty and is rejected.
    ContinuousEnds ends;
    if (kind == TargetKind::trackVolume || kind == TargetKind::sendVolume) {
        ends = volumeDefaultEnds(adapter, identity, *hostValue, *current, capabilities);
    } else if (kind == TargetKind::trackPan || kind == TargetKind::sendPan) {
        // Pan starts with its whole legal range, not a window around the current position.
        ends = {adapter.resolveTargetSearchValue(identity, capabilities.legalMinimum),
                adapter.resolveTargetSearchValue(identity, capabilities.legalMaximum)};
    } else if (isFxControl(kind)) {
        const double coordinate = current->normalizedCoordinate;
        // The window is cut at the ends of the coordinate: 0.95 gives 0.83 to 1.0. Without a
        // range, both ends stay empty and the function returns false below.
        const std::optional<ResolvedFxDefaultRange> range = resolveFxDefaultRangeAuthoritatively(
            adapter, identity, *current, *hostValue,
            std::clamp(coordinate - kFxDefaultHalfWidth, 0.0, 1.0),
            std::clamp(coordinate + kFxDefaultHalfWidth, 0.0, 1.0), probe);
        if (range) {
            ends = {range->minimum, range->maximum};
            // The value read after the restore becomes the centre, so the setup starts from what
            // the host holds now.
            current = range->current;
        }
    }
    if (!ends.minimum || !ends.maximum) {
        return false;
    }
    // A two-state parameter reads back the same at both ends: offer its values as pills.
    if (isFxControl(kind) && hostResolvedTargetValuesEqual(*ends.minimum, *ends.maximum, 0.0)) {
        // The tolerance of 0.0 keeps a narrow but real range continuous. A switch at 0 is probed
        // at 0 and 0.12, reads back 0 both times, and so gets pills.
        return storeValidated(target, discreteDefaultSetup(adapter, identity, *current),
                              capabilities);
    }
    return storeValidated(
        target,
        TargetSearchSetup{TargetSearchMode::continuous,
                          ContinuousSearchSetup{*ends.minimum, *ends.maximum, *current},
                          std::nullopt},
        capabilities);
}

// Brings a stored setup up to date without writing to the host. When a setup already exists, the
// work is done on a copy, so false leaves the stored one as it was.
bool resolveTargetSearchSetup(CapturedTarget& target, HostAdapter& adapter) {
    const TargetIdentity& identity = target.identity;
    const std::optional<ResolvedTargetValue> current = resolvedCurrentValue(adapter, identity);
    if (!current) {
        return false;
    }
    const TargetSearchCapabilities capabilities = adapter.targetSearchCapabilities(identity);
    // A target without a setup gets a fixed one at its current value.
    if (!target.searchSetup) {
        return storeValidated(target, makeFixedTargetSearchSetup(*current, capabilities),
                              capabilities);
    }

    TargetSearchSetup setup = *target.searchSetup;
    if (setup.continuous) {
        ContinuousSearchSetup& continuous = *setup.continuous;
        const std::optional<ResolvedTargetValue> minimum =
            reResolved(adapter, identity, continuous.minimum);
        const std::optional<ResolvedTargetValue> maximum =
            reResolved(adapter, identity, continuous.maximum);
        const std::optional<ResolvedTargetValue> center =
            reResolved(adapter, identity, continuous.center);
        if (!minimum || !maximum || !center) {
            return false;
        }
        continuous.minimum = *minimum;
        continuous.maximum = *maximum;
        // In continuous mode the centre follows the live control while the ends keep their stored
        // values: 0.2 to 0.6 around 0.4 becomes 0.2 to 0.6 around 0.5 once the control reads 0.5.
        // In discrete mode the stored centre is kept.
        continuous.center = setup.activeMode == TargetSearchMode::continuous ? *current : *center;
    }
    if (setup.discrete) {
        // The pills are added again one by one, keeping id, weight and suggested flag, so each
        // passes addDiscretePill's checks with its fresh value. One failure rejects the whole
        // setup.
        DiscreteSearchSetup fresh;
        for (const DiscreteValuePill& pill : setup.discrete->pills) {
            const std::optional<ResolvedTargetValue> value =
                reResolved(adapter, identity, pill.value);
            if (!value || !addDiscretePill(fresh, DiscreteValuePill{pill.id, *value, pill.weight,
                                                                    pill.suggested})
                               .applied) {
                return false;
            }
        }
        const std::optional<ResolvedTargetValue> discreteCurrent =
            reResolved(adapter, identity, setup.discrete->current);
        if (!discreteCurrent) {
            return false;
        }
        fresh.current = *discreteCurrent;
        setup.discrete = std::move(fresh);
    }
    // Must come after the pills are rebuilt, because the live value is applied to the new set. In
    // continuous mode the discrete part keeps its stored current value.
    if (setup.activeMode == TargetSearchMode::discrete &&
        !applyActiveDiscreteReadback(setup, *current, adapter.targetHasAutomation(identity))
             .applied) {
        return false;
    }
    // Checked last, against the capabilities the host reports now, so a setup that no longer fits
    // is not stored.
    if (!validateTargetSearchSetup(setup, capabilities).empty()) {
        return false;
    }
    target.searchSetup = std::move(setup);
    return true;
}

// Moves the control and returns what the host then holds, which may differ from the request. The
// old value is not put back, and an empty result can also mean the write succeeded but the reading
// failed.
std::optional<ResolvedTargetValue>
resolveLiveTargetValue(HostAdapter& adapter, const TargetIdentity& target, double value) {
    const std::optional<ResolvedTargetValue> resolved =
        adapter.resolveTargetSearchValue(target, value);
    if (!resolved || !adapter.setTargetValue(target, resolved->value)) {
        return std::nullopt;
    }
    return liveResolvedTargetValue(adapter, target);
}

// Returns a refreshed copy and leaves the given list unchanged. Targets that cannot be resolved
// are left out, so positions may not match: if the second of three fails, the third ends up at
// index 1.
AdjustTargetList resolvedAdjustTargets(const AdjustTargetList& list, HostAdapter& adapter) {
    AdjustTargetList resolved;
    resolved.rangeFollowsCenter = list.rangeFollowsCenter;
    for (const CapturedTarget& target : list.targets) {
        if (resolveTarget(target.identity, adapter).status != TargetResolutionStatus::resolved) {
            continue;
        }
        CapturedTarget copy = target;
        if (resolveTargetSearchSetup(copy, adapter)) {
            resolved.targets.push_back(std::move(copy));
        }
    }
    return resolved;
}

std::string fxWetDiscoveryRefusalMessage(const CapturedTarget& target) {
    constexpr std::string_view wetSuffix = " / Wet";
    std::string_view name = target.controlDetail;
    // The length is checked first, since the subtraction would wrap around for a shorter name and
    // substr would throw.
    if (name.size() >= wetSuffix.size() &&
        name.substr(name.size() - wetSuffix.size()) == wetSuffix) {
        name.remove_suffix(wetSuffix.size());
    }
    // A detail that is empty, or is nothing but the suffix, still needs a noun in the sentence;
    // "Delay / Wet" gives "Delay".
    if (name.empty()) {
        name = "FX";
    }
    std::string message =
        "Wet could not be added — REAPER does not expose a stable Wet control for ";
    message += name;
    message += '.';
    return message;
}

} // namespace tonvik
