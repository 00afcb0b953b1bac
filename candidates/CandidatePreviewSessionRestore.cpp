/*
 * Takes a live candidate preview back, in part or whole, and reports what it holds at present. The
 * preview itself lives in liveApply_; bindings_ and bindingByStableId_ tie its targets to the
 * prepared ones. restoreTargets and currentValues note the adapter's generation first and compare
 * it again after host calls, since the context may change under them. restoreTargets checks ids,
 * then restores and verifies target by target, and undoes its work through rollBackTargetRestores
 * when a restore fails while the context still holds. releaseTarget and restore clear
 * activeResolution_ and restoredForAudition_ once the preview has ended.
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

// Writes the recorded live values back in the order the targets were restored. The context is
// checked before and after each write, so no further target is written once it has changed.
// Nothing is returned: the caller reports recovery either way.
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

// With no active preview it succeeds without writing. An interruption returns at once without a
// rollback, as the recorded values belong to the earlier context. If A and B are restored and C
// then fails its verification, A, B and C all go back to their live preview values.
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
        // A known target that is not previewed needs no write, so a request naming just such
        // targets still ends as done.
        if (!previewed.contains(stableTargetId(target))) {
            continue;
        }
        // The undo value has to be read before restoreTarget overwrites it.
        const std::optional<double> live = adapter_.getTargetValue(target);
        if (!liveApply_.checkContext(generation)) {
            return recovery(kRestorationInterrupted);
        }
        const std::optional<double> saved = liveApply_.originalValue(target);
        // The order of the tests matters: the restore is attempted once both values are known, so
        // a target that could not be undone or verified is left unwritten.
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
        // Recorded before the verification below, so that a mismatch rolls this target back as
        // well.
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
        // Both sides are compared as the host resolves them, within kRoundingTolerance, so slight
        // rounding by the host does not count as a failed restore.
        if (!savedResolved || !restoredResolved ||
            !hostResolvedTargetValuesEqual(*savedResolved, *restoredResolved, kRoundingTolerance)) {
            rollBackTargetRestores(undo, generation);
            return recovery(kRestoreVerificationFailed);
        }
    }
    return done(kTargetsRestored);
}

// An unknown id is refused with the preview untouched. If the release fails, the stored resolution
// keeps its entries for the target.
CandidatePreviewResult CandidatePreviewSession::releaseTarget(const std::string& targetId) {
    const HostAdapter::OperationDepthScope depth(adapter_);
    const CandidatePreparationTargetBinding* binding = findBinding(targetId);
    if (!binding) {
        return refused(kReleaseStale);
    }
    if (!liveApply_.releaseTarget(binding->target)) {
        return recovery(kReleaseIncomplete);
    }
    // The resolution must not go on listing a value for a target that has left the preview.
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

// An empty list means nothing is previewed; nullopt means the values could not be told, because
// the context changed, a target had no binding or the host gave no value. One such target voids
// the whole list, so a partial one is not taken for complete.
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
        const auto binding = bindingByStableId_.find(stableTargetId(target));
        if (binding == bindingByStableId_.end()) {
            return std::nullopt;
        }
        const std::optional<double> live = adapter_.getTargetValue(target);
        if (!live || !liveApply_.contextMatches(generation)) {
            return std::nullopt;
        }
        values.push_back({target, *live, bindings_[binding->second].automationPolicy});
    }
    return values;
}

// Follows the same empty and nullopt rule as currentValues. No target value is read from the host,
// so the context is checked once, before the loop.
std::optional<std::vector<TargetIdentity>>
CandidatePreviewSession::automationReplacingTargets() const {
    std::vector<TargetIdentity> targets;
    if (!liveApply_.active()) {
        return targets;
    }
    if (!liveApply_.contextMatches(adapter_.generation)) {
        return std::nullopt;
    }
    for (const LiveCandidateApplySession::SnapshotEntry& entry : liveApply_.snapshot()) {
        if (!entry.previewed) {
            continue;
        }
        const auto binding = bindingByStableId_.find(stableTargetId(entry.target));
        if (binding == bindingByStableId_.end()) {
            return std::nullopt;
        }
        if (bindings_[binding->second].automationPolicy ==
            AutomationTargetPolicy::replaceAutomation) {
            targets.push_back(entry.target);
        }
    }
    return targets;
}

// With no active preview this just clears leftover state. When liveApply_ cannot restore, both
// fields keep their values.
bool CandidatePreviewSession::restore() {
    if (liveApply_.active() && !liveApply_.restore()) {
        return false;
    }
    activeResolution_.reset();
    restoredForAudition_ = false;
    return true;
}

} // namespace tonvik
