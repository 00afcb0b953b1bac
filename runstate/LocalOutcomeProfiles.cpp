#include "runstate/LocalOutcomeProfiles.h"

#include "model/ResolvedTargetValue.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

namespace tonvik {

namespace {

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
    for (auto& [position, sums] : sums_) {
        takeIn(sums, position, placed, first, neighborhood);
    }
    std::vector<LocalOutcomeProfile> profiles;
    profiles.reserve(winners.size());
    for (double winner : winners) {
        const auto [kept, added] = sums_.try_emplace(winner);
        if (added) {
            kept->second.lowest = std::numeric_limits<double>::infinity();
            kept->second.highest = -kept->second.lowest;
            takeIn(kept->second, winner, placed, 0, neighborhood);
        }
        profiles.push_back(profileOf(kept->second));
    }
    taken_ = placed;
    return profiles;
}

bool LocalOutcomeProfiles::keptSumsStand(const std::vector<PlacedOutcome>& placed,
                                         double neighborhood) const {
    return std::bit_cast<std::uint64_t>(neighborhood) ==
               std::bit_cast<std::uint64_t>(neighborhood_) &&
           taken_.size() <= placed.size() &&
           std::equal(taken_.begin(), taken_.end(), placed.begin(), samePlace);
}

void LocalOutcomeProfiles::takeIn(Sums& sums, double at, const std::vector<PlacedOutcome>& placed,
                                  std::size_t first, double neighborhood) {
    for (std::size_t k = first; k < placed.size(); ++k) {
        const PlacedOutcome& observation = placed[k];
        const double d = std::abs(observation.position - at);
        if (!(d < neighborhood)) {
            continue;
        }
        // Each weight as it stands, added in observation order.
        const double weight = 1.0 - d / neighborhood;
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
}

LocalOutcomeProfile LocalOutcomeProfiles::profileOf(const Sums& sums) {
    // Two distinct coordinates exist exactly when the outermost two lie apart.
    return {sums.chosen, sums.notChosen, sums.dropped,
            sums.highest - sums.lowest > kRoundingTolerance};
}

} // namespace tonvik
