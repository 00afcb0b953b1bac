/*
 * Holds a cached continuous proposal against one computed directly from the same session and
 * bounds, while the session takes in checkpoints, gets a new evaluation and is re-anchored. The
 * steps run in a fixed order on one session and one cache, so each meets whatever the step before
 * left behind. The second test looks at the session's revision, which must stay put when an
 * evaluation is set to what it already was.
 */
#include "runstate/SearchAdaptationProposalCache.h"

#include "tests/runstate/ListenHistoryFixtures.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tonvik {
namespace {

using fixture::checkpoint;
using fixture::continuousPlan;
using fixture::decidedOn;

// A kept proposal is what a fresh one gives at every step of a session: new evidence, a new
// evaluation, a re-anchored target and other distance bounds each count.
TEST(SearchAdaptationProposalCache, AnswersWhatAFreshProposalGivesAtEveryStep) {
    const CandidateTargetPlan plan = continuousPlan("t", 0.0, 1.0);
    std::vector<ListenMatchHistoryEntry> history;
    const double chosen[] = {0.05, 0.1, 0.15, 0.2, 0.12, 0.08, 0.3, 0.02};
    const double beaten[] = {0.9, 0.8, 0.7, 0.95, 0.6, 0.85, 0.75, 0.65};
    for (std::uint64_t k = 0; k < 8; ++k) {
        history.push_back(decidedOn(k + 1, "t", chosen[k], beaten[k]));
    }
    SearchAdaptationSession session;
    session.begin({plan});
    SearchAdaptationProposalCache cache;
    TargetSearchCapabilities capabilities = plan.capabilities;
    // Asks the cache, computes afresh, then asks the cache again: the repeated answer must equal
    // the first one.
    const auto expectFresh = [&](const char* step) {
        SCOPED_TRACE(step);
        const ContinuousAdaptationProposal kept = cache.continuous(session, "t", capabilities);
        EXPECT_EQ(kept, proposeContinuousAdaptation(*session.target("t"), capabilities));
        EXPECT_EQ(cache.continuous(session, "t", capabilities), kept);
    };
    expectFresh("no evidence");
    // The history already holds all eight matches; the checkpoint's range 1..3 limits what is
    // taken in, and the next one adds 4..8.
    ASSERT_TRUE(session.ingestCheckpoint(checkpoint(1, 1, 3), history));
    expectFresh("three matches");
    ASSERT_TRUE(session.ingestCheckpoint(checkpoint(2, 4, 8), history));
    expectFresh("eight matches");
    EXPECT_TRUE(cache.continuous(session, "t", capabilities).changed);
    // The session is untouched here and only the bounds differ, so an answer kept by the session's
    // state alone would be stale.
    capabilities.distanceMinimum = -1.0;
    expectFresh("a lower bound further out");
    ASSERT_TRUE(session.setEvaluation("t", AdaptationEvaluationState::evidence, ""));
    expectFresh("the evaluation set");
    ASSERT_TRUE(session.consumeAndReanchor(continuousPlan("t", 0.0, 0.5),
                                           AdaptationEvaluationState::adapted, "narrowed"));
    expectFresh("re-anchored without evidence");
    EXPECT_FALSE(cache.continuous(session, "t", capabilities).changed);
    // A target the session does not hold gives the default proposal.
    EXPECT_EQ(cache.continuous(session, "gone", capabilities), ContinuousAdaptationProposal{});
}

// Setting the evaluation a target already has is no change: what was built of the session
// stays, and a kept proposal with it.
TEST(SearchAdaptationProposalCache, AnEvaluationSetAgainLeavesTheSessionAsItWas) {
    SearchAdaptationSession session;
    session.begin({continuousPlan("t", 0.0, 1.0)});
    ASSERT_TRUE(session.setEvaluation("t", AdaptationEvaluationState::evidence, ""));
    const std::uint64_t revision = session.revision();
    ASSERT_TRUE(session.setEvaluation("t", AdaptationEvaluationState::evidence, ""));
    EXPECT_EQ(session.revision(), revision);
    ASSERT_TRUE(session.setEvaluation("t", AdaptationEvaluationState::skipped, "why"));
    EXPECT_NE(session.revision(), revision);
    EXPECT_EQ(session.target("t")->evaluationReason, "why");
}

} // namespace
} // namespace tonvik
