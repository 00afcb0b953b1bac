#include "rows/PillSuggestionWork.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <utility>

namespace tonvik::pill_suggestions {

double SuggestionWork::distance(SiteIndex a, SiteIndex b) const {
    return std::fabs(coordinate(a) - coordinate(b));
}

bool SuggestionWork::withinCluster(SiteIndex a, SiteIndex b) const {
    return distance(a, b) <= clusterDistance;
}

bool SuggestionWork::isInRange(SiteIndex i) const {
    return std::find(inRange.begin(), inRange.end(), i) != inRange.end();
}

bool SuggestionWork::isChosen(SiteIndex i) const {
    return std::find(chosen.begin(), chosen.end(), i) != chosen.end();
}

bool SuggestionWork::isProtected(SiteIndex i) const {
    return std::find(protectedSites.begin(), protectedSites.end(), i) != protectedSites.end();
}

bool SuggestionWork::ledBy(SiteIndex i, std::int32_t colour) const {
    return site(i).leaders() == colour;
}

double SuggestionWork::distanceToNearestOutcome(SiteIndex i) const {
    const double x = coordinate(i);
    const auto next = std::lower_bound(
        wave.begin(), wave.end(), x,
        [](const TargetRowOutcomeSite& site, double bound) { return site.position < bound; });
    double nearest = std::numeric_limits<double>::infinity();
    if (next != wave.end()) {
        nearest = std::fabs(next->position - x);
    }
    if (next != wave.begin()) {
        nearest = std::min(nearest, std::fabs(x - std::prev(next)->position));
    }
    return nearest;
}

double SuggestionWork::distanceToNearestChosen(SiteIndex i) const {
    double nearest = std::numeric_limits<double>::infinity();
    for (const SiteIndex c : chosen) {
        nearest = std::min(nearest, distance(i, c));
    }
    return nearest;
}

std::optional<std::size_t> SuggestionWork::votedPosition(SiteIndex i) const {
    const auto found = std::find(voted.begin(), voted.end(), i);
    if (found == voted.end()) {
        return std::nullopt;
    }
    return static_cast<std::size_t>(found - voted.begin());
}

SiteIndex SuggestionWork::findOrAddSite(const ResolvedTargetValue& value) {
    for (std::size_t i = 0; i < sites.size(); ++i) {
        if (hostResolvedTargetValuesEqual(sites[i].value, value, kRoundingTolerance)) {
            return static_cast<SiteIndex>(i);
        }
    }
    Site site;
    site.value = value;
    sites.push_back(std::move(site));
    return static_cast<SiteIndex>(sites.size() - 1);
}

void SuggestionWork::choose(SiteIndex i) {
    if (i >= 0 && chosen.size() < budget && isInRange(i) && !isChosen(i)) {
        chosen.push_back(i);
    }
}

void SuggestionWork::protect(SiteIndex i) {
    if (i >= 0 && !isProtected(i)) {
        protectedSites.push_back(i);
    }
    choose(i);
}

} // namespace tonvik::pill_suggestions
