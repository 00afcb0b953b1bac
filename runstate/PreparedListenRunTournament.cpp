/*
 * Runs the later phases of a listen run: a knockout between contenders, and a match of one
 * candidate against the before state. The first two entries of the tournament queue play; votes,
 * drops and discards change the queue, then close the round or the whole tournament, which appends
 * a checkpoint. Eliminations also shrink the contender list. The winner, a lone contender or a
 * reserved candidate goes on to the baseline match. An index of -1 means no candidate, which in a
 * baseline match is the before side, and currentSide_ decides which side a vote picks.
 */
#include "runstate/PreparedListenRun.h"

#include <algorithm>

namespace tonvik {

// --- Tournament ---

// Back to no tournament; the contenders and the eliminated list are not touched.
void PreparedListenRun::resetTournament() {
    tournamentQueue_.clear();
    tournamentSecondChance_.clear();
    tournamentByes_.clear();
    tournamentResult_ = TournamentResult::none;
    pendingTournamentDropConfirmation_ = 0;
    tournamentRoundNumber_ = 0;
    tournamentMatchNumber_ = 0;
    tournamentRoundEntriesLeft_ = 0;
    tournamentWinnerCandidateIndex_ = -1;
}

bool PreparedListenRun::startTournament() {
    // The same conditions as in tournamentAvailable; a change to one belongs in the other too. A
    // finished tournament has to be reset to none before another can start.
    if (reservedBaselineCandidateIndex_ != -1 || !firstPassComplete() ||
        tournamentCandidates_.size() < 2 || tournamentResult_ != TournamentResult::none) {
        return false;
    }
    tournamentQueue_ = tournamentCandidates_;
    // The flags are indexed by candidate index, not by queue position, so the vector spans the
    // larger of the prepared count and the records.
    tournamentSecondChance_.assign(
        std::max<std::size_t>(static_cast<std::size_t>(preparedCandidateCount_),
                              candidateRecords_.size()),
        0);
    tournamentByes_.clear();
    tournamentRoundEntriesLeft_ = static_cast<std::int32_t>(tournamentQueue_.size());
    tournamentWinnerCandidateIndex_ = -1;
    tournamentResult_ = TournamentResult::running;
    pendingTournamentDropConfirmation_ = 0;
    tournamentRoundNumber_ = 1;
    tournamentMatchNumber_ = 1;
    // Remembers where this tournament's matches begin in the history; the checkpoint at its end or
    // break starts from here.
    tournamentFirstSequence_ = nextMatchSequence_;
    currentSide_ = 0;
    return true;
}

// Works on the contender list and the eliminated list; the queue is left to the caller, which
// takes the entry out itself.
void PreparedListenRun::eliminateFromTournament(std::int32_t candidateIndex) {
    tournamentEliminated_.push_back(candidateIndex);
    std::erase(tournamentCandidates_, candidateIndex);
}

bool PreparedListenRun::voteTournament() {
    // An open question about dropping both has to be confirmed or cancelled before a vote counts.
    if (pendingTournamentDropConfirmation_ != 0 || tournamentQueue_.size() < 2) {
        return false;
    }
    const std::int32_t first = tournamentQueue_[0];
    const std::int32_t second = tournamentQueue_[1];
    const std::int32_t winner = currentSide_ == 0 ? first : second;
    const std::int32_t loser = currentSide_ == 0 ? second : first;
    recordMatch(ListenMatchKind::tournament, ListenMatchDecision::chosen, first, second, winner);
    // Players leave the front and return at the back, so the entries still to play this round stay
    // in front. With 3, 5, 7, 9 queued and side 0 chosen, the queue becomes 7, 9, 3 and then 7, 9,
    // 3, 5, as 5 gets its second chance.
    tournamentQueue_.erase(tournamentQueue_.begin(), tournamentQueue_.begin() + 2);
    tournamentQueue_.push_back(winner);
    // A loser in a field of five or more goes at once; otherwise it has one second chance.
    const bool outOfRange =
        loser < 0 || static_cast<std::size_t>(loser) >= tournamentSecondChance_.size();
    // The winner is already back in the queue here, so a size of 4 means a field of five before
    // the vote. In a field of two, a first loss brings a rematch and a second loss ends the
    // tournament.
    if (tournamentQueue_.size() >= 4 || outOfRange ||
        tournamentSecondChance_[static_cast<std::size_t>(loser)] != 0) {
        eliminateFromTournament(loser);
    } else {
        tournamentSecondChance_[static_cast<std::size_t>(loser)] = 1;
        tournamentQueue_.push_back(loser);
    }
    advanceTournamentMatch();
    return true;
}

void PreparedListenRun::concludeTournamentIfDecided() {
    // Two or more entries can still play, so callers may ask after any change to the queue.
    if (tournamentQueue_.size() >= 2) {
        return;
    }
    if (tournamentQueue_.empty()) {
        tournamentResult_ = TournamentResult::noResult;
        tournamentWinnerCandidateIndex_ = -1;
    } else {
        tournamentWinnerCandidateIndex_ = tournamentQueue_.front();
        tournamentResult_ = TournamentResult::winnerDecided;
        tournamentCompletionPromptVisible_ = true;
    }
    // Both outcomes close the tournament with a checkpoint; clearing the first sequence then marks
    // it as written.
    appendCheckpoint(SearchAdaptationCheckpointKind::tournament, tournamentFirstSequence_);
    tournamentFirstSequence_ = 0;
}

void PreparedListenRun::advanceTournamentMatch() {
    pendingTournamentDropConfirmation_ = 0;
    currentSide_ = 0;
    // A match uses up two of the round's entries; the clamp keeps the count from going below zero.
    tournamentRoundEntriesLeft_ = std::max(0, tournamentRoundEntriesLeft_ - 2);
    // The round number is kept to see whether finishTournamentRoundIfNeeded opens a new round.
    // That sets the match number to 1 itself, and counting up as well would start the round at
    // match 2.
    const std::int32_t round = tournamentRoundNumber_;
    finishTournamentRoundIfNeeded();
    if (tournamentQueue_.size() < 2) {
        concludeTournamentIfDecided();
        return;
    }
    if (tournamentRoundNumber_ == round) {
        ++tournamentMatchNumber_;
    }
}

void PreparedListenRun::finishTournamentRoundIfNeeded() {
    if (tournamentRoundEntriesLeft_ > 1) {
        return;
    }
    // One entry left has nobody to play this round. It stays at the front and so opens the next
    // round: from 1, 2, 3, 4, 5 with 1 and 3 winning, the queue is 5, 1, 3, 4, entry 5 has the
    // bye, and round 2 starts with 5 against 1.
    if (tournamentRoundEntriesLeft_ == 1 && !tournamentQueue_.empty()) {
        const std::int32_t byeEntry = tournamentQueue_.front();
        if (std::find(tournamentByes_.begin(), tournamentByes_.end(), byeEntry) ==
            tournamentByes_.end()) {
            tournamentByes_.push_back(byeEntry);
        }
    }
    // With fewer than two entries no round is opened; the caller goes on to conclude the
    // tournament.
    if (tournamentQueue_.size() >= 2) {
        ++tournamentRoundNumber_;
        tournamentMatchNumber_ = 1;
        tournamentRoundEntriesLeft_ = static_cast<std::int32_t>(tournamentQueue_.size());
    }
}

bool PreparedListenRun::dropTournamentMatch(bool confirmed) {
    if (tournamentQueue_.size() < 2) {
        return false;
    }
    // Dropping two of two leaves no result; two of three makes the third win unheard.
    if (!confirmed && tournamentQueue_.size() <= 3) {
        // Nothing is dropped yet: 1 asks about losing the last two entries, 2 about handing the
        // win to the third. The true result tells that the question was raised, not that the match
        // was dropped.
        pendingTournamentDropConfirmation_ = tournamentQueue_.size() == 2 ? 1 : 2;
        return true;
    }
    // Both indices are copied first, since they are still needed after the queue has changed.
    const std::int32_t first = tournamentQueue_[0];
    const std::int32_t second = tournamentQueue_[1];
    recordMatch(ListenMatchKind::tournament, ListenMatchDecision::bothDropped, first, second, -1);
    eliminateFromTournament(first);
    eliminateFromTournament(second);
    tournamentQueue_.erase(tournamentQueue_.begin(), tournamentQueue_.begin() + 2);
    // Also clears the pending question, so a confirmed drop does not leave voting blocked.
    advanceTournamentMatch();
    return true;
}

bool PreparedListenRun::confirmTournamentDropBoth() {
    if (tournamentResult_ != TournamentResult::running || pendingTournamentDropConfirmation_ == 0) {
        return false;
    }
    return dropTournamentMatch(true);
}

bool PreparedListenRun::cancelTournamentDropBoth() {
    // Returns whether there was a question to withdraw; the match itself stays as it was.
    const bool pending = pendingTournamentDropConfirmation_ != 0;
    pendingTournamentDropConfirmation_ = 0;
    return pending;
}

bool PreparedListenRun::dismissTournamentCompletionPrompt() {
    if (tournamentResult_ != TournamentResult::winnerDecided ||
        !tournamentCompletionPromptVisible_) {
        return false;
    }
    tournamentCompletionPromptVisible_ = false;
    return true;
}

bool PreparedListenRun::breakTournamentForRefinement() {
    if (tournamentResult_ != TournamentResult::running &&
        tournamentResult_ != TournamentResult::winnerDecided) {
        return false;
    }
    // A decided tournament got its checkpoint in concludeTournamentIfDecided, so a second one is
    // written just for a tournament broken off while running.
    if (tournamentResult_ == TournamentResult::running && tournamentFirstSequence_ != 0) {
        appendCheckpoint(SearchAdaptationCheckpointKind::tournament, tournamentFirstSequence_);
    }
    // Entries eliminated so far stay out of the contender list; a later tournament starts from the
    // contenders that remain.
    resetTournament();
    tournamentFirstSequence_ = 0;
    tournamentCompletionPromptVisible_ = false;
    currentSide_ = 0;
    return true;
}

bool PreparedListenRun::discardTournamentPoolCandidate(std::int32_t candidateIndex) {
    const auto contender =
        std::find(tournamentCandidates_.begin(), tournamentCandidates_.end(), candidateIndex);
    if (contender == tournamentCandidates_.end()) {
        return false;
    }
    // The position has to be taken before the erase, which invalidates the iterator and moves
    // later contenders up.
    const auto formerPosition =
        static_cast<std::int32_t>(contender - tournamentCandidates_.begin());
    tournamentCandidates_.erase(contender);
    bool wasStillToPlay = false;
    const auto queued = std::find(tournamentQueue_.begin(), tournamentQueue_.end(), candidateIndex);
    if (queued != tournamentQueue_.end()) {
        // The first tournamentRoundEntriesLeft_ entries have yet to play; those behind them have
        // played already. With 7, 9, 3, 5 and two left, discarding 9 leaves 7 with a bye and ends
        // the round, while discarding 3 leaves the match of 7 and 9 in place.
        wasStillToPlay = queued - tournamentQueue_.begin() < tournamentRoundEntriesLeft_;
        tournamentQueue_.erase(queued);
    }

    // Decided before the position is adjusted below, while it still refers to the list as it was
    // before the erase.
    const bool challengedContender =
        poolChallengeActive() && poolChallengeOpponentPosition_ == formerPosition;
    // The open challenge keeps the contender it named, which an earlier one's leaving moves up.
    if (poolChallengeOpponentPosition_ > formerPosition) {
        --poolChallengeOpponentPosition_;
    }
    if (challengedContender) {
        // The challenge is gone with its opponent: find the challenger another one.
        matches_.resize(static_cast<std::size_t>(currentMatchIndex_));
        // Cleared before the search for a new opponent, because the old position now names another
        // contender or none.
        poolChallengeOpponentPosition_ = -1;
        const std::size_t matchesBefore = matches_.size();
        beginReservedChallengeOrBaseline();
        const bool baselineAtStart =
            baselineMatchResult_ == BaselineMatchResult::running && currentMatchIndex_ == 0;
        // Neither a new match nor a baseline match at match index 0 came out of the call, so the
        // challenger has nothing left to play and the iteration is completed here.
        if (matches_.size() == matchesBefore && !baselineAtStart) {
            completeFirstPassIteration();
        }
        return true;
    }
    // Checked last, as the discard may leave one entry, which then wins, or none, which gives no
    // result.
    if (tournamentResult_ == TournamentResult::running) {
        if (wasStillToPlay) {
            tournamentRoundEntriesLeft_ = std::max(0, tournamentRoundEntriesLeft_ - 1);
            finishTournamentRoundIfNeeded();
        }
        concludeTournamentIfDecided();
    }
    return true;
}

// --- Baseline Match ---

bool PreparedListenRun::startBaselineMatch() {
    if (!baselineMatchAvailable()) {
        return false;
    }
    baselineMatchResult_ = BaselineMatchResult::running;
    baselineMatchPendingSelection_ = BaselineMatchSelection::none;
    baselineMatchConclusionPromptVisible_ = false;
    // Moving on to the baseline match also answers the tournament's completion prompt.
    tournamentCompletionPromptVisible_ = false;
    currentSide_ = 0;
    return true;
}

bool PreparedListenRun::voteBaseline() {
    // The first vote is held until it is confirmed or taken back. Voting again after the prompt
    // was dismissed shows the prompt once more with the same selection, even if the side has
    // changed since.
    if (baselineMatchPendingSelection_ == BaselineMatchSelection::none) {
        baselineMatchPendingSelection_ =
            currentSide_ == 1 ? BaselineMatchSelection::candidate : BaselineMatchSelection::before;
    }
    baselineMatchConclusionPromptVisible_ = true;
    return true;
}

bool PreparedListenRun::continueBaselineMatch() {
    if (baselineMatchResult_ != BaselineMatchResult::running ||
        baselineMatchPendingSelection_ == BaselineMatchSelection::none) {
        return false;
    }
    // Takes the held vote back without recording a match, so the next vote can choose either side.
    baselineMatchPendingSelection_ = BaselineMatchSelection::none;
    baselineMatchConclusionPromptVisible_ = false;
    return true;
}

bool PreparedListenRun::confirmBaselineMatchSelection() {
    if (baselineMatchResult_ != BaselineMatchResult::running ||
        baselineMatchPendingSelection_ == BaselineMatchSelection::none) {
        return false;
    }
    const std::int32_t candidate = baselineMatchCandidateIndex();
    const bool candidateSelected =
        baselineMatchPendingSelection_ == BaselineMatchSelection::candidate;
    // The before state is entered as -1, both as the first player and as the winner when it is
    // kept.
    const ListenMatchHistoryEntry entry =
        recordMatch(ListenMatchKind::baseline, ListenMatchDecision::chosen, -1, candidate,
                    candidateSelected ? candidate : -1);
    baselineMatchResult_ =
        candidateSelected ? BaselineMatchResult::candidateChosen : BaselineMatchResult::beforeKept;
    baselineMatchPendingSelection_ = BaselineMatchSelection::none;
    baselineMatchConclusionPromptVisible_ = false;
    // The checkpoint starts at the sequence of the match just recorded, so it needs the entry that
    // recordMatch returned.
    appendCheckpoint(SearchAdaptationCheckpointKind::baseline, entry.sequence);
    return true;
}

bool PreparedListenRun::dropBothBaseline() {
    // A held vote has to be confirmed or taken back first.
    if (baselineMatchPendingSelection_ != BaselineMatchSelection::none) {
        return false;
    }
    // The winner is -1 here as it is when the before state is kept; the decision tells the two
    // apart.
    const ListenMatchHistoryEntry entry =
        recordMatch(ListenMatchKind::baseline, ListenMatchDecision::bothDropped, -1,
                    baselineMatchCandidateIndex(), -1);
    currentSide_ = 0;
    baselineMatchResult_ = BaselineMatchResult::bothDropped;
    appendCheckpoint(SearchAdaptationCheckpointKind::baseline, entry.sequence);
    return true;
}

bool PreparedListenRun::dismissBaselineMatchConclusionPrompt() {
    // Hides the prompt but keeps the held selection, which can still be confirmed or taken back.
    const bool visible = baselineMatchConclusionPromptVisible_;
    baselineMatchConclusionPromptVisible_ = false;
    return visible;
}

// --- Queries across the phases ---

ListenRunCompletionRoute PreparedListenRun::completionRoute() const {
    // A reserved candidate comes first, even while the first pass is still open.
    if (reservedBaselineCandidateIndex_ != -1) {
        return ListenRunCompletionRoute::reservedBaseline;
    }
    if (!firstPassComplete()) {
        return ListenRunCompletionRoute::firstPassOpen;
    }
    switch (tournamentCandidates_.size()) {
    case 0:
        return ListenRunCompletionRoute::noContender;
    case 1:
        return ListenRunCompletionRoute::singleContender;
    default:
        return ListenRunCompletionRoute::tournament;
    }
}

bool PreparedListenRun::tournamentAvailable() const {
    return reservedBaselineCandidateIndex_ == -1 && firstPassComplete() &&
           tournamentCandidates_.size() >= 2 && tournamentResult_ == TournamentResult::none;
}

bool PreparedListenRun::tournamentCompletionPromptVisible() const {
    // resetTournament leaves the flag as it is, so the result is checked along with it.
    return tournamentCompletionPromptVisible_ &&
           tournamentResult_ == TournamentResult::winnerDecided;
}

std::int32_t PreparedListenRun::currentTournamentMatchIndexA() const {
    return tournamentQueue_.size() >= 2 ? tournamentQueue_[0] : -1;
}

std::int32_t PreparedListenRun::currentTournamentMatchIndexB() const {
    return tournamentQueue_.size() >= 2 ? tournamentQueue_[1] : -1;
}

bool PreparedListenRun::baselineMatchAvailable() const {
    return reservedBaselineCandidateIndex_ != -1 ||
           (firstPassComplete() && tournamentCandidates_.size() == 1) ||
           tournamentResult_ == TournamentResult::winnerDecided;
}

std::int32_t PreparedListenRun::baselineMatchCandidateIndex() const {
    // The order matters: a reserved candidate goes before the tournament winner, and the winner
    // before a lone contender. The cases match those in baselineMatchAvailable.
    if (reservedBaselineCandidateIndex_ != -1) {
        return reservedBaselineCandidateIndex_;
    }
    if (tournamentResult_ == TournamentResult::winnerDecided) {
        return tournamentWinnerCandidateIndex_;
    }
    if (firstPassComplete() && tournamentCandidates_.size() == 1) {
        return tournamentCandidates_.front();
    }
    return -1;
}

std::int32_t PreparedListenRun::currentCandidateIndex() const {
    // The baseline match is asked first, as it can run while the state of a decided tournament is
    // still there. Its side 0 gives -1 for the before state, the same value as when nothing is
    // being played.
    if (baselineMatchResult_ == BaselineMatchResult::running) {
        return currentSide_ == 1 ? baselineMatchCandidateIndex() : -1;
    }
    if (tournamentResult_ == TournamentResult::running) {
        if (tournamentQueue_.size() < 2) {
            return -1;
        }
        return tournamentQueue_[currentSide_ == 0 ? 0 : 1];
    }
    if (hasActiveMatch()) {
        return currentSide_ == 0 ? currentMatchIndexA() : currentMatchIndexB();
    }
    return -1;
}

} // namespace tonvik
