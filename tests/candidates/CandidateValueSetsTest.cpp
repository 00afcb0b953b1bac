/*
 * Checks three helpers that work on a candidate's list of target values. The first compares two
 * such lists, the second tells whether a record sits wholly at its plans' Before values, and the
 * third rewrites records in place so that targets they lack, or that the caller names, fall back
 * to Before. Plans supply the Before value and pills, records supply the values, and the two meet
 * by target id.
 */
#include "candidates/CandidateValueSets.h"
#include "tests/support/CandidateFixtures.h"

#include <gtest/gtest.h>

namespace tonvik {
namespace {

using fixture::continuousPlan;
using fixture::discretePlan;
using fixture::recordOf;
using fixture::valueOf;

constexpr auto kSampled = CandidateTargetValueStatus::sampled;

TEST(CandidateValueSetsEqual, ComparesHostValuesAndNamedPillsNotStatuses) {
    const std::vector<CandidateTargetValue> a{valueOf("x", 0.1),
                                              valueOf("y", 0.2, kSampled, "pill-1")};
    // The same two entries in reverse order; with the status change below, one assertion shows
    // that neither order nor status counts.
    std::vector<CandidateTargetValue> b{valueOf("y", 0.2, kSampled, "pill-1"), valueOf("x", 0.1)};
    b[1].status = CandidateTargetValueStatus::realised;
    EXPECT_TRUE(candidateValueSetsEqual(a, b));
    EXPECT_TRUE(candidateValueSetsEqual({}, {}));

    std::vector<CandidateTargetValue> otherPill = b;
    otherPill[0].pillId = "pill-2";
    EXPECT_FALSE(candidateValueSetsEqual(a, otherPill));
    // With no pill on one side there is nothing to contradict, so "pill-1" against none still
    // matches, unlike "pill-1" against "pill-2".
    otherPill[0].pillId.reset();
    EXPECT_TRUE(candidateValueSetsEqual(a, otherPill));

    std::vector<CandidateTargetValue> shifted = b;
    // Against 0.1 the gap is 0.0000001, so a tolerance that wide would already break this check.
    shifted[1].value.value = 0.1000001;
    EXPECT_FALSE(candidateValueSetsEqual(a, shifted));
    EXPECT_FALSE(candidateValueSetsEqual(a, {valueOf("x", 0.1)}));
    EXPECT_FALSE(candidateValueSetsEqual(a, {valueOf("x", 0.1), valueOf("z", 0.2)}));
}

TEST(CandidateValueSetEqualsBaseline, EveryConsideredTargetAtBefore) {
    const std::vector<CandidateTargetPlan> plans{continuousPlan("c", 0.0, 1.0, 0.4),
                                                 discretePlan("d", {{0.2, 0.0}, {0.7, 1.0}}, 0.2)};
    CandidateRecord record = recordOf(1, {valueOf("c", 0.4), valueOf("d", 0.2)});
    EXPECT_TRUE(candidateValueSetEqualsBaseline(record, plans));
    // The pill it names must be the first pill at Before, whatever its weight.
    record.values[1].pillId = "pill-1";
    EXPECT_TRUE(candidateValueSetEqualsBaseline(record, plans));
    // The value is still 0.2, so the pill name alone makes the record differ from Before.
    record.values[1].pillId = "pill-2";
    EXPECT_FALSE(candidateValueSetEqualsBaseline(record, plans));

    CandidateRecord moved = recordOf(2, {valueOf("c", 0.5), valueOf("d", 0.2)});
    EXPECT_FALSE(candidateValueSetEqualsBaseline(moved, plans));
    // An omitted target is not considered: c at 0.5 no longer counts against its Before of 0.4,
    // which leaves d at 0.2.
    moved.omittedTargetIds = {"c"};
    EXPECT_TRUE(candidateValueSetEqualsBaseline(moved, plans));

    // A target that is neither omitted nor given a value fails the check instead of being taken as
    // unchanged.
    EXPECT_FALSE(candidateValueSetEqualsBaseline(recordOf(3, {valueOf("c", 0.4)}), plans));
    EXPECT_FALSE(candidateValueSetEqualsBaseline(recordOf(4, {}), plans));
    // Without plans there is no Before to compare with, and the answer is false rather than true
    // by default.
    EXPECT_FALSE(candidateValueSetEqualsBaseline(record, {}));
}

TEST(CompatibilityFillCandidateRecords, FillsAndResetsWithBeforeAndRekeys) {
    const std::vector<CandidateTargetPlan> plans{continuousPlan("a", 0.0, 1.0, 0.5),
                                                 continuousPlan("b", 0.0, 1.0, 0.25),
                                                 discretePlan("n", {{0.1, 1.0}, {0.6, 1.0}}, 0.6)};
    CandidateRecord kept = recordOf(7, {valueOf("a", 0.9), valueOf("n", 0.1, kSampled, "pill-1")});
    kept.coverageSignature = {"stale"};
    CandidateRecord omitted = recordOf(8, {valueOf("a", 0.9)});
    omitted.omittedTargetIds = {"b", "n"};
    CandidateRecord empty = recordOf(0, {valueOf("a", 0.9)});
    std::vector<CandidateRecord> records{kept, omitted, empty};

    // The last argument names the targets to reset even where a record already has a value for
    // them.
    compatibilityFillCandidateRecords(records, plans, {"n"});

    ASSERT_EQ(records[0].values.size(), 3u);
    EXPECT_EQ(records[0].values[0], valueOf("a", 0.9));
    // n is reset in its own slot, from 0.1 to its Before of 0.6, while the missing b is appended
    // at the end.
    EXPECT_EQ(records[0].values[1], valueOf("n", 0.6, CandidateTargetValueStatus::unconfirmed));
    EXPECT_EQ(records[0].values[2], valueOf("b", 0.25, CandidateTargetValueStatus::unconfirmed));
    EXPECT_TRUE(records[0].coverageSignature.empty()); // unconfirmed values cannot be keyed

    // b and n are listed as omitted, so they are not filled in, and the new signature is keyed on
    // a alone.
    EXPECT_EQ(records[1].values, (std::vector<CandidateTargetValue>{valueOf("a", 0.9)}));
    EXPECT_EQ(records[1].coverageSignature, CandidateCoverageSignature{"a=v4606281698874543309"});
    // The record with id 0 lacks b and n too, yet comes back unchanged.
    EXPECT_EQ(records[2], empty);
}

} // namespace
} // namespace tonvik
