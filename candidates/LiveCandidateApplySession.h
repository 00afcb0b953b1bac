#pragma once

#include "model/Audition.h"
#include "model/LiveCandidateValue.h"
#include "model/NormGainStage.h"
#include "model/TargetIdentity.h"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tonvik {

class HostAdapter;

// The gain the Norm Gain stage holds while a preview is live.
struct PreviewNormGain {
    NormGainStageIdentity stage;
    double gainDb = 0.0;
};

// Writes a candidate's values straight into the live project (plain value writes, never
// automation) and gives the user's own values back afterwards. Before it first touches a target
// it saves the target's value; it can also put the Norm Gain stage on the candidate's rendered
// gain. Every operation is tied to the project and generation the preview began in, so values
// are never written into, or restored from, another project.
class LiveCandidateApplySession {
  public:
    struct SnapshotEntry {
        TargetIdentity target;
        double savedValue = 0.0; // the value before the session first touched the target
        bool previewed = false;  // false: saved only, the session has not changed the target
    };

    struct NormGainSnapshot {
        NormGainStageIdentity stage;
        double originalGainDb = 0.0;
        double previewGainDb = 0.0;
    };

    explicit LiveCandidateApplySession(HostAdapter& adapter) : adapter_(adapter) {}
    LiveCandidateApplySession(const LiveCandidateApplySession&) = delete;
    LiveCandidateApplySession& operator=(const LiveCandidateApplySession&) = delete;

    // Writes the values, saves the dormant targets' values without writing them, and puts the
    // stage on the given gain. Called while live, it adds to the preview and keeps the values
    // saved first.
    bool beginPreview(const std::vector<LiveCandidateValue>& values,
                      const std::vector<TargetIdentity>& dormantTargets, ProbeCandidateSide side,
                      const std::optional<PreviewNormGain>& normGain);
    bool apply(const std::vector<LiveCandidateValue>& values, ProbeCandidateSide side);

    // Puts every saved value and the stage's gain back. What could not be put back stays
    // pending and the session stays live, so the same call can be repeated.
    bool restore();
    // Writes one target's saved value back; the target stays previewed.
    bool restoreTarget(const TargetIdentity& target);
    // Stops previewing one target and leaves its live value; the last one ends the preview.
    bool releaseTarget(const TargetIdentity& target);
    bool restoreTargetAndRelease(const TargetIdentity& target);
    // Makes a dormant target previewed without writing it (the user edited it by hand).
    bool promoteDormantTarget(const TargetIdentity& target);

    // Writes the preview gain again before a commit.
    bool ensureNormGainForCommit();
    // The commit: forgets every saved value and leaves the live values in place.
    bool adjustApply();

    // Whether the preview's project is active and the generation is the given one; a failed
    // check while live marks the context lost.
    bool checkContext(std::uint64_t generation);
    bool contextMatches(std::uint64_t generation) const;

    bool active() const { return liveApplied_; }
    std::string activeSideName() const;
    bool normGainRestorePending() const { return normGainSnapshot_.has_value(); }
    std::optional<double> originalValue(const TargetIdentity& target) const;
    std::vector<TargetIdentity> previewTargets() const;
    const std::vector<SnapshotEntry>& snapshot() const { return snapshot_; }
    std::vector<TargetIdentity> snapshottedTargets() const;
    // The targets whose values a restore let go because they are gone from the project, since
    // the last call.
    std::vector<TargetIdentity> takeGoneTargets() { return std::exchange(goneTargets_, {}); }

  private:
    bool captureSnapshot(const std::vector<LiveCandidateValue>& values,
                         const std::vector<TargetIdentity>& dormantTargets,
                         std::uint64_t generation);
    bool captureNormGainSnapshot(const PreviewNormGain& normGain, std::uint64_t generation);
    bool restoreNormGain(std::uint64_t generation);
    bool targetGone(const TargetIdentity& target, std::uint64_t generation) const;
    // Stores what the preview must give back in the project (the previewed targets' saved
    // values and the stage's gain), or clears the record when nothing is held.
    bool recordRestore();

    HostAdapter& adapter_;
    std::vector<SnapshotEntry> snapshot_; // in the order first captured; one entry per target
    std::optional<NormGainSnapshot> normGainSnapshot_;
    std::vector<TargetIdentity> goneTargets_;
    ProbeCandidateSide side_ = ProbeCandidateSide::A;
    bool liveApplied_ = false;
    bool contextLost_ = false;
    std::uint64_t projectIdentity_ = 0;
};

} // namespace tonvik
