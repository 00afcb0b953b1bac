/*
 * Makes a resolved preview live in the project and later takes targets edited by hand into it.
 * Entering first gathers and checks values, stage and gain, then lets the caller hand back the
 * audition output, and only then replaces the session's bindings and starts the live apply.
 * Tracking edits relies on the resolution and bindings stored by that entry. Work that reaches the
 * host is followed by a check that the operation or generation still holds, so that results from a
 * changed context are not acted on.
 */
#include "candidates/CandidatePreviewSession.h"

#include "candidates/CandidatePreviewMessages.h"
#include "candidates/LiveCandidateValues.h"
#include "model/HostAdapter.h"
#include "model/TargetIdentity.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <utility>

namespace tonvik {

using namespace candidate_preview;

namespace {

// Returns the first match, or null. The pointer refers into the given vector, so it must not be
// kept across a change to that vector.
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

// Searches the bindings of the last entered preview. enterValues searches the environment's list
// instead, because bindings_ is not replaced until its checks have passed.
const CandidatePreparationTargetBinding*
CandidatePreviewSession::findBinding(const std::string& targetId) const {
    return findPlanBinding(bindings_, targetId);
}

// Without presets, each live target is written with the resolution's own value.
CandidatePreviewResult
CandidatePreviewSession::enter(PreviewResolution resolution,
                               const CandidatePreviewEnvironment& environment,
                               const OutputHandBack& handBack) {
    return enterValues(std::move(resolution), environment, handBack, std::nullopt);
}

// A refusal before bindings_ is assigned leaves the session's own state as it was, so new checks
// belong above that point. The environment holds references, which must stay valid for the whole
// call.
CandidatePreviewResult CandidatePreviewSession::enterValues(
    PreviewResolution resolution, const CandidatePreviewEnvironment& environment,
    const OutputHandBack& handBack,
    const std::optional<std::vector<LiveCandidateValue>>& presetValues) {
    const HostAdapter::ControlOperation operation(adapter_);
    // bindings_ and activeResolution_ describe a single preview; entering over a live one would
    // lose what is needed to restore it.
    if (liveApply_.active()) {
        return refused(kAlreadyActive);
    }
    std::vector<LiveCandidateValue> values;
    std::vector<TargetIdentity> dormantTargets;
    for (const ResolvedPreviewValue& value : resolution.values) {
        const CandidatePreparationTargetBinding* binding =
            findPlanBinding(environment.bindings, value.targetId);
        // One unbound target refuses the whole preview, so it never goes live with part of its
        // values.
        if (!binding) {
            return refused(kTargetIdentityStale);
        }
        // Dormant targets get no value to write, but beginPreview is told about them;
        // trackManualEdits may promote them later.
        if (!value.live) {
            dormantTargets.push_back(binding->target);
            continue;
        }
        double written = value.value.value;
        // Presets carry a target identity and no plan id, so they are matched by stable id.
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
    // Catches leftover presets. With two live targets and three presets, both lookups above
    // succeed, yet 3 differs from 2 and the entry is refused.
    if (presetValues && presetValues->size() != values.size()) {
        return refused(kTargetScopeStale);
    }

    const std::string reason = temporaryLiveCandidatePreviewUnavailableReason(adapter_, values);
    // Asked before the reason is used, since an answer obtained across an interruption says
    // nothing reliable about the present project.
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
        // The message decides whether the gain was refused; the empty optional alone would look
        // like a preview without a gain.
        if (!message.empty()) {
            return refused(kRefusedPrefix + message);
        }
        // An empty track key means that no stage is needed, so beginPreview must receive no gain
        // at all.
        if (normGain && normGain->stage.trackKey.empty()) {
            normGain.reset();
        }
    }

    // Comes after the checks, so a preview refused by them does not take the output away. Its own
    // refusal is returned unchanged.
    if (handBack) {
        CandidatePreviewResult handed = handBack();
        if (!operation.current()) {
            return recovery(kSetupInterrupted);
        }
        if (handed.status != Status::done) {
            return handed;
        }
    }

    // Stored before beginPreview, because a start that is interrupted or only partly rolled back
    // can leave values live that still need their bindings.
    bindings_ = environment.bindings;
    bindingByStableId_.clear();
    for (std::size_t k = 0; k < bindings_.size(); ++k) {
        bindingByStableId_.try_emplace(stableTargetId(bindings_[k].target), k);
    }
    const bool begun =
        liveApply_.beginPreview(values, dormantTargets, resolution.origin.side, normGain);
    // The resolution is kept only if something is still live; otherwise activeResolution_ would
    // describe a preview that does not exist.
    if (!operation.current()) {
        if (liveApply_.active()) {
            activeResolution_ = std::move(resolution);
        }
        return recovery(kSetupInterrupted);
    }
    if (begun) {
        activeResolution_ = std::move(resolution);
        // Cleared so that the next restoreForAudition really restores these new values.
        restoredForAudition_ = false;
        return done(kPreviewActive);
    }
    if (liveApply_.active()) {
        activeResolution_ = std::move(resolution);
        return recovery(kApplicationIncomplete);
    }
    return refused(kApplicationRolledBack);
}

// Checks the record first, then finds the stage, then reads its state, and refuses at the first
// mismatch. An empty result always comes with a message.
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
    // A record without a mode compares unequal and is refused, so the mode can be dereferenced
    // below. The finite check matters because NaN would pass both range comparisons further down.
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
    // A stage identity fixed at preparation takes precedence over the one just discovered.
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
    // Both limits are allowed: with a range of -12 to 12, a gain of 12 passes and 12.5 is refused.
    // It is not clamped, since the preview would then differ from the rendered gain.
    if (gainDb < state->minimumGainDb || gainDb > state->maximumGainDb) {
        return refuse(kStageOrGainStale);
    }
    return PreviewNormGain{*stage, gainDb};
}

// The return value speaks only of the context. A value that could not be resolved still returns
// true, so callers must also test resolved.
bool CandidatePreviewSession::resolveChecked(const TargetIdentity& target,
                                             const std::optional<double>& value,
                                             std::optional<ResolvedTargetValue>& resolved,
                                             std::uint64_t generation) {
    resolved = value ? adapter_.resolveTargetSearchValue(target, *value) : std::nullopt;
    return liveApply_.checkContext(generation);
}

// Finds edits by comparing each held target's saved original with its present value, both resolved
// by the host.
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
        // Copied because promoteManualPreviewValue is handed the resolution that owns this string.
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
        // A target that cannot be resolved on either side is skipped, and a difference within the
        // tolerance counts as rounding, not as an edit.
        if (!savedResolved || !liveResolved ||
            hostResolvedTargetValuesEqual(*savedResolved, *liveResolved, kRoundingTolerance)) {
            continue;
        }
        // The live apply session goes first; if it declines, the resolution is not touched.
        if (!liveApply_.promoteDormantTarget(binding->target) ||
            !promoteManualPreviewValue(*activeResolution_, targetId, *liveResolved)) {
            return refused(kPromotionFailed);
        }
        promoted = true;
    }
    return promoted ? done(kPromotionApplied) : refused(kNoEditedTarget);
}

} // namespace tonvik
