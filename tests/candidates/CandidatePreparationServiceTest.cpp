/*
 * Runs the candidate preparation service on small hand-made plans and checks the batch it returns,
 * then checks the two scoring functions, scoreBatch and betterScore, on their own. A test builds
 * plans, wraps them with requestFor, passes the request to prepare and reads the status, message,
 * records and marginal plan of the result. Earlier candidates enter through earlier, which gives
 * them the coverage signature that novelty is judged by. Expected values are worked out by hand
 * from ranges, weights and pill ids, so a change in how values are drawn shows up as a changed
 * list or cell set. No state is shared between tests.
 */
#include "candidates/CandidatePreparationService.h"
#include "candidates/CandidateBatchScorer.h"
#include "candidates/CandidateCoverageSignature.h"
#include "tests/support/CandidateFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace tonvik {
namespace {

using fixture::continuousPlan;
using fixture::discretePlan;
using fixture::recordOf;
using fixture::valueOf;

using Status = CandidatePreparationStatus;

// Ids and numbers carry on after the existing records, on the assumption that those are numbered
// from 1 without gaps: with two earlier candidates the next one is number 3. The seed, preparation
// index and iteration are constants, so two requests built from equal arguments describe the same
// draw.
CandidatePreparationRequest requestFor(std::vector<CandidateTargetPlan> plans, std::int32_t count,
                                       std::vector<CandidateRecord> existing = {}) {
    CandidatePreparationRequest request;
    request.seed = 0x5eed;
    request.preparationIndex = 1;
    request.iteration = 1;
    request.requestedCount = count;
    request.firstCandidateId = 1 + existing.size();
    request.firstCandidateNumber = static_cast<std::int32_t>(1 + existing.size());
    request.plans = std::move(plans);
    request.existingRecords = std::move(existing);
    return request;
}

// A new service is built for each call, so no state inside a service object can pass from one
// preparation to the next. The repeatability test needs this: equal batches must come from equal
// requests alone.
CandidatePreparationResult prepare(const CandidatePreparationRequest& request) {
    return CandidatePreparationService().prepare(request);
}

// An earlier candidate of the run, keyed as generation keys it.
CandidateRecord earlier(std::uint64_t id, const std::vector<CandidateTargetPlan>& plans,
                        std::vector<CandidateTargetValue> values) {
    CandidateRecord record = recordOf(id, std::move(values));
    // The signature comes back as an optional and is dereferenced unchecked, so the values given
    // here must be ones the plans can key. A value outside its range has no signature, as the
    // scoring test shows with 1.5 on a range from 0 to 1.
    record.coverageSignature = *candidateCoverageSignature(plans, record.values, {});
    return record;
}

std::vector<std::string> pillsOf(const std::vector<CandidateTargetValue>& values) {
    std::vector<std::string> ids;
    for (const CandidateTargetValue& value : values) {
        // A value without a pill id becomes "-", so the list keeps one entry per value and
        // positions still match the order of the draws.
        ids.push_back(value.pillId.value_or("-"));
    }
    return ids;
}

// Holds for full and for partial batches, because it walks the records that came back and not the
// number requested. Callers check the batch size themselves; an empty batch would pass here.
void expectNovelBatch(const CandidatePreparationResult& result,
                      const CandidatePreparationRequest& request) {
    // The set starts with the signatures of the earlier candidates, so one failed insert below
    // covers both kinds of repeat: a candidate the run already had, and a duplicate inside the new
    // batch.
    std::set<CandidateCoverageSignature> seen;
    for (const CandidateRecord& record : request.existingRecords) {
        seen.insert(record.coverageSignature);
    }
    for (std::size_t k = 0; k < result.records.size(); ++k) {
        const CandidateRecord& record = result.records[k];
        // Ids and numbers must run on without gaps in the order of the records. A candidate
        // dropped during preparation must therefore not use up an id.
        EXPECT_EQ(record.candidateId, request.firstCandidateId + k);
        EXPECT_EQ(record.candidateNumber,
                  request.firstCandidateNumber + static_cast<std::int32_t>(k));
        EXPECT_EQ(record.values.size(), request.plans.size());
        // The signature is computed again from the record's own values, so a record whose values
        // changed after it was keyed would fail here even if its stored signature were unique.
        EXPECT_EQ(record.coverageSignature,
                  *candidateCoverageSignature(request.plans, record.values, {}));
        EXPECT_TRUE(seen.insert(record.coverageSignature).second) << "repeated signature " << k;
    }
}

TEST(CandidatePreparationService, RefusesRequestsThatCannotBeGenerated) {
    CandidateTargetPlan unmeasured = continuousPlan("u", 0.0, 1.0);
    // The range itself is valid; the missing distance coordinate for Before is what makes this
    // target unusable.
    unmeasured.before.distanceCoordinate.reset();
    // The bounds are reversed, 0.8 down to 0.2, and this is reported with the same message as a
    // missing distance.
    CandidateTargetPlan invalid = continuousPlan("i", 0.8, 0.2);
    CandidateTargetPlan unmapped = continuousPlan("m", 0.0, 1.0);
    // This mapping does return a result, so the plan gets past the availability check and is
    // refused later, with the message about the marginal plan.
    unmapped.coordinateMapping = [](double c) {
        return std::optional<ResolvedTargetValue>(
            ResolvedTargetValue{c, c, std::nullopt, "", std::nullopt});
    };
    const CandidateTargetPlan fine = continuousPlan("f", 0.0, 1.0);
    // Where a bad plan is paired with the fine one, a single unusable target must refuse the whole
    // request. The batch is not prepared from the targets that are left.
    const struct {
        CandidatePreparationRequest request;
        std::string message;
    } cases[] = {
        {requestFor({fine}, 0), "Candidate preparation requires targets and a positive count"},
        {requestFor({}, 4), "Candidate preparation requires targets and a positive count"},
        {requestFor({fine, unmeasured}, 4),
         "Candidate distance or search mapping is unavailable for u"},
        {requestFor({invalid}, 4), "Candidate distance or search mapping is unavailable for i"},
        {requestFor({fine, unmapped}, 4),
         "Host mapping could not produce the frozen Candidate Marginal Plan"},
    };
    for (const auto& c : cases) {
        const CandidatePreparationResult result = prepare(c.request);
        EXPECT_EQ(result.status, Status::invalidInput) << c.message;
        EXPECT_EQ(result.message, c.message);
        EXPECT_TRUE(result.records.empty());
        // The requested count is echoed even on refusal, including the 0 of the first case.
        EXPECT_EQ(result.requestedCount, c.request.requestedCount);
    }
}

TEST(CandidatePreparationService, ARealRangeIsNeverExhaustedAndIsSampledByStrata) {
    // The range is 0.4 wide and five values are asked for, so each stratum is 0.08 wide.
    const CandidatePreparationRequest request = requestFor({continuousPlan("c", 0.2, 0.6)}, 5);
    const CandidatePreparationResult result = prepare(request);
    EXPECT_EQ(result.status, Status::prepared);
    EXPECT_EQ(result.message, "");
    EXPECT_EQ(result.preparedCount, 5);
    EXPECT_FALSE(result.searchSpaceExhausted);
    ASSERT_EQ(result.records.size(), 5u);
    expectNovelBatch(result, request);
    const std::vector<CandidateTargetValue>& drawn = result.marginalPlan.targetValues[0];
    for (std::size_t i = 0; i < drawn.size(); ++i) {
        // Value i must lie in stratum i, which also fixes the order of the marginal values. For i
        // = 2 the bounds are 0.36 and 0.44.
        EXPECT_GE(drawn[i].value.normalizedCoordinate, 0.2 + 0.08 * i) << i;
        EXPECT_LE(drawn[i].value.normalizedCoordinate, 0.2 + 0.08 * (i + 1)) << i;
        EXPECT_EQ(drawn[i].status, CandidateTargetValueStatus::sampled);
    }
}

TEST(CandidatePreparationService, EarlierCandidatesSendDrawsToTheLeastCoveredCells) {
    // Five cells of 0.01; an earlier candidate sits in the first.
    const std::vector<CandidateTargetPlan> plans{continuousPlan("c", 0.0, 0.05)};
    // Four draws meet five cells of which the first is taken, so there is exactly one free cell
    // for each draw.
    const CandidatePreparationRequest request =
        requestFor(plans, 4, {earlier(1, plans, {valueOf("c", 0.004)})});
    const CandidatePreparationResult result = prepare(request);
    ASSERT_EQ(result.status, Status::prepared);
    std::set<int> cells;
    for (const CandidateTargetValue& value : result.marginalPlan.targetValues[0]) {
        // Dividing by the cell width and truncating gives the cell index: 0.034 falls in cell 3.
        // Four draws can fill the expected set of four cells only if no two share a cell.
        cells.insert(static_cast<int>(value.value.normalizedCoordinate / 0.01));
    }
    EXPECT_EQ(cells, (std::set<int>{1, 2, 3, 4}));
}

TEST(CandidatePreparationService, DiscreteApportionmentFollowsWeightsAndIds) {
    const CandidateTargetPlan range = continuousPlan("c", 0.0, 1.0); // keeps the space unbounded
    // Returns the pill ids of the first target in the order they were drawn. These are marginal
    // values, read before any pairing with the second target, so that order is meaningful.
    const auto drawn = [&](const CandidateTargetPlan& plan, std::int32_t count) {
        return pillsOf(prepare(requestFor({plan, range}, count)).marginalPlan.targetValues[0]);
    };
    using Ids = std::vector<std::string>;
    // Weights 3 and 1 over four draws give shares of 3 and 1. The order is what comes of giving
    // each draw to the pill furthest behind its share: after two draws of pill-1, three draws
    // would entitle it to 2.25 and pill-2 to 0.75, so pill-2 is third. The tie at the second draw
    // goes to the smaller id.
    EXPECT_EQ(drawn(discretePlan("d", {{0.1, 3.0}, {0.9, 1.0}}), 4),
              (Ids{"pill-1", "pill-1", "pill-2", "pill-1"}));
    EXPECT_EQ(drawn(discretePlan("d", {{0.1, 1.0}, {0.9, 1.0}}), 2), (Ids{"pill-1", "pill-2"}));
    // The last value avoids the only pill chosen so far.
    EXPECT_EQ(drawn(discretePlan("d", {{0.1, 100.0}, {0.9, 1.0}}), 2), (Ids{"pill-1", "pill-2"}));
    // Ids compare bytewise: "pill-10" comes before "pill-2".
    CandidateTargetPlan renamed = discretePlan("d", {{0.1, 1.0}, {0.9, 1.0}});
    // The pill listed first gets the id that sorts last, so the expected order can come only from
    // comparing ids and not from the position in the list.
    renamed.searchSetup.discrete->pills[0].id = "pill-2";
    renamed.searchSetup.discrete->pills[1].id = "pill-10";
    EXPECT_EQ(drawn(renamed, 2), (Ids{"pill-10", "pill-2"}));
    // Fixed plans give their one value throughout.
    const CandidatePreparationResult fixed =
        prepare(requestFor({discretePlan("one", {{0.3, 0.0}, {0.4, 2.0}}), range}, 3));
    // The first pill has weight 0 and cannot be drawn, which leaves pill-2 as the one possible
    // value. The target then counts as fixed although its plan lists two pills.
    EXPECT_EQ(pillsOf(fixed.marginalPlan.targetValues[0]), (Ids{"pill-2", "pill-2", "pill-2"}));
    EXPECT_EQ(fixed.marginalPlan.targetValues[0][0].status, CandidateTargetValueStatus::fixed);
}

TEST(CandidatePreparationService, PreparesTheRemainingSpaceWhenSignaturesRunOut) {
    // Three pills on one target and one on the other make three combinations in all. With two of
    // them taken by earlier candidates, one novel candidate is left for a request of four.
    const std::vector<CandidateTargetPlan> plans{
        discretePlan("a", {{0.1, 1.0}, {0.2, 1.0}, {0.3, 1.0}}), discretePlan("b", {{0.5, 1.0}})};
    constexpr auto sampled = CandidateTargetValueStatus::sampled;
    constexpr auto fixed = CandidateTargetValueStatus::fixed;
    const CandidatePreparationRequest request = requestFor(
        plans, 4,
        {earlier(1, plans,
                 {valueOf("a", 0.1, sampled, "pill-1"), valueOf("b", 0.5, fixed, "pill-1")}),
         earlier(2, plans,
                 {valueOf("a", 0.2, sampled, "pill-2"), valueOf("b", 0.5, fixed, "pill-1")})});
    const CandidatePreparationResult result = prepare(request);
    EXPECT_EQ(result.status, Status::exhausted);
    EXPECT_EQ(result.message, "Prepared the remaining novel candidate space");
    EXPECT_TRUE(result.searchSpaceExhausted);
    EXPECT_EQ(result.preparedCount, 1);
    // This has to stop the test, since the next lines index the first record.
    ASSERT_EQ(result.records.size(), 1u);
    EXPECT_EQ(result.records[0].values[0].pillId, "pill-3");
    EXPECT_EQ(result.records[0].candidateId, 3u);
    expectNovelBatch(result, request);

    // With the third taken as well nothing is left.
    std::vector<CandidateRecord> all = request.existingRecords;
    // The new record goes in as it was returned, with the signature the service gave it. Three
    // taken signatures then cover all three combinations.
    all.push_back(result.records[0]);
    const CandidatePreparationResult none = prepare(requestFor(plans, 4, all));
    EXPECT_EQ(none.status, Status::exhausted);
    // An empty remainder has its own message, different from the one for a batch that was cut
    // short, though the status is the same.
    EXPECT_EQ(none.message, "No novel candidate coverage signatures remain");
    EXPECT_EQ(none.preparedCount, 0);
}

TEST(CandidatePreparationService, TheCandidateAtBeforeIsDroppedFromATwoPillTarget) {
    // pill-1 is Before.
    const CandidateTargetPlan equal = discretePlan("d", {{0.1, 1.0}, {0.9, 1.0}}, 0.1);
    // Two draws at equal weight give one of each pill. The candidate at pill-1 equals Before and
    // is dropped, so one of the two requested is left.
    const CandidatePreparationResult two = prepare(requestFor({equal}, 2));
    EXPECT_EQ(two.status, Status::exhausted);
    EXPECT_EQ(two.message, "Prepared the remaining novel candidate space");
    EXPECT_EQ(two.preparedCount, 1);
    EXPECT_TRUE(two.searchSpaceExhausted);
    ASSERT_EQ(two.records.size(), 1u);
    EXPECT_EQ(two.records[0].values[0].pillId, "pill-2");

    // One requested, and the Before pill drawn (same weight, smaller id): nothing is left, and
    // the result says so rather than claiming a prepared remainder.
    for (const CandidateTargetPlan& plan :
         {equal, discretePlan("d", {{0.1, 1.0}, {0.9, 3.0}}, 0.9)}) {
        // In the first plan the equal weights send the single draw to pill-1, in the second the
        // weight of 3 sends it to pill-2. Both times that pill is Before, so the only candidate
        // drawn is dropped although the other pill was never tried.
        const CandidatePreparationResult one = prepare(requestFor({plan}, 1));
        EXPECT_EQ(one.status, Status::exhausted);
        EXPECT_EQ(one.message, "Candidate search space is exhausted");
        EXPECT_EQ(one.preparedCount, 0);
        EXPECT_TRUE(one.records.empty());
    }
}

TEST(CandidatePreparationService, OnlyBeforeWhenTheSingleCandidateIsBefore) {
    CandidateTargetPlan inactive = continuousPlan("off", 0.0, 1.0, 0.3);
    inactive.active = false;
    CandidateTargetPlan inactivePills = discretePlan("dp", {{0.4, 1.0}, {0.7, 1.0}}, 0.7);
    inactivePills.active = false;
    // With no target active, every candidate is Before, keyed by an empty signature.
    for (const std::vector<CandidateTargetPlan>& plans :
         {std::vector<CandidateTargetPlan>{discretePlan("d", {{0.4, 1.0}, {0.7, 0.0}}, 0.4)},
          std::vector<CandidateTargetPlan>{inactive, continuousPlan("z", 0.6, 0.6, 0.6)},
          std::vector<CandidateTargetPlan>{inactive, inactivePills}}) {
        // One and three are both tried because the status is the same but the exhausted flag is
        // not: a request for one is not short of space, while a request for three is.
        for (const std::int32_t count : {1, 3}) {
            const CandidatePreparationResult result = prepare(requestFor(plans, count));
            EXPECT_EQ(result.status, Status::onlyBefore) << plans.back().targetId;
            EXPECT_EQ(result.message, "The only realizable candidate equals Before");
            EXPECT_TRUE(result.records.empty());
            EXPECT_EQ(result.searchSpaceExhausted, count > 1);
        }
    }
    // A single fixed value away from Before is a candidate.
    const CandidatePreparationResult moved =
        prepare(requestFor({continuousPlan("z", 0.6, 0.6, 0.2)}, 3));
    EXPECT_EQ(moved.status, Status::exhausted);
    ASSERT_EQ(moved.records.size(), 1u);
    EXPECT_EQ(moved.records[0].coverageSignature, CandidateCoverageSignature{"z=fixed"});
}

TEST(CandidatePreparationService, TheSameRequestGivesTheSameBatch) {
    // Three targets and eight candidates: the shuffled restarts with swaps.
    const std::vector<CandidateTargetPlan> plans{
        continuousPlan("a", 0.0, 1.0), discretePlan("b", {{0.1, 1.0}, {0.5, 2.0}, {0.9, 1.0}}),
        continuousPlan("c", 0.3, 0.7)};
    const CandidatePreparationRequest request = requestFor(plans, 8);
    const CandidatePreparationResult first = prepare(request);
    ASSERT_EQ(first.status, Status::prepared);
    expectNovelBatch(first, request);
    const CandidatePreparationResult again = prepare(request);
    EXPECT_EQ(again.records, first.records);
    EXPECT_EQ(again.marginalPlan, first.marginalPlan);

    CandidatePreparationRequest later = request;
    // The iteration only labels the records. It must not feed the random draw, or the same
    // preparation would give other values when repeated in a later iteration.
    later.iteration = 7;
    CandidatePreparationResult relabelled = prepare(later);
    for (CandidateRecord& record : relabelled.records) {
        EXPECT_EQ(record.iteration, 7);
        // The label is set back so that the comparison below can cover the whole record, ids and
        // signatures included.
        record.iteration = 1;
    }
    EXPECT_EQ(relabelled.records, first.records);

    CandidatePreparationRequest next = request;
    // The preparation index, unlike the iteration, does take part in the draw: the same seed with
    // the next index must give different marginal values.
    next.preparationIndex = 2;
    EXPECT_NE(prepare(next).marginalPlan.targetValues[0], first.marginalPlan.targetValues[0]);
}

TEST(CandidatePreparationService, SmallBatchesSpreadTheirValuesApart) {
    // Two targets of two pills each, four candidates: every combination is tried, and the
    // batch takes all four corners.
    const std::vector<CandidateTargetPlan> plans{discretePlan("a", {{0.1, 1.0}, {0.9, 1.0}}),
                                                 discretePlan("b", {{0.2, 1.0}, {0.8, 1.0}})};
    const CandidatePreparationRequest request = requestFor(plans, 4);
    const CandidatePreparationResult result = prepare(request);
    EXPECT_EQ(result.status, Status::prepared);
    // Two pills on each of two targets make exactly four combinations, so four novel records are
    // possible only if the pairing repeats none of them.
    EXPECT_EQ(result.collisionCount, 0);
    ASSERT_EQ(result.records.size(), 4u);
    expectNovelBatch(result, request);
}

TEST(ScoreBatch, CountsCollisionsAndNearestDistances) {
    const std::vector<CandidateTargetPlan> plans{continuousPlan("c", 0.0, 1.0)};
    const CandidateRecord taken = earlier(1, plans, {valueOf("c", 0.9)});
    const std::vector<CandidateRecord> batch{
        recordOf(2, {valueOf("c", 0.1)}), recordOf(3, {valueOf("c", 0.9)}),
        recordOf(4, {valueOf("c", 0.1)}), recordOf(5, {valueOf("c", 1.5)}), // outside: no signature
        recordOf(6, {valueOf("c", 0.3)})};
    // The earlier records and their signatures are passed separately: the records serve for
    // distances, the signatures for collisions.
    const detail::BatchScore score =
        detail::scoreBatch(plans, {taken}, {taken.coverageSignature}, batch);
    EXPECT_EQ(score.collisions, 3); // the taken 0.9, the repeated 0.1, the one without signature
    EXPECT_EQ(score.minimumDistance, 0.0);
    // Nearest: 0, 0, 0, 0.6, 0.2 (1.5 is measured too, capped at 1 per dimension).
    EXPECT_NEAR(score.meanNearestDistance, 0.8 / 5, 1e-15);
    // Five records yield four signatures: the one without a signature is left out, while the
    // repeated 0.1 stays in twice. The list is not a set.
    EXPECT_EQ(score.signatures.size(), 4u);
    // Sorting makes the list independent of the order of the batch, so comparing two lists
    // compares the same content.
    EXPECT_TRUE(std::is_sorted(score.signatures.begin(), score.signatures.end()));

    // With no neighbour to measure against, both distances are 1, the cap for a single dimension.
    const detail::BatchScore alone = detail::scoreBatch(plans, {}, {}, {batch[0]});
    EXPECT_EQ(alone.collisions, 0);
    EXPECT_EQ(alone.minimumDistance, 1.0);
    EXPECT_EQ(alone.meanNearestDistance, 1.0);

    // No active plan: every signature is empty, so the second record repeats the first, and
    // no dimension measures them apart.
    std::vector<CandidateTargetPlan> inactive = plans;
    inactive[0].active = false;
    const detail::BatchScore none = detail::scoreBatch(inactive, {}, {}, {batch[0], batch[1]});
    EXPECT_EQ(none.collisions, 1);
    EXPECT_EQ(none.minimumDistance, 0.0);
    // An empty signature still counts as one, unlike a missing signature, so both records appear
    // in the list.
    EXPECT_EQ(none.signatures, (std::vector<CandidateCoverageSignature>{{}, {}}));
}

TEST(BetterScore, CollisionsThenSpreadThenSignatures) {
    const detail::BatchScore base{1, 0.5, 0.6, {{"a"}, {"b"}}};
    // Copies the base score and changes only what a case is about, so the fields not named in a
    // variant tie with the base.
    const auto with = [&](auto change) {
        detail::BatchScore score = base;
        change(score);
        return score;
    };
    // The minimum distance is made worse on purpose, 0.1 against 0.5: fewer collisions must win
    // whatever the spread is.
    const detail::BatchScore fewer = with([](auto& s) {
        s.collisions = 0;
        s.minimumDistance = 0.1;
    });
    // The gain of 2e-12 is just above the tolerance of 1e-12, so the minimum alone decides.
    const detail::BatchScore wider = with([](auto& s) { s.minimumDistance = 0.5 + 2e-12; });
    const detail::BatchScore barely = with([](auto& s) {
        s.minimumDistance = 0.5 + 1e-13;
        s.meanNearestDistance = 0.7;
    });
    const detail::BatchScore smaller = with([](auto& s) { s.signatures = {{"a"}}; });
    EXPECT_TRUE(detail::betterScore(fewer, base));
    EXPECT_TRUE(detail::betterScore(wider, base));
    EXPECT_TRUE(
        detail::betterScore(barely, base)); // the minimum ties within 1e-12: the mean decides
    EXPECT_TRUE(detail::betterScore(smaller, base)); // a proper prefix is smaller
    // An equal score is not better. The comparison has to be strict, so that two equal scores
    // never each count as better than the other.
    EXPECT_FALSE(detail::betterScore(base, base));
    EXPECT_FALSE(detail::betterScore(base, fewer));
}

} // namespace
} // namespace tonvik
