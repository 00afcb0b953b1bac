// The search-setup services every target edit shares: the summary texts of a row, the status
// of the last edit, saving the edited list, and bringing a prepared run in line with it.

#include "panel/ReaperProbePanel.h"

#include "model/SearchSetupEditing.h"

#include <string>
#include <utility>

namespace tonvik {
namespace {

constexpr const char* kEditRejected = "Search Setup edit was rejected";
constexpr const char* kSaveFailed = "Search Setup edit could not be saved to project extstate";
constexpr const char* kDiscreteUnavailable = "Discrete setup unavailable";

// The result points into the snapshot's own list, so the caller must keep that snapshot in a
// variable for as long as it uses the pointer. Null means the run has no feedback for this id.
const ListenRunTargetFeedback* feedbackFor(const ListenRunSnapshot& run, const std::string& id) {
    for (const ListenRunTargetFeedback& feedback : run.targetFeedback) {
        if (feedback.targetId == id) {
            return &feedback;
        }
    }
    return nullptr;
}

} // namespace

// Describes one row from its stored setup, with the host's present value laid over it, and puts
// the run's adaptation message in front if there is one. A missing setup gives a short notice
// instead.
std::string ReaperProbePanel::targetSearchSetupSummary(const CapturedTarget& target) const {
    if (!target.searchSetup) {
        return "Search setup unavailable";
    }
    HostAdapter& host = *hostAdapter_;
    const TargetSearchSetup& setup = *target.searchSetup;
    // Stays empty when the host cannot read or resolve the value; the stored center or current
    // value is shown then.
    std::optional<ResolvedTargetValue> live;
    if (const std::optional<double> value = host.getTargetValue(target.identity)) {
        live = host.resolveTargetSearchValue(target.identity, *value);
    }
    std::string text;
    if (setup.activeMode == TargetSearchMode::continuous) {
        if (!setup.continuous) {
            return "Continuous setup unavailable";
        }
        // A copy, so showing the live value as center does not alter the stored setup.
        ContinuousSearchSetup shown = *setup.continuous;
        if (live) {
            shown.center = *live;
        }
        const bool automated = host.targetHasAutomation(target.identity);
        text = "Continuous ";
        text += shown.minimum.label;
        text += " - ";
        text += shown.maximum.label;
        text += "; ";
        text += currentValuePresentationText(continuousCenterPresentation(shown, automated));
        text += " ";
        text += shown.center.label;
        if (adjustTargets_.rangeFollowsCenter) {
            text += "; follows center";
        }
    } else if (setup.activeMode == TargetSearchMode::discrete) {
        // The readback changes the setup it is given, so it works on a copy and this const query
        // leaves the target as it was.
        TargetSearchSetup shown = setup;
        const bool automated = host.targetHasAutomation(target.identity);
        if (live) {
            (void)applyActiveDiscreteReadback(shown, *live, automated);
        }
        const DiscreteSearchSetup* discrete = activeDiscreteSearchSetup(shown);
        if (discrete == nullptr) {
            return kDiscreteUnavailable;
        }
        text = "Discrete ";
        text += std::to_string(discrete->pills.size());
        text += discrete->pills.size() == 1 ? " pill" : " pills";
        text += "; ";
        text += currentValuePresentationText(discreteCurrentPresentation(*discrete, automated));
        text += " ";
        text += discrete->current.label;
        // The current value need not sit on a pill, hence the null test. A weight of exactly 0 is
        // pointed out beside the value.
        const DiscreteValuePill* current = currentDiscretePill(*discrete);
        if (current != nullptr && current->weight == 0.0) {
            text += " (weight 0)";
        }
    } else {
        return kDiscreteUnavailable;
    }
    // Kept in a variable because the feedback pointer below refers into it.
    const ListenRunSnapshot run = runSnapshot();
    const ListenRunTargetFeedback* feedback = feedbackFor(run, target.stableId);
    if (feedback == nullptr || feedback->adaptationMessage.empty()) {
        return text;
    }
    std::string summary = feedback->adaptationMessage;
    summary += " | ";
    summary += text;
    return summary;
}

std::string ReaperProbePanel::voteHistogramSummary(const CapturedTarget& target) const {
    const ListenRunSnapshot run = runSnapshot();
    const ListenRunTargetFeedback* feedback = feedbackFor(run, target.stableId);
    if (feedback == nullptr || feedback->voteHistogram.empty()) {
        return {};
    }
    // Explains the order of the counts that follow: 3 green, 1 amber and 2 red votes appear as
    // [3/1/2] after the value, and bins are parted by semicolons.
    std::string text = "Votes (+1 green, 0 amber neutral, -1 red): ";
    bool first = true;
    for (const VoteHistogramBin& bin : feedback->voteHistogram) {
        if (!first) {
            text += "; ";
        }
        first = false;
        // A bin without a label of its own gets the host's wording for its value.
        text += bin.value.label.empty() ? formattedTargetValue(target.identity, bin.value.value)
                                        : bin.value.label;
        text += " [";
        text += std::to_string(bin.green);
        text += "/";
        text += std::to_string(bin.amber);
        text += "/";
        text += std::to_string(bin.red);
        text += "]";
    }
    return text;
}

std::string ReaperProbePanel::formattedTargetValue(const TargetIdentity& identity,
                                                   double hostValue) const {
    return hostAdapter_->targetValueLabel(identity, hostValue);
}

// Just sets the status; rejectSearchSetupEdit also returns false, so an edit can end with it in
// one statement.
void ReaperProbePanel::reportSearchSetupInputError(std::string text) {
    editStatus_ = std::move(text);
}

bool ReaperProbePanel::rejectSearchSetupEdit(std::string text) {
    // An empty message is replaced by a general one, so a refused edit does not leave the status
    // blank.
    editStatus_ = text.empty() ? std::string(kEditRejected) : std::move(text);
    return false;
}

// Stores a whole edited list. The panel's own list changes after the save succeeds, so a failed
// save leaves memory and project with the previous targets.
bool ReaperProbePanel::commitAdjustTargets(AdjustTargetList targets) {
    if (!requireNewWork()) {
        return false;
    }
    const HostAdapter::OperationDepthScope depth(*hostAdapter_);
    if (projectSwitchBlocked()) {
        return false;
    }
    if (!hostAdapter_->saveAdjustTargets(targets)) {
        editStatus_ = kSaveFailed;
        return false;
    }
    // The move must follow the save, which still needs the full list. Clearing the status then
    // removes the message of an earlier failed edit.
    adjustTargets_ = std::move(targets);
    editStatus_.clear();
    return true;
}

bool ReaperProbePanel::compatibilityFillActiveRun(const std::vector<std::string>& targetIds) {
    // An idle run has nothing to fill, which counts as success.
    if (runSnapshot().phase == ListenRunPhase::idle) {
        return true;
    }
    ListenRunTargetSettingsCommand command;
    // Sends the panel's stored list, so an edit must have gone through commitAdjustTargets first
    // for the run to receive it.
    command.targets = adjustTargets_;
    command.change = ListenRunTargetSettingsChange::fillCompatible;
    command.fillTargetIds = targetIds;
    const ListenRunCommandResult result = runCoordinator_->targetSettingsChanged(command);
    if (result.status == ListenRunCommandStatus::applied) {
        return true;
    }
    // A refusal by the run is told in the status; the stored targets are not rolled back.
    editStatus_ = result.message;
    return false;
}

bool ReaperProbePanel::finishSearchSetupEdit(AdjustTargetList edited,
                                             const SearchSetupEditResult& result) {
    // A failed edit ends here: its message becomes the status and the edited list is dropped
    // unsaved.
    if (!result.applied) {
        return rejectSearchSetupEdit(result.message);
    }
    return commitAdjustTargets(std::move(edited));
}

bool ReaperProbePanel::finishSearchSetupEdit(AdjustTargetList edited,
                                             const SearchSetupEditResult& result, std::size_t row) {
    // False means the edited list was not stored, so the run is not asked to follow a row that did
    // not change.
    if (!finishSearchSetupEdit(std::move(edited), result)) {
        return false;
    }
    // The edit is stored and stands; what the run could not follow is told by the status.
    (void)rebaseAdaptationTarget(row);
    return true;
}

} // namespace tonvik
