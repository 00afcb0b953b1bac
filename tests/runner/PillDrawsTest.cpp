// The check that the values drawn for a discrete target follow its pills' shares: a product that
// apportions the draws by weight passes, one that ignores the weights fails, and the simulated
// tail it judges by is the exact one of the multinomial distribution of the draws.

#include "runner/PillDraws.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

namespace tonvik::host {
namespace {

const std::vector<double> kShares = {1.0 / 12, 1.0 / 12, 1.0 / 12, 9.0 / 12};

// Every way the draws can fall on the pills, with its probability at the shares.
void everyBatch(std::int32_t draws, const std::vector<double>& shares,
                const std::function<void(const std::vector<std::int32_t>&, double)>& visit) {
    std::vector<std::int32_t> counts(shares.size(), 0);
    std::function<void(std::size_t, std::int32_t, double)> fill = [&](std::size_t k,
                                                                      std::int32_t left,
                                                                      double logP) {
        if (k + 1 == shares.size()) {
            counts[k] = left;
            visit(counts, std::exp(logP + left * std::log(shares[k]) - std::lgamma(left + 1.0)));
            return;
        }
        for (std::int32_t c = 0; c <= left; ++c) {
            counts[k] = c;
            fill(k + 1, left - c, logP + c * std::log(shares[k]) - std::lgamma(c + 1.0));
        }
    };
    fill(0, draws, std::lgamma(draws + 1.0));
}

double exactPValue(const std::vector<std::int32_t>& counts, const std::vector<double>& shares) {
    std::int32_t draws = 0;
    for (const std::int32_t c : counts) {
        draws += c;
    }
    const double observed = pearsonStatistic(counts, shares) * (1.0 - 1e-9);
    double tail = 0.0;
    everyBatch(draws, shares, [&](const std::vector<std::int32_t>& batch, double p) {
        tail += pearsonStatistic(batch, shares) >= observed ? p : 0.0;
    });
    return tail;
}

// The simulated tail is the exact one within its sampling error, from counts at the shares to
// counts that ignore them; and the exact chance that draws at random by the shares fail the
// check (its false-failure rate) lies under the rate it is built for.
TEST(PillDraws, TheSimulatedTailIsTheMultinomialOne) {
    const std::vector<std::vector<std::int32_t>> cases = {
        {2, 2, 1, 15}, {3, 2, 2, 13}, {4, 3, 3, 10}, {5, 5, 5, 5}, {0, 0, 0, 20}};
    for (const std::vector<std::int32_t>& counts : cases) {
        const double exact = exactPValue(counts, kShares);
        EXPECT_NEAR(pillDrawsPValue(counts, kShares), exact, 0.1 * exact + 2e-4)
            << counts[0] << ":" << counts[1] << ":" << counts[2] << ":" << counts[3];
    }
    double falseFailures = 0.0;
    everyBatch(20, kShares, [&](const std::vector<std::int32_t>& batch, double p) {
        falseFailures += exactPValue(batch, kShares) < kPillDrawsFalseFailureRate ? p : 0.0;
    });
    EXPECT_LE(falseFailures, kPillDrawsFalseFailureRate);
    EXPECT_GT(falseFailures, 0.0);
}

RunLog runDrawing(const std::vector<double>& values) {
    RunLog log;
    log.searchedPills = {
        {}, {{0.2, kShares[0]}, {0.35, kShares[1]}, {0.5, kShares[2]}, {0.8, kShares[3]}}};
    RenderRecord before;
    before.kind = "Before";
    before.batch = 1;
    before.values = {0.5, 0.5};
    log.renders.push_back(before);
    for (const double value : values) {
        RenderRecord candidate;
        candidate.kind = "candidate";
        candidate.batch = 1;
        candidate.values = {0.7, value};
        log.renders.push_back(candidate);
    }
    // A later batch, drawn after votes moved the weights, is not the pills' as set.
    RenderRecord later;
    later.kind = "candidate";
    later.batch = 2;
    later.values = {0.7, 0.2};
    for (int n = 0; n < 10; ++n) {
        log.renders.push_back(later);
    }
    return log;
}

std::vector<double> drawn(std::vector<std::pair<double, int>> counts) {
    std::vector<double> values;
    for (const auto& [value, count] : counts) {
        values.insert(values.end(), static_cast<std::size_t>(count), value);
    }
    return values;
}

TEST(PillDraws, ChecksTheFirstBatchAgainstTheShares) {
    struct Case {
        const char* what;
        std::vector<double> values;
        bool passes;
        const char* says;
    };
    const Case cases[] = {
        {"apportioned by weight, within a pixel of the pills",
         drawn({{0.2, 2}, {0.351, 2}, {0.5, 1}, {0.799, 15}}), true, "drawn 2:2:1:15"},
        {"the weights ignored", drawn({{0.2, 5}, {0.35, 5}, {0.5, 5}, {0.8, 5}}), false,
         "target 2: drawn 5:5:5:5, shares 0.08:0.08:0.08:0.75"},
        {"a value on no pill", drawn({{0.2, 2}, {0.35, 2}, {0.6, 1}, {0.8, 15}}), false,
         "target 2: a candidate drew 0.600, on no pill"},
    };
    for (const Case& c : cases) {
        const std::optional<CheckResult> check = pillDrawsCheck(runDrawing(c.values));
        ASSERT_TRUE(check) << c.what;
        EXPECT_EQ(check->passed, c.passes) << c.what << ": " << check->detail;
        EXPECT_NE(check->detail.find(c.says), std::string::npos) << c.what << ": " << check->detail;
    }
    RunLog continuous = runDrawing({0.2});
    continuous.searchedPills = {{}, {}};
    EXPECT_FALSE(pillDrawsCheck(continuous)) << "a scene without pills has nothing to check";
}

} // namespace
} // namespace tonvik::host
