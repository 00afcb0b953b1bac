/*
 * Draws, for each plan of a request, the values its target adds to a batch. The entry function at
 * the end goes through the plans in order and takes each one's values from one of three sources:
 * one value repeated, stratified draws over a range, or pills apportioned by weight. The two
 * drawing sources read earlier records only through CandidateExistingValues and by plan index, so
 * that object has to be built from the same plans in the same order. A source that hands back too
 * few values empties the whole result, and only the continuous one can.
 */
#include "candidates/CandidateMarginalPlan.h"

#include "candidates/CandidateCoverageSignature.h"
#include "candidates/CandidateDistance.h"
#include "candidates/CandidateRandomStream.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tonvik {

namespace {

using Values = std::vector<CandidateTargetValue>;

// Repeats a single value count times, for a target that is inactive or has nothing to choose from.
// Before is the fallback: it stays when the plan is inactive, when no pill has a positive weight,
// or when there is no range.
Values fixedValues(const CandidateTargetPlan& plan, std::size_t count) {
    CandidateTargetValue value{plan.targetId, plan.before, CandidateTargetValueStatus::before,
                               std::nullopt};
    if (plan.active) {
        if (const DiscreteSearchSetup* discrete = activeDiscreteSearchSetup(plan.searchSetup)) {
            const auto pill =
                std::find_if(discrete->pills.begin(), discrete->pills.end(),
                             [](const DiscreteValuePill& p) { return p.weight > 0.0; });
            if (pill != discrete->pills.end()) {
                value = {plan.targetId, pill->value, CandidateTargetValueStatus::fixed, pill->id};
            }
        } else if (!candidatePlanIsDiscrete(plan) && plan.searchSetup.continuous) {
            value = {plan.targetId, plan.searchSetup.continuous->minimum,
                     CandidateTargetValueStatus::fixed, std::nullopt};
        }
    }
    return Values(count, value);
}

// Stratified draws over the range; once earlier candidates lie in it, draws go to its least
// covered cells instead. Stops early when a draw cannot be mapped.
Values continuousValues(const CandidatePreparationRequest& request,
                        const CandidateExistingValues& existing, std::size_t planIndex,
                        std::size_t count) {
    // The plan must hold a continuous setup, which is dereferenced here without a test; the caller
    // sends discrete and non-varying plans elsewhere.
    const CandidateTargetPlan& plan = request.plans[planIndex];
    const ContinuousSearchSetup& range = *plan.searchSetup.continuous;
    const double lo = range.minimum.normalizedCoordinate;
    const double hi = range.maximum.normalizedCoordinate;
    const double width = hi - lo;
    const std::int32_t cells = continuousCoverageCellCount(range);

    std::vector<std::int64_t> coverage(static_cast<std::size_t>(cells), 0);
    bool covered = false;
    if (cells > 0) {
        // Records without a value that counts hold no number here.
        for (const double c : existing.positionsOf(planIndex)) {
            // A coordinate just outside the range through rounding still counts, and the clamp
            // below puts it in the first or last cell. NaN marks a record without a counting value
            // and is skipped.
            if (!std::isfinite(c) || c < lo - kArithmeticTolerance ||
                c > hi + kArithmeticTolerance) {
                continue;
            }
            // With a range of 0 to 1 and 4 cells, 0.6 gives 2.4 and so cell 2. The top end gives
            // 4, one past the last cell, and is lowered to 3.
            const double place = std::floor(std::clamp((c - lo) / width, 0.0, 1.0) * cells);
            const auto cell = std::min(static_cast<std::int32_t>(place), cells - 1);
            ++coverage[static_cast<std::size_t>(cell)];
            covered = true;
        }
    }

    const std::uint64_t stream = targetStream(request, plan, kContinuousSamplingStreamTag);
    const bool mappable = static_cast<bool>(plan.coordinateMapping) && hi - lo > 0.0 &&
                          std::isfinite(range.maximum.value - range.minimum.value);
    Values values;
    values.reserve(count);
    std::vector<std::int32_t> leastCovered;
    for (std::size_t i = 0; i < count; ++i) {
        // One draw serves twice: u places the value inside its stratum, and x itself picks among
        // equally covered cells. The draw number depends on i alone, so a value's random input
        // does not change with the batch size.
        const std::uint64_t x = randomStreamDraw(stream, i + 1);
        const double u = randomStreamUniform(x);
        double a = 0.0;
        double b = 0.0;
        if (covered) {
            // Counts of 2, 0, 1, 0 leave cells 1 and 3 to choose from, and an odd x takes cell 3.
            // Counting that draw at once makes cell 1 the only choice for the next one, so the
            // batch also spreads against itself.
            const std::int64_t fewest = *std::min_element(coverage.begin(), coverage.end());
            leastCovered.clear();
            for (std::int32_t cell = 0; cell < cells; ++cell) {
                if (coverage[static_cast<std::size_t>(cell)] == fewest) {
                    leastCovered.push_back(cell);
                }
            }
            const std::int32_t k = leastCovered[x % leastCovered.size()];
            ++coverage[static_cast<std::size_t>(k)];
            a = width * k / cells;
            b = width * (k + 1) / cells;
        } else {
            // With no earlier values in the range, it is cut into count equal strata with one
            // value in each: for four values over a width of 1, the third falls between 0.5 and
            // 0.75.
            const auto n = static_cast<double>(count);
            a = width * static_cast<double>(i) / n;
            b = width * static_cast<double>(i + 1) / n;
        }
        const double start = lo + a;
        const double coordinate = std::fma((lo + b) - start, u, start);
        // The mapping is tested before it is called. Leaving the loop keeps the list shorter than
        // count, which is how the caller learns of the failure.
        if (!mappable || !std::isfinite(coordinate)) {
            break;
        }
        std::optional<ResolvedTargetValue> mapped = plan.coordinateMapping(coordinate);
        if (!mapped || !mapped->distanceCoordinate) {
            break;
        }
        values.push_back(
            {plan.targetId, std::move(*mapped), CandidateTargetValueStatus::sampled, std::nullopt});
    }
    return values;
}

// Pills apportioned by weight, counting the earlier candidates: each value goes to the pill
// furthest below its share. A batch of two or more never holds one pill only.
Values discreteValues(const CandidatePreparationRequest& request,
                      const CandidateExistingValues& earlier, std::size_t planIndex,
                      std::size_t count) {
    const CandidateTargetPlan& plan = request.plans[planIndex];
    std::vector<const DiscreteValuePill*> pills;
    double totalWeight = 0.0;
    // Pills without a positive weight are left out altogether, so they are neither chosen nor part
    // of the total that shares are measured against.
    for (const DiscreteValuePill& pill : activeDiscreteSearchSetup(plan.searchSetup)->pills) {
        if (pill.weight > 0.0) {
            pills.push_back(&pill);
            totalWeight += pill.weight;
        }
    }
    // The values of a group are alike in all that is compared here: each group is matched once,
    // for all the records that hold it.
    std::vector<std::int64_t> existing(pills.size(), 0);
    std::int64_t matched = 0;
    const std::vector<const CandidateTargetValue*>& groups = earlier.groupValues(planIndex);
    // Group 0 has a null value and is skipped. An earlier value with a pill id must match in both
    // id and value, one without an id in value alone. The first match ends the search, so no
    // record is counted for two pills, and a group that matches none stays out of both counts.
    for (std::size_t g = 1; g < groups.size(); ++g) {
        const CandidateTargetValue& value = *groups[g];
        const auto records = static_cast<std::int64_t>(earlier.groupSizes(planIndex)[g]);
        for (std::size_t k = 0; k < pills.size(); ++k) {
            if ((!value.pillId || *value.pillId == pills[k]->id) &&
                hostResolvedTargetValuesEqual(pills[k]->value, value.value, 0.0)) {
                existing[k] += records;
                matched += records;
                break;
            }
        }
    }
    // The added one is the value about to be placed, so that shares are taken of the total
    // including it.
    const std::int64_t base = matched + 1;

    std::vector<std::int64_t> batch(pills.size(), 0);
    Values values;
    values.reserve(count);
    for (std::size_t b = 0; b < count; ++b) {
        // Only the last value is steered. With weights 9 and 1 and a count of 3, the deficits of
        // the heavy pill are 0.9, 0.8 and 0.7 and would win each time; here the third value is
        // kept from it and goes to the other pill.
        const bool exclusive =
            b + 1 == count && count > 1 && pills.size() > 1 &&
            std::count_if(batch.begin(), batch.end(), [](std::int64_t n) { return n > 0; }) == 1;
        const auto target = static_cast<double>(static_cast<std::int64_t>(b) + base);
        const DiscreteValuePill* chosen = nullptr;
        std::size_t chosenIndex = 0;
        double best = -std::numeric_limits<double>::infinity();
        for (std::size_t k = 0; k < pills.size(); ++k) {
            if (exclusive && batch[k] > 0) {
                continue;
            }
            // With weights 3 and 1, no earlier values and a count of 4, the first deficits are
            // 0.75 and 0.25, the next 0.5 and 0.5, then 0.25 and 0.75, then 1 and 0. If the
            // heavier pill has the smaller id, the order is heavy, heavy, light, heavy.
            const double deficit = pills[k]->weight * target / totalWeight -
                                   static_cast<double>(existing[k] + batch[k]);
            // Deficits within the tolerance count as equal and go to the smaller id, so that
            // rounding does not decide between them.
            if (!chosen || deficit - best > kArithmeticTolerance ||
                (std::fabs(deficit - best) <= kArithmeticTolerance && pills[k]->id < chosen->id)) {
                chosen = pills[k];
                chosenIndex = k;
                best = deficit;
            }
        }
        ++batch[chosenIndex];
        values.push_back(
            {plan.targetId, chosen->value, CandidateTargetValueStatus::sampled, chosen->id});
    }
    return values;
}

} // namespace

std::optional<CandidateMarginalPlan>
drawCandidateMarginalPlan(const CandidatePreparationRequest& request,
                          const CandidateExistingValues& existing, std::size_t count) {
    CandidateMarginalPlan marginal;
    marginal.targetValues.reserve(request.plans.size());
    for (std::size_t index = 0; index < request.plans.size(); ++index) {
        const CandidateTargetPlan& plan = request.plans[index];
        Values values;
        // This test comes first, so both drawing functions see only active plans that can vary.
        if (!plan.active || !candidatePlanCanVary(plan)) {
            values = fixedValues(plan, count);
        } else if (candidatePlanIsDiscrete(plan)) {
            values = discreteValues(request, existing, index, count);
        } else {
            values = continuousValues(request, existing, index, count);
        }
        if (values.size() < count) {
            return std::nullopt;
        }
        marginal.targetValues.push_back(std::move(values));
    }
    return marginal;
}

} // namespace tonvik
