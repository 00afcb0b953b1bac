#include "candidates/CandidatePreviewSession.h"

#include "candidates/LiveCandidateValues.h"
#include "model/HostAdapter.h"
#include "model/TargetIdentity.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <utility>

namespace tonvik {

namespace {

using Status = CandidatePreviewStatus;

constexpr double kEditTolerance = 1e-9;

constexpr const char* kRefusedPrefix = "Candidate Preview refused: ";
constexpr const char* kAlreadyActive = "Candidate Preview is already active.";
constexpr const char* kTargetIdentityStale =
    "Candidate Preview refused: exact target identity is stale.";
constexpr const char* kLiveValueStale = "Candidate Preview refused: exact live value is stale.";
constexpr const char* kTargetScopeStale =
    "Candidate Preview refused: exact live target scope is stale.";
constexpr const char* kSetupInterrupted =
    "Preview setup interrupted; recover the run in its source project.";
constexpr const char* kPreviewActive = "Candidate Preview active.";
constexpr const char* kApplicationIncomplete =
    "Candidate Preview application failed and rollback is incomplete.";
constexpr const char* kApplicationRolledBack =
    "Candidate Preview application failed; live values were rolled back.";

constexpr const char* kGainProvenanceUnavailable =
    "exact Candidate Applied Gain provenance is unavailable.";
constexpr const char* kGainProjectChanged = "project changed during Norm Gain validation.";
constexpr const char* kStageRequired = "the rendered candidate requires one Norm Gain Stage.";
constexpr const char* kDuplicateStages =
    "duplicate Norm Gain Stages prevent an exact live preview.";
constexpr const char* kStageIdentityUnavailable =
    "the prepared Norm Gain Stage identity is unavailable.";
constexpr const char* kStageOrGainStale = "the prepared Norm Gain Stage or rendered gain is stale.";
constexpr const char* kLegacyStage = "replace legacy Norm Gain with Tonvik Norm Gain (Fixed).";

constexpr const char* kNoPreviewActive = "No Candidate Preview is active.";
constexpr const char* kPromotionInterrupted =
    "Preview target promotion interrupted; restore the Preview in its source project.";
constexpr const char* kPromotionFailed = "Candidate Preview target promotion failed.";
constexpr const char* kPromotionApplied = "Candidate Preview target promotion applied.";
constexpr const char* kNoEditedTarget = "No externally edited Preview target was found.";

constexpr const char* kNoRestorationRequired = "No Candidate Preview target restoration required.";
constexpr const char* kRestorationInterrupted =
    "Preview target restoration interrupted; restore the Preview in its source project.";
constexpr const char* kRestorationStale =
    "Preview target restoration refused: target identity is stale.";
constexpr const char* kRestorationIncomplete = "Preview target restoration remains incomplete.";
constexpr const char* kRestoreVerificationFailed = "Preview target restore verification failed.";
constexpr const char* kTargetsRestored = "Preview targets restored.";

constexpr const char* kReleaseStale = "Preview target release refused: target is stale.";
constexpr const char* kReleaseIncomplete = "Preview target release remains incomplete.";
constexpr const char* kReleased = "Preview target released.";

constexpr const char* kAlreadySuspended = "Candidate Preview is already suspended for preparation.";
constexpr const char* kNothingToSuspend = "No Candidate Preview is available to suspend.";
constexpr const char* kSuspensionInterrupted =
    "Preview suspension interrupted; restore the Preview in its source project.";
constexpr const char* kSuspendedValuesStale =
    "Candidate preparation refused: current Live Preview values are stale.";
constexpr const char* kSuspensionBlocked =
    "Candidate preparation blocked: Temporary Live Candidate Apply restoration is incomplete.";
constexpr const char* kSuspended = "Candidate Preview suspended for preparation.";
constexpr const char* kNothingSuspended = "No suspended Candidate Preview requires restoration.";

constexpr const char* kNotApplyReady = "No Candidate Preview is apply-ready.";
constexpr const char* kApplyInterrupted =
    "Preview apply interrupted; restore the Preview in its source project.";
constexpr const char* kTargetsUnavailable = "Preview targets are stale or unavailable.";
constexpr const char* kApplyValidationInterrupted =
    "Preview apply validation interrupted; restore the Preview in its source project.";
constexpr const char* kConfirmationRequired = "Replace Target Automation requires confirmation.";
constexpr const char* kGainCommitInterrupted =
    "Preview gain commit interrupted; restore the Preview in its source project.";
constexpr const char* kGainNotRevalidated =
    "Exact rendered Norm Gain could not be revalidated; preview remains restorable.";
constexpr const char* kCommitInterrupted =
    "Preview commit interrupted; restore the Preview in its source project.";
constexpr const char* kNotFullyAppliedRestorable =
    "Preview values were not fully applied; preview remains restorable.";
constexpr const char* kNotFullyAppliedIncomplete =
    "Preview values were not fully applied and target rollback is incomplete.";

CandidatePreviewResult done(std::string message) {
    return {Status::done, std::move(message)};
}
CandidatePreviewResult refused(std::string message) {
    return {Status::refused, std::move(message)};
}
CandidatePreviewResult recovery(std::string message) {
    return {Status::recoveryRequired, std::move(message)};
}

const CandidatePreparationTargetBinding*
findPlanBinding(const std::vector<CandidatePreparationTargetBinding>& bindings,
                const std::string& targetId) {
    const auto found = std::find_if(bindings.begin(), bindings.end(),
                                    [&](const CandidatePreparationTargetBinding& binding) {
                                        return binding.plan.targetId == targetId;
                                    });
    return found == bindings.end() ? nullptr : &*found;
}

} // namespace

const CandidatePreparationTargetBinding*
CandidatePreviewSession::findBinding(const std::string& targetId) const {
    return findPlanBinding(bindings_, targetId);
}

CandidatePreviewResult
CandidatePreviewSession::enter(PreviewResolution resolution,
                               const CandidatePreviewEnvironment& environment,
                               const OutputHandBack& handBack) {
    return enterValues(std::move(resolution), environment, handBack, std::nullopt);
}

CandidatePreviewResult CandidatePreviewSession::enterValues(
    PreviewResolution resolution, const CandidatePreviewEnvironment& environment,
    const OutputHandBack& handBack,
    const std::optional<std::vector<LiveCandidateValue>>& presetValues) {
    const HostAdapter::ControlOperation operation(adapter_);
    if (liveApply_.active()) {
        return refused(kAlreadyActive);
    }
    std::vector<LiveCandidateValue> values;
    std::vector<TargetIdentity> dormantTargets;
    for (const ResolvedPreviewValue& value : resolution.values) {
        const CandidatePreparationTargetBinding* binding =
            findPlanBinding(environment.bindings, value.targetId);
        if (!binding) {
            return refused(kTargetIdentityStale);
        }
        if (!value.live) {
            dormantTargets.push_back(binding->target);
            continue;
        }
        double written = value.value.value;
        if (presetValues) {
            const std::string id = stableTargetId(binding->target);
            const auto preset = std::find_if(presetValues->begin(), presetValues->end(),
                                             [&](const LiveCandidateValue& candidate) {
                                                 return stableTargetId(candidate.target) == id;
                                             });
            if (preset == presetValues->end()) {
                return refused(kLiveValueStale);
            }
            written = preset->value;
        }
        values.push_back({binding->target, written, binding->automationPolicy});
    }
    if (presetValues && presetValues->size() != values.size()) {
        return refused(kTargetScopeStale);
    }

    const std::string reason = temporaryLiveCandidatePreviewUnavailableReason(adapter_, values);
    if (!operation.current()) {
        return recovery(kSetupInterrupted);
    }
    if (!reason.empty()) {
        return refused(kRefusedPrefix + reason);
    }

    // Before was rendered without the stage's candidate gain, so its preview leaves the stage.
    std::optional<PreviewNormGain> normGain;
    if (resolution.origin.kind != PreviewKind::before) {
        std::string message;
        normGain = candidateGain(environment.candidate, environment, message);
        if (!operation.current()) {
            return recovery(kSetupInterrupted);
        }
        if (!message.empty()) {
            return refused(kRefusedPrefix + message);
        }
        if (normGain && normGain->stage.trackKey.empty()) {
            normGain.reset();
        }
    }

    if (handBack) {
        CandidatePreviewResult handed = handBack();
        if (!operation.current()) {
            return recovery(kSetupInterrupted);
        }
        if (handed.status != Status::done) {
            return handed;
        }
    }

    bindings_ = environment.bindings;
    const bool begun =
        liveApply_.beginPreview(values, dormantTargets, resolution.origin.side, normGain);
    if (!operation.current()) {
        if (liveApply_.active()) {
            activeResolution_ = std::move(resolution);
        }
        return recovery(kSetupInterrupted);
    }
    if (begun) {
        activeResolution_ = std::move(resolution);
        restoredForAudition_ = false;
        return done(kPreviewActive);
    }
    if (liveApply_.active()) {
        activeResolution_ = std::move(resolution);
        return recovery(kApplicationIncomplete);
    }
    return refused(kApplicationRolledBack);
}

std::optional<PreviewNormGain>
CandidatePreviewSession::candidateGain(const CandidateRecord& record,
                                       const CandidatePreviewEnvironment& environment,
                                       std::string& message) const {
    message.clear();
    const HostAdapter::ControlOperation operation(adapter_);
    const auto refuse = [&message](const char* text) {
        message = text;
        return std::optional<PreviewNormGain>();
    };
    if (record.appliedGainMode != environment.auditionLevelMode || !record.appliedGain ||
        !std::isfinite(record.appliedGain->gainDb)) {
        return refuse(kGainProvenanceUnavailable);
    }
    const NormGainStageDiscovery discovery = adapter_.discoverNormGainStage();
    if (!operation.current()) {
        return refuse(kGainProjectChanged);
    }
    if (discovery.status == NormGainStageDiscoveryStatus::none) {
        if (*record.appliedGainMode != CandidateAppliedGainMode::off) {
            return refuse(kStageRequired);
        }
        return PreviewNormGain{}; // rendered without a stage: none is needed
    }
    if (discovery.status == NormGainStageDiscoveryStatus::duplicates) {
        return refuse(kDuplicateStages);
    }
    const std::optional<NormGainStageIdentity> stage =
        environment.preparedNormGainStage ? environment.preparedNormGainStage : discovery.identity;
    if (!stage) {
        return refuse(kStageIdentityUnavailable);
    }
    const std::optional<NormGainStageState> state = adapter_.readNormGainStageState(*stage);
    if (!operation.current()) {
        return refuse(kGainProjectChanged);
    }
    if (!state) {
        return refuse(kStageOrGainStale);
    }
    if (state->legacy) {
        return refuse(kLegacyStage);
    }
    const double gainDb = record.appliedGain->gainDb;
    if (gainDb < state->minimumGainDb || gainDb > state->maximumGainDb) {
        return refuse(kStageOrGainStale);
    }
    return PreviewNormGain{*stage, gainDb};
}

bool CandidatePreviewSession::resolveChecked(const TargetIdentity& target,
                                             const std::optional<double>& value,
                                             std::optional<ResolvedTargetValue>& resolved,
                                             std::uint64_t generation) {
    resolved = value ? adapter_.resolveTargetSearchValue(target, *value) : std::nullopt;
    return liveApply_.checkContext(generation);
}

CandidatePreviewResult CandidatePreviewSession::trackManualEdits() {
    const HostAdapter::OperationDepthScope depth(adapter_);
    if (!activeResolution_ || !liveApply_.active()) {
        return refused(kNoPreviewActive);
    }
    const std::uint64_t generation = adapter_.generation;
    if (!liveApply_.checkContext(generation)) {
        return recovery(kPromotionInterrupted);
    }
    bool promoted = false;
    for (std::size_t k = 0; k < activeResolution_->values.size(); ++k) {
        if (activeResolution_->values[k].valueSource != PreviewValueSource::held) {
            continue;
        }
        const std::string targetId = activeResolution_->values[k].targetId;
        const CandidatePreparationTargetBinding* binding = findBinding(targetId);
        if (!binding) {
            continue;
        }
        const std::optional<double> saved = liveApply_.originalValue(binding->target);
        const std::optional<double> live = adapter_.getTargetValue(binding->target);
        std::optional<ResolvedTargetValue> savedResolved;
        std::optional<ResolvedTargetValue> liveResolved;
        if (!liveApply_.checkContext(generation) ||
            !resolveChecked(binding->target, saved, savedResolved, generation) ||
            !resolveChecked(binding->target, live, liveResolved, generation)) {
            return recovery(kPromotionInterrupted);
        }
        if (!savedResolved || !liveResolved ||
            hostResolvedTargetValuesEqual(*savedResolved, *liveResolved, kEditTolerance)) {
            continue;
        }
        if (!liveApply_.promoteDormantTarget(binding->target) ||
            !promoteManualPreviewValue(*activeResolution_, targetId, *liveResolved)) {
            return refused(kPromotionFailed);
        }
        promoted = true;
    }
    return promoted ? done(kPromotionApplied) : refused(kNoEditedTarget);
}

void CandidatePreviewSession::rollBackTargetRestores(
    const std::vector<std::pair<TargetIdentity, double>>& undo, std::uint64_t generation) {
    for (const auto& [target, liveValue] : undo) {
        if (!liveApply_.checkContext(generation)) {
            return;
        }
        adapter_.setTargetValue(target, liveValue);
        if (!liveApply_.checkContext(generation)) {
            return;
        }
    }
}

CandidatePreviewResult
CandidatePreviewSession::restoreTargets(const std::vector<std::string>& targetIds) {
    const HostAdapter::OperationDepthScope depth(adapter_);
    if (!liveApply_.active()) {
        return done(kNoRestorationRequired);
    }
    const std::uint64_t generation = adapter_.generation;
    if (!liveApply_.checkContext(generation)) {
        return recovery(kRestorationInterrupted);
    }
    // Every id is checked before anything is written, so a refusal leaves the project as it was.
    std::vector<const CandidatePreparationTargetBinding*> requested;
    for (const std::string& id : targetIds) {
        const CandidatePreparationTargetBinding* binding = findBinding(id);
        if (!binding) {
            return refused(kRestorationStale);
        }
        requested.push_back(binding);
    }
    std::set<std::string> previewed;
    for (const TargetIdentity& target : liveApply_.previewTargets()) {
        previewed.insert(stableTargetId(target));
    }

    std::vector<std::pair<TargetIdentity, double>> undo; // the live value before each restore
    for (const CandidatePreparationTargetBinding* binding : requested) {
        const TargetIdentity& target = binding->target;
        if (!previewed.contains(stableTargetId(target))) {
            continue;
        }
        const std::optional<double> live = adapter_.getTargetValue(target);
        if (!liveApply_.checkContext(generation)) {
            return recovery(kRestorationInterrupted);
        }
        const std::optional<double> saved = liveApply_.originalValue(target);
        if (!live || !saved || !liveApply_.restoreTarget(target)) {
            if (!liveApply_.checkContext(generation)) {
                return recovery(kRestorationInterrupted);
            }
            rollBackTargetRestores(undo, generation);
            return recovery(kRestorationIncomplete);
        }
        if (!liveApply_.checkContext(generation)) {
            return recovery(kRestorationInterrupted);
        }
        undo.emplace_back(target, *live);

        // The host may take a write late or not at all: read the target back.
        std::optional<ResolvedTargetValue> savedResolved;
        std::optional<ResolvedTargetValue> restoredResolved;
        if (!resolveChecked(target, saved, savedResolved, generation)) {
            return recovery(kRestorationInterrupted);
        }
        const std::optional<double> restored = adapter_.getTargetValue(target);
        if (!liveApply_.checkContext(generation) ||
            !resolveChecked(target, restored, restoredResolved, generation)) {
            return recovery(kRestorationInterrupted);
        }
        if (!savedResolved || !restoredResolved ||
            !hostResolvedTargetValuesEqual(*savedResolved, *restoredResolved, kEditTolerance)) {
            rollBackTargetRestores(undo, generation);
            return recovery(kRestoreVerificationFailed);
        }
    }
    return done(kTargetsRestored);
}

CandidatePreviewResult CandidatePreviewSession::releaseTarget(const std::string& targetId) {
    const HostAdapter::OperationDepthScope depth(adapter_);
    const CandidatePreparationTargetBinding* binding = findBinding(targetId);
    if (!binding) {
        return refused(kReleaseStale);
    }
    if (!liveApply_.releaseTarget(binding->target)) {
        return recovery(kReleaseIncomplete);
    }
    if (activeResolution_) {
        std::erase_if(activeResolution_->values, [&](const ResolvedPreviewValue& value) {
            return value.targetId == targetId;
        });
    }
    if (!liveApply_.active()) {
        activeResolution_.reset();
        restoredForAudition_ = false;
    }
    return done(kReleased);
}

std::optional<std::vector<LiveCandidateValue>> CandidatePreviewSession::currentValues() const {
    const HostAdapter::OperationDepthScope depth(adapter_);
    const std::uint64_t generation = adapter_.generation;
    std::vector<LiveCandidateValue> values;
    if (!liveApply_.active()) {
        return values;
    }
    if (!liveApply_.contextMatches(generation)) {
        return std::nullopt;
    }
    for (const TargetIdentity& target : liveApply_.previewTargets()) {
        const std::string id = stableTargetId(target);
        const auto binding = std::find_if(bindings_.begin(), bindings_.end(),
                                          [&](const CandidatePreparationTargetBinding& candidate) {
                                              return stableTargetId(candidate.target) == id;
                                          });
        if (binding == bindings_.end()) {
            return std::nullopt;
        }
        const std::optional<double> live = adapter_.getTargetValue(target);
        if (!live || !liveApply_.contextMatches(generation)) {
            return std::nullopt;
        }
        values.push_back({target, *live, binding->automationPolicy});
    }
    return values;
}

CandidatePreviewResult CandidatePreviewSession::suspend(const SuspendApproval& approval) {
    const HostAdapter::OperationDepthScope depth(adapter_);
    if (suspended_) {
        return done(kAlreadySuspended);
    }
    if (!liveApply_.active() || !activeResolution_) {
        return refused(kNothingToSuspend);
    }
    const std::uint64_t generation = adapter_.generation;
    std::optional<std::vector<LiveCandidateValue>> values = currentValues();
    if (!liveApply_.checkContext(generation)) {
        return recovery(kSuspensionInterrupted);
    }
    if (!values) {
        return refused(kSuspendedValuesStale);
    }
    SuspendedPreview parked{*activeResolution_, std::move(*values)};
    if ((approval && !approval()) || !restore()) {
        return recovery(kSuspensionBlocked);
    }
    suspended_ = std::move(parked);
    return done(kSuspended);
}

bool CandidatePreviewSession::restore() {
    if (liveApply_.active() && !liveApply_.restore()) {
        return false;
    }
    activeResolution_.reset();
    restoredForAudition_ = false;
    return true;
}

CandidatePreviewResult
CandidatePreviewSession::reinstate(const CandidatePreviewEnvironment& environment,
                                   const OutputHandBack& handBack) {
    if (!suspended_) {
        return done(kNothingSuspended);
    }
    const SuspendedPreview parked = *suspended_;
    CandidatePreviewResult result =
        enterValues(parked.resolution, environment, handBack, parked.values);
    if (result.status == Status::done) {
        suspended_.reset();
    }
    return result;
}

bool CandidatePreviewSession::restoreForAudition() {
    if (!restoredForAudition_) {
        if (liveApply_.active() && !liveApply_.restore()) {
            return false;
        }
        restoredForAudition_ = true;
    }
    return true;
}

bool CandidatePreviewSession::preparationSucceeded(bool succeeded) {
    if (liveApply_.active()) {
        return false;
    }
    if (!succeeded) {
        return clearRestored();
    }
    if (!suspended_) {
        return false;
    }
    activeResolution_ = std::move(suspended_->resolution);
    suspended_.reset();
    restoredForAudition_ = true;
    return true;
}

bool CandidatePreviewSession::clearRestored() {
    if (liveApply_.active()) {
        return false;
    }
    activeResolution_.reset();
    suspended_.reset();
    bindings_.clear();
    restoredForAudition_ = false;
    return true;
}

CandidatePreviewCommit CandidatePreviewSession::prepareCommit(bool replaceAutomationConfirmed) {
    const HostAdapter::OperationDepthScope depth(adapter_);
    CandidatePreviewCommit commit;
    commit.generation = adapter_.generation;
    const auto stop = [&commit](Status status, const char* message) {
        commit.status = status;
        commit.message = message;
        return commit;
    };
    if (!liveApply_.active()) {
        return stop(Status::refused, kNotApplyReady);
    }
    std::optional<std::vector<LiveCandidateValue>> values = currentValues();
    if (!liveApply_.checkContext(commit.generation)) {
        return stop(Status::recoveryRequired, kApplyInterrupted);
    }
    if (!values || values->empty()) {
        return stop(Status::refused, kTargetsUnavailable);
    }
    const bool confirmationRequired =
        winnerValuesRequireReplaceAutomationConfirmation(adapter_, *values);
    if (!liveApply_.checkContext(commit.generation)) {
        return stop(Status::recoveryRequired, kApplyValidationInterrupted);
    }
    if (confirmationRequired && !replaceAutomationConfirmed) {
        return stop(Status::refused, kConfirmationRequired);
    }
    const bool gainWritten = liveApply_.ensureNormGainForCommit();
    if (!liveApply_.checkContext(commit.generation)) {
        return stop(Status::recoveryRequired, kGainCommitInterrupted);
    }
    if (!gainWritten) {
        return stop(Status::refused, kGainNotRevalidated);
    }
    commit.status = Status::done;
    commit.values = std::move(*values);
    return commit;
}

CandidatePreviewResult
CandidatePreviewSession::finalizeCommit(const CandidatePreviewCommit& commit,
                                        const WinnerValueApplyResult& applied) {
    if (commit.status != Status::done) {
        return {commit.status, commit.message};
    }
    if (!liveApply_.checkContext(commit.generation)) {
        return recovery(kCommitInterrupted);
    }
    if (!applied.applied) {
        return applied.rollbackComplete ? refused(kNotFullyAppliedRestorable)
                                        : recovery(kNotFullyAppliedIncomplete);
    }
    if (!liveApply_.adjustApply()) {
        return recovery(kCommitInterrupted);
    }
    activeResolution_.reset();
    restoredForAudition_ = false;
    return done({});
}

} // namespace tonvik
