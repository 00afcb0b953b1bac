#pragma once

#include "model/AdjustTargetList.h"
#include "model/FxInstance.h"
#include "model/HostAdapter.h"
#include "model/TargetIdentity.h"
#include "model/TargetSearchSetup.h"
#include "presets/FxTargetPreset.h"
#include "presets/FxTargetPresetLibrary.h"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tonvik {

// A full load writes the preset's processor state and makes every member a target; a
// compatible subset makes only the chosen members targets and leaves the state alone.
enum class FxPresetLoadScope : std::int32_t {
    Full = 0,
    CompatibleSubset = 1,
};

enum class FxPresetLoadPreflightStatus : std::int32_t {
    ready = 0,
    automationReviewRequired = 1, // the panel knows it; the preflight never answers it
    refused = 2,                  // see the faults
    blocked = 3,                  // Load Recovery, a run or a preview, or no library
};

// Below refused: the load may go on.
inline bool loadable(FxPresetLoadPreflightStatus status) {
    return static_cast<std::int32_t>(status) <
           static_cast<std::int32_t>(FxPresetLoadPreflightStatus::refused);
}

// An entry of an automation review, which the panel would show before a load. Nothing
// produces one yet.
struct FxPresetAutomationReview {
    std::string label;
    std::string detail;
    AutomationTargetPolicy automationPolicy = AutomationTargetPolicy::excludeAutomated;
};

// A target and its host value, as a load found it before touching anything.
using FxPresetLiveValue = std::pair<TargetIdentity, double>;

// One preset member mapped onto a target of the destination instance.
struct FxPresetResolvedMember {
    FxTargetPresetMember member;
    TargetIdentity target;
    TargetSearchSetup setup; // the portable setup resolved on the target
    std::string trackName;
    std::string controlName; // the parameter's name, or the Wet control's
    std::string fullName;    // the FX name, " / " and the control name
    // That of the project target with the same stable id; "Exclude automated" for a new one.
    AutomationTargetPolicy automationPolicy = AutomationTargetPolicy::excludeAutomated;
    bool hasAutomation = false;
    std::string pillIdPrefix; // shared by the ids of the member's pills
};

struct ResolvedMembers {
    std::vector<FxPresetResolvedMember> members;
    std::vector<FxPresetLiveValue> priorLiveValues; // each member's value before resolution
    std::vector<FxPresetPreflightFault> faults;
};

struct FxPresetLoadPreflightResult {
    FxPresetLoadPreflightStatus status = FxPresetLoadPreflightStatus::refused;
    FxPresetLoadScope scope = FxPresetLoadScope::Full;
    FxInstanceReference destination;
    FxPluginIdentity destinationIdentity;      // as revalidated; empty until that check passed
    std::vector<FxTargetPresetMember> members; // those being loaded, in load order
    std::vector<FxPresetResolvedMember> resolvedMembers; // compatible subset only
    std::vector<FxPresetAutomationReview> automationReview;
    // Subjects: empty for load-wide problems, else the member's parameter identifier, or
    // ":wet" for the Wet member.
    std::vector<FxPresetPreflightFault> faults;
    std::optional<FxProcessorState> presetProcessorState; // full load: what the commit writes
    std::optional<FxProcessorState> priorProcessorState;  // full load: the destination's now
    AdjustTargetList projectTargets;                      // the list the preflight ran against
    std::vector<FxPresetLiveValue> priorLiveValues;
    std::optional<FxPresetLibraryEntry> entry; // as the controller reread it
};

// Checks that the preset can be loaded onto the destination and records what the commit
// needs and what its rollback restores. It only reads the host. The review flag has no
// effect.
FxPresetLoadPreflightResult
preflightFxTargetPresetLoad(HostAdapter& host, const FxTargetPreset& preset,
                            const FxInstanceReference& destination,
                            const AdjustTargetList& projectTargets, bool runOrPreviewActive,
                            bool loadRecoveryActive, bool reviewConfirmed, FxPresetLoadScope scope);

// Maps each member onto the destination and resolves its portable setup there. Read mode
// only asks the host where coordinates lie. Write mode moves the control to every value it
// resolves, so that each value carries the label the host shows while really holding it,
// and then puts the control back; a control with automation is resolved as in read mode,
// since its read-back would be the automation's value whatever was written.
ResolvedMembers resolvePresetMembers(HostAdapter& host, const FxPluginIdentity& destinationIdentity,
                                     const FxInstanceReference& destination,
                                     const AdjustTargetList& projectTargets,
                                     const std::vector<FxTargetPresetMember>& members,
                                     bool writeMode);

// The destination's Wet control: slot and parameter index -1, the host finds it.
TargetIdentity destinationWetTarget(const FxInstanceReference& destination);

// "Preset not loaded — Wet is unavailable on " + the FX's name + ". No changes were made."
std::string wetUnavailableMessage(const FxPluginIdentity& identity);

// The target's live value resolves to the same place as the expected one (equal steps, or
// coordinates within kRoundingTolerance).
bool liveValueMatches(HostAdapter& host, const TargetIdentity& target, double expected);

// "subject: message" pieces joined by "; ", or "preset member resolution failed" for none.
std::string faultSummary(const std::vector<FxPresetPreflightFault>& faults);

// "preset-pill-" + the steady clock's ticks + "-" + a process-wide sequence number from 1.
std::string freshPillIdPrefix();

} // namespace tonvik
