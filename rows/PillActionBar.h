#pragma once

#include "rows/TargetRowGeometry.h"

namespace tonvik {

struct PillActionBarWidths {
    double weight = 0.0;
    double grip = 0.0;
    double remove = 0.0;

    double total() const { return weight + grip + remove; }
};

// The bar of a pill centred at (pillX, laneY), kept between `left` and `right` where it can be.
// With a grip the grip stays on the pill and only the order of the other two changes; when no
// order fits, the first is kept and the bar crosses a bound. Without a grip the bar slides.
// The weight text is left empty for the caller.
DiscretePillActionBarGeometry layoutPillActionBar(double pillX, double laneY,
                                                  const PillActionBarWidths& widths, double left,
                                                  double right);

} // namespace tonvik
