/*
 * Checks how the votes of a listening history are counted into histogram bins for a target. The
 * tests build small histories from the fixtures, run the single-target or the many-target function
 * on them, and compare the bins with literal tables in a reduced form. Together they pin which
 * values count, when two votes share a bin, and the order of the bins: ascending by coordinate,
 * with ties in the order of their first vote.
 */
#include "runstate/VoteHistogramFromHistory.h"
#include "tests/runstate/ListenHistoryFixtures.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tonvik {
namespace {

using fixture::confirmed;
using fixture::kChosen;
using fixture::kDropped;
using fixture::kNotChosen;
using fixture::match;
using fixture::side;
using fixture::valueOf;

// A bin reduced to what the tables below spell out. The defaulted comparison is exact on the
// coordinate, which the case of two values 1e-12 apart relies on.
struct Counts {
    double coordinate;
    std::optional<std::string> pillKey;
    // Green counts chosen votes, amber those not chosen and red those dropped.
    std::int32_t green;
    std::int32_t amber;
    std::int32_t red;

    bool operator==(const Counts&) const = default;
};

std::vector<Counts> counts(const std::vector<VoteHistogramBin>& bins) {
    std::vector<Counts> out;
    for (const VoteHistogramBin& bin : bins) {
        // The order of the bins is kept, so comparing the rows checks the sorting too. Of the
        // value only the coordinate survives; a step identity is not compared.
        out.push_back({bin.value.normalizedCoordinate, bin.pillKey, bin.green, bin.amber, bin.red});
    }
    return out;
}

TEST(VoteHistogram, CountsEachOutcomeOfATargetAscendingByCoordinate) {
    const std::vector<ListenMatchHistoryEntry> history{
        match(1, side(kChosen, {confirmed("other", 0.1), confirmed("t", 0.75)}),
              side(kNotChosen, {confirmed("t", 0.25)})),
        match(2, side(kNotChosen, {confirmed("t", 0.75)}), side(kChosen, {confirmed("t", 0.5)})),
        match(3, side(kDropped, {confirmed("t", 0.25)}), side(kDropped, {confirmed("t", 0.75)})),
        // A side without a value of the target says nothing about it.
        match(4, side(kChosen, {confirmed("other", 0.9)}), side(kNotChosen, {})),
    };
    // The value 0.75 is chosen in match 1, not chosen in match 2 and dropped in match 3, so it has
    // one vote of each colour. The votes of "other" stay out of these bins.
    EXPECT_EQ(counts(voteHistogram(history, "t")), (std::vector<Counts>{
                                                       {0.25, std::nullopt, 0, 1, 1},
                                                       {0.5, std::nullopt, 1, 0, 0},
                                                       {0.75, std::nullopt, 1, 1, 1},
                                                   }));
    EXPECT_EQ(counts(voteHistogram(history, "other")),
              (std::vector<Counts>{{0.1, std::nullopt, 1, 0, 0}, {0.9, std::nullopt, 1, 0, 0}}));
    // Without votes there are no bins at all, rather than bins with zero counts.
    EXPECT_TRUE(voteHistogram(history, "unknown").empty());
    EXPECT_TRUE(voteHistogram({}, "t").empty());
}

TEST(VoteHistogram, ManyTargetsAtOnceGiveWhatEachGivesAlone) {
    // The second side names "t" twice: only its first value speaks, and it is unconfirmed.
    const std::vector<ListenMatchHistoryEntry> history{
        match(1, side(kChosen, {confirmed("t", 0.75), confirmed("u", 0.5)}),
              side(kNotChosen, {valueOf("t", 0.25, CandidateTargetValueStatus::sampled),
                                confirmed("t", 0.5), confirmed("u", 0.25)})),
        match(2, side(kDropped, {confirmed("u", 0.5, "pill-1"), confirmed("t", 0.75)}),
              side(kDropped, {confirmed("u", 0.5)})),
    };
    // Unsorted on purpose of the check: with an unknown id and a repeated one, the result still
    // has one entry per id, in the order given.
    const std::vector<std::string> ids{"u", "t", "unknown", "t"};
    const std::vector<std::vector<VoteHistogramBin>> all = voteHistograms(history, ids);
    // Stops the test on a wrong size, since the loop and the checks after it index into the
    // result.
    ASSERT_EQ(all.size(), ids.size());
    for (std::size_t k = 0; k < ids.size(); ++k) {
        EXPECT_EQ(all[k], voteHistogram(history, ids[k])) << ids[k];
    }
    // Chosen in match 1 and dropped in match 2. The confirmed 0.5 on side B of match 1 adds
    // nothing, as it comes second there.
    EXPECT_EQ(counts(all[1]), (std::vector<Counts>{{0.75, std::nullopt, 1, 0, 1}}));
    // At 0.5 the bin without a pill comes first because match 1 already voted for it, although
    // match 2 names "pill-1" on its first side.
    EXPECT_EQ(counts(all[0]), (std::vector<Counts>{{0.25, std::nullopt, 0, 1, 0},
                                                   {0.5, std::nullopt, 1, 0, 1},
                                                   {0.5, "pill-1", 0, 0, 1}}));
    EXPECT_TRUE(voteHistograms(history, {}).empty());
}

TEST(VoteHistogram, CountsOnlyValuesARenderConfirmed) {
    // The last row casts a number instead of naming a status, and it must not be counted.
    const struct {
        CandidateTargetValueStatus status;
        bool counted;
    } cases[] = {
        {CandidateTargetValueStatus::sampled, false},
        {CandidateTargetValueStatus::realised, true},
        {CandidateTargetValueStatus::fixed, true},
        {CandidateTargetValueStatus::before, true},
        {CandidateTargetValueStatus::unconfirmed, false},
        {CandidateTargetValueStatus::runBefore, true},
        {static_cast<CandidateTargetValueStatus>(6), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.status));
        // Side B is confirmed in every case, so a status that does not count loses the vote of its
        // own side only, not the whole match.
        const std::vector<ListenMatchHistoryEntry> history{
            match(1, side(kChosen, {valueOf("t", 0.5, c.status)}),
                  side(kNotChosen, {confirmed("t", 0.25)}))};
        const std::vector<Counts> expected =
            c.counted
                ? std::vector<Counts>{{0.25, std::nullopt, 0, 1, 0}, {0.5, std::nullopt, 1, 0, 0}}
                : std::vector<Counts>{{0.25, std::nullopt, 0, 1, 0}};
        EXPECT_EQ(counts(voteHistogram(history, "t")), expected);
    }
}

TEST(VoteHistogram, OnlyTheFirstValueOfTheTargetCounts) {
    // An unconfirmed first value hides a confirmed second one.
    const std::vector<ListenMatchHistoryEntry> history{
        match(1,
              side(kChosen, {valueOf("t", 0.5, CandidateTargetValueStatus::unconfirmed),
                             confirmed("t", 0.6)}),
              side(kNotChosen, {confirmed("t", 0.1), confirmed("t", 0.2)}))};
    // Side A does not fall back to 0.6, and side B votes for 0.1 but not for 0.2. A side thus adds
    // at most one vote for a target.
    EXPECT_EQ(counts(voteHistogram(history, "t")),
              (std::vector<Counts>{{0.1, std::nullopt, 0, 1, 0}}));
}

// Gives a value a step identity, so that two values can share a step while their coordinates
// differ.
ResolvedTargetValue stepped(double coordinate, std::int64_t step) {
    ResolvedTargetValue value = fixture::measured(coordinate);
    value.stepIdentity = step;
    return value;
}

TEST(VoteHistogram, MatchesBinsByPillKeyAndExactValue) {
    const auto chosenValue = [](ResolvedTargetValue value, std::optional<std::string> pill) {
        return side(kChosen, {CandidateTargetValue{"t", std::move(value),
                                                   CandidateTargetValueStatus::realised, pill}});
    };
    // The other side is left empty, so each vote adds exactly one green count and nothing else.
    const auto vote = [&](std::uint64_t sequence, double coordinate,
                          std::optional<std::string> pill) {
        return match(sequence, chosenValue(fixture::measured(coordinate), std::move(pill)),
                     side(kNotChosen, {}));
    };
    // Votes share a bin when both the pill key and the value agree. Coordinates are compared
    // without a tolerance, but a shared step makes two values one: 0.4 and 0.5 on step 3 give a
    // single bin with two votes, which keeps 0.4, the coordinate voted first.
    const struct {
        const char* name;
        std::vector<ListenMatchHistoryEntry> history;
        std::vector<Counts> expected;
    } cases[] = {
        {"same pill, other coordinates",
         {vote(1, 0.2, "pill-1"), vote(2, 0.4, "pill-1")},
         {{0.2, "pill-1", 1, 0, 0}, {0.4, "pill-1", 1, 0, 0}}},
        {"same coordinate, only one with a pill",
         {vote(1, 0.3, std::nullopt), vote(2, 0.3, "pill-2")},
         {{0.3, std::nullopt, 1, 0, 0}, {0.3, "pill-2", 1, 0, 0}}},
        {"same coordinate, other pills",
         {vote(1, 0.3, "pill-2"), vote(2, 0.3, "pill-1")},
         {{0.3, "pill-2", 1, 0, 0}, {0.3, "pill-1", 1, 0, 0}}},
        {"same coordinate and pill",
         {vote(1, 0.3, "pill-1"), vote(2, 0.3, "pill-1")},
         {{0.3, "pill-1", 2, 0, 0}}},
        {"coordinates a rounding apart are two values",
         {vote(1, 0.3, std::nullopt), vote(2, 0.3 + 1e-12, std::nullopt)},
         {{0.3, std::nullopt, 1, 0, 0}, {0.3 + 1e-12, std::nullopt, 1, 0, 0}}},
        {"one step at two coordinates is one value",
         {match(1, chosenValue(stepped(0.4, 3), std::nullopt), side(kNotChosen, {})),
          match(2, chosenValue(stepped(0.5, 3), std::nullopt), side(kNotChosen, {}))},
         {{0.4, std::nullopt, 2, 0, 0}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(counts(voteHistogram(c.history, "t")), c.expected);
    }
}

TEST(VoteHistogram, BinsAtOneCoordinateKeepTheOrderTheyWereFirstVoted) {
    // Enough bins that an unstable sort would reorder the equal ones.
    std::vector<ListenMatchHistoryEntry> history;
    // Expected rows by coordinate: 24 at 0.1, 48 at 0.5 and 24 at 0.9, so 96 bins in all.
    std::vector<Counts> low;
    std::vector<Counts> middle;
    std::vector<Counts> high;
    for (std::uint64_t k = 1; k <= 24; ++k) {
        // As text "pill-10" comes before "pill-2", and "other-1" before "pill-1", so breaking ties
        // by key would give a different order than the one expected.
        const std::string pill = "pill-" + std::to_string(k);
        const std::string other = "other-" + std::to_string(k);
        // The same pill key is used at 0.1, 0.5 and 0.9, and the differing coordinates keep these
        // as three bins.
        history.push_back(match(2 * k - 1, side(kChosen, {confirmed("t", 0.5, pill)}),
                                side(kNotChosen, {confirmed("t", 0.9, pill)})));
        history.push_back(match(2 * k, side(kDropped, {confirmed("t", 0.1, pill)}),
                                side(kDropped, {confirmed("t", 0.5, other)})));
        low.push_back({0.1, pill, 0, 0, 1});
        // Match 2k - 1 votes for the pill before match 2k votes for the other key, so the two
        // kinds alternate among the ties at 0.5.
        middle.push_back({0.5, pill, 1, 0, 0});
        middle.push_back({0.5, other, 0, 0, 1});
        high.push_back({0.9, pill, 0, 1, 0});
    }
    std::vector<Counts> expected = low;
    expected.insert(expected.end(), middle.begin(), middle.end());
    expected.insert(expected.end(), high.begin(), high.end());
    EXPECT_EQ(counts(voteHistogram(history, "t")), expected);
}

} // namespace
} // namespace tonvik
