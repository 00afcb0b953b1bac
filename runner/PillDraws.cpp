/*
 * Judges whether the values of the first run's first-batch candidates are spread over each
 * target's pills in proportion to the shares. pillDrawsCheck sorts the logged values into one
 * count per pill, and pillDrawsPValue simulates batches of the same size to see how often chance
 * strays as far. pearsonStatistic scores both the real and the simulated counts, so the two are
 * compared on one scale. No state outlives a call.
 */
#include "runner/PillDraws.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <string>

namespace tonvik::host {

namespace {

// The estimate moves in steps of 1/200000, so the failure limit of 0.001 corresponds to 200
// batches, enough to keep its random error well below the limit itself.
constexpr int kSimulatedBatches = 200000;
// A fixed seed gives the same counts and shares the same p-value on every call, so a verdict can
// be reproduced.
constexpr std::uint32_t kSimulationSeed = 20261225;
// A drawn value lies on a pill within a pixel of the row's track.
constexpr double kOnPill = 0.01;

} // namespace

// Counts 12 and 8 at shares 0.75 and 0.25 expect 15 and 5, giving 9/15 + 9/5 = 2.4. Shares are
// used as given, so they must sum to 1.
double pearsonStatistic(const std::vector<std::int32_t>& counts,
                        const std::vector<double>& shares) {
    double total = 0.0;
    for (const std::int32_t count : counts) {
        total += count;
    }
    double statistic = 0.0;
    for (std::size_t k = 0; k < counts.size() && k < shares.size(); ++k) {
        const double expected = total * shares[k];
        // A zero share or an empty batch would divide by zero here; such a term adds nothing.
        if (expected > 0.0) {
            statistic += (counts[k] - expected) * (counts[k] - expected) / expected;
        }
    }
    return statistic;
}

// With no draws every batch scores 0, as the observed counts do, and the result is 1. Shares must
// not outnumber counts, since the drawn index addresses the simulated counts.
double pillDrawsPValue(const std::vector<std::int32_t>& counts, const std::vector<double>& shares) {
    std::int32_t draws = 0;
    for (const std::int32_t count : counts) {
        draws += count;
    }
    // A hair under the observed statistic, so that counts equal to the observed ones count.
    const double observed = pearsonStatistic(counts, shares) * (1.0 - 1e-9);
    // Seeded anew in each call, so one target's result does not depend on the targets tested
    // before it.
    std::mt19937 random(kSimulationSeed);
    std::discrete_distribution<std::size_t> pill(shares.begin(), shares.end());
    std::vector<std::int32_t> simulated(counts.size());
    int asFar = 0;
    for (int batch = 0; batch < kSimulatedBatches; ++batch) {
        std::fill(simulated.begin(), simulated.end(), 0);
        for (std::int32_t d = 0; d < draws; ++d) {
            ++simulated[pill(random)];
        }
        asFar += pearsonStatistic(simulated, shares) >= observed ? 1 : 0;
    }
    return static_cast<double>(asFar) / kSimulatedBatches;
}

std::optional<CheckResult> pillDrawsCheck(const RunLog& log) {
    CheckResult check{"The values drawn for each discrete target follow its pills' shares", true,
                      ""};
    bool discrete = false;
    for (std::size_t k = 0; k < log.searchedPills.size() && check.passed; ++k) {
        const std::vector<SearchedPill>& pills = log.searchedPills[k];
        if (pills.empty()) {
            continue;
        }
        discrete = true;
        std::vector<std::int32_t> counts(pills.size(), 0);
        std::vector<double> shares;
        for (const SearchedPill& pill : pills) {
            shares.push_back(pill.share);
        }
        for (const RenderRecord& render : log.renders) {
            if (render.run != 1 || render.batch != 1 || render.kind != "candidate" ||
                k >= render.values.size()) {
                continue;
            }
            const double value = render.values[k];
            // The nearest pill is found first and then held to the tolerance: with pills at 0 and
            // 0.5, 0.503 counts for 0.5 while 0.52 fails the check.
            const auto nearest = std::min_element(
                pills.begin(), pills.end(), [&](const SearchedPill& a, const SearchedPill& b) {
                    return std::abs(a.value - value) < std::abs(b.value - value);
                });
            if (std::abs(nearest->value - value) > kOnPill) {
                char text[128];
                std::snprintf(text, sizeof text, "target %zu: a candidate drew %.3f, on no pill",
                              k + 1, value);
                check.detail = text;
                check.passed = false;
                break;
            }
            ++counts[static_cast<std::size_t>(nearest - pills.begin())];
        }
        // The break above leaves only the loop over renders; this one keeps incomplete counts from
        // being tested.
        if (!check.passed) {
            break;
        }
        std::string drawn;
        std::string expected;
        for (std::size_t i = 0; i < pills.size(); ++i) {
            drawn += (i == 0 ? "" : ":") + std::to_string(counts[i]);
            char share[16];
            std::snprintf(share, sizeof share, "%s%.2f", i == 0 ? "" : ":", shares[i]);
            expected += share;
        }
        const double p = pillDrawsPValue(counts, shares);
        char text[96];
        std::snprintf(text, sizeof text, " (as far or farther at random by the shares: %.4f)", p);
        const std::string line =
            "target " + std::to_string(k + 1) + ": drawn " + drawn + ", shares " + expected + text;
        check.detail += (check.detail.empty() ? "" : "; ") + line;
        // A failure also ends the outer loop, so the detail holds the targets that passed and then
        // the one that failed.
        check.passed = p >= kPillDrawsFalseFailureRate;
    }
    if (!discrete) {
        return std::nullopt;
    }
    return check;
}

} // namespace tonvik::host
