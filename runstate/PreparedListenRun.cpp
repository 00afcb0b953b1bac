/*
 * Drives a listening run through its first pass of paired matches and records the outcome of every
 * decision. Candidates, contenders and matches refer to each other by slot index, which is the
 * candidate number minus one, so the record list must keep that order. Preparing pairs the
 * records; each vote or drop then records its decision, updates the contenders and advances. Once
 * the pairs are played, a reserved odd candidate challenges a contender or, with none available,
 * meets Before. Closing the pass writes a checkpoint over its match sequences and starts the
 * tournament if at least two contenders remain.
 */
#include "runstate/PreparedListenRun.h"

#include "candidates/CandidateDistance.h"
#include "candidates/CandidatePairer.h"
#include "model/TargetSearchSetup.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <set>

namespace tonvik {

namespace {

// Multiplied by the challenger's one-based index and XORed into the run seed. The factor is odd,
// so different challengers in one run get different pairing seeds, while the same run state always
// gives the same one.
constexpr std::uint64_t kPoolChallengeSeedStep = 0x9e3779b97f4a7c15ULL;

// Candidate number 1 lives in slot 0. Callers must already have ruled out numbers below 1, since 0
// would give -1, the value used here for no candidate.
std::int32_t indexOfNumber(std::int32_t candidateNumber) {
    return candidateNumber - 1;
}

} // namespace

// Going through clear gives even a new run its own history revision instead of the member default
// of 0.
PreparedListenRun::PreparedListenRun() {
    clear();
}

void PreparedListenRun::historyChanged() {
    // One counter for every run, so two histories that differ never share a revision.
    static std::atomic<std::uint64_t> revisions{0};
    // The atomic pre-increment returns the value it made, so runs changed on different threads
    // still draw distinct revisions, the first being 1.
    historyRevision_ = ++revisions;
}

void PreparedListenRun::clear() {
    resetTournament();
    tournamentEliminated_.clear();
    matches_.clear();
    candidateRecords_.clear();
    targetPlans_.clear();
    tournamentCandidates_.clear();
    history_.clear();
    historyRevisions_.clear();
    // An emptied history is a changed history, so it takes a new revision and anything cached
    // under the old one no longer matches.
    historyChanged();
    adaptationCheckpoints_.clear();
    beforeValues_.clear();
    preparedCandidateCount_ = 0;
    currentMatchIndex_ = 0;
    completedIterationCount_ = 0;
    currentSide_ = 0;
    baselineMatchResult_ = BaselineMatchResult::none;
    baselineMatchPendingSelection_ = BaselineMatchSelection::none;
    baselineMatchConclusionPromptVisible_ = false;
    reservedBaselineCandidateIndex_ = -1;
    reservedPoolChallengerIndex_ = -1;
    poolChallengeOpponentPosition_ = -1;
    seed_ = 0;
    // Sequences start at 1, which leaves 0 free to mean that no sequence is set, as in
    // iterationFirstSequence_ once an iteration is closed.
    nextMatchSequence_ = 1;
    nextCheckpointId_ = 1;
    iterationFirstSequence_ = 1;
    preparedSetFirstSequence_ = 1;
    tournamentFirstSequence_ = 0;
    beforeAuditionRevision_ = 1;
    candidateSearchExhausted_ = false;
    tournamentCompletionPromptVisible_ = false;
}

// Sets up a new iteration: saves what may carry over, clears everything, restores the saved part
// if asked, then stores the records and pairs them. The arguments must not refer to this run's own
// record or plan lists, because those are emptied before the arguments are read. True means that a
// match or a baseline match is ready to be played.
bool PreparedListenRun::prepare(const std::vector<CandidateRecord>& records,
                                const std::vector<CandidateTargetPlan>& plans, std::uint64_t seed,
                                bool candidateSearchExhausted, bool preserveHistory) {
    // Tested before anything is moved out, so an empty list leaves the run untouched.
    if (records.empty()) {
        return false;
    }
    // Everything worth preserving has to leave the members before clear wipes them. When the
    // history is not preserved, these locals are simply dropped at the end.
    std::vector<std::int32_t> contenders = std::move(tournamentCandidates_);
    std::vector<std::int32_t> eliminated = std::move(tournamentEliminated_);
    std::vector<ListenMatchHistoryEntry> history = std::move(history_);
    std::vector<std::uint64_t> historyRevisions = std::move(historyRevisions_);
    const std::uint64_t historyRevision = historyRevision_;
    std::vector<SearchAdaptationCheckpoint> checkpoints = std::move(adaptationCheckpoints_);
    const std::int32_t completedIterations = completedIterationCount_;
    std::vector<CandidateRecord> existingRecords = std::move(candidateRecords_);
    std::vector<CandidateTargetValue> before = std::move(beforeValues_);
    const std::uint64_t nextSequence = nextMatchSequence_;
    const std::uint64_t nextCheckpoint = nextCheckpointId_;
    const std::uint64_t beforeRevision = beforeAuditionRevision_;
    clear();
    if (preserveHistory) {
        tournamentCandidates_ = std::move(contenders);
        tournamentEliminated_ = std::move(eliminated);
        history_ = std::move(history);
        historyRevisions_ = std::move(historyRevisions);
        // The restored history is the same one, so it gets its old revision back in place of the
        // one clear drew. The shared counter is not wound back, so the next append still receives
        // a fresh value.
        historyRevision_ = historyRevision;
        adaptationCheckpoints_ = std::move(checkpoints);
        completedIterationCount_ = completedIterations;
        candidateRecords_ = std::move(existingRecords);
        beforeValues_ = std::move(before);
        nextMatchSequence_ = nextSequence;
        nextCheckpointId_ = nextCheckpoint;
        beforeAuditionRevision_ = beforeRevision;
    }
    // The plans always come from the new set, even in a preserved run, whereas older records stay
    // because history and contenders still point at their slots.
    targetPlans_ = plans;
    candidateSearchExhausted_ = candidateSearchExhausted;
    refreshBeforeTruth(plans, preserveHistory);
    seed_ = seed;

    for (const CandidateRecord& record : records) {
        if (record.candidateNumber < 1) {
            clear();
            return false;
        }
        const auto slot = static_cast<std::size_t>(record.candidateNumber);
        if (candidateRecords_.size() < slot) {
            candidateRecords_.resize(slot);
        }
        // Stores by number, not by arrival order. With four records kept and new numbers 5 and 6,
        // the list grows to six and slots 4 and 5 are filled; a skipped number leaves a default
        // record in its slot.
        candidateRecords_[slot - 1] = record;
    }

    // A bye is allowed only for an odd count when the search can supply no more candidates. Five
    // records with an exhausted search may leave one over; five without it may not.
    const bool allowBye = candidateSearchExhausted && records.size() % 2 == 1;
    const CandidatePairing pairing = CandidatePairer::pairExact(records, plans, seed, allowBye);
    // Two or more records that yield neither a pair nor a bye cannot start a pass.
    if (records.size() >= 2 && pairing.pairs.empty() && pairing.byeIndex < 0) {
        clear();
        return false;
    }
    for (const CandidatePair& pair : pairing.pairs) {
        // The pairer answers with positions in the given records, which need not equal slots, so
        // each is translated through its candidate number. The closing false marks an ordinary
        // match, not a pool challenge.
        matches_.push_back(
            {indexOfNumber(records[static_cast<std::size_t>(pair.indexA)].candidateNumber),
             indexOfNumber(records[static_cast<std::size_t>(pair.indexB)].candidateNumber),
             pair.distance, pair.startSide, false});
    }
    if (pairing.byeIndex >= 0) {
        reservedPoolChallengerIndex_ =
            indexOfNumber(records[static_cast<std::size_t>(pairing.byeIndex)].candidateNumber);
    } else if (records.size() == 1 && candidateSearchExhausted) {
        // A lone record has no partner. With the search exhausted it is reserved, to challenge a
        // contender kept from earlier iterations or else to meet Before.
        reservedPoolChallengerIndex_ = indexOfNumber(records.front().candidateNumber);
    }
    preparedCandidateCount_ = static_cast<std::int32_t>(records.size());
    currentMatchIndex_ = 0;
    // Both marks take the sequence the next decision will get. This one is zeroed when the
    // iteration closes, while the prepared-set mark stays.
    iterationFirstSequence_ = nextMatchSequence_;
    preparedSetFirstSequence_ = nextMatchSequence_;

    if (!matches_.empty()) {
        currentSide_ = matches_.front().startSide;
        return true;
    }
    // With no ordinary pairs, only a reserved candidate can give the user something to decide.
    // Success shows either as an appended challenge or as a running baseline match.
    const std::size_t matchesBefore = matches_.size();
    beginReservedChallengeOrBaseline();
    return matches_.size() > matchesBefore || baselineMatchResult_ == BaselineMatchResult::running;
}

// Makes sure that each planned target has a Before value. With keepExisting, known targets keep
// theirs, even if the new plans omit them, and only missing ones are added; otherwise the list is
// rebuilt. A target repeated in the plans is added once, because the lookup finds the first
// addition.
void PreparedListenRun::refreshBeforeTruth(const std::vector<CandidateTargetPlan>& plans,
                                           bool keepExisting) {
    if (!keepExisting) {
        beforeValues_.clear();
    }
    for (const CandidateTargetPlan& plan : plans) {
        if (findCandidateTargetValue(beforeValues_, plan.targetId)) {
            continue;
        }
        CandidateTargetValue value;
        value.targetId = plan.targetId;
        value.value = plan.before;
        // A target that joins a run already under way is marked unconfirmed; only values set while
        // rebuilding the list count as the run's own Before.
        value.status = keepExisting ? CandidateTargetValueStatus::unconfirmed
                                    : CandidateTargetValueStatus::runBefore;
        if (!keepExisting) {
            if (const DiscreteSearchSetup* discrete = activeDiscreteSearchSetup(plan.searchSetup)) {
                for (const DiscreteValuePill& pill : discrete->pills) {
                    if (hostResolvedTargetValuesEqual(pill.value, plan.before, 0.0)) {
                        value.pillId = pill.id;
                        break;
                    }
                }
            }
        }
        beforeValues_.push_back(std::move(value));
    }
}

// Replaces the records and plans without touching matches, contenders or history. The new list
// must keep every candidate in its old slot, since matches and contenders hold plain indices into
// it.
void PreparedListenRun::updateCompatibleCandidateRecords(
    const std::vector<CandidateRecord>& records, const std::vector<CandidateTargetPlan>& plans) {
    candidateRecords_ = records;
    targetPlans_ = plans;
    refreshBeforeTruth(plans, true);
}

bool PreparedListenRun::validRecordIndex(std::int32_t candidateIndex) const {
    return candidateIndex >= 0 &&
           static_cast<std::size_t>(candidateIndex) < candidateRecords_.size();
}

// Returns a position in tournamentCandidates_, not a candidate index, or -1 if there is no
// contender, an index is invalid or no distance can be measured. The candidate and all contenders
// are measured together, so every distance uses the same dimensions.
std::int32_t PreparedListenRun::greatestDistancePoolOpponent(std::int32_t candidateIndex) const {
    if (!validRecordIndex(candidateIndex) || tournamentCandidates_.empty()) {
        return -1;
    }
    std::vector<CandidateRecord> measured;
    // The candidate goes in first, so the contender at position p is measured[p + 1] below.
    measured.push_back(candidateRecords_[static_cast<std::size_t>(candidateIndex)]);
    for (std::int32_t contender : tournamentCandidates_) {
        if (!validRecordIndex(contender)) {
            return -1;
        }
        measured.push_back(candidateRecords_[static_cast<std::size_t>(contender)]);
    }
    const CandidateDistanceDimensionSet dimensions =
        candidateDistanceDimensions(targetPlans_, measured);
    const std::vector<std::size_t> slots = candidatePlanValueSlots(targetPlans_);
    const CandidateDimensionValues first =
        candidateDimensionValues(targetPlans_, slots, dimensions, measured.front());
    std::int32_t bestPosition = -1;
    double bestDistance = -1.0;
    for (std::size_t position = 0; position < tournamentCandidates_.size(); ++position) {
        const std::optional<double> distance = candidateValueDistance(
            targetPlans_, dimensions, first,
            candidateDimensionValues(targetPlans_, slots, dimensions, measured[position + 1]));
        if (!distance) {
            continue;
        }
        // Starting from -1.0 lets a first distance of 0 win. Distances within the tolerance count
        // as ties and go to the smaller candidate index: contenders {4, 2}, both at 0.5, first
        // select position 0 and then position 1, because 2 is below 4.
        const bool farther = *distance > bestDistance + kArithmeticTolerance;
        const bool tiedAndSmaller =
            bestPosition >= 0 && std::abs(*distance - bestDistance) <= kArithmeticTolerance &&
            tournamentCandidates_[position] <
                tournamentCandidates_[static_cast<std::size_t>(bestPosition)];
        if (farther || tiedAndSmaller) {
            bestPosition = static_cast<std::int32_t>(position);
            bestDistance = *distance;
        }
    }
    return bestPosition;
}

// Gives the reserved candidate its next opponent. It appends at most one match, so callers detect
// a challenge by comparing the match count and a baseline match by its running state.
void PreparedListenRun::beginReservedChallengeOrBaseline() {
    const std::int32_t reserved = reservedPoolChallengerIndex_;
    if (reserved == -1) {
        return;
    }
    poolChallengeOpponentPosition_ = greatestDistancePoolOpponent(reserved);
    if (poolChallengeOpponentPosition_ == -1) {
        // No contender to challenge: the reserved candidate meets Before at once.
        reservedBaselineCandidateIndex_ = reserved;
        currentSide_ = 0;
        baselineMatchResult_ = BaselineMatchResult::running;
        return;
    }
    const std::int32_t opponent =
        tournamentCandidates_[static_cast<std::size_t>(poolChallengeOpponentPosition_)];
    const std::vector<CandidateRecord> pairRecords{
        candidateRecords_[static_cast<std::size_t>(reserved)],
        candidateRecords_[static_cast<std::size_t>(opponent)]};
    const std::uint64_t seed =
        seed_ ^ (static_cast<std::uint64_t>(reserved + 1) * kPoolChallengeSeedStep);
    const CandidatePairing pairing =
        CandidatePairer::pairExact(pairRecords, targetPlans_, seed, false);
    if (pairing.pairs.empty()) {
        return;
    }
    const CandidatePair& pair = pairing.pairs.front();
    // The pairer saw only two records, so its indices are 0 or 1 and it may have swapped them.
    // This table turns them back into slots.
    const std::int32_t sides[2] = {reserved, opponent};
    matches_.push_back(
        {sides[pair.indexA], sides[pair.indexB], pair.distance, pair.startSide, true});
    currentSide_ = pair.startSide;
}

bool PreparedListenRun::poolOpponentPositionValid() const {
    return poolChallengeOpponentPosition_ >= 0 &&
           static_cast<std::size_t>(poolChallengeOpponentPosition_) < tournamentCandidates_.size();
}

bool PreparedListenRun::voteCurrentCandidate() {
    if (baselineMatchResult_ == BaselineMatchResult::running) {
        return voteBaseline();
    }
    if (tournamentResult_ == TournamentResult::running) {
        return voteTournament();
    }
    return voteFirstPass();
}

bool PreparedListenRun::dropBoth() {
    if (baselineMatchResult_ == BaselineMatchResult::running) {
        return dropBothBaseline();
    }
    if (tournamentResult_ == TournamentResult::running) {
        // The drop is passed on as not yet confirmed.
        return dropTournamentMatch(false);
    }
    return dropBothFirstPass();
}

void PreparedListenRun::toggleCurrentCandidate() {
    // While a baseline selection is pending, the side stays put, so the choice under confirmation
    // and the candidate being heard cannot drift apart.
    if (baselineMatchPendingSelection_ == BaselineMatchSelection::none) {
        currentSide_ = 1 - currentSide_;
    }
}

namespace {

// The side of a pool challenge that is not the contender at the challenged position.
std::int32_t poolChallenger(const ListenMatch& match, std::int32_t contender) {
    if (match.candidateIndexA != contender) {
        return match.candidateIndexA;
    }
    if (match.candidateIndexB != contender) {
        return match.candidateIndexB;
    }
    // Reached only when both sides name the contender, so either side gives the same answer.
    return match.candidateIndexA;
}

} // namespace

// Turns the current side into a decision: side 0 votes for A, side 1 for B. In an ordinary match
// the winner joins the contenders; in a pool challenge the number of contenders stays the same, as
// the challenger either takes the contender's place or does not.
bool PreparedListenRun::voteFirstPass() {
    if (!hasActiveMatch()) {
        return false;
    }
    const ListenMatch match = matches_[static_cast<std::size_t>(currentMatchIndex_)];
    const std::int32_t voted = currentSide_ == 0 ? match.candidateIndexA : match.candidateIndexB;
    std::int32_t survivor = -1;
    if (match.poolChallenge) {
        if (!poolOpponentPositionValid()) {
            return false;
        }
        std::int32_t& contender =
            tournamentCandidates_[static_cast<std::size_t>(poolChallengeOpponentPosition_)];
        // Worked out before the contender is overwritten, because the challenger is recognised as
        // the side that differs from it.
        const std::int32_t challenger = poolChallenger(match, contender);
        if (voted == challenger) {
            contender = challenger; // the beaten contender stops being one
        }
        // The challenger is passed on whether it won or lost. advanceMatch uses it to tell whose
        // challenge has ended, not who stays in the pool.
        survivor = challenger;
    } else {
        tournamentCandidates_.push_back(voted);
    }
    // Recording must come before advancing. Advancing may close the iteration, and its checkpoint
    // ends at the last sequence handed out, which has to include this decision.
    recordMatch(match.poolChallenge ? ListenMatchKind::poolChallenge : ListenMatchKind::firstPass,
                ListenMatchDecision::chosen, match.candidateIndexA, match.candidateIndexB, voted);
    advanceMatch(survivor);
    return true;
}

bool PreparedListenRun::dropBothFirstPass() {
    if (!hasActiveMatch()) {
        return false;
    }
    const ListenMatch match = matches_[static_cast<std::size_t>(currentMatchIndex_)];
    const bool challengeWithOpponent = match.poolChallenge && poolOpponentPositionValid();
    std::int32_t survivor = -1;
    if (challengeWithOpponent) {
        // Read before the erase below, after which the position names another contender or none.
        survivor = poolChallenger(
            match, tournamentCandidates_[static_cast<std::size_t>(poolChallengeOpponentPosition_)]);
    }
    recordMatch(match.poolChallenge ? ListenMatchKind::poolChallenge : ListenMatchKind::firstPass,
                ListenMatchDecision::bothDropped, match.candidateIndexA, match.candidateIndexB, -1);
    if (challengeWithOpponent) {
        // Only the contender needs removing, as the challenger enters the list only by winning.
        // Candidates dropped from an ordinary match were never added.
        tournamentCandidates_.erase(tournamentCandidates_.begin() + poolChallengeOpponentPosition_);
    }
    advanceMatch(survivor);
    return true;
}

// Moves to the next match, then to the reserved candidate's challenge, then to the end of the
// pass. With two pairs and a bye, the second decision moves the index to 2, the challenge is
// appended at exactly that index, and the third decision closes the iteration.
void PreparedListenRun::advanceMatch(std::int32_t survivor) {
    // Has to be read before the index moves on, while it still names the match just decided.
    const bool finishedChallenge =
        hasActiveMatch() && matches_[static_cast<std::size_t>(currentMatchIndex_)].poolChallenge;
    ++currentMatchIndex_;
    // A set position means that the reserved candidate has had its challenge, which stops it from
    // challenging twice. If the run was extended during challenger 4's match and candidate 6 is
    // now reserved, 4 differs from 6, so the position is reset and 6 gets its turn.
    if (finishedChallenge && survivor != reservedPoolChallengerIndex_) {
        poolChallengeOpponentPosition_ = -1;
    }
    if (hasActiveMatch()) {
        currentSide_ = matches_[static_cast<std::size_t>(currentMatchIndex_)].startSide;
        return;
    }
    if (reservedPoolChallengerIndex_ != -1 && poolChallengeOpponentPosition_ == -1) {
        const std::size_t matchesBefore = matches_.size();
        beginReservedChallengeOrBaseline();
        if (matches_.size() > matchesBefore) {
            return; // the pool challenge is played next
        }
        if (baselineMatchResult_ == BaselineMatchResult::running) {
            if (currentMatchIndex_ >= 1) {
                completeFirstPassIteration();
            }
            return;
        }
    }
    completeFirstPassIteration();
    // Set last, so that whatever closing the pass has started opens on side 0.
    currentSide_ = 0;
}

void PreparedListenRun::completeFirstPassIteration() {
    // Zero means that this iteration is already closed, so a second call neither counts it again
    // nor adds another checkpoint.
    if (iterationFirstSequence_ == 0) {
        return;
    }
    ++completedIterationCount_;
    appendCheckpoint(SearchAdaptationCheckpointKind::firstPass, iterationFirstSequence_);
    iterationFirstSequence_ = 0;
    if (tournamentCandidates_.size() >= 2) {
        startTournament();
    }
}

// Appends one decided match, with both participants described as they stand now. A negative index
// stands for Before. For a chosen result, chosenIndex must name one of the two sides, since
// anything that is not A counts as a win for B.
ListenMatchHistoryEntry PreparedListenRun::recordMatch(ListenMatchKind kind,
                                                       ListenMatchDecision decision,
                                                       std::int32_t indexA, std::int32_t indexB,
                                                       std::int32_t chosenIndex) {
    ListenMatchHistoryEntry entry;
    entry.sequence = nextMatchSequence_++;
    entry.kind = kind;
    entry.decision = decision;
    entry.participantA = indexA < 0 ? beforeTruth() : participantTruth(indexA);
    entry.participantB = indexB < 0 ? beforeTruth() : participantTruth(indexB);
    if (decision == ListenMatchDecision::bothDropped) {
        entry.droppedCandidateIndexA = indexA;
        entry.droppedCandidateIndexB = indexB;
        entry.participantA.outcome = -1;
        entry.participantB.outcome = -1;
    } else {
        const bool aIsBefore = entry.participantA.participantKind == kParticipantBefore;
        // With Before as A and candidate 3 as B, a chosen index of -1 gives outcomes 1 and 0 and
        // rejects 3; a chosen index of 3 gives 0 and 1 and rejects -1.
        const bool aWon = aIsBefore ? chosenIndex < 0 : chosenIndex == indexA;
        entry.chosenCandidateIndex = chosenIndex;
        entry.rejectedCandidateIndex = aWon ? indexB : indexA;
        entry.participantA.outcome = aWon ? 1 : 0;
        entry.participantB.outcome = aWon ? 0 : 1;
    }
    history_.push_back(entry);
    historyChanged();
    // Pushed after the new revision is drawn, so entry i's revision is the one the history had
    // when it ended at entry i. historyContinues depends on the two lists staying the same length.
    historyRevisions_.push_back(historyRevision_);
    return entry;
}

void PreparedListenRun::appendCheckpoint(SearchAdaptationCheckpointKind kind,
                                         std::uint64_t firstSequence) {
    std::uint64_t last = nextMatchSequence_ == 0 ? 0 : nextMatchSequence_ - 1;
    // The range is inclusive. With next sequence 4, a first of 1 gives 1 to 3, while a first of 4
    // lies past the last decision and becomes 0 to 0, an empty range. An empty checkpoint is still
    // appended and still takes an id.
    const std::uint64_t first = firstSequence >= 1 && firstSequence <= last ? firstSequence : 0;
    if (first == 0) {
        last = 0;
    }
    adaptationCheckpoints_.push_back({nextCheckpointId_++, kind, first, last});
}

ListenMatchParticipantTruth PreparedListenRun::participantTruth(std::int32_t candidateIndex) const {
    ListenMatchParticipantTruth truth;
    truth.participantKind = kParticipantCandidate;
    truth.candidateIndex = candidateIndex;
    // Fallback for an index without a record: the number follows from the slot and the remaining
    // fields keep their defaults.
    truth.candidateNumber = candidateIndex + 1;
    if (validRecordIndex(candidateIndex)) {
        const CandidateRecord& record = candidateRecords_[static_cast<std::size_t>(candidateIndex)];
        truth.candidateNumber = record.candidateNumber;
        truth.candidateId = record.candidateId;
        truth.renderHandle = record.renderHandle;
        truth.auditionRevision = record.auditionRevision;
        truth.values = record.values;
    }
    return truth;
}

ListenMatchParticipantTruth PreparedListenRun::beforeTruth() const {
    ListenMatchParticipantTruth truth;
    truth.participantKind = kParticipantBefore;
    truth.candidateIndex = -1;
    // Number 0 cannot clash with a candidate, because prepare and extendUnfinishedIteration refuse
    // numbers below 1.
    truth.candidateNumber = 0;
    truth.auditionRevision = beforeAuditionRevision_;
    truth.values = beforeValues_;
    return truth;
}

// Presents Before in the shape of a candidate record, marked by isBefore and id 0. There is none
// while no Before values are known or the audition revision is 0.
std::optional<CandidateRecord> PreparedListenRun::baselineCandidateRecord() const {
    if (beforeValues_.empty() || beforeAuditionRevision_ == 0) {
        return std::nullopt;
    }
    CandidateRecord record;
    record.candidateId = 0;
    record.isBefore = true;
    record.values = beforeValues_;
    record.auditionRevision = beforeAuditionRevision_;
    return record;
}

// Adds records while the first pass is still open. The decided matches and the active one stay;
// all later candidates, a waiting bye and the newcomers are paired afresh. Every check runs on
// locals and the changes go to a copy, so a refusal leaves the run unchanged.
bool PreparedListenRun::extendUnfinishedIteration(const std::vector<CandidateRecord>& records,
                                                  const std::vector<CandidateTargetPlan>& plans,
                                                  bool candidateSearchExhausted) {
    if (records.empty() || plans.empty() || !hasActiveMatch() || iterationFirstSequence_ == 0 ||
        tournamentResult_ == TournamentResult::running ||
        baselineMatchResult_ == BaselineMatchResult::running) {
        return false;
    }
    const ListenMatch& active = matches_[static_cast<std::size_t>(currentMatchIndex_)];
    std::vector<std::int32_t> collected;
    // Takes an index only if it has a real record and was not taken before, so no candidate can
    // enter the new pairing twice.
    const auto collect = [&](std::int32_t index) {
        if (!validRecordIndex(index) ||
            candidateRecords_[static_cast<std::size_t>(index)].candidateId == 0 ||
            std::find(collected.begin(), collected.end(), index) != collected.end()) {
            return false;
        }
        collected.push_back(index);
        return true;
    };
    for (std::size_t m = static_cast<std::size_t>(currentMatchIndex_) + 1; m < matches_.size();
         ++m) {
        const ListenMatch& later = matches_[m];
        if (later.poolChallenge || !collect(later.candidateIndexA) ||
            !collect(later.candidateIndexB)) {
            return false;
        }
    }
    bool byeIncluded = false;
    // A reserved candidate already playing in the active match is left out; pairing it again would
    // give it a second match.
    if (reservedPoolChallengerIndex_ != -1 &&
        reservedPoolChallengerIndex_ != active.candidateIndexA &&
        reservedPoolChallengerIndex_ != active.candidateIndexB) {
        if (!collect(reservedPoolChallengerIndex_)) {
            return false;
        }
        byeIncluded = true;
    }

    std::set<std::uint64_t> ids;
    std::set<std::int32_t> numbers;
    for (const CandidateRecord& existing : candidateRecords_) {
        // Slots with id 0 hold no candidate, so a newcomer may take such a slot's number.
        if (existing.candidateId != 0) {
            ids.insert(existing.candidateId);
            numbers.insert(existing.candidateNumber);
        }
    }
    std::vector<CandidateRecord> pool;
    for (std::int32_t index : collected) {
        pool.push_back(candidateRecords_[static_cast<std::size_t>(index)]);
    }
    for (const CandidateRecord& record : records) {
        // A failed insert reveals a clash with an existing record and also a duplicate within the
        // new records, since each accepted one joins the sets.
        if (record.candidateId == 0 || record.candidateNumber < 1 ||
            !ids.insert(record.candidateId).second ||
            !numbers.insert(record.candidateNumber).second) {
            return false;
        }
        pool.push_back(record);
    }

    CandidatePairing pairing;
    if (pool.size() >= 2) {
        // If a bye was already waiting, one is allowed again even though the search goes on: two
        // later candidates, the bye and two newcomers make five, which cannot pair evenly.
        pairing =
            CandidatePairer::pairExact(pool, plans, seed_, candidateSearchExhausted || byeIncluded);
    } else if (candidateSearchExhausted) {
        pairing.byeIndex = 0;
    } else {
        return false;
    }
    // Everyone in the pool must be placed. Five candidates need two pairs and a bye, 2 * 2 + 1; a
    // pairing that leaves anyone out is refused.
    if (2 * pairing.pairs.size() + (pairing.byeIndex >= 0 ? 1 : 0) != pool.size()) {
        return false;
    }

    PreparedListenRun extended = *this;
    for (const CandidateRecord& record : records) {
        const auto slot = static_cast<std::size_t>(record.candidateNumber);
        if (extended.candidateRecords_.size() < slot) {
            extended.candidateRecords_.resize(slot);
        }
        extended.candidateRecords_[slot - 1] = record;
    }
    // Cuts the list right after the active match. The candidates of the removed matches were
    // collected above and return through the new pairs or the bye.
    extended.matches_.resize(static_cast<std::size_t>(currentMatchIndex_) + 1);
    for (const CandidatePair& pair : pairing.pairs) {
        extended.matches_.push_back(
            {indexOfNumber(pool[static_cast<std::size_t>(pair.indexA)].candidateNumber),
             indexOfNumber(pool[static_cast<std::size_t>(pair.indexB)].candidateNumber),
             pair.distance, pair.startSide, false});
    }
    extended.reservedPoolChallengerIndex_ =
        pairing.byeIndex >= 0
            ? indexOfNumber(pool[static_cast<std::size_t>(pairing.byeIndex)].candidateNumber)
            : -1;
    // Only the newcomers are added, as the re-paired candidates were counted when they were first
    // prepared.
    extended.preparedCandidateCount_ += static_cast<std::int32_t>(records.size());
    extended.targetPlans_ = plans;
    extended.candidateSearchExhausted_ = candidateSearchExhausted;
    extended.refreshBeforeTruth(plans, true);
    *this = std::move(extended);
    return true;
}

// --- First-pass queries ---

bool PreparedListenRun::hasActiveMatch() const {
    // An index equal to the match count means that all matches are decided, which also covers a
    // run without matches.
    return static_cast<std::size_t>(currentMatchIndex_) < matches_.size();
}

bool PreparedListenRun::firstPassComplete() const {
    // The count separates a finished pass from a run that was never prepared, which has no active
    // match either.
    return preparedCandidateCount_ > 0 && !hasActiveMatch();
}

std::int32_t PreparedListenRun::currentMatchNumber() const {
    return hasActiveMatch() ? currentMatchIndex_ + 1 : 0;
}

std::int32_t PreparedListenRun::currentMatchIndexA() const {
    return hasActiveMatch() ? matches_[static_cast<std::size_t>(currentMatchIndex_)].candidateIndexA
                            : -1;
}

std::int32_t PreparedListenRun::currentMatchIndexB() const {
    return hasActiveMatch() ? matches_[static_cast<std::size_t>(currentMatchIndex_)].candidateIndexB
                            : -1;
}

bool PreparedListenRun::poolChallengeActive() const {
    return hasActiveMatch() && matches_[static_cast<std::size_t>(currentMatchIndex_)].poolChallenge;
}

std::uint64_t PreparedListenRun::lastMatchSequence() const {
    // Gives 0 before the first decision; the zero test keeps the unsigned subtraction from
    // wrapping.
    return nextMatchSequence_ == 0 ? 0 : nextMatchSequence_ - 1;
}

} // namespace tonvik
