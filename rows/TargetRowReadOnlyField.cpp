/*
 * Splits a read-out's rectangle into a caption column and the value text beside it, with 4 points
 * between them and widths held at 0 or more when the rectangle is narrow.
 */
#include "rows/TargetRowReadOnlyField.h"

#include "rows/RowGeometryMath.h"

#include <utility>

namespace tonvik {

using rowgeometry::atLeast;
using rowgeometry::atMost;

TargetRowReadOnlyFieldGeometry targetRowReadOnlyField(const TargetRowRect& rect, std::string label,
                                                      std::string value) {
    TargetRowReadOnlyFieldGeometry field;
    field.rect = rect;
    const double inner = atLeast(rect.width - 10.0, 0.0);
    const double textHeight = atLeast(rect.height - 6.0, 0.0);
    field.valueRect = {rect.x + 5.0, rect.y + 3.0, inner, textHeight};
    if (!label.empty()) {
        const double available = atLeast(inner - 4.0, 0.0);
        // The value has first call on the width for "CURRENT": a rect 100 wide leaves 86
        // available, so the caption gets 41 and the value 45. "MIN" would get 28 and 58.
        const double column =
            label == "CURRENT" ? atMost(atLeast(available - 45.0, 0.0), 80.0) : 28.0;
        const double labelWidth = atMost(column, available);
        field.labelRect = {rect.x + 5.0, rect.y + 3.0, labelWidth, textHeight};
        field.valueRect = {rect.x + 5.0 + labelWidth + 4.0, rect.y + 3.0, available - labelWidth,
                           textHeight};
    }
    field.label = std::move(label);
    field.value = std::move(value);
    return field;
}

} // namespace tonvik
