/*
 * Carries a ready preflight result onto the host as one undoable step and reports how that ended.
 * commitFxTargetPresetLoad first runs checks that write nothing, so a refusal leaves no undo block
 * behind; then it copies the preflight's snapshots into a recovery record, opens the block and
 * lets writeLoad do the writing. The helpers report failure as text, with an empty string for
 * success, and the first non-empty text ends the sequence. A failed write goes to rollback, which
 * works from that same record, so the record has to be up to date before writeLoad returns.
 */
#include "presets/FxPresetLoadCommit.h"

#include "model/AdjustTargetText.h"
#include "model/SearchSetupEditing.h"
#include "model/TargetIdentity.h"
#include "presets/FxPresetLoadRestore.h"
#include "presets/FxPresetSavePreflight.h"

#include <algorithm>
#include <set>
#include <utility>

namespace tonvik {

namespace {

using Status = FxPresetLoadCommitStatus;
using Operation = HostAdapter::ControlOperation;

constexpr const char* kLoadedLabel = "Tonvik: Load FX Target Preset";
constexpr const char* kRestoredLabel = "Tonvik: FX Target Preset load restored after failure";
constexpr const char* kDestinationChanged = "destination instance changed before commit";

// The load's undo block. It closes exactly once: as the load when it committed, otherwise
// as the restore of a failed load, also when the commit is left early.
class LoadUndoBlock {
  public:
    // Construction opens the block on the host, so the object has to be created after the last
    // check that may refuse and before the first write.
    explicit LoadUndoBlock(HostAdapter& host) : host_(host) { host_.beginUndoBlock(); }
    ~LoadUndoBlock() {
        // Still true when the commit is left without a close(), for instance by an exception
        // during the writes.
        if (open_) {
            close(false);
        }
    }
    // A copy would carry its own open_ and end the same host block a second time.
    LoadUndoBlock(const LoadUndoBlock&) = delete;
    LoadUndoBlock& operator=(const LoadUndoBlock&) = delete;

    void close(bool loaded) {
        // Cleared before the host call, so that the destructor does not end the block again if
        // that call throws.
        open_ = false;
        host_.endUndoBlock(loaded ? kLoadedLabel : kRestoredLabel, loaded);
    }

  private:
    HostAdapter& host_;
    bool open_ = true;
};

FxPresetLoadCommitResult refused(std::string message) {
    FxPresetLoadCommitResult result;
    result.status = Status::refused;
    result.message = std::move(message);
    return result;
}

// Checks 1 and 2 need no host.
std::string readiness(const FxPresetLoadPreflightResult& preflight,
                      const AdjustTargetList& projectTargets) {
    const bool subset = preflight.scope == FxPresetLoadScope::CompatibleSubset;
    // An empty member list is turned away even when the status says ready. A subset needs resolved
    // members as well, because membersStillMap walks them and would pass without looking at
    // anything if there were none.
    if (preflight.status != FxPresetLoadPreflightStatus::ready || preflight.members.empty() ||
        (subset && preflight.resolvedMembers.empty())) {
        return "load preflight is not ready";
    }
    // Compared in serialized form, so a difference in any field that form carries counts as a
    // change. It matters because mergeTargets starts from the preflight's copy of the list: a
    // target added since then would be lost when the merged list is stored.
    if (serializeAdjustTargets(projectTargets) !=
        serializeAdjustTargets(preflight.projectTargets)) {
        return "project targets changed after preflight; no changes were made";
    }
    return {};
}

std::string liveValuesUnchanged(HostAdapter& host, const FxPresetLoadPreflightResult& preflight) {
    // For a full load these are the Wet values alone, and with no Wet member the loop has nothing
    // to compare; the processor state comparison in hostUnchanged covers the rest. A subset brings
    // the values its resolution read.
    for (const auto& [target, value] : preflight.priorLiveValues) {
        if (liveValueMatches(host, target, value)) {
            continue;
        }
        // A second read tells a missing Wet control from a moved one: no value gives the Wet
        // message, a different value the general one below.
        if (target.kind == TargetKind::fxWet && !host.getTargetValue(target)) {
            return wetUnavailableMessage(preflight.destinationIdentity);
        }
        return "destination live values changed after preflight; no changes were made";
    }
    return {};
}

// A subset's members must still land where the preflight resolved them.
std::string membersStillMap(HostAdapter& host, const FxPresetLoadPreflightResult& preflight) {
    const FxInstanceReference& destination = preflight.destination;
    for (const FxPresetResolvedMember& resolved : preflight.resolvedMembers) {
        // Wet has no parameter identifier to look up, so its address is rebuilt from the
        // destination and compared.
        if (resolved.member.kind == FxTargetPresetMemberKind::Wet) {
            if (resolved.target != destinationWetTarget(destination)) {
                return "Wet member identity changed before commit";
            }
            continue;
        }
        const std::string& ident = resolved.member.parameterIdent;
        const std::optional<FxParameterIdentMatch> match =
            host.fxParameterFromIdent(destination, ident);
        // The lookup has to hold in both directions: the identifier gives an index, that index
        // gives back the same identifier, and it is the index the preflight resolved. A member
        // resolved at index 12 whose identifier is now found at 14 fails the last comparison,
        // since index 12 may by now belong to another parameter.
        const bool maps =
            match && host.fxParameterIdent(destination, match->parameterIndex) == ident &&
            resolved.target.kind == TargetKind::fxParameter && resolved.target.fxParameter &&
            resolved.target.fxParameter->parameterIndex == match->parameterIndex;
        if (!maps) {
            return "parameter identity changed before commit: " + ident;
        }
    }
    return {};
}

// Checks 3 to 5: the host still holds what the preflight saw.
std::string hostUnchanged(HostAdapter& host, const FxPresetLoadPreflightResult& preflight) {
    // The identity comes first because the later reads all address this destination.
    if (!presetload::revalidatesAs(host, preflight.destination, preflight.destinationIdentity)) {
        return kDestinationChanged;
    }
    if (std::string changed = liveValuesUnchanged(host, preflight); !changed.empty()) {
        return changed;
    }
    // A subset does not write the processor state, so it is checked for its member mapping instead
    // of for an unchanged state.
    if (preflight.scope == FxPresetLoadScope::CompatibleSubset) {
        return membersStillMap(host, preflight);
    }
    // Both snapshots are dereferenced without a further test, the prior one just below and the
    // preset's in applyProcessorState.
    if (!preflight.presetProcessorState || !preflight.priorProcessorState) {
        return "full-load processor snapshots are incomplete";
    }
    const std::optional<FxProcessorState> state =
        host.captureFxProcessorState(preflight.destination);
    // The whole state counts, including parameters the preset does not name, because a rollback
    // would put the older state back and lose whatever changed in between.
    if (!state || *state != *preflight.priorProcessorState) {
        return "destination processor state changed after preflight; no changes were made";
    }
    return {};
}

// overwrittenValues starts empty and is filled by recordOverwrittenValues once the members are
// resolved. For a subset priorProcessorState stays empty, as the preflight captures none.
FxPresetLoadRecovery recoveryRecord(const FxPresetLoadPreflightResult& preflight,
                                    std::uint64_t projectIdentity) {
    FxPresetLoadRecovery record;
    record.destination = preflight.destination;
    record.destinationIdentity = preflight.destinationIdentity;
    record.priorProcessorState = preflight.priorProcessorState;
    record.projectTargets = preflight.projectTargets;
    record.priorLiveValues = preflight.priorLiveValues;
    record.projectIdentity = projectIdentity;
    return record;
}

// What the writes came to: a failure reason, or the stored list and the loaded ids.
struct LoadWrites {
    // Empty means success; when it is set, the commit reads neither of the other two fields.
    std::string failure;
    AdjustTargetList merged;
    std::vector<std::string> loadedIds;
};

std::string applyProcessorState(HostAdapter& host, const Operation& operation,
                                const FxPresetLoadPreflightResult& preflight) {
    const FxProcessorState& state = *preflight.presetProcessorState;
    // current() is asked first and short-circuits the write, so a load that has lost its project
    // applies nothing here.
    if (!operation.current() || !host.applyFxProcessorState(preflight.destination, state)) {
        return "processor-state application failed";
    }
    if (!presetload::revalidatesAs(host, preflight.destination, preflight.destinationIdentity)) {
        return "destination FX identity changed after processor-state application";
    }
    const std::optional<FxProcessorState> applied =
        host.captureFxProcessorState(preflight.destination);
    // The state is captured again and has to be equal as a whole, so a plug-in that accepts the
    // snapshot but stores it slightly differently fails the load and causes a rollback.
    if (!applied || *applied != state) {
        return "applied processor state did not match the saved snapshot exactly";
    }
    return {};
}

// The labels the host shows for the values now held; a host that gives none leaves the
// resolved ones.
void refreshLabels(HostAdapter& host, FxPresetResolvedMember& resolved) {
    const auto relabel = [&](ResolvedTargetValue& value) {
        std::string label = host.targetValueLabel(resolved.target, value.value);
        if (!label.empty()) {
            value.label = std::move(label);
        }
    };
    // The centre is relabelled whenever a continuous part exists, even if that is not the active
    // mode. Just the label changes here, the value stays.
    if (resolved.setup.continuous) {
        relabel(resolved.setup.continuous->center);
    }
    if (DiscreteSearchSetup* discrete = activeDiscreteSearchSetup(resolved.setup)) {
        relabel(discrete->current);
    }
}

// Moves the member's control to its setup's current value, then makes the setup follow what
// the host really holds. A control with automation under "Exclude automated" is not moved.
std::string writeCurrentValue(HostAdapter& host, const Operation& operation,
                              FxPresetResolvedMember& resolved) {
    const TargetIdentity& target = resolved.target;
    // Both conditions are needed: an automated control under another policy is still written. A
    // control that is skipped still goes through the readback below.
    if (!(resolved.hasAutomation &&
          resolved.automationPolicy == AutomationTargetPolicy::excludeAutomated)) {
        const std::optional<double> requested = requestedCurrentValue(resolved.setup);
        if (!requested || !operation.current() || !host.setTargetValue(target, *requested)) {
            return "committed live-value write failed";
        }
    }
    // The setup follows the host and not the request. If 0.5 was written to a continuous control
    // and the host now reports 0.498, then 0.498 is resolved and the result becomes the centre.
    const std::optional<double> live = host.getTargetValue(target);
    std::optional<ResolvedTargetValue> readback;
    if (live) {
        readback = host.resolveTargetSearchValue(target, *live);
    }
    // Validation runs after reconciling, because the value taken over from the host may no longer
    // fit the setup. An empty answer from it means no objection.
    if (!readback || !reconcileCurrentReadback(resolved.setup, *readback, resolved.hasAutomation) ||
        !validateTargetSearchSetup(resolved.setup, host.targetSearchCapabilities(target)).empty()) {
        return "committed readback or setup reconciliation failed";
    }
    refreshLabels(host, resolved);
    return {};
}

// Matches the stored id or the one computed from the identity, so an entry whose two ids differ is
// still found. The pointer leads into list.targets and is good until that vector grows or shrinks;
// mergeTargets finishes with it before the next emplace_back.
CapturedTarget* targetWithId(AdjustTargetList& list, const std::string& id) {
    for (CapturedTarget& target : list.targets) {
        if (target.stableId == id || stableTargetId(target.identity) == id) {
            return &target;
        }
    }
    return nullptr;
}

// The loaded members replace the destination's earlier targets; a target the preset covers
// keeps its place and its automation policy.
LoadWrites mergeTargets(const FxPresetLoadPreflightResult& preflight,
                        const std::vector<FxPresetResolvedMember>& members) {
    LoadWrites writes;
    writes.merged = preflight.projectTargets;
    std::set<std::string> loaded;
    for (const FxPresetResolvedMember& resolved : members) {
        loaded.insert(stableTargetId(resolved.target));
    }
    // With targets A, B and C on the destination and a preset covering B and D, A and C are
    // dropped here, B is updated in place below and D is appended. Targets of other instances
    // stay.
    std::erase_if(writes.merged.targets, [&](const CapturedTarget& target) {
        return targetBelongsToInstance(target, preflight.destination) &&
               !loaded.contains(stableTargetId(target.identity));
    });
    for (const FxPresetResolvedMember& resolved : members) {
        const std::string id = stableTargetId(resolved.target);
        writes.loadedIds.push_back(id);
        CapturedTarget* existing = targetWithId(writes.merged, id);
        if (!existing) {
            existing = &writes.merged.targets.emplace_back();
            existing->participates = true;
        } else {
            // Has to run before hidden is cleared below. A hidden target starts to take part once
            // the preset covers it, while a visible one that was switched off stays off.
            existing->participates = existing->participates || existing->hidden;
        }
        existing->hidden = false;
        existing->identity = resolved.target;
        existing->stableId = id;
        existing->trackName = resolved.trackName;
        existing->controlName = resolved.controlName;
        existing->controlDetail = resolved.fullName;
        existing->searchSetup = resolved.setup;
    }
    std::set<std::string> ids;
    for (const CapturedTarget& target : writes.merged.targets) {
        // Runs over the whole merged list, untouched targets included. The failure is set before
        // anything is stored but after the controls were moved, so the caller still has to roll
        // back.
        if (!ids.insert(stableTargetId(target.identity)).second) {
            writes.failure = "target merge would create a duplicate project-local target";
        }
    }
    return writes;
}

// Every member the resolution read before moving it, unless the preflight's snapshots
// already restore it.
void recordOverwrittenValues(const ResolvedMembers& resolved, FxPresetLoadRecovery& record) {
    std::set<std::string> known;
    for (const FxPresetLiveValue& live : record.priorLiveValues) {
        known.insert(stableTargetId(live.first));
    }
    for (const FxPresetLiveValue& live : resolved.priorLiveValues) {
        // The first reading of a target wins. If one target was read as 0.2 and later as 0.7, just
        // 0.2 is recorded, the value from before the load touched it.
        if (known.insert(stableTargetId(live.first)).second) {
            record.overwrittenValues.push_back(live);
        }
    }
}

LoadWrites writeLoad(HostAdapter& host, const Operation& operation,
                     const FxPresetLoadPreflightResult& preflight, FxPresetLoadRecovery& record) {
    if (preflight.scope == FxPresetLoadScope::Full) {
        if (std::string failure = applyProcessorState(host, operation, preflight);
            !failure.empty()) {
            return {std::move(failure), {}, {}};
        }
    }
    // Resolved after the state was applied, which may have moved every parameter.
    ResolvedMembers resolved =
        resolvePresetMembers(host, preflight.destinationIdentity, preflight.destination,
                             preflight.projectTargets, preflight.members, true);
    // Has to come before the failure return below: resolving in write mode has already moved
    // controls, and rollback learns of them through the record alone.
    recordOverwrittenValues(resolved, record);
    // The count is compared too, so a member that went missing without a fault still fails the
    // load. With 5 members asked for, 4 resolved and no faults, faultSummary supplies its general
    // text.
    if (!resolved.faults.empty() || resolved.members.size() < preflight.members.size()) {
        return {faultSummary(resolved.faults), {}, {}};
    }
    // Taken by reference, because writeCurrentValue adjusts each setup and mergeTargets stores the
    // adjusted one.
    for (FxPresetResolvedMember& member : resolved.members) {
        if (std::string failure = writeCurrentValue(host, operation, member); !failure.empty()) {
            return {std::move(failure), {}, {}};
        }
    }
    LoadWrites writes = mergeTargets(preflight, resolved.members);
    // The list is stored last, so it never names a member whose control failed its write or
    // readback.
    if (writes.failure.empty() &&
        (!operation.current() || !host.saveAdjustTargets(writes.merged))) {
        writes.failure = "project target merge persistence failed";
    }
    return writes;
}

FxPresetLoadCommitResult rollback(HostAdapter& host, LoadUndoBlock& undo,
                                  FxPresetLoadRecovery record, std::string reason) {
    // Restored while the block is still open, so these writes fall into the same undo step as the
    // failed load.
    const bool restored = presetload::restoreSnapshots(host, record);
    undo.close(false);
    FxPresetLoadCommitResult result;
    result.message = std::move(reason);
    result.status = restored ? Status::rolledBack : Status::recoveryRequired;
    // The record is handed out just when something is left to restore; the caller needs it for
    // retryFxTargetPresetRestore.
    if (!restored) {
        result.recovery = std::move(record);
    }
    return result;
}

} // namespace

std::optional<double> requestedCurrentValue(const TargetSearchSetup& setup) {
    if (setup.activeMode == TargetSearchMode::continuous && setup.continuous) {
        return setup.continuous->center.value;
    }
    if (const DiscreteSearchSetup* discrete = activeDiscreteSearchSetup(setup)) {
        return discrete->current.value;
    }
    return std::nullopt;
}

bool reconcileCurrentReadback(TargetSearchSetup& setup, const ResolvedTargetValue& readback,
                              bool hasAutomation) {
    if (setup.activeMode == TargetSearchMode::continuous && setup.continuous) {
        // The centre is replaced whatever the readback holds, so this branch cannot fail;
        // writeCurrentValue validates the setup afterwards. The discrete branch may turn the
        // readback down.
        setup.continuous->center = readback;
        return true;
    }
    return applyActiveDiscreteReadback(setup, readback, hasAutomation).applied;
}

FxPresetLoadCommitResult commitFxTargetPresetLoad(HostAdapter& host,
                                                  const FxPresetLoadPreflightResult& preflight,
                                                  const AdjustTargetList& projectTargets) {
    if (std::string refusal = readiness(preflight, projectTargets); !refusal.empty()) {
        return refused(std::move(refusal));
    }
    // Held to the end, so that every host step stays in the project the checks ran in.
    const Operation operation(host);
    if (std::string refusal = hostUnchanged(host, preflight); !refusal.empty()) {
        return refused(std::move(refusal));
    }
    // Asked again because the checks above made host calls, and the record below stores the
    // project's identity.
    if (!operation.current()) {
        return refused(kDestinationChanged);
    }
    FxPresetLoadRecovery record = recoveryRecord(preflight, operation.projectIdentity());
    LoadUndoBlock undo(host);
    LoadWrites writes = writeLoad(host, operation, preflight, record);
    if (!writes.failure.empty()) {
        return rollback(host, undo, std::move(record), std::move(writes.failure));
    }
    // From here the destructor has nothing left to close.
    undo.close(true);
    FxPresetLoadCommitResult result;
    result.status = Status::loaded;
    result.projectTargets = std::move(writes.merged);
    result.loadedTargetIds = std::move(writes.loadedIds);
    return result;
}

} // namespace tonvik
