/*
 * Writes a list of values to the host with a record for undoing them, retries an undo that could
 * not finish, and judges whether the Norm Gain stage can be set. pendingRollback_ is the shared
 * state: applyValues fills it before the first write, retryValues and restoreNormGain empty it,
 * and anything left in it keeps applyPreviewValues from starting. The adapter's generation and the
 * project identity are taken at the start of an operation and compared again after host calls; a
 * change of either stops the work and leaves what is still to undo on record. The record must be
 * seeded before applyValues runs, which otherwise writes nothing.
 */
#include "run/WinnerApplyTransaction.h"

#include "model/HostAdapter.h"
#include "model/TargetResolution.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace tonvik {

namespace {

// Returned as the reason of an availability, where an empty text means the level can be applied,
// so none of these may be empty.
constexpr const char* kLevelUnverified = "The winner's audition level is unverified.";
constexpr const char* kDiscoveryIncomplete = "Norm Gain discovery is incomplete.";
constexpr const char* kNestedStage = "Place Norm Gain directly in a track or master FX chain.";
constexpr const char* kSeveralStages = "Keep only one Norm Gain stage in the project.";
constexpr const char* kLegacyStage = "Replace legacy Norm Gain with Tonvik Norm Gain (Fixed).";
constexpr const char* kStageUnreadable = "Norm Gain could not be read.";

} // namespace

// --- Context ---

bool WinnerApplyTransaction::contextHolds(std::uint64_t generation, std::uint64_t project) const {
    // The identity call may itself move the generation, so it is read on both sides.
    return adapter_.generation == generation && adapter_.currentProjectIdentity() == project &&
           adapter_.generation == generation;
}

// Rollback steps run only while the rollback is pending and its own project is active.
bool WinnerApplyTransaction::rollbackContextHolds(std::uint64_t generation) const {
    // The record is tested first because the project to compare with is read from it.
    return pendingRollback_ && contextHolds(generation, pendingRollback_->project);
}

// Does nothing when a record exists, so a Norm Gain entry made earlier in the same apply survives
// the later calls.
void WinnerApplyTransaction::seedRollback(std::uint64_t project,
                                          const ResolvedListenWindow& window) {
    if (!pendingRollback_) {
        pendingRollback_ = Rollback{project, window, {}, std::nullopt};
    }
}

// --- Values ---

// Reads every prior value, records a rollback for every target, then writes the values in
// order; a failure rolls back what was written, the last write first. The pending rollback holds
// no value entry yet (both callers seed it fresh), so entry i belongs to value i.
WinnerValueApplyResult
WinnerApplyTransaction::applyValues(const std::vector<LiveCandidateValue>& values) {
    const HostAdapter::OperationDepthScope depth(adapter_);
    // Taken once and handed on to the restores, so a change during the writes stops the restores
    // as well.
    const std::uint64_t generation = adapter_.generation;
    if (!rollbackContextHolds(generation)) {
        return {false, true};
    }
    std::vector<double> priorValues;
    for (const LiveCandidateValue& value : values) {
        const std::optional<double> prior = adapter_.getTargetValue(value.target);
        // The context is checked along with the value: a number read after a project change could
        // belong to another project.
        if (!rollbackContextHolds(generation) || !prior) {
            return {false, true}; // nothing has been written
        }
        priorValues.push_back(*prior);
    }
    // A copy, because the discards at the end need the window even if the record is gone by then.
    const ResolvedListenWindow window = pendingRollback_->window;
    for (std::size_t i = 0; i < values.size(); ++i) {
        // The entry goes in before the capture, so a capture that fails is still discarded by the
        // rollback. Nothing is written in this loop; the entries stay unapplied and failedValues
        // restores no value for them.
        pendingRollback_->values.push_back(
            {values[i].target, priorValues[i], values[i].automationPolicy, false});
        const bool captured = adapter_.captureWinnerValueRollback(
            values[i].target, values[i].automationPolicy, window);
        if (!rollbackContextHolds(generation) || !captured) {
            return failedValues(generation);
        }
    }
    for (std::size_t i = 0; i < values.size(); ++i) {
        // Set before the call: a write that reports failure may still have changed the target, so
        // it is restored too.
        pendingRollback_->values[i].applied = true;
        const bool written = adapter_.applyWinnerValue(values[i].target, values[i].value,
                                                       values[i].automationPolicy, window);
        if (!rollbackContextHolds(generation) || !written) {
            if (pendingRollback_) {
                std::vector<ValueRollback>& entries = pendingRollback_->values;
                // Only the entries up to the failed one are turned round. With values A, B, C and
                // a failure at B (i = 1), the order becomes B, A, C: B and A are restored, and C,
                // never written, is just discarded.
                std::reverse(entries.begin(), entries.begin() + static_cast<std::ptrdiff_t>(i + 1));
            }
            return failedValues(generation);
        }
    }
    // The captures are dropped only once the last write has succeeded; until then any of them may
    // be needed.
    for (const LiveCandidateValue& value : values) {
        adapter_.discardWinnerValueRollback(value.target, value.automationPolicy, window);
    }
    if (pendingRollback_) {
        // Only the value entries go. The record itself and its Norm Gain entry are left for the
        // caller to drop.
        pendingRollback_->values.clear();
    }
    return {true, true};
}

// The second field tells whether the value rollback is complete. It does not cover a Norm Gain
// entry, which the caller handles itself.
WinnerValueApplyResult WinnerApplyTransaction::failedValues(std::uint64_t generation) {
    retryValues(generation);
    return {false, !pendingRollback_ || pendingRollback_->values.empty()};
}

// Restores every written entry and drops the record of every restored or never written one;
// what could not be restored is kept, and a changed context keeps the rest as it is.
void WinnerApplyTransaction::retryValues(std::uint64_t generation) {
    if (!pendingRollback_) {
        return;
    }
    // Worked on as a copy, so the loop does not depend on the record staying unchanged during the
    // adapter calls; the result is put back at the end.
    const std::vector<ValueRollback> entries = pendingRollback_->values;
    const ResolvedListenWindow window = pendingRollback_->window;
    std::vector<ValueRollback> kept;
    std::size_t next = 0;
    for (; next < entries.size(); ++next) {
        const ValueRollback& entry = entries[next];
        if (!rollbackContextHolds(generation)) {
            break;
        }
        const bool restored =
            !entry.applied || adapter_.restoreWinnerValue(entry.target, entry.priorValue,
                                                          entry.automationPolicy, window);
        // Leaving here does not advance next, so this entry stays on record even if its restore
        // reported success, and a later retry restores it again.
        if (!rollbackContextHolds(generation)) {
            break;
        }
        // A target deleted from the project took the written value with it: nothing is left
        // to give back, and keeping the entry would block every later restore for good.
        if (restored) {
            adapter_.discardWinnerValueRollback(entry.target, entry.automationPolicy, window);
        } else if (targetGone(entry.target, generation)) {
            adapter_.discardWinnerValueRollback(entry.target, entry.automationPolicy, window);
            goneTargets_.push_back(entry.target);
        } else {
            // Neither restored nor known to be gone: the entry and its capture stay for the next
            // retry.
            kept.push_back(entry);
        }
    }
    // Failed entries come before those not reached, which keeps the restoration order. If B fails
    // in B, A, C and the context changes at A, the record is B, A, C again.
    kept.insert(kept.end(), entries.begin() + static_cast<std::ptrdiff_t>(next), entries.end());
    if (pendingRollback_) {
        pendingRollback_->values = std::move(kept);
    }
}

// Two lookups in a row in the rollback's own project find no such target.
bool WinnerApplyTransaction::targetGone(const TargetIdentity& target,
                                        std::uint64_t generation) const {
    // Any status but notFound counts as still there, and so does a changed context, since dropping
    // an entry by mistake would lose the prior value.
    for (int lookup = 0; lookup < 2; ++lookup) {
        if (!rollbackContextHolds(generation) ||
            resolveTarget(target, adapter_).status != TargetResolutionStatus::notFound) {
            return false;
        }
    }
    return rollbackContextHolds(generation);
}

// True means no Norm Gain entry is left to undo; false leaves the entry in place for another
// retry.
bool WinnerApplyTransaction::restoreNormGain(std::uint64_t generation) {
    if (!pendingRollback_ || !pendingRollback_->normGain) {
        return true;
    }
    // Never a write outside the rollback's project.
    if (!rollbackContextHolds(generation)) {
        return false;
    }
    const NormGainRollback record = *pendingRollback_->normGain;
    // An inserted stage is removed whole, so its priorGainDb is not used; a stage that was there
    // before gets its old gain back.
    const bool restored = record.inserted ? adapter_.removeInsertedNormGainStage(record.stage)
                                          : adapter_.restoreNormGainStageGainAfterTemporaryPreview(
                                                record.stage, record.priorGainDb);
    // A success reported while the context changed does not count, so the entry is kept and tried
    // again.
    if (!restored || !rollbackContextHolds(generation)) {
        return false;
    }
    pendingRollback_->normGain.reset();
    return true;
}

bool WinnerApplyTransaction::retryRollback() {
    const HostAdapter::OperationDepthScope depth(adapter_);
    if (!pendingRollback_) {
        return true;
    }
    // A retry takes the generation of now, not that of the failed apply; what has to match the
    // record is the project.
    const std::uint64_t generation = adapter_.generation;
    if (!rollbackContextHolds(generation)) {
        return false;
    }
    retryValues(generation);
    // Tried even when some values could not be restored. Its result is not needed, as the test
    // below reads what is left on record.
    restoreNormGain(generation);
    if (pendingRollback_ && (!pendingRollback_->values.empty() || pendingRollback_->normGain)) {
        return false;
    }
    pendingRollback_.reset();
    return true;
}

WinnerValueApplyResult
WinnerApplyTransaction::applyPreviewValues(const std::vector<LiveCandidateValue>& values,
                                           const ResolvedListenWindow& window) {
    const HostAdapter::OperationDepthScope depth(adapter_);
    if (pendingRollback_) {
        return {false, false}; // a winner rollback waits: nothing is written
    }
    const std::uint64_t generation = adapter_.generation;
    const std::uint64_t project = adapter_.currentProjectIdentity();
    if (!contextHolds(generation, project)) {
        return {false, true};
    }
    // Seeded here because applyValues refuses to run without a pending record.
    pendingRollback_ = Rollback{project, window, {}, std::nullopt};
    if (!contextHolds(generation, project)) {
        // Nothing has been written, and an empty record left behind would block later applies.
        pendingRollback_.reset();
        return {false, true};
    }
    const WinnerValueApplyResult result = applyValues(values);
    // Also true after a success, so the record goes in both cases; it stays only while a value is
    // still to be restored.
    if (result.rollbackComplete) {
        pendingRollback_.reset();
    }
    return result;
}

// --- The audition level ---

std::optional<double>
WinnerApplyTransaction::exactRetainedGain(std::optional<std::uint64_t> renderHandle) const {
    if (!renderHandle) {
        return std::nullopt;
    }
    const std::optional<CandidateAppliedGain> gain =
        adapter_.retainedRenderedCandidateAppliedGainHandle(*renderHandle);
    // An unmeasured gain, NaN or infinity counts as no gain at all, so callers need no check of
    // their own.
    if (!gain || !gain->measured || !std::isfinite(gain->gainDb)) {
        return std::nullopt;
    }
    return gain->gainDb;
}

// Changes nothing in the project, so it can be asked before an apply and again during one.
WinnerAuditionLevelAvailability
WinnerApplyTransaction::auditionLevelAvailability(std::optional<std::uint64_t> renderHandle,
                                                  bool requireExactGain) const {
    const HostAdapter::OperationDepthScope depth(adapter_);
    const std::uint64_t generation = adapter_.generation;
    const std::uint64_t project = adapter_.currentProjectIdentity();
    // The gain is only tested for being there, not returned; a caller that wants the number asks
    // exactRetainedGain.
    if (requireExactGain) {
        const std::optional<double> gain = exactRetainedGain(renderHandle);
        if (!contextHolds(generation, project) || !gain) {
            return {kLevelUnverified, std::nullopt, std::nullopt};
        }
    }
    const NormGainStageDiscovery discovery = adapter_.discoverNormGainStage();
    if (!contextHolds(generation, project)) {
        return {kDiscoveryIncomplete, std::nullopt, std::nullopt};
    }
    switch (discovery.status) {
    case NormGainStageDiscoveryStatus::none:
        // No stage is not an obstacle: the reason and the stage are both empty, which tells the
        // caller to add one.
        return {};
    case NormGainStageDiscoveryStatus::nestedOnly:
        return {kNestedStage, std::nullopt, std::nullopt};
    case NormGainStageDiscoveryStatus::duplicates:
        return {kSeveralStages, std::nullopt, std::nullopt};
    case NormGainStageDiscoveryStatus::found:
        break;
    default:
        return {kDiscoveryIncomplete, std::nullopt, std::nullopt};
    }
    // A found status without an identity gives nothing to read or set, so it counts as incomplete.
    if (!discovery.identity) {
        return {kDiscoveryIncomplete, std::nullopt, std::nullopt};
    }
    const std::optional<NormGainStageState> state =
        adapter_.readNormGainStageState(*discovery.identity);
    // The state is used only if the project it was read from is still the one asked about.
    if (!contextHolds(generation, project) || !state) {
        return {kStageUnreadable, std::nullopt, std::nullopt};
    }
    if (state->legacy) {
        return {kLegacyStage, std::nullopt, std::nullopt};
    }
    // The state goes along so that the caller can check the range and note the prior gain without
    // reading again.
    return {std::string(), discovery.identity, state};
}

} // namespace tonvik
