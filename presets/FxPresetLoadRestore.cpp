#include "presets/FxPresetLoadRestore.h"

#include "model/AdjustTargetText.h"
#include "model/TargetIdentity.h"

#include <utility>

namespace tonvik {

namespace {

using Failures = std::vector<FxPresetRestoreFailure>;

// A restore writes only into the project the load ran in; in any other tab the same GUIDs
// may name other objects, and its stored list belongs to that project.
bool inLoadProject(HostAdapter& host, const FxPresetLoadRecovery& recovery) {
    return host.currentProjectIdentity() == recovery.projectIdentity;
}

// Each stage reads first and writes only what is not already in place: a plug-in that
// refuses its state, or a control that takes no writes, must not turn a load that changed
// nothing into one that cannot be restored.
bool holdsState(HostAdapter& host, const FxPresetLoadRecovery& recovery,
                const FxProcessorState& state) {
    const std::optional<FxProcessorState> current =
        host.captureFxProcessorState(recovery.destination);
    return current && !(*current != state);
}

void restoreProcessorState(HostAdapter& host, const FxPresetLoadRecovery& recovery,
                           Failures& failures) {
    if (!recovery.priorProcessorState) {
        return;
    }
    const FxProcessorState& prior = *recovery.priorProcessorState;
    const bool restored = inLoadProject(host, recovery) &&
                          (holdsState(host, recovery, prior) ||
                           (host.applyFxProcessorState(recovery.destination, prior) &&
                            holdsState(host, recovery, prior)));
    if (!restored) {
        failures.push_back({"fx-processor-state", "processor-state rollback failed"});
    }
}

void restoreLiveValues(HostAdapter& host, const FxPresetLoadRecovery& recovery,
                       const std::vector<FxPresetLiveValue>& values, Failures& failures) {
    for (const auto& [target, value] : values) {
        const bool restored =
            inLoadProject(host, recovery) &&
            (liveValueMatches(host, target, value) ||
             (host.setTargetValue(target, value) && liveValueMatches(host, target, value)));
        if (!restored) {
            failures.push_back({stableTargetId(target), "live-value rollback failed"});
        }
    }
}

// Compared as the project stores it, not through a load: a load re-resolves the list
// against the project and may write it back, so it could neither confirm a correct restore
// nor leave the project alone while checking it.
void restoreTargetList(HostAdapter& host, const FxPresetLoadRecovery& recovery,
                       Failures& failures) {
    const std::string expected = serializeAdjustTargets(recovery.projectTargets);
    if (!inLoadProject(host, recovery)) {
        failures.push_back({"project-target-list", "target-list rollback failed"});
        return;
    }
    if (host.storedAdjustTargetsText() != expected) {
        if (!inLoadProject(host, recovery) || !host.saveAdjustTargets(recovery.projectTargets)) {
            failures.push_back({"project-target-list", "target-list rollback failed"});
            return;
        }
    }
    if (host.storedAdjustTargetsText() != expected) {
        failures.push_back({"project-target-list", "target-list rollback verification failed"});
    }
}

} // namespace

namespace presetload {

bool restoreSnapshots(HostAdapter& host, FxPresetLoadRecovery& recovery) {
    Failures failures;
    restoreLiveValues(host, recovery, recovery.overwrittenValues, failures);
    restoreProcessorState(host, recovery, failures);
    restoreLiveValues(host, recovery, recovery.priorLiveValues, failures);
    restoreTargetList(host, recovery, failures);
    recovery.failures = std::move(failures);
    return recovery.failures.empty();
}

} // namespace presetload

bool retryFxTargetPresetRestore(HostAdapter& host, FxPresetLoadRecovery& recovery) {
    if (!presetload::revalidatesAs(host, recovery.destination, recovery.destinationIdentity)) {
        recovery.failures = {{"destination", "destination instance is stale or changed"}};
        return false;
    }
    return presetload::restoreSnapshots(host, recovery);
}

bool acceptFxTargetPresetCurrentState(HostAdapter& host, const FxPresetLoadRecovery& recovery,
                                      bool confirmed) {
    if (!confirmed) {
        return false;
    }
    if (!presetload::revalidatesAs(host, recovery.destination, recovery.destinationIdentity)) {
        // The destination was deleted or replaced: no retry can ever restore it, so the
        // state may be kept, but only in the load's own project.
        return inLoadProject(host, recovery);
    }
    if (recovery.priorProcessorState && !host.captureFxProcessorState(recovery.destination)) {
        return false;
    }
    for (const FxPresetLiveValue& live : recovery.priorLiveValues) {
        if (!host.getTargetValue(live.first)) {
            return false;
        }
    }
    return true;
}

} // namespace tonvik
