/*
 * Keeps the sites of one suggestion findable by value and guards the list of chosen ones.
 * findOrAddSite merges equal values into one site, using three look-up maps that must change
 * together with the sites. sortSites then renumbers the sites and rebuilds the maps, so indices
 * stored before it no longer point to the same sites. The queries and choose rely on that final
 * numbering.
 */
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

// inRange, voted and unvotedUserPills list sites in ascending order.
bool SuggestionWork::isInRange(SiteIndex i) const {
    return std::binary_search(inRange.begin(), inRange.end(), i);
}

bool SuggestionWork::isChosen(SiteIndex i) const {
    return std::find(chosen.begin(), chosen.end(), i) != chosen.end();
}

bool SuggestionWork::isProtected(SiteIndex i) const {
    return std::find(protectedSites.begin(), protectedSites.end(), i) != protectedSites.end();
}

bool SuggestionWork::ledBy(SiteIndex i, std::int32_t colour) const {
    // Exact equality means a shared lead matches no single colour, and a site without votes has
    // leaders 0.
    return site(i).leaders() == colour;
}

double SuggestionWork::distanceToNearestOutcome(SiteIndex i) const {
    const double x = coordinate(i);
    // The wave must be sorted by position. The search finds the first outcome at or after x, so
    // only that one and its predecessor can be nearest: for outcomes at 0.2 and 0.6 and x = 0.3,
    // the distances are 0.3 and 0.1, and 0.1 is returned.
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
    // With voted sites 2, 5 and 9, site 5 gives position 1. Site 6 lands on 9, which differs, so
    // it gives nothing.
    const auto found = std::lower_bound(voted.begin(), voted.end(), i);
    if (found == voted.end() || *found != i) {
        return std::nullopt;
    }
    return static_cast<std::size_t>(found - voted.begin());
}

namespace {

// Several sites can share a key, so the entry is matched by index too; erasing by key alone would
// drop the others from the map.
template <typename Key> void eraseEntry(std::multimap<Key, SiteIndex>& map, Key key, SiteIndex i) {
    const auto [first, last] = map.equal_range(key);
    for (auto entry = first; entry != last; ++entry) {
        if (entry->second == i) {
            map.erase(entry);
            return;
        }
    }
}

} // namespace

// The first equal site is the smallest index among: the sites with the value's step identity
// when it has one, and the sites within the tolerance of its coordinate (those without a step
// identity only, when it has one). The coordinate look-up takes a wider window and lets the
// equality rule itself decide, so that rounding at the window's ends cannot change a result.
SiteIndex SuggestionWork::findOrAddSite(const ResolvedTargetValue& value) {
    SiteIndex found = -1;
    const auto consider = [&](SiteIndex i) {
        // The maps do not yield entries in index order, so the smallest index has to be tracked.
        // Testing it first also spares needless comparisons.
        if ((found < 0 || i < found) &&
            hostResolvedTargetValuesEqual(site(i).value, value, kRoundingTolerance)) {
            found = i;
        }
    };
    if (value.stepIdentity) {
        const auto [first, last] = byStep_.equal_range(*value.stepIdentity);
        for (auto entry = first; entry != last; ++entry) {
            consider(entry->second);
        }
    }
    // Sites with a NaN or infinite coordinate are not in the coordinate maps. Such a value can
    // match only through its step identity, and without one it gets a new site each time.
    if (const double x = value.normalizedCoordinate; std::isfinite(x)) {
        const std::multimap<double, SiteIndex>& near =
            value.stepIdentity ? steplessByCoordinate_ : byCoordinate_;
        const double window = 2.0 * kRoundingTolerance;
        for (auto entry = near.lower_bound(x - window);
             entry != near.end() && entry->first <= x + window; ++entry) {
            consider(entry->second);
        }
    }
    if (found >= 0) {
        return found;
    }
    Site added;
    added.value = value;
    // Growing the vector can move the sites, so references to them do not survive this call, while
    // indices do. The new site goes at the end, whatever its coordinate.
    sites.push_back(std::move(added));
    const auto index = static_cast<SiteIndex>(sites.size() - 1);
    indexSite(index);
    return index;
}

void SuggestionWork::replaceSiteValue(SiteIndex i, ResolvedTargetValue value) {
    // The old entries are found through the old value, so they must go before it is overwritten.
    unindexSite(i);
    site(i).value = std::move(value);
    indexSite(i);
}

void SuggestionWork::sortSites() {
    std::stable_sort(sites.begin(), sites.end(), [](const Site& a, const Site& b) {
        return coordinateBefore(a.coordinate(), b.coordinate());
    });
    // Every index in the maps may be wrong after the sort, so they are rebuilt from scratch.
    byStep_.clear();
    byCoordinate_.clear();
    steplessByCoordinate_.clear();
    for (std::size_t i = 0; i < sites.size(); ++i) {
        indexSite(static_cast<SiteIndex>(i));
    }
}

void SuggestionWork::indexSite(SiteIndex i) {
    const ResolvedTargetValue& value = site(i).value;
    if (value.stepIdentity) {
        byStep_.emplace(*value.stepIdentity, i);
    }
    if (std::isfinite(value.normalizedCoordinate)) {
        byCoordinate_.emplace(value.normalizedCoordinate, i);
        if (!value.stepIdentity) {
            steplessByCoordinate_.emplace(value.normalizedCoordinate, i);
        }
    }
}

// Mirrors indexSite condition for condition; a change to one needs the same change in the other,
// or stale entries stay behind.
void SuggestionWork::unindexSite(SiteIndex i) {
    const ResolvedTargetValue& value = site(i).value;
    if (value.stepIdentity) {
        eraseEntry(byStep_, *value.stepIdentity, i);
    }
    if (std::isfinite(value.normalizedCoordinate)) {
        eraseEntry(byCoordinate_, value.normalizedCoordinate, i);
        if (!value.stepIdentity) {
            eraseEntry(steplessByCoordinate_, value.normalizedCoordinate, i);
        }
    }
}

void SuggestionWork::choose(SiteIndex i) {
    // Testing for a negative index first lets callers pass a failed search's -1 straight in. A
    // refusal is silent, so a caller that needs to know must look at chosen.
    if (i >= 0 && chosen.size() < budget && isInRange(i) && !isChosen(i)) {
        chosen.push_back(i);
    }
}

void SuggestionWork::protect(SiteIndex i) {
    if (i >= 0 && !isProtected(i)) {
        protectedSites.push_back(i);
    }
    // Protection is recorded even if choose then refuses the site, for example because the budget
    // is spent.
    choose(i);
}

} // namespace tonvik::pill_suggestions
