/*
 * Prepares one batch of candidates by passing a shared PreparedBatch through a fixed chain of
 * steps: bind the readable targets, generate a main and a reserve batch, work out the values to
 * write, try them on the host, pick what goes to rendering, and render inside a media transaction.
 * A step either lets the chain go on or hands back the result the transaction ends with. The order
 * matters, because later steps index lists that earlier ones filled by position. After host calls
 * the context is asked whether the project still holds, so that answers from another project are
 * not taken for this one's.
 */
#include "preparation/CandidatePreparationTransaction.h"

#include "candidates/CandidateRecord.h"
#include "candidates/CandidateValueSets.h"
#include "model/HostAdapter.h"
#include "preparation/CandidateRenderCommitStage.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <optional>
#include <unordered_map>
#include <utility>

namespace tonvik {

namespace preparation {

namespace {

constexpr const char* kStoppedMessage =
    "Candidate preparation stopped because the project context changed";
constexpr const char* kSourceContextChanged =
    "Source project context changed; return to it for recovery.";
constexpr const char* kNoWritableValues =
    "Candidate preparation produced no safely writable target values";

} // namespace

// Fills only the status, the preparation status and the message. The recovery and shortfall flags
// stay false and the committed state stays empty, so a caller that needs a flag sets it on the
// returned result.
CandidatePreparationTransactionResult failure(CandidatePreparationTransactionStatus status,
                                              CandidatePreparationStatus preparationStatus,
                                              std::string message) {
    CandidatePreparationTransactionResult result;
    result.status = status;
    result.preparationStatus = preparationStatus;
    result.message = std::move(message);
    return result;
}

// Asks the context once more instead of relying on the caller's check. If it holds at this moment
// there is nothing to recover, and the command is merely refused; if not, the result demands
// recovery and says that it must happen in the source project.
CandidatePreparationTransactionResult PreparationContext::stopResult() const {
    if (holds()) {
        return failure(CandidatePreparationTransactionStatus::notPrepared,
                       CandidatePreparationStatus::invalidInput, kStoppedMessage);
    }
    CandidatePreparationTransactionResult result =
        failure(CandidatePreparationTransactionStatus::recoveryRequired,
                CandidatePreparationStatus::invalidInput, kSourceContextChanged);
    result.recoveryInSourceProject = true;
    return result;
}

// Drops the media a failed stage produced and passes its failure on. When the context no longer
// holds, the failure is replaced by the stop result and no media is touched, since the adapter
// would then be working on another project.
CandidatePreparationTransactionResult
PreparationContext::cleanedUp(CandidatePreparationTransactionResult failed,
                              const std::vector<std::uint64_t>& priorHandles) const {
    if (!holds()) {
        return stopResult();
    }
    // A continuing run still plays its earlier renders, so only the media outside `priorHandles`
    // goes. A fresh run has none to keep and clears everything.
    const bool continues = input_.preserveHistory || input_.extendUnfinishedIteration;
    const bool dropped = continues ? adapter_.retainOnlyCandidateAuditions(priorHandles)
                                   : adapter_.clearAuditionRenderMedia();
    // A failed cleanup raises the status to recovery and replaces the message, while the
    // preparation status and the flags of the first failure are kept.
    if (!dropped) {
        failed.status = CandidatePreparationTransactionStatus::recoveryRequired;
        failed.message = "Candidate media cleanup was incomplete";
    }
    return failed;
}

// Removes the values of the given targets and lists their ids as omitted, each id once. It answers
// true when a value was erased or an id was newly listed, so repeating the call with the same ids
// answers false. The render stage uses that answer to decide whether the coverage must be worked
// out anew.
bool omitTargets(CandidateRecord& record, const std::vector<std::string>& targetIds) {
    bool changed = false;
    for (const std::string& id : targetIds) {
        const std::size_t erased = std::erase_if(
            record.values, [&](const CandidateTargetValue& v) { return v.targetId == id; });
        changed = changed || erased > 0;
        if (std::find(record.omittedTargetIds.begin(), record.omittedTargetIds.end(), id) ==
            record.omittedTargetIds.end()) {
            record.omittedTargetIds.push_back(id);
            changed = true;
        }
    }
    return changed;
}

namespace {

// Skips an index outside the records, a record without a render and a handle already listed. A
// record that is both a contender and part of the open iteration therefore gives its handle once.
void appendRetainedHandle(const std::vector<CandidateRecord>& records, std::int32_t index,
                          std::vector<std::uint64_t>& handles) {
    if (index < 0 || static_cast<std::size_t>(index) >= records.size()) {
        return;
    }
    const std::optional<std::uint64_t>& handle =
        records[static_cast<std::size_t>(index)].renderHandle;
    if (handle && std::find(handles.begin(), handles.end(), *handle) == handles.end()) {
        handles.push_back(*handle);
    }
}

// The renders a continued run still needs: its contenders', and with includeIteration those
// of the open iteration.
std::vector<std::uint64_t> retainedPriorHandles(const CandidatePreparationCommittedState& state,
                                                bool includeIteration) {
    std::vector<std::uint64_t> handles;
    for (std::int32_t index : state.run.tournamentCandidateIndices()) {
        appendRetainedHandle(state.records, index, handles);
    }
    if (includeIteration) {
        for (std::int32_t index : state.iterationCandidateIndices) {
            appendRetainedHandle(state.records, index, handles);
        }
    }
    return handles;
}

// Realisation reports targets by their identity's key, plans and records by the stored id;
// the bindings say which is which, so every list speaks the plans' keys. `planKeyOf` holds only
// the keys that differ.
void usePlanKeys(std::vector<std::string>& keys,
                 const std::unordered_map<std::string, std::string>& planKeyOf) {
    if (planKeyOf.empty()) {
        return;
    }
    for (std::string& key : keys) {
        const auto found = planKeyOf.find(key);
        if (found != planKeyOf.end()) {
            key = found->second;
        }
    }
}

// Dresses the one pending record as a generated batch of one, so the later steps need no path of
// their own for a retry. The exhausted flag matters: without it the rule of an even count would
// drop the lone record before it was rendered.
CandidatePreparationResult pendingRetryBatch(const CandidateRecord& pending) {
    CandidatePreparationResult batch;
    batch.status = CandidatePreparationStatus::exhausted;
    batch.records = {pending};
    batch.searchSpaceExhausted = true;
    batch.requestedCount = 1;
    batch.preparedCount = 1;
    batch.message = "Retrying the pending final unrendered candidate";
    return batch;
}

} // namespace

} // namespace preparation

// Walks the bindings and their slots by the same index, so `slots` must have at least as many
// entries as `bindings`. The values come out in binding order, with skipped targets leaving no
// gap.
std::optional<std::vector<LiveCandidateValue>>
liveValuesForCandidate(const std::vector<CandidatePreparationTargetBinding>& bindings,
                       const std::vector<std::size_t>& slots, const CandidateRecord& record) {
    std::vector<LiveCandidateValue> values;
    values.reserve(bindings.size());
    for (std::size_t index = 0; index < bindings.size(); ++index) {
        const CandidatePreparationTargetBinding& binding = bindings[index];
        const std::string& id = binding.plan.targetId;
        if (!binding.plan.active ||
            std::find(record.omittedTargetIds.begin(), record.omittedTargetIds.end(), id) !=
                record.omittedTargetIds.end()) {
            continue;
        }
        const CandidateTargetValue* value =
            findCandidateTargetValue(record.values, id, slots[index]);
        // One active target without a value refuses the whole record; writing the rest would put a
        // different candidate on the host than the record describes.
        if (!value) {
            return std::nullopt;
        }
        // An unconfirmed value is left out without refusing the record. The answer can therefore
        // be present but empty, which is why several callers test for both.
        if (value->status == CandidateTargetValueStatus::unconfirmed) {
            continue;
        }
        values.push_back({binding.target, value->value.value, binding.automationPolicy});
    }
    return values;
}

namespace preparation {

namespace {

using TransactionStatus = CandidatePreparationTransactionStatus;
// A step of the transaction answers none to go on, or the result the transaction ends with.
using StepOutcome = std::optional<CandidatePreparationTransactionResult>;

// Only targets whose value can be read now take part; the others are left at Before.
StepOutcome bindReadableTargets(const PreparationContext& context, PreparedBatch& batch,
                                std::vector<std::string>& unreadable) {
    const CandidatePreparationTransactionInput& input = batch.input;
    for (const CandidatePreparationTargetBinding& binding : input.bindings) {
        const std::optional<double> value = context.adapter().getTargetValue(binding.target);
        // Checked after each read and before the value is judged: a target that cannot be read
        // because the project moved must stop the transaction, not be filed as unreadable.
        if (!context.holds()) {
            return context.stopResult();
        }
        // A value that is NaN or infinite counts as unreadable, just like no answer.
        if (value && std::isfinite(*value)) {
            batch.bindings.push_back(binding);
        } else {
            unreadable.push_back(binding.plan.targetId);
        }
    }
    // The count is kept for the commit message, which tells how many targets were skipped.
    batch.unreadableCount = unreadable.size();
    for (const CandidatePreparationTargetBinding& binding : batch.bindings) {
        batch.plans.push_back(binding.plan);
    }
    // The plans were pushed in the order of the kept bindings, so one index serves `bindings`,
    // `plans` and `planSlots` alike. Changing one of the lists after this point would break
    // liveValuesForCandidate.
    batch.planSlots = candidatePlanValueSlots(batch.plans);
    if (batch.plans.empty()) {
        return failure(TransactionStatus::notPrepared, CandidatePreparationStatus::invalidInput,
                       "Candidate preparation failed: required host value mapping is unavailable");
    }
    return std::nullopt;
}

// The main batch (or the pending retry), then a reserve batch that replaces failed renders.
// Generation reaches the host only through the plans' coordinate mappings; a mapping that
// failed because the project moved is the stop, not a mapping fault.
StepOutcome generateCandidates(const PreparationContext& context, PreparedBatch& batch) {
    const CandidatePreparationTransactionInput& input = batch.input;
    CandidatePreparationRequest request;
    request.seed = input.seed;
    request.preparationIndex = input.preparationIndex;
    request.iteration = input.iteration;
    request.requestedCount = input.requestedCount;
    request.firstCandidateId = input.firstCandidateId;
    request.firstCandidateNumber = input.firstCandidateNumber;
    request.plans = batch.plans;
    request.existingRecords = input.existingRecords;

    const CandidatePreparationService service;
    // A retry renders the record left over from an earlier preparation, so the generator is not
    // asked and no reserve is made further down.
    batch.pendingRetry = input.pendingUnrenderedCandidate.has_value();
    CandidatePreparationResult generated =
        batch.pendingRetry ? pendingRetryBatch(*input.pendingUnrenderedCandidate)
                           : service.prepare(request);
    if (!context.holds()) {
        return context.stopResult();
    }
    if (generated.records.empty()) {
        return failure(TransactionStatus::notPrepared, generated.status, generated.message);
    }
    // Taken before the records are moved out. Later steps use this count to split main from
    // reserve and to tell whether realisation fell short.
    batch.mainBatchCount = generated.records.size();
    batch.exhausted = generated.searchSpaceExhausted;
    batch.outcomeStatus = generated.status;
    batch.outcomeMessage = generated.message;
    batch.candidates = std::move(generated.records);
    if (!batch.pendingRetry) {
        // The reserve is asked for next, after the main batch, which joins the records it must
        // differ from: the request is the main one's, moved on. The main batch is lent to it
        // and taken back.
        request.firstCandidateId += batch.mainBatchCount;
        // With a first id of 10, a first number of 3 and a main batch of 4, the reserve is asked
        // for from id 14 and number 7.
        request.firstCandidateNumber += static_cast<std::int32_t>(batch.mainBatchCount);
        request.existingRecords.insert(request.existingRecords.end(),
                                       std::make_move_iterator(batch.candidates.begin()),
                                       std::make_move_iterator(batch.candidates.end()));
        CandidatePreparationResult reserve = service.prepare(request);
        // The main batch was appended last, so it is the final `mainBatchCount` entries of the
        // request's records. It is moved back only after the reserve is generated, as the
        // generator needs to see it until then.
        batch.candidates.assign(
            std::make_move_iterator(request.existingRecords.end() -
                                    static_cast<std::ptrdiff_t>(batch.mainBatchCount)),
            std::make_move_iterator(request.existingRecords.end()));
        if (!context.holds()) {
            return context.stopResult();
        }
        // Only the records of the reserve are used. Its status, message and exhausted flag are not
        // looked at, so a short or empty reserve does not end the transaction or change what is
        // reported about the main batch.
        batch.candidates.insert(batch.candidates.end(),
                                std::make_move_iterator(reserve.records.begin()),
                                std::make_move_iterator(reserve.records.end()));
    }
    // Counts main and reserve together, because ids were set aside for both; the next candidate id
    // is later moved on by this number.
    batch.generatedCount = batch.candidates.size();
    return std::nullopt;
}

// Every generated record, main and reserve, gets the values to write for it.
StepOutcome bindCandidateLiveValues(PreparedBatch& batch,
                                    const std::vector<std::string>& unreadable) {
    for (CandidateRecord& candidate : batch.candidates) {
        // The unreadable targets were left out of the batch's plans, so the record itself must say
        // that it goes without them.
        omitTargets(candidate, unreadable);
        std::optional<std::vector<LiveCandidateValue>> live =
            liveValuesForCandidate(batch.bindings, batch.planSlots, candidate);
        // A single record without writable values ends the transaction, even one from the reserve.
        // Skipping it instead would shift the positions that the realizer counts by.
        if (!live || live->empty()) {
            return failure(TransactionStatus::notPrepared, CandidatePreparationStatus::invalidInput,
                           kNoWritableValues);
        }
        batch.candidateLiveValues.push_back(std::move(*live));
    }
    return std::nullopt;
}

// Writes, reads back and restores each candidate on the host, repairing from the reserve.
// Attempts run in candidate order (the render stage's replacements go on where realisation
// stopped), so each attempt takes the live values at its own position: main and reserve
// records may share an id.
StepOutcome realizeCandidates(const PreparationContext& context, PreparedBatch& batch) {
    std::unordered_map<std::string, std::string> planKeyOf;
    for (const CandidatePreparationTargetBinding& binding : batch.bindings) {
        std::string key = stableTargetId(binding.target);
        if (key == binding.plan.targetId) {
            planKeyOf.erase(key); // the last binding of a key says
        } else {
            planKeyOf.insert_or_assign(std::move(key), binding.plan.targetId);
        }
    }
    // The function is stored in the batch and called again by the render stage, after this step
    // has returned. That is why `planKeyOf` is copied into it, while the context and the batch are
    // held by reference and must stay in place until rendering ends. The record handed in is
    // ignored; the position alone selects the values.
    batch.realizer = [&context, &batch, planKeyOf](const CandidateRecord&) {
        // The position moves on even when the attempt is refused just below, so attempt and
        // candidate stay in step. After five attempts in this step, the first replacement tried by
        // the render stage takes the values at index 5.
        const std::size_t position = batch.realizerAttempts++;
        if (!context.holds() || position >= batch.candidateLiveValues.size()) {
            return CandidateHostRealization{};
        }
        CandidateHostRealization realization =
            safelyRealizeCandidate(context.adapter(), batch.candidateLiveValues[position],
                                   batch.input.listenWindow, batch.resolutions);
        usePlanKeys(realization.targetIds, planKeyOf);
        usePlanKeys(realization.skippedTargetIds, planKeyOf);
        return realization;
    };
    batch.realization = repairCandidateRealizations(
        batch.plans, batch.candidates, batch.input.existingRecords,
        static_cast<std::int32_t>(batch.mainBatchCount),
        static_cast<std::int32_t>(batch.candidates.size()), batch.realizer);
    // Tested before the context, so a project left in doubt is reported as such even if the
    // context was lost as well. Recovery is tied to the source project, where the values were
    // written.
    if (batch.realization.unsafeRestoration) {
        CandidatePreparationTransactionResult result =
            failure(TransactionStatus::recoveryRequired, batch.outcomeStatus,
                    "Unsafe restoration blocked candidate preparation");
        result.recoveryInSourceProject = true;
        return result;
    }
    if (!context.holds()) {
        return context.stopResult();
    }
    return std::nullopt;
}

// Which realised records go to rendering: a lone candidate equal to Before is none, a
// shortfall is said, and an unexhausted search renders an even count.
StepOutcome settleRenderedRecords(PreparedBatch& batch) {
    // Moved out to be trimmed and put back at the end of the step. On an early failure the batch
    // keeps an emptied list, which does no harm because the transaction ends there.
    std::vector<CandidateRecord> accepted = std::move(batch.realization.accepted);
    // Refuses only when nothing else could be compared: the search is exhausted, the run has no
    // contenders yet, and the one generated record was realised with Before's values. With
    // contenders present, the same record goes on.
    if (batch.exhausted && batch.input.committedState.run.tournamentCandidateIndices().empty() &&
        batch.mainBatchCount == 1 && accepted.size() == 1 &&
        candidateValueSetEqualsBaseline(accepted.front(), batch.plans)) {
        accepted.clear();
        batch.outcomeStatus = CandidatePreparationStatus::onlyBefore;
        batch.outcomeMessage = "The only realizable candidate equals Before";
    } else if (accepted.size() < batch.mainBatchCount) {
        // The shortfall is judged before the count is made even. Of 4 main records with 3
        // realised, an unexhausted search reports a bounded shortfall and then renders 2; with 3
        // of 3 realised it also renders 2, but reports none.
        batch.outcomeStatus = batch.exhausted ? CandidatePreparationStatus::exhausted
                                              : CandidatePreparationStatus::boundedShortfall;
        batch.outcomeMessage =
            batch.exhausted ? "Candidate Search Exhaustion after host realization"
                            : "Candidate Preparation Shortfall after bounded realization repair";
    }
    if (!batch.exhausted && accepted.size() % 2 == 1) {
        accepted.pop_back();
    }
    // An unexhausted search that realised a single record also ends here, because the even count
    // has just dropped it.
    if (accepted.empty()) {
        return failure(TransactionStatus::notPrepared, batch.outcomeStatus, batch.outcomeMessage);
    }
    for (const CandidateRecord& record : accepted) {
        std::optional<std::vector<LiveCandidateValue>> live =
            liveValuesForCandidate(batch.bindings, batch.planSlots, record);
        if (!live) {
            return failure(TransactionStatus::notPrepared, CandidatePreparationStatus::invalidInput,
                           kNoWritableValues);
        }
        // Ids and live values are pushed together and match by position when the batch is
        // rendered. The number of ids is also how many kept renders the next stage aims for.
        batch.renderIds.push_back(record.candidateId);
        batch.renderLiveValues.push_back(std::move(*live));
    }
    batch.realization.accepted = std::move(accepted);
    return std::nullopt;
}

// The candidate media transaction, open for one scope: committed by the render and commit
// stage, or rolled back exactly once, also when the stage is left by an exception.
class CandidateMediaTransactionScope {
  public:
    // When the host refuses to begin, `open_` is false and the destructor has nothing to roll
    // back.
    explicit CandidateMediaTransactionScope(HostAdapter& adapter)
        : adapter_(adapter), open_(adapter.beginCandidateMediaTransaction()) {}
    ~CandidateMediaTransactionScope() {
        if (open_) {
            adapter_.finishCandidateMediaTransaction(false);
        }
    }
    // A copy would finish the same host transaction a second time.
    CandidateMediaTransactionScope(const CandidateMediaTransactionScope&) = delete;
    CandidateMediaTransactionScope& operator=(const CandidateMediaTransactionScope&) = delete;

    bool open() const { return open_; }
    // The stage finished the transaction itself.
    void committed() { open_ = false; }
    // The flag is cleared before the host is called, so the destructor does not finish the
    // transaction again, not even when this call throws.
    bool rollBack() {
        open_ = false;
        return adapter_.finishCandidateMediaTransaction(false);
    }

  private:
    HostAdapter& adapter_;
    bool open_;
};

CandidatePreparationTransactionResult renderInMediaTransaction(const PreparationContext& context,
                                                               PreparedBatch& batch) {
    const CandidatePreparationTransactionInput& input = batch.input;
    // Must be filled before the stage runs: its cleanup after a failure keeps exactly these
    // handles, and with an empty list a continuing run would lose its earlier renders.
    if (input.preserveHistory || input.extendUnfinishedIteration) {
        batch.priorHandles =
            retainedPriorHandles(input.committedState, input.extendUnfinishedIteration);
    }
    CandidateMediaTransactionScope media(context.adapter());
    if (!media.open()) {
        return failure(TransactionStatus::recoveryRequired, batch.outcomeStatus,
                       "Candidate media transaction could not begin");
    }
    StageResult stage = renderAndCommit(context, batch);
    if (stage.committed) {
        media.committed();
        return std::move(stage.result);
    }
    // After a complete rollback the stage's own failure is the answer. If the rollback fails as
    // well, that outweighs it: status and message are replaced below, and only the preparation
    // status and the flags of the first failure remain.
    if (media.rollBack()) {
        return std::move(stage.result);
    }
    stage.result.status = TransactionStatus::recoveryRequired;
    stage.result.message =
        "Candidate media rollback remains incomplete; return to the source project for recovery.";
    stage.result.committedState.reset();
    return std::move(stage.result);
}

} // namespace

} // namespace preparation

CandidatePreparationTransactionResult
CandidatePreparationTransaction::execute(HostAdapter& adapter,
                                         const CandidatePreparationTransactionInput& input) const {
    using namespace preparation;
    const PreparationContext context(adapter, input);
    if (!context.holds()) {
        return context.stopResult();
    }
    // The batch and the context are locals of this call and outlive the render, as the realizer
    // stored in the batch refers to both.
    PreparedBatch batch(input);
    std::vector<std::string> unreadable;
    // A present outcome means that the transaction ends here, not that the step succeeded.
    if (StepOutcome ended = bindReadableTargets(context, batch, unreadable)) {
        return std::move(*ended);
    }
    if (StepOutcome ended = generateCandidates(context, batch)) {
        return std::move(*ended);
    }
    if (StepOutcome ended = bindCandidateLiveValues(batch, unreadable)) {
        return std::move(*ended);
    }
    if (StepOutcome ended = realizeCandidates(context, batch)) {
        return std::move(*ended);
    }
    if (StepOutcome ended = settleRenderedRecords(batch)) {
        return std::move(*ended);
    }
    return renderInMediaTransaction(context, batch);
}

} // namespace tonvik
