/*
 * Takes a snapshot of a run before a decision and restores it afterwards without copying the large
 * vectors. decisionUndo moves them out, copies the now light run and moves them back; undoDecision
 * hands the live vectors to the snapshot and makes that the run again. This holds as long as the
 * decision left records, plans and before values alone and just appended to the history.
 */
#include "runstate/PreparedListenRun.h"

#include <utility>

namespace tonvik {

namespace {

// The members a decision leaves alone, or only appends to, moved out of a run and back.
struct LargeParts {
    std::vector<CandidateRecord> records;
    std::vector<CandidateTargetPlan> plans;
    std::vector<CandidateTargetValue> before;
    std::vector<ListenMatchHistoryEntry> history;
    std::vector<std::uint64_t> historyRevisions;
};

} // namespace

PreparedListenRun::DecisionUndo PreparedListenRun::decisionUndo() {
    LargeParts parts{std::move(candidateRecords_), std::move(targetPlans_),
                     std::move(beforeValues_), std::move(history_), std::move(historyRevisions_)};
    const auto putBack = [&] {
        candidateRecords_ = std::move(parts.records);
        targetPlans_ = std::move(parts.plans);
        beforeValues_ = std::move(parts.before);
        history_ = std::move(parts.history);
        historyRevisions_ = std::move(parts.historyRevisions);
    };
    DecisionUndo undo;
    try {
        // The history length has to come from parts, since history_ is moved out at this point.
        undo = {*this, parts.history.size()};
    } catch (...) {
        putBack();
        throw;
    }
    putBack();
    return undo;
}

void PreparedListenRun::undoDecision(DecisionUndo undo) {
    // Cutting both vectors back removes what the decision appended, before they move into the
    // snapshot.
    history_.resize(undo.historyLength);
    historyRevisions_.resize(undo.historyLength);
    undo.progress.candidateRecords_ = std::move(candidateRecords_);
    undo.progress.targetPlans_ = std::move(targetPlans_);
    undo.progress.beforeValues_ = std::move(beforeValues_);
    undo.progress.history_ = std::move(history_);
    undo.progress.historyRevisions_ = std::move(historyRevisions_);
    *this = std::move(undo.progress);
}

} // namespace tonvik
