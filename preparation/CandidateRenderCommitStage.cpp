/*
 * Renders the accepted candidates, fills gaps left by failed or repeated renders from the untried
 * reserve, and builds the state the run continues from. run() sets the order: render, pick a
 * record to retry later, settle the count, number what is left, fill the new state, drop unneeded
 * media and only then commit on the host. The steps share the members of one RenderCommitStage,
 * above all `rendered_` and `renderedLive_`, which match by position. The new state is a separate
 * value, so a failure at any step leaves the caller's input as it was.
 */
#include "preparation/CandidateRenderCommitStage.h"
#include "candidates/CandidateCoverageSignature.h"
#include "candidates/CandidateValueSets.h"
#include "model/NumberText.h"

#include <algorithm>
#include <iterator>
#include <optional>
#include <span>

namespace tonvik::preparation {

namespace {

using TransactionStatus = CandidatePreparationTransactionStatus;

constexpr const char* kRenderShortfall = "Candidate Render Shortfall";

// The record as rendered: what the render left out, its handle, its loudness gain, and which
// targets it really varies. `slots` are the plans' candidatePlanValueSlots. Realisation gave the
// record the coverage of its values; only a render that left targets out changes it.
void attachRenderOutcome(CandidateRecord& record, const CandidateRenderOutcome& outcome,
                         CandidateAppliedGainMode mode,
                         const std::vector<CandidateTargetPlan>& plans,
                         const std::vector<std::size_t>& slots) {
    // Must run first, as it erases the values of the targets the render left out; the loop below
    // then no longer counts them as varied. If no coverage can be worked out for what remains, an
    // empty signature is stored.
    if (omitTargets(record, outcome.omittedTargetIds)) {
        record.coverageSignature =
            candidateCoverageSignature(plans, slots, record.values, record.omittedTargetIds)
                .value_or(CandidateCoverageSignature{});
    }
    record.renderHandle = outcome.renderHandle;
    record.auditionRevision = 1;
    record.appliedGain = outcome.appliedGain;
    record.appliedGainMode = mode;
    // Rebuilt from nothing, since targets that varied in the plan may have been omitted by the
    // render.
    record.variedTargetIds.clear();
    for (std::size_t index = 0; index < plans.size(); ++index) {
        const CandidateTargetPlan& plan = plans[index];
        const CandidateTargetValue* value =
            findCandidateTargetValue(record.values, plan.targetId, slots[index]);
        // A target counts as varied only if the record still has a value for it, the status is
        // neither before nor unconfirmed, and the value differs from the plan's before value. A
        // target moved to a value the host resolves back to Before is thus not listed.
        if (value && value->status != CandidateTargetValueStatus::before &&
            value->status != CandidateTargetValueStatus::unconfirmed &&
            !hostResolvedTargetValuesEqual(value->value, plan.before, 0.0)) {
            record.variedTargetIds.push_back(plan.targetId);
        }
    }
}

// The working lists of the stage.
class RenderCommitStage {
  public:
    RenderCommitStage(const PreparationContext& context, PreparedBatch& batch)
        : context_(context), adapter_(context.adapter()), batch_(batch), input_(batch.input) {}

    StageResult run();

  private:
    // The usual way out on failure: the media is cleaned up first, and the result is marked as not
    // committed so that the caller rolls the media transaction back.
    StageResult failed(CandidatePreparationTransactionResult failure) const {
        return {context_.cleanedUp(std::move(failure), batch_.priorHandles), false};
    }
    // `flag` becomes recoveryInSourceProject in the result.
    StageResult failed(TransactionStatus status, CandidatePreparationStatus preparationStatus,
                       std::string message, bool flag = false) const;
    StageResult stopped() const { return failed(context_.stopResult()); }
    // Renders the ids; empty when the stage must end, with the result it ends with.
    std::optional<StageResult> render(const std::vector<std::uint64_t>& ids,
                                      const LiveCandidateValueLists& live, RenderBaselineMode mode,
                                      CandidateRenderBatchResult& result);
    void takeOutcome(const CandidateRenderOutcome& outcome, const CandidateRecord& record);
    // Whether the rendered record sounds like one rendered before, in this batch or earlier:
    // the same values, or the same coverage with the targets its render left out.
    bool repeatsRenderedCoverage(const CandidateRecord& record);
    std::optional<StageResult> renderReplacements();
    std::optional<StageResult> renderAccepted();
    void keepFinalUnrendered();
    std::optional<StageResult> settleRendered();
    void numberCandidates();
    std::optional<StageResult> fillCommittedState(CandidatePreparationCommittedState& state);
    std::optional<StageResult> retainRenders(CandidatePreparationCommittedState& state);
    StageResult commit(CandidatePreparationCommittedState state);
    // As many renders as were sent: a record dropped to keep the count even is not replaced.
    std::size_t wanted() const { return batch_.renderIds.size(); }

    const PreparationContext& context_;
    HostAdapter& adapter_;
    PreparedBatch& batch_;
    const CandidatePreparationTransactionInput& input_;
    std::vector<CandidateRecord> replacementsSent_; // sent to rendering after the accepted ones
    // Holds the handle of each successful render taken, including those whose record was then
    // dropped as a repeat. Such a record was rendered and must not be offered for a retry.
    std::vector<std::uint64_t> renderedHandles_;
    std::vector<CandidateRecord> rendered_;
    // Runs parallel to `rendered_`: entries are added and removed in both lists together.
    LiveCandidateValueLists renderedLive_;
    // The coverage tokens of the renders kept and of the earlier records, each found once.
    CandidateCoverageTokenCache renderedCoverage_{batch_.plans, rendered_};
    // Both caches are initialised from `batch_`, `rendered_` and `input_`, so they must stay
    // declared after those members.
    CandidateCoverageTokenCache existingCoverage_{batch_.plans, input_.existingRecords};
    bool anyBatchRendered_ = false;
    NormGainStageDiscovery normGain_;
    std::optional<CandidateRecord> pending_;
    // Tells a record left over from this batch, which still needs a number, from one carried in by
    // the input, which keeps the number it has.
    bool pendingFromThisBatch_ = false;
    CandidatePreparationStatus outcomeStatus_ = CandidatePreparationStatus::prepared;
    std::string message_;
    bool shortfall_ = false;
    std::int32_t nextNumber_ = 0;
};

StageResult RenderCommitStage::failed(TransactionStatus status,
                                      CandidatePreparationStatus preparationStatus,
                                      std::string message, bool flag) const {
    CandidatePreparationTransactionResult result =
        failure(status, preparationStatus, std::move(message));
    result.recoveryInSourceProject = flag;
    return failed(std::move(result));
}

// None means that the host accepted the batch and the context still holds; a value is the result
// the stage must end with. The failure of a single candidate is not reported here but in its own
// outcome.
std::optional<StageResult> RenderCommitStage::render(const std::vector<std::uint64_t>& ids,
                                                     const LiveCandidateValueLists& live,
                                                     RenderBaselineMode mode,
                                                     CandidateRenderBatchResult& result) {
    result = adapter_.renderPreparedCandidateBatch(ids, live, mode, input_.levelTarget,
                                                   input_.listenWindow);
    // Tested before the context, because a refused batch may have left the project's values or
    // routing in doubt. That message must not be hidden by a context that was lost too.
    if (!result.accepted) {
        return failed(TransactionStatus::recoveryRequired, batch_.outcomeStatus,
                      "Unsafe restoration/routing recovery blocked candidate rendering", true);
    }
    if (!context_.holds()) {
        // Renders of another project: nothing here may be cleaned up.
        CandidatePreparationTransactionResult lost =
            failure(TransactionStatus::recoveryRequired, batch_.outcomeStatus,
                    "Source project context changed during rendering; return to it for recovery.");
        lost.recoveryInSourceProject = true;
        return StageResult{std::move(lost), false};
    }
    // Stays true once a batch has rendered, so a later replacement that renders nothing cannot
    // undo it.
    anyBatchRendered_ = anyBatchRendered_ || result.rendered;
    return std::nullopt;
}

void RenderCommitStage::takeOutcome(const CandidateRenderOutcome& outcome,
                                    const CandidateRecord& record) {
    // Noted before the record is judged, so that a render dropped below still counts as rendered.
    renderedHandles_.push_back(outcome.renderHandle);
    // Works on a copy: the realised record is read again later, to find what was not rendered and
    // to keep replacements from repeating it.
    CandidateRecord copy = record;
    attachRenderOutcome(copy, outcome, input_.levelTarget.mode, batch_.plans, batch_.planSlots);
    // Worked out anew from the copy, because the targets omitted by the render must not be among
    // the values written for this candidate.
    std::optional<std::vector<LiveCandidateValue>> live =
        liveValuesForCandidate(batch_.bindings, batch_.planSlots, copy);
    // A render without writable values or with nothing new is dropped without an error. The count
    // stays below what is wanted, which makes room for a replacement.
    if (live && !live->empty() && !repeatsRenderedCoverage(copy)) {
        rendered_.push_back(std::move(copy));
        renderedLive_.push_back(std::move(*live));
    }
}

// Compares the values first and then the coverage. Two records with different values still count
// as repeats when the coverage and omitted targets match, against the renders kept so far as well
// as the earlier records.
bool RenderCommitStage::repeatsRenderedCoverage(const CandidateRecord& record) {
    const auto sameValues = [&](const std::vector<CandidateRecord>& records) {
        return std::any_of(records.begin(), records.end(), [&](const CandidateRecord& r) {
            return candidateValueSetsEqual(record.values, r.values);
        });
    };
    return sameValues(rendered_) || sameValues(input_.existingRecords) ||
           renderedCoverage_.anyHasSignature(record.coverageSignature, record.omittedTargetIds) ||
           existingCoverage_.anyHasSignature(record.coverageSignature, record.omittedTargetIds);
}

// Replaces failed or repeated renders from the untried reserve, one candidate at a time.
std::optional<StageResult> RenderCommitStage::renderReplacements() {
    // Realisation takes candidates in order, so its attempts tell where the untried ones begin.
    // With 4 main and 4 reserve records and 5 attempts, the last 3 are still untried. The realizer
    // counts on from the same place, and the two must agree for a record to be tried with its own
    // values.
    const auto attempts = static_cast<std::size_t>(batch_.realization.attempts);
    // Also keeps the start of the span below within the list.
    if (rendered_.size() >= wanted() || attempts >= batch_.candidates.size()) {
        return std::nullopt;
    }
    const std::span<const CandidateRecord> untried =
        std::span<const CandidateRecord>(batch_.candidates).subspan(attempts);
    // The accepted records join the existing ones even if their render failed, so a replacement
    // does not bring the same values back.
    std::vector<CandidateRecord> existing = input_.existingRecords;
    existing.insert(existing.end(), batch_.realization.accepted.begin(),
                    batch_.realization.accepted.end());
    // Asks for the whole untried reserve rather than the number missing, because a replacement may
    // itself fail to render or turn out to be a repeat. The loop below stops as soon as enough are
    // kept.
    const auto count = static_cast<std::int32_t>(untried.size());
    const CandidateRealizationRepairResult replacements =
        repairCandidateRealizations(batch_.plans, untried, existing, count, count, batch_.realizer);
    if (!context_.holds()) {
        return stopped();
    }
    if (replacements.unsafeRestoration) {
        return failed(TransactionStatus::recoveryRequired, batch_.outcomeStatus,
                      "Unsafe restoration blocked render replacement preparation", true);
    }
    for (const CandidateRecord& replacement : replacements.accepted) {
        if (rendered_.size() >= wanted()) {
            break;
        }
        if (!context_.holds()) {
            return stopped();
        }
        std::optional<std::vector<LiveCandidateValue>> live =
            liveValuesForCandidate(batch_.bindings, batch_.planSlots, replacement);
        // A replacement with nothing to write is passed over instead of ending the stage, and it
        // does not count as sent.
        if (!live || live->empty()) {
            continue;
        }
        // Noted before the render, so that a replacement that fails can still become the record
        // kept for a retry.
        replacementsSent_.push_back(replacement);
        // Once any batch rendered the Before, a lone replacement reuses it.
        const RenderBaselineMode mode =
            anyBatchRendered_ ? RenderBaselineMode::reuseRetained : input_.renderBaselineMode;
        CandidateRenderBatchResult single;
        if (std::optional<StageResult> ended =
                render({replacement.candidateId}, {*live}, mode, single)) {
            return ended;
        }
        // One id was sent, so exactly one outcome is expected. A failed render just moves on to
        // the next replacement.
        if (single.outcomes.size() == 1 &&
            single.outcomes.front().renderStatus == kCandidateRenderSucceeded) {
            takeOutcome(single.outcomes.front(), replacement);
        }
    }
    return std::nullopt;
}

// The accepted records first; failed renders are then replaced from the reserve.
std::optional<StageResult> RenderCommitStage::renderAccepted() {
    // Looked up before the first render and held until the new state is filled.
    normGain_ = adapter_.discoverNormGainStage();
    if (!context_.holds()) {
        return stopped();
    }
    CandidateRenderBatchResult first;
    if (std::optional<StageResult> ended =
            render(batch_.renderIds, batch_.renderLiveValues, input_.renderBaselineMode, first)) {
        return ended;
    }
    for (const CandidateRenderOutcome& outcome : first.outcomes) {
        // An outcome is matched to its record by handle, which equals the candidate id the render
        // was asked for. keepFinalUnrendered relies on the same equality.
        const auto record = std::find_if(
            batch_.realization.accepted.begin(), batch_.realization.accepted.end(),
            [&](const CandidateRecord& r) { return r.candidateId == outcome.renderHandle; });
        if (outcome.renderStatus == kCandidateRenderSucceeded &&
            record != batch_.realization.accepted.end()) {
            takeOutcome(outcome, *record);
        }
    }
    return renderReplacements();
}

// An exhausted search keeps its one last unrendered record for a later retry.
void RenderCommitStage::keepFinalUnrendered() {
    // Points into the accepted and the sent lists, neither of which changes before the chosen
    // record is copied.
    std::vector<const CandidateRecord*> unrendered;
    const auto collect = [&](const std::vector<CandidateRecord>& sent) {
        for (const CandidateRecord& record : sent) {
            if (std::find(renderedHandles_.begin(), renderedHandles_.end(), record.candidateId) ==
                renderedHandles_.end()) {
                unrendered.push_back(&record);
            }
        }
    };
    collect(batch_.realization.accepted);
    collect(replacementsSent_);
    // Starts from the record already pending, so an earlier one is kept when this batch leaves
    // none of its own.
    pending_ = input_.pendingUnrenderedCandidate;
    // Exactly one record may be left over, and the kept renders must be even in number. With 5
    // sent and 4 kept, the fifth is held for a retry; with 5 sent and 3 rendered, two are left
    // over and neither is held.
    if (batch_.exhausted && unrendered.size() == 1 && rendered_.size() % 2 == 0) {
        pending_ = *unrendered.front();
        pending_->finalUnrendered = true;
        pendingFromThisBatch_ = true;
    }
}

// Says a shortfall, keeps an unexhausted run even, and refuses a run of nothing but Before.
std::optional<StageResult> RenderCommitStage::settleRendered() {
    outcomeStatus_ = batch_.outcomeStatus;
    message_ = batch_.outcomeMessage;
    // Measured before the count is made even: with 4 wanted and 3 kept, the shortfall is said and
    // 2 go on.
    shortfall_ = rendered_.size() < wanted();
    if (shortfall_) {
        message_ = kRenderShortfall;
    }
    // Comes after the last repeat check, which needs the full list of renders. The media of the
    // dropped record goes too, as retainRenders keeps only what is still in `rendered_`.
    if (!batch_.exhausted && rendered_.size() % 2 == 1) {
        rendered_.pop_back();
        renderedLive_.pop_back();
    }
    if (rendered_.empty()) {
        CandidatePreparationTransactionResult none =
            failure(TransactionStatus::notPrepared, outcomeStatus_, kRenderShortfall);
        none.renderShortfall = true;
        return failed(std::move(none));
    }
    // Tested again although it was ruled out before rendering: failed renders or omitted targets
    // can leave a single candidate that equals Before only now.
    if (rendered_.size() == 1 && batch_.exhausted &&
        input_.committedState.run.tournamentCandidateIndices().empty() &&
        candidateValueSetEqualsBaseline(rendered_.front(), batch_.plans)) {
        return failed(TransactionStatus::notPrepared, CandidatePreparationStatus::onlyBefore,
                      "The only rendered candidate equals Before");
    }
    return std::nullopt;
}

// Runs after the count is settled, so dropped renders use up no numbers. From a first number of 5,
// four renders get 5 to 8, a record held from this batch gets 9, and the next preparation starts
// at 10.
void RenderCommitStage::numberCandidates() {
    nextNumber_ = input_.firstCandidateNumber;
    // A retried record keeps the number it was given when it was held back.
    if (batch_.pendingRetry) {
        return;
    }
    for (CandidateRecord& record : rendered_) {
        record.candidateNumber = nextNumber_++;
    }
    if (pending_ && pendingFromThisBatch_) {
        pending_->candidateNumber = nextNumber_++;
    }
}

// The new committed state: records by number, counters, the paired run and the adaptation.
std::optional<StageResult>
RenderCommitStage::fillCommittedState(CandidatePreparationCommittedState& state) {
    const bool continues = input_.preserveHistory || input_.extendUnfinishedIteration;
    state.listenWindow = input_.listenWindow;
    // Only an extended iteration keeps its earlier indices; otherwise the renders added below form
    // a new iteration.
    if (!input_.extendUnfinishedIteration) {
        state.iterationCandidateIndices.clear();
    }
    for (std::size_t k = 0; k < rendered_.size(); ++k) {
        const std::int32_t number = rendered_[k].candidateNumber;
        // Numbers start at 1. A 0 would wrap around in `slot - 1` and write outside the lists.
        if (number < 1) {
            return failed(TransactionStatus::notPrepared, CandidatePreparationStatus::invalidInput,
                          "Candidate preparation produced an invalid candidate number");
        }
        const auto slot = static_cast<std::size_t>(number);
        // Both lists grow together and may gain empty places. If number 9 is pending and number 10
        // is stored, index 8 holds a default record until the retry fills it.
        if (state.records.size() < slot) {
            state.records.resize(slot);
            state.liveValues.resize(slot);
        }
        state.records[slot - 1] = rendered_[k];
        state.liveValues[slot - 1] = std::move(renderedLive_[k]); // not needed after this
        state.iterationCandidateIndices.push_back(number - 1);
    }
    state.plans = batch_.plans;
    state.seed = input_.seed;
    // A retry generates nothing, so the counters go on from the input: an id, a number or a
    // random stream is never handed out twice.
    state.nextPreparationIndex = input_.preparationIndex + 1;
    if (batch_.pendingRetry) {
        state.nextCandidateId = input_.firstCandidateId;
        state.nextCandidateNumber = input_.firstCandidateNumber;
        // A retry gets this far only with its record rendered, so nothing is pending any more.
        state.pendingUnrenderedCandidate.reset();
    } else {
        // Moves past the ids of main and reserve alike, used or not: from a first id of 10 with 8
        // generated, the next is 18, even if only 4 were rendered. Numbers move on only past those
        // given out.
        state.nextCandidateId = input_.firstCandidateId + batch_.generatedCount;
        state.nextCandidateNumber = nextNumber_;
        state.pendingUnrenderedCandidate = pending_;
    }
    // Anything but a found stage clears the identity, so a state copied from the input does not
    // keep an old one.
    state.normGainStage =
        normGain_.status == NormGainStageDiscoveryStatus::found ? normGain_.identity : std::nullopt;

    // Uses the renders as settled and numbered. If they cannot be paired, the new state is
    // discarded and the media cleaned up.
    const bool paired =
        input_.extendUnfinishedIteration
            ? state.run.extendUnfinishedIteration(rendered_, batch_.plans, batch_.exhausted)
            : state.run.prepare(rendered_, batch_.plans, state.seed, batch_.exhausted,
                                input_.preserveHistory);
    if (!paired) {
        CandidatePreparationTransactionResult unpaired =
            failure(TransactionStatus::notPrepared, outcomeStatus_,
                    "Exact first-pass matching could not be prepared");
        unpaired.renderShortfall = shortfall_;
        return failed(std::move(unpaired));
    }
    // Follows the pairing, because the match sequence is read from the run just prepared. A
    // continuing run keeps its adaptation and only takes over the targets; a fresh one begins
    // anew.
    if (continues) {
        state.adaptation.synchronizeTargets(batch_.plans, state.run.lastMatchSequence());
    } else {
        state.adaptation.begin(batch_.plans);
    }
    return std::nullopt;
}

// Keeps only the renders the run needs, then records what they were rendered against.
std::optional<StageResult>
RenderCommitStage::retainRenders(CandidatePreparationCommittedState& state) {
    // Starts from the renders of the earlier run and adds the new ones, each handle once. Media of
    // repeats and dropped records is on neither list and is let go.
    std::vector<std::uint64_t> keep = batch_.priorHandles;
    for (const CandidateRecord& record : rendered_) {
        if (record.renderHandle &&
            std::find(keep.begin(), keep.end(), *record.renderHandle) == keep.end()) {
            keep.push_back(*record.renderHandle);
        }
    }
    // Asked right before media is removed, so that the removal does not reach into another
    // project.
    if (!context_.holds()) {
        return stopped();
    }
    // Returned without another cleanup, since the cleanup itself has just failed. The caller still
    // rolls the media transaction back.
    if (!adapter_.retainOnlyCandidateAuditions(keep)) {
        CandidatePreparationTransactionResult retained =
            failure(TransactionStatus::recoveryRequired, outcomeStatus_,
                    "Candidate media retention cleanup was incomplete");
        retained.renderShortfall = shortfall_;
        return StageResult{std::move(retained), false};
    }
    if (!context_.holds()) {
        return stopped();
    }
    // The context is checked after each of these two reads; otherwise the state could record the
    // mix or render context of another project.
    state.trackMixStates = adapter_.renderRelevantProjectStateFingerprint();
    if (!context_.holds()) {
        return stopped();
    }
    state.renderContext = adapter_.renderRelevantProjectContext(input_.listenWindow, true);
    if (!context_.holds()) {
        return stopped();
    }
    return std::nullopt;
}

StageResult RenderCommitStage::commit(CandidatePreparationCommittedState state) {
    CandidatePreparationTransactionResult result;
    result.status = TransactionStatus::committed;
    result.preparationStatus = outcomeStatus_;
    result.message = message_;
    result.renderShortfall = shortfall_;
    // With 2 skipped targets, an empty message becomes "skipped 2 unreadable target(s)"; a message
    // already there is followed by a semicolon and the same words.
    if (batch_.unreadableCount > 0) {
        result.message += (result.message.empty() ? "skipped " : "; skipped ") +
                          formatInteger(static_cast<std::int64_t>(batch_.unreadableCount)) +
                          " unreadable target(s)";
    }
    // The last step that can fail. The new state is handed over only after the host has committed;
    // on failure the result carries none, and the caller is told that the transaction was not
    // committed.
    if (!adapter_.finishCandidateMediaTransaction(true)) {
        return {failure(TransactionStatus::recoveryRequired, outcomeStatus_,
                        "Candidate media commit cleanup was incomplete"),
                false};
    }
    result.committedState = std::move(state);
    return {std::move(result), true};
}

StageResult RenderCommitStage::run() {
    if (std::optional<StageResult> ended = renderAccepted()) {
        return std::move(*ended);
    }
    keepFinalUnrendered();
    if (std::optional<StageResult> ended = settleRendered()) {
        return std::move(*ended);
    }
    numberCandidates();
    const bool continues = input_.preserveHistory || input_.extendUnfinishedIteration;
    // A continuing run starts from a copy of the committed state, a fresh one from an empty state.
    // The steps below change only this value, so giving up needs no undoing here.
    CandidatePreparationCommittedState state =
        continues ? input_.committedState : CandidatePreparationCommittedState{};
    if (std::optional<StageResult> ended = fillCommittedState(state)) {
        return std::move(*ended);
    }
    // Must come before the records are moved out of `rendered_`, as it reads their handles.
    if (std::optional<StageResult> ended = retainRenders(state)) {
        return std::move(*ended);
    }
    // The stage's own list of the renders is done with: the run keeps it.
    state.renderedRecords.insert(state.renderedRecords.end(),
                                 std::make_move_iterator(rendered_.begin()),
                                 std::make_move_iterator(rendered_.end()));
    return commit(std::move(state));
}

} // namespace

// Makes a new stage for the call. run() moves its working lists into the result, so a stage cannot
// be run twice.
StageResult renderAndCommit(const PreparationContext& context, PreparedBatch& batch) {
    return RenderCommitStage(context, batch).run();
}

} // namespace tonvik::preparation
