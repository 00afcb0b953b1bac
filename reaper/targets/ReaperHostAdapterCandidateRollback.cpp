// The candidate value rollback: the value every target had before a candidate was first
// written into it (and its envelope, when written through it), recorded in the project before
// the write, put back and verified once the candidate is realised or rendered.

#include "reaper/NativeOperation.h"
#include "reaper/ReaperHostAdapter.h"

#include <algorithm>
#include <cmath>

namespace tonvik {

namespace {

ReaProject* projectOfIdentity(std::uint64_t identity) {
    return reinterpret_cast<ReaProject*>(static_cast<std::uintptr_t>(identity));
}

} // namespace

bool ReaperHostAdapter::captureCandidateValueRollback(const TargetIdentity& target, double value,
                                                      AutomationTargetPolicy policy,
                                                      const ResolvedListenWindow& window) {
    const std::string id = stableTargetId(target);
    const bool recorded = std::any_of(
        pendingCandidateRestores_.begin(), pendingCandidateRestores_.end(),
        [&](const CandidateTargetRestore& entry) { return stableTargetId(entry.target) == id; });
    if (!std::isfinite(value) || recorded) {
        return false;
    }
    // Written through its envelope, the target gets the envelope's points back after a crash.
    const AutomationOperation operation(*this);
    std::optional<CandidateAutomationSnapshot> snapshot;
    if (!snapshotBeforeWrite(operation, target, policy, snapshot)) {
        return false;
    }
    std::optional<WinnerApplyRestoreRecord::Envelope> envelope;
    if (snapshot) {
        envelope = WinnerApplyRestoreRecord::Envelope{snapshot->envelopeGuid, snapshot->points};
    }
    pendingCandidateRestores_.push_back({target, value, policy, window,
                                         projectOfIdentity(currentProjectIdentity()),
                                         std::move(envelope)});
    noteHeldProject(pendingCandidateRestores_.back().project);
    if (!recordCandidateValues()) {
        pendingCandidateRestores_.pop_back();
        return false;
    }
    return true;
}

void ReaperHostAdapter::discardCandidateValueRollback(const TargetIdentity& target) {
    const std::string id = stableTargetId(target);
    std::erase_if(pendingCandidateRestores_, [&](const CandidateTargetRestore& entry) {
        return stableTargetId(entry.target) == id;
    });
    eraseCandidateAutomationSnapshot(target);
    // Left over when it cannot be rewritten, the record gives back only values already back.
    recordCandidateValues();
}

bool ReaperHostAdapter::restorePendingCandidateTargets() {
    dropWorkOfClosedProjects();
    const std::uint64_t startGeneration = generation;
    while (!pendingCandidateRestores_.empty()) {
        const CandidateTargetRestore entry = pendingCandidateRestores_.back();
        const auto holds = [&] {
            return generation == startGeneration &&
                   projectOfIdentity(currentProjectIdentity()) == entry.project;
        };
        if (!holds() ||
            !restoreCandidateTargetValue(entry.target, entry.value, entry.policy, entry.window) ||
            !holds()) {
            return false;
        }
        const std::optional<double> read = getTargetValue(entry.target);
        if (!holds() || !read) {
            return false;
        }
        const std::optional<ResolvedTargetValue> expected =
            resolveTargetSearchValue(entry.target, entry.value);
        const std::optional<ResolvedTargetValue> actual =
            holds() ? resolveTargetSearchValue(entry.target, *read) : std::nullopt;
        if (!holds() || !expected || !actual ||
            !hostResolvedTargetValuesEqual(*expected, *actual, kRoundingTolerance)) {
            return false;
        }
        discardCandidateValueRollback(entry.target);
    }
    // A record that could not be rewritten as the values came back goes now.
    return candidateValuesRecordProject_ == nullptr || recordCandidateValues();
}

} // namespace tonvik
