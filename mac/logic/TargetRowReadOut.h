#pragma once

// A row's read-out field as it is drawn. Caption and value each take the field's font, a
// half point smaller at a time down to 11 points, until they fit their rectangles. A value
// that does not fit even at 11 (a label made distinct by its normalized place, "2.0 dB
// (0.6292137813 normalized)") is set at 11 with its caption as one text that wraps by words
// across the field, and the field grows by the lines it takes into the free room of the row
// above and below it. Only a text the room cannot hold is cut, on its last line.

#include "mac/logic/DrawList.h"
#include "mac/logic/TextFit.h"
#include "rows/TargetRowGeometry.h"
#include "rows/TargetRowLayout.h"

#include <string>
#include <vector>

namespace tonvik::mac {

inline constexpr double kReadOutSmallestSize = 11;

struct ReadOutLine {
    std::string text;
    DrawRect rect;
    bool caption = false;
    bool cut = false; // the rest of a text the room cannot hold, cut at its end
    bool operator==(const ReadOutLine&) const = default;
};

struct ReadOutLook {
    DrawRect rect; // the field's box
    double captionSize = 0;
    double valueSize = 0;
    std::vector<ReadOutLine> lines; // the caption first when there is one
};

// The band of the row, top and bottom, that the field may grow into.
struct ReadOutRoom {
    double top = 0;
    double bottom = 0;
};

// The row's free band around its read-out slot: below whatever it draws above the slot in the
// slot's columns, and inside its box.
ReadOutRoom targetRowReadOutRoom(const TargetRowGeometry& row,
                                 const TargetRowReadOnlyFieldGeometry& field);

ReadOutLook targetRowReadOutLook(const TargetRowReadOnlyFieldGeometry& field, double fieldSize,
                                 const ReadOutRoom& room, const TextWidthMeasurer& measure);

// For the row layout: the bottom a row needs to hold its read-out's look whole, none below the
// row's own bottom where the look already fits its room. It does not hang on the field's size,
// never below 11 points: a value wraps only where it does not fit at 11, and is then set at 11.
TargetRowReadOutReach targetRowReadOutReach(TextWidthMeasurer measure);

} // namespace tonvik::mac
