// What the target rows view and the target lists show: the row snapshots with the panel's own
// additions, the one-line display of a target, expansion, and the common end of row commands.

#include "panel/ReaperProbePanel.h"

#include <algorithm>
#include <string>
#include <utility>

namespace tonvik {
namespace {

constexpr const char* kCandidatesClearedByRowEdit =
    "Target row edit cleared candidates because compatible history could not be mapped";

// "head | text", or just the one that is not empty.
std::string joinedDetail(const std::string& head, const std::string& text) {
    if (head.empty()) {
        return text;
    }
    if (text.empty()) {
        return head;
    }
    std::string joined = head;
    joined += " | ";
    joined += text;
    return joined;
}

const ListenRunPreviewTargetSnapshot* previewEntry(const ListenRunSnapshot& run,
                                                   const std::string& id) {
    if (!run.preview.liveApplyActive) {
        return nullptr;
    }
    for (const ListenRunPreviewTargetSnapshot& entry : run.preview.targets) {
        if (entry.targetId == id) {
            return &entry;
        }
    }
    return nullptr;
}

// No handle, pill or menu of the row can be worked.
void makeReadOnly(TargetRowSnapshot& row) {
    row.varyEnabled = false;
    row.hideEnabled = false;
    row.setupEnabled = false;
    row.minimumDraggable = false;
    row.maximumDraggable = false;
    row.centerDraggable = false;
    if (row.discrete) {
        row.discrete->pillActionsEnabled = false;
        for (DiscreteTargetPillSnapshot& pill : row.discrete->pills) {
            pill.valueEditable = false;
            pill.weightEditable = false;
            pill.removable = false;
        }
    }
}

// A suggestion needs room for another pill layout.
bool suggestionPossible(const TargetRowSnapshot& row) {
    if (row.searchSetup.activeMode == TargetSearchMode::discrete) {
        return row.discrete.has_value();
    }
    return row.continuous &&
           !hostResolvedTargetValuesEqual(row.continuous->minimum, row.continuous->maximum, 0.0);
}

std::string suggestionLabel(const TargetRowSnapshot& row,
                            const ReaperProbePanel::SuggestedEdit& edit) {
    if (row.searchSetup.activeMode != TargetSearchMode::discrete || !row.discrete) {
        return "Switch to Discrete";
    }
    const bool onlyMoves =
        std::all_of(edit.ghostPills.begin(), edit.ghostPills.end(),
                    [](const GhostPill& ghost) { return ghost.fromCoordinate.has_value(); });
    if (onlyMoves) {
        return "Move + weight";
    }
    const std::size_t proposed =
        edit.proposedSetup.discrete ? edit.proposedSetup.discrete->pills.size() : 0;
    std::string label = std::to_string(row.discrete->pills.size());
    label += " \u2192 ";
    label += std::to_string(proposed);
    return label;
}

} // namespace

bool ReaperProbePanel::owningRowsReadable() const {
    return hostAdapter_->currentProjectIdentity() == owningProject_;
}

// Nothing the reads are taken from changes while the views only read, but a switch of tabs
// seen by any REAPER call of theirs.
const std::vector<TargetRead>& ReaperProbePanel::adjustTargetReads() const {
    if (refreshPasses_ == 0) {
        return targetReads_.reads(adjustTargets_, *hostAdapter_);
    }
    const std::uint64_t project = hostAdapter_->currentProjectIdentity();
    if (passReadsProject_ != project) {
        passReadsProject_ = project;
        return targetReads_.reads(adjustTargets_, *hostAdapter_);
    }
    return targetReads_.last();
}

const std::vector<TargetRowSnapshot>& ReaperProbePanel::adjustTargetRowSnapshots() {
    if (!owningRowsReadable()) {
        if (adjustRowsSource_ || !adjustRows_.empty()) {
            adjustRowsSource_.reset();
            adjustRows_.clear();
            adjustRowSources_.clear();
            ++adjustRowsRevision_;
        }
        return adjustRows_;
    }
    const RefreshPass pass(*this);
    const std::vector<TargetRead>& reads = adjustTargetReads();
    const ListenRunSnapshot run = runSnapshot();
    const VoteHistogramMap* sites = nullptr;
    if (!projectLifecycleChangePending_ && !switchBlocked_) {
        sites = &runCoordinator_->adjustVoteHistograms();
    }
    if (!adjustTargetRowsSourceStands(run, sites)) {
        buildAdjustTargetRowSnapshots(reads, run, sites);
    }
    return adjustRows_;
}

bool ReaperProbePanel::adjustTargetRowsSourceStands(const ListenRunSnapshot& run,
                                                    const VoteHistogramMap* outcomeSites) const {
    if (!adjustRowsSource_) {
        return false;
    }
    const AdjustTargetRowsSource& source = *adjustRowsSource_;
    const bool live = run.preview.liveApplyActive;
    return source.readsRevision == targetReads_.revision() &&
           source.presentationRevision == rowPresentation_.revision() &&
           source.newWorkAvailable == newWorkAvailable() &&
           source.outcomeSites.has_value() == (outcomeSites != nullptr) &&
           (!outcomeSites || *source.outcomeSites == *outcomeSites) &&
           source.livePreview.has_value() == live &&
           (!live || *source.livePreview == run.preview.targets) &&
           source.suggestedEdits == suggestedEdits_;
}

void ReaperProbePanel::buildAdjustTargetRowSnapshots(const std::vector<TargetRead>& reads,
                                                     const ListenRunSnapshot& run,
                                                     const VoteHistogramMap* outcomeSites) {
    std::vector<TargetRowSnapshot>& rows = adjustRows_;
    std::vector<AdjustTargetRowSource>& sources = adjustRowSources_;
    bool changed = false;
    bool idsMoved = false;
    std::size_t count = 0;
    for (std::size_t k = 0; k < reads.size(); ++k) {
        if (!reads[k].row) {
            continue;
        }
        const TargetRowSnapshot& read = *reads[k].row;
        const std::uint64_t readRevision = targetReads_.rowRevision(k);
        if (count < sources.size() &&
            adjustTargetRowSourceStands(sources[count], readRevision, read.stableId, run,
                                        outcomeSites)) {
            sources[count].presentationRevision = rowPresentation_.revision();
            ++count;
            continue;
        }
        // Assigned over the row built before, so that its texts keep their storage.
        if (count < rows.size()) {
            idsMoved = idsMoved || rows[count].stableId != read.stableId;
            rows[count] = read;
        } else {
            idsMoved = true;
            rows.push_back(read);
        }
        presentAdjustTargetRow(rows[count], run, outcomeSites);
        AdjustTargetRowSource source =
            adjustTargetRowSource(readRevision, rows[count], run, outcomeSites);
        source.revision = adjustRowsRevision_ + 1;
        if (count < sources.size()) {
            sources[count] = std::move(source);
        } else {
            sources.push_back(std::move(source));
        }
        changed = true;
        ++count;
    }
    idsMoved = idsMoved || count != rows.size();
    changed = changed || idsMoved;
    rows.resize(count);
    sources.resize(count);
    // While the rows' ids stand and the presentation remembered nothing since it was last told
    // of them, there is nothing it could forget.
    if (idsMoved || !adjustRowsSource_ ||
        adjustRowsSource_->presentationRevision != rowPresentation_.revision()) {
        rowPresentation_.forgetRowsOtherThan(rows);
    }
    AdjustTargetRowsSource source{targetReads_.revision(),
                                  rowPresentation_.revision(),
                                  newWorkAvailable(),
                                  std::nullopt,
                                  std::nullopt,
                                  suggestedEdits_};
    if (outcomeSites) {
        source.outcomeSites = *outcomeSites;
    }
    if (run.preview.liveApplyActive) {
        source.livePreview = run.preview.targets;
    }
    adjustRowsSource_ = std::move(source);
    adjustRowsRevision_ += changed ? 1 : 0;
}

void ReaperProbePanel::presentAdjustTargetRow(TargetRowSnapshot& row, const ListenRunSnapshot& run,
                                              const VoteHistogramMap* outcomeSites) {
    rowPresentation_.applyRow(row);
    const bool available = newWorkAvailable();
    if (!available) {
        makeReadOnly(row);
    }
    if (outcomeSites) {
        if (const auto found = outcomeSites->find(row.stableId); found != outcomeSites->end()) {
            row.outcomeSites = found->second;
        }
        if (available && !row.automatedExcluded && !row.unavailable && suggestionPossible(row)) {
            offerSuggestion(row);
        }
    }
    if (run.preview.liveApplyActive) {
        row.varyEnabled = false;
        row.hideEnabled = false;
        if (const ListenRunPreviewTargetSnapshot* entry = previewEntry(run, row.stableId)) {
            const std::string label(previewValueStatusLabel(entry->valueSource));
            row.detailParts.insert(row.detailParts.begin(), label);
            std::string accessible = label;
            if (!row.accessibilityLabel.empty()) {
                accessible += ", ";
                accessible += row.accessibilityLabel;
            }
            row.accessibilityLabel = std::move(accessible);
        }
    }
}

ReaperProbePanel::AdjustTargetRowSource
ReaperProbePanel::adjustTargetRowSource(std::uint64_t readRevision, const TargetRowSnapshot& row,
                                        const ListenRunSnapshot& run,
                                        const VoteHistogramMap* outcomeSites) const {
    AdjustTargetRowSource source;
    source.readRevision = readRevision;
    source.presentationRevision = rowPresentation_.revision();
    source.expanded = rowPresentation_.isExpanded(row.stableId);
    source.frontmostPill = rowPresentation_.frontmostPill(row.stableId);
    source.newWorkAvailable = newWorkAvailable();
    source.outcomeSitesShown = outcomeSites != nullptr;
    if (outcomeSites) {
        if (const auto found = outcomeSites->find(row.stableId); found != outcomeSites->end()) {
            source.outcomeSites = found->second;
        }
    }
    // What a pending suggestion shows depends on more than the row: it is offered afresh.
    source.suggestionPending = row.suggestion != TargetRowSnapshot::Suggestion::None &&
                               row.suggestion != TargetRowSnapshot::Suggestion::Available;
    source.livePreview = run.preview.liveApplyActive;
    if (const ListenRunPreviewTargetSnapshot* entry = previewEntry(run, row.stableId)) {
        source.previewSource = entry->valueSource;
    }
    return source;
}

bool ReaperProbePanel::adjustTargetRowSourceStands(const AdjustTargetRowSource& source,
                                                   std::uint64_t readRevision,
                                                   const std::string& rowId,
                                                   const ListenRunSnapshot& run,
                                                   const VoteHistogramMap* outcomeSites) const {
    if (source.readRevision != readRevision || source.suggestionPending ||
        suggestedEdits_.contains(rowId) || source.newWorkAvailable != newWorkAvailable() ||
        source.outcomeSitesShown != (outcomeSites != nullptr) ||
        source.livePreview != run.preview.liveApplyActive) {
        return false;
    }
    if (source.presentationRevision != rowPresentation_.revision() &&
        (source.expanded != rowPresentation_.isExpanded(rowId) ||
         source.frontmostPill != rowPresentation_.frontmostPill(rowId))) {
        return false;
    }
    if (outcomeSites) {
        const auto found = outcomeSites->find(rowId);
        const bool has = found != outcomeSites->end();
        if (has != source.outcomeSites.has_value() ||
            (has && found->second != *source.outcomeSites)) {
            return false;
        }
    }
    const ListenRunPreviewTargetSnapshot* entry = previewEntry(run, rowId);
    if ((entry != nullptr) != source.previewSource.has_value()) {
        return false;
    }
    return !entry || entry->valueSource == *source.previewSource;
}

void ReaperProbePanel::offerSuggestion(TargetRowSnapshot& row) {
    row.suggestion = TargetRowSnapshot::Suggestion::Available;
    const auto entry = suggestedEdits_.find(row.stableId);
    if (entry == suggestedEdits_.end()) {
        return;
    }
    const SuggestedEdit& edit = entry->second;
    const std::vector<CapturedTarget>& targets = adjustTargets_.targets;
    const auto target = std::find_if(targets.begin(), targets.end(), [&](const CapturedTarget& t) {
        return !t.hidden && targetMatchesStableId(t, row.stableId);
    });
    // An entry made for another live value, setup or vote record no longer applies.
    if (target == targets.end() || edit.hostValue != row.currentValue.value ||
        suggestionTargetText(*target) != edit.targetText || edit.outcomeSites != row.outcomeSites) {
        suggestedEdits_.erase(entry);
        return;
    }
    if (edit.committed) {
        row.suggestion = TargetRowSnapshot::Suggestion::Committed;
        return;
    }
    row.suggestion = TargetRowSnapshot::Suggestion::Previewing;
    row.ghostPills = edit.ghostPills;
    row.suggestionLabel = suggestionLabel(row, edit);
}

TargetRowDisplayText ReaperProbePanel::targetRowDisplay(const CapturedTarget& target) const {
    HostAdapter& host = *hostAdapter_;
    const bool automated = host.targetHasAutomation(target.identity);
    const bool excluded =
        target.automationPolicy == AutomationTargetPolicy::excludeAutomated && automated;
    std::optional<double> value;
    const auto applied = automatedTargetAppliedValues_.find(target.stableId);
    if (applied != automatedTargetAppliedValues_.end() &&
        target.automationPolicy != AutomationTargetPolicy::excludeAutomated && automated) {
        value = applied->second;
    } else if (!excluded) {
        value = host.getTargetValue(target.identity);
    }
    std::optional<std::string> valueLabel;
    if (value) {
        valueLabel = host.targetValueLabel(target.identity, *value);
    }
    CapturedTarget shown = target;
    if (std::string name = host.currentTrackName(target.identity); !name.empty()) {
        shown.trackName = std::move(name);
    }
    TargetRowDisplayText display = tonvik::targetRowDisplay(shown, excluded, valueLabel);
    display.detail = joinedDetail(voteHistogramSummary(target), display.detail);
    display.detail = joinedDetail(display.detail, targetSearchSetupSummary(target));
    const ListenRunSnapshot run = runSnapshot();
    if (const ListenRunPreviewTargetSnapshot* entry = previewEntry(run, target.stableId)) {
        display.detail =
            joinedDetail(std::string(previewValueStatusLabel(entry->valueSource)), display.detail);
    }
    return display;
}

std::optional<double> ReaperProbePanel::currentTargetValue(const TargetIdentity& identity) const {
    return hostAdapter_->getTargetValue(identity);
}

bool ReaperProbePanel::setAdjustTargetRowHidden(std::string rowId, bool hidden, bool confirmed) {
    return setAdjustTargetsHidden({rowId}, hidden, false, confirmed);
}

bool ReaperProbePanel::finishAdjustTargetRowCommand(bool succeeded, std::string rowId) {
    if (!succeeded) {
        editStatus_ = rowCommands_->lastError();
        return false;
    }
    editStatus_ = rowCommands_->lastStatus();
    const std::vector<CapturedTarget>& targets = adjustTargets_.targets;
    const auto row = std::find_if(targets.begin(), targets.end(), [&](const CapturedTarget& t) {
        return targetMatchesStableId(t, rowId);
    });
    if (row != targets.end() &&
        !rebaseAdaptationTarget(static_cast<std::size_t>(row - targets.begin()))) {
        return false;
    }
    if (compatibilityFillActiveRun({rowId})) {
        return true;
    }
    // With a recovery pending the run's own message stays and its candidates are kept.
    if (runSnapshot().recoveryKind == ListenRunRecoveryKind::none) {
        clearPreparedCandidateValues();
        editStatus_ = kCandidatesClearedByRowEdit;
    }
    return false;
}

bool ReaperProbePanel::setAdjustTargetRowExpanded(std::string rowId, bool expanded) {
    return selectedMode_ == 0 && rowPresentation_.setExpanded(rowId, expanded);
}

bool ReaperProbePanel::anyAdjustTargetRowExpanded() const {
    if (selectedMode_ != 0) {
        return false;
    }
    return std::any_of(adjustTargets_.targets.begin(), adjustTargets_.targets.end(),
                       [&](const CapturedTarget& target) {
                           return !target.hidden && rowPresentation_.isExpanded(target.stableId);
                       });
}

bool ReaperProbePanel::toggleAllAdjustTargetRows() {
    if (selectedMode_ != 0) {
        return false;
    }
    return rowPresentation_.toggleAll(adjustTargetRowSnapshots());
}

std::vector<std::string> ReaperProbePanel::takeAdjustTargetRowRevealIds() {
    return std::exchange(rowRevealIds_, {});
}

} // namespace tonvik
