#pragma once

// Whether the values a run drew for each discrete target follow its pills' shares: the first
// batch's candidates of the applied run (drawn from the pills as the user set them, before any
// vote adapts a weight) counted by pill and tested against the multinomial distribution of that
// many draws at the shares. The check fails when counts as far from the shares or farther (by
// Pearson's statistic) come about less than once in a thousand draws at random by the shares:
// a product that draws at random by the shares fails it at most that often, one that
// apportions the draws by weight never does, and one that ignores a share of 9 in 12 across 20
// draws fails it all but always.

#include "runner/ListenRunDriver.h"
#include "runner/RunChecks.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace tonvik::host {

inline constexpr double kPillDrawsFalseFailureRate = 1e-3;

// Pearson's statistic of the counts against the shares of their total.
double pearsonStatistic(const std::vector<std::int32_t>& counts, const std::vector<double>& shares);
// How often draws at random by the shares, as many as the counts hold, lie as far from the
// shares as the counts or farther: exact over every way the draws can fall when there are few
// enough, else over a million simulated batches of a fixed seed.
double pillDrawsPValue(const std::vector<std::int32_t>& counts, const std::vector<double>& shares);

// None when the scene has no discrete target.
std::optional<CheckResult> pillDrawsCheck(const RunLog& log);

} // namespace tonvik::host
