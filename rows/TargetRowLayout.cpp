#include "rows/TargetRowLayout.h"

#include "rows/ContinuousTargetRowLayout.h"
#include "rows/DiscreteTargetRowLayout.h"
#include "rows/FirstIdIndex.h"
#include "rows/RowGeometryMath.h"
#include "rows/TargetRowFrameMemory.h"
#include "rows/TargetRowGeometryStorage.h"
#include "rows/TargetRowReadOnlyField.h"

#include <cmath>
#include <cstddef>
#include <span>
#include <string_view>

namespace tonvik {

namespace {

using rowgeometry::atLeast;
using rowgeometry::atMost;

constexpr double minimumRowWidth = 240.0;
constexpr double wideRowWidth = 720.0;
constexpr double suggestionButtonWidth = 22.0;

// The numbers every step of one row's layout shares.
struct RowFrame {
    double width = 0.0; // at least the narrowest row
    double top = 0.0;
    bool expanded = false;
    bool suggests = false;     // the row offers a pill suggestion
    double readOutWidth = 0.0; // the read-out column, with room for the suggestion button
    double trackOffset = 0.0;  // the continuous track below the body's top
    TargetRowRect readOutSlot;
};

RowFrame rowFrame(const TargetRowSnapshot& snapshot, double width, double top) {
    RowFrame frame;
    frame.width = std::isfinite(width) ? atLeast(width, minimumRowWidth) : minimumRowWidth;
    frame.top = top;
    frame.expanded = snapshot.expanded;
    frame.suggests = snapshot.suggestion != TargetRowSnapshot::Suggestion::None;
    frame.readOutWidth = (frame.width < wideRowWidth ? 116.0 : 139.0) +
                         (frame.suggests ? suggestionButtonWidth : 0.0);
    frame.trackOffset = frame.expanded ? 22.0 : 7.0;
    return frame;
}

void layoutHeaderTexts(TargetRowGeometry& row, const TargetRowSnapshot& snapshot, double right,
                       double top) {
    const double available = atLeast(atLeast(right - 40.0, 3.0) - 12.0, 3.0);
    const double titleWidth = atLeast(0.34 * available, 1.0);
    row.titleRect = {40.0, top + 7.0, titleWidth, 20.0};
    const double x2 = 40.0 + titleWidth + 6.0;
    if (snapshot.detailParts.empty()) {
        row.subtitleRect = {x2, top + 7.0, atLeast(right - x2, 1.0), 17.0};
        row.detailRect = {right, top + 7.0, 0.0, 17.0};
        return;
    }
    const double subtitleWidth = atLeast(0.42 * available, 1.0);
    row.subtitleRect = {x2, top + 7.0, subtitleWidth, 17.0};
    const double x3 = x2 + subtitleWidth + 6.0;
    row.detailRect = {x3, top + 7.0, atLeast(right - x3, 1.0), 17.0};
}

void layoutHeader(TargetRowGeometry& row, const TargetRowSnapshot& snapshot, const RowFrame& f) {
    const double w = f.width;
    const double t = f.top;
    row.bounds = {0.0, t, w, f.expanded ? 138.0 : 72.0};
    row.disclosureRect = {10.0, t + 5.0, 24.0, 22.0};
    row.disclosureGlyphRect = {16.0, t + 10.0, 12.0, 12.0};
    row.disclosureGlyphLineWidth = 2.0;
    row.disclosureToolTip = f.expanded ? "Collapse target row" : "Expand target row";
    const std::string_view verb = f.expanded ? "Collapse " : "Expand ";
    const std::string& name =
        snapshot.primaryLabel.empty() ? snapshot.stableId : snapshot.primaryLabel;
    const std::string_view ending = " target row";
    std::string& label = row.disclosureAccessibilityLabel;
    label.reserve(verb.size() + name.size() + ending.size());
    label.append(verb).append(name).append(ending);
    double right = w - 10.0;
    if (f.expanded) {
        row.hideRect = {w - 62.0, t + 4.0, 52.0, 24.0};
        right = w - 68.0;
        if (snapshot.varyControlShown) {
            row.varyRect = TargetRowRect{w - 134.0, t + 4.0, 66.0, 24.0};
            right = w - 140.0;
        }
    }
    layoutHeaderTexts(row, snapshot, right, t);
}

// The body, and below it when expanded the setup pop-up, the notice and the read-out slot.
void layoutBody(TargetRowGeometry& row, const TargetRowSnapshot& snapshot, RowFrame& f) {
    const double w = f.width;
    const double t = f.top;
    const double c = f.readOutWidth;
    if (!f.expanded) {
        row.bodyRect = {10.0, t + 34.0, atLeast(w - 10.0 - c - 18.0, 1.0), 34.0};
        f.readOutSlot = {w - 10.0 - c, t + 38.0, c, 26.0};
        return;
    }
    row.bodyRect = {10.0, t + 34.0, w - 20.0, 64.0};
    const double popUpWidth = atMost(atLeast(w - 20.0 - c - 6.0, 1.0), 160.0);
    double slotTop = t + 102.0;
    if (!snapshot.automationNotice.empty()) {
        const bool lower =
            snapshot.searchSetup.activeMode == TargetSearchMode::discrete || f.suggests;
        const double noticeTop = lower ? 108.0 : 88.0;
        const double noticeHeight = w < 300.0 && !snapshot.automatedExcluded ? 34.0 : 17.0;
        row.noticeRect = {10.0, t + noticeTop, w - 20.0, noticeHeight};
        slotTop = t + noticeTop + noticeHeight + 2.0;
        row.bounds.height = slotTop - t + 36.0;
    }
    row.setupMenuRect = {10.0, slotTop, popUpWidth, 26.0};
    f.readOutSlot = {popUpWidth + 16.0, slotTop, w - 26.0 - popUpWidth, 26.0};
}

void layoutContinuousPart(TargetRowGeometry& row, const TargetRowSnapshot& snapshot,
                          const RowFrame& f) {
    ContinuousTargetRowLayoutInputs inputs;
    inputs.track = {24.0, row.bodyRect.y + f.trackOffset, atLeast(row.bodyRect.width - 28.0, 1.0),
                    20.0};
    layoutContinuousTargetRow(row.continuous, snapshot, inputs);
    if (!row.continuous) {
        return;
    }
    ContinuousTargetRowGeometry& part = *row.continuous;
    part.showsCenterLabel = part.showsMinimumField = part.showsMaximumField = false;
    const ContinuousTargetRowSnapshot& values = *snapshot.continuous;
    if (snapshot.activeContinuousGesture == ContinuousTargetGesture::Minimum) {
        part.readOnlyField = targetRowReadOnlyField(f.readOutSlot, "MIN", values.minimum.label);
    } else if (snapshot.activeContinuousGesture == ContinuousTargetGesture::Maximum) {
        part.readOnlyField = targetRowReadOnlyField(f.readOutSlot, "MAX", values.maximum.label);
    } else {
        part.readOnlyField = targetRowReadOnlyField(f.readOutSlot, "", values.center.label);
    }
}

// Ghosts that would cover one already placed drop once, below the first row of ghosts.
void layoutGhostPills(TargetRowGeometry& row, const TargetRowSnapshot& snapshot,
                      const TargetRowRect& track, bool expanded) {
    row.ghostPills.reserve(snapshot.ghostPills.size());
    for (const GhostPill& ghost : snapshot.ghostPills) {
        const double x = track.x + ghost.coordinate * track.width;
        TargetRowRect rect{x - 8.0, row.bodyRect.y - 1.0, 16.0, 16.0};
        for (const GhostPillGeometry& placed : row.ghostPills) {
            if (rect.overlaps(placed.rect)) {
                rect.y = row.bodyRect.y + 4.0 + (expanded ? 14.0 : 6.0);
                break;
            }
        }
        GhostPillGeometry& geometry = row.ghostPills.emplace_back();
        geometry.ghostId = ghost.pillId;
        geometry.rect = rect;
        geometry.anchorY = track.y + track.height / 2.0;
        if (ghost.fromCoordinate) {
            geometry.fromX = track.x + *ghost.fromCoordinate * track.width;
        }
        geometry.description = ghost.description;
    }
}

// The suggestion button takes the right end of the read-out slot.
void layoutSuggestion(TargetRowGeometry& row, const TargetRowSnapshot& snapshot,
                      const RowFrame& f) {
    if (!f.suggests || (!row.continuous && !row.discrete)) {
        return;
    }
    const TargetRowRect& slot = f.readOutSlot;
    row.suggestionButtonRect =
        TargetRowRect{slot.x + slot.width - suggestionButtonWidth, slot.y + 1.0, 21.0, 24.0};
    const TargetRowRect narrowed{slot.x, slot.y, slot.width - suggestionButtonWidth, slot.height};
    std::optional<TargetRowReadOnlyFieldGeometry>& field =
        row.discrete ? row.discrete->readOnlyField : row.continuous->readOnlyField;
    field = targetRowReadOnlyField(narrowed, std::move(field->label), std::move(field->value));
    layoutGhostPills(row, snapshot, row.discrete ? row.discrete->track : row.continuous->track,
                     f.expanded);
}

// The row grown at its bottom to the whole point below what its read-out needs at rest: with
// the pointer away and nothing dragged, the field shows the current value (discrete) or the
// centre (continuous). A hovered pill, an add preview or a handle show another value in the same
// field, set in the room the row has, so that the row never grows or shrinks under the pointer
// and the rows below stay where they are.
void makeRoomForReadOut(TargetRowGeometry& row, const TargetRowSnapshot& snapshot,
                        const TargetRowReadOutReach& readOutReach) {
    const std::optional<TargetRowReadOnlyFieldGeometry>* field =
        row.discrete     ? &row.discrete->readOnlyField
        : row.continuous ? &row.continuous->readOnlyField
                         : nullptr;
    if (!readOutReach || !field || !field->has_value()) {
        return;
    }
    const TargetRowReadOnlyFieldGeometry& shown = **field;
    const std::string_view label = row.discrete ? "CURRENT" : "";
    const std::string& value =
        row.discrete ? snapshot.discrete->currentValue.label : snapshot.continuous->center.label;
    const double reach =
        shown.label == label && shown.value == value
            ? readOutReach(row, shown)
            : readOutReach(row, targetRowReadOnlyField(shown.rect, std::string(label), value));
    const double needed = std::ceil(reach - row.bounds.y);
    if (std::isfinite(needed)) {
        row.bounds.height = atLeast(row.bounds.height, needed);
    }
}

// Fills a default-constructed geometry, or one cleared by clearKeepingStorage, in place: a row
// is large, and a refresh lays out many.
void layoutRow(TargetRowGeometry& row, const TargetRowSnapshot& snapshot, double width, double top,
               const TargetRowFrameMemory::Row* previous, const TargetRowFrameMemory& memory,
               DiscreteRowLayoutScratch& scratch, const TargetRowReadOutReach& readOutReach) {
    RowFrame f = rowFrame(snapshot, width, top);
    row.stableId = snapshot.stableId;
    row.structuralLayout = targetRowStructuralLayoutForWidth(f.width);
    row.expanded = row.setupVisible = f.expanded;
    layoutHeader(row, snapshot, f);
    layoutBody(row, snapshot, f);
    layoutContinuousPart(row, snapshot, f);
    const DiscreteRowFrame discreteFrame{row.bodyRect, f.readOutSlot, row.bounds.x,
                                         f.expanded ? row.bounds.x + row.bounds.width
                                                    : f.readOutSlot.x};
    const bool lanesKept =
        previous && previous->discrete && previous->stableId == snapshot.stableId;
    layoutDiscreteTargetRow(row.discrete, snapshot, discreteFrame,
                            lanesKept ? memory.pills(*previous)
                                      : std::span<const TargetRowFrameMemory::Pill>(),
                            scratch);
    layoutSuggestion(row, snapshot, f);
    makeRoomForReadOut(row, snapshot, readOutReach);
    if (previous && !snapshot.outcomeSites.empty()) {
        row.outcomeWave = previous->outcomeWave;
    }
}

// The previous geometry of each row: the first one with the row's id. A steady list keeps its
// rows in their places, so the row at the same place is taken while every row so far found its
// id there and no id came twice (then that row is the first with its id); only a list that
// breaks this indexes the whole previous frame, once, for the rows from there on.
//
// Laid out over the frame before, the rows are remembered one by one just before they are
// overwritten, and all those not yet overwritten once a row is not in place; the memory then
// holds the whole frame before, for the rows that look further and for a layout again.
class PreviousRows {
  public:
    // From a remembered frame.
    PreviousRows(const TargetRowFrameMemory& memory, std::size_t rowCount) : memory_(memory) {
        if (memory.size() > 0) {
            seen_.reset(rowCount);
        }
    }

    // From the frame that rows holds, remembered into memory as it goes.
    PreviousRows(const std::vector<TargetRowGeometry>& rows, TargetRowFrameMemory& memory,
                 std::size_t rowCount)
        : memory_(memory), remembering_(&memory), old_(&rows), oldCount_(rows.size()) {
        memory.forget();
        memory.reserve(oldCount_);
        if (oldCount_ > 0) {
            seen_.reset(rowCount);
        }
    }

    const TargetRowFrameMemory::Row* find(std::size_t position, std::string_view id) {
        if (inPlace_) {
            if (remembering_ && memory_.size() == position && position < oldCount_) {
                remembering_->append((*old_)[position]);
            }
            if (position < memory_.size() && memory_[position].stableId == id &&
                seen_.insert(id, position)) {
                return &memory_[position];
            }
            inPlace_ = false;
            rememberTheRest();
            index_.reset(memory_.size());
            for (std::size_t i = 0; i < memory_.size(); ++i) {
                index_.insert(memory_[i].stableId, i);
            }
        }
        const std::optional<std::size_t> found = index_.find(id);
        return found ? &memory_[*found] : nullptr;
    }

    // The rows of the frame before that no row has overwritten yet.
    void rememberTheRest() {
        if (!remembering_) {
            return;
        }
        for (std::size_t i = memory_.size(); i < oldCount_; ++i) {
            remembering_->append((*old_)[i]);
        }
    }

    const TargetRowFrameMemory& memory() const { return memory_; }

  private:
    const TargetRowFrameMemory& memory_;
    TargetRowFrameMemory* remembering_ = nullptr;
    const std::vector<TargetRowGeometry>* old_ = nullptr; // grows to the new frame's count
    std::size_t oldCount_ = 0;                            // the frame before's
    bool inPlace_ = true;
    FirstIdIndex seen_;  // the ids of the rows taken in place
    FirstIdIndex index_; // the previous frame's, once a row is not in place
};

void layoutRowsWith(std::vector<TargetRowGeometry>& rows,
                    const std::vector<TargetRowSnapshot>& snapshots, double width, double top,
                    double spacing, PreviousRows& previousRows,
                    const TargetRowReadOutReach& readOutReach) {
    DiscreteRowLayoutScratch scratch;
    if (rows.size() < snapshots.size()) {
        rows.resize(snapshots.size());
    }
    const double gap = atLeast(spacing, 0.0);
    double y = top;
    for (std::size_t i = 0; i < snapshots.size(); ++i) {
        const TargetRowSnapshot& snapshot = snapshots[i];
        const TargetRowFrameMemory::Row* previous = previousRows.find(i, snapshot.stableId);
        TargetRowGeometry& row = rows[i];
        clearKeepingStorage(row);
        layoutRow(row, snapshot, width, y, previous, previousRows.memory(), scratch, readOutReach);
        y += gap + row.bounds.height;
    }
    previousRows.rememberTheRest();
    rows.resize(snapshots.size());
}

} // namespace

TargetRowStructuralLayout targetRowStructuralLayoutForWidth(double width) {
    return width >= wideRowWidth ? TargetRowStructuralLayout::Wide
                                 : TargetRowStructuralLayout::Narrow;
}

TargetRowGeometry layoutTargetRow(const TargetRowSnapshot& snapshot, double width, double top,
                                  const TargetRowGeometry* previous,
                                  const TargetRowReadOutReach& readOutReach) {
    TargetRowFrameMemory memory;
    if (previous) {
        memory.append(*previous);
    }
    DiscreteRowLayoutScratch scratch;
    TargetRowGeometry row;
    layoutRow(row, snapshot, width, top, previous ? &memory[0] : nullptr, memory, scratch,
              readOutReach);
    return row;
}

std::vector<TargetRowGeometry> layoutTargetRows(const std::vector<TargetRowSnapshot>& snapshots,
                                                double width, double top, double spacing,
                                                const std::vector<TargetRowGeometry>* previous,
                                                const TargetRowReadOutReach& readOutReach) {
    TargetRowFrameMemory memory;
    if (previous) {
        memory.remember(*previous);
    }
    std::vector<TargetRowGeometry> rows;
    layoutTargetRowsFrom(rows, snapshots, width, top, spacing, memory, readOutReach);
    return rows;
}

void layoutTargetRowsOver(std::vector<TargetRowGeometry>& rows,
                          const std::vector<TargetRowSnapshot>& snapshots, double width, double top,
                          double spacing, TargetRowFrameMemory& memory,
                          const TargetRowReadOutReach& readOutReach) {
    PreviousRows previousRows(rows, memory, snapshots.size());
    layoutRowsWith(rows, snapshots, width, top, spacing, previousRows, readOutReach);
}

void layoutTargetRowsFrom(std::vector<TargetRowGeometry>& rows,
                          const std::vector<TargetRowSnapshot>& snapshots, double width, double top,
                          double spacing, const TargetRowFrameMemory& previous,
                          const TargetRowReadOutReach& readOutReach) {
    PreviousRows previousRows(previous, snapshots.size());
    layoutRowsWith(rows, snapshots, width, top, spacing, previousRows, readOutReach);
}

TargetRowsExpansionControlPresentation targetRowsExpansionControlPresentation(bool anyRowExpanded) {
    if (anyRowExpanded) {
        return {"≡⌃", "Collapse all target rows", "Collapse all target rows; presentation only"};
    }
    return {"≡⌄", "Expand all target rows", "Expand all target rows; presentation only"};
}

const char* pillSuggestionActionLabel(TargetRowSnapshot::Suggestion suggestion) {
    switch (suggestion) {
    case TargetRowSnapshot::Suggestion::Committed:
        return "Undo suggested setup";
    case TargetRowSnapshot::Suggestion::Previewing:
        return "Hide ghost preview";
    default:
        return "Preview ghost pills";
    }
}

} // namespace tonvik
