/*
 * Writes a candidate's values into the live project for a temporary preview and gives the user's
 * own values back afterwards. beginPreview saves what it is about to change, records it with the
 * adapter and only then writes; the preview ends through restore, through releasing the last
 * previewed target, or through adjustApply, which keeps the values. The snapshot holds previewed
 * entries, which restore writes back, and dormant ones, which are saved but not written. Host
 * calls can move the adapter's generation or project, so the context is checked again after them,
 * before the session acts on their answer.
 */
#include "candidates/LiveCandidateApplySession.h"

#include "candidates/LiveCandidateValues.h"
#include "model/HostAdapter.h"
#include "model/TargetResolution.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <string>
#include <unordered_map>
#include <utility>

namespace tonvik {

namespace {

using SnapshotEntry = LiveCandidateApplySession::SnapshotEntry;

// Entries are matched by stable id: a target found again under a refreshed address is the same.
template <typename Entries> auto findEntry(Entries& entries, const std::string& id) {
    return std::find_if(entries.begin(), entries.end(), [&](const SnapshotEntry& entry) {
        return stableTargetId(entry.target) == id;
    });
}

} // namespace

// Holds while the adapter is at the given generation and the open project is the one the preview
// began in. Callers that make host calls read the generation once on entry, so a change during the
// operation shows up as a mismatch.
bool LiveCandidateApplySession::contextMatches(std::uint64_t generation) const {
    // The identity call may itself move the generation, so it is read on both sides.
    return adapter_.generation == generation &&
           adapter_.currentProjectIdentity() == projectIdentity_ &&
           adapter_.generation == generation;
}

// Loss is remembered only while values are live, since otherwise there is nothing to give back.
// The flag blocks new previews, releases, promotions and commits until a complete restore() clears
// it.
bool LiveCandidateApplySession::checkContext(std::uint64_t generation) {
    if (contextMatches(generation)) {
        return true;
    }
    if (liveApplied_) {
        contextLost_ = true;
    }
    return false;
}

// Can be called again while a preview is live: the snapshot then grows by the new targets and the
// values saved first are kept. A refused write rolls the whole preview back, while a lost context
// returns without restoring, because further writes could land in another project.
bool LiveCandidateApplySession::beginPreview(const std::vector<LiveCandidateValue>& values,
                                             const std::vector<TargetIdentity>& dormantTargets,
                                             ProbeCandidateSide side,
                                             const std::optional<PreviewNormGain>& normGain) {
    const HostAdapter::OperationDepthScope depth(adapter_);
    const std::uint64_t generation = adapter_.generation;
    // While values are live the first preview's project stays the reference; reading it again here
    // would hide a project switch.
    if (!liveApplied_) {
        projectIdentity_ = adapter_.currentProjectIdentity();
    }
    if (contextLost_ || !contextMatches(generation) ||
        (values.empty() && dormantTargets.empty() && !normGain)) {
        return false;
    }
    // An empty reason means that the preview is available.
    if (!temporaryLiveCandidatePreviewUnavailableReason(adapter_, values).empty() ||
        !contextMatches(generation)) {
        return false;
    }

    // captureSnapshot replaces snapshot_ before the record is made, so a failure in between needs
    // the earlier state to go back to.
    const std::vector<SnapshotEntry> priorSnapshot = snapshot_;
    const std::optional<NormGainSnapshot> priorNormGain = normGainSnapshot_;
    if (!captureSnapshot(values, dormantTargets, generation)) {
        return false; // the snapshot is replaced only on success
    }
    // Recorded in the project before the first write, so that a crash cannot lose the
    // user's values.
    if ((normGain && !captureNormGainSnapshot(*normGain, generation)) || !recordRestore() ||
        !contextMatches(generation)) {
        snapshot_ = priorSnapshot;
        normGainSnapshot_ = priorNormGain;
        return false;
    }
    if (normGain) {
        // Set before the write: checkContext marks a loss, and restore() does any work, only while
        // this is true.
        liveApplied_ = true;
        const bool written = adapter_.setNormGainStageGainDb(normGain->stage, normGain->gainDb);
        if (!checkContext(generation)) {
            return false;
        }
        if (!written) {
            restore();
            return false;
        }
    }
    // Needed here too, for a preview that has no stage gain.
    liveApplied_ = true;
    for (const LiveCandidateValue& value : values) {
        const bool written = adapter_.setTargetValue(value.target, value.value);
        if (!checkContext(generation)) {
            return false;
        }
        if (!written) {
            restore();
            return false;
        }
    }
    side_ = side;
    return true;
}

bool LiveCandidateApplySession::apply(const std::vector<LiveCandidateValue>& values,
                                      ProbeCandidateSide side) {
    return beginPreview(values, {}, side, std::nullopt);
}

// Adds the targets not yet held, working on a copy so that a failed read leaves snapshot_
// untouched. A target already held is not read again, since the host now shows the candidate's
// value: with 0.2 saved and 0.5 live, a second preview at 0.8 still gives back 0.2.
bool LiveCandidateApplySession::captureSnapshot(const std::vector<LiveCandidateValue>& values,
                                                const std::vector<TargetIdentity>& dormantTargets,
                                                std::uint64_t generation) {
    std::vector<SnapshotEntry> captured = snapshot_;
    // Entries by stable id, so that a preview of many targets captures in one pass.
    std::unordered_map<std::string, std::size_t> entryOf;
    entryOf.reserve(captured.size() + values.size() + dormantTargets.size());
    for (std::size_t k = 0; k < captured.size(); ++k) {
        entryOf.emplace(stableTargetId(captured[k].target), k);
    }
    const auto capture = [&](const TargetIdentity& target, bool previewed) {
        std::string id = stableTargetId(target);
        if (const auto found = entryOf.find(id); found != entryOf.end()) {
            SnapshotEntry& entry = captured[found->second];
            // Only ever turned on: a dormant target that is now previewed must be given back, and
            // a previewed one named as dormant still must.
            entry.previewed = entry.previewed || previewed;
            return true;
        }
        const std::optional<double> value = adapter_.getTargetValue(target);
        if (!contextMatches(generation) || !value) {
            return false;
        }
        entryOf.emplace(std::move(id), captured.size());
        captured.push_back({target, *value, previewed});
        return true;
    };
    for (const LiveCandidateValue& value : values) {
        if (!capture(value.target, true)) {
            return false;
        }
    }
    for (const TargetIdentity& target : dormantTargets) {
        if (!capture(target, false)) {
            return false;
        }
    }
    snapshot_ = std::move(captured);
    return true;
}

// Checks the stage before anything is written: its present gain and the wanted one must both be
// finite and lie in the stage's range, ends included. With a range of -12 to 12 dB, a preview at
// 12 passes and one at 13 is refused.
bool LiveCandidateApplySession::captureNormGainSnapshot(const PreviewNormGain& normGain,
                                                        std::uint64_t generation) {
    if (!std::isfinite(normGain.gainDb)) {
        return false;
    }
    const std::optional<NormGainStageState> state = adapter_.readNormGainStageState(normGain.stage);
    if (!contextMatches(generation) || !state || state->legacy) {
        return false;
    }
    const double minimum = state->minimumGainDb;
    const double maximum = state->maximumGainDb;
    if (!std::isfinite(state->gainDb) || !std::isfinite(minimum) || !std::isfinite(maximum) ||
        minimum > maximum || state->gainDb < minimum || state->gainDb > maximum ||
        normGain.gainDb < minimum || normGain.gainDb > maximum) {
        return false;
    }
    if (normGainSnapshot_) {
        // The gain saved first is the user's; a second stage cannot join the preview.
        if (!sameNormGainStageIdentity(normGainSnapshot_->stage, normGain.stage)) {
            return false;
        }
        // Only the preview gain moves. With -3 saved and -6 previewed, a new preview at -5 holds
        // -3 and -5, so restore still returns to -3.
        normGainSnapshot_->previewGainDb = normGain.gainDb;
        return true;
    }
    normGainSnapshot_ = NormGainSnapshot{normGain.stage, state->gainDb, normGain.gainDb};
    return true;
}

// Can be repeated until it returns true. What could not be written back stays in the snapshot and
// liveApplied_ stays set, so the next call tries just the rest: if A and C take their values and B
// refuses, only B is kept and written again. False also means that nothing was live.
bool LiveCandidateApplySession::restore() {
    const HostAdapter::OperationDepthScope depth(adapter_);
    if (!liveApplied_) {
        return false;
    }
    const std::uint64_t generation = adapter_.generation;
    if (!contextMatches(generation)) {
        return false;
    }
    // A stage that cannot take its gain back (the user deleted it) must not keep the
    // candidate's values in the project: the targets are restored anyway and only the stage
    // stays pending. A lost context stops every further write.
    if (!restoreNormGain(generation) && !contextMatches(generation)) {
        return false;
    }
    std::vector<SnapshotEntry> kept;
    bool letGo = false;
    for (auto entry = snapshot_.begin(); entry != snapshot_.end(); ++entry) {
        // Dormant targets were not changed by the preview, so they are dropped without a write.
        if (!entry->previewed) {
            continue;
        }
        const bool written = adapter_.setTargetValue(entry->target, entry->savedValue);
        // A target whose track or plug-in is gone took its value with it: holding the entry
        // would refuse every later restore for good.
        if (!written && targetGone(entry->target, generation)) {
            goneTargets_.push_back(entry->target);
            letGo = true;
            continue;
        }
        // The current entry is kept along with those after it, even if its write reported success,
        // because the context moved during that write.
        if (!checkContext(generation)) {
            kept.insert(kept.end(), entry, snapshot_.end());
            snapshot_ = std::move(kept);
            return false;
        }
        if (!written) {
            kept.push_back(*entry);
        }
    }
    snapshot_ = std::move(kept);
    if (!snapshot_.empty() || normGainSnapshot_) {
        // The stored record still names the targets let go, so it is written again without them.
        if (letGo) {
            recordRestore(); // a failed record still gives back no more than the project holds
        }
        return false;
    }
    liveApplied_ = false;
    contextLost_ = false;
    // The record goes only once every value is back; a failed clear leaves it for the stale
    // restore, which writes the same values again.
    adapter_.clearLivePreviewRestore();
    return true;
}

// Two lookups in a row in the preview's own project find no such target.
bool LiveCandidateApplySession::targetGone(const TargetIdentity& target,
                                           std::uint64_t generation) const {
    // Any other status, or a moved context, counts as still there, so the entry is kept. The
    // context is checked around each lookup because notFound in another project says nothing about
    // this target.
    for (int lookup = 0; lookup < 2; ++lookup) {
        if (!contextMatches(generation) ||
            resolveTarget(target, adapter_).status != TargetResolutionStatus::notFound) {
            return false;
        }
    }
    return contextMatches(generation);
}

// Replaces the stored record with the previewed entries and the stage's original gain. Dormant
// entries stay out, since their values are the user's own; with only those held, the record is
// cleared and the call succeeds.
bool LiveCandidateApplySession::recordRestore() {
    LivePreviewRestoreRecord record;
    for (const SnapshotEntry& entry : snapshot_) {
        if (entry.previewed) {
            record.targets.push_back({entry.target, entry.savedValue});
        }
    }
    if (normGainSnapshot_) {
        record.normGain = {normGainSnapshot_->stage, normGainSnapshot_->originalGainDb};
    }
    if (record.targets.empty() && !record.normGain) {
        adapter_.clearLivePreviewRestore(); // none written before is fine
        return true;
    }
    return adapter_.recordLivePreviewRestore(record);
}

// True when no stage is held, so callers need not ask first. The saved gain is dropped only after
// a confirmed write; until then the stage stays pending for another try.
bool LiveCandidateApplySession::restoreNormGain(std::uint64_t generation) {
    if (!normGainSnapshot_) {
        return true;
    }
    const bool written = adapter_.restoreNormGainStageGainAfterTemporaryPreview(
        normGainSnapshot_->stage, normGainSnapshot_->originalGainDb);
    if (!checkContext(generation) || !written) {
        return false;
    }
    normGainSnapshot_.reset();
    return true;
}

// Writes the saved value back but leaves the entry in the snapshot; releaseTarget is what removes
// it. A target that is not held, or is dormant, has nothing to write and counts as done.
bool LiveCandidateApplySession::restoreTarget(const TargetIdentity& target) {
    const HostAdapter::OperationDepthScope depth(adapter_);
    const std::uint64_t generation = adapter_.generation;
    if (!contextMatches(generation)) {
        return false;
    }
    const auto entry = findEntry(snapshot_, stableTargetId(target));
    if (entry == snapshot_.end() || !entry->previewed) {
        return true;
    }
    const bool written = adapter_.setTargetValue(entry->target, entry->savedValue);
    return checkContext(generation) && written;
}

// Takes a target out of the preview without writing to it. With A and B previewed and C dormant,
// releasing A leaves B and C held; releasing B then finds no other previewed target and ends the
// preview, dropping C as well.
bool LiveCandidateApplySession::releaseTarget(const TargetIdentity& target) {
    const HostAdapter::OperationDepthScope depth(adapter_);
    const std::uint64_t generation = adapter_.generation;
    if (contextLost_ || !contextMatches(generation)) {
        return false;
    }
    const auto entry = findEntry(snapshot_, stableTargetId(target));
    if (entry == snapshot_.end()) {
        return true;
    }
    const bool otherPreviewed =
        std::any_of(snapshot_.begin(), snapshot_.end(), [&](const SnapshotEntry& other) {
            return &other != &*entry && other.previewed;
        });
    if (otherPreviewed) {
        // The released target keeps its live value: the record no longer gives it back.
        const std::vector<SnapshotEntry> prior = snapshot_;
        // Erased first because recordRestore reads snapshot_; the copy puts the entry back if
        // recording fails.
        snapshot_.erase(entry);
        if (!recordRestore()) {
            snapshot_ = prior;
            return false;
        }
        return true;
    }
    // The last previewed target: the preview ends, and the stage goes back to the user's gain.
    if (!restoreNormGain(generation)) {
        return false;
    }
    snapshot_.clear();
    liveApplied_ = false;
    contextLost_ = false;
    adapter_.clearLivePreviewRestore();
    return true;
}

// The order matters: release drops the saved value, so it runs only once that value is back in the
// project.
bool LiveCandidateApplySession::restoreTargetAndRelease(const TargetIdentity& target) {
    return restoreTarget(target) && releaseTarget(target);
}

// Moves a dormant target among the previewed ones, so that its saved value enters the restore
// record and restore() writes it back. Refuses a target that is not held or is already previewed.
bool LiveCandidateApplySession::promoteDormantTarget(const TargetIdentity& target) {
    if (contextLost_ || !contextMatches(adapter_.generation)) {
        return false;
    }
    const auto entry = findEntry(snapshot_, stableTargetId(target));
    if (entry == snapshot_.end() || entry->previewed) {
        return false;
    }
    // Set before recording, since recordRestore takes only previewed entries, and undone if that
    // fails.
    entry->previewed = true;
    if (!recordRestore()) {
        entry->previewed = false;
        return false;
    }
    return true;
}

// Writes the preview gain to the stage again, so that a commit finds it in place whatever the
// stage holds by then. Without a stage there is nothing to ensure and the answer is true.
bool LiveCandidateApplySession::ensureNormGainForCommit() {
    const HostAdapter::OperationDepthScope depth(adapter_);
    const std::uint64_t generation = adapter_.generation;
    if (contextLost_ || !contextMatches(generation)) {
        return false;
    }
    if (!normGainSnapshot_) {
        return true;
    }
    const bool written =
        adapter_.setNormGainStageGainDb(normGainSnapshot_->stage, normGainSnapshot_->previewGainDb);
    return checkContext(generation) && written;
}

// Ends the preview by keeping the live values: the saved ones are dropped and no target is
// written. Returns whether a preview was live. With a lost context it refuses and the saved values
// stay held.
bool LiveCandidateApplySession::adjustApply() {
    if (contextLost_ || !contextMatches(adapter_.generation)) {
        return false;
    }
    snapshot_.clear();
    normGainSnapshot_.reset();
    // Kept values are the user's now: nothing is left to give back.
    adapter_.clearLivePreviewRestore();
    return std::exchange(liveApplied_, false);
}

std::string LiveCandidateApplySession::activeSideName() const {
    if (!liveApplied_) {
        return {};
    }
    return side_ == ProbeCandidateSide::A ? "A" : "B";
}

// The value from before the first preview that captured the target, for dormant targets as well;
// empty when the target is not held.
std::optional<double> LiveCandidateApplySession::originalValue(const TargetIdentity& target) const {
    const auto entry = findEntry(snapshot_, stableTargetId(target));
    if (entry == snapshot_.end()) {
        return std::nullopt;
    }
    return entry->savedValue;
}

std::vector<TargetIdentity> LiveCandidateApplySession::previewTargets() const {
    std::vector<TargetIdentity> targets;
    for (const SnapshotEntry& entry : snapshot_) {
        if (entry.previewed) {
            targets.push_back(entry.target);
        }
    }
    return targets;
}

// Unlike previewTargets, this includes the dormant entries.
std::vector<TargetIdentity> LiveCandidateApplySession::snapshottedTargets() const {
    std::vector<TargetIdentity> targets;
    targets.reserve(snapshot_.size());
    std::transform(snapshot_.begin(), snapshot_.end(), std::back_inserter(targets),
                   [](const SnapshotEntry& entry) { return entry.target; });
    return targets;
}

} // namespace tonvik
