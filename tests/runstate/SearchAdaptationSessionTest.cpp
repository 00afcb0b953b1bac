/*
 * Pins how a session gathers the votes of a listening history for each target of a plan. Beginning
 * builds the states, ingesting a checkpoint adds observations from the matches that lie past a
 * target's cursor, and consuming or rebasing empties them again under a new anchor. The sequence
 * numbers of the matches tie checkpoints, cursors and observations together. Tests drive a session
 * through a series of such calls and often compare whole states, so that a field changed by
 * accident also fails. Copies of a session taken between calls serve as the reference where a call
 * must change nothing.
 */
#include "runstate/SearchAdaptationSession.h"
#include "tests/runstate/ListenHistoryFixtures.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tonvik {
namespace {

using fixture::checkpoint;
using fixture::confirmed;
using fixture::continuousPlan;
using fixture::decidedOn;
using fixture::discretePlan;
using fixture::kChosen;
using fixture::kDropped;
using fixture::kNotChosen;
using fixture::match;
using fixture::measured;
using fixture::side;
using fixture::valueOf;

// Sequences of a target's observations, in the order they were made.
std::vector<std::uint64_t> observedSequences(const SearchAdaptationSession& session,
                                             const std::string& targetId) {
    std::vector<std::uint64_t> sequences;
    // The dereference is unchecked, so the id must belong to a target the session holds. Naming
    // the state in a local also keeps its observations alive for the whole loop.
    const TargetAdaptationState state = *session.target(targetId);
    for (const TargetOutcomeObservation& observation : state.observations) {
        // A match adds an entry for each side that was observed, so one sequence can appear twice
        // in a row.
        sequences.push_back(observation.sequence);
    }
    return sequences;
}

// Five decided matches on target "t": the chosen value of match k lies at k / 10.
std::vector<ListenMatchHistoryEntry> fiveMatches() {
    std::vector<ListenMatchHistoryEntry> history;
    for (std::uint64_t k = 1; k <= 5; ++k) {
        // Both sides carry a confirmed value of "t", so every match here is worth two
        // observations. A range of 2 to 3 therefore gives the sequences 2, 2, 3, 3.
        history.push_back(decidedOn(k, "t", static_cast<double>(k) / 10.0, 0.9));
    }
    return history;
}

TEST(SearchAdaptationSession, BeginMakesOneFreshStatePerTargetAnchoredOnItsSetup) {
    CandidateTargetPlan range = continuousPlan("t", 0.2, 0.8);
    // The anchor expected below holds only the two bounds, so this center must leave no trace in
    // it. The suggested flag of the second pill is left out of the pill anchors in the same way.
    range.searchSetup.continuous->center = measured(0.5);
    CandidateTargetPlan pills = discretePlan("p", {{0.1, 1.0}, {0.7, 2.5}});
    pills.searchSetup.discrete->pills[1].suggested = true;
    pills.active = false;
    // A discrete target whose inactive continuous part is kept for a switch back.
    pills.searchSetup.continuous = range.searchSetup.continuous;
    // Repeats the id "t" with wider bounds. The first plan wins: its anchor stays at 0.2 and 0.8,
    // and four plans give three states.
    CandidateTargetPlan duplicate = continuousPlan("t", 0.0, 1.0);
    CandidateTargetPlan noPart = continuousPlan("bare", 0.0, 1.0);
    // Without the part that its mode asks for, a target still gets a state, but with a default
    // anchor.
    noPart.searchSetup.continuous.reset();

    SearchAdaptationSession session;
    // Processed before begin, so that the check after it can show that begin also forgets the
    // processed checkpoint ids.
    session.ingestCheckpoint(checkpoint(9, 0, 0), {});
    session.begin({range, pills, duplicate, noPart});

    EXPECT_FALSE(session.checkpointProcessed(9));
    ASSERT_EQ(session.targets().size(), 3u);
    const TargetAdaptationState t = *session.target("t");
    EXPECT_EQ(t.targetId, "t");
    EXPECT_EQ(t.anchor.mode, TargetSearchMode::continuous);
    EXPECT_EQ(t.anchor.continuous,
              (ContinuousSearchAdaptationAnchor{measured(0.2), measured(0.8)}));
    EXPECT_TRUE(t.anchor.pills.empty());
    EXPECT_TRUE(t.observations.empty());
    // Revisions count from 1, while a cursor of 0 lies before the first match, whose sequence is
    // 1.
    EXPECT_EQ(t.anchorRevision, 1u);
    EXPECT_EQ(t.historyCursor, 0u);
    EXPECT_TRUE(t.active);
    EXPECT_EQ(t.evaluation, AdaptationEvaluationState::none);
    EXPECT_EQ(t.evaluationReason, "");

    const TargetAdaptationState p = *session.target("p");
    EXPECT_EQ(p.anchor.mode, TargetSearchMode::discrete);
    // The plan does carry a continuous part here. The anchor takes only the part that belongs to
    // the mode.
    EXPECT_FALSE(p.anchor.continuous);
    EXPECT_EQ(p.anchor.pills, (std::vector<DiscretePillSearchAdaptationAnchor>{
                                  {"pill-1", measured(0.1), 1.0}, {"pill-2", measured(0.7), 2.5}}));
    EXPECT_FALSE(p.active);

    const TargetAdaptationState bare = *session.target("bare");
    EXPECT_EQ(bare.anchor, SearchAdaptationAnchor{});
    EXPECT_FALSE(session.target("missing"));
    EXPECT_FALSE(session.empty());
    session.clear();
    EXPECT_TRUE(session.empty());
}

// Matches 1 and 2 give one observation for each side, matches 3 and 4 give none, so four matches
// end in four observations. What counts is the status of the value and whether the side names the
// target at all, not the outcome of the vote.
TEST(SearchAdaptationSession, IngestingObservesEachConfirmedParticipantOnce) {
    // A Baseline Match that kept Before (side A) over a rendered candidate.
    ListenMatchHistoryEntry baseline = match(
        1, side(kChosen, {valueOf("t", 0.75, CandidateTargetValueStatus::runBefore, "pill-2")}),
        side(kNotChosen, {confirmed("u", 0.3), confirmed("t", 0.25)}, 7));
    baseline.kind = ListenMatchKind::baseline;
    baseline.participantA.participantKind = kParticipantBefore;
    // The sides get different revisions, and only side B has a render handle, so swapped
    // participants would show in the observations below.
    baseline.participantA.auditionRevision = 1;
    baseline.participantB.renderHandle = 3;
    baseline.participantB.auditionRevision = 2;
    const std::vector<ListenMatchHistoryEntry> history{
        baseline,
        match(2, side(kDropped, {confirmed("t", 0.1)}, 9), side(kDropped, {confirmed("t", 0.9)})),
        // Not render-confirmed, or no value of the target: nothing to observe.
        match(3, side(kChosen, {valueOf("t", 0.4, CandidateTargetValueStatus::sampled)}),
              side(kNotChosen, {valueOf("t", 0.6, CandidateTargetValueStatus::unconfirmed)})),
        match(4, side(kChosen, {confirmed("u", 0.5)}), side(kNotChosen, {})),
    };
    SearchAdaptationSession session;
    session.begin({continuousPlan("t", 0.0, 1.0)});

    EXPECT_TRUE(session.ingestCheckpoint(checkpoint(1, 1, 4), history));
    const TargetAdaptationState state = *session.target("t");
    ASSERT_EQ(state.observations.size(), 4u);
    // Side A is observed before side B. The value is carried over whole, with its status and pill
    // key, and a participant without a render handle gives an empty one.
    EXPECT_EQ(state.observations[0],
              (TargetOutcomeObservation{
                  1, ListenMatchKind::baseline, kChosen, kParticipantBefore, 0, 0, std::nullopt, 1,
                  valueOf("t", 0.75, CandidateTargetValueStatus::runBefore, "pill-2")}));
    // The value of "u" stands first on this side and is passed over. The 7 handed to the fixture
    // shows up in two fields of the observation.
    EXPECT_EQ(state.observations[1],
              (TargetOutcomeObservation{1, ListenMatchKind::baseline, kNotChosen,
                                        kParticipantCandidate, 7, 7, 3, 2, confirmed("t", 0.25)}));
    // Drop Both: one dropped observation for each side.
    EXPECT_EQ(state.observations[2].outcome, kDropped);
    EXPECT_EQ(state.observations[2].targetValue, confirmed("t", 0.1));
    EXPECT_EQ(state.observations[3].outcome, kDropped);
    EXPECT_EQ(state.observations[3].targetValue, confirmed("t", 0.9));
    // The cursor follows the end of the range, so it reaches 4 although the last two matches gave
    // nothing to observe.
    EXPECT_EQ(state.historyCursor, 4u);
    EXPECT_EQ(state.evaluation, AdaptationEvaluationState::evidence);
    EXPECT_TRUE(session.checkpointProcessed(1));
    EXPECT_FALSE(session.checkpointProcessed(2));

    // The same checkpoint again is accepted and adds nothing.
    const SearchAdaptationSession once = session;
    // The result tells whether the checkpoint is acceptable, not whether it brought anything new.
    // A caller can therefore repeat one without treating it as an error.
    EXPECT_TRUE(session.ingestCheckpoint(checkpoint(1, 1, 4), history));
    EXPECT_EQ(session, once);
}

// An accepted checkpoint has an id other than zero and a range that is either wholly zero, which
// means empty, or well ordered. Of the refused ranges, 0..5 and 5..0 have a single zero end and
// 7..5 runs backwards.
TEST(SearchAdaptationSession, RefusesZeroIdsAndMalformedRanges) {
    const struct {
        SearchAdaptationCheckpoint checkpoint;
        bool accepted;
    } cases[] = {
        {checkpoint(0, 1, 5), false}, {checkpoint(2, 0, 5), false}, {checkpoint(2, 5, 0), false},
        {checkpoint(2, 7, 5), false}, {checkpoint(2, 0, 0), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.checkpoint.checkpointId << " " << c.checkpoint.firstMatchSequence << ".."
                     << c.checkpoint.lastMatchSequence);
        SearchAdaptationSession session;
        session.begin({continuousPlan("t", 0.0, 1.0)});
        // Only the targets are compared with this copy, because the accepted case also records its
        // id as processed.
        const SearchAdaptationSession before = session;
        EXPECT_EQ(session.ingestCheckpoint(c.checkpoint, fiveMatches()), c.accepted);
        // A refused id must not be remembered as processed, so the expected answer is the same as
        // that of the call before.
        EXPECT_EQ(session.checkpointProcessed(c.checkpoint.checkpointId), c.accepted);
        // Even the empty checkpoint that is accepted observes nothing.
        EXPECT_EQ(session.targets(), before.targets());
    }
}

TEST(SearchAdaptationSession, CursorsOnlyMoveForwardAcrossCheckpoints) {
    CandidateTargetPlan inactive = continuousPlan("i", 0.0, 1.0);
    inactive.active = false;
    std::vector<ListenMatchHistoryEntry> history = fiveMatches();
    for (ListenMatchHistoryEntry& entry : history) {
        // Every match gets a confirmed value of "i", so its empty observations can only come from
        // the inactive flag.
        entry.participantA.values.push_back(confirmed("i", 0.5));
    }
    SearchAdaptationSession session;
    session.begin({continuousPlan("t", 0.0, 1.0), inactive});

    // Starting at 2 leaves match 1 behind for good, since the cursor goes from 0 to 3. The next
    // range, 1..4, therefore adds match 4 alone.
    EXPECT_TRUE(session.ingestCheckpoint(checkpoint(1, 2, 3), history));
    EXPECT_EQ(observedSequences(session, "t"), (std::vector<std::uint64_t>{2, 2, 3, 3}));
    // An overlapping checkpoint observes only what lies past the cursor.
    EXPECT_TRUE(session.ingestCheckpoint(checkpoint(2, 1, 4), history));
    EXPECT_EQ(observedSequences(session, "t"), (std::vector<std::uint64_t>{2, 2, 3, 3, 4, 4}));
    EXPECT_EQ(session.target("t")->historyCursor, 4u);

    // An inactive target observes nothing, but its cursor moves with the others.
    EXPECT_TRUE(session.target("i")->observations.empty());
    EXPECT_EQ(session.target("i")->historyCursor, 4u);
    EXPECT_EQ(session.target("i")->evaluation, AdaptationEvaluationState::none);

    // A range past the recorded matches still moves the cursor to its end.
    EXPECT_TRUE(session.ingestCheckpoint(checkpoint(3, 5, 8), history));
    // Match 5 is the last one recorded. With the cursor at 8, the sequences 6 to 8 count as passed
    // as well.
    EXPECT_EQ(observedSequences(session, "t").back(), 5u);
    EXPECT_EQ(session.target("t")->historyCursor, 8u);
    EXPECT_EQ(session.target("i")->historyCursor, 8u);
}

TEST(SearchAdaptationSession, SynchronizingKeepsKnownTargetsAndStartsNewOnesAtTheSequence) {
    const std::vector<ListenMatchHistoryEntry> history = fiveMatches();
    std::vector<ListenMatchHistoryEntry> withNewTarget = history;
    for (ListenMatchHistoryEntry& entry : withNewTarget) {
        entry.participantB.values.push_back(confirmed("n", 0.5));
    }
    SearchAdaptationSession session;
    // One target of each fate: "t" stays, "gone" is missing from the later plan, and "n" appears
    // only there.
    session.begin({continuousPlan("t", 0.0, 1.0), continuousPlan("gone", 0.0, 1.0)});
    EXPECT_TRUE(session.ingestCheckpoint(checkpoint(1, 1, 2), history));
    const TargetAdaptationState known = *session.target("t");

    // The bounds change along with the flag, yet the expected state keeps the old anchor. New
    // bounds reach the anchor through consuming or rebasing, as the next test shows.
    CandidateTargetPlan changed = continuousPlan("t", 0.4, 0.6);
    changed.active = false;
    // The 3 becomes the starting cursor of "n" and leaves the cursor of "t" at 2.
    session.synchronizeTargets({continuousPlan("n", 0.0, 1.0), changed}, 3);

    EXPECT_FALSE(session.target("gone"));
    EXPECT_TRUE(session.checkpointProcessed(1));
    // Only the known target's active flag follows the plan.
    TargetAdaptationState expected = known;
    expected.active = false;
    EXPECT_EQ(*session.target("t"), expected);
    const TargetAdaptationState added = *session.target("n");
    EXPECT_EQ(added.historyCursor, 3u);
    EXPECT_EQ(added.anchorRevision, 1u);

    // Votes cast before the target joined are never counted for it.
    EXPECT_TRUE(session.ingestCheckpoint(checkpoint(2, 1, 5), withNewTarget));
    // Of the range 1..5 only 4 and 5 lie past the starting cursor of 3. Each appears once, because
    // the value was added to side B alone.
    EXPECT_EQ(observedSequences(session, "n"), (std::vector<std::uint64_t>{4, 5}));
}

TEST(SearchAdaptationSession, ReanchoringForgetsTheVotesOfTheOldSetup) {
    SearchAdaptationSession session;
    session.begin({continuousPlan("t", 0.0, 1.0)});
    EXPECT_TRUE(session.ingestCheckpoint(checkpoint(1, 1, 3), fiveMatches()));
    CandidateTargetPlan narrowed = continuousPlan("t", 0.1, 0.6);
    // Makes the plan differ from the active state, so that the comparison shows the flag being
    // taken over with the anchor.
    narrowed.active = false;

    // Builds the full state expected after either call: the anchor and active flag come from the
    // plan and the observations are empty. Revision, cursor, evaluation and reason are parameters
    // because the two calls treat them differently.
    const auto reanchored = [](const CandidateTargetPlan& plan, std::uint64_t revision,
                               std::uint64_t cursor, AdaptationEvaluationState evaluation,
                               std::string reason) {
        return TargetAdaptationState{plan.targetId,
                                     searchAdaptationAnchor(plan),
                                     {},
                                     revision,
                                     cursor,
                                     plan.active,
                                     evaluation,
                                     std::move(reason)};
    };
    // Consuming keeps the cursor; rebasing moves it and forgets the evaluation.
    SearchAdaptationSession consumed = session;
    // Here the revision goes from 1 to 2, while the cursor stays at 3, the end of the ingested
    // range.
    EXPECT_TRUE(
        consumed.consumeAndReanchor(narrowed, AdaptationEvaluationState::adapted, "Narrowed."));
    EXPECT_EQ(*consumed.target("t"),
              reanchored(narrowed, 2, 3, AdaptationEvaluationState::adapted, "Narrowed."));
    // The helper above derives its anchor with searchAdaptationAnchor, so the bounds are also
    // checked against plain numbers.
    EXPECT_EQ(consumed.target("t")->anchor.continuous,
              (ContinuousSearchAdaptationAnchor{measured(0.1), measured(0.6)}));

    // Starts from the consumed state, so there is an evaluation and a reason to forget. The
    // revision goes on from 2 to 3 and the cursor from 3 to 7.
    SearchAdaptationSession rebased = consumed;
    const CandidateTargetPlan moved = continuousPlan("t", 0.2, 0.4);
    EXPECT_TRUE(rebased.rebaseTarget(moved, 7));
    EXPECT_EQ(*rebased.target("t"), reanchored(moved, 3, 7, AdaptationEvaluationState::none, ""));

    // Unknown targets change nothing.
    const SearchAdaptationSession unchanged = session;
    // Each of the three calls reports an unknown id by returning false, and none of them creates a
    // state for it.
    EXPECT_FALSE(session.rebaseTarget(continuousPlan("x", 0.0, 1.0), 1));
    EXPECT_FALSE(session.consumeAndReanchor(continuousPlan("x", 0.0, 1.0),
                                            AdaptationEvaluationState::adapted, "r"));
    EXPECT_FALSE(session.setEvaluation("x", AdaptationEvaluationState::skipped, "r"));
    EXPECT_EQ(session, unchanged);
}

TEST(SearchAdaptationSession, EvidenceFollowsTheHeldObservationsAndKeepsTheReason) {
    SearchAdaptationSession session;
    session.begin({continuousPlan("t", 0.0, 1.0)});
    EXPECT_TRUE(session.ingestCheckpoint(checkpoint(1, 1, 2), fiveMatches()));
    EXPECT_TRUE(session.setEvaluation("t", AdaptationEvaluationState::skipped, "Out of range."));
    TargetAdaptationState expected = *session.target("t");
    expected.evaluation = AdaptationEvaluationState::skipped;
    expected.evaluationReason = "Out of range.";
    EXPECT_EQ(*session.target("t"), expected);

    // A checkpoint with no new votes still marks the held ones as evidence.
    EXPECT_TRUE(session.ingestCheckpoint(checkpoint(2, 0, 0), fiveMatches()));
    // Four observations from matches 1 and 2 are still held, so even an empty range turns skipped
    // into evidence. The reason text is left as it was.
    EXPECT_EQ(session.target("t")->evaluation, AdaptationEvaluationState::evidence);
    EXPECT_EQ(session.target("t")->evaluationReason, "Out of range.");

    // Once the votes are consumed, the evaluation stays until new ones arrive.
    EXPECT_TRUE(session.consumeAndReanchor(continuousPlan("t", 0.0, 0.5),
                                           AdaptationEvaluationState::adapted, ""));
    EXPECT_TRUE(session.ingestCheckpoint(checkpoint(3, 0, 0), fiveMatches()));
    // Nothing is held after consuming, so the same kind of empty checkpoint now leaves the
    // evaluation alone.
    EXPECT_EQ(session.target("t")->evaluation, AdaptationEvaluationState::adapted);
    // Consuming left the cursor at 2, so match 3 lies past it and its two votes are new evidence.
    EXPECT_TRUE(session.ingestCheckpoint(checkpoint(4, 3, 3), fiveMatches()));
    EXPECT_EQ(session.target("t")->evaluation, AdaptationEvaluationState::evidence);
}

} // namespace
} // namespace tonvik
