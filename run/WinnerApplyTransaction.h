#pragma once

#include "candidates/WinnerValueApplyResult.h"
#include "model/ListenWindow.h"
#include "model/LiveCandidateValue.h"
#include "model/NormGainStage.h"
#include "model/TargetIdentity.h"
#include "model/TargetKind.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tonvik {

class HostAdapter;

// The winner applied at the gain it was heard at: the Norm Gain stage takes that gain.
struct WinnerAuditionLevel {
    std::optional<std::uint64_t> renderHandle;          // the winner's render
    std::optional<NormGainStageIdentity> preparedStage; // found when the candidates were prepared
    // A Level Target is active: the winner's retained gain must be an exact, measured one.
    bool requireExactGain = false;
};

// Whether the audition level can be applied now: an empty reason when it can, with the stage
// that would be set (none: a stage would be added) and that stage's state.
struct WinnerAuditionLevelAvailability {
    std::string reason;
    std::optional<NormGainStageIdentity> stage;
    std::optional<NormGainStageState> stageState;
};

enum class WinnerApplyStatus : std::int32_t {
    winnerApplied = 0,
    refused = 1,          // nothing is left changed
    recoveryRequired = 2, // the project may differ from before, or a pending rollback blocks
    interrupted = 3,      // the project or the adapter's generation changed; no message
};

struct WinnerApplyResult {
    // A result nobody filled in asks for recovery rather than claiming success.
    WinnerApplyStatus status = WinnerApplyStatus::recoveryRequired;
    std::string message;

    bool operator==(const WinnerApplyResult&) const = default;
};

// Writes the winner of a Listen Run into the project as one undoable step, as plain values or
// envelope points as each target's policy says, and, at the audition level, adds or checks the
// Norm Gain stage and sets it to the gain the winner was heard at. A failed write rolls back
// everything written before it; what cannot be rolled back stays pending here and blocks every
// further apply until a retry in the source project completes it. Nothing is ever written
// outside the project the writes went to.
class WinnerApplyTransaction {
  public:
    // One target to roll back: its value before the apply, and whether the winner value was
    // sent to the host.
    struct ValueRollback {
        TargetIdentity target;
        double priorValue = 0.0;
        AutomationTargetPolicy automationPolicy = AutomationTargetPolicy::excludeAutomated;
        bool applied = false;
    };

    // How to undo the Norm Gain change: remove a stage this apply inserted, or put its gain back.
    struct NormGainRollback {
        NormGainStageIdentity stage;
        double priorGainDb = 0.0;
        bool inserted = false;
    };

    struct Rollback {
        std::uint64_t project = 0;         // where the writes went
        ResolvedListenWindow window;       // passed to every winner write, restore and discard
        std::vector<ValueRollback> values; // still to be rolled back, in restoration order
        std::optional<NormGainRollback> normGain;
    };

    explicit WinnerApplyTransaction(HostAdapter& adapter) : adapter_(adapter) {}
    WinnerApplyTransaction(const WinnerApplyTransaction&) = delete;
    WinnerApplyTransaction& operator=(const WinnerApplyTransaction&) = delete;

    // restoreOutput gives the live output back before anything is written.
    WinnerApplyResult applyWinner(const std::vector<LiveCandidateValue>& values,
                                  const ResolvedListenWindow& window,
                                  const std::optional<WinnerAuditionLevel>& level,
                                  const std::function<bool()>& restoreOutput);
    // Keeps previewed values: the same writes and rollback, without undo block or Norm Gain.
    WinnerValueApplyResult applyPreviewValues(const std::vector<LiveCandidateValue>& values,
                                              const ResolvedListenWindow& window);
    // True when no rollback is pending afterwards.
    bool retryRollback();
    WinnerAuditionLevelAvailability
    auditionLevelAvailability(std::optional<std::uint64_t> renderHandle,
                              bool requireExactGain) const;

    const std::optional<Rollback>& pendingRollback() const { return pendingRollback_; }
    // The targets whose rollback entries were let go because they are gone from the project,
    // since the last call.
    std::vector<TargetIdentity> takeGoneTargets() { return std::exchange(goneTargets_, {}); }

  private:
    class Attempt;

    bool contextHolds(std::uint64_t generation, std::uint64_t project) const;
    bool rollbackContextHolds(std::uint64_t generation) const;
    void seedRollback(std::uint64_t project, const ResolvedListenWindow& window);
    // The winner's retained gain when it is an exact, measured, finite one.
    std::optional<double> exactRetainedGain(std::optional<std::uint64_t> renderHandle) const;
    WinnerValueApplyResult applyValues(const std::vector<LiveCandidateValue>& values);
    WinnerValueApplyResult failedValues(std::uint64_t generation);
    void retryValues(std::uint64_t generation);
    bool targetGone(const TargetIdentity& target, std::uint64_t generation) const;
    bool restoreNormGain(std::uint64_t generation);

    HostAdapter& adapter_;
    std::optional<Rollback> pendingRollback_;
    std::vector<TargetIdentity> goneTargets_;
};

} // namespace tonvik
