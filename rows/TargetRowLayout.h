#pragma once

#include "rows/TargetRowFrameMemory.h"
#include "rows/TargetRowGeometry.h"
#include "rows/TargetRowSnapshot.h"

#include <functional>
#include <vector>

namespace tonvik {

// The bottom a row needs for its read-out as the platform draws it, asked of the row laid out
// with its fixed height: a value too long for the field's line wraps, and the lines it takes
// are the fonts' to tell. A row that needs more grows at its bottom by whole points; nothing in
// it moves, the rows below move down. Without one, rows keep their fixed heights.
using TargetRowReadOutReach = std::function<double(const TargetRowGeometry& row,
                                                   const TargetRowReadOnlyFieldGeometry& field)>;

// `Wide` from a width of 720 on, else `Narrow` (also for NaN).
TargetRowStructuralLayout targetRowStructuralLayoutForWidth(double width);

// One row at `top`, laid out for `width` (at least 240; a width that is not a finite number
// counts as 240). `previous` is this row's geometry of the last refresh, or null: its pills
// keep their lanes and its outcome wave is carried over while the row has outcome sites.
TargetRowGeometry layoutTargetRow(const TargetRowSnapshot& snapshot, double width, double top,
                                  const TargetRowGeometry* previous,
                                  const TargetRowReadOutReach& readOutReach = {});

// One geometry per snapshot, stacked downwards from `top` with `spacing` between rows. Each
// row gets the previous geometry of the same row id (the first of equal ids).
std::vector<TargetRowGeometry> layoutTargetRows(const std::vector<TargetRowSnapshot>& snapshots,
                                                double width, double top, double spacing,
                                                const std::vector<TargetRowGeometry>* previous,
                                                const TargetRowReadOutReach& readOutReach = {});

// The rows view's refresh: the snapshots laid out over rows, which hold the frame before and
// lend it the storage of their strings and vectors, so that a steady list is laid out without
// allocating and held once. memory is left holding what was taken from the frame before, for
// a layout of the same refresh again with layoutTargetRowsFrom.
void layoutTargetRowsOver(std::vector<TargetRowGeometry>& rows,
                          const std::vector<TargetRowSnapshot>& snapshots, double width, double top,
                          double spacing, TargetRowFrameMemory& memory,
                          const TargetRowReadOutReach& readOutReach = {});

// The same over rows' storage, with the frame before taken from previous.
void layoutTargetRowsFrom(std::vector<TargetRowGeometry>& rows,
                          const std::vector<TargetRowSnapshot>& snapshots, double width, double top,
                          double spacing, const TargetRowFrameMemory& previous,
                          const TargetRowReadOutReach& readOutReach = {});

TargetRowsExpansionControlPresentation targetRowsExpansionControlPresentation(bool anyRowExpanded);

// The title of a row's pill-suggestion button for its suggestion state.
const char* pillSuggestionActionLabel(TargetRowSnapshot::Suggestion suggestion);

} // namespace tonvik
