#include "rows/PillSuggestionWork.h"

#include "rows/WaveLeaders.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <iterator>

namespace tonvik::pill_suggestions {

namespace {

constexpr int kEdgeSteps = 64;
constexpr double kEdgeStep = 0.015625;

DiscreteValuePill& pillAt(SuggestionWork& work, SiteIndex i) {
    return work.setup.pills[static_cast<std::size_t>(work.site(i).pill)];
}

// The mean weight of the positive pills besides the winner's and the current value's.
double baseWeight(SuggestionWork& work) {
    double sum = 0.0;
    std::size_t count = 0;
    for (const SiteIndex i : work.positivePills) {
        if (i != work.winner && i != work.currentSite) {
            sum += pillAt(work, i).weight;
            ++count;
        }
    }
    if (count > 0) {
        return sum / static_cast<double>(count);
    }
    if (work.discrete && work.site(work.anchor).pill >= 0 &&
        pillAt(work, work.anchor).weight > 0.0) {
        return pillAt(work, work.anchor).weight;
    }
    return 1.0;
}

bool addSuggestedPill(SuggestionWork& work, const ResolvedTargetValue& value, double weight,
                      bool suggested) {
    return addDiscretePill(work.setup, DiscreteValuePill{{}, value, weight, suggested}).applied;
}

// Every chosen site gets a pill: its own (re-weighted unless protected), a retired pill moved to
// it, or a new one. A suggestion never removes a pill, so retired pills must all find a place.
bool placePills(SuggestionWork& work, double base) {
    SiteList retired;
    std::copy_if(work.positivePills.begin(), work.positivePills.end(), std::back_inserter(retired),
                 [&](SiteIndex i) { return !work.isChosen(i); });
    if (work.discrete && retired.empty() && work.chosen.size() == work.positivePills.size()) {
        return false; // the layout would not change
    }
    for (const SiteIndex i : work.chosen) {
        const Site& site = work.site(i);
        const double weight = base * site.multiplier();
        if (site.pill >= 0) {
            if (!work.isProtected(i)) {
                pillAt(work, i).weight = weight;
            }
        } else if (!retired.empty()) {
            const auto nearest =
                std::min_element(retired.begin(), retired.end(), [&](SiteIndex a, SiteIndex b) {
                    return work.distance(a, i) < work.distance(b, i);
                });
            DiscreteValuePill& pill = pillAt(work, *nearest);
            pill.value = site.value;
            pill.weight = weight;
            pill.suggested = true;
            retired.erase(nearest);
        } else if (!work.mayAddPills || !addSuggestedPill(work, site.value, weight, true)) {
            return false;
        }
    }
    if (!retired.empty()) {
        return false;
    }
    return !(work.mayAddPills && work.currentDropped) ||
           addSuggestedPill(work, work.current, 0.0, false);
}

// Where red leads at an end of a continuous range, one pill at half weight goes to the first
// quiet place beyond it, so that the next run can hear past the range.
bool extendEdge(SuggestionWork& work, int direction, double base) {
    const double axisEnd = direction < 0 ? 0.0 : 1.0;
    const double edge = direction < 0 ? work.lo : work.hi;
    if (edge == axisEnd || (nearbyWaveLeaders(work.wave, edge, false) & kRedLeads) == 0) {
        return true;
    }
    for (int k = 1; k <= kEdgeSteps; ++k) {
        const double x = std::clamp(edge + direction * k * kEdgeStep, 0.0, 1.0);
        const std::int32_t leaders = nearbyWaveLeaders(work.wave, x, false);
        if (leaders == 0) {
            const std::optional<ResolvedTargetValue> value = work.resolve(x);
            if (value) {
                const double c = value->normalizedCoordinate;
                if ((c - edge) * direction > 0.0 && (axisEnd - c) * direction >= 0.0 &&
                    !hostResolvedTargetValuesEqual(*value, work.current, kRoundingTolerance) &&
                    nearbyWaveLeaders(work.wave, c, false) == 0) {
                    if (!addSuggestedPill(work, *value, base * 0.5, true)) {
                        return false;
                    }
                    work.findOrAddSite(*value);
                    return true;
                }
            }
        }
        if (x == axisEnd || (leaders != 0 && (leaders & kRedLeads) == 0)) {
            return true;
        }
    }
    return true;
}

bool extendEdges(SuggestionWork& work, double base) {
    for (const int direction : {-1, +1}) {
        if (work.setup.pills.size() <= kMaxPills - 1 && !extendEdge(work, direction, base)) {
            return false;
        }
    }
    return true;
}

// The weights must make a drawable setup: none negative (a damaged stored weight that a
// protected pill kept), their sum positive and finite.
bool drawableWeights(const SuggestionWork& work) {
    double sum = 0.0;
    for (const DiscreteValuePill& pill : work.setup.pills) {
        if (pill.weight < 0.0) {
            return false;
        }
        sum += pill.weight;
    }
    return sum > 0.0 && std::isfinite(sum) &&
           !(work.mayAddPills && work.setup.pills.size() > kMaxPills);
}

} // namespace

bool buildProposedSetup(SuggestionWork& work) {
    const double base = baseWeight(work);
    if (!placePills(work, base)) {
        return false;
    }
    if (!work.discrete && !extendEdges(work, base)) {
        return false;
    }
    if (work.mayAddPills || work.currentWeighted || work.automated) {
        work.setup.current = work.current;
    }
    return drawableWeights(work);
}

} // namespace tonvik::pill_suggestions
