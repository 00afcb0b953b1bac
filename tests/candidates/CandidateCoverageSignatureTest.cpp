/*
 * Turns hand-made plans and values into coverage signatures and compares them with the exact
 * tokens expected. A signature lists one text of the form id=key for each plan that is active and
 * not omitted; if such a plan cannot be keyed there is no signature at all, which differs from an
 * empty one. Records that carry signatures are then gathered into the set of taken ones, which
 * drops empty signatures and repeats and answers whether a given one is in it. Range cell counts
 * and evidence statuses are checked on tables of cases.
 */
#include "candidates/CandidateCoverageSignature.h"
#include "candidates/TakenCoverageSignatures.h"
#include "tests/support/CandidateFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <string>
#include <vector>

namespace tonvik {
namespace {

using fixture::continuousPlan;
using fixture::discretePlan;
using fixture::measured;
using fixture::valueOf;

using Signature = std::optional<CandidateCoverageSignature>;

// The digits after v are the bits of the double read as an integer: 0.5 is 0x3FE0000000000000,
// which is 4602678819172646912. Taken as it is, -0.0 would carry the sign bit and get a key of its
// own, so zero has to be normalised before its bits are read.
TEST(CandidateCoverageSignature, ContinuousTokensCarryTheHostValueBits) {
    const std::vector<CandidateTargetPlan> plans{continuousPlan("t", -1.0, 1.0)};
    EXPECT_EQ(candidateCoverageSignature(plans, {valueOf("t", 0.5)}, {}),
              Signature({"t=v4602678819172646912"}));
    // -0.0 and +0.0 are one point.
    EXPECT_EQ(candidateCoverageSignature(plans, {valueOf("t", -0.0)}, {}), Signature({"t=v0"}));
    EXPECT_EQ(candidateCoverageSignature(plans, {valueOf("t", 0.0)}, {}), Signature({"t=v0"}));
}

// Both ends belong to the range; a value outside gets no signature and is not clamped to the
// nearer end.
TEST(CandidateCoverageSignature, ContinuousValuesOutsideANarrowedRangeHaveNoSignature) {
    const std::vector<CandidateTargetPlan> plans{continuousPlan("t", 0.2, 0.6)};
    EXPECT_EQ(candidateCoverageSignature(plans, {valueOf("t", 0.2)}, {})->size(), 1u);
    EXPECT_EQ(candidateCoverageSignature(plans, {valueOf("t", 0.6)}, {})->size(), 1u);
    EXPECT_FALSE(candidateCoverageSignature(plans, {valueOf("t", 0.1999)}, {}));
    EXPECT_FALSE(candidateCoverageSignature(plans, {valueOf("t", 0.7)}, {}));
}

TEST(CandidateCoverageSignature, CollapsedRangeKeysOnlyItsMinimum) {
    const std::vector<CandidateTargetPlan> plans{continuousPlan("t", 0.4, 0.4)};
    EXPECT_EQ(candidateCoverageSignature(plans, {valueOf("t", 0.4)}, {}), Signature({"t=fixed"}));
    EXPECT_FALSE(candidateCoverageSignature(plans, {valueOf("t", 0.41)}, {}));
}

TEST(CandidateCoverageSignature, DiscreteValuesKeyTheirFirstMatchingPositivePill) {
    // Each pair is a value and a weight, and pills are numbered from 1 in list order, so the two
    // pills at 0.3 are pill-2 and pill-3.
    CandidateTargetPlan plan = discretePlan("d", {{0.1, 1.0}, {0.3, 0.0}, {0.3, 2.0}});
    const std::vector<CandidateTargetPlan> plans{plan};
    // pill-2 has weight 0: the value matches pill-3.
    EXPECT_EQ(candidateCoverageSignature(plans, {valueOf("d", 0.3)}, {}), Signature({"d=ppill-3"}));
    // A value that names a weight-0 pill has no signature.
    EXPECT_FALSE(candidateCoverageSignature(
        plans, {valueOf("d", 0.3, CandidateTargetValueStatus::sampled, "pill-2")}, {}));
    // 0.2 lies between the pills at 0.1 and 0.3 and is not moved to either.
    EXPECT_FALSE(candidateCoverageSignature(plans, {valueOf("d", 0.2)}, {}));
    // Switched to a mode whose part is missing: cannot be keyed.
    plan.searchSetup.discrete.reset();
    // The list above holds a copy of the plan that still has its pills, so the changed plan is
    // passed in a list of its own.
    EXPECT_FALSE(candidateCoverageSignature({plan}, {valueOf("d", 0.1)}, {}));
}

TEST(CandidateCoverageSignature, InactiveOmittedMissingAndUnconfirmedTargets) {
    CandidateTargetPlan inactive = continuousPlan("a", 0.0, 1.0);
    inactive.active = false;
    const CandidateTargetPlan varied = continuousPlan("b", 0.0, 1.0);
    const std::vector<CandidateTargetPlan> plans{inactive, varied};

    // Only inactive plans: a present, empty signature.
    EXPECT_EQ(candidateCoverageSignature({inactive}, {}, {}),
              Signature(CandidateCoverageSignature{}));
    EXPECT_EQ(candidateCoverageSignature(plans, {valueOf("b", 0.0)}, {}), Signature({"b=v0"}));
    // The third argument names omitted targets: b then needs no value and adds no token, where
    // without it the missing value would leave no signature.
    EXPECT_EQ(candidateCoverageSignature(plans, {}, {"b"}),
              Signature(CandidateCoverageSignature{}));
    // The value given belongs to the inactive plan, while the active b has none and is not
    // omitted.
    EXPECT_FALSE(candidateCoverageSignature(plans, {valueOf("a", 0.0)}, {}));
    EXPECT_FALSE(candidateCoverageSignature(
        plans, {valueOf("b", 0.0, CandidateTargetValueStatus::unconfirmed)}, {}));
}

// The count is the width over 0.01, rounded up: 0.013 gives 2 cells and 0.0001 still gives 1. In
// doubles 0.51 - 0.5 comes out slightly above 0.01, so a bare ceiling would give 2 where 1 is
// expected; the rounding needs a small tolerance. Equal or reversed ends and NaN give 0.
TEST(ContinuousCoverageCellCount, CellsAreAtMostOneHundredthWide) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        double minimum;
        double maximum;
        std::int32_t cells;
    } cases[] = {
        {0.0, 1.0, 100},  {0.2, 0.213, 2}, {0.5, 0.51, 1}, {0.5, 0.5001, 1}, {0.0, 0.02, 2},
        {0.0, 0.0201, 3}, {0.3, 0.3, 0},   {0.6, 0.3, 0},  {nan, 0.5, 0},
    };
    for (const auto& c : cases) {
        ContinuousSearchSetup setup{measured(c.minimum), measured(c.maximum), measured(c.minimum)};
        EXPECT_EQ(continuousCoverageCellCount(setup), c.cells) << c.minimum << " " << c.maximum;
    }
}

// Statuses are written as numbers, so renumbering an enumerator from one group into the other
// fails here.
TEST(CandidateValueIsRenderConfirmedEvidence, OnlyValuesARenderConfirmed) {
    const struct {
        std::int32_t status;
        bool evidence;
    } cases[] = {{0, false}, {1, true}, {2, true}, {3, true}, {4, false}, {5, true}, {9, false}};
    for (const auto& c : cases) {
        CandidateTargetValue value = valueOf("t", 0.5);
        value.status = static_cast<CandidateTargetValueStatus>(c.status);
        EXPECT_EQ(candidateValueIsRenderConfirmedEvidence(value), c.evidence) << c.status;
    }
}

// Taken signatures are ordered by the bytes of the first token past what all first tokens share
// before the whole comparison: the order and the repeats left out must be the plain ones.
TEST(TakenCoverageSignatures, AreInSignatureOrderWithoutRepeats) {
    using namespace std::string_literals;
    // One of the eleven entries is empty and two are repeats, so eight remain. The s suffix keeps
    // the zero byte in the text; a plain literal would end before it, and the entry would merely
    // repeat the one ending in v46.
    const std::vector<CandidateCoverageSignature> signatures{
        {"fx:{A}:1=v4602678819172646912", "b=p2"},
        {"fx:{A}:1=v4602678819172646912", "b=p1"},
        {"fx:{A}:1=v46026788191726469", "b=p1"},   // shorter, equal in its first bytes
        {"fx:{A}:1=v4602678819172646913", "b=p1"}, // differs past the first eight bytes
        {"fx:{A}:1=v4602678819172646912", "b=p2"}, // a repeat
        {"fx:{A}:1=v46\0"s, "b=p1"},               // a zero byte against the end of a text
        {"fx:{A}:1=v46", "b=p1"},
        {"fx:{A}:1=fixed", "b=p1"},
        {},
        {"fx:{A}:1=v5", "b=p1"},
        {"fx:{A}:1=v46\0"s, "b=p1"},
    };
    // One record whose first token is shorter than what the others share, and none.
    for (const bool shortFirst : {false, true}) {
        std::vector<CandidateRecord> records;
        for (const CandidateCoverageSignature& signature : signatures) {
            records.push_back(CandidateRecord{});
            records.back().coverageSignature = signature;
        }
        if (shortFirst) {
            // With this token present, all first tokens share only "fx" and no longer "fx:{A}:1=".
            // The next eight bytes are then ":{A}:1=v" for every v token, so these tie and only
            // the whole comparison can order them, while "fx" itself has no bytes left.
            records.push_back(CandidateRecord{});
            records.back().coverageSignature = {"fx", "b=p1"};
        }
        // A std::set compares whole signatures token by token and drops repeats, which makes it
        // the reference for both order and content.
        std::set<CandidateCoverageSignature> plain;
        for (const CandidateRecord& record : records) {
            if (!record.coverageSignature.empty()) {
                plain.insert(record.coverageSignature);
            }
        }
        const TakenCoverageSignatures taken(records);
        std::vector<CandidateCoverageSignature> ordered;
        for (const CandidateCoverageSignature* signature : taken) {
            ordered.push_back(*signature);
        }
        EXPECT_EQ(ordered, std::vector<CandidateCoverageSignature>(plain.begin(), plain.end()))
            << shortFirst;
        for (const CandidateCoverageSignature& signature : plain) {
            EXPECT_TRUE(taken.contains(signature));
        }
        // Both tokens occur in the list, but never together in one signature, so a lookup that
        // matched tokens singly would wrongly find it.
        EXPECT_FALSE(taken.contains({"fx:{A}:1=v46", "b=p2"}));
    }
}

} // namespace
} // namespace tonvik
