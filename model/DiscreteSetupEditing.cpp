#include "model/SearchSetupEditing.h"

#include "model/NumberText.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace tonvik {

namespace {

constexpr const char* kUnknownPill = "Unknown Discrete Value Pill";
constexpr const char* kNeedsPositivePill =
    "At least one Discrete Value Pill must have positive weight";
constexpr const char* kShareOutOfRange = "Value Pill Weight share would put a weight out of range";

bool matches(const ResolvedTargetValue& a, const ResolvedTargetValue& b) {
    return hostResolvedTargetValuesEqual(a, b, 0.0);
}

bool positive(double weight) {
    return weight > 0.0;
}

bool validWeight(double weight) {
    return std::isfinite(weight) && weight >= 0.0;
}

SearchSetupEditResult invalidPill() {
    return SearchSetupEditResult::refused("Invalid Discrete Value Pill");
}

// Weights may lie anywhere from the smallest subnormal to the largest double, so sums are
// taken over weights scaled by a power of two (which is exact) near the largest of them:
// no sum overflows, and the results equal plain arithmetic wherever that stays in range.
struct ScaledWeightSum {
    double sum = 0.0; // the sum divided by 2^exponent
    int exponent = 0; // 0 when nothing was summed
    std::size_t count = 0;
};

template <typename Include>
ScaledWeightSum scaledWeightSum(const DiscreteSearchSetup& discrete, Include&& include) {
    ScaledWeightSum total;
    double largest = 0.0;
    for (std::size_t i = 0; i < discrete.pills.size(); ++i) {
        if (include(i)) {
            largest = std::max(largest, discrete.pills[i].weight);
            ++total.count;
        }
    }
    total.exponent = largest > 0.0 ? std::ilogb(largest) : 0;
    for (std::size_t i = 0; i < discrete.pills.size(); ++i) {
        if (include(i)) {
            total.sum += std::ldexp(discrete.pills[i].weight, -total.exponent);
        }
    }
    return total;
}

double meanPositiveWeight(const DiscreteSearchSetup& discrete) {
    const ScaledWeightSum positives = scaledWeightSum(
        discrete, [&](std::size_t i) { return positive(discrete.pills[i].weight); });
    if (positives.count == 0) {
        return 1.0;
    }
    return std::ldexp(positives.sum / static_cast<double>(positives.count), positives.exponent);
}

// Zero-weight pills take no part in rescaling for a share.
bool isOtherPositive(const DiscreteSearchSetup& discrete, std::size_t index, std::size_t i) {
    return i != index && positive(discrete.pills[i].weight);
}

// The weights once the pill at `index` has `share` of the total: total x share for it, and
// for every other positive pill its part of the rest, weight x rest / others. That part is
// taken on the weight's mantissa, so a tiny pill beside a huge one neither overflows nor
// vanishes on the way. Out-of-range results stay out of range for the caller to refuse.
std::vector<double> weightsWithShare(const DiscreteSearchSetup& discrete, std::size_t index,
                                     double share, const ScaledWeightSum& total,
                                     const ScaledWeightSum& others) {
    std::vector<double> weights;
    weights.reserve(discrete.pills.size());
    for (const DiscreteValuePill& pill : discrete.pills) {
        weights.push_back(pill.weight);
    }
    const double scaledWeight = total.sum * share;
    weights[index] = std::ldexp(scaledWeight, total.exponent);
    if (others.count == 0) {
        return weights;
    }
    const double factor = (total.sum - scaledWeight) / others.sum;
    for (std::size_t i = 0; i < weights.size(); ++i) {
        if (isOtherPositive(discrete, index, i)) {
            int exponent = 0;
            const double mantissa = std::frexp(weights[i], &exponent);
            weights[i] = std::ldexp(mantissa * factor, exponent + total.exponent - others.exponent);
        }
    }
    return weights;
}

// Stored texts should never show "-0" for a weight the user set to zero.
double withoutNegativeZero(double number) {
    return number == 0.0 ? 0.0 : number;
}

// "pill-" and the lowest whole number from 1 that no pill uses; ids are never renumbered, so
// a freed number is handed out again.
std::string nextFreePillId(const DiscreteSearchSetup& discrete) {
    for (std::int64_t number = 1;; ++number) {
        std::string id = "pill-";
        appendInteger(id, number);
        if (std::none_of(discrete.pills.begin(), discrete.pills.end(),
                         [&](const DiscreteValuePill& pill) { return pill.id == id; })) {
            return id;
        }
    }
}

std::optional<std::size_t> pillIndex(const DiscreteSearchSetup& discrete,
                                     const std::string& pillId) {
    for (std::size_t i = 0; i < discrete.pills.size(); ++i) {
        if (discrete.pills[i].id == pillId) {
            return i;
        }
    }
    return std::nullopt;
}

bool anotherPositivePill(const DiscreteSearchSetup& discrete, std::size_t index) {
    for (std::size_t i = 0; i < discrete.pills.size(); ++i) {
        if (i != index && positive(discrete.pills[i].weight)) {
            return true;
        }
    }
    return false;
}

// Writes a host-confirmed value into a pill and makes it the current value. Should an earlier
// pill already hold that value, the two swap places so that the written pill is the one that
// holds the current value. `value` is taken by copy: callers pass the pill's own value.
void writeIntoPill(DiscreteSearchSetup& discrete, std::size_t index, ResolvedTargetValue value) {
    DiscreteValuePill& pill = discrete.pills[index];
    if (!matches(pill.value, value)) {
        pill.suggested = false;
    }
    pill.value = value;
    discrete.current = std::move(value);
    const auto first = std::find_if(
        discrete.pills.begin(), discrete.pills.end(),
        [&](const DiscreteValuePill& other) { return matches(other.value, discrete.current); });
    const auto written = discrete.pills.begin() + static_cast<std::ptrdiff_t>(index);
    if (first != discrete.pills.end() && first != written) {
        std::iter_swap(first, written);
    }
}

template <typename Edit>
SearchSetupEditResult onActiveDiscrete(TargetSearchSetup& setup, Edit&& edit) {
    DiscreteSearchSetup* discrete = activeDiscreteSearchSetup(setup);
    if (!discrete) {
        return SearchSetupEditResult::refused("Active Discrete Search Setup is unavailable");
    }
    return edit(*discrete);
}

} // namespace

SearchSetupEditResult setActiveSearchMode(TargetSearchSetup& setup, TargetSearchMode mode,
                                          const ResolvedTargetValue& value,
                                          const TargetSearchCapabilities& capabilities,
                                          bool targetHasAutomation) {
    TargetSearchSetup copy = setup;
    if (mode == TargetSearchMode::continuous) {
        if (!capabilities.continuousCapable) {
            return SearchSetupEditResult::refused("Target is not continuous-capable");
        }
        if (copy.continuous) {
            copy.continuous->center = value;
        } else {
            copy.continuous = ContinuousSearchSetup{value, value, value};
        }
    } else if (copy.discrete) {
        // A value the read-back refuses still becomes the copy's current value, so that the
        // validation below names the fault.
        if (!applyExternalDiscreteReadback(*copy.discrete, value, targetHasAutomation).applied) {
            copy.discrete->current = value;
        }
    } else {
        DiscreteSearchSetup part{{}, value};
        part.pills.push_back(DiscreteValuePill{nextFreePillId(part), value, 1.0, false});
        copy.discrete = std::move(part);
    }
    copy.activeMode = mode;
    if (std::string fault = validateTargetSearchSetup(copy, capabilities); !fault.empty()) {
        return SearchSetupEditResult::refused(std::move(fault));
    }
    setup = std::move(copy);
    return SearchSetupEditResult::done();
}

SearchSetupEditResult addDiscretePill(DiscreteSearchSetup& discrete, DiscreteValuePill pill) {
    // The legal domain is the whole setup's concern; here only a well-formed pill is required.
    if (!wellFormedResolvedValue(pill.value) || !validWeight(pill.weight)) {
        return invalidPill();
    }
    pill.weight = withoutNegativeZero(pill.weight);
    if (pill.id.empty() || pillIndex(discrete, pill.id)) {
        pill.id = nextFreePillId(discrete);
    }
    if (discrete.pills.empty()) {
        discrete.current = pill.value;
    }
    discrete.pills.push_back(std::move(pill));
    return SearchSetupEditResult::done();
}

SearchSetupEditResult addDiscretePill(DiscreteSearchSetup& discrete,
                                      const ResolvedTargetValue& value,
                                      std::optional<double> weight) {
    return addDiscretePill(
        discrete,
        DiscreteValuePill{{}, value, weight ? *weight : meanPositiveWeight(discrete), false});
}

SearchSetupEditResult selectCurrentPill(DiscreteSearchSetup& discrete, const std::string& pillId,
                                        const ResolvedTargetValue& value) {
    const std::optional<std::size_t> index = pillIndex(discrete, pillId);
    if (!index) {
        return SearchSetupEditResult::refused(kUnknownPill);
    }
    if (!wellFormedResolvedValue(value)) {
        return invalidPill();
    }
    writeIntoPill(discrete, *index, value);
    return SearchSetupEditResult::done();
}

SearchSetupEditResult moveCurrentPill(DiscreteSearchSetup& discrete,
                                      const ResolvedTargetValue& value) {
    const DiscreteValuePill* holder = currentDiscretePill(discrete);
    if (!holder) {
        return SearchSetupEditResult::refused("Current Value Pill is missing");
    }
    if (!wellFormedResolvedValue(value)) {
        return invalidPill();
    }
    writeIntoPill(discrete, static_cast<std::size_t>(holder - discrete.pills.data()), value);
    return SearchSetupEditResult::done();
}

SearchSetupEditResult applyExternalDiscreteReadback(DiscreteSearchSetup& discrete,
                                                    const ResolvedTargetValue& value,
                                                    bool targetHasAutomation) {
    if (!wellFormedResolvedValue(value)) {
        return invalidPill();
    }
    // A copy: the pill the caller's value came from may be the one removed below.
    ResolvedTargetValue readback = value;
    // Under automation the pills stay as the user set them; automation owns the value.
    if (!targetHasAutomation) {
        DiscreteValuePill* oldHolder = currentDiscretePill(discrete);
        const auto matching = std::find_if(
            discrete.pills.begin(), discrete.pills.end(),
            [&](const DiscreteValuePill& pill) { return matches(pill.value, readback); });
        if (matching != discrete.pills.end()) {
            // The control is back on a pill: the zero-weight pill that showed it is no longer
            // needed.
            if (oldHolder && oldHolder->id != matching->id && !positive(oldHolder->weight)) {
                const std::string detachedId = oldHolder->id;
                std::erase_if(discrete.pills,
                              [&](const DiscreteValuePill& pill) { return pill.id == detachedId; });
            }
        } else if (oldHolder && !positive(oldHolder->weight)) {
            oldHolder->value = readback;
        } else {
            discrete.pills.push_back(
                DiscreteValuePill{nextFreePillId(discrete), readback, 0.0, false});
        }
    }
    discrete.current = std::move(readback);
    return SearchSetupEditResult::done();
}

SearchSetupEditResult setDiscretePillWeight(DiscreteSearchSetup& discrete,
                                            const std::string& pillId, double weight) {
    if (!validWeight(weight)) {
        return SearchSetupEditResult::refused("Value Pill Weight must be nonnegative");
    }
    const std::optional<std::size_t> index = pillIndex(discrete, pillId);
    if (!index) {
        return SearchSetupEditResult::refused(kUnknownPill);
    }
    if (!positive(weight) && !anotherPositivePill(discrete, *index)) {
        return SearchSetupEditResult::refused(kNeedsPositivePill);
    }
    DiscreteValuePill& pill = discrete.pills[*index];
    if (weight != pill.weight) {
        pill.suggested = false;
    }
    pill.weight = withoutNegativeZero(weight);
    return SearchSetupEditResult::done();
}

SearchSetupEditResult setDiscretePillNormalizedShare(DiscreteSearchSetup& discrete,
                                                     const std::string& pillId, double share) {
    if (!std::isfinite(share) || share < 0.0 || share > 1.0) {
        return SearchSetupEditResult::refused(
            "Value Pill Weight share must be between zero and one");
    }
    share = withoutNegativeZero(share);
    const std::optional<std::size_t> index = pillIndex(discrete, pillId);
    if (!index) {
        return SearchSetupEditResult::refused(kUnknownPill);
    }
    if (!std::all_of(discrete.pills.begin(), discrete.pills.end(),
                     [](const DiscreteValuePill& other) { return validWeight(other.weight); })) {
        return SearchSetupEditResult::refused(kShareOutOfRange);
    }
    const ScaledWeightSum total = scaledWeightSum(discrete, [](std::size_t) { return true; });
    const ScaledWeightSum others = scaledWeightSum(
        discrete, [&](std::size_t i) { return isOtherPositive(discrete, *index, i); });
    DiscreteValuePill& pill = discrete.pills[*index];
    if (share == 0.0 && positive(pill.weight) && others.count == 0) {
        return SearchSetupEditResult::refused(kNeedsPositivePill);
    }
    if (share < 1.0 && others.count == 0) {
        return SearchSetupEditResult::refused(
            "The sole positive Discrete Value Pill has 100% share");
    }
    const std::vector<double> weights = weightsWithShare(discrete, *index, share, total, others);
    // A total beyond the largest double has no share that can be written down.
    if (!std::all_of(weights.begin(), weights.end(), validWeight) ||
        std::none_of(weights.begin(), weights.end(), positive)) {
        return SearchSetupEditResult::refused(kShareOutOfRange);
    }
    if (weights[*index] != pill.weight) {
        pill.suggested = false;
    }
    for (std::size_t i = 0; i < weights.size(); ++i) {
        discrete.pills[i].weight = weights[i];
    }
    return SearchSetupEditResult::done();
}

SearchSetupEditResult removeDiscretePill(DiscreteSearchSetup& discrete, const std::string& pillId) {
    const std::optional<std::size_t> index = pillIndex(discrete, pillId);
    if (!index) {
        return SearchSetupEditResult::refused(kUnknownPill);
    }
    DiscreteValuePill& pill = discrete.pills[*index];
    const bool otherPositive = anotherPositivePill(discrete, *index);
    if (currentDiscretePill(discrete) == &pill) {
        // The pill that holds the current value stays to show it, now never drawn.
        if (!positive(pill.weight)) {
            return SearchSetupEditResult::refused("Detached Current Value Pill cannot be removed");
        }
        if (!otherPositive) {
            return SearchSetupEditResult::refused(kNeedsPositivePill);
        }
        pill.weight = 0.0;
        return SearchSetupEditResult::done();
    }
    if (positive(pill.weight) && !otherPositive) {
        return SearchSetupEditResult::refused(kNeedsPositivePill);
    }
    discrete.pills.erase(discrete.pills.begin() + static_cast<std::ptrdiff_t>(*index));
    return SearchSetupEditResult::done();
}

SearchSetupEditResult applyActiveDiscreteReadback(TargetSearchSetup& setup,
                                                  const ResolvedTargetValue& value,
                                                  bool targetHasAutomation) {
    return onActiveDiscrete(setup, [&](DiscreteSearchSetup& discrete) {
        return applyExternalDiscreteReadback(discrete, value, targetHasAutomation);
    });
}

SearchSetupEditResult selectActiveDiscretePill(TargetSearchSetup& setup, const std::string& pillId,
                                               const ResolvedTargetValue& value) {
    return onActiveDiscrete(setup, [&](DiscreteSearchSetup& discrete) {
        return selectCurrentPill(discrete, pillId, value);
    });
}

SearchSetupEditResult previewActiveDiscretePill(TargetSearchSetup& setup, const std::string& pillId,
                                                const ResolvedTargetValue& value) {
    return selectActiveDiscretePill(setup, pillId, value);
}

SearchSetupEditResult finalizeActiveDiscretePill(TargetSearchSetup& setup,
                                                 const std::string& pillId,
                                                 const ResolvedTargetValue& value) {
    return onActiveDiscrete(setup, [&](DiscreteSearchSetup& discrete) {
        const std::optional<std::size_t> index = pillIndex(discrete, pillId);
        if (!index) {
            return SearchSetupEditResult::refused(kUnknownPill);
        }
        DiscreteValuePill& pill = discrete.pills[*index];
        // The host may have rounded the dragged value; only a real difference counts as a
        // user edit.
        if (!hostResolvedTargetValuesEqual(value, pill.value, kRoundingTolerance)) {
            pill.suggested = false;
        }
        writeIntoPill(discrete, *index, pill.value);
        return SearchSetupEditResult::done();
    });
}

SearchSetupEditResult moveActiveDiscreteCurrentPill(TargetSearchSetup& setup,
                                                    const ResolvedTargetValue& value) {
    return onActiveDiscrete(
        setup, [&](DiscreteSearchSetup& discrete) { return moveCurrentPill(discrete, value); });
}

} // namespace tonvik
