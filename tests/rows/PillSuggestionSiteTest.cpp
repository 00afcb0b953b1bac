/*
 * Checks the building blocks of pill suggestions one at a time: how a site turns its votes into
 * leading colours and a weight multiplier, how sites are ordered and the best one picked, which
 * colours reach a point from voted sites nearby, and how a list of sites finds a value it already
 * holds. The first three compare against tables worked out in advance. The last has no fixed
 * answers: it compares each lookup with a plain linear walk over the same list.
 */
#include "rows/PillSuggestionSite.h"
#include "rows/PillSuggestionWork.h"
#include "rows/WaveLeaders.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace tonvik {
namespace {

using pill_suggestions::best;
using pill_suggestions::Site;
using pill_suggestions::SiteIndex;
using pill_suggestions::supportsBefore;

// Fields not set here keep their defaults, so a test that needs a pill on the site assigns it
// afterwards.
Site counts(std::int32_t green, std::int32_t amber, std::int32_t red, std::int32_t wave = 0) {
    Site site;
    site.green = green;
    site.amber = amber;
    site.red = red;
    site.waveLeaders = wave;
    return site;
}

TEST(PillSuggestionSite, LeadersAndMultipliers) {
    constexpr std::int32_t kHuge = std::numeric_limits<std::int32_t>::max();
    // The raised green multipliers are 2^(green / (total + 4)), so 2 green and 1 amber give the
    // exponent 2/7. A lone green vote leads but stays at 1.0. A tie of green and red takes the 0.5
    // of red, while a tie of green and amber stays at 1.0. The huge case holds 2 * kHuge - 1
    // votes, more than a 32-bit sum can hold, so its exponent is worked out in double.
    const struct {
        Site site;
        std::int32_t leaders;
        double multiplier;
    } cases[] = {
        {counts(2, 0, 0), kGreenLeads, std::pow(2.0, 1.0 / 3.0)}, // support 2/6
        {counts(2, 1, 0), kGreenLeads, std::pow(2.0, 2.0 / 7.0)},
        {counts(1, 0, 0), kGreenLeads, 1.0},
        {counts(2, 0, 2), kGreenLeads | kRedLeads, 0.5},
        {counts(0, 3, 0), kAmberLeads, 0.75},
        {counts(3, 3, 0), kGreenLeads | kAmberLeads, 1.0},
        {counts(0, 1, 4), kRedLeads, 0.5},
        {counts(kHuge, kHuge - 1, 0), kGreenLeads, std::pow(2.0, kHuge / (2.0 * kHuge + 3.0))},
        // Without votes the wave around the site decides.
        {counts(0, 0, 0, kGreenLeads), 0, 1.0},
        {counts(0, 0, 0, kAmberLeads), 0, 0.75},
        {counts(0, 0, 0, kGreenLeads | kRedLeads), 0, 0.5},
        {counts(0, 0, 0, kGreenLeads | kAmberLeads), 0, 1.0},
        {counts(0, 0, 0), 0, 1.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.site.green << "/" << c.site.amber << "/" << c.site.red
                                        << " wave " << c.site.waveLeaders);
        EXPECT_EQ(c.site.leaders(), c.leaders);
        EXPECT_DOUBLE_EQ(c.site.multiplier(), c.multiplier);
    }
}

TEST(PillSuggestionSite, SupportOrderAndBest) {
    Site strong = counts(3, 0, 0);
    Site weak = counts(1, 0, 1);
    Site withPill = counts(0, 0, 0);
    // Neither of the two sites has votes, so only the pill index can decide their order.
    withPill.pill = 2;
    const Site withoutPill = counts(0, 0, 0);
    EXPECT_TRUE(supportsBefore(strong, weak));
    EXPECT_FALSE(supportsBefore(weak, strong));
    EXPECT_TRUE(supportsBefore(withPill, withoutPill));
    EXPECT_FALSE(supportsBefore(withoutPill, withPill));
    // A site must not come before itself; a sort needs such a strict order.
    EXPECT_FALSE(supportsBefore(withPill, withPill));

    const std::vector<int> rank = {5, 9, 1, 9, 3};
    // Higher rank comes first. Sites 1 and 3 both rank 9, so neither is before the other and their
    // order in the given list decides.
    const auto before = [&](SiteIndex a, SiteIndex b) { return rank[a] > rank[b]; };
    EXPECT_EQ(best({0, 1, 2, 3, 4}, before), 1); // the first of two equals
    EXPECT_EQ(best({4, 3, 2}, before), 3);
    // -1 stands for no site, so a caller must test for it before indexing.
    EXPECT_EQ(best({}, before), -1);
}

TEST(WaveLeaders, BumpsReachTheirLimitAndNoFurther) {
    // One green vote at 0.0, so x is also the distance. The reach is 0.065 on a bounded axis and
    // 0.055 on an unbounded one, and a site exactly that far away no longer counts.
    const std::vector<TargetRowOutcomeSite> lone = {{0.0, 1, 0, 0, std::nullopt}};
    EXPECT_EQ(nearbyWaveLeaders(lone, 0.065, true), 0); // exactly one reach away
    EXPECT_EQ(nearbyWaveLeaders(lone, 0.064, true), kGreenLeads);
    EXPECT_EQ(nearbyWaveLeaders(lone, 0.055, false), 0);
    EXPECT_EQ(nearbyWaveLeaders(lone, 0.054, false), kGreenLeads);
    EXPECT_EQ(nearbyWaveLeaders({}, 0.5, true), 0);
    EXPECT_EQ(nearbyWaveLeaders(lone, std::numeric_limits<double>::quiet_NaN(), true), 0);

    // On a bounded axis a bump stops at its neighbour; on an unbounded one it does not.
    const std::vector<TargetRowOutcomeSite> pair = {{0.5, 1, 0, 0, std::nullopt},
                                                    {0.53, 0, 0, 1, std::nullopt}};
    // At 0.59 the red site is 0.06 away, which is inside the bounded reach of 0.065 but past the
    // unbounded 0.055, hence red in one case and nothing in the other.
    const struct {
        double x;
        bool bounded;
        std::int32_t leaders;
    } cases[] = {
        {0.515, true, kGreenLeads | kRedLeads}, // halfway: equal weights
        {0.54, true, kRedLeads},
        {0.54, false, kRedLeads},
        {0.47, true, kGreenLeads},
        {0.47, false, kGreenLeads},
        {0.5, false, kGreenLeads},
        {0.59, true, kRedLeads},
        {0.59, false, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(nearbyWaveLeaders(pair, c.x, c.bounded), c.leaders) << c.x << " " << c.bounded;
    }
}

// The sites found by value against a walk over every site, through additions, value
// replacements and a sort, over values close within and beyond the rounding tolerance.
TEST(PillSuggestionWork, FindsTheFirstEqualSiteAsAWalkOverAllWould) {
    // Equality within a tolerance does not carry over: 0.5 and 0.5 + 1.2 tolerances differ by too
    // much, yet both lie within one tolerance of 0.5 + 0.6. Several sites can therefore match one
    // value, and the lookup must answer the first.
    const double coordinates[] = {0.0,
                                  -0.0,
                                  0.5,
                                  0.5 + 0.6 * kRoundingTolerance,
                                  0.5 + 1.2 * kRoundingTolerance,
                                  0.5 - 1.0 * kRoundingTolerance,
                                  0.75,
                                  std::numeric_limits<double>::infinity(),
                                  std::numeric_limits<double>::quiet_NaN()};
    std::mt19937 random(46);
    const auto randomValue = [&] {
        ResolvedTargetValue value;
        value.normalizedCoordinate = coordinates[random() % std::size(coordinates)];
        if (random() % 2 == 0) {
            value.stepIdentity = static_cast<std::int64_t>(random() % 3);
        }
        return value;
    };
    const TargetSearchSetup setup;
    const ResolvedTargetValue current;
    const TargetSearchCoordinateResolver resolve;
    for (int round = 0; round < 50; ++round) {
        pill_suggestions::SuggestionWork work(setup, current, resolve, false);
        for (int step = 0; step < 40; ++step) {
            // Sorting halfway gives the sites new indexes, so the later steps fail if the lookup
            // still answers from the old ones.
            if (step == 20) {
                work.sortSites();
            }
            const ResolvedTargetValue value = randomValue();
            // About a quarter of the steps overwrite a site's value in place. Later lookups must
            // find it under the new value and no longer under the old one.
            if (!work.sites.empty() && random() % 4 == 0) {
                const auto i = static_cast<SiteIndex>(random() % work.sites.size());
                work.replaceSiteValue(i, value);
                continue;
            }
            // The walk has to run before findOrAddSite, which may append the very value being
            // looked for.
            SiteIndex walked = -1;
            for (std::size_t i = 0; i < work.sites.size() && walked < 0; ++i) {
                if (hostResolvedTargetValuesEqual(work.sites[i].value, value, kRoundingTolerance)) {
                    walked = static_cast<SiteIndex>(i);
                }
            }
            const std::size_t before = work.sites.size();
            const SiteIndex found = work.findOrAddSite(value);
            // With no match the new site goes to the end, so its index is the size the list had
            // before the call.
            EXPECT_EQ(found, walked < 0 ? static_cast<SiteIndex>(before) : walked)
                << round << " " << step;
        }
    }
}

} // namespace
} // namespace tonvik
