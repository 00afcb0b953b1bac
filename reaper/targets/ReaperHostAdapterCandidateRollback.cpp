// The candidate value rollback: the value every target had before a candidate was first
// written into it (and its envelope, when written through it), recorded in the project before
// the write, put back and verified once the candidate is realised or rendered.

#include "model/TargetResolution.h"
#include "reaper/NativeOperation.h"
#include "reaper/ReaperHostAdapter.h"

#include <cmath>
#include <functional>
#include <unordered_set>

namespace tonvik {

namespace {

ReaProject* projectOfIdentity(std::uint64_t identity) {
    return reinterpret_cast<ReaProject*>(static_cast<std::uintptr_t>(identity));
}

} // namespace

bool ReaperHostAdapter::captureCandidateValueRollback(const TargetIdentity& target, double value,
                                                      AutomationTargetPolicy policy,
                                                      const ResolvedListenWindow& window) {
    return captureCandidateValueRollbacks({{target, value, policy}}, window);
}

// One record write for the whole candidate: the values go into the project's record together,
// before the first of them is written.
bool ReaperHostAdapter::captureCandidateValueRollbacks(
    const std::vector<CandidateValueRollback>& values, const ResolvedListenWindow& window) {
    std::unordered_set<std::string> ids;
    for (const CandidateTargetRestore& entry : pendingCandidateRestores_) {
        ids.insert(stableTargetId(entry.target));
    }
    for (const CandidateValueRollback& value : values) {
        if (!std::isfinite(value.value) || !ids.insert(stableTargetId(value.target)).second) {
            return false;
        }
    }
    const std::size_t earlier = pendingCandidateRestores_.size();
    const auto refuse = [&] {
        pendingCandidateRestores_.resize(earlier);
        return false;
    };
    // Written through its envelope, the target gets the envelope's points back after a crash.
    const AutomationOperation operation(*this);
    ReaProject* project = projectOfIdentity(currentProjectIdentity());
    for (const CandidateValueRollback& value : values) {
        std::optional<CandidateAutomationSnapshot> snapshot;
        if (!snapshotBeforeWrite(operation, value.target, value.automationPolicy, snapshot)) {
            return refuse();
        }
        std::optional<WinnerApplyRestoreRecord::Envelope> envelope;
        if (snapshot) {
            envelope = WinnerApplyRestoreRecord::Envelope{snapshot->envelopeGuid, snapshot->points};
        }
        pendingCandidateRestores_.push_back({value.target, value.value, value.automationPolicy,
                                             window, project, std::move(envelope)});
    }
    noteHeldProject(project);
    return recordCandidateValues() || refuse();
}

void ReaperHostAdapter::discardCandidateValueRollback(const TargetIdentity& target) {
    discardCandidateValueRollbacks({target});
}

void ReaperHostAdapter::discardCandidateValueRollbacks(const std::vector<TargetIdentity>& targets) {
    std::unordered_set<std::string> ids;
    for (const TargetIdentity& target : targets) {
        ids.insert(stableTargetId(target));
        eraseCandidateAutomationSnapshot(target);
    }
    std::erase_if(pendingCandidateRestores_, [&](const CandidateTargetRestore& entry) {
        return ids.contains(stableTargetId(entry.target));
    });
    // Left over when it cannot be rewritten, the record gives back only values already back.
    recordCandidateValues();
}

// Two lookups in a row, while the restore's project holds, find no such target.
bool ReaperHostAdapter::candidateTargetGone(const TargetIdentity& target,
                                            const std::function<bool()>& holds) {
    for (int lookup = 0; lookup < 2; ++lookup) {
        if (resolveTarget(target, *this).status != TargetResolutionStatus::notFound || !holds()) {
            return false;
        }
    }
    return true;
}

bool ReaperHostAdapter::restorePendingCandidateTargets() {
    dropWorkOfClosedProjects();
    const std::uint64_t startGeneration = generation;
    // The record is rewritten once, for all the targets that came back, however this ends.
    std::vector<TargetIdentity> back;
    const auto finish = [&](bool done) {
        if (!back.empty()) {
            discardCandidateValueRollbacks(back);
        }
        return done;
    };
    const std::vector<CandidateTargetRestore> pending = pendingCandidateRestores_;
    for (auto last = pending.rbegin(); last != pending.rend(); ++last) {
        const CandidateTargetRestore& entry = *last;
        const auto holds = [&] {
            return generation == startGeneration &&
                   projectOfIdentity(currentProjectIdentity()) == entry.project;
        };
        if (!holds()) {
            return finish(false);
        }
        if (!restoreCandidateTargetValue(entry.target, entry.value, entry.policy, entry.window)) {
            // A target deleted from the project took the candidate value with it: nothing is
            // left to give back, and keeping the entry would refuse every later restore.
            if (!holds() || !candidateTargetGone(entry.target, holds)) {
                return finish(false);
            }
            back.push_back(entry.target);
            goneCandidateTargets_.push_back(entry.target);
            continue;
        }
        if (!holds()) {
            return finish(false);
        }
        const std::optional<double> read = getTargetValue(entry.target);
        if (!holds() || !read) {
            return finish(false);
        }
        const std::optional<ResolvedTargetValue> expected =
            resolveTargetSearchValue(entry.target, entry.value);
        const std::optional<ResolvedTargetValue> actual =
            holds() ? resolveTargetSearchValue(entry.target, *read) : std::nullopt;
        if (!holds() || !expected || !actual ||
            !hostResolvedTargetValuesEqual(*expected, *actual, kRoundingTolerance)) {
            return finish(false);
        }
        back.push_back(entry.target);
    }
    finish(true);
    // A record that could not be rewritten as the values came back goes now.
    return candidateValuesRecordProject_ == nullptr || recordCandidateValues();
}

} // namespace tonvik
