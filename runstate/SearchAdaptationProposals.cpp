/*
 * Turns the observed outcomes of a target into a proposal for its next search: a moved or narrowed
 * distance range, or new pill weights. The continuous path places outcomes as positions within the
 * anchor range, weighs the evidence around the winners, derives an edge shift and a narrowing from
 * it, and fits the result into the distance bounds. The discrete path assigns outcomes to pills
 * and scales their weights. Both work from the state passed in and leave it unchanged; only the
 * kept profiles carry over between calls.
 */
#include "runstate/SearchAdaptationProposals.h"

#include "model/DiscretePillOutcomeSupport.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <set>

namespace tonvik {

namespace {

// More than this share of the winners has to lie in one half before the range moves. The pressure
// then grows from 0 at 0.7 to full at about 0.85, so a share of 0.775 gives about one half.
constexpr double kEdgeCrowding = 0.7;
// 0.85 - 0.7 in double arithmetic: the double one step above 0.15.
constexpr double kEdgePressureSpan = 0.15000000000000002;
// The limits for the spread of the supported winners: up to one third of the range narrows fully,
// two thirds or more not at all, and a spread of 0.5 counts half.
constexpr double kTwoThirds = 0.6666666666666666;
constexpr double kOneThird = 0.3333333333333333;

// Position 0 is the anchor minimum and 1 its maximum: with minimum 2 and width 4, a distance of 5
// lies at 0.75. Values outside the anchor range give positions below 0 or above 1.
std::optional<double> positionOf(const TargetOutcomeObservation& observation, double anchorMinimum,
                                 double width) {
    const std::optional<double>& distance = observation.targetValue.value.distanceCoordinate;
    if (!distance) {
        return std::nullopt;
    }
    return (*distance - anchorMinimum) / width;
}

double clamp01(double value) {
    return std::clamp(value, 0.0, 1.0);
}

// How much the chosen values near a winner outweigh the dropped ones.
std::optional<double> localSupport(const LocalOutcomeProfile& profile) {
    const double total = profile.chosenWeight + profile.notChosenWeight + profile.droppedWeight;
    // Written as a negation so that a total that is not a number also gives no support.
    if (!(total > 0.0)) {
        return std::nullopt;
    }
    // Outcomes not chosen weaken the support through the total alone: weights of 3 chosen, 1 not
    // chosen and 1 dropped give (3 - 1) / 5 = 0.4. Where drops outweigh choices the result is 0,
    // not negative.
    return clamp01((profile.chosenWeight - profile.droppedWeight) / total);
}

std::vector<PlacedOutcome> placedOutcomes(const TargetAdaptationState& state, double anchorMinimum,
                                          double width) {
    std::vector<PlacedOutcome> placed;
    placed.reserve(state.observations.size());
    for (const TargetOutcomeObservation& observation : state.observations) {
        const std::optional<double> position = positionOf(observation, anchorMinimum, width);
        // A position that is not finite is near no place.
        if (position && std::isfinite(*position)) {
            placed.push_back({*position, observation.outcome, observation.sequence});
        }
    }
    return placed;
}

} // namespace

// Takes its own copy to sort. Values must not be NaN, which would break the sort order;
// placedOutcomes filters those out.
std::vector<double> distinctCoordinates(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    std::vector<double> distinct;
    for (double value : values) {
        // Compared with the last value kept, not the last one seen, so a chain of tiny steps still
        // yields a new value once it has gone far enough.
        if (distinct.empty() || std::abs(value - distinct.back()) > kRoundingTolerance) {
            distinct.push_back(value);
        }
    }
    return distinct;
}

double adaptiveNeighborhood(const std::vector<double>& distinct) {
    if (distinct.size() < 2) {
        return 0.35;
    }
    std::vector<double> gaps;
    for (std::size_t i = 1; i < distinct.size(); ++i) {
        gaps.push_back(distinct[i] - distinct[i - 1]);
    }
    std::sort(gaps.begin(), gaps.end());
    return std::clamp(2.0 * gaps[gaps.size() / 2], 0.1, 0.35);
}

LocalOutcomeProfile localProfile(const TargetAdaptationState& state, double anchorMinimum,
                                 double width, double at, double neighborhood) {
    return localProfileAt(placedOutcomes(state, anchorMinimum, width), at, neighborhood);
}

ContinuousAdaptationProposal
proposeContinuousAdaptation(const TargetAdaptationState& state,
                            const TargetSearchCapabilities& capabilities) {
    // Starts without kept profiles, so this overload carries nothing over to a later call.
    LocalOutcomeProfiles profiles;
    return proposeContinuousAdaptation(state, capabilities, profiles);
}

ContinuousAdaptationProposal
proposeContinuousAdaptation(const TargetAdaptationState& state,
                            const TargetSearchCapabilities& capabilities,
                            LocalOutcomeProfiles& keptProfiles) {
    ContinuousAdaptationProposal result;
    const SearchAdaptationAnchor& anchor = state.anchor;
    if (!state.active || anchor.mode != TargetSearchMode::continuous || !anchor.continuous ||
        !anchor.continuous->minimum.distanceCoordinate ||
        !anchor.continuous->maximum.distanceCoordinate) {
        return result;
    }
    const double a = *anchor.continuous->minimum.distanceCoordinate;
    const double b = *anchor.continuous->maximum.distanceCoordinate;
    // Set ahead of the checks below, so those early returns still report the present range as an
    // unchanged proposal.
    result.minimum = a;
    result.maximum = b;
    const double width = b - a;
    const double boundMinimum = capabilities.distanceMinimum;
    const double boundMaximum = capabilities.distanceMaximum;
    // The width is a divisor from here on, and the bounds must be finite and in order for the
    // final fit.
    if (!std::isfinite(width) || !(width > 0.0) || !std::isfinite(boundMinimum) ||
        !std::isfinite(boundMaximum) || boundMaximum < boundMinimum) {
        return result;
    }

    const std::vector<PlacedOutcome> placed = placedOutcomes(state, a, width);
    std::vector<double> positions;
    std::set<std::uint64_t> matches;
    std::vector<double> winners;
    for (const PlacedOutcome& observation : placed) {
        positions.push_back(observation.position);
        // Observations of one match share a sequence, so the set counts matches rather than
        // observations.
        matches.insert(observation.sequence);
        if (observation.outcome == 1) {
            winners.push_back(observation.position);
        }
    }
    const std::vector<double> distinct = distinctCoordinates(positions);
    const double neighborhood = adaptiveNeighborhood(distinct);
    result.neighborhood = neighborhood;
    // Too little evidence to move anything: it takes four observations at three distinct
    // positions, two of them chosen. The neighborhood is reported all the same.
    if (positions.size() < 4 || distinct.size() < 3 || winners.size() < 2) {
        return result;
    }
    // The profiles are read by winner index below, so profiles[k] has to belong to winners[k].
    const std::vector<LocalOutcomeProfile> profiles =
        keptProfiles.at(placed, winners, neighborhood);
    const double winnerCount = static_cast<double>(winners.size());
    // The scarcest kind of evidence sets the limit: 8 observations, 5 distinct positions, 3
    // winners and 4 matches give the smallest of 0.8, 0.83, 0.75 and 0.8, which is 0.75.
    const double confidence =
        std::min({1.0, static_cast<double>(positions.size()) / 10.0,
                  static_cast<double>(distinct.size()) / 6.0, winnerCount / 4.0,
                  static_cast<double>(matches.size()) / 5.0});

    // Edge move: the chosen values crowd at one end of the range.
    const double low = static_cast<double>(std::count_if(winners.begin(), winners.end(),
                                                         [](double w) { return w < 0.5; })) /
                       winnerCount;
    // A winner exactly in the middle counts for neither half, and the two shares cannot both
    // exceed 0.7.
    const double high = static_cast<double>(std::count_if(winners.begin(), winners.end(),
                                                          [](double w) { return w > 0.5; })) /
                        winnerCount;
    double shift = 0.0;
    if (low > kEdgeCrowding || high > kEdgeCrowding) {
        const bool lower = low > kEdgeCrowding;
        result.edge = lower ? 1 : 2;
        double sum = 0.0;
        for (double w : winners) {
            // Measured from the crowded end, so one formula serves both sides.
            sum += lower ? w : 1.0 - w;
        }
        // Mean distance of the winners from that end: 0.5 gives 0, 0.35 gives one half, and 0.2 or
        // less gives 1.
        const double meanTerm = clamp01((0.5 - sum / winnerCount) / 0.3);
        double supportSum = 0.0;
        std::size_t supportCount = 0;
        for (std::size_t k = 0; k < winners.size(); ++k) {
            const double w = winners[k];
            if (lower ? !(w < 0.5) : !(w > 0.5)) {
                continue;
            }
            // A winner without support adds 0 but is still counted, which lowers the average.
            supportSum += localSupport(profiles[k]).value_or(0.0);
            ++supportCount;
        }
        const double edgeSupport =
            supportCount == 0 ? 0.0 : supportSum / static_cast<double>(supportCount);
        const double pressure = clamp01(((lower ? low : high) - kEdgeCrowding) / kEdgePressureSpan);
        // A product, so a single factor of 0 cancels the move.
        result.edgeStrength = meanTerm * pressure * confidence * edgeSupport;
        // A share of the way to the bound, in units of the old width: from minimum 2 with width 4
        // and bound 0, a strength of 0.5 shifts by -0.25. Where the range already ends at the
        // bound, the shift is 0.
        shift = lower ? result.edgeStrength * (boundMinimum - a) / width
                      : result.edgeStrength * (boundMaximum - b) / width;
    }

    // Narrowing around the locally supported winners.
    double widthFactor = 1.0;
    double centerShift = 0.0;
    std::vector<double> kept;
    double keptSupport = 0.0;
    for (std::size_t k = 0; k < winners.size(); ++k) {
        const std::optional<double> support = localSupport(profiles[k]);
        // Winners with no positive support, or whose profile does not have positionsDiffer set,
        // take no part in the narrowing.
        if (support && *support > 0.0 && profiles[k].positionsDiffer) {
            kept.push_back(winners[k]);
            keptSupport += *support;
        }
    }
    // A single supported winner has no spread to narrow to, so the width and center stay as they
    // are.
    if (kept.size() >= 2) {
        const auto [lo, hi] = std::minmax_element(kept.begin(), kept.end());
        const double spread = *hi - *lo;
        const double spreadTerm = clamp01((kTwoThirds - spread) / kOneThird);
        result.narrowingStrength =
            confidence * spreadTerm * (keptSupport / static_cast<double>(kept.size()));
        const double f = std::clamp(neighborhood + spread, 0.5, 1.0);
        // The strength blends between the full width and f. With neighborhood 0.2, spread 0.4 and
        // strength 0.5, f is 0.6 and the width factor 0.8; the center moves half of the way to the
        // middle of the kept winners.
        widthFactor = 1.0 - result.narrowingStrength * (1.0 - f);
        centerShift = ((*lo + *hi) / 2.0 - 0.5) * result.narrowingStrength;
    }

    // The new range, in positions, kept inside the target's distance bounds.
    const double lower = (boundMinimum - a) / width;
    const double upper = (boundMaximum - a) / width;
    // The room between the bounds goes last and wins, so the width can fall below one half when
    // the bounds are that close.
    const double w = std::min(std::clamp(widthFactor, 0.5, 1.0), upper - lower);
    // The center stays within the old range, however much the two shifts add up to.
    const double c = 0.5 + std::clamp(shift + centerShift, -0.5, 0.5);
    double newLow = c - w / 2.0;
    double newHigh = c + w / 2.0;
    if (newLow < lower) {
        // The range slides inward instead of being cut, which keeps its width: -0.1 to 0.7 with a
        // lower bound of 0 becomes 0 to 0.8.
        newHigh = newHigh + (lower - newLow);
        newLow = lower;
    }
    if (newHigh > upper) {
        newLow = newLow - (newHigh - upper);
        newHigh = upper;
    }
    // The width already fits between the bounds, so this corrects no more than rounding from the
    // slide above.
    newLow = std::max(newLow, lower);
    result.minimum = a + newLow * width;
    result.maximum = a + newHigh * width;
    result.changed =
        std::max(std::abs(result.minimum - a), std::abs(result.maximum - b)) > kRoundingTolerance;
    return result;
}

DiscreteAdaptationProposal proposeDiscreteAdaptation(const TargetAdaptationState& state) {
    DiscreteAdaptationProposal result;
    if (!state.active || state.anchor.mode != TargetSearchMode::discrete) {
        return result;
    }
    const std::vector<DiscretePillSearchAdaptationAnchor>& pills = state.anchor.pills;
    // Each observation goes to at most one pill: by its pill id, else by its value.
    const auto assignedPill = [&](const TargetOutcomeObservation& observation) -> std::size_t {
        const CandidateTargetValue& value = observation.targetValue;
        for (std::size_t p = 0; p < pills.size(); ++p) {
            // An observation with a pill id is matched by that id alone; if no pill has it, its
            // value is not tried. The first matching pill wins.
            if (value.pillId ? pills[p].id == *value.pillId
                             : hostResolvedTargetValuesEqual(pills[p].value, value.value, 0.0)) {
                return p;
            }
        }
        // One past the last pill stands for unassigned, and the loop below never reaches that
        // index.
        return pills.size();
    };
    std::vector<std::size_t> assignment;
    for (const TargetOutcomeObservation& observation : state.observations) {
        assignment.push_back(assignedPill(observation));
    }
    for (std::size_t p = 0; p < pills.size(); ++p) {
        DiscretePillWeightProposal proposal;
        proposal.id = pills[p].id;
        proposal.weight = pills[p].weight;
        // Starts at the present weight, so a pill without counted outcomes proposes no change.
        proposal.proposedWeight = pills[p].weight;
        for (std::size_t o = 0; o < state.observations.size(); ++o) {
            if (assignment[o] != p) {
                continue;
            }
            switch (state.observations[o].outcome) {
            case 1:
                ++proposal.chosen;
                break;
            case 0:
                ++proposal.notChosen;
                break;
            case -1:
                ++proposal.dropped;
                break;
            default:
                break;
            }
        }
        if (proposal.chosen + proposal.notChosen + proposal.dropped > 0) {
            proposal.support =
                discretePillOutcomeSupport(proposal.chosen, proposal.notChosen, proposal.dropped);
            // Support acts as a power of two: 0 keeps the weight, while a support of 1 would turn
            // a weight of 3 into 6 and -1 would turn it into 1.5.
            proposal.multiplier = std::pow(2.0, proposal.support);
            // A weight of 0 stays 0; the support and multiplier are still reported.
            if (proposal.weight > 0.0) {
                proposal.proposedWeight = proposal.weight * proposal.multiplier;
                if (std::abs(proposal.proposedWeight - proposal.weight) > kRoundingTolerance) {
                    result.changed = true;
                }
            }
        }
        // Unchanged pills are added too, so the result has the anchor's pills in the same order.
        result.pills.push_back(std::move(proposal));
    }
    return result;
}

} // namespace tonvik
