#pragma once

#include "model/ResolvedTargetValue.h"
#include "model/SearchSetupEditing.h"
#include "model/TargetSearchSetup.h"
#include "model/VoteHistogramMap.h"
#include "rows/PillSuggestionSite.h"
#include "rows/PillSuggestions.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <utility>
#include <vector>

// The state of one suggestPills call as it moves from collecting sites through choosing them
// to the proposed setup. Each stage answers false where the whole suggestion comes to nothing.
namespace tonvik::pill_suggestions {

// Values this close on the axis (or with one step identity) are one site.
// The pill limit, weight-0 pills counted: a setup below it may gain pills up to it.
inline constexpr std::size_t kMaxPills = 11;

struct SuggestionWork {
    SuggestionWork(const TargetSearchSetup& given, const ResolvedTargetValue& current,
                   const TargetSearchCoordinateResolver& resolve, bool automated)
        : given(given), current(current), resolve(resolve), automated(automated) {}

    // The call's inputs.
    const TargetSearchSetup& given;
    const ResolvedTargetValue& current;
    const TargetSearchCoordinateResolver& resolve;
    const bool automated;
    bool discrete = false;
    double lo = 0.0; // the searched range of coordinates
    double hi = 1.0;
    bool currentOutside = false;
    std::vector<TargetRowOutcomeSite> outcomeSites; // sorted by position, all of them
    std::vector<TargetRowOutcomeSite> wave;         // those with a finite position

    DiscreteSearchSetup setup; // the working setup that becomes the proposal
    std::vector<Site> sites;   // sorted by coordinate once collected

    // What the sites are.
    SiteIndex winner = -1;
    SiteIndex currentSite = -1;
    SiteList voted;
    SiteList positivePills;
    SiteList unvotedUserPills;
    SiteList inRange;
    std::int32_t zeroWeightPills = 0;
    std::int32_t userPills = 0;
    bool currentDropped = false;  // the current value gets a weight-0 pill, not a chosen site
    bool currentWeighted = false; // no pill holds the current value at weight 0
    bool mayAddPills = false;
    std::size_t budget = 0;

    // The choice.
    SiteList chosen;
    SiteList protectedSites;
    SiteIndex anchor = -1;
    double clusterDistance = 0.0;
    std::vector<SiteList> clusters;
    std::vector<std::int32_t> clusterOf; // per site, -1 outside every cluster
    SiteList nearRed;
    SiteList loneGreen;
    SiteList calm; // unvoted sites other than anchor and current, with no red nearby
    std::size_t baseCount = 0;
    std::size_t targetCount = 0;
    bool sideFillRan = false;

    const Site& site(SiteIndex i) const { return sites[static_cast<std::size_t>(i)]; }
    Site& site(SiteIndex i) { return sites[static_cast<std::size_t>(i)]; }
    double coordinate(SiteIndex i) const { return site(i).coordinate(); }
    double distance(SiteIndex a, SiteIndex b) const;
    bool withinCluster(SiteIndex a, SiteIndex b) const;
    bool isInRange(SiteIndex i) const;
    bool isChosen(SiteIndex i) const;
    bool isProtected(SiteIndex i) const;
    bool ledBy(SiteIndex i, std::int32_t colour) const;
    // Infinite when there is nothing to be near.
    double distanceToNearestOutcome(SiteIndex i) const;
    double distanceToNearestChosen(SiteIndex i) const;
    // The voted-list position of a site; nothing when it has no votes.
    std::optional<std::size_t> votedPosition(SiteIndex i) const;

    // The first site equal to the value within the rounding tolerance, else a new one.
    SiteIndex findOrAddSite(const ResolvedTargetValue& value);
    void replaceSiteValue(SiteIndex i, ResolvedTargetValue value);
    // Sorts the sites by coordinate (NaN last), keeping the order of equal ones.
    void sortSites();
    // Appends an in-range site not chosen yet while the budget allows.
    void choose(SiteIndex i);
    void protect(SiteIndex i);

  private:
    void indexSite(SiteIndex i);
    void unindexSite(SiteIndex i);

    // Where the sites stand by value, so that finding one costs no walk over all of them:
    // stepped sites by step, and the sites with a finite coordinate by coordinate, all of them
    // and those without a step identity.
    std::multimap<std::int64_t, SiteIndex> byStep_;
    std::multimap<double, SiteIndex> byCoordinate_;
    std::multimap<double, SiteIndex> steplessByCoordinate_;
};

// The site with the smallest key (tuples compare field by field, false before true); an
// earlier site keeps an equal key. -1 for no sites.
template <typename Key> SiteIndex smallestKey(const SiteList& sites, Key key) {
    SiteIndex found = -1;
    decltype(key(SiteIndex{})) foundKey{};
    for (const SiteIndex i : sites) {
        auto k = key(i);
        if (found < 0 || k < foundKey) {
            found = i;
            foundKey = std::move(k);
        }
    }
    return found;
}

bool collectSites(SuggestionWork& work, std::vector<TargetRowOutcomeSite> outcomeSites);
bool classifySites(SuggestionWork& work);
bool chooseSites(SuggestionWork& work);
// The parts of the choice that fill the room left around the anchor and between chosen sites.
void fillSides(SuggestionWork& work);
void chooseLoneGreen(SuggestionWork& work);
void fillGaps(SuggestionWork& work);
bool buildProposedSetup(SuggestionWork& work);
std::optional<PillSuggestion> withGhostPills(const SuggestionWork& work);

} // namespace tonvik::pill_suggestions
