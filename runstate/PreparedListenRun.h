#pragma once

#include "candidates/CandidateRecord.h"
#include "candidates/CandidateTargetPlan.h"
#include "runstate/ListenMatchHistory.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace tonvik {

enum class TournamentResult : std::int32_t {
    none = 0,
    running = 1,
    winnerDecided = 2,
    noResult = 3,
};

enum class BaselineMatchResult : std::int32_t {
    none = 0,
    running = 1,
    candidateChosen = 2,
    beforeKept = 3,
    bothDropped = 4,
};

enum class BaselineMatchSelection : std::int32_t {
    none = 0,
    candidate = 1,
    before = 2,
};

// What follows a completed first pass.
enum class ListenRunCompletionRoute : std::int32_t {
    firstPassOpen = 0,
    noContender = 1,
    singleContender = 2,
    reservedBaseline = 3,
    tournament = 4,
};

// The platform-neutral state of one Listen Run between host operations: the candidate pool,
// the first pass, the tournament among its winners, the Baseline Match against Before, every
// decided match and the checkpoints the search adaptation learns from. A plain value: the run
// engine copies it for rollback and changes it only through these operations. A refused
// operation answers false and leaves the run as it was.
class PreparedListenRun {
  public:
    PreparedListenRun();

    // --- Setting up and changing an iteration ---
    bool prepare(const std::vector<CandidateRecord>& records,
                 const std::vector<CandidateTargetPlan>& plans, std::uint64_t seed,
                 bool candidateSearchExhausted, bool preserveHistory);
    bool extendUnfinishedIteration(const std::vector<CandidateRecord>& records,
                                   const std::vector<CandidateTargetPlan>& plans,
                                   bool candidateSearchExhausted);
    void updateCompatibleCandidateRecords(const std::vector<CandidateRecord>& records,
                                          const std::vector<CandidateTargetPlan>& plans);
    void clear();
    void refreshBeforeTruth(const std::vector<CandidateTargetPlan>& plans, bool keepExisting);

    // --- Taking a decision back ---
    // What a vote or a drop can change, to put the run back as it was before it: every member
    // but the prepared records, plans and Before values, which no decision touches, and the
    // history, to which a decision only appends. Cheap where a copy of the whole run is not.
    struct DecisionUndo;
    DecisionUndo decisionUndo();
    // Puts back the run the undo was taken from, before any decision since then.
    void undoDecision(DecisionUndo undo);

    // --- Votes: a running Baseline Match first, then a running tournament, then the first pass
    bool voteCurrentCandidate();
    bool dropBoth();
    void toggleCurrentCandidate();

    // --- First pass ---
    void advanceMatch(std::int32_t survivor);
    void completeFirstPassIteration();
    void beginReservedChallengeOrBaseline();
    std::int32_t greatestDistancePoolOpponent(std::int32_t candidateIndex) const;

    // --- Tournament ---
    bool startTournament();
    bool dropTournamentMatch(bool confirmed);
    void advanceTournamentMatch();
    void finishTournamentRoundIfNeeded();
    bool confirmTournamentDropBoth();
    bool cancelTournamentDropBoth();
    bool dismissTournamentCompletionPrompt();
    bool breakTournamentForRefinement();
    bool discardTournamentPoolCandidate(std::int32_t candidateIndex);

    // --- Baseline Match (Before is side A, the candidate side B) ---
    bool startBaselineMatch();
    bool continueBaselineMatch();
    bool confirmBaselineMatchSelection();
    bool dismissBaselineMatchConclusionPrompt();

    // --- History and checkpoints ---
    ListenMatchHistoryEntry recordMatch(ListenMatchKind kind, ListenMatchDecision decision,
                                        std::int32_t indexA, std::int32_t indexB,
                                        std::int32_t chosenIndex);
    void appendCheckpoint(SearchAdaptationCheckpointKind kind, std::uint64_t firstSequence);
    ListenMatchParticipantTruth participantTruth(std::int32_t candidateIndex) const;
    ListenMatchParticipantTruth beforeTruth() const;

    // --- First-pass queries ---
    bool hasPreparedCandidates() const { return preparedCandidateCount_ > 0; }
    std::int32_t preparedCandidateCount() const { return preparedCandidateCount_; }
    std::int32_t completedIterationCount() const { return completedIterationCount_; }
    bool candidateSearchExhausted() const { return candidateSearchExhausted_; }
    bool hasActiveMatch() const;
    bool firstPassComplete() const;
    std::int32_t currentMatchNumber() const;
    std::int32_t totalMatchCount() const { return static_cast<std::int32_t>(matches_.size()); }
    std::int32_t currentSide() const { return currentSide_; }
    std::int32_t currentMatchIndexA() const;
    std::int32_t currentMatchIndexB() const;
    bool poolChallengeActive() const;
    std::int32_t reservedPoolChallengerIndex() const { return reservedPoolChallengerIndex_; }
    const std::vector<std::int32_t>& tournamentCandidateIndices() const {
        return tournamentCandidates_;
    }
    std::int32_t tournamentCandidateCount() const {
        return static_cast<std::int32_t>(tournamentCandidates_.size());
    }
    const std::vector<ListenMatch>& matches() const { return matches_; }
    const std::vector<ListenMatchHistoryEntry>& history() const { return history_; }
    // The sequence the first decision on the prepared set takes: entries before it were made
    // on the sets prepared earlier in the run.
    std::uint64_t preparedSetFirstSequence() const { return preparedSetFirstSequence_; }
    // Changes whenever the history does, never back to an earlier value; a copy of the run
    // keeps it while its history is the same. Caches of what the history gives key on it.
    std::uint64_t historyRevision() const { return historyRevision_; }
    // Whether the history's first `length` entries are the whole history that had `revision`:
    // a cache of what a history gives may then take in only the entries after them.
    bool historyContinues(std::size_t length, std::uint64_t revision) const {
        return length == 0 ||
               (length <= history_.size() && historyRevisions_[length - 1] == revision);
    }
    const std::vector<SearchAdaptationCheckpoint>& adaptationCheckpoints() const {
        return adaptationCheckpoints_;
    }
    std::uint64_t currentDecisionIdentity() const { return nextMatchSequence_; }
    std::uint64_t lastMatchSequence() const;
    std::optional<CandidateRecord> baselineCandidateRecord() const;
    const std::vector<CandidateRecord>& candidateRecords() const { return candidateRecords_; }
    const std::vector<CandidateTargetPlan>& targetPlans() const { return targetPlans_; }
    const std::vector<CandidateTargetValue>& beforeValues() const { return beforeValues_; }
    std::uint64_t seed() const { return seed_; }
    std::uint64_t beforeAuditionRevision() const { return beforeAuditionRevision_; }

    // --- Tournament and Baseline queries ---
    ListenRunCompletionRoute completionRoute() const;
    bool tournamentAvailable() const;
    bool tournamentActive() const { return tournamentResult_ == TournamentResult::running; }
    bool tournamentWinnerDecisionAvailable() const {
        return tournamentResult_ == TournamentResult::winnerDecided;
    }
    TournamentResult tournamentResult() const { return tournamentResult_; }
    std::int32_t pendingTournamentDropConfirmation() const {
        return pendingTournamentDropConfirmation_;
    }
    std::int32_t tournamentRoundNumber() const { return tournamentRoundNumber_; }
    std::int32_t tournamentMatchNumber() const { return tournamentMatchNumber_; }
    std::int32_t tournamentWinnerCandidateIndex() const { return tournamentWinnerCandidateIndex_; }
    bool tournamentCompletionPromptVisible() const;
    std::int32_t tournamentActiveCandidateCount() const {
        return static_cast<std::int32_t>(tournamentQueue_.size());
    }
    std::int32_t currentTournamentMatchIndexA() const;
    std::int32_t currentTournamentMatchIndexB() const;
    const std::vector<std::int32_t>& tournamentEliminatedCandidateIndices() const {
        return tournamentEliminated_;
    }
    const std::vector<std::int32_t>& tournamentByeCandidateIndices() const {
        return tournamentByes_;
    }
    bool baselineMatchAvailable() const;
    bool baselineMatchActive() const {
        return baselineMatchResult_ == BaselineMatchResult::running;
    }
    bool baselineMatchCandidateApplyReady() const {
        return baselineMatchResult_ == BaselineMatchResult::candidateChosen;
    }
    std::int32_t baselineMatchCandidateIndex() const;
    BaselineMatchResult baselineMatchResult() const { return baselineMatchResult_; }
    BaselineMatchSelection baselineMatchPendingSelection() const {
        return baselineMatchPendingSelection_;
    }
    bool baselineMatchConclusionPromptVisible() const {
        return baselineMatchConclusionPromptVisible_;
    }
    std::int32_t currentCandidateIndex() const;

  private:
    void historyChanged();
    bool voteFirstPass();
    bool dropBothFirstPass();
    bool voteTournament();
    bool voteBaseline();
    bool dropBothBaseline();
    void resetTournament();
    void eliminateFromTournament(std::int32_t candidateIndex);
    void concludeTournamentIfDecided();
    bool validRecordIndex(std::int32_t candidateIndex) const;
    bool poolOpponentPositionValid() const;

    std::vector<std::int32_t> tournamentQueue_;
    std::vector<std::int32_t> tournamentSecondChance_;
    std::vector<std::int32_t> tournamentEliminated_;
    std::vector<std::int32_t> tournamentByes_;
    TournamentResult tournamentResult_ = TournamentResult::none;
    std::int32_t pendingTournamentDropConfirmation_ = 0;
    std::int32_t tournamentRoundNumber_ = 0;
    std::int32_t tournamentMatchNumber_ = 0;
    std::int32_t tournamentRoundEntriesLeft_ = 0;
    std::int32_t tournamentWinnerCandidateIndex_ = -1;
    std::vector<ListenMatch> matches_;
    std::vector<CandidateRecord> candidateRecords_;
    std::vector<CandidateTargetPlan> targetPlans_;
    std::vector<std::int32_t> tournamentCandidates_;
    std::vector<ListenMatchHistoryEntry> history_;
    std::uint64_t historyRevision_ = 0;
    std::vector<std::uint64_t> historyRevisions_; // the revision each entry's append gave
    std::vector<SearchAdaptationCheckpoint> adaptationCheckpoints_;
    std::vector<CandidateTargetValue> beforeValues_;
    std::int32_t preparedCandidateCount_ = 0;
    std::int32_t currentMatchIndex_ = 0;
    std::int32_t completedIterationCount_ = 0;
    std::int32_t currentSide_ = 0;
    BaselineMatchResult baselineMatchResult_ = BaselineMatchResult::none;
    BaselineMatchSelection baselineMatchPendingSelection_ = BaselineMatchSelection::none;
    bool baselineMatchConclusionPromptVisible_ = false;
    std::int32_t reservedBaselineCandidateIndex_ = -1;
    std::int32_t reservedPoolChallengerIndex_ = -1;
    std::int32_t poolChallengeOpponentPosition_ = -1;
    std::uint64_t seed_ = 0;
    std::uint64_t nextMatchSequence_ = 1;
    std::uint64_t nextCheckpointId_ = 1;
    std::uint64_t iterationFirstSequence_ = 1;
    std::uint64_t preparedSetFirstSequence_ = 1;
    std::uint64_t tournamentFirstSequence_ = 0;
    std::uint64_t beforeAuditionRevision_ = 1;
    bool candidateSearchExhausted_ = false;
    bool tournamentCompletionPromptVisible_ = false;
};

struct PreparedListenRun::DecisionUndo {
    PreparedListenRun progress; // the run with no records, plans, Before values or history
    std::size_t historyLength = 0;
};

} // namespace tonvik
