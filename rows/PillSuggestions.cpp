/*
 * Proposes a discrete pill layout for a row by passing one work object through a fixed chain of
 * steps. collectSites gathers candidate values, called sites, from the pills, the current value,
 * the outcome sites and evenly spaced samples, then sorts them. classifySites fills index lists
 * over those sites and sets how many may be chosen. A step that returns false ends the run with no
 * suggestion.
 */
#include "rows/PillSuggestions.h"

#include "rows/PillSuggestionWork.h"
#include "rows/WaveLeaders.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace tonvik {

namespace pill_suggestions {

namespace {

constexpr double kDiscreteClusterDistance = 0.13;
constexpr double kContinuousClusterDistance = 0.11;
// Sample i sits at i/64 of the range, so 65 samples take in both ends.
constexpr int kSampleCount = 65;
constexpr double kSampleStep = 0.015625;

bool withinRange(const SuggestionWork& work, double coordinate) {
    return work.lo <= coordinate && coordinate <= work.hi;
}

// A discrete row needs only its discrete setup and leaves lo and hi untouched. A continuous row
// needs finite bounds with lo strictly below hi, since an empty range would put every sample on
// one coordinate.
bool setRange(SuggestionWork& work) {
    const TargetSearchSetup& setup = work.given;
    work.discrete = setup.activeMode != TargetSearchMode::continuous;
    if (work.discrete) {
        return setup.discrete.has_value();
    }
    if (!setup.continuous) {
        return false;
    }
    work.lo = setup.continuous->minimum.normalizedCoordinate;
    work.hi = setup.continuous->maximum.normalizedCoordinate;
    return std::isfinite(work.lo) && std::isfinite(work.hi) && work.lo < work.hi;
}

void addPillAndCurrentSites(SuggestionWork& work) {
    if (work.discrete) {
        work.setup = *work.given.discrete;
    }
    // Pills go in before the outcome sites, because addOutcomeSites looks at site.pill to leave a
    // pill's own value alone. Where two pills land on one site, the later index stays.
    for (std::size_t i = 0; i < work.setup.pills.size(); ++i) {
        const SiteIndex index = work.findOrAddSite(work.setup.pills[i].value);
        work.site(index).pill = static_cast<std::int32_t>(i);
    }
    const double current = work.current.normalizedCoordinate;
    work.currentOutside = current < work.lo || current > work.hi;
    // A current value outside the range gets no site when the target is automated; in every other
    // case it gets one.
    if (!(work.currentOutside && work.automated)) {
        work.findOrAddSite(work.current);
    }
}

void sortOutcomeSites(SuggestionWork& work, std::vector<TargetRowOutcomeSite> outcomeSites) {
    // The stable sort keeps the given order among equal positions, which decides whose counts stay
    // in addOutcomeSites.
    std::stable_sort(outcomeSites.begin(), outcomeSites.end(),
                     [](const TargetRowOutcomeSite& a, const TargetRowOutcomeSite& b) {
                         return coordinateBefore(a.position, b.position);
                     });
    work.outcomeSites = std::move(outcomeSites);
    for (const TargetRowOutcomeSite& outcome : work.outcomeSites) {
        if (std::isfinite(outcome.position)) {
            work.wave.push_back(outcome);
        }
    }
}

// A later outcome site at the same value replaces the counts of an earlier one.
bool addOutcomeSites(SuggestionWork& work) {
    for (const TargetRowOutcomeSite& outcome : work.outcomeSites) {
        // A NaN position also counts as out of range. A plain site there is skipped, but a winner
        // that can't be placed ends the whole suggestion.
        if (!withinRange(work, outcome.position)) {
            if (outcome.winner) {
                return false;
            }
            continue;
        }
        std::optional<ResolvedTargetValue> resolved = work.resolve(outcome.position);
        if (!resolved) {
            return false;
        }
        // The winner's own value and position replace what the resolver gave, so rounding in the
        // resolver can't shift it.
        if (outcome.winner) {
            resolved->value = *outcome.winner;
            resolved->normalizedCoordinate = outcome.position;
        }
        const SiteIndex index = work.findOrAddSite(*resolved);
        Site& site = work.site(index);
        site.green = outcome.green;
        site.amber = outcome.amber;
        site.red = outcome.red;
        site.winner = outcome.winner.has_value();
        if (site.winner && site.pill < 0) {
            work.replaceSiteValue(index, std::move(*resolved));
        }
    }
    return true;
}

bool addSamples(SuggestionWork& work) {
    for (int i = 0; i < kSampleCount; ++i) {
        // With lo 0.2 and hi 0.6, sample 16 asks for 0.2 + 0.4 * 16 / 64 = 0.3.
        const std::optional<ResolvedTargetValue> sample =
            work.resolve(work.lo + (work.hi - work.lo) * i * kSampleStep);
        if (!sample) {
            return false;
        }
        if (withinRange(work, sample->normalizedCoordinate)) {
            work.findOrAddSite(*sample);
        }
    }
    return true;
}

// Files the site's index under each list it belongs to. A site without votes of its own takes its
// leaders from the wave around it.
void classifySite(SuggestionWork& work, SiteIndex i) {
    Site& site = work.site(i);
    if (!site.hasVotes()) {
        site.waveLeaders = nearbyWaveLeaders(work.wave, site.coordinate(), work.discrete);
    }
    if (site.winner) {
        work.winner = i;
    }
    if (hostResolvedTargetValuesEqual(site.value, work.current, kRoundingTolerance)) {
        work.currentSite = i;
    }
    if (site.hasVotes()) {
        work.voted.push_back(i);
    }
    if (site.pill >= 0) {
        const DiscreteValuePill& pill = work.setup.pills[static_cast<std::size_t>(site.pill)];
        // A weight-0 pill is never moved or re-weighted, so it takes no part in the choice.
        if (pill.weight == 0.0) {
            // This return comes after the winner, current and voted checks, so a weight-0 pill can
            // still be recorded there but does not enter positivePills or inRange.
            ++work.zeroWeightPills;
            return;
        }
        work.positivePills.push_back(i);
        if (!pill.suggested) {
            ++work.userPills;
            if (!site.hasVotes()) {
                work.unvotedUserPills.push_back(i);
            }
        }
    }
    if (withinRange(work, site.coordinate())) {
        work.inRange.push_back(i);
    }
}

// Without automation a current value that no pill holds becomes a weight-0 pill of its own,
// on a discrete row or outside a continuous range, rather than a chosen site.
bool dropCurrentValue(SuggestionWork& work) {
    work.currentDropped = !work.automated && work.currentSite >= 0 &&
                          work.site(work.currentSite).pill < 0 &&
                          (work.discrete || work.currentOutside);
    if (work.currentDropped) {
        std::erase(work.inRange, work.currentSite);
    }
    return !work.inRange.empty();
}

// Eleven pills at most, counting the weight-0 ones that stay.
void setBudget(SuggestionWork& work) {
    const DiscreteValuePill* currentPill = currentDiscretePill(work.setup);
    work.currentWeighted = !currentPill || currentPill->weight != 0.0;
    const std::size_t droppedPill = work.currentDropped ? 1 : 0;
    const std::size_t pills =
        work.setup.pills.size() + (work.currentDropped && work.currentWeighted ? 1 : 0);
    work.mayAddPills = !work.discrete || pills < kMaxPills;
    // The dropped current value and the weight-0 pills take their places first: with two such
    // pills and a dropped value, 11 - 3 leaves 8. The comparison keeps the unsigned subtraction
    // from wrapping.
    if (work.mayAddPills) {
        const std::size_t reserved = droppedPill + static_cast<std::size_t>(work.zeroWeightPills);
        work.budget = reserved < kMaxPills ? kMaxPills - reserved : 0;
    } else {
        work.budget = work.positivePills.size();
    }
    // Each choice needs a site of its own: 8 places with 5 sites in range give a budget of 5.
    work.budget = std::min(work.budget, work.inRange.size());
}

} // namespace

bool collectSites(SuggestionWork& work, std::vector<TargetRowOutcomeSite> outcomeSites) {
    if (!setRange(work)) {
        return false;
    }
    addPillAndCurrentSites(work);
    sortOutcomeSites(work, std::move(outcomeSites));
    if (!addOutcomeSites(work) || !addSamples(work)) {
        return false;
    }
    // Sorting waits until all sites are in and must come before classifySites, whose lists hold
    // indexes into the sorted order.
    work.sortSites();
    return true;
}

bool classifySites(SuggestionWork& work) {
    for (std::size_t i = 0; i < work.sites.size(); ++i) {
        classifySite(work, static_cast<SiteIndex>(i));
    }
    if (work.inRange.empty() || !dropCurrentValue(work)) {
        return false;
    }
    setBudget(work);
    work.clusterDistance = work.discrete ? kDiscreteClusterDistance : kContinuousClusterDistance;
    return true;
}

} // namespace pill_suggestions

std::optional<PillSuggestion> suggestPills(const TargetSearchSetup& setup,
                                           const ResolvedTargetValue& current,
                                           std::vector<TargetRowOutcomeSite> sites,
                                           const TargetSearchCoordinateResolver& resolve,
                                           bool automated) {
    using namespace pill_suggestions;
    if (!resolve) {
        return std::nullopt;
    }
    SuggestionWork work(setup, current, resolve, automated);
    // Short-circuiting keeps the steps in order, and withGhostPills runs only once all four have
    // succeeded.
    if (!collectSites(work, std::move(sites)) || !classifySites(work) || !chooseSites(work) ||
        !buildProposedSetup(work)) {
        return std::nullopt;
    }
    return withGhostPills(work);
}

} // namespace tonvik
