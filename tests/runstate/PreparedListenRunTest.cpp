/*
 * Drives a listening run from its batch of candidates to a result and checks the state along the
 * way. prepare pairs the batch, votes and Drop Both decide the matches, and the winners become
 * contenders. A bye then challenges a contender or meets Before; two or more contenders start a
 * tournament, whose winner can meet Before in the Baseline Match. Decided matches share one
 * history with rising sequence numbers, and checkpoints name ranges of those numbers. Sides depend
 * on the seed, so the tests read candidates from the run instead of assuming indices.
 */
#include "runstate/PreparedListenRun.h"

#include "tests/runstate/PreparedRunFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace tonvik {
namespace {

using fixture::batch;
using fixture::continuousPlan;
using fixture::kSeed;
using fixture::recordOf;
using fixture::valueOf;
using fixture::voteFor;
using fixture::voteSideAThroughFirstPass;
using Status = CandidateTargetValueStatus;

// Shared by the tests that leave the plans alone; the test that changes its plans builds its own
// list.
const std::vector<CandidateTargetPlan>& kPlans = fixture::onePlan();

// The fourth argument of prepare allows a bye for an odd batch. The fifth is true when a
// refinement joins an existing run, and keeps its history and contenders. An index of -1 means
// that there is no such candidate.
TEST(PreparedListenRun, PrepareFormsTheFirstPassOrRefusesAnUnpairableBatch) {
    PreparedListenRun run;
    ASSERT_TRUE(run.prepare(batch(4), kPlans, kSeed, false, false));
    EXPECT_EQ(run.totalMatchCount(), 2);
    EXPECT_EQ(run.currentMatchNumber(), 1);
    EXPECT_EQ(run.currentSide(), run.matches().front().startSide);
    EXPECT_EQ(run.preparedCandidateCount(), 4);
    EXPECT_EQ(run.reservedPoolChallengerIndex(), -1);
    ASSERT_EQ(run.beforeValues().size(), 1u);
    EXPECT_EQ(run.beforeValues()[0].status, Status::runBefore);

    EXPECT_FALSE(run.prepare(batch(3), kPlans, kSeed, false, false));
    EXPECT_FALSE(run.hasPreparedCandidates()) << "an odd batch without a bye clears the run";

    ASSERT_TRUE(run.prepare(batch(3), kPlans, kSeed, true, false));
    // Three candidates make one pair and one left over, so the bye must be on neither side of the
    // match.
    EXPECT_EQ(run.totalMatchCount(), 1);
    const ListenMatch& match = run.matches().front();
    const std::int32_t reserved = run.reservedPoolChallengerIndex();
    EXPECT_NE(reserved, -1);
    EXPECT_NE(reserved, match.candidateIndexA);
    EXPECT_NE(reserved, match.candidateIndexB);

    EXPECT_FALSE(run.prepare({}, kPlans, kSeed, true, false));
    // Two records would pair, so the candidate number 0 is what gets this batch refused.
    std::vector<CandidateRecord> unnumbered = batch(2);
    unnumbered[1].candidateNumber = 0;
    EXPECT_FALSE(run.prepare(unnumbered, kPlans, kSeed, false, false));
    EXPECT_FALSE(run.hasPreparedCandidates());
}

// Contenders are listed in the order in which they won, and the first two of that list meet as A
// and B in the opening tournament match.
TEST(PreparedListenRun, AFirstPassWithTwoWinnersStartsTheTournamentByItself) {
    PreparedListenRun run;
    ASSERT_TRUE(run.prepare(batch(4), kPlans, kSeed, false, false));
    const std::vector<std::int32_t> winners = voteSideAThroughFirstPass(run);
    EXPECT_EQ(run.tournamentCandidateIndices(), winners);
    EXPECT_TRUE(run.firstPassComplete());
    EXPECT_EQ(run.completedIterationCount(), 1);
    EXPECT_TRUE(run.tournamentActive());
    EXPECT_EQ(run.tournamentRoundNumber(), 1);
    EXPECT_EQ(run.currentTournamentMatchIndexA(), winners[0]);
    EXPECT_EQ(run.currentTournamentMatchIndexB(), winners[1]);
    ASSERT_EQ(run.adaptationCheckpoints().size(), 1u);
    // Checkpoint 1 covers sequences 1 to 2, the two matches of the pass. The tournament has
    // started but has no decided match, so it adds no checkpoint yet.
    EXPECT_EQ(run.adaptationCheckpoints()[0],
              (SearchAdaptationCheckpoint{1, SearchAdaptationCheckpointKind::firstPass, 1, 2}));
    ASSERT_EQ(run.history().size(), 2u);
    const ListenMatchHistoryEntry& first = run.history()[0];
    EXPECT_EQ(first.kind, ListenMatchKind::firstPass);
    EXPECT_EQ(first.chosenCandidateIndex, winners[0]);
    // Outcomes are kept per participant: 1 for the chosen one, 0 for the rejected one, and -1 for
    // both after Drop Both. Side A won here, so participant A is winners[0].
    EXPECT_EQ(first.participantA.outcome, 1);
    EXPECT_EQ(first.participantB.outcome, 0);
    EXPECT_EQ(first.participantA.values, run.candidateRecords()[winners[0]].values);
}

// A tournament needs two contenders. One contender can go on to the Baseline Match; with none
// there is nobody to set against Before, and the completion route tells the two endings apart.
TEST(PreparedListenRun, OneWinnerOrNoneStartsNoTournament) {
    PreparedListenRun run;
    ASSERT_TRUE(run.prepare(batch(4), kPlans, kSeed, false, false));
    ASSERT_TRUE(run.dropBoth());
    voteFor(run, run.currentMatchIndexB());
    EXPECT_EQ(run.tournamentCandidateCount(), 1);
    EXPECT_FALSE(run.tournamentActive());
    EXPECT_EQ(run.completionRoute(), ListenRunCompletionRoute::singleContender);
    EXPECT_TRUE(run.baselineMatchAvailable());
    EXPECT_EQ(run.baselineMatchCandidateIndex(), run.tournamentCandidateIndices()[0]);
    EXPECT_EQ(run.history()[0].decision, ListenMatchDecision::bothDropped);
    EXPECT_EQ(run.history()[0].participantA.outcome, -1);
    EXPECT_EQ(run.history()[0].participantB.outcome, -1);

    // Preparing again with the last argument false starts afresh, so the contender of the first
    // half does not count here.
    ASSERT_TRUE(run.prepare(batch(2), kPlans, kSeed, false, false));
    ASSERT_TRUE(run.dropBoth());
    EXPECT_EQ(run.completionRoute(), ListenRunCompletionRoute::noContender);
    EXPECT_FALSE(run.baselineMatchAvailable());
}

TEST(PreparedListenRun, TheByeChallengesTheFarthestContenderAfterThePass) {
    PreparedListenRun run;
    ASSERT_TRUE(run.prepare(batch(3), kPlans, kSeed, true, false));
    const std::int32_t reserved = run.reservedPoolChallengerIndex();
    const std::int32_t winner = run.currentMatchIndexA();
    voteFor(run, winner);

    // The pass is over: one pool challenge against the only contender follows.
    ASSERT_TRUE(run.hasActiveMatch());
    EXPECT_TRUE(run.poolChallengeActive());
    EXPECT_EQ(run.totalMatchCount(), 2);
    // Winning the pass match does not complete the iteration while the bye still has to play. The
    // count rises and the checkpoint is written after the challenge, which is why that checkpoint
    // reaches sequence 2: match 1 is the pass, match 2 the challenge.
    EXPECT_EQ(run.completedIterationCount(), 0);
    voteFor(run, reserved);
    EXPECT_EQ(run.history().back().kind, ListenMatchKind::poolChallenge);
    EXPECT_EQ(run.tournamentCandidateIndices(), std::vector<std::int32_t>{reserved})
        << "the challenger takes the beaten contender's place";
    EXPECT_EQ(run.completedIterationCount(), 1);
    EXPECT_EQ(run.adaptationCheckpoints().back().lastMatchSequence, 2u);
    EXPECT_EQ(run.completionRoute(), ListenRunCompletionRoute::singleContender);

    // Drop Both in the challenge removes the contender too.
    ASSERT_TRUE(run.prepare(batch(3), kPlans, kSeed, true, false));
    voteFor(run, run.currentMatchIndexA());
    ASSERT_TRUE(run.poolChallengeActive());
    // The challenger does not enter the pool either, so one contender becomes none.
    ASSERT_TRUE(run.dropBoth());
    EXPECT_EQ(run.tournamentCandidateCount(), 0);
    EXPECT_EQ(run.completionRoute(), ListenRunCompletionRoute::noContender);
}

// Dropping the sole match leaves the bye nobody to challenge. The pass still counts as an
// iteration and gets its checkpoint, and the bye moves on to meet Before without a call to
// startBaselineMatch.
TEST(PreparedListenRun, AByeWithoutAContenderGoesStraightToTheBaselineMatch) {
    PreparedListenRun run;
    ASSERT_TRUE(run.prepare(batch(3), kPlans, kSeed, true, false));
    const std::int32_t reserved = run.reservedPoolChallengerIndex();
    ASSERT_TRUE(run.dropBoth());
    EXPECT_TRUE(run.baselineMatchActive());
    EXPECT_EQ(run.baselineMatchCandidateIndex(), reserved);
    EXPECT_EQ(run.completionRoute(), ListenRunCompletionRoute::reservedBaseline);
    EXPECT_EQ(run.completedIterationCount(), 1);
    EXPECT_EQ(run.adaptationCheckpoints().size(), 1u);
    EXPECT_EQ(run.currentCandidateIndex(), -1) << "Before is heard first";

    // A single exhausted candidate meets Before at once; the route says so before any pass.
    ASSERT_TRUE(run.prepare(batch(1), kPlans, kSeed, true, false));
    // No match was paired and none was decided, so the Baseline Match is open while the iteration
    // count is still 0.
    EXPECT_TRUE(run.baselineMatchActive());
    EXPECT_EQ(run.completionRoute(), ListenRunCompletionRoute::reservedBaseline);
    EXPECT_EQ(run.completedIterationCount(), 0);
}

// A first pass of ten candidates won in a chosen order leaves contenders in that order.
PreparedListenRun runWithContenders(std::int32_t contenders) {
    PreparedListenRun run;
    // Two candidates per contender: five contenders need ten candidates in five matches, with one
    // winner from each. For two or more contenders the returned run already has its tournament
    // open, because the pass starts it on completion.
    EXPECT_TRUE(run.prepare(batch(static_cast<std::uint64_t>(2 * contenders)), kPlans, kSeed, false,
                            false));
    voteSideAThroughFirstPass(run);
    return run;
}

// The queue starts as c0 c1 c2 c3 c4. After c0 beats c1 it is c2 c3 c4 c0, with c1 gone. After c2
// beats c3 it is c4 c0 c2 c3, since winner and loser both go to the back. c4 is then alone in
// round 1, takes the bye and opens round 2 against c0.
TEST(PreparedListenRun, FiveContendersLoseAtOnceOrGetASecondChanceByFieldSize) {
    PreparedListenRun run = runWithContenders(5);
    const std::vector<std::int32_t> c = run.tournamentCandidateIndices();
    ASSERT_EQ(c.size(), 5u);
    ASSERT_TRUE(run.tournamentActive());

    voteFor(run, c[0]); // A beats B in a field of five: B is out
    EXPECT_EQ(run.tournamentEliminatedCandidateIndices(), std::vector<std::int32_t>{c[1]});
    EXPECT_EQ(run.tournamentMatchNumber(), 2);
    voteFor(run, c[2]); // C beats D in a field of four: D gets its second chance
    EXPECT_EQ(run.tournamentEliminatedCandidateIndices().size(), 1u);
    EXPECT_EQ(run.tournamentByeCandidateIndices(), std::vector<std::int32_t>{c[4]});
    EXPECT_EQ(run.tournamentRoundNumber(), 2);
    EXPECT_EQ(run.tournamentMatchNumber(), 1);
    EXPECT_EQ(run.currentTournamentMatchIndexA(), c[4]) << "the bye entry plays first";
    EXPECT_EQ(run.currentTournamentMatchIndexB(), c[0]);
    // c4, c0, c2 and c3 are still in; a second chance does not lower the count, an elimination
    // does.
    EXPECT_EQ(run.tournamentActiveCandidateCount(), 4);
    EXPECT_EQ(run.history().back().kind, ListenMatchKind::tournament);
}

// With two contenders the first loss is forgiven, so the same pair meets again and the second loss
// eliminates c1. An eliminated contender also leaves the contender list, which ends with the
// winner alone.
TEST(PreparedListenRun, TwoContendersMeetAgainAfterASecondChance) {
    PreparedListenRun run = runWithContenders(2);
    const std::vector<std::int32_t> c = run.tournamentCandidateIndices();
    const std::size_t historyBefore = run.history().size();
    voteFor(run, c[0]);
    EXPECT_TRUE(run.tournamentActive());
    EXPECT_EQ(run.currentTournamentMatchIndexA(), c[0]);
    EXPECT_EQ(run.currentTournamentMatchIndexB(), c[1]);
    voteFor(run, c[0]);
    EXPECT_EQ(run.tournamentResult(), TournamentResult::winnerDecided);
    EXPECT_EQ(run.tournamentWinnerCandidateIndex(), c[0]);
    EXPECT_TRUE(run.tournamentCompletionPromptVisible());
    EXPECT_EQ(run.tournamentEliminatedCandidateIndices(), std::vector<std::int32_t>{c[1]});
    EXPECT_EQ(run.tournamentCandidateIndices(), std::vector<std::int32_t>{c[0]});
    const SearchAdaptationCheckpoint& checkpoint = run.adaptationCheckpoints().back();
    EXPECT_EQ(checkpoint.kind, SearchAdaptationCheckpointKind::tournament);
    // Sequences count from 1 across the whole run. The pass took 1 and 2, so the two tournament
    // matches are 3 and 4, and the checkpoint leaves the pass out.
    EXPECT_EQ(checkpoint.firstMatchSequence, historyBefore + 1);
    EXPECT_EQ(checkpoint.lastMatchSequence, historyBefore + 2);
    // Dismissing works once: the second call finds no prompt and returns false. The decided result
    // is not reopened by it, so a vote is refused as well.
    EXPECT_TRUE(run.dismissTournamentCompletionPrompt());
    EXPECT_FALSE(run.dismissTournamentCompletionPrompt());
    EXPECT_FALSE(run.voteCurrentCandidate()) << "no phase takes a vote now";
}

TEST(PreparedListenRun, DropBothInASmallFieldAsksFirst) {
    // Three entries: the drop is only pending; after confirming, the third wins unheard.
    PreparedListenRun three = runWithContenders(3);
    const std::vector<std::int32_t> c = three.tournamentCandidateIndices();
    ASSERT_TRUE(three.dropBoth());
    // The value names the kind of confirmation, not the number of entries: 2 with three entries
    // left, 1 with two, and 0 when nothing is pending.
    EXPECT_EQ(three.pendingTournamentDropConfirmation(), 2);
    EXPECT_EQ(three.tournamentActiveCandidateCount(), 3);
    EXPECT_FALSE(three.voteCurrentCandidate()) << "a vote waits for the confirmation";
    // Cancelling clears the pending drop and leaves the field as it was, so the drop has to be
    // asked for again before it can be confirmed.
    EXPECT_TRUE(three.cancelTournamentDropBoth());
    EXPECT_FALSE(three.cancelTournamentDropBoth());
    ASSERT_TRUE(three.dropBoth());
    const std::size_t historyBefore = three.history().size();
    ASSERT_TRUE(three.confirmTournamentDropBoth());
    // The dropped pair makes one history entry. The third contender wins without a match, so no
    // second entry appears.
    EXPECT_EQ(three.history().size(), historyBefore + 1);
    EXPECT_EQ(three.tournamentResult(), TournamentResult::winnerDecided);
    EXPECT_EQ(three.tournamentWinnerCandidateIndex(), c[2]);
    EXPECT_EQ(three.tournamentEliminatedCandidateIndices(),
              (std::vector<std::int32_t>{c[0], c[1]}));
    EXPECT_FALSE(three.confirmTournamentDropBoth());

    // Two entries: the confirmed drop leaves no result.
    PreparedListenRun two = runWithContenders(2);
    ASSERT_TRUE(two.dropBoth());
    EXPECT_EQ(two.pendingTournamentDropConfirmation(), 1);
    ASSERT_TRUE(two.confirmTournamentDropBoth());
    // noResult means that the tournament ended without a winner. It differs from
    // TournamentResult::none, which is what a tournament broken off for refinement reports.
    EXPECT_EQ(two.tournamentResult(), TournamentResult::noResult);
    EXPECT_EQ(two.tournamentWinnerCandidateIndex(), -1);
    EXPECT_FALSE(two.baselineMatchAvailable());

    // Four entries: dropped at once.
    PreparedListenRun four = runWithContenders(4);
    ASSERT_TRUE(four.dropBoth());
    // Dropping two of four still leaves a pair to play, so nothing has to be confirmed and c0 and
    // c1 go straight away.
    EXPECT_EQ(four.pendingTournamentDropConfirmation(), 0);
    EXPECT_EQ(four.tournamentActiveCandidateCount(), 2);
}

// A vote here records nothing by itself. It sets a pending selection, which
// confirmBaselineMatchSelection turns into a result and a history entry, and which
// continueBaselineMatch clears. Before is heard first, on side 0.
TEST(PreparedListenRun, TheBaselineMatchHoldsItsSelectionUntilConfirmed) {
    PreparedListenRun run = runWithContenders(2);
    const std::int32_t winner = run.tournamentCandidateIndices()[0];
    voteFor(run, winner);
    voteFor(run, winner);
    ASSERT_TRUE(run.startBaselineMatch());
    EXPECT_FALSE(run.tournamentCompletionPromptVisible());
    const std::size_t historyBefore = run.history().size();

    // Before is heard: a vote selects Before, and the selection holds the sides.
    EXPECT_EQ(run.currentCandidateIndex(), -1);
    ASSERT_TRUE(run.voteCurrentCandidate());
    EXPECT_EQ(run.baselineMatchPendingSelection(), BaselineMatchSelection::before);
    EXPECT_TRUE(run.baselineMatchConclusionPromptVisible());
    EXPECT_EQ(run.history().size(), historyBefore) << "nothing is recorded before confirming";
    // The toggle is ignored while a selection is pending, so the side stays 0. A repeated vote is
    // accepted but changes nothing, and Drop Both is refused until the selection is confirmed or
    // cleared.
    run.toggleCurrentCandidate();
    EXPECT_EQ(run.currentSide(), 0);
    ASSERT_TRUE(run.voteCurrentCandidate());
    EXPECT_EQ(run.baselineMatchPendingSelection(), BaselineMatchSelection::before);
    EXPECT_FALSE(run.dropBoth());

    // Continue listening, then choose again and confirm.
    ASSERT_TRUE(run.continueBaselineMatch());
    EXPECT_FALSE(run.baselineMatchConclusionPromptVisible());
    // Continuing removed the selection, so there is nothing to confirm until another vote is cast.
    EXPECT_FALSE(run.confirmBaselineMatchSelection());
    ASSERT_TRUE(run.voteCurrentCandidate());
    ASSERT_TRUE(run.confirmBaselineMatchSelection());
    EXPECT_EQ(run.baselineMatchResult(), BaselineMatchResult::beforeKept);
    const ListenMatchHistoryEntry& entry = run.history().back();
    EXPECT_EQ(entry.kind, ListenMatchKind::baseline);
    // Before has no candidate index, so the entry stores -1 as chosen. participantKind is what
    // marks participant A as Before, and its values are those the run holds for Before.
    EXPECT_EQ(entry.chosenCandidateIndex, -1);
    EXPECT_EQ(entry.rejectedCandidateIndex, winner);
    EXPECT_EQ(entry.participantA.participantKind, kParticipantBefore);
    EXPECT_EQ(entry.participantA.outcome, 1);
    EXPECT_EQ(entry.participantA.values, run.beforeValues());
    EXPECT_EQ(entry.participantB.outcome, 0);
    // The checkpoint id is taken from the checkpoint itself, so the comparison tests just the kind
    // and the range. A Baseline Match is one match, so its range starts and ends at the same
    // sequence.
    EXPECT_EQ(run.adaptationCheckpoints().back(),
              (SearchAdaptationCheckpoint{run.adaptationCheckpoints().back().checkpointId,
                                          SearchAdaptationCheckpointKind::baseline, entry.sequence,
                                          entry.sequence}));

    // Started again, the candidate can be chosen, or both dropped.
    ASSERT_TRUE(run.startBaselineMatch());
    // The restarted match begins with Before again, so one toggle brings up the candidate.
    run.toggleCurrentCandidate();
    ASSERT_TRUE(run.voteCurrentCandidate());
    ASSERT_TRUE(run.confirmBaselineMatchSelection());
    EXPECT_TRUE(run.baselineMatchCandidateApplyReady());
    EXPECT_EQ(run.history().back().chosenCandidateIndex, winner);
    ASSERT_TRUE(run.startBaselineMatch());
    // Drop Both is accepted here because no selection is pending, and it is recorded at once
    // without a confirmation.
    ASSERT_TRUE(run.dropBoth());
    EXPECT_EQ(run.baselineMatchResult(), BaselineMatchResult::bothDropped);
    EXPECT_EQ(run.history().back().decision, ListenMatchDecision::bothDropped);
}

TEST(PreparedListenRun, VotesGoToTheBaselineMatchFirstThenTheTournamentThenTheFirstPass) {
    // A single contender with matches still listed: the running Baseline Match takes the vote.
    PreparedListenRun run;
    ASSERT_TRUE(run.prepare(batch(3), kPlans, kSeed, true, false));
    ASSERT_TRUE(run.dropBoth()); // no contender: the bye meets Before at once
    ASSERT_TRUE(run.baselineMatchActive());
    run.toggleCurrentCandidate();
    ASSERT_TRUE(run.voteCurrentCandidate());
    EXPECT_EQ(run.baselineMatchPendingSelection(), BaselineMatchSelection::candidate);
    // The one entry is the dropped pass match; the vote in the Baseline Match is still waiting for
    // its confirmation.
    EXPECT_EQ(run.history().size(), 1u);

    // While a tournament runs, a vote is a tournament match.
    PreparedListenRun tournament = runWithContenders(2);
    ASSERT_TRUE(tournament.voteCurrentCandidate());
    EXPECT_EQ(tournament.history().back().kind, ListenMatchKind::tournament);

    // Otherwise the first pass takes it.
    PreparedListenRun firstPass;
    ASSERT_TRUE(firstPass.prepare(batch(4), kPlans, kSeed, false, false));
    ASSERT_TRUE(firstPass.voteCurrentCandidate());
    EXPECT_EQ(firstPass.history().back().kind, ListenMatchKind::firstPass);
}

// With no tournament the call returns false. A running one is closed with a checkpoint over what
// was played, its result goes back to none, and the contenders stay so that a new tournament can
// be started.
TEST(PreparedListenRun, BreakingForRefinementClosesARunningTournament) {
    PreparedListenRun none;
    EXPECT_FALSE(none.breakTournamentForRefinement());

    PreparedListenRun running = runWithContenders(4);
    voteFor(running, running.currentTournamentMatchIndexA());
    const std::size_t checkpoints = running.adaptationCheckpoints().size();
    ASSERT_TRUE(running.breakTournamentForRefinement());
    EXPECT_EQ(running.adaptationCheckpoints().size(), checkpoints + 1);
    EXPECT_EQ(running.adaptationCheckpoints().back().kind,
              SearchAdaptationCheckpointKind::tournament);
    EXPECT_EQ(running.tournamentResult(), TournamentResult::none);
    EXPECT_EQ(running.tournamentCandidateCount(), 4) << "the contenders stay";
    EXPECT_TRUE(running.tournamentAvailable());

    PreparedListenRun decided = runWithContenders(2);
    voteFor(decided, decided.currentTournamentMatchIndexA());
    voteFor(decided, decided.currentTournamentMatchIndexA());
    const std::size_t decidedCheckpoints = decided.adaptationCheckpoints().size();
    ASSERT_TRUE(decided.breakTournamentForRefinement());
    // The checkpoint was already written when the winner was decided. Breaking still succeeds, but
    // a second checkpoint would cover the same matches twice.
    EXPECT_EQ(decided.adaptationCheckpoints().size(), decidedCheckpoints);
}

// The finished pass has opened a tournament by itself, so it is broken off before the refined
// batch is prepared. The new batch is numbered from 5 so that it does not repeat the four
// candidates already in the run.
TEST(PreparedListenRun, ARefinementKeepsHistoryContendersAndSequences) {
    PreparedListenRun run = runWithContenders(2);
    ASSERT_TRUE(run.breakTournamentForRefinement());
    const std::vector<std::int32_t> contenders = run.tournamentCandidateIndices();
    const std::uint64_t nextSequence = run.currentDecisionIdentity();
    ASSERT_TRUE(run.prepare(batch(2, 5), kPlans, kSeed + 1, false, true));
    EXPECT_EQ(run.history().size(), 2u);
    EXPECT_EQ(run.currentDecisionIdentity(), nextSequence);
    EXPECT_EQ(run.tournamentCandidateIndices(), contenders);
    // Contenders and history refer to records by index, so the two new records go after the four
    // old ones. Moving the old ones would make those indices name other candidates.
    EXPECT_EQ(run.candidateRecords().size(), 6u) << "earlier records keep their slots";
    voteFor(run, run.currentMatchIndexA());
    EXPECT_TRUE(run.tournamentActive()) << "three contenders now";
    // Two earlier contenders and the winner of the one new match make three.
    EXPECT_EQ(run.tournamentActiveCandidateCount(), 3);
    EXPECT_EQ(run.completedIterationCount(), 2);
}

// Five candidates give two matches and a bye. The match being heard must survive an extension
// unchanged, while the later match and the bye may be paired anew.
TEST(PreparedListenRun, ExtendingAnOpenPassRepairsWhatIsStillToPlay) {
    PreparedListenRun run;
    ASSERT_TRUE(run.prepare(batch(5), kPlans, kSeed, true, false));
    const ListenMatch active = run.matches()[0];
    const std::int32_t oldBye = run.reservedPoolChallengerIndex();
    ASSERT_NE(oldBye, -1);

    // A record that repeats an existing id or number is refused and changes nothing.
    const PreparedListenRun before = run;
    // Without the repeated id this record would fit: the later pair, the bye and the newcomer make
    // four. The refusal therefore comes from the repeat, and the same holds for the number below.
    std::vector<CandidateRecord> repeated = batch(1, 6);
    repeated[0].candidateId = 2;
    EXPECT_FALSE(run.extendUnfinishedIteration(repeated, kPlans, false));
    std::vector<CandidateRecord> renumbered = batch(1, 6);
    renumbered[0].candidateNumber = 3;
    EXPECT_FALSE(run.extendUnfinishedIteration(renumbered, kPlans, false));
    EXPECT_EQ(run.matches(), before.matches());

    // Three new ones join the later match and the former bye: six to pair, no bye.
    ASSERT_TRUE(run.extendUnfinishedIteration(batch(3, 6), kPlans, false));
    EXPECT_EQ(run.matches()[0], active);
    // The active match stays, and the two from the later match, the former bye and the three new
    // candidates make three more, so four in total.
    EXPECT_EQ(run.totalMatchCount(), 4);
    EXPECT_EQ(run.reservedPoolChallengerIndex(), -1);
    EXPECT_EQ(run.preparedCandidateCount(), 8);
    std::vector<std::int32_t> paired;
    // Starting at 1 skips the active match. Comparing the sorted indices with 0 to 7 less the
    // active pair finds a candidate that was left out as well as one that was paired twice.
    for (std::size_t m = 1; m < run.matches().size(); ++m) {
        paired.push_back(run.matches()[m].candidateIndexA);
        paired.push_back(run.matches()[m].candidateIndexB);
    }
    std::sort(paired.begin(), paired.end());
    std::vector<std::int32_t> expected{0, 1, 2, 3, 4, 5, 6, 7};
    std::erase(expected, active.candidateIndexA);
    std::erase(expected, active.candidateIndexB);
    EXPECT_EQ(paired, expected);

    // Not while a tournament runs.
    PreparedListenRun tournament = runWithContenders(2);
    // The pass behind a running tournament is complete, so there is no unfinished iteration to
    // extend.
    EXPECT_FALSE(tournament.extendUnfinishedIteration(batch(2, 10), kPlans, false));
}

TEST(PreparedListenRun, BeforeNamesItsPillOnlyWhenTheRunItselfIsBefore) {
    // Before stands on the value of pill-2 (and of the later pill-3: the first pill wins).
    std::vector<CandidateTargetPlan> plans{
        fixture::discretePlan("d", {{0.2, 1}, {0.6, 1}, {0.6, 2}}, 0.6),
        continuousPlan("c", 0.0, 1.0, 0.5)};
    PreparedListenRun run;
    // With false the Before values are built afresh from the plans; with true the existing ones
    // are kept and just the missing targets are added.
    run.refreshBeforeTruth(plans, false);
    ASSERT_EQ(run.beforeValues().size(), 2u);
    EXPECT_EQ(run.beforeValues()[0].pillId, "pill-2");
    EXPECT_EQ(run.beforeValues()[0].status, Status::runBefore);
    EXPECT_EQ(run.beforeValues()[0].value, plans[0].before);
    EXPECT_EQ(run.beforeValues()[1].pillId, std::nullopt);
    EXPECT_EQ(run.beforeValues()[1].status, Status::runBefore);

    // Kept values stay as they were; a target that joins later is Before unconfirmed, without
    // a pill, even on a pill's value.
    const CandidateTargetValue kept = run.beforeValues()[0];
    plans.push_back(fixture::discretePlan("e", {{0.3, 1}}, 0.3));
    // 0.2 is the value of the first pill, so a recomputed Before would change both value and pill.
    // Staying equal to kept shows that the stored entry was not touched.
    plans[0].before = fixture::measured(0.2);
    run.refreshBeforeTruth(plans, true);
    ASSERT_EQ(run.beforeValues().size(), 3u);
    EXPECT_EQ(run.beforeValues()[0], kept);
    EXPECT_EQ(run.beforeValues()[2].targetId, "e");
    EXPECT_EQ(run.beforeValues()[2].status, Status::unconfirmed);
    EXPECT_EQ(run.beforeValues()[2].pillId, std::nullopt);
}

// A checkpoint whose range holds no recorded match is stored as 0 to 0. Sequences start at 1, so 0
// cannot be mistaken for a match.
TEST(PreparedListenRun, CheckpointsCoverOnlyRecordedMatches) {
    PreparedListenRun run;
    run.appendCheckpoint(SearchAdaptationCheckpointKind::firstPass, 1);
    EXPECT_EQ(run.adaptationCheckpoints().back(),
              (SearchAdaptationCheckpoint{1, SearchAdaptationCheckpointKind::firstPass, 0, 0}));
    ASSERT_TRUE(run.prepare(batch(2), kPlans, kSeed, false, false));
    ASSERT_TRUE(run.voteCurrentCandidate());
    // The sole recorded match has sequence 1 and the requested start is 5, so the range is empty.
    // The last sequence of the run itself stays 1.
    run.appendCheckpoint(SearchAdaptationCheckpointKind::tournament, 5);
    EXPECT_EQ(run.adaptationCheckpoints().back().firstMatchSequence, 0u);
    EXPECT_EQ(run.adaptationCheckpoints().back().lastMatchSequence, 0u);
    EXPECT_EQ(run.lastMatchSequence(), 1u);
}

// One match and a bye leave a single contender, who is challenged at once. The bye is not in the
// contender list while it challenges, so it cannot be discarded from there.
TEST(PreparedListenRun, DiscardingTheChallengedContenderFindsTheByeAnotherWay) {
    PreparedListenRun run;
    ASSERT_TRUE(run.prepare(batch(3), kPlans, kSeed, true, false));
    const std::int32_t reserved = run.reservedPoolChallengerIndex();
    const std::int32_t winner = run.currentMatchIndexA();
    voteFor(run, winner);
    ASSERT_TRUE(run.poolChallengeActive());
    EXPECT_FALSE(run.discardTournamentPoolCandidate(reserved)) << "not a contender";
    ASSERT_TRUE(run.discardTournamentPoolCandidate(winner));
    // No contender is left to challenge: the bye meets Before, and the pass is complete.
    EXPECT_FALSE(run.poolChallengeActive());
    EXPECT_TRUE(run.baselineMatchActive());
    EXPECT_EQ(run.baselineMatchCandidateIndex(), reserved);
    // Losing the last opponent closes the pass just as a decided challenge would, so the iteration
    // is counted even though no challenge was decided.
    EXPECT_EQ(run.completedIterationCount(), 1);
}

// A copy can serve as a snapshot: the vote takes the run from two history entries to three while
// saved keeps two, and assigning it back restores the earlier history with the tournament still
// open.
TEST(PreparedListenRun, ACopyIsIndependentOfTheRunItCameFrom) {
    PreparedListenRun run = runWithContenders(2);
    const PreparedListenRun saved = run;
    voteFor(run, run.currentTournamentMatchIndexA());
    EXPECT_NE(run.history().size(), saved.history().size());
    run = saved;
    EXPECT_EQ(run.history(), saved.history());
    EXPECT_TRUE(run.tournamentActive());
}

} // namespace
} // namespace tonvik
