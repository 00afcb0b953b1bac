// Loading an FX Target Preset from the sheet: the load selection's gate, the factory preset,
// the preflight with its compatible-subset fall-back, the commit and what the rows and the
// search adaptation take from a load.

#include "panel/ReaperProbePanel.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace tonvik {

namespace {

constexpr const char* kRecoveryNeedsSourceProject =
    "Return to the source project before restoring the FX Target Preset load.";

// The commit's message, then each restore stage that failed on a line of its own, and where
// the restore can be done when the load ended in another tab.
std::string commitFailureText(const FxPresetLoadCommitResult& commit,
                              std::uint64_t currentProject) {
    // A commit message "Load failed" with one failure of stage "fx" and message "gone" reads "Load
    // failed", then "fx: gone" on the next line. Without a recovery record the message stands
    // alone.
    std::string text = commit.message;
    if (commit.recovery) {
        for (const FxPresetRestoreFailure& failure : commit.recovery->failures) {
            text += '\n';
            text += failure.stage;
            text += ": ";
            text += failure.message;
        }
        if (currentProject != commit.recovery->projectIdentity) {
            text += '\n';
            text += kRecoveryNeedsSourceProject;
        }
    }
    return text;
}

} // namespace

// Two gates must pass before a load can be selected: new work is allowed and the run phase is
// idle. Both refusals return false, but here the first one writes a status only when the project
// switch is blocked.
bool ReaperProbePanel::beginFxTargetPresetLoadSelection() {
    if (!requireNewWork()) {
        // The sheet says why a load cannot start while the switch is blocked.
        if (lifecycle_.switchBlocked) {
            presets_.status = activeSafetyStatus();
        }
        return false;
    }
    const HostAdapter::OperationDepthScope depth(*hostAdapter_);
    if (runSnapshot().phase != ListenRunPhase::idle) {
        presets_.status =
            "FX Target Preset load unavailable: a Blind Run or Candidate Preview is active";
        return false;
    }
    return true;
}

// Only adds the factory preset to the library; loading stays a separate step for the user. The
// returned text is the message to show. It is empty when the library is closed, the index is out
// of range or the controller has no result to give.
std::string ReaperProbePanel::materializeFactoryPresetForInstance(std::size_t instance) {
    if (!presets_.libraryOpen) {
        return {};
    }
    const HostAdapter::OperationDepthScope depth(*hostAdapter_);
    if (!beginFxTargetPresetLoadSelection()) {
        return presets_.status;
    }
    const std::vector<FxInstanceReference>& instances = presetController_->instances();
    if (instance >= instances.size()) {
        return {};
    }
    const std::optional<FxPresetLibraryMutationResult> result =
        presetController_->materializeFactoryPreset(instances[instance]);
    if (!result) {
        return {};
    }
    if (result->status == FxPresetLibraryStatus::done) {
        return "Factory preset added to library; choose it and press Load to use it";
    }
    return result->message;
}

// A load runs in a fixed order: gate, index checks, preflight, commit, then taking over the new
// targets. The preflight is kept in presets_ after a refusal, because the sheet's questions about
// a subset or an automation review are answered from it. An index that is out of range returns
// false without touching the status.
bool ReaperProbePanel::loadFxTargetPreset(std::size_t entry, std::optional<std::size_t> destination,
                                          bool automationReviewConfirmed,
                                          const std::vector<std::size_t>& members) {
    if (!requireNewEdit()) {
        return false;
    }
    const HostAdapter::OperationDepthScope depth(*hostAdapter_);
    const std::vector<FxPresetLibraryEntry>& entries = presetController_->lastScan().entries;
    if (entry >= entries.size()) {
        return false;
    }
    if (!destination) {
        presets_.status = "Choose one explicit destination FX instance";
        return false;
    }
    const std::vector<FxInstanceReference>& instances = presetController_->instances();
    if (*destination >= instances.size()) {
        return false;
    }
    // An active run does not end the load here, as it does in beginFxTargetPresetLoadSelection;
    // the preflight receives it as an input.
    const bool runOrPreviewActive = runSnapshot().phase != ListenRunPhase::idle;
    presets_.loadPreflight =
        presetController_->preflightLoad(entries[entry], instances[*destination], adjustTargets_,
                                         runOrPreviewActive, automationReviewConfirmed, members);
    // This refers into the stored optional, so a write to its status changes what the sheet sees.
    // It must not be used after the reset below.
    FxPresetLoadPreflightResult& preflight = *presets_.loadPreflight;
    if (preflight.status == FxPresetLoadPreflightStatus::automationReviewRequired) {
        presets_.status = "Automation review required before FX Target Preset load";
        return false;
    }
    if (preflight.status != FxPresetLoadPreflightStatus::ready) {
        presets_.status = joinPreflightFaults(preflight.faults, "\n");
        // A refusal without any fault text would otherwise leave the status blank.
        if (presets_.status.empty()) {
            presets_.status = "FX Target Preset load preflight failed";
        }
        return false;
    }
    const FxPresetLoadCommitResult commit =
        presetController_->commitLoad(preflight, adjustTargets_);
    // Both conditions matter: projectTargets is dereferenced below, so a loaded status alone is
    // not enough.
    if (commit.status != FxPresetLoadCommitStatus::loaded || !commit.projectTargets) {
        // A full load that failed and was undone offers the members that load on their own.
        if (commit.status == FxPresetLoadCommitStatus::rolledBack &&
            preflight.scope == FxPresetLoadScope::Full) {
            // This makes fxTargetPresetCompatibleSubsetAvailable answer true, and
            // openFxTargetPresetLibrary then carries the failure text over into its new status.
            preflight.status = FxPresetLoadPreflightStatus::refused;
        }
        presets_.status = commitFailureText(commit, hostAdapter_->currentProjectIdentity());
        return false;
    }
    // The panel's targets are replaced first, because the row promotion and the lookups below work
    // on them.
    adjustTargets_ = *commit.projectTargets;
    promoteTargetRows(adjustTargets_, commit.loadedTargetIds);
    rows_.revealIds = commit.loadedTargetIds;
    presets_.loadPreflight.reset();
    // From here on, returning false does not undo the load: the new targets are already in place
    // and the preflight is gone. The status then shows the adaptation's own message.
    if (!synchronizeAdaptationTargets()) {
        presets_.status = editStatus_;
        return false;
    }
    const std::vector<CapturedTarget>& rows = adjustTargets_.targets;
    // Rows are found by stable id, since the commit names ids and not positions. A match in the
    // third row rebases index 2; an id without a row is skipped and does not fail the load.
    for (const std::string& id : commit.loadedTargetIds) {
        const auto row = std::find_if(rows.begin(), rows.end(), [&](const CapturedTarget& target) {
            return targetMatchesStableId(target, id);
        });
        if (row != rows.end() &&
            !rebaseAdaptationTarget(static_cast<std::size_t>(row - rows.begin()))) {
            presets_.status = editStatus_;
            return false;
        }
    }
    presets_.status = "FX Target Preset loaded";
    return true;
}

bool ReaperProbePanel::fxTargetPresetCompatibleSubsetAvailable() const {
    return presets_.loadPreflight &&
           presets_.loadPreflight->status == FxPresetLoadPreflightStatus::refused;
}

bool ReaperProbePanel::fxTargetPresetAutomationReviewPending() const {
    return presets_.loadPreflight &&
           presets_.loadPreflight->status == FxPresetLoadPreflightStatus::automationReviewRequired;
}

const std::vector<FxPresetAutomationReview>&
ReaperProbePanel::fxTargetPresetAutomationReview() const {
    // The function returns a reference, so the empty case needs a list that outlives the call. The
    // other result points into the stored preflight and is valid only until that is reset or
    // replaced.
    static const std::vector<FxPresetAutomationReview> none;
    return fxTargetPresetAutomationReviewPending() ? presets_.loadPreflight->automationReview
                                                   : none;
}

} // namespace tonvik
