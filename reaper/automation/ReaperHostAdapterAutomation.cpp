// Candidate and winner values of automated targets, written through the target's envelope so
// that they are heard inside the Listen window, and taken back exactly from a snapshot of the
// envelope's points.
//
// An automated target is written through its envelope only under "Write Listen window" or
// "Replace automation", and only for a track's volume and an FX parameter; other automated
// kinds, and envelopes with automation items, refuse those policies. Candidates always take
// the Listen window form; a winner under "Replace automation" replaces every point.

#include "reaper/NativeOperation.h"
#include "reaper/ReaperHostAdapter.h"
#include "reaper/ReaperLookup.h"
#include "reaper/ReaperReadThroughBatch.h"
#include "reaper/ReaperValueText.h"
#include "reaper/automation/ReaperEnvelope.h"
#include "reaper/automation/ReaperEnvelopeLookup.h"

namespace tonvik {

namespace {

constexpr std::int32_t kNotAutomated = 0;
constexpr std::int32_t kWritableAutomation = 1;
constexpr std::int32_t kUnsupportedAutomation = 2;

bool supportsEnvelopeWrites(const TargetIdentity& target) {
    return (target.kind == TargetKind::trackVolume && target.trackGuid) ||
           (target.kind == TargetKind::fxParameter && target.fxParameter);
}

// The track whose envelopes hold the target's: its FX's, else its own.
const std::string* snapshotTrackGuid(const TargetIdentity& target) {
    if (target.fxParameter) {
        return &target.fxParameter->trackGuid;
    }
    return target.trackGuid ? &*target.trackGuid : nullptr;
}

// How the policy has the target's value written: through its envelope (true), as the plain
// value (false), or not at all (none): an automated kind whose envelope is never written, or
// a lost guard.
std::optional<bool> writtenThroughEnvelope(const NativeOperation& operation, HostAdapter& adapter,
                                           const TargetIdentity& target,
                                           AutomationTargetPolicy policy) {
    if (!operation.current()) {
        return std::nullopt;
    }
    const bool automated =
        policy != AutomationTargetPolicy::excludeAutomated && adapter.targetHasAutomation(target);
    if (!operation.current() || (automated && !supportsEnvelopeWrites(target))) {
        return std::nullopt;
    }
    return automated;
}

// Where a value of the target goes under the policy.
struct ValueWrite {
    std::optional<bool> plain;         // the plain value written, when the policy has it so
    TrackEnvelope* envelope = nullptr; // else the envelope to write into; null when refused
};

ValueWrite beginValueWrite(const NativeOperation& operation, HostAdapter& adapter,
                           const TargetIdentity& target, double value,
                           AutomationTargetPolicy policy) {
    const std::optional<bool> throughEnvelope =
        writtenThroughEnvelope(operation, adapter, target, policy);
    if (!throughEnvelope) {
        return {};
    }
    if (!*throughEnvelope) {
        return {adapter.setTargetValue(target, value) && operation.current(), nullptr};
    }
    TrackEnvelope* envelope = candidateAutomationEnvelopeToWrite(operation, target);
    return {std::nullopt, operation.current() ? envelope : nullptr};
}

} // namespace

namespace {

bool automatedNow(const AutomationOperation& operation, const TargetIdentity& target) {
    const std::optional<std::vector<TrackEnvelope*>> envelopes =
        targetAutomationEnvelopes(operation, target);
    if (!envelopes) {
        return operation.current(); // REAPER cannot tell: taken as automated
    }
    for (TrackEnvelope* envelope : *envelopes) {
        const bool automated = envelopeHasAutomationData(operation, envelope);
        if (!operation.current()) {
            return false;
        }
        if (automated) {
            return true;
        }
    }
    return false;
}

} // namespace

std::optional<double> ReaperHostAdapter::automationReadTime() {
    const NativeOperation operation(api_, this);
    return currentEnvelopeReadTime(operation);
}

bool ReaperHostAdapter::targetHasAutomation(const TargetIdentity& target) {
    const AutomationOperation operation(*this);
    if (!operation.current()) {
        return false;
    }
    return readThroughBatch(operation, &ReaperReadBatch::automation, target,
                            [&] { return automatedNow(operation, target); })
        .value_or(false);
}

std::int32_t ReaperHostAdapter::automationWriteCapability(const TargetIdentity& target) {
    if (!targetHasAutomation(target)) {
        return kNotAutomated;
    }
    return supportsEnvelopeWrites(target) ? kWritableAutomation : kUnsupportedAutomation;
}

std::string ReaperHostAdapter::automationWriteUnsupportedReason(const TargetIdentity& target) {
    return automationWriteCapability(target) == kUnsupportedAutomation
               ? automationWriteUnsupportedReasonForKind(target.kind)
               : std::string();
}

// A snapshot is only taken where it can be restored from: in a project REAPER names, with
// an envelope REAPER can find again by its GUID and the functions to put its points back.
std::optional<ReaperHostAdapter::CandidateAutomationSnapshot>
ReaperHostAdapter::takeAutomationSnapshot(const AutomationOperation& operation,
                                          TrackEnvelope* envelope) {
    if (envelope == nullptr || operation.project() == nullptr ||
        reaperapi::fetch<reaperapi::GetTrackEnvelopeByChunkName>(api_) == nullptr ||
        !envelopePointsRestorable(api_) || !envelopeFreeOfAutomationItems(operation, envelope)) {
        return std::nullopt;
    }
    std::string guid = envelopeGuid(operation, envelope);
    if (guid.empty()) {
        return std::nullopt;
    }
    std::optional<std::vector<EnvelopePointSnapshot>> points =
        snapshotEnvelopePoints(operation, envelope);
    if (!points) {
        return std::nullopt;
    }
    return CandidateAutomationSnapshot{operation.projectIdentity(), std::move(guid),
                                       std::move(*points), false};
}

// A candidate written before is taken back first: its snapshot holds the envelope as the
// user left it, and no later candidate may replace that.
bool ReaperHostAdapter::setCandidateTargetValue(const TargetIdentity& target, double value,
                                                AutomationTargetPolicy policy,
                                                const ResolvedListenWindow& window) {
    const AutomationOperation operation(*this);
    if (!operation.current()) {
        return false;
    }
    const std::string key = stableTargetId(target);
    const auto earlier = candidateAutomationSnapshots_.find(key);
    if (earlier != candidateAutomationSnapshots_.end()) {
        if (!earlier->second.restored) {
            return false;
        }
        candidateAutomationSnapshots_.erase(earlier);
    }
    const ValueWrite write = beginValueWrite(operation, *this, target, value, policy);
    if (write.plain) {
        return *write.plain;
    }
    std::optional<CandidateAutomationSnapshot> snapshot =
        takeAutomationSnapshot(operation, write.envelope);
    if (!snapshot || !operation.current()) {
        return false;
    }
    candidateAutomationSnapshots_[key] = std::move(*snapshot);
    return writeEnvelopeBoundaryPoints(operation, write.envelope, window.start, window.end, value,
                                       AutomationTargetPolicy::writeListenWindow);
}

std::optional<double>
ReaperHostAdapter::getCandidateTargetValue(const TargetIdentity& target,
                                           AutomationTargetPolicy policy,
                                           const ResolvedListenWindow& window) {
    const AutomationOperation operation(*this);
    const std::optional<bool> throughEnvelope =
        writtenThroughEnvelope(operation, *this, target, policy);
    if (!throughEnvelope) {
        return std::nullopt;
    }
    if (!*throughEnvelope) {
        const std::optional<double> value = getTargetValue(target);
        return operation.current() ? value : std::nullopt;
    }
    TrackEnvelope* envelope = candidateAutomationEnvelope(operation, target);
    if (envelope == nullptr || !operation.current()) {
        return std::nullopt;
    }
    return envelopeValueAtTime(operation, envelope, (window.start + window.end) / 2.0);
}

bool ReaperHostAdapter::restoreAutomationSnapshot(const TargetIdentity& target,
                                                  CandidateAutomationSnapshot& snapshot) {
    const AutomationOperation operation(*this);
    const std::string* trackGuid = snapshotTrackGuid(target);
    const auto byName = reaperapi::fetch<reaperapi::GetTrackEnvelopeByChunkName>(api_);
    if (!operation.current() || operation.projectIdentity() != snapshot.projectIdentity ||
        snapshot.envelopeGuid.empty() || trackGuid == nullptr || byName == nullptr) {
        return false;
    }
    MediaTrack* track = findTrackByGuid(api_, *trackGuid, this);
    if (track == nullptr || !operation.current()) {
        return false;
    }
    TrackEnvelope* envelope = byName(track, snapshot.envelopeGuid.c_str());
    if (envelope == nullptr || !operation.current() ||
        envelopeGuid(operation, envelope) != snapshot.envelopeGuid || !operation.current()) {
        return false;
    }
    snapshot.restored = false;
    snapshot.restored =
        restoreEnvelopePoints(operation, envelope, snapshot.points) && operation.current();
    return snapshot.restored;
}

bool ReaperHostAdapter::restoreCandidateTargetValue(const TargetIdentity& target, double value,
                                                    AutomationTargetPolicy policy,
                                                    const ResolvedListenWindow&) {
    return restoreTargetValue(candidateAutomationSnapshots_, target, value, policy);
}

// From the target's snapshot when there is one; else the plain value, unless the target is
// automated and nothing was recorded to restore its envelope from.
bool ReaperHostAdapter::restoreTargetValue(AutomationSnapshots& snapshots,
                                           const TargetIdentity& target, double value,
                                           AutomationTargetPolicy policy) {
    const auto snapshot = snapshots.find(stableTargetId(target));
    if (snapshot != snapshots.end()) {
        return restoreAutomationSnapshot(target, snapshot->second);
    }
    const AutomationOperation operation(*this);
    const std::optional<bool> throughEnvelope =
        writtenThroughEnvelope(operation, *this, target, policy);
    if (!throughEnvelope || *throughEnvelope) {
        return false;
    }
    return setTargetValue(target, value) && operation.current();
}

void ReaperHostAdapter::eraseCandidateAutomationSnapshot(const TargetIdentity& target) {
    candidateAutomationSnapshots_.erase(stableTargetId(target));
}

bool ReaperHostAdapter::applyWinnerValue(const TargetIdentity& target, double value,
                                         AutomationTargetPolicy policy,
                                         const ResolvedListenWindow& window) {
    const AutomationOperation operation(*this);
    noteWinnerValueSent(operation, target, true);
    const ValueWrite write = beginValueWrite(operation, *this, target, value, policy);
    if (write.plain) {
        return *write.plain;
    }
    return writeEnvelopeBoundaryPoints(operation, write.envelope, window.start, window.end, value,
                                       policy);
}

bool ReaperHostAdapter::snapshotBeforeWrite(const AutomationOperation& operation,
                                            const TargetIdentity& target,
                                            AutomationTargetPolicy policy,
                                            std::optional<CandidateAutomationSnapshot>& snapshot) {
    snapshot.reset();
    const std::optional<bool> throughEnvelope =
        writtenThroughEnvelope(operation, *this, target, policy);
    if (!throughEnvelope || !*throughEnvelope) {
        return throughEnvelope.has_value();
    }
    TrackEnvelope* envelope = candidateAutomationEnvelopeToWrite(operation, target);
    snapshot = operation.current() ? takeAutomationSnapshot(operation, envelope) : std::nullopt;
    return snapshot && operation.current();
}

bool ReaperHostAdapter::captureWinnerValueRollback(const TargetIdentity& target,
                                                   AutomationTargetPolicy policy,
                                                   const ResolvedListenWindow&) {
    const AutomationOperation operation(*this);
    std::optional<CandidateAutomationSnapshot> snapshot;
    if (!snapshotBeforeWrite(operation, target, policy, snapshot)) {
        return false;
    }
    if (!snapshot) {
        // A plain value: the caller keeps the value to restore; the project's record too.
        return recordWinnerPriorValue(operation, target, std::nullopt);
    }
    if (!recordWinnerPriorValue(
            operation, target,
            WinnerApplyRestoreRecord::Envelope{snapshot->envelopeGuid, snapshot->points})) {
        return false;
    }
    winnerAutomationSnapshots_[stableTargetId(target)] = std::move(*snapshot);
    return true;
}

bool ReaperHostAdapter::restoreWinnerValue(const TargetIdentity& target, double value,
                                           AutomationTargetPolicy policy,
                                           const ResolvedListenWindow&) {
    const bool restored = restoreTargetValue(winnerAutomationSnapshots_, target, value, policy);
    if (restored) {
        const NativeOperation operation(api_, this);
        noteWinnerValueSent(operation, target, false);
    }
    return restored;
}

void ReaperHostAdapter::discardWinnerValueRollback(const TargetIdentity& target,
                                                   AutomationTargetPolicy,
                                                   const ResolvedListenWindow&) {
    winnerAutomationSnapshots_.erase(stableTargetId(target));
    const NativeOperation operation(api_, this);
    dropWinnerRecordTarget(operation, target);
}

} // namespace tonvik
