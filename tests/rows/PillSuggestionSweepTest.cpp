/*
 * Runs the whole suggestion on thousands of random rows and checks rules that hold for any input,
 * instead of exact answers. Generator draws a setup, a current value, outcome sites and a host
 * resolver from one seeded random sequence; suggestPills may refuse the row, and expectSound
 * compares a suggestion it does make with the setup it came from. The resolver draws from the same
 * sequence while suggestPills calls it, so the number of host calls also shapes the rows that
 * follow.
 */
#include "rows/PillSuggestions.h"

#include "model/NumberText.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace tonvik {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInfinity = std::numeric_limits<double>::infinity();
constexpr std::int32_t kHugeCount = std::numeric_limits<std::int32_t>::max();

// Rows, votes and hosts drawn from a fixed seed, damaged now and then: NaN and infinite
// coordinates and weights, coordinates off the axis, huge and negative vote counts, empty
// setups.
class Generator {
  public:
    explicit Generator(std::uint32_t seed) : random_(seed) {}

    // unit() stays below 1, so a chance of 0 never happens and a chance of 1 always does.
    bool chance(double p) { return unit() < p; }
    // n must not be zero, since the remainder would be undefined; the result runs from 0 to n - 1.
    std::size_t below(std::size_t n) { return static_cast<std::size_t>(random_() % n); }
    // Keeps the upper 24 bits and divides by 2^24, so the result is exact in a double and lies in
    // [0, 1); the largest is 16777215/16777216.
    double unit() { return static_cast<double>(random_() >> 8) / 16777216.0; }

    double coordinate() {
        if (chance(0.05)) {
            const double damaged[] = {kNaN, kInfinity, -kInfinity, -0.3, 1.4, 1e300, 0.0, 1.0};
            return damaged[below(std::size(damaged))];
        }
        // Half of the sound coordinates fall on sixteenths, such as 5/16 = 0.3125, so that pills,
        // votes and range ends often meet at exactly the same place. Free values alone would
        // almost never do so.
        return chance(0.5) ? static_cast<double>(below(17)) / 16.0 : unit();
    }

    double weight() {
        if (chance(0.05)) {
            const double damaged[] = {kNaN, kInfinity, -1.0, 1e308, 1e-300};
            return damaged[below(std::size(damaged))];
        }
        // The array is built before the pick, so unit() advances the sequence even when another
        // entry is chosen.
        const double usual[] = {0.0, 1.0, 0.5, 2.0, 0.25 + unit()};
        return usual[below(std::size(usual))];
    }

    std::int32_t count() {
        if (chance(0.03)) {
            return kHugeCount;
        }
        if (chance(0.01)) {
            return -3;
        }
        // Zero is more likely than a half, because below(5) can give 0 as well. Sites without
        // votes and ties thus stay common.
        return chance(0.5) ? 0 : static_cast<std::int32_t>(below(5));
    }

    ResolvedTargetValue value(double coordinate) {
        return {coordinate, coordinate, std::nullopt, formatDouble(coordinate), std::nullopt};
    }

    TargetSearchSetup setup() {
        TargetSearchSetup setup;
        const std::size_t mode = below(10);
        // Five in ten rows are continuous and four are discrete. The last one carries a mode
        // number outside the two used here, which expectSound treats like discrete.
        setup.activeMode = mode < 5   ? TargetSearchMode::continuous
                           : mode < 9 ? TargetSearchMode::discrete
                                      : static_cast<TargetSearchMode>(7);
        // Both parts are drawn whatever the mode is, so a row can carry an unused part or lack the
        // one its mode needs.
        if (!chance(0.05)) {
            double low = coordinate();
            double high = coordinate();
            // About one reversed range in five stays reversed. A NaN end compares false and is
            // never swapped.
            if (low > high && chance(0.8)) {
                std::swap(low, high);
            }
            setup.continuous = ContinuousSearchSetup{value(low), value(high), value(unit())};
        }
        if (!chance(0.05)) {
            DiscreteSearchSetup discrete;
            // Up to 12 pills, one more than the 11 a suggestion may normally fill to, so rows
            // already over that limit occur too.
            const std::size_t pills = below(13);
            for (std::size_t i = 0; i < pills; ++i) {
                discrete.pills.push_back(DiscreteValuePill{
                    "pill-" + std::to_string(i + 1), value(coordinate()), weight(), chance(0.4)});
            }
            // Often the current value sits on a pill; otherwise it may lie where no pill is.
            discrete.current =
                pills > 0 && chance(0.6) ? discrete.pills[below(pills)].value : value(coordinate());
            setup.discrete = std::move(discrete);
        }
        return setup;
    }

    std::vector<TargetRowOutcomeSite> outcomeSites() {
        // Zero to eight sites, neither sorted nor distinct. A winner is drawn apart from its
        // site's position and need not match it.
        std::vector<TargetRowOutcomeSite> sites(below(9));
        for (TargetRowOutcomeSite& site : sites) {
            site.position = coordinate();
            site.green = count();
            site.amber = count();
            site.red = count();
            if (chance(0.2)) {
                site.winner = chance(0.05) ? kNaN : unit();
            }
        }
        return sites;
    }

    // A host that snaps to a grid of its own, labels stepped values by step, and now and then
    // fails or answers a damaged coordinate.
    TargetSearchCoordinateResolver resolver() {
        // These three are drawn once and captured by value, so one host keeps the same grid and
        // labels for all its calls. The function also holds this generator's address and must not
        // outlive it.
        const double grid = static_cast<double>(1 + below(20));
        const bool stepped = chance(0.3);
        const bool continuousHost = chance(0.2);
        return
            [this, grid, stepped, continuousHost](double x) -> std::optional<ResolvedTargetValue> {
                if (chance(0.005)) {
                    return std::nullopt;
                }
                if (chance(0.005)) {
                    return value(kNaN);
                }
                // Values that are not finite go back unchanged here, because NaN would pass
                // through the clamp and the rounding below and has no valid conversion to an
                // integer step.
                if (continuousHost || !std::isfinite(x)) {
                    return value(x);
                }
                // With a grid of 4, 0.3 becomes 1.2, rounds to step 1 and resolves to 0.25.
                // Coordinates off the axis land on its nearest end.
                const double step = std::round(std::clamp(x, 0.0, 1.0) * grid);
                ResolvedTargetValue resolved = value(step / grid);
                if (stepped) {
                    resolved.stepIdentity = static_cast<std::int64_t>(step);
                }
                return resolved;
            };
    }

  private:
    std::mt19937 random_;
};

// Points into the given setup, so the setup must outlive the result. Null means no pill has this
// id, which is how expectSound recognises an added pill.
const DiscreteValuePill* pillWithId(const DiscreteSearchSetup& setup, const std::string& id) {
    for (const DiscreteValuePill& pill : setup.pills) {
        if (pill.id == id) {
            return &pill;
        }
    }
    return nullptr;
}

// What every suggestion must hold, whatever it was made from.
void expectSound(const TargetSearchSetup& input, const PillSuggestion& suggestion) {
    const bool discrete = input.activeMode != TargetSearchMode::continuous;
    const std::vector<DiscreteValuePill> none;
    // A continuous row counts as having no pills before, even when it stores a discrete part. The
    // other modes read the discrete part without a test, relying on no suggestion being made when
    // it is absent.
    const std::vector<DiscreteValuePill>& before = discrete ? input.discrete->pills : none;
    const std::vector<DiscreteValuePill>& after = suggestion.setup.pills;
    EXPECT_LE(after.size(), std::max<std::size_t>(11, before.size()));

    // Pills are never removed or renamed, only moved, re-weighted and added after them.
    ASSERT_GE(after.size(), before.size());
    for (std::size_t i = 0; i < before.size(); ++i) {
        EXPECT_EQ(after[i].id, before[i].id);
    }

    double sum = 0.0;
    for (const DiscreteValuePill& pill : after) {
        EXPECT_GE(pill.weight, 0.0) << pill.id;
        sum += pill.weight;
    }
    // One test covers all weights at zero, an infinite weight and a sum that overflows; in each
    // case no shares could be worked out.
    EXPECT_TRUE(sum > 0.0 && std::isfinite(sum)) << sum;

    // Rebuilds the ghosts from the two pill lists, in pill order. A pill that only changes weight
    // gets none, and neither does an added pill of weight 0. The text stays empty here and is
    // checked by its beginning further down.
    std::vector<GhostPill> expected;
    for (const DiscreteValuePill& pill : after) {
        const DiscreteValuePill* was = discrete ? pillWithId(*input.discrete, pill.id) : nullptr;
        const bool moved = was && !hostResolvedTargetValuesEqual(was->value, pill.value, 1e-9);
        if (moved || (!was && pill.weight > 0.0)) {
            expected.push_back(
                {pill.id,
                 pill.value.normalizedCoordinate,
                 moved ? std::optional(was->value.normalizedCoordinate) : std::nullopt,
                 {}});
        }
    }
    ASSERT_EQ(suggestion.ghostPills.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const GhostPill& ghost = suggestion.ghostPills[i];
        EXPECT_EQ(ghost.pillId, expected[i].pillId);
        EXPECT_EQ(ghost.coordinate, expected[i].coordinate);
        // A damaged pill at NaN may move to a sound place; it then comes from NaN.
        ASSERT_EQ(ghost.fromCoordinate.has_value(), expected[i].fromCoordinate.has_value());
        if (ghost.fromCoordinate) {
            EXPECT_TRUE(
                *ghost.fromCoordinate == *expected[i].fromCoordinate ||
                (std::isnan(*ghost.fromCoordinate) && std::isnan(*expected[i].fromCoordinate)));
        }
        const std::string prefix = ghost.fromCoordinate ? "Move to " : "Add ";
        // Searching backwards from position 0 can match only at the start, so 0 means the text
        // begins with the prefix.
        EXPECT_EQ(ghost.description.rfind(prefix, 0), 0u) << ghost.description;
    }
}

TEST(PillSuggestionSweep, EverySuggestionKeepsThePillsAndShowsEveryChange) {
    Generator generate(29);
    std::size_t suggestions = 0;
    constexpr std::size_t kRows = 4000;
    for (std::size_t row = 0; row < kRows; ++row) {
        SCOPED_TRACE(row);
        const TargetSearchSetup setup = generate.setup();
        // Half of the rows with a discrete part use its stored current value; the others may
        // disagree with it.
        const ResolvedTargetValue current = setup.discrete && generate.chance(0.5)
                                                ? setup.discrete->current
                                                : generate.value(generate.coordinate());
        const bool automated = generate.chance(0.2);
        // Declared outside because the assignment happens inside the macro's own statement.
        std::optional<PillSuggestion> suggestion;
        EXPECT_NO_THROW(suggestion = suggestPills(setup, current, generate.outcomeSites(),
                                                  generate.resolver(), automated));
        if (suggestion) {
            ++suggestions;
            expectSound(setup, *suggestion);
        }
    }
    // The sweep must reach real suggestions, not only refusals.
    EXPECT_GT(suggestions, kRows / 5);
}

TEST(PillSuggestionSweep, NoResolverIsNoSuggestion) {
    const TargetSearchSetup setup{TargetSearchMode::discrete, std::nullopt,
                                  DiscreteSearchSetup{{}, {}}};
    // Without a resolver there is no host to place a value, so the answer is a refusal.
    EXPECT_FALSE(suggestPills(setup, {}, {}, TargetSearchCoordinateResolver{}, false));
}

} // namespace
} // namespace tonvik
