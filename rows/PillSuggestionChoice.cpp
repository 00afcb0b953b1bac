/*
 * Chooses which sites become pill suggestions by passing one SuggestionWork through a fixed series
 * of steps. Required sites come first, then an anchor is set, and the later steps add sites by
 * votes, clusters, closeness to red and distance. The steps communicate only through the work
 * object: findClusters and findCalmSites fill lists that later steps read, and the growing chosen
 * list changes what the following steps prefer. The order of the calls in chooseSites is therefore
 * part of the result.
 */
#include "rows/PillSuggestionWork.h"

#include "rows/WaveLeaders.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <tuple>

namespace tonvik::pill_suggestions {

namespace {

constexpr std::size_t kBaseCount = 5;
constexpr std::size_t kBaseCountWithThreeVotedSites = 7;

// Returns false when a protected site in range is still unchosen; protected sites out of range do
// not count against it. In an automated run the current site is protected only if it already has a
// pill. The voted pills chosen when there is no winner are not protected, so leaving one out is no
// failure.
bool protectRequiredSites(SuggestionWork& work) {
    if (work.currentSite >= 0 && (!work.automated || work.site(work.currentSite).pill >= 0)) {
        work.protect(work.currentSite);
    }
    work.protect(work.winner);
    for (const SiteIndex i : work.unvotedUserPills) {
        work.protect(i);
    }
    if (work.winner < 0) {
        for (const SiteIndex i : work.positivePills) {
            if (work.site(i).hasVotes()) {
                work.choose(i);
            }
        }
    }
    // A protected site that did not fit the budget would be lost.
    return std::none_of(work.protectedSites.begin(), work.protectedSites.end(),
                        [&](SiteIndex i) { return work.isInRange(i) && !work.isChosen(i); });
}

void setAnchor(SuggestionWork& work) {
    if (work.winner >= 0) {
        work.anchor = work.winner;
    } else if (work.currentSite >= 0) {
        work.anchor = work.currentSite;
    } else {
        // Needs at least one site in range when there is neither a winner nor a current site. Four
        // or five sites both give index 2.
        work.anchor = work.inRange[work.inRange.size() / 2];
    }
}

// Runs of green-led sites with two or more green votes, each within the cluster distance of the
// one before; and the green-led sites next to red or alone between amber.
void findClusters(SuggestionWork& work) {
    // One entry for each site, so it is indexed by site and not by position in the voted list; -1
    // means no cluster.
    work.clusterOf.assign(work.sites.size(), -1);
    const std::size_t m = work.voted.size();
    for (std::size_t k = 0; k < m; ++k) {
        const SiteIndex v = work.voted[k];
        const SiteIndex p = k > 0 ? work.voted[k - 1] : -1;
        const SiteIndex s = k + 1 < m ? work.voted[k + 1] : -1;
        if (!work.ledBy(v, kGreenLeads)) {
            continue;
        }
        const Site& site = work.site(v);
        if (site.green >= 2) {
            // A run goes on only if the voted site just before is the last member of the newest
            // cluster. Close green-led sites with 3, 2, 1 and 2 green votes thus give two
            // clusters, the first two sites and the fourth, because the single vote breaks the
            // run.
            if (p >= 0 && !work.clusters.empty() && work.clusters.back().back() == p &&
                work.withinCluster(p, v)) {
                work.clusters.back().push_back(v);
            } else {
                work.clusters.push_back({v});
            }
            work.clusterOf[static_cast<std::size_t>(v)] =
                static_cast<std::int32_t>(work.clusters.size() - 1);
        }
        const auto redNeighbour = [&](SiteIndex n) {
            return n >= 0 && work.ledBy(n, kRedLeads) && work.withinCluster(n, v);
        };
        if (redNeighbour(p) || redNeighbour(s)) {
            work.nearRed.push_back(v);
        }
        // Both voted neighbours must be led by amber, at whatever distance, and the site must have
        // a single green vote, no other votes and no pill.
        if (p >= 0 && s >= 0 && work.ledBy(p, kAmberLeads) && work.ledBy(s, kAmberLeads) &&
            site.green == 1 && site.amber == 0 && site.red == 0 && site.pill < 0) {
            work.loneGreen.push_back(v);
        }
    }
}

// The comparator holds a reference to work, so it must not outlive it.
auto bySupport(const SuggestionWork& work) {
    return [&work](SiteIndex a, SiteIndex b) { return supportsBefore(work.site(a), work.site(b)); };
}

void stableSortBySupport(const SuggestionWork& work, SiteList& list) {
    std::stable_sort(list.begin(), list.end(), bySupport(work));
}

// Takes one site from each cluster that has a member in range. The bests are gathered and sorted
// before the first choose call, so they are chosen by support and not by position.
void chooseClusterBests(SuggestionWork& work) {
    SiteList bests;
    for (const SiteList& cluster : work.clusters) {
        SiteList members;
        std::copy_if(cluster.begin(), cluster.end(), std::back_inserter(members),
                     [&](SiteIndex i) { return work.isInRange(i); });
        const SiteIndex found = best(members, bySupport(work));
        if (found >= 0) {
            bests.push_back(found);
        }
    }
    stableSortBySupport(work, bests);
    for (const SiteIndex i : bests) {
        work.choose(i);
    }
}

// Keeps a strong green neighbour of the anchor where red lies just beyond it.
void chooseRedEdges(SuggestionWork& work) {
    const std::optional<std::size_t> position = work.votedPosition(work.anchor);
    if (!position) {
        return;
    }
    const std::size_t k = *position;
    const std::size_t m = work.voted.size();
    const SiteIndex anchor = work.anchor;
    // The anchor, the near site and the one beyond must each lie within cluster distance of the
    // next. In addition, red must be among the leaders of the anchor, or green must lead on its
    // opposite side.
    const auto edge = [&](SiteIndex near, SiteIndex beyond, SiteIndex opposite) {
        const Site& site = work.site(near);
        return work.ledBy(near, kGreenLeads) && site.green >= 2 &&
               work.withinCluster(anchor, near) && work.withinCluster(near, beyond) &&
               work.ledBy(beyond, kRedLeads) &&
               ((work.site(anchor).leaders() & kRedLeads) != 0 ||
                work.ledBy(opposite, kGreenLeads));
    };
    // An edge needs two voted sites on its own side of the anchor and one on the other, so fewer
    // than four voted sites never qualify. With four and the anchor at index 2, only the left side
    // is tested.
    if (k >= 2 && k + 1 < m && edge(work.voted[k - 1], work.voted[k - 2], work.voted[k + 1])) {
        work.choose(work.voted[k - 1]);
    }
    if (k + 2 < m && k >= 1 && edge(work.voted[k + 1], work.voted[k + 2], work.voted[k - 1])) {
        work.choose(work.voted[k + 1]);
    }
}

// Keeps the anchor and the current site out of the extra picks. The two differ when there is a
// winner elsewhere.
bool isOther(const SuggestionWork& work, SiteIndex i) {
    return i != work.anchor && i != work.currentSite;
}

bool isUnvotedUserPill(const SuggestionWork& work, SiteIndex i) {
    const SiteList& list = work.unvotedUserPills; // ascending
    return std::binary_search(list.begin(), list.end(), i);
}

void findCalmSites(SuggestionWork& work) {
    for (const SiteIndex i : work.inRange) {
        const Site& site = work.site(i);
        // Green or amber wave leaders do not disqualify a site here; the picks merely rank it
        // lower.
        if (isOther(work, i) && !site.hasVotes() && (site.waveLeaders & kRedLeads) == 0) {
            work.calm.push_back(i);
        }
    }
}

// Sites where green and red votes tie for the lead, the one with most green first.
SiteIndex bestTie(const SuggestionWork& work) {
    SiteIndex found = -1;
    for (const SiteIndex i : work.inRange) {
        const Site& site = work.site(i);
        const std::int32_t most = std::max({site.green, site.amber, site.red});
        // Amber may share the lead but not exceed it: 2 green, 2 amber and 2 red is a tie, 2, 3
        // and 2 is not.
        if (!isOther(work, i) || most <= 0 || site.green != most || site.red != most) {
            continue;
        }
        // On equal green votes a site with a pill replaces one without; otherwise the earlier site
        // stays.
        if (found < 0 || site.green > work.site(found).green ||
            (site.green == work.site(found).green && site.pill >= 0 && work.site(found).pill < 0)) {
            found = i;
        }
    }
    return found;
}

// Skips sites whose cluster already has a chosen member, so that a cluster does not get a second
// site this way. Sites outside clusters are not held back by this. The range is tested here
// because the near-red list is built from all voted sites.
SiteIndex bestNearRed(const SuggestionWork& work) {
    std::vector<bool> chosenIn(work.clusters.size(), false);
    for (const SiteIndex m : work.chosen) {
        if (const std::int32_t cluster = work.clusterOf[static_cast<std::size_t>(m)];
            cluster >= 0) {
            chosenIn[static_cast<std::size_t>(cluster)] = true;
        }
    }
    SiteList candidates;
    for (const SiteIndex i : work.nearRed) {
        const std::int32_t cluster = work.clusterOf[static_cast<std::size_t>(i)];
        const bool clusterChosen = cluster >= 0 && chosenIn[static_cast<std::size_t>(cluster)];
        if (isOther(work, i) && work.isInRange(i) && !work.isChosen(i) &&
            (work.chosen.empty() || !clusterChosen)) {
            candidates.push_back(i);
        }
    }
    return best(candidates, bySupport(work));
}

// The first extra site: a green-red tie, else a green site next to red, else the calm site
// farthest from the votes.
SiteIndex chooseFirstPick(SuggestionWork& work) {
    SiteIndex pick = bestTie(work);
    if (pick < 0) {
        pick = bestNearRed(work);
    }
    if (pick < 0) {
        // False sorts before true, so unvoted user pills come first, then sites without wave
        // leaders. The distance is negated to make the farthest win: 7 gives -7, which is below
        // the -3 of a nearer site. Without a wave the distance is measured from the chosen sites.
        pick = smallestKey(work.calm, [&](SiteIndex i) {
            const double distance = work.wave.empty() ? work.distanceToNearestChosen(i)
                                                      : work.distanceToNearestOutcome(i);
            return std::tuple(!isUnvotedUserPill(work, i), work.site(i).waveLeaders != 0,
                              -distance);
        });
    }
    work.choose(pick);
    return pick;
}

// The second extra site: a calm one, preferably across the anchor from the first pick.
void chooseSecondPick(SuggestionWork& work, SiteIndex firstPick) {
    SiteList candidates;
    std::copy_if(work.calm.begin(), work.calm.end(), std::back_inserter(candidates),
                 [&](SiteIndex i) { return i != firstPick; });
    const SiteIndex pick = smallestKey(candidates, [&](SiteIndex i) {
        // Sides are compared by site index. With the anchor at 10 and the first pick at 4, site 15
        // is across and ranks ahead of site 7. A negative first pick makes this true for all
        // candidates, so the side then decides nothing.
        const bool sameSide = firstPick < 0 || (i < work.anchor) == (firstPick < work.anchor);
        // The first pick is already chosen by now, so this also keeps the second one away from it.
        const double distance =
            std::min(work.distanceToNearestOutcome(i), work.distanceToNearestChosen(i));
        return std::tuple(work.site(i).waveLeaders != 0, sameSide, !isUnvotedUserPill(work, i),
                          -distance);
    });
    work.choose(pick);
}

SiteIndex nearestToHalf(const SuggestionWork& work, const SiteList& candidates, double half) {
    return smallestKey(
        candidates, [&](SiteIndex i) { return std::fabs(work.distance(i, work.anchor) - half); });
}

// An anchor in a cluster with red next to it also keeps a cluster member about halfway out.
void chooseClusterSpread(SuggestionWork& work) {
    const std::optional<std::size_t> position = work.votedPosition(work.anchor);
    if (!position || work.clusterOf[static_cast<std::size_t>(work.anchor)] < 0) {
        return;
    }
    const std::size_t k = *position;
    const auto redNeighbour = [&](std::size_t n) {
        const SiteIndex i = work.voted[n];
        return work.ledBy(i, kRedLeads) && work.withinCluster(i, work.anchor);
    };
    if (!((k > 0 && redNeighbour(k - 1)) || (k + 1 < work.voted.size() && redNeighbour(k + 1)))) {
        return;
    }
    const SiteList& cluster = work.clusters[static_cast<std::size_t>(
        work.clusterOf[static_cast<std::size_t>(work.anchor)])];
    // Half the way to the farther end of the cluster.
    const double half = 0.5 * std::max(work.distance(work.anchor, cluster.front()),
                                       work.distance(work.anchor, cluster.back()));
    SiteList candidates;
    std::copy_if(cluster.begin(), cluster.end(), std::back_inserter(candidates),
                 [&](SiteIndex i) { return i != work.anchor && work.isInRange(i); });
    const SiteIndex g = nearestToHalf(work, candidates, half);
    if (g < 0) {
        return;
    }
    // With members at distances 2, 5 and 10 from the anchor, half is 5 and g is the member at 5,
    // leaving those at 5 and 10.
    SiteList farEnough;
    std::copy_if(candidates.begin(), candidates.end(), std::back_inserter(farEnough),
                 [&](SiteIndex i) {
                     return work.distance(i, work.anchor) >= work.distance(g, work.anchor);
                 });
    // An already chosen member wins first, so no further site is taken when the spread exists
    // already. After that a pill beats a new place, and closeness to half decides last.
    work.choose(smallestKey(farEnough, [&](SiteIndex i) {
        return std::tuple(!work.isChosen(i), work.site(i).pill < 0,
                          std::fabs(work.distance(i, work.anchor) - half));
    }));
}

// Voted pills that green or amber lead without red keep their place.
void chooseWellVotedPills(SuggestionWork& work) {
    // Without a winner, protectRequiredSites has already passed the voted pills to choose. With
    // one, this step decides which of them to keep, and a pill where red shares the lead is left
    // out.
    SiteList pills;
    for (const SiteIndex i : work.positivePills) {
        const std::int32_t bits = work.site(i).leaders();
        if (work.site(i).hasVotes() && (bits & kRedLeads) == 0 &&
            (bits & (kGreenLeads | kAmberLeads)) != 0) {
            pills.push_back(i);
        }
    }
    stableSortBySupport(work, pills);
    for (const SiteIndex i : pills) {
        work.choose(i);
    }
}

void setTargetCount(SuggestionWork& work) {
    // Exactly three voted sites raise the base to 7. With four voted sites and six positive pills
    // the target is 6, or 4 if the budget is 4.
    work.baseCount = work.voted.size() == 3 ? kBaseCountWithThreeVotedSites : kBaseCount;
    work.targetCount = std::min(std::max(work.baseCount, work.positivePills.size()), work.budget);
}

// Judges the site's own votes and wave, unlike the list work.nearRed, which holds green-led sites
// beside a red-led neighbour.
bool nearRed(const Site& site) {
    return (site.leaders() & kRedLeads) != 0 || (site.waveLeaders & kRedLeads) != 0;
}

// Fills up to the target count: away from red, pills before new places, strong support, room.
void fillToTarget(SuggestionWork& work) {
    // The open sites and their distances are worked out anew each round, since each choice changes
    // both. The loop relies on choose adding the pick, as the count would otherwise stay below the
    // target.
    while (work.chosen.size() < work.targetCount) {
        SiteList open;
        std::copy_if(work.inRange.begin(), work.inRange.end(), std::back_inserter(open),
                     [&](SiteIndex i) { return !work.isChosen(i); });
        // Red puts a site last but does not exclude it. Distance matters only between sites of
        // equal support.
        const SiteIndex pick = smallestKey(open, [&](SiteIndex i) {
            const Site& site = work.site(i);
            return std::tuple(nearRed(site), site.pill < 0, -site.support(),
                              -work.distanceToNearestChosen(i));
        });
        if (pick < 0) {
            return;
        }
        work.choose(pick);
    }
}

} // namespace

// A false return comes before the anchor and the clusters are set, so work is then only partly
// filled.
bool chooseSites(SuggestionWork& work) {
    if (!protectRequiredSites(work)) {
        return false;
    }
    setAnchor(work);
    findClusters(work);
    chooseClusterBests(work);
    chooseRedEdges(work);
    findCalmSites(work);
    // The inner call runs first, so its pick is in place when the second is weighed.
    chooseSecondPick(work, chooseFirstPick(work));
    chooseClusterSpread(work);
    chooseWellVotedPills(work);
    setTargetCount(work);
    fillSides(work);
    chooseLoneGreen(work);
    fillGaps(work);
    fillToTarget(work);
    return true;
}

} // namespace tonvik::pill_suggestions
