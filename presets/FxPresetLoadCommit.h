#pragma once

#include "model/AdjustTargetList.h"
#include "model/FxInstance.h"
#include "model/HostAdapter.h"
#include "model/ResolvedTargetValue.h"
#include "model/TargetSearchSetup.h"
#include "presets/FxPresetLoadPreflight.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tonvik {

// One stage a restore could not put back and verify.
struct FxPresetRestoreFailure {
    // "fx-processor-state", "project-target-list", "destination", or the stable id of a
    // live-value target.
    std::string stage;
    std::string message;
};

// What a load that could not be rolled back completely must still restore: the snapshots the
// preflight took, and the stages the last attempt failed.
struct FxPresetLoadRecovery {
    FxInstanceReference destination;
    FxPluginIdentity destinationIdentity;
    std::optional<FxProcessorState> priorProcessorState; // full load only
    AdjustTargetList projectTargets;
    std::vector<FxPresetLiveValue> priorLiveValues;
    // The controls the load itself moved that priorLiveValues does not name (a full load's
    // parameters), each with what it held right before the load's first write to it. They go
    // back before the processor state, undoing the writes in reverse: a plug-in whose state
    // covers them puts them back again with it, one whose state does not keeps them.
    std::vector<FxPresetLiveValue> overwrittenValues;
    std::vector<FxPresetRestoreFailure> failures;
    // The project the load ran in: nothing is restored into another one, and the current
    // state may be accepted there once the destination itself is gone.
    std::uint64_t projectIdentity = 0;
};

enum class FxPresetLoadCommitStatus : std::int32_t {
    loaded = 0,
    rolledBack = 1,       // failed; every snapshot restored and verified
    recoveryRequired = 2, // failed; the rollback is incomplete, see the recovery record
    refused = 3,          // refused before any change
};

struct FxPresetLoadCommitResult {
    FxPresetLoadCommitStatus status = FxPresetLoadCommitStatus::refused;
    std::string message;                            // empty when loaded, else the reason
    std::optional<AdjustTargetList> projectTargets; // the merged, stored list when loaded
    std::optional<FxPresetLoadRecovery> recovery;   // only with recoveryRequired
    std::vector<std::string> loadedTargetIds;       // when loaded, in member order
};

// Carries out a load the preflight found ready, inside one undo block: proves nothing
// changed since the preflight, writes the processor state (full load), resolves the members
// on the destination, writes their current values and stores the merged target list,
// verifying each write. Any failure after the first write rolls everything back to the
// preflight's snapshots.
FxPresetLoadCommitResult commitFxTargetPresetLoad(HostAdapter& host,
                                                  const FxPresetLoadPreflightResult& preflight,
                                                  const AdjustTargetList& projectTargets);

// Runs the restore of a held record again; true when every stage was restored and verified,
// otherwise the record holds this attempt's failures.
bool retryFxTargetPresetRestore(HostAdapter& host, FxPresetLoadRecovery& recovery);

// Whether the user may keep the state the failed load left; it writes nothing.
bool acceptFxTargetPresetCurrentState(HostAdapter& host, const FxPresetLoadRecovery& recovery,
                                      bool confirmed);

// The value a load writes for a setup: the centre of an active range, else the current value
// of an active discrete setup.
std::optional<double> requestedCurrentValue(const TargetSearchSetup& setup);

// Makes the setup follow what the host read back after the write.
bool reconcileCurrentReadback(TargetSearchSetup& setup, const ResolvedTargetValue& readback,
                              bool hasAutomation);

} // namespace tonvik
