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

// Null means either that no live preview is applied or that this target is not part of it. The
// pointer leads into the run snapshot passed in, so callers must keep that snapshot alive while
// they use it.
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
    // A discrete row needs its pill data. A continuous row needs two different ends: one whose
    // minimum and maximum compare equal leaves nothing to divide.
    if (row.searchSetup.activeMode == TargetSearchMode::discrete) {
        return row.discrete.has_value();
    }
    return row.continuous &&
           !hostResolvedTargetValuesEqual(row.continuous->minimum, row.continuous->maximum, 0.0);
}

// The text depends on what accepting the suggestion would do: change the row's mode, shift the
// pills it has, or change their number.
std::string suggestionLabel(const TargetRowSnapshot& row, const SuggestedRowEdit& edit) {
    if (row.searchSetup.activeMode != TargetSearchMode::discrete || !row.discrete) {
        return "Switch to Discrete";
    }
    // A ghost pill with no fromCoordinate is a new one. With three pills now, five proposed and at
    // least one of them new, the label shows the counts 3 and 5; if all the ghosts come from
    // existing pills, the counts are left out.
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

// What the rows are built with besides their reads: the panel's state they show.
struct RowBuild {
    // This and suggestedEdits are not const because building writes to them: stale suggestions are
    // erased and presentation state of vanished rows is forgotten. As all members but the flag
    // refer to data held elsewhere, a RowBuild must not outlive the call that made it.
    AdjustTargetRowPresentation& presentation;
    SuggestedRowEdits& suggestedEdits;
    const AdjustTargetList& targets;
    const ListenRunSnapshot& run;
    // Null while a project change is pending or the switch is blocked. Rows then show no votes and
    // offer no suggestion.
    const VoteHistogramMap* outcomeSites;
    bool newWorkAvailable;
};

// The quick test for the whole list: if it holds, adjustTargetRowSnapshots returns the cached rows
// without looking at them one by one. An input that affects the rows has to be compared here, or a
// change in it would go unseen.
bool rowsSourceStands(const AdjustTargetRowCache& cache, std::uint64_t readsRevision,
                      const RowBuild& build) {
    if (!cache.source) {
        return false;
    }
    const AdjustTargetRowsSource& source = *cache.source;
    const ListenRunSnapshot& run = build.run;
    const bool live = run.preview.liveApplyActive;
    // For the optional parts, presence is compared before content, so an empty optional is not
    // dereferenced.
    return source.readsRevision == readsRevision &&
           source.presentationRevision == build.presentation.revision() &&
           source.newWorkAvailable == build.newWorkAvailable &&
           source.outcomeSites.has_value() == (build.outcomeSites != nullptr) &&
           (!build.outcomeSites || *source.outcomeSites == *build.outcomeSites) &&
           source.livePreview.has_value() == live &&
           (!live || *source.livePreview == run.preview.targets) &&
           source.suggestedEdits == build.suggestedEdits;
}

// Offers a pill suggestion on the row, or shows the valid pending one; drops a stale one.
void offerSuggestion(TargetRowSnapshot& row, const RowBuild& build) {
    // This is also the state left when no edit is stored for the row, or when the stored one is
    // dropped below.
    row.suggestion = TargetRowSnapshot::Suggestion::Available;
    const auto entry = build.suggestedEdits.find(row.stableId);
    if (entry == build.suggestedEdits.end()) {
        return;
    }
    const SuggestedRowEdit& edit = entry->second;
    const std::vector<CapturedTarget>& targets = build.targets.targets;
    const auto target = std::find_if(targets.begin(), targets.end(), [&](const CapturedTarget& t) {
        return !t.hidden && ReaperProbePanel::targetMatchesStableId(t, row.stableId);
    });
    // An entry made for another live value, setup or vote record no longer applies.
    if (target == targets.end() || edit.hostValue != row.currentValue.value ||
        suggestionTargetText(*target) != edit.targetText || edit.outcomeSites != row.outcomeSites) {
        // Erasing here does not upset the next comparison, because buildRows copies the suggestion
        // map only after the last row is done.
        build.suggestedEdits.erase(entry);
        return;
    }
    // A committed edit shows its state alone, with no ghost pills or label.
    if (edit.committed) {
        row.suggestion = TargetRowSnapshot::Suggestion::Committed;
        return;
    }
    row.suggestion = TargetRowSnapshot::Suggestion::Previewing;
    row.ghostPills = edit.ghostPills;
    row.suggestionLabel = suggestionLabel(row, edit);
}

// The panel's additions to a fresh copy of the row's read.
void presentRow(TargetRowSnapshot& row, const RowBuild& build) {
    // The read-only step follows applyRow, so nothing applied there can leave a control switched
    // on while new work is unavailable.
    build.presentation.applyRow(row);
    if (!build.newWorkAvailable) {
        makeReadOnly(row);
    }
    if (const VoteHistogramMap* outcomeSites = build.outcomeSites) {
        // The votes must be on the row before offerSuggestion runs, since it compares them with
        // those the pending edit was made from.
        if (const auto found = outcomeSites->find(row.stableId); found != outcomeSites->end()) {
            row.outcomeSites = found->second;
        }
        if (build.newWorkAvailable && !row.automatedExcluded && !row.unavailable &&
            suggestionPossible(row)) {
            offerSuggestion(row, build);
        }
    }
    // While a preview is applied live, no row can be varied or hidden, whether or not it is in the
    // preview. Rows that are in it also get their value status put first, both in the detail parts
    // and in the accessibility label.
    if (build.run.preview.liveApplyActive) {
        row.varyEnabled = false;
        row.hideEnabled = false;
        if (const ListenRunPreviewTargetSnapshot* entry = previewEntry(build.run, row.stableId)) {
            const std::string label(ReaperProbePanel::previewValueStatusLabel(entry->valueSource));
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

// Records what the row was just built from, for rowSourceStands to compare later. It has to run
// after presentRow because it reads the suggestion state set there. A new input to presentRow
// needs a place in both functions.
AdjustTargetRowSource rowSource(std::uint64_t readRevision, const TargetRowSnapshot& row,
                                const RowBuild& build) {
    AdjustTargetRowSource source;
    source.readRevision = readRevision;
    source.presentationRevision = build.presentation.revision();
    source.expanded = build.presentation.isExpanded(row.stableId);
    source.frontmostPill = build.presentation.frontmostPill(row.stableId);
    source.newWorkAvailable = build.newWorkAvailable;
    source.outcomeSitesShown = build.outcomeSites != nullptr;
    if (const VoteHistogramMap* outcomeSites = build.outcomeSites) {
        if (const auto found = outcomeSites->find(row.stableId); found != outcomeSites->end()) {
            source.outcomeSites = found->second;
        }
    }
    // What a pending suggestion shows depends on more than the row: it is offered afresh.
    source.suggestionPending = row.suggestion != TargetRowSnapshot::Suggestion::None &&
                               row.suggestion != TargetRowSnapshot::Suggestion::Available;
    source.livePreview = build.run.preview.liveApplyActive;
    if (const ListenRunPreviewTargetSnapshot* entry = previewEntry(build.run, row.stableId)) {
        source.previewSource = entry->valueSource;
    }
    return source;
}

// The row built from the source would be built from the read and the state now.
bool rowSourceStands(const AdjustTargetRowSource& source, std::uint64_t readRevision,
                     const std::string& rowId, const RowBuild& build) {
    // The two suggestion tests cover opposite cases: suggestionPending rebuilds a row whose edit
    // has since been removed, and the lookup rebuilds one whose edit has been added since.
    if (source.readRevision != readRevision || source.suggestionPending ||
        build.suggestedEdits.contains(rowId) || source.newWorkAvailable != build.newWorkAvailable ||
        source.outcomeSitesShown != (build.outcomeSites != nullptr) ||
        source.livePreview != build.run.preview.liveApplyActive) {
        return false;
    }
    const AdjustTargetRowPresentation& presentation = build.presentation;
    // The revision covers the presentation of all rows together. When it has moved, only this
    // row's own expansion and frontmost pill count, so expanding one row does not rebuild the
    // others.
    if (source.presentationRevision != presentation.revision() &&
        (source.expanded != presentation.isExpanded(rowId) ||
         source.frontmostPill != presentation.frontmostPill(rowId))) {
        return false;
    }
    if (const VoteHistogramMap* outcomeSites = build.outcomeSites) {
        // A row that gained or lost its votes is rebuilt, as is one whose votes differ; the stored
        // value is read only when both sides have one.
        const auto found = outcomeSites->find(rowId);
        const bool has = found != outcomeSites->end();
        if (has != source.outcomeSites.has_value() ||
            (has && found->second != *source.outcomeSites)) {
            return false;
        }
    }
    const ListenRunPreviewTargetSnapshot* entry = previewEntry(build.run, rowId);
    // Entering or leaving the preview changes the row's label, and so does another value source
    // within it.
    if ((entry != nullptr) != source.previewSource.has_value()) {
        return false;
    }
    return !entry || entry->valueSource == *source.previewSource;
}

// Builds anew only the rows whose read or additions moved.
void buildRows(AdjustTargetRowCache& cache, const TargetReadCache& readCache,
               const std::vector<TargetRead>& reads, const RowBuild& build) {
    std::vector<TargetRowSnapshot>& rows = cache.rows;
    std::vector<AdjustTargetRowSource>& sources = cache.rowSources;
    bool changed = false;
    bool idsMoved = false;
    std::size_t count = 0;
    // Reads without a row are skipped, so k runs over the reads and count over the rows kept. If
    // the second of three reads has no row, reads 0 and 2 become rows 0 and 1. The rows and
    // sources lists share the index count.
    for (std::size_t k = 0; k < reads.size(); ++k) {
        if (!reads[k].row) {
            continue;
        }
        const TargetRowSnapshot& read = *reads[k].row;
        const std::uint64_t readRevision = readCache.rowRevision(k);
        if (count < sources.size() &&
            rowSourceStands(sources[count], readRevision, read.stableId, build)) {
            // Brought up to date so that the next pass can skip the comparison of expansion and
            // frontmost pill.
            sources[count].presentationRevision = build.presentation.revision();
            ++count;
            continue;
        }
        // Assigned over the row built before, so that its texts keep their storage.
        if (count < rows.size()) {
            // Compared before the assignment below overwrites the old id.
            idsMoved = idsMoved || rows[count].stableId != read.stableId;
            rows[count] = read;
        } else {
            idsMoved = true;
            rows.push_back(read);
        }
        presentRow(rows[count], build);
        AdjustTargetRowSource source = rowSource(readRevision, rows[count], build);
        // Rows built in this pass carry the number the cache takes on at the end. At cache
        // revision 4, two rebuilt rows both get 5 and the cache becomes 5, while untouched rows
        // keep their older number.
        source.revision = cache.revision + 1;
        if (count < sources.size()) {
            sources[count] = std::move(source);
        } else {
            sources.push_back(std::move(source));
        }
        changed = true;
        ++count;
    }
    // Rows left over beyond count mean that the list became shorter, which counts as a change even
    // if no row was rebuilt.
    idsMoved = idsMoved || count != rows.size();
    changed = changed || idsMoved;
    rows.resize(count);
    sources.resize(count);
    // While the rows' ids stand and the presentation remembered nothing since it was last told
    // of them, there is nothing it could forget.
    if (idsMoved || !cache.source ||
        cache.source->presentationRevision != build.presentation.revision()) {
        build.presentation.forgetRowsOtherThan(rows);
    }
    // Made last, after stale suggestions were erased and old rows forgotten, so that it describes
    // the state this pass leaves behind. Taken earlier, it could differ at once and force another
    // build on the next call.
    AdjustTargetRowsSource source{readCache.revision(),   build.presentation.revision(),
                                  build.newWorkAvailable, std::nullopt,
                                  std::nullopt,           build.suggestedEdits};
    if (build.outcomeSites) {
        // Copied rather than pointed to: a later call compares this copy with the coordinator's
        // current votes, and a pointer would compare the map with itself.
        source.outcomeSites = *build.outcomeSites;
    }
    if (build.run.preview.liveApplyActive) {
        source.livePreview = build.run.preview.targets;
    }
    cache.source = std::move(source);
    // Raised at most once per pass, however many rows were rebuilt, and left alone when nothing
    // changed.
    cache.revision += changed ? 1 : 0;
}

} // namespace

bool ReaperProbePanel::owningRowsReadable() const {
    return hostAdapter_->currentProjectIdentity() == lifecycle_.owningProject;
}

const std::vector<TargetRead>& ReaperProbePanel::adjustTargetReads() const {
    return refresh_.targetReads(adjustTargets_, *hostAdapter_);
}

// Returns the cached list itself, so a later call can change what the reference shows.
const std::vector<TargetRowSnapshot>& ReaperProbePanel::adjustTargetRowSnapshots() {
    AdjustTargetRowCache& cache = refresh_.rows();
    // With another project in front the list is emptied. The revision rises on the first such call
    // only; after that the cache is already empty and stays at its number.
    if (!owningRowsReadable()) {
        if (cache.source || !cache.rows.empty()) {
            cache.source.reset();
            cache.rows.clear();
            cache.rowSources.clear();
            ++cache.revision;
        }
        return cache.rows;
    }
    const RefreshPass pass(*this);
    // The reads are taken before the cache is tested, so that the read revision used below is the
    // one they leave behind.
    const std::vector<TargetRead>& reads = adjustTargetReads();
    const ListenRunSnapshot run = runSnapshot();
    const VoteHistogramMap* sites = nullptr;
    // Votes are asked for only while the project is settled; rowsSourceStands notices when they
    // come or go and has the rows looked at again.
    if (!lifecycle_.lifecycleChangePending && !lifecycle_.switchBlocked) {
        sites = &runCoordinator_->adjustVoteHistograms();
    }
    const RowBuild build{rows_.presentation, rows_.suggestedEdits, adjustTargets_, run, sites,
                         newWorkAvailable()};
    if (!rowsSourceStands(cache, refresh_.readCache().revision(), build)) {
        buildRows(cache, refresh_.readCache(), reads, build);
    }
    return cache.rows;
}

// Builds the line from live host reads, with the row cache left out of it. An excluded target gets
// no value at all; an automated target that is not excluded shows the value last applied to it, if
// one is remembered, and otherwise the host's.
TargetRowDisplayText ReaperProbePanel::targetRowDisplay(const CapturedTarget& target) const {
    HostAdapter& host = *hostAdapter_;
    const bool automated = host.targetHasAutomation(target.identity);
    const bool excluded =
        target.automationPolicy == AutomationTargetPolicy::excludeAutomated && automated;
    std::optional<double> value;
    const auto applied = runSettings_.automatedTargetAppliedValues.find(target.stableId);
    if (applied != runSettings_.automatedTargetAppliedValues.end() &&
        target.automationPolicy != AutomationTargetPolicy::excludeAutomated && automated) {
        value = applied->second;
    } else if (!excluded) {
        value = host.getTargetValue(target.identity);
    }
    std::optional<std::string> valueLabel;
    if (value) {
        valueLabel = host.targetValueLabel(target.identity, *value);
    }
    // The current track name goes into a copy, so the stored target keeps the name it was captured
    // with. That stored name is also what is shown if the host returns an empty one.
    CapturedTarget shown = target;
    if (std::string name = host.currentTrackName(target.identity); !name.empty()) {
        shown.trackName = std::move(name);
    }
    // The qualification is needed because the member function of the same name hides the free one.
    TargetRowDisplayText display = tonvik::targetRowDisplay(shown, excluded, valueLabel);
    // Each join adds one part to the front or back. With votes V, detail D, search setup S and
    // preview status P, the result reads "P | V | D | S", and empty parts leave no separator
    // behind.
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

// Takes the outcome of a row command that has already run. A failure puts its error in the status
// and answers through refuseUnchangedEdit. After a success the run is brought in line in steps:
// the target is rebased, the run is filled where it stays compatible, and if that fails the
// prepared candidates are cleared.
bool ReaperProbePanel::finishAdjustTargetRowCommand(bool succeeded, std::string rowId) {
    if (!succeeded) {
        editStatus_ = rowCommands_->lastError();
        return refuseUnchangedEdit();
    }
    editStatus_ = rowCommands_->lastStatus();
    const std::vector<CapturedTarget>& targets = adjustTargets_.targets;
    const auto row = std::find_if(targets.begin(), targets.end(), [&](const CapturedTarget& t) {
        return targetMatchesStableId(t, rowId);
    });
    // The edit is stored and stands from here on, so the answer is true; what the run could not
    // follow is told by the status.
    if (row != targets.end() &&
        !rebaseAdaptationTarget(static_cast<std::size_t>(row - targets.begin()))) {
        return true;
    }
    // If the run could be filled, its candidates remain and so does the command's own status text.
    if (compatibilityFillActiveRun({rowId})) {
        return true;
    }
    // With a recovery pending the run's own message stays and its candidates are kept.
    if (runSnapshot().recoveryKind == ListenRunRecoveryKind::none) {
        // The status is set after the clearing, so this explanation is the text that remains.
        clearPreparedCandidateValues();
        editStatus_ = kCandidatesClearedByRowEdit;
    }
    return true;
}

// Outside mode 0 the && stops before the presentation is touched, and the answer is false.
bool ReaperProbePanel::setAdjustTargetRowExpanded(std::string rowId, bool expanded) {
    return core_.selectedMode == 0 && rows_.presentation.setExpanded(rowId, expanded);
}

bool ReaperProbePanel::anyAdjustTargetRowExpanded() const {
    if (core_.selectedMode != 0) {
        return false;
    }
    // Hidden targets do not count even if their expansion is still remembered, and an empty list
    // answers false.
    return std::any_of(adjustTargets_.targets.begin(), adjustTargets_.targets.end(),
                       [&](const CapturedTarget& target) {
                           return !target.hidden && rows_.presentation.isExpanded(target.stableId);
                       });
}

bool ReaperProbePanel::toggleAllAdjustTargetRows() {
    if (core_.selectedMode != 0) {
        return false;
    }
    // Works on the rows as built at this moment, so the toggle matches the list being shown.
    return rows_.presentation.toggleAll(adjustTargetRowSnapshots());
}

// Hands the ids over once: the stored list is emptied in the same step, so a second call returns
// nothing until new ids are added.
std::vector<std::string> ReaperProbePanel::takeAdjustTargetRowRevealIds() {
    return std::exchange(rows_.revealIds, {});
}

} // namespace tonvik
