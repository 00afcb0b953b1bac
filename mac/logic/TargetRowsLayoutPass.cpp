#include "mac/logic/TargetRowsLayoutPass.h"

#include "mac/logic/TargetRowControlPlans.h"
#include "panel/ReaperProbePanel.h"
#include "rows/TargetRowLayout.h"

#include <algorithm>
#include <string_view>
#include <unordered_set>
#include <utility>

namespace tonvik::mac {
namespace {

const TargetRowSnapshot* rowWithId(const std::vector<TargetRowSnapshot>& snapshots,
                                   const std::string& rowId) {
    for (const TargetRowSnapshot& snapshot : snapshots) {
        if (snapshot.stableId == rowId) {
            return &snapshot;
        }
    }
    return nullptr;
}

bool pillStillThere(const std::vector<TargetRowSnapshot>& snapshots,
                    const DiscreteTargetRowHit& hit) {
    const TargetRowSnapshot* row = rowWithId(snapshots, hit.stableId);
    if (!row || !row->discrete) {
        return false;
    }
    const auto& pills = row->discrete->pills;
    return std::any_of(pills.begin(), pills.end(), [&](const DiscreteTargetPillSnapshot& pill) {
        return pill.pillId == hit.localId;
    });
}

void pruneHoverAndFocus(TargetRowsViewState& state,
                        const std::vector<TargetRowSnapshot>& snapshots) {
    if (state.hoveredPill && !pillStillThere(snapshots, *state.hoveredPill)) {
        state.hoveredPill.reset();
    }
    if (!state.focusedPill || pillStillThere(snapshots, *state.focusedPill)) {
        return;
    }
    const TargetRowSnapshot* row = rowWithId(snapshots, state.focusedPill->stableId);
    std::optional<DiscreteTargetRowHit> moved;
    if (row && row->discrete) {
        for (const DiscreteTargetPillSnapshot& pill : row->discrete->pills) {
            if (pill.current) {
                moved =
                    DiscreteTargetRowHit{row->stableId, pill.pillId, DiscreteTargetRowRegion::Pill};
                break;
            }
        }
    }
    state.focusedPill = std::move(moved);
}

void markSnapshot(const TargetRowsViewState& state, TargetRowSnapshot& snapshot) {
    if (state.gestureOwner && state.gestureOwner->stableId == snapshot.stableId) {
        snapshot.activeContinuousGesture = state.gestureOwner->role;
    } else if (state.hoveredContinuous && state.hoveredContinuous->stableId == snapshot.stableId) {
        snapshot.activeContinuousGesture = state.hoveredContinuous->role;
    }
    if (state.focusedPill && state.focusedPill->stableId == snapshot.stableId) {
        snapshot.focusedPillId = state.focusedPill->localId;
    }
    if (state.hoveredPill && state.hoveredPill->stableId == snapshot.stableId) {
        snapshot.hoveredPillId = state.hoveredPill->localId;
    }
}

// Whether the pointer may ask an add preview of a row at all.
bool pillPreviewMayShow(const ReaperProbePanel& panel, const TargetRowsViewState& state) {
    return state.pointer && !state.gestureOwner && !state.pendingDiscretePress &&
           !panel.adjustTargetRowGestureActive();
}

// Writes the add preview into the snapshot of a row laid out without one where its empty track
// lies under the pointer; true when it got one.
bool addRowPillPreview(const ReaperProbePanel& panel, const TargetRowPoint& pointer,
                       TargetRowSnapshot& snapshot, const TargetRowGeometry& row) {
    if (!snapshot.discrete || !row.discrete || !row.ghostPills.empty() ||
        !row.bodyRect.contains(pointer) || hitTestDiscreteTargetRow(*row.discrete, pointer)) {
        return false;
    }
    snapshot.discrete->pillPreviewValue = panel.resolveAdjustTargetRowPillPreview(
        snapshot.stableId, discreteTargetCoordinateAtPoint(*row.discrete, pointer));
    return snapshot.discrete->pillPreviewValue.has_value();
}

// Writes the add preview into the snapshots of the rows whose empty track lies under the
// pointer; true when any row got one.
bool addPillPreview(const ReaperProbePanel& panel, const TargetRowsViewState& state,
                    std::vector<TargetRowSnapshot>& snapshots,
                    const std::vector<TargetRowGeometry>& rows) {
    if (!pillPreviewMayShow(panel, state)) {
        return false;
    }
    bool any = false;
    for (std::size_t i = 0; i < snapshots.size() && i < rows.size(); ++i) {
        any = addRowPillPreview(panel, *state.pointer, snapshots[i], rows[i]) || any;
    }
    return any;
}

// The snapshot shown without the marks the view wrote into it: the panel's as laid out.
TargetRowSnapshot unmarked(TargetRowSnapshot shown) {
    shown.activeContinuousGesture.reset();
    shown.focusedPillId.reset();
    shown.hoveredPillId.reset();
    if (shown.discrete) {
        shown.discrete->pillPreviewValue.reset();
    }
    return shown;
}

// Whether the panel's snapshot is the one shown, the marks the view wrote into it aside.
bool shownUnchanged(TargetRowSnapshot& shown, const TargetRowSnapshot& fresh) {
    auto gesture = std::exchange(shown.activeContinuousGesture, std::nullopt);
    auto focused = std::exchange(shown.focusedPillId, std::nullopt);
    auto hovered = std::exchange(shown.hoveredPillId, std::nullopt);
    std::optional<ResolvedTargetValue> preview;
    if (shown.discrete) {
        preview = std::exchange(shown.discrete->pillPreviewValue, std::nullopt);
    }
    const bool same = shown == fresh;
    shown.activeContinuousGesture = std::move(gesture);
    shown.focusedPillId = std::move(focused);
    shown.hoveredPillId = std::move(hovered);
    if (shown.discrete) {
        shown.discrete->pillPreviewValue = std::move(preview);
    }
    return same;
}

bool rowIdsUnique(const std::vector<TargetRowGeometry>& rows) {
    std::unordered_set<std::string_view> ids;
    ids.reserve(rows.size());
    return std::all_of(rows.begin(), rows.end(), [&](const TargetRowGeometry& row) {
        return ids.insert(row.stableId).second;
    });
}

// Whether the rows the frame holds are those of the snapshots, in the same places, each taken
// as its own frame before by a whole pass; compared are the rows whose snapshots may differ from
// those the frame holds, in order. Where the frame's revisions are known, each other row is in
// its place by the panel's word, and the frame's ids were found unique when they were noted.
bool sameRowsInPlace(const TargetRowsViewState& state,
                     const std::vector<TargetRowSnapshot>& snapshots,
                     const std::vector<std::size_t>& compared, bool revisionsKnown) {
    for (const std::size_t i : compared) {
        if (state.rows[i].stableId != snapshots[i].stableId) {
            return false;
        }
    }
    return revisionsKnown || rowIdsUnique(state.rows);
}

// Whether a whole pass would prune the hover or the focus, or may ask an add preview of a row
// that is or was discrete.
bool passWouldDoMore(const ReaperProbePanel& panel, const TargetRowsViewState& state,
                     const std::vector<TargetRowSnapshot>& snapshots) {
    if ((state.hoveredPill && !pillStillThere(snapshots, *state.hoveredPill)) ||
        (state.focusedPill && !pillStillThere(snapshots, *state.focusedPill))) {
        return true;
    }
    if (!pillPreviewMayShow(panel, state)) {
        return false;
    }
    for (std::size_t i = 0; i < snapshots.size(); ++i) {
        if ((snapshots[i].discrete || state.snapshots[i].discrete) &&
            state.rows[i].bounds.contains(*state.pointer)) {
            return true;
        }
    }
    return false;
}

// The panel's revisions of the rows it last answered, where snapshots is that answer itself.
std::vector<std::uint64_t>
panelTargetRowRevisions(const ReaperProbePanel& panel,
                        const std::vector<TargetRowSnapshot>& snapshots) {
    if (&snapshots != &panel.lastAdjustTargetRowSnapshots()) {
        return {};
    }
    std::vector<std::uint64_t> revisions(snapshots.size());
    for (std::size_t i = 0; i < revisions.size(); ++i) {
        revisions[i] = panel.adjustTargetRowRevision(i);
    }
    return revisions;
}

// The rows a relayout lays out anew, in the order of its changed positions.
struct RelaidRows {
    std::vector<TargetRowSnapshot> marked;
    std::vector<TargetRowGeometry> laidOut;
};

// Puts the rows laid out anew into the frame, noting what a caller must do for them.
void adoptRelaidRows(TargetRowsViewState& state, RelaidRows& relaid, TargetRowsRelayout& relayout) {
    for (std::size_t k = 0; k < relayout.changed.size(); ++k) {
        const std::size_t i = relayout.changed[k];
        relayout.controlsKept =
            relayout.controlsKept && targetRowControlPlans(state.snapshots[i], state.rows[i]) ==
                                         targetRowControlPlans(relaid.marked[k], relaid.laidOut[k]);
        if (state.snapshots[i].accessibilityLabel != relaid.marked[k].accessibilityLabel) {
            relayout.relabeled.push_back(i);
        }
        state.snapshots[i] = std::move(relaid.marked[k]);
        state.rows[i] = std::move(relaid.laidOut[k]);
    }
}

// Whether the inputs differ only where a pointer move changes them.
bool onlyThePointerMoved(const TargetRowsLayoutInputs& from, TargetRowsLayoutInputs now) {
    now.pointer = from.pointer;
    now.hoveredPill = from.hoveredPill;
    now.hoveredContinuous = from.hoveredContinuous;
    return now == from;
}

bool holdsPoint(const TargetRowGeometry& row, const std::optional<TargetRowPoint>& point) {
    return point && row.bounds.contains(*point);
}

template <typename Hit> bool hovers(const TargetRowGeometry& row, const std::optional<Hit>& hit) {
    return hit && hit->stableId == row.stableId;
}

// Whether a move from one set of inputs to the other may change the row's look: the pointer
// was or is over it, or a hover mark leaves or reaches it.
bool touchedByMove(const TargetRowGeometry& row, const TargetRowsLayoutInputs& from,
                   const TargetRowsLayoutInputs& now) {
    return holdsPoint(row, from.pointer) || holdsPoint(row, now.pointer) ||
           hovers(row, from.hoveredPill) || hovers(row, now.hoveredPill) ||
           hovers(row, from.hoveredContinuous) || hovers(row, now.hoveredContinuous);
}

// Rows laid out one by one cost more than in the whole pass: past a few, a relayout pays only
// while most rows stand.
constexpr std::size_t kRelaidRowsAlways = 8;

} // namespace

std::optional<TargetRowsRelayout>
relayoutChangedTargetRows(const ReaperProbePanel& panel, TargetRowsViewState& state,
                          const std::vector<TargetRowSnapshot>& snapshots, double width) {
    if (state.rows.size() != snapshots.size() || state.snapshots.size() != snapshots.size()) {
        return std::nullopt;
    }
    std::vector<std::uint64_t> revisions = panelTargetRowRevisions(panel, snapshots);
    const bool revisionsKnown =
        !revisions.empty() && state.panelRowRevisions.size() == revisions.size();
    std::vector<std::size_t> compared;
    for (std::size_t i = 0; i < snapshots.size(); ++i) {
        if (!revisionsKnown || state.panelRowRevisions[i] != revisions[i]) {
            compared.push_back(i);
        }
    }
    if (!sameRowsInPlace(state, snapshots, compared, revisionsKnown) ||
        passWouldDoMore(panel, state, snapshots)) {
        return std::nullopt;
    }
    TargetRowsRelayout relayout;
    for (const std::size_t i : compared) {
        if (!shownUnchanged(state.snapshots[i], snapshots[i])) {
            relayout.changed.push_back(i);
        }
    }
    if (relayout.changed.size() > kRelaidRowsAlways &&
        relayout.changed.size() * 4 > snapshots.size()) {
        return std::nullopt;
    }
    const double laidOutWidth = std::max(width, kTargetRowsMinimumWidth);
    RelaidRows relaid;
    relaid.marked.reserve(relayout.changed.size());
    relaid.laidOut.reserve(relayout.changed.size());
    for (const std::size_t i : relayout.changed) {
        relaid.marked.push_back(snapshots[i]);
        markSnapshot(state, relaid.marked.back());
        const TargetRowGeometry& old = state.rows[i];
        relaid.laidOut.push_back(layoutTargetRow(relaid.marked.back(), laidOutWidth, old.bounds.y,
                                                 &old, state.readOutReach));
        if (relaid.laidOut.back().bounds.height != old.bounds.height) {
            return std::nullopt;
        }
    }
    adoptRelaidRows(state, relaid, relayout);
    state.panelRowRevisions = std::move(revisions);
    return relayout;
}

std::optional<TargetRowsRelayout>
relayoutTargetRowsUnderPointer(const ReaperProbePanel& panel, TargetRowsViewState& state,
                               const TargetRowsLayoutInputs& from,
                               const TargetRowsLayoutInputs& now) {
    if (!onlyThePointerMoved(from, now) || state.rows.size() != state.snapshots.size()) {
        return std::nullopt;
    }
    const bool previewMayShow = pillPreviewMayShow(panel, state);
    TargetRowsRelayout relayout;
    RelaidRows relaid;
    for (std::size_t i = 0; i < state.rows.size(); ++i) {
        const TargetRowGeometry& old = state.rows[i];
        if (!touchedByMove(old, from, now)) {
            continue;
        }
        const TargetRowSnapshot& shown = state.snapshots[i];
        TargetRowSnapshot marked = unmarked(shown);
        markSnapshot(state, marked);
        // The geometry without a preview that the pointer is tried on: the row shown, where it
        // shows none and the marks stand.
        const bool shownBare = !(shown.discrete && shown.discrete->pillPreviewValue) &&
                               marked.hoveredPillId == shown.hoveredPillId &&
                               marked.activeContinuousGesture == shown.activeContinuousGesture;
        std::optional<TargetRowGeometry> bare;
        if (previewMayShow && !shownBare) {
            bare = layoutTargetRow(marked, now.width, old.bounds.y, &old, state.readOutReach);
        }
        const bool previewed =
            previewMayShow && addRowPillPreview(panel, *state.pointer, marked, bare ? *bare : old);
        if (marked == shown) {
            continue;
        }
        relaid.laidOut.push_back(
            bare && !previewed
                ? std::move(*bare)
                : layoutTargetRow(marked, now.width, old.bounds.y, &old, state.readOutReach));
        relaid.marked.push_back(std::move(marked));
        relayout.changed.push_back(i);
        if (relaid.laidOut.back().bounds.height != old.bounds.height) {
            return std::nullopt;
        }
    }
    adoptRelaidRows(state, relaid, relayout);
    return relayout;
}

TargetRowsFrame layoutTargetRowsPass(const ReaperProbePanel& panel, TargetRowsViewState& state,
                                     std::vector<TargetRowSnapshot> snapshots, double width) {
    pruneHoverAndFocus(state, snapshots);
    for (TargetRowSnapshot& snapshot : snapshots) {
        markSnapshot(state, snapshot);
    }
    const double laidOutWidth = std::max(width, kTargetRowsMinimumWidth);
    TargetRowsFrame frame{std::move(snapshots), std::move(state.rows)};
    state.rows.clear();
    layoutTargetRowsOver(frame.rows, frame.snapshots, laidOutWidth, kTargetRowsTop,
                         kTargetRowsSpacing, state.previousRows, state.readOutReach);
    if (addPillPreview(panel, state, frame.snapshots, frame.rows)) {
        layoutTargetRowsFrom(frame.rows, frame.snapshots, laidOutWidth, kTargetRowsTop,
                             kTargetRowsSpacing, state.previousRows, state.readOutReach);
    }
    return frame;
}

void adoptTargetRowsFrame(TargetRowsViewState& state, TargetRowsFrame frame) {
    state.snapshots = std::move(frame.snapshots);
    state.rows = std::move(frame.rows);
    state.panelRowRevisions.clear();
}

void notePanelTargetRowRevisions(TargetRowsViewState& state, const ReaperProbePanel& panel) {
    const std::vector<TargetRowSnapshot>& answered = panel.lastAdjustTargetRowSnapshots();
    state.panelRowRevisions.clear();
    if (state.rows.size() == answered.size() && rowIdsUnique(state.rows)) {
        state.panelRowRevisions = panelTargetRowRevisions(panel, answered);
    }
}

TargetRowsLayoutInputs targetRowsLayoutInputs(const ReaperProbePanel& panel,
                                              const TargetRowsViewState& state,
                                              std::uint64_t snapshotsRevision, double width) {
    return {snapshotsRevision,
            std::max(width, kTargetRowsMinimumWidth),
            state.gestureOwner,
            state.hoveredContinuous,
            state.hoveredPill,
            state.focusedPill,
            state.pointer,
            state.pendingDiscretePress.has_value(),
            panel.adjustTargetRowGestureActive()};
}

double targetRowsContentHeight(const std::vector<TargetRowGeometry>& rows) {
    if (rows.empty()) {
        return 1.0;
    }
    const TargetRowRect& last = rows.back().bounds;
    return last.y + last.height + kTargetRowsSpacing;
}

TargetRowsFrameSize targetRowsFrameSize(const std::vector<TargetRowGeometry>& rows,
                                        double visibleWidth, double visibleHeight) {
    return {std::max(visibleWidth, kTargetRowsMinimumWidth),
            std::max(visibleHeight, targetRowsContentHeight(rows))};
}

} // namespace tonvik::mac
