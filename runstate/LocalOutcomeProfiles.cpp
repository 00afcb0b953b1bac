/*
 * Turns outcomes placed along a range into weighted profiles around given winner positions,
 * reusing sums between calls. A call first tests whether the kept sums still apply, then brings
 * each one up to date with the new observations, and only then sums unseen winners over the whole
 * list. Both paths feed the same addition step in observation order, since floating-point sums
 * depend on order. The one-off function runs the same code on an empty object, so it has nothing
 * to reuse.
 */
#include "runstate/LocalOutcomeProfiles.h"

#include "model/ResolvedTargetValue.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <numeric>
#include <utility>

namespace tonvik {

namespace {

// Comparing bits tells 0.0 from -0.0 and lets a NaN match itself, which == on doubles would not.
bool samePlace(const PlacedOutcome& x, const PlacedOutcome& y) {
    return std::bit_cast<std::uint64_t>(x.position) == std::bit_cast<std::uint64_t>(y.position) &&
           x.outcome == y.outcome && x.sequence == y.sequence;
}

} // namespace

LocalOutcomeProfile localProfileAt(const std::vector<PlacedOutcome>& placed, double at,
                                   double neighborhood) {
    LocalOutcomeProfiles profiles;
    return profiles.at(placed, {at}, neighborhood).front();
}

std::vector<LocalOutcomeProfile> LocalOutcomeProfiles::at(const std::vector<PlacedOutcome>& placed,
                                                          const std::vector<double>& winners,
                                                          double neighborhood) {
    std::size_t first = taken_.size();
    if (!keptSumsStand(placed, neighborhood)) {
        sums_.clear();
        neighborhood_ = neighborhood;
        first = 0;
    }
    // Sums whose winner is absent from this call are brought forward too, because taken_ speaks
    // for all of them at once.
    for (auto& [position, sums] : sums_) {
        takeIn(sums, position, placed, first, neighborhood);
    }
    // The pointers stay valid while more winners are inserted, as a std::map never moves its
    // nodes. A repeated winner is added once, so it is summed once.
    std::vector<std::pair<double, Sums*>> fresh;
    for (double winner : winners) {
        const auto [kept, added] = sums_.try_emplace(winner);
        if (added) {
            fresh.emplace_back(winner, &kept->second);
        }
    }
    sumAround(fresh, placed, neighborhood);
    std::vector<LocalOutcomeProfile> profiles;
    profiles.reserve(winners.size());
    for (double winner : winners) {
        profiles.push_back(profileOf(sums_.find(winner)->second));
    }
    // Recorded last: the next call starts its additions at this length.
    taken_ = placed;
    return profiles;
}

// The observations near a place lie next to one another by position, and the places ascend, so
// one window slides over the observations sorted by position: each enters and leaves it once.
// The window marks its observations by their index, and each place's sums add the marked ones
// in observation order, the order of a walk over all of them.
void LocalOutcomeProfiles::sumAround(std::vector<std::pair<double, Sums*>>& places,
                                     const std::vector<PlacedOutcome>& placed,
                                     double neighborhood) {
    if (places.empty()) {
        return;
    }
    std::sort(places.begin(), places.end(),
              [](const auto& x, const auto& y) { return x.first < y.first; });
    std::vector<std::uint32_t> byPosition(placed.size());
    std::iota(byPosition.begin(), byPosition.end(), std::uint32_t{0});
    std::sort(byPosition.begin(), byPosition.end(), [&](std::uint32_t x, std::uint32_t y) {
        return placed[x].position < placed[y].position;
    });
    // One bit per observation, rounded up to whole words: 65 observations take 2.
    std::vector<std::uint64_t> marked((placed.size() + 63) / 64);
    // The XOR flips the bit, so the same call marks an observation on entry and clears it on exit.
    const auto mark = [&](std::uint32_t k) { marked[k / 64] ^= std::uint64_t{1} << (k % 64); };
    std::size_t first = 0; // the window: byPosition[first, end)
    std::size_t end = 0;
    for (const auto& [place, sums] : places) {
        const double at = place;
        // With neighbourhood 0.1 and observations at 0.15, 0.35 and 0.45, the place 0.2 holds only
        // the first. At 0.5 the other two enter, then 0.15 and 0.35 leave, and 0.45 remains.
        const auto near = [&](std::size_t k) {
            return std::abs(placed[byPosition[k]].position - at) < neighborhood;
        };
        // Below the place, nearness only ends as places ascend; above it, it only begins.
        while (end < byPosition.size() && (placed[byPosition[end]].position < at || near(end))) {
            mark(byPosition[end++]);
        }
        while (first < end && !near(first)) {
            mark(byPosition[first++]);
        }
        // The infinities let the first observation set both ends.
        sums->lowest = std::numeric_limits<double>::infinity();
        sums->highest = -sums->lowest;
        for (std::size_t word = 0; word < marked.size(); ++word) {
            // Clearing the lowest set bit each time visits the indices in ascending order.
            for (std::uint64_t bits = marked[word]; bits != 0; bits &= bits - 1) {
                const std::size_t k = word * 64 + static_cast<std::size_t>(std::countr_zero(bits));
                add(*sums, at, placed[k], neighborhood);
            }
        }
    }
}

bool LocalOutcomeProfiles::keptSumsStand(const std::vector<PlacedOutcome>& placed,
                                         double neighborhood) const {
    // The size test must precede std::equal, which reads as many elements of placed as taken_
    // holds.
    return std::bit_cast<std::uint64_t>(neighborhood) ==
               std::bit_cast<std::uint64_t>(neighborhood_) &&
           taken_.size() <= placed.size() &&
           std::equal(taken_.begin(), taken_.end(), placed.begin(), samePlace);
}

void LocalOutcomeProfiles::takeIn(Sums& sums, double at, const std::vector<PlacedOutcome>& placed,
                                  std::size_t first, double neighborhood) {
    for (std::size_t k = first; k < placed.size(); ++k) {
        if (std::abs(placed[k].position - at) < neighborhood) {
            add(sums, at, placed[k], neighborhood);
        }
    }
}

// Callers pass only observations nearer than the neighbourhood, so the divisor is above zero. At
// distance 0.05 with neighbourhood 0.1 the weight is 0.5. An outcome other than 1, 0 or -1 adds no
// weight but still widens the extent.
void LocalOutcomeProfiles::add(Sums& sums, double at, const PlacedOutcome& observation,
                               double neighborhood) {
    // Each weight as it stands, added in observation order.
    const double weight = 1.0 - std::abs(observation.position - at) / neighborhood;
    if (observation.outcome == 1) {
        sums.chosen += weight;
    } else if (observation.outcome == 0) {
        sums.notChosen += weight;
    } else if (observation.outcome == -1) {
        sums.dropped += weight;
    }
    sums.lowest = std::min(sums.lowest, observation.position);
    sums.highest = std::max(sums.highest, observation.position);
}

// With no observation near, highest minus lowest is minus infinity, and with one it is 0, so
// positionsDiffer is false in both cases.
LocalOutcomeProfile LocalOutcomeProfiles::profileOf(const Sums& sums) {
    // Two distinct coordinates exist exactly when the outermost two lie apart.
    return {sums.chosen, sums.notChosen, sums.dropped,
            sums.highest - sums.lowest > kRoundingTolerance};
}

} // namespace tonvik
