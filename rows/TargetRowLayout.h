#pragma once

#include "rows/TargetRowFrameMemory.h"
#include "rows/TargetRowGeometry.h"
#include "rows/TargetRowSnapshot.h"

#include <vector>

namespace tonvik {

// `Wide` from a width of 720 on, else `Narrow` (also for NaN).
TargetRowStructuralLayout targetRowStructuralLayoutForWidth(double width);

// One row at `top`, laid out for `width` (at least 240; a width that is not a finite number
// counts as 240). `previous` is this row's geometry of the last refresh, or null: its pills
// keep their lanes and its outcome wave is carried over while the row has outcome sites.
TargetRowGeometry layoutTargetRow(const TargetRowSnapshot& snapshot, double width, double top,
                                  const TargetRowGeometry* previous);

// One geometry per snapshot, stacked downwards from `top` with `spacing` between rows. Each
// row gets the previous geometry of the same row id (the first of equal ids).
std::vector<TargetRowGeometry> layoutTargetRows(const std::vector<TargetRowSnapshot>& snapshots,
                                                double width, double top, double spacing,
                                                const std::vector<TargetRowGeometry>* previous);

// The rows view's refresh: the snapshots laid out over rows, which hold the frame before and
// lend it the storage of their strings and vectors, so that a steady list is laid out without
// allocating and held once. memory is left holding what was taken from the frame before, for
// a layout of the same refresh again with layoutTargetRowsFrom.
void layoutTargetRowsOver(std::vector<TargetRowGeometry>& rows,
                          const std::vector<TargetRowSnapshot>& snapshots, double width, double top,
                          double spacing, TargetRowFrameMemory& memory);

// The same over rows' storage, with the frame before taken from previous.
void layoutTargetRowsFrom(std::vector<TargetRowGeometry>& rows,
                          const std::vector<TargetRowSnapshot>& snapshots, double width, double top,
                          double spacing, const TargetRowFrameMemory& previous);

TargetRowsExpansionControlPresentation targetRowsExpansionControlPresentation(bool anyRowExpanded);

// The title of a row's pill-suggestion button for its suggestion state.
const char* pillSuggestionActionLabel(TargetRowSnapshot::Suggestion suggestion);

} // namespace tonvik
