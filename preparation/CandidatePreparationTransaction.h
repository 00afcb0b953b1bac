#pragma once

#include "candidates/CandidatePreparationService.h"
#include "candidates/CandidatePreparationTargetBinding.h"
#include "candidates/CandidateRecord.h"
#include "candidates/CandidateTargetPlan.h"
#include "model/CandidateAppliedGain.h"
#include "model/CandidateRenderOutcome.h"
#include "model/ListenWindow.h"
#include "model/LiveCandidateValue.h"
#include "model/NormGainStage.h"
#include "model/RenderRelevantTrackMixState.h"
#include "model/TargetIdentity.h"
#include "model/TargetKind.h"
#include "runstate/PreparedListenRun.h"
#include "runstate/SearchAdaptationSession.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tonvik {

class HostAdapter;

// The run's state between preparations; the coordinator owns it and copies it for rollback.
struct CandidatePreparationCommittedState {
    PreparedListenRun run;
    SearchAdaptationSession adaptation;
    std::vector<std::vector<LiveCandidateValue>> liveValues; // by candidate number - 1
    std::vector<CandidateRecord> records;                    // by candidate number - 1
    std::vector<std::int32_t> iterationCandidateIndices;
    std::vector<CandidateTargetPlan> plans;
    std::vector<CandidateRecord> renderedRecords; // every record rendered in this run
    std::vector<RenderRelevantTrackMixState> trackMixStates;
    std::optional<std::string> renderContext;
    std::optional<NormGainStageIdentity> normGainStage;
    std::optional<ResolvedListenWindow> listenWindow;
    std::uint64_t seed = 0;
    std::int32_t nextPreparationIndex = 0;
    std::uint64_t nextCandidateId = 1;
    std::int32_t nextCandidateNumber = 1;
    std::optional<CandidateRecord> pendingUnrenderedCandidate;
};

struct CandidatePreparationTransactionInput {
    std::uint64_t seed = 0;
    std::int32_t preparationIndex = 0;
    std::int32_t iteration = 0;
    std::int32_t requestedCount = 0;
    std::uint64_t firstCandidateId = 0;
    std::int32_t firstCandidateNumber = 0;
    std::vector<CandidatePreparationTargetBinding> bindings; // in row order
    std::vector<CandidateRecord> existingRecords;
    CandidatePreparationCommittedState committedState;
    std::optional<CandidateRecord> pendingUnrenderedCandidate;
    ResolvedListenWindow listenWindow;
    CandidateAppliedGainRequest levelTarget;
    RenderBaselineMode renderBaselineMode = RenderBaselineMode::renderFresh;
    bool preserveHistory = false;
    bool extendUnfinishedIteration = false;
};

enum class CandidatePreparationTransactionStatus : std::int32_t {
    committed = 0,
    notPrepared = 1,      // nothing changed; the command is refused with the message
    recoveryRequired = 2, // the project or the retained media may differ from the run's state
};

struct CandidatePreparationTransactionResult {
    CandidatePreparationTransactionStatus status =
        CandidatePreparationTransactionStatus::notPrepared;
    CandidatePreparationStatus preparationStatus = CandidatePreparationStatus::invalidInput;
    std::string message;
    bool renderShortfall = false;
    // The failure came from a lost project context or an unsafe restoration: nothing more may
    // be restored before the user is back in the source project.
    bool recoveryInSourceProject = false;
    std::optional<CandidatePreparationCommittedState> committedState; // exactly when committed
};

// Turns the adjust targets into a batch of rendered, novel candidates and the committed state
// the run continues from, as one transaction against the host: it commits, or leaves the
// project values, the retained renders and the run as they were, or says that it could not.
class CandidatePreparationTransaction {
  public:
    CandidatePreparationTransactionResult
    execute(HostAdapter& adapter, const CandidatePreparationTransactionInput& input) const;
};

// The values to write for a record: one per active binding the record was not rendered
// without; none when an active binding has no value in the record. `slots` are the
// candidatePlanValueSlots of the bindings' plans, in binding order.
std::optional<std::vector<LiveCandidateValue>>
liveValuesForCandidate(const std::vector<CandidatePreparationTargetBinding>& bindings,
                       const std::vector<std::size_t>& slots, const CandidateRecord& record);

} // namespace tonvik
