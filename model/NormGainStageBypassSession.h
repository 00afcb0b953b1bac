#pragma once

#include "model/NormGainStage.h"

#include <cstdint>
#include <optional>

namespace tonvik {

class HostAdapter;

// Takes the project's one Norm Gain stage out of the signal path while candidates are rendered
// or auditioned, and puts its enabled state back afterwards. Only the stage's enabled state is
// touched, and only in the project where it was bypassed: a restore asked for in another
// project waits until that project is active again.
//
// The session opens no control operation of its own; it compares the project and the
// adapter's generation around its host calls, and the caller raises the operation depth.
class NormGainStageBypassSession {
  public:
    explicit NormGainStageBypassSession(HostAdapter& adapter) : adapter_(adapter) {}
    // Restores once more when the session still holds a stage and its project is active.
    ~NormGainStageBypassSession();
    NormGainStageBypassSession(const NormGainStageBypassSession&) = delete;
    NormGainStageBypassSession& operator=(const NormGainStageBypassSession&) = delete;

    // Records the stage and bypasses it when it is enabled. A project without a stage
    // succeeds with nothing to restore; several stages refuse. A session that holds a stage
    // or found none must be restored before it can begin again.
    bool begin();
    // Puts the recorded enabled state back; true when nothing is left to restore.
    bool restore();

    bool active() const { return stage_.has_value(); }
    bool duplicateRefused() const { return duplicateRefused_; }

  private:
    bool restoreRecordedState();
    bool contextHolds(std::uint64_t project, std::uint64_t generation) const;

    HostAdapter& adapter_;
    std::optional<NormGainStageIdentity> stage_; // present exactly while active
    std::uint64_t project_ = 0;                  // where the stage was bypassed; 0 when none
    bool previousEnabled_ = false;
    bool noStage_ = false; // the last begin found no stage: nothing to restore
    bool duplicateRefused_ = false;
};

} // namespace tonvik
