/*
 * Copies a laid-out frame's row ids, lanes and waves into two flat buffers that are refilled from
 * the start for each frame. A row finds its pills by start index and count, so its pills must lie
 * next to each other.
 */
#include "rows/TargetRowFrameMemory.h"

namespace tonvik {

namespace {

// A text written only when it differs, so that remembering a steady frame dirties nothing.
void keepOrAssign(std::string& kept, const std::string& text) {
    if (kept != text) {
        kept = text;
    }
}

} // namespace

void TargetRowFrameMemory::remember(const std::vector<TargetRowGeometry>& rows) {
    forget();
    reserve(rows.size());
    for (const TargetRowGeometry& row : rows) {
        append(row);
    }
}

// Only the counts drop; the old texts stay in their slots for `keepOrAssign` to compare against.
void TargetRowFrameMemory::forget() {
    rowCount_ = 0;
    pillCount_ = 0;
}

void TargetRowFrameMemory::reserve(std::size_t rowCount) {
    rows_.reserve(rowCount);
}

void TargetRowFrameMemory::append(const TargetRowGeometry& row) {
    if (rowCount_ == rows_.size()) {
        rows_.emplace_back();
    }
    Row& kept = rows_[rowCount_++];
    keepOrAssign(kept.stableId, row.stableId);
    kept.structuralLayout = row.structuralLayout;
    kept.discrete = row.discrete.has_value();
    if (kept.outcomeWave != row.outcomeWave) {
        kept.outcomeWave = row.outcomeWave;
    }
    // Rows with 3 and 2 pills get `firstPill` 0 and 3, and `pillCount_` ends at 5.
    kept.firstPill = pillCount_;
    kept.pillCount = row.discrete ? row.discrete->pills.size() : 0;
    // Grows only, since shrinking would destroy the strings kept in the spare slots.
    if (pills_.size() < pillCount_ + kept.pillCount) {
        pills_.resize(pillCount_ + kept.pillCount);
    }
    for (std::size_t i = 0; i < kept.pillCount; ++i) {
        const DiscreteTargetPillGeometry& pill = row.discrete->pills[i];
        Pill& keptPill = pills_[pillCount_++];
        keepOrAssign(keptPill.pillId, pill.pillId);
        keptPill.lane = pill.lane;
    }
}

} // namespace tonvik
