#pragma once

// Internal to the preparation transaction: what the transaction has prepared when it opens the
// candidate media transaction, and the render and commit stage that runs inside it.

#include "candidates/CandidateRealization.h"
#include "model/HostAdapter.h"
#include "preparation/CandidatePreparationTransaction.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace tonvik::preparation {

// The project and generation the transaction began in, and the results every failure leaves
// through.
class PreparationContext {
  public:
    PreparationContext(HostAdapter& adapter, const CandidatePreparationTransactionInput& input)
        : adapter_(adapter), guard_(adapter), input_(input) {}

    HostAdapter& adapter() const { return adapter_; }
    bool holds() const { return guard_.current(); }

    // The project was left while a host call ran: refused when it is back, else recovery.
    CandidatePreparationTransactionResult stopResult() const;
    // Drops this transaction's renders before a failure leaves (keeping the prior handles
    // when the run continues).
    CandidatePreparationTransactionResult
    cleanedUp(CandidatePreparationTransactionResult failure,
              const std::vector<std::uint64_t>& priorHandles) const;

  private:
    HostAdapter& adapter_;
    HostAdapter::ControlOperation guard_;
    const CandidatePreparationTransactionInput& input_;
};

// What the transaction prepared before opening the media transaction.
struct PreparedBatch {
    explicit PreparedBatch(const CandidatePreparationTransactionInput& transactionInput)
        : input(transactionInput) {}

    const CandidatePreparationTransactionInput& input;
    std::vector<CandidatePreparationTargetBinding> bindings; // the input's readable ones
    std::vector<CandidateTargetPlan> plans;
    std::vector<std::size_t> planSlots;      // the plans' candidatePlanValueSlots
    std::vector<CandidateRecord> candidates; // main batch, then reserve
    std::vector<std::vector<LiveCandidateValue>> candidateLiveValues; // same order
    std::size_t mainBatchCount = 0;
    std::size_t generatedCount = 0; // main and reserve records
    bool exhausted = false;
    bool pendingRetry = false;
    std::size_t unreadableCount = 0;
    CandidatePreparationStatus outcomeStatus = CandidatePreparationStatus::prepared;
    std::string outcomeMessage;
    CandidateRealizationRepairResult realization;
    std::vector<std::uint64_t> renderIds;
    std::vector<std::vector<LiveCandidateValue>> renderLiveValues;
    std::vector<std::uint64_t> priorHandles;
    CandidateRealizer realizer;
    CandidateValueResolutions resolutions; // of every realisation of the transaction
    std::size_t realizerAttempts = 0;      // positions in `candidates` the realiser has taken
};

struct StageResult {
    CandidatePreparationTransactionResult result;
    bool committed = false; // the stage committed the media transaction
};

CandidatePreparationTransactionResult failure(CandidatePreparationTransactionStatus status,
                                              CandidatePreparationStatus preparationStatus,
                                              std::string message);

// Renders, replaces failed renders from the reserve, numbers the candidates, builds the new
// committed state and commits the media transaction.
StageResult renderAndCommit(const PreparationContext& context, PreparedBatch& batch);

// Takes the targets' values out of the record and lists them as left out; whether that changed
// the record.
bool omitTargets(CandidateRecord& record, const std::vector<std::string>& targetIds);

} // namespace tonvik::preparation
