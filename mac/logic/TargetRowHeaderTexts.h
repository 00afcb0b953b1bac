#pragma once

// Where a row's header draws its three texts: the title and the subtitle, the project's names of
// any length, in proportional columns, and beside them the row's state, a few words of the
// system's own, drawn whole. A state wider than its column takes the room it needs from the
// subtitle's column and then from the title's, and is set smaller (never below 9 points) where
// the whole header is too narrow; names cut short read whole in a tool tip.

#include "mac/logic/DrawList.h"
#include "mac/logic/TargetRowFonts.h"
#include "rows/TargetRowGeometry.h"
#include "rows/TargetRowRect.h"
#include "rows/TargetRowSnapshot.h"

#include <optional>
#include <string>
#include <vector>

namespace tonvik::mac {

struct TargetRowHeaderText {
    std::string text;
    DrawRect rect;
    bool cut = false;       // wider than its rectangle
    double pointSize = 0.0; // what it is set in

    bool operator==(const TargetRowHeaderText&) const = default;
};

struct TargetRowHeaderTexts {
    TargetRowHeaderText title;
    TargetRowHeaderText subtitle;
    TargetRowHeaderText state; // empty where the row shows no state column
};

// The state's parts joined, or the row's variation where it has none.
std::string targetRowStateLine(const TargetRowSnapshot& snapshot);

TargetRowHeaderTexts targetRowHeaderTexts(const TargetRowSnapshot& snapshot,
                                          const TargetRowGeometry& row,
                                          const TargetRowFonts& fonts);

// Over the names of a row whose header cuts one, both names whole, one a line; none elsewhere.
std::optional<std::string> targetRowsHeaderToolTip(const std::vector<TargetRowSnapshot>& snapshots,
                                                   const std::vector<TargetRowGeometry>& rows,
                                                   const TargetRowFonts& fonts,
                                                   TargetRowPoint point);

} // namespace tonvik::mac
